// The look-up calendar's month arithmetic.
#include "calendar/monthgrid.h"

#include <gtest/gtest.h>

using namespace vel::calendar;

// January 31 followed by "next month" shows the last day of February.
TEST(LookupCalGrid, MonthRolloverClampsTheDay) {
    // Start date, the step, then the expected date. The day is cut to the length of the month
    // reached, so 31 March gives 30 April and 29 February 2028 gives 28 February a year either
    // way.
    struct Case {
        int y, m, d;
        Step s;
        int ey, em, ed;
    } cases[] = {
        {2027, 1, 31, Step::NextMonth, 2027, 2, 28},
        {2028, 1, 31, Step::NextMonth, 2028, 2, 29},
        {2026, 12, 15, Step::NextMonth, 2027, 1, 15},
        {2027, 1, 10, Step::PreviousMonth, 2026, 12, 10},
        {2027, 3, 31, Step::NextMonth, 2027, 4, 30},
        {2028, 2, 29, Step::NextYear, 2029, 2, 28},
        {2028, 2, 29, Step::PreviousYear, 2027, 2, 28},
    };
    for (const auto& c : cases) {
        MonthView v = drawMonth(c.y, c.m, c.d);
        ASSERT_TRUE(step(v, c.s));
        EXPECT_EQ(v.year, c.ey);
        EXPECT_EQ(v.month, c.em);
        EXPECT_EQ(v.day, c.ed) << c.y << "-" << c.m << "-" << c.d;
    }
}

// A refused step returns false and leaves the month as it was. Only the direction that passes the
// limit is refused: January 1802 can still go forward.
TEST(LookupCalGrid, LimitsBeep) {
    MonthView v = drawMonth(2098, 12, 1);
    EXPECT_FALSE(step(v, Step::NextMonth));
    EXPECT_FALSE(step(v, Step::NextYear));
    EXPECT_EQ(v.month, 12);
    v = drawMonth(1802, 1, 1);
    EXPECT_FALSE(step(v, Step::PreviousMonth));
    EXPECT_FALSE(step(v, Step::PreviousYear));
    EXPECT_TRUE(step(v, Step::NextMonth));
}

// February of a non-leap year starting on Sunday needs 4 rows; a 31-day month
// starting on Saturday needs 6.
TEST(LookupCalGrid, Rows) {
    MonthView feb = drawMonth(2026, 2, 1); // 1 Feb 2026 is a Sunday
    EXPECT_EQ(feb.leading, 0);
    // Rows are the leading blanks plus the days, rounded up to whole weeks: 0 + 28 fills 4 rows, 6
    // + 31 = 37 cells needs 6.
    EXPECT_EQ(feb.rows, 4);
    MonthView aug = drawMonth(2026, 8, 1); // 1 Aug 2026 is a Saturday
    EXPECT_EQ(aug.leading, 6);
    EXPECT_EQ(aug.rows, 6);
    EXPECT_EQ(drawMonth(2026, 12, 1).rows, 5);
    // Cells count from 1 and a day sits at leading + day, so August's 1 is in cell 7 and its 31 in
    // cell 37. Blank cells on either side give 0.
    EXPECT_EQ(dayInCell(aug, 6), 0);
    EXPECT_EQ(dayInCell(aug, 7), 1);
    EXPECT_EQ(dayInCell(aug, 37), 31);
    EXPECT_EQ(dayInCell(aug, 38), 0);
    EXPECT_EQ(cellOfDay(aug, 31), 37);
}

TEST(LookupCalGrid, NamesAndLetters) {
    EXPECT_EQ(monthName(1), "Jan");
    EXPECT_EQ(monthName(12), "Dec");
    std::string letters;
    for (int c = 1; c <= 7; ++c)
        letters += columnLetter(c);
    EXPECT_EQ(letters, "SMTWTFS");
    // Thursday is 4 here but column 5 in columnLetter, whose columns start at 1 with Sunday.
    EXPECT_EQ(weekdayOf(2026, 12, 31), 4); // Thursday
    // Month 0 is taken as December of the year before.
    MonthView z = drawMonth(2027, 0, 5);
    EXPECT_EQ(z.year, 2026);
    EXPECT_EQ(z.month, 12);
}
