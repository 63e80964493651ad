/*
 * Works out calendar months without touching the window. drawMonth is the centre: it turns any
 * year, month and day into a complete MonthView, and step hands it the moved month. dayInCell and
 * cellOfDay then convert between days and cells through the view's leading count.
 */
#include "calendar/monthgrid.h"

namespace vel::calendar {

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && isLeapYear(year)) return 29;
    return days[(month - 1) % 12];
}

int weekdayOf(int year, int month, int day) {
    // Sakamoto's rule for the Gregorian calendar.
    static constexpr int t[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count with the year before, so that a leap day falls at the end of the
    // counted year.
    if (month < 3) year -= 1;
    return (year + year / 4 - year / 100 + year / 400 + t[month - 1] + day) % 7;
}

MonthView drawMonth(int year, int month, int day) {
    while (month <= 0) {
        month += 12;
        --year;
    }
    while (month > 12) {
        month -= 12;
        ++year;
    }
    MonthView v;
    v.year = year;
    v.month = month;
    v.days = daysInMonth(year, month);
    v.day = day < 1 ? 1 : (day > v.days ? v.days : day);
    // For March 2021 the 1st is a Monday, so leading is 1, used is 32 and rows is 5. Four rows
    // need a 28-day February that starts on the first weekday.
    v.leading = (weekdayOf(year, month, 1) - FirstWeekday + 7) % 7;
    int used = v.leading + v.days;
    v.rows = used == 28 ? 4 : (used <= 35 ? 5 : 6);
    return v;
}

int dayInCell(const MonthView& v, int cell) {
    int d = cell - v.leading;
    return d >= 1 && d <= v.days ? d : 0;
}

int cellOfDay(const MonthView& v, int day) {
    return v.leading + day;
}

char columnLetter(int column) {
    static constexpr std::string_view letters = "SMTWTFSS";
    return letters[static_cast<std::size_t>((column - 1 + FirstWeekday) % 7)];
}

// Works on copies, so a refused step changes nothing; month 0 or 13 is left for drawMonth to carry
// into the next year or the one before.
bool step(MonthView& v, Step s) {
    int y = v.year, m = v.month;
    switch (s) {
    case Step::PreviousYear:
        if (y <= FirstYear) return false;
        --y;
        break;
    case Step::NextYear:
        if (y >= LastYear) return false;
        ++y;
        break;
    case Step::PreviousMonth:
        if (y <= FirstYear && m == 1) return false;
        --m;
        break;
    case Step::NextMonth:
        if (y >= LastYear && m == 12) return false;
        ++m;
        break;
    }
    v = drawMonth(y, m, v.day);
    return true;
}

std::string_view monthName(int month) {
    static constexpr std::string_view names = "JanFebMarAprMayJunJulAugSepOctNovDec";
    return names.substr(static_cast<std::size_t>((month - 1) % 12) * 3, 3);
}

} // namespace vel::calendar
