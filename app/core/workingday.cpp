/*
 * Judges a working day and derives the scan's row count and the list of times from it. dayTimes
 * and usableWorkingDay both rely on checkWorkingDay, so an unsound day gives an empty list or is
 * replaced by the default. scanRows has a guard of its own and does not apply the row limit.
 */
#include "core/workingday.h"

namespace vel {

WorkingDayFault checkWorkingDay(const WorkingDay& d) {
    if (d.end <= d.begin) return WorkingDayFault::EndNotAfterBegin;
    // A stored 1 is a length of zero, with which the loop in dayTimes would never advance.
    if (d.interval <= 1) return WorkingDayFault::NoInterval;
    const int64_t length = int64_t(d.end) - d.begin;
    if (d.interval - 1 > length) return WorkingDayFault::IntervalLongerThanDay;
    if (length / d.interval + 3 > kMaxScanRows) return WorkingDayFault::TooManyRows;
    return WorkingDayFault::None;
}

std::string workingDayMessage(WorkingDayFault f) {
    switch (f) {
    case WorkingDayFault::None:
        return {};
    case WorkingDayFault::EndNotAfterBegin:
        return "End Day must be later than Begin Day.";
    case WorkingDayFault::NoInterval:
        return "The interval must be longer than 00:00.";
    case WorkingDayFault::IntervalLongerThanDay:
        return "The interval is longer than the day from Begin Day to End Day. Choose a shorter "
               "interval or a longer day.";
    case WorkingDayFault::TooManyRows:
        return "The interval is too short for this day: the scans show at most " +
               std::to_string(kMaxScanRows - 3) +
               " time rows a day. Choose a longer interval or a shorter day.";
    }
    return {};
}

int scanRows(const WorkingDay& d) {
    if (d.interval <= 0 || d.end <= d.begin) return 0;
    // The default day gives 3600000 / 90001 = 39, plus 3 is 42: the 40 times of dayTimes and a row
    // on either side.
    return static_cast<int>((int64_t(d.end) - d.begin) / d.interval + 3);
}

std::vector<int32_t> dayTimes(const WorkingDay& d) {
    std::vector<int32_t> out;
    if (checkWorkingDay(d) != WorkingDayFault::None) return out;
    // The default day runs from 2880001 in steps of 90000 to 6390001; the end itself is left out.
    // The 64-bit counter cannot overflow on the step that passes the end.
    for (int64_t t = d.begin; t < d.end; t += d.interval - 1)
        out.push_back(static_cast<int32_t>(t));
    return out;
}

WorkingDay defaultWorkingDay() {
    return {2880001, 6480001, 90001};
}

WorkingDay usableWorkingDay(const WorkingDay& stored) {
    return checkWorkingDay(stored) == WorkingDayFault::None ? stored : defaultWorkingDay();
}

} // namespace vel
