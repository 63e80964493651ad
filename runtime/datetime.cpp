/*
 * Converts between calendar dates and day numbers, splits clock times into parts and supplies the
 * current date and time. Day 0 is 28 December 1800; conversions pass through days since 1970,
 * shifted by kEpoch. Times count from 1, so midnight is 1, and values of 0 or less give zero
 * parts.
 */
#include "runtime/datetime.h"

#include <chrono>
#include <ctime>
#include <limits>

namespace vel::rt {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
constexpr int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    // The year is taken to start in March, which puts the leap day last: 1 March has doy 0 and 1
    // January 306.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Civil {
    int64_t y;
    int m, d;
};
constexpr Civil civilFromDays(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Leap days come out before the division, so that the era's last day, 146096, still falls in
    // year 399: (146096 - 100 + 4 - 1) / 365.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (m <= 2), m, d};
}

constexpr int64_t kEpoch = daysFromCivil(1800, 12, 28);
static_assert((daysFromCivil(1970, 1, 4) - kEpoch) % 7 == 0, "4 January 1970 is a Sunday");
static_assert(daysFromCivil(2026, 12, 31) - kEpoch == 82548);

Civil civil(Date d) {
    return civilFromDays(int64_t(d) + kEpoch);
}

int64_t floorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// An empty function means the system clock, so setClock({}) goes back to it.
std::function<ClockReading()>& clockFn() {
    static std::function<ClockReading()> f;
    return f;
}

ClockReading systemClock() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    return {dateOf(local.tm_mon + 1, local.tm_mday, local.tm_year + 1900),
            timeOf(local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ms / 10))};
}

} // namespace

Date dateOf(int month, int day, int year) {
    const int64_t m0 = int64_t(month) - 1;
    // Months outside 1 to 12 carry into the year: month 14 of 2025 becomes February 2026, and
    // month 0 is December of the year before. Days carry too, so day 0 is the last day of the
    // previous month.
    const int64_t y = int64_t(year) + floorDiv(m0, 12);
    const int64_t m = m0 - floorDiv(m0, 12) * 12 + 1;
    const int64_t v = daysFromCivil(y, m, 1) - kEpoch + (int64_t(day) - 1);
    // The sum is held in 64 bits, so a date out of range stops at the type's limit instead of
    // wrapping.
    if (v > std::numeric_limits<Date>::max()) return std::numeric_limits<Date>::max();
    if (v < std::numeric_limits<Date>::min()) return std::numeric_limits<Date>::min();
    return static_cast<Date>(v);
}

int dayOf(Date d) {
    return civil(d).d;
}
int monthOf(Date d) {
    return civil(d).m;
}
int yearOf(Date d) {
    return static_cast<int>(civil(d).y);
}
int weekdayOf(Date d) {
    // The remainder of a negative day is zero or negative in C++, so it is shifted into 0 (Sunday)
    // to 6: day -1 gives 6.
    return static_cast<int>(((int64_t(d) % 7) + 7) % 7);
}

bool isLeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int month, int year) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return kDays[month - 1] + (month == 2 && isLeapYear(year));
}

int hoursOf(Time t) {
    return t > 0 ? (t - 1) / kHour : 0;
}
int minutesOf(Time t) {
    return t > 0 ? (t - 1) / kMinute % 60 : 0;
}
int secondsOf(Time t) {
    return t > 0 ? (t - 1) / kSecond % 60 : 0;
}

Date today() {
    return clockFn() ? clockFn()().today : systemClock().today;
}
Time currentTime() {
    return clockFn() ? clockFn()().now : systemClock().now;
}

void setClock(std::function<ClockReading()> clock) {
    clockFn() = std::move(clock);
}

void setFixedClock(Date d, Time t) {
    setClock([d, t] { return ClockReading{d, t}; });
}

} // namespace vel::rt
