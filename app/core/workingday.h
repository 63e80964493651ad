// The working day of the user preferences (USP:BEGINDAY, USP:ENDDAY,
// USP:INTERVAL) as the scans and the booking form's lists of times use it.
// Pure functions: no files, no windows.
//
// A scan day has one row before the day, one row per interval from its
// beginning, and one row after it: floor((end - begin) / interval) + 3 rows,
// and the free-time scan holds at most 99 of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vel {

struct WorkingDay {
    int32_t begin = 0;    // standard time of the first row
    int32_t end = 0;      // standard time the day ends
    int32_t interval = 0; // a duration as stored (length in hundredths plus 1)
};

inline constexpr int kMaxScanRows = 99;

enum class WorkingDayFault {
    None,
    EndNotAfterBegin,      // the end is not later than the beginning
    NoInterval,            // an interval of 0 (or 00:00)
    IntervalLongerThanDay, // not even one interval fits between beginning and end
    TooManyRows,           // more rows than a scan day holds
};

WorkingDayFault checkWorkingDay(const WorkingDay& day);
// What the preferences window tells the user; empty for None.
std::string workingDayMessage(WorkingDayFault fault);

// The rows of a scan day (before, the labelled times, after). Only for a sound day.
int scanRows(const WorkingDay& day);

// The booking form's list of times: the beginning, then one interval later each
// time, while before the end. The step is the interval's length (the stored
// value less 1), so that every time stays on the minute. Empty for a day that
// is not sound.
std::vector<int32_t> dayTimes(const WorkingDay& day);

// The day new preferences start with: 08:00 to 18:00 in steps of 15 minutes.
WorkingDay defaultWorkingDay();
// The stored day when it is sound, else the default one: what a reader uses, so
// that a preferences file written by an older version cannot break a scan.
WorkingDay usableWorkingDay(const WorkingDay& stored);

} // namespace vel
