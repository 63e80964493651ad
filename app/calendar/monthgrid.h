// The month grid of the look-up calendar as plain arithmetic: which month is
// shown after a step, which day stays selected, and where the days fall in
// the 6 x 7 cells. The window only draws what these return.
#pragma once

#include <string_view>

namespace vel::calendar {

inline constexpr int FirstYear = 1802;
inline constexpr int LastYear = 2098;
// The week runs Sunday to Saturday.
inline constexpr int FirstWeekday = 0;

bool isLeapYear(int year);
// Days in month 1..12 of a year.
int daysInMonth(int year, int month);
// 0 Sunday ... 6 Saturday.
int weekdayOf(int year, int month, int day);

// The month on show and its selected day, always a real date.
struct MonthView {
    int year = 0;
    int month = 0;   // 1..12
    int day = 0;     // 1..days
    int leading = 0; // empty cells before the first day
    int days = 0;    // days in the month
    int rows = 0;    // 4, 5 or 6 rows of the grid
};

// Normalise (year, month, day) the way the grid is drawn: month 0 is December
// of the year before, month 13 January of the next; a day past the end of a
// shorter month becomes its last day.
MonthView drawMonth(int year, int month, int day);

// The day number a cell (1..42) shows, or 0 for an empty cell.
int dayInCell(const MonthView& v, int cell);
// The cell (1..42) that shows a day.
int cellOfDay(const MonthView& v, int day);

// The letter above column 1..7 ("SMTWTFSS" from the first weekday on).
char columnLetter(int column);

// The navigation buttons: the new view, or false (a beep) at the limits.
enum class Step { PreviousYear, NextYear, PreviousMonth, NextMonth };
bool step(MonthView& v, Step s);

// The month's three-letter name (1..12).
std::string_view monthName(int month);

} // namespace vel::calendar
