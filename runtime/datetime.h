// Standard dates and times, and the one clock every part of the program reads.
//
// A date is a day number: day 0 is Sunday 28 December 1800, so day 1 is Monday
// 29 December 1800, 1 January 1801 is day 4 and 31 December 2026 is day 82548.
// Multiples of 7 are Sundays (weekday = date % 7, 0 Sunday .. 6 Saturday), and
// 0 ("no date") lies before every date the program offers. Stored files hold
// these numbers: the epoch must never change.
//
// A time is hundredths of a second since midnight plus 1 (08:00 = 2880001);
// 0 means "no time". Durations use the same unit.
#pragma once

#include <cstdint>
#include <functional>

namespace vel::rt {

using Date = int32_t;
using Time = int32_t;

inline constexpr Time kSecond = 100;
inline constexpr Time kMinute = 60 * kSecond;
inline constexpr Time kHour = 60 * kMinute;
inline constexpr Time kDay = 24 * kHour;

// The date of (month, day, year), rolling over like a calendar: month 13 is
// January of the next year, month 0 December of the year before, day 0 the last
// day of the month before, 30 February 2 March (1 March in a leap year).
// Results beyond the 32-bit range are clamped.
Date dateOf(int month, int day, int year);
int dayOf(Date d);   // 1..31
int monthOf(Date d); // 1..12
int yearOf(Date d);
int weekdayOf(Date d); // 0 Sunday .. 6 Saturday
bool isLeapYear(int year);
int daysInMonth(int month, int year); // month 1..12

// hh:mm:ss.hh as a time (plus 1); no range check, so 25:00 is a valid duration.
constexpr Time timeOf(int hours, int minutes, int seconds = 0, int hundredths = 0) {
    return hours * kHour + minutes * kMinute + seconds * kSecond + hundredths + 1;
}
int hoursOf(Time t);   // whole hours since midnight (0 for 0)
int minutesOf(Time t); // 0..59
int secondsOf(Time t); // 0..59

// ---- the clock -------------------------------------------------------------
struct ClockReading {
    Date today;
    Time now;
};
// The local date and time of the system (or of the clock a test installed).
Date today();
Time currentTime();
// Replaces the clock; an empty function restores the system clock.
void setClock(std::function<ClockReading()> clock);
// Sets a fixed date and time (tests).
void setFixedClock(Date today, Time now);

} // namespace vel::rt
