/*
 * Checks that filter expressions find the calendar's global variables by name once
 * bindCalendarGlobals has run.
 */
#include "core/calendarglobals.h"
#include "runtime/expr.h"

#include <gtest/gtest.h>

using namespace vel;

TEST(FrameGlobals, CalendarGlobalsAreKnownToFiltersByTheirNames) {
    bindCalendarGlobals();
    Calstart = 82548;
    CalEnd = 82554;
    CalResourceChoice = "Group";
    CalGroup = "STAFF";
    CalIncludeNotes = 1;
    // With the values above, Calstart + 6 is 82548 + 6 = 82554, which equals CalEnd.
    auto range = rt::Expression::compile("Calstart = 82548 AND CalEnd = Calstart + 6");
    ASSERT_TRUE(range.ok());
    EXPECT_TRUE(range.test());
    auto choice = rt::Expression::compile(
        "CalResourceChoice = 'Group' AND CalGroup = 'STAFF' AND CalIncludeNotes = 1");
    ASSERT_TRUE(choice.ok());
    EXPECT_TRUE(choice.test());
    CalEnd = 0; // the value is read when the filter runs, not when it was compiled
    EXPECT_FALSE(range.test());
}
