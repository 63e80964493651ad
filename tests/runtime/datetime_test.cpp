/*
 * Checks the conversions between calendar dates, clock times and the plain numbers that stand for
 * them. A date counts days from 28 December 1800, and a time counts hundredths of a second from
 * midnight plus one. The last test replaces the clock that today() and currentTime() read, and has
 * to release it again.
 */
#include "runtime/datetime.h"

#include <gtest/gtest.h>

using namespace vel::rt;

namespace {
struct YMD {
    int y, m, d;
};
YMD split(Date d) {
    return {yearOf(d), monthOf(d), dayOf(d)};
}
bool operator==(YMD a, YMD b) {
    return a.y == b.y && a.m == b.m && a.d == b.d;
}
std::ostream& operator<<(std::ostream& o, YMD v) {
    return o << v.y << '-' << v.m << '-' << v.d;
}
} // namespace

TEST(DateTime, EpochAndWeekdays) {
    EXPECT_EQ(split(0), (YMD{1800, 12, 28}));
    EXPECT_EQ(weekdayOf(0), 0) << "day 0 is a Sunday";
    // 28 December is 0, so the 31st is 3 and New Year's Day 4.
    EXPECT_EQ(dateOf(1, 1, 1801), 4);
    EXPECT_EQ(dateOf(12, 31, 2026), 82548);
    EXPECT_EQ(weekdayOf(dateOf(12, 31, 2026)), 4); // Thursday
    EXPECT_EQ(weekdayOf(dateOf(1, 4, 1970)), 0);   // Sunday
    EXPECT_EQ(weekdayOf(dateOf(2, 29, 2000)), 2);  // Tuesday
    EXPECT_GT(dateOf(1, 1, 1802), 0) << "the look-up calendar's first day lies after 'no date'";
    // 997 is 7 * 142 + 3, so each step moves the weekday by three and the loop meets all seven.
    for (Date d = dateOf(1, 1, 1802); d < dateOf(12, 31, 2098); d += 997)
        EXPECT_EQ(weekdayOf(d), d % 7);
}

TEST(DateTime, RollOver) {
    // The month is carried into the year first, then the day counts on from the first of that
    // month: month 0 is the December before, and day 0 the last day of the preceding month.
    struct Case {
        int m, d, y;
        YMD want;
    } cases[] = {
        {13, 1, 2025, {2026, 1, 1}},    {0, 1, 2026, {2025, 12, 1}},   {3, 0, 2026, {2026, 2, 28}},
        {3, 0, 2024, {2024, 2, 29}},    {2, 30, 2026, {2026, 3, 2}},   {2, 30, 2024, {2024, 3, 1}},
        {1, 32, 2026, {2026, 2, 1}},    {1, -1, 2026, {2025, 12, 30}}, {-11, 1, 2026, {2025, 1, 1}},
        {-12, 1, 2026, {2024, 12, 1}},  {25, 1, 2026, {2028, 1, 1}},   {1, 366, 2026, {2027, 1, 1}},
        {1, 1000, 2026, {2028, 9, 26}}, {2, 29, 1900, {1900, 3, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.m) + "/" + std::to_string(c.d) + "/" + std::to_string(c.y));
        EXPECT_EQ(split(dateOf(c.m, c.d, c.y)), c.want);
    }
    EXPECT_EQ(dateOf(1, 2147483647, 2026), 2147483647) << "clamped, not wrapped";
}

TEST(DateTime, TimesAndTheInjectedClock) {
    EXPECT_EQ(timeOf(8, 0), 2880001);
    EXPECT_EQ(timeOf(18, 0), 6480001);
    EXPECT_EQ(timeOf(0, 30), 180001);
    // Less one, 4320400 hundredths are 43204 seconds, or 12:00:04.
    EXPECT_EQ(hoursOf(4320401), 12);
    EXPECT_EQ(minutesOf(4320401), 0);
    EXPECT_EQ(secondsOf(4320401), 4);
    EXPECT_EQ(hoursOf(0), 0);
    EXPECT_EQ(daysInMonth(2, 2100), 28);
    EXPECT_EQ(daysInMonth(2, 2000), 29);

    setFixedClock(dateOf(3, 15, 2026), timeOf(9, 30));
    EXPECT_EQ(today(), dateOf(3, 15, 2026));
    EXPECT_EQ(currentTime(), timeOf(9, 30));
    // Without this the fixed time would stay in force for later tests in the same process.
    setClock({});
    EXPECT_GT(yearOf(today()), 2000);
    EXPECT_GE(currentTime(), 1);
    EXPECT_LE(currentTime(), kDay);
}
