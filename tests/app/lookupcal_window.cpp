// The look-up calendar window, driven as a user would.
#include "calendar/lookupcal.h"
#include "core/lookupdate.h"
#include "core/request.h"
#include "runtime/datetime.h"
#include "runtime/testing/window_test.h"

#include <gtest/gtest.h>

namespace {

using namespace vel;

// Results copied out of the coroutine for the test bodies. -1 means the call has not come back
// yet, which keeps it apart from the date 0 of a cancelled look-up.
int32_t gotResponse = -1;
int32_t gotDate = -1;

// Request and answer travel through globals: RequestCode and LookupDate are set before the call,
// ResponseCode and LookupDate are read once the window has closed.
QCoro::Task<> openLookup() {
    RequestCode = REQUEST_SELECT;
    LookupDate = 0;
    co_await call(LOOKUPCAL);
    gotResponse = ResponseCode;
    gotDate = LookupDate;
}

enum { OK = 1, YEAR = 4, PREV_MONTH = 6, MONTH = 7, NEXT_MONTH = 8, CANCEL = 12 };

class LookupCalWindow : public vel::testing::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        gotResponse = gotDate = -1;
        // The clock must be fixed before the window opens: with LookupDate 0 it starts on today's
        // date, here 31 January 2027.
        rt::setFixedClock(rt::dateOf(1, 31, 2027), rt::timeOf(9, 0));
        h.open(openLookup);
        ASSERT_NE(h.window("Look Up Calendar"), nullptr);
    }
    void TearDown() override {
        WindowTest::TearDown();
        rt::setClock({});
    }
    // The cell that shows a day in the month on show.
    int cellOf(int day) {
        // A cell's text is control 111 + cell and its click target 211 + cell, so cell 10 is read
        // at 121 and clicked at 221. 0 means the day is not on show.
        for (int cell = 1; cell <= 42; ++cell)
            if (h.text(111 + cell) == QString::number(day)) return cell;
        return 0;
    }
};

} // namespace

// January 31 followed by "next month" shows February 28 selected.
TEST_F(LookupCalWindow, NextMonthFromTheThirtyFirst) {
    EXPECT_EQ(h.text(MONTH), "Jan");
    EXPECT_EQ(h.text(YEAR), "2027");
    h.click(NEXT_MONTH);
    EXPECT_EQ(h.text(MONTH), "Feb");
    EXPECT_EQ(cellOf(29), 0);
    // No day was clicked, so OK returns the day the month step selected.
    h.click(OK);
    EXPECT_EQ(gotResponse, RESPONSE_COMPLETED);
    EXPECT_EQ(gotDate, rt::dateOf(2, 28, 2027));
}

TEST_F(LookupCalWindow, ChoosingADay) {
    h.click(PREV_MONTH);
    EXPECT_EQ(h.text(MONTH), "Dec");
    EXPECT_EQ(h.text(YEAR), "2026");
    int cell = cellOf(24);
    ASSERT_GT(cell, 0);
    h.click(211 + cell);
    h.click(OK);
    EXPECT_EQ(gotResponse, RESPONSE_COMPLETED);
    EXPECT_EQ(gotDate, rt::dateOf(12, 24, 2026));
    EXPECT_EQ(h.windowCount(), 0);
}

TEST_F(LookupCalWindow, DoubleClickChooses) {
    int cell = cellOf(5);
    // Two clicks on the same cell count as a double click, which answers without OK.
    h.click(211 + cell);
    h.click(211 + cell);
    EXPECT_EQ(gotResponse, RESPONSE_COMPLETED);
    EXPECT_EQ(gotDate, rt::dateOf(1, 5, 2027));
}

// Cancel leaves LookupDate as the caller set it and answers 2.
TEST_F(LookupCalWindow, CancelChoosesNothing) {
    // Selecting a day alone must not change LookupDate; only completing the window does.
    h.click(211 + cellOf(3));
    h.click(CANCEL);
    EXPECT_EQ(gotResponse, RESPONSE_CANCELLED);
    EXPECT_EQ(gotDate, 0);
}
