/*
 * Checks that RangeStepInit and RangeStepNext walk a range in 100 calls, both ends included, which
 * makes 99 equal steps: 10 to 109 moves by 1, and 0 to 247.5 by 2.5.
 */
#include "core/rangestep.h"

#include <gtest/gtest.h>

using namespace vel;

TEST(MessagesRangeStep, HundredCallsWalkFromLowToHighInclusive) {
    RangeStepInit(10, 109);
    for (int i = 0; i < 100; ++i)
        EXPECT_DOUBLE_EQ(RangeStepNext(), 10 + i) << i;
}

TEST(MessagesRangeStep, UnevenRangeEndsExactlyOnHigh) {
    RangeStepInit(1, 1000);
    EXPECT_DOUBLE_EQ(RangeStepNext(), 1);
    double last = 0;
    for (int i = 1; i < 100; ++i)
        last = RangeStepNext();
    EXPECT_DOUBLE_EQ(last, 1000);
    RangeStepInit(0, 99 * 2.5); // a new walk starts from low again
    EXPECT_DOUBLE_EQ(RangeStepNext(), 0);
    EXPECT_DOUBLE_EQ(RangeStepNext(), 2.5);
}
