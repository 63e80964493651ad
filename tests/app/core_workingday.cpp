// The working day as the scans and the booking form's time lists use it.
#include "core/workingday.h"
#include "runtime/datetime.h"

#include <gtest/gtest.h>

using namespace vel;
using rt::timeOf;

namespace {
// A duration as stored: its length plus 1.
int32_t minutes(int m) {
    return m * rt::kMinute + 1;
}
} // namespace

// A day is sound when it ends after it begins and a scan day can hold its
// rows (one before, one per interval, one after; 99 at most).
TEST(WorkingDay, FaultsByCase) {
    const struct {
        WorkingDay day;
        WorkingDayFault fault;
        int rows;
    } cases[] = {
        {{timeOf(8, 0), timeOf(18, 0), minutes(15)}, WorkingDayFault::None, 42},
        {{timeOf(8, 0), timeOf(8, 0), minutes(15)}, WorkingDayFault::EndNotAfterBegin, 0},
        {{timeOf(9, 0), timeOf(8, 0), minutes(15)}, WorkingDayFault::EndNotAfterBegin, 0},
        {{timeOf(8, 0), timeOf(18, 0), 0}, WorkingDayFault::NoInterval, 0},
        {{timeOf(8, 0), timeOf(18, 0), minutes(0)}, WorkingDayFault::NoInterval, 0},
        {{timeOf(8, 0), timeOf(18, 0), minutes(600)}, WorkingDayFault::None, 3}, // one interval
        {{timeOf(8, 0), timeOf(18, 0), minutes(601)}, WorkingDayFault::IntervalLongerThanDay, 0},
        {{timeOf(8, 0), timeOf(18, 0), minutes(7)}, WorkingDayFault::None, 88},
        {{timeOf(8, 0), timeOf(18, 0), minutes(6)}, WorkingDayFault::TooManyRows, 0}, // 102
        {{timeOf(0, 0), timeOf(23, 59), minutes(15)}, WorkingDayFault::None, 98},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.day.begin) + " " + std::to_string(c.day.end) + " " +
                     std::to_string(c.day.interval));
        EXPECT_EQ(checkWorkingDay(c.day), c.fault);
        if (c.fault == WorkingDayFault::None) {
            EXPECT_EQ(scanRows(c.day), c.rows);
        }
        EXPECT_EQ(workingDayMessage(c.fault).empty(), c.fault == WorkingDayFault::None);
        // A reader never gets a day it cannot divide.
        EXPECT_EQ(checkWorkingDay(usableWorkingDay(c.day)), WorkingDayFault::None);
    }
}

// The booking form's times run from the beginning in whole steps, the end not
// among them, every time on the minute.
TEST(WorkingDay, TimesOfTheDay) {
    EXPECT_EQ(dayTimes({timeOf(8, 0), timeOf(9, 0), minutes(15)}),
              (std::vector<int32_t>{timeOf(8, 0), timeOf(8, 15), timeOf(8, 30), timeOf(8, 45)}));
    EXPECT_EQ(dayTimes({timeOf(8, 0), timeOf(9, 10), minutes(45)}),
              (std::vector<int32_t>{timeOf(8, 0), timeOf(8, 45)}));
    EXPECT_TRUE(dayTimes({timeOf(8, 0), timeOf(18, 0), 0}).empty());
    EXPECT_EQ(usableWorkingDay({timeOf(8, 0), timeOf(7, 0), minutes(15)}).end, timeOf(18, 0));
}
