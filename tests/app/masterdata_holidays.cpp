// The special-day form with its two "Cal" buttons.
#include "masterdata_fixture.h"

#include "core/request.h"
#include "masterdata/holidays.h"
#include "runtime/datetime.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace mdtest;

namespace {

enum { DESCRIPTION = 11, START = 13, START_CAL = 14, END = 16, END_CAL = 17, OK = 30 };
enum { CAL_OK = 1, CAL_CANCEL = 12 };

int32_t answered = -1;

QCoro::Task<> insertSpecial() {
    RequestCode = REQUEST_INSERT;
    co_await call(UPDATESPECIAL);
    answered = ResponseCode;
}

class SpecialForm : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        answered = -1;
        rt::setFixedClock(rt::dateOf(12, 31, 2026), rt::timeOf(9, 0));
        h.open(insertSpecial);
        ASSERT_NE(h.window("Update Special Days"), nullptr);
    }
    void TearDown() override {
        DataTest::TearDown();
        rt::setClock({});
    }
    // Pick a day of the month the look-up calendar shows.
    void pick(int calButton, int day) {
        h.click(calButton);
        ASSERT_NE(h.window("Look Up Calendar"), nullptr);
        for (int cell = 1; cell <= 42; ++cell)
            if (h.text(111 + cell) == QString::number(day)) {
                h.click(211 + cell);
                break;
            }
        h.click(CAL_OK);
    }
    std::vector<std::string> periods() {
        return all(SPECIAL, SPE_t::DATE_KEY, [] {
            return text(rt::view(SPE.DESCRIPTION)) + ":" + std::to_string(SPE.STARTDATE()) + "-" +
                   std::to_string(SPE.ENDDATE());
        });
    }
};

} // namespace

// A date picked with "Cal" fills the field; tabbing into the empty end date
// copies the start date; the period is saved.
TEST_F(SpecialForm, CalButtonAndEndDateDefault) {
    h.type(DESCRIPTION, "Holiday");
    pick(START_CAL, 24);
    EXPECT_EQ(h.text(START), "Dec 24,2026");
    h.focus(END);
    EXPECT_EQ(h.text(END), "Dec 24,2026");
    h.click(OK);
    EXPECT_EQ(answered, RESPONSE_COMPLETED);
    int32_t d = rt::dateOf(12, 24, 2026);
    EXPECT_EQ(periods(), (Strings{"Holiday:" + std::to_string(d) + "-" + std::to_string(d)}));
}

// Cancelling the calendar leaves the field as it was and focused.
TEST_F(SpecialForm, CancelledCalendarChangesNothing) {
    pick(START_CAL, 10);
    h.click(START_CAL);
    h.click(CAL_CANCEL);
    EXPECT_EQ(h.text(START), "Dec 10,2026");
    // The start date is where the focus goes when the form is active again.
    QWidget* focus = h.w()->widget()->focusWidget();
    ASSERT_NE(focus, nullptr);
    QWidget* start = h.w()->widget(START);
    EXPECT_TRUE(focus == start || start->isAncestorOf(focus));
}

// An end before the start beeps and keeps the focus; saving without an end
// date, or with an end before the start, is refused with a message.
TEST_F(SpecialForm, EndBeforeStartIsRefused) {
    h.type(DESCRIPTION, "Closed");
    pick(START_CAL, 20);
    int beeps = h.beeps();
    h.type(END, "Dec 10,2026");
    EXPECT_EQ(h.beeps(), beeps + 1);
    EXPECT_EQ(h.w()->focused(), END);
    h.click(OK);
    ASSERT_FALSE(h.messages.empty());
    EXPECT_EQ(h.messages.back().text, "The last day of the period lies before its first day.");
    EXPECT_TRUE(periods().empty());
    h.type(END, "");
    h.click(OK);
    EXPECT_EQ(h.messages.back().text, "Enter the last day of the period.");
    EXPECT_TRUE(periods().empty());
    h.type(END, "Dec 20,2026"); // the same day is a period of one day
    h.click(OK);
    EXPECT_EQ(answered, RESPONSE_COMPLETED);
    EXPECT_EQ(periods().size(), 1u);
}
