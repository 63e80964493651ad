// REPEATACT and its parameter windows through real events.
#include "bookings/windows.h"
#include "bookings_fixture.h"
#include "core/request.h"

#include <gtest/gtest.h>

using namespace bktest;

namespace {

enum {
    NO_REPEATS = 2,
    IRREGULAR = 3,
    FIXED_DAYS = 4,
    FIXED_WEEKS = 5,
    FIXED_MONTHS = 6,
    SET_DAYS = 7,
    SPECIFIC_WEEKDAY = 8,
    FIXED_GROUP = 10,
    FIXED_UNIT = 13,
    FIXED_CHANGE = 16,
    WEEKDAY_GROUP = 20,
    SETDAYS_GROUP = 30,
    SETDAYS_TEXT = 31,
    DATES_GROUP = 40,
    DATES_LIST = 41,
    DATES_INSERT = 42,
    DATES_DELETE = 43,
    ENTRY_START = 52,
    ENTRY_END = 54,
    ENTRY_DATE = 56,
    OK = 60,
    CANCEL = 61,
};
enum { RW_NUMBER = 2, RW_UNIT = 3, RW_UNTIL = 5, RW_OK = 7, RW_CANCEL = 8 };
enum { RW2_FIRST = 4, RW2_DAYS = 10, RW2_UNTIL = 12, RW2_OK = 14 };
enum { RW3_MONDAY = 2, RW3_UNTIL = 11, RW3_OK = 13, RW3_CANCEL = 14 };

BookingSession* running = nullptr;
QCoro::Task<> repeatAct() {
    handOver(running);
    RequestCode = REQUEST_INSERT;
    co_await call(REPEATACT);
}

class RepeatWindows : public BookingTest {
protected:
    BookingSession s;
    void open(BookingSession session) {
        s = std::move(session);
        running = &s;
        h.open(repeatAct);
        ASSERT_NE(h.window("Booking Repeats"), nullptr);
    }
    std::string rule() { return std::string(rt::clip(rt::view(s.booking.act.REPEATTYPE))); }
    Window* repeat() { return h.window("Booking Repeats"); }
    // Selects a window as the target of the input that follows.
    void on(const char* title) {
        Window* w = h.window(title);
        ASSERT_NE(w, nullptr) << title;
        h.target(w);
    }
};

} // namespace

// A fixed-period rule asks its parameters, then replaces the occurrences from
// the current one on and closes the window.
TEST_F(RepeatWindows, FixedWeeksGeneratesAndCloses) {
    open(session(5, {0, d(1, 5), t(10) + 400, t(11)}));
    EXPECT_FALSE(h.visible(FIXED_GROUP));
    h.click(FIXED_WEEKS);
    on("Repeat Booking (Fixed Periods)");
    EXPECT_EQ(h.text(RW_UNIT), "Weeks");
    EXPECT_FALSE(h.enabled(RW_OK)); // number and until start at 0
    h.type(RW_NUMBER, "1");
    h.type(RW_UNTIL, "Jan 26,2026");
    ASSERT_TRUE(h.enabled(RW_OK));
    h.click(RW_OK);
    EXPECT_EQ(repeat(), nullptr);
    EXPECT_EQ(datesOf(s.occurrences), (std::vector<Date>{d(1, 5), d(1, 12), d(1, 19), d(1, 26)}));
    EXPECT_EQ(rule(), "Fixed Weeks");
    EXPECT_EQ(s.booking.act.REPNUMBER(), 1);
    for (const Occurrence& o : s.occurrences) {
        EXPECT_EQ(o.act, 5);
        EXPECT_EQ(o.start, t(10) + 400);
    }
}

// A cancelled parameter window changes nothing: the rule is what it was, so
// that rule and occurrences agree.
TEST_F(RepeatWindows, CancelledParametersReturnTheRule) {
    open(session(5, {0, d(1, 5), t(10) + 400, t(11)}));
    h.click(FIXED_DAYS);
    on("Repeat Booking (Fixed Periods)");
    h.click(RW_CANCEL);
    on("Booking Repeats");
    EXPECT_EQ(rule(), "No Repeats");
    EXPECT_EQ(h.choice(1), 1); // the option group shows "No Repeats" again
    EXPECT_EQ(s.occurrences.size(), 1u);
    EXPECT_FALSE(h.visible(FIXED_GROUP));

    // Set Days: the boxes act on the record, but a cancel puts them back too.
    h.click(SET_DAYS);
    on("Repeat Set Days Every Week ");
    h.click(RW3_MONDAY);
    h.click(RW3_CANCEL);
    on("Booking Repeats");
    EXPECT_EQ(s.booking.act.SETDAY[0], 0);
    EXPECT_EQ(rule(), "No Repeats");
    h.click(CANCEL);
}

// The short-months warning comes with the radio button too, not only through Change.
TEST_F(RepeatWindows, DayTwentyNineWarningComesFromTheRadioButton) {
    open(session(5, {0, d(1, 30), t(10) + 400, t(11)}));
    h.click(FIXED_MONTHS);
    on("Repeat Booking (Fixed Periods)");
    h.answer(Button::No);
    h.type(RW_NUMBER, "1");
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].text, "Warning: If a month does not have enough days, the activity "
                                  "will scheduled for the next month. Continue?");
    EXPECT_EQ(h.focused(), RW_NUMBER);
    h.type(RW_UNTIL, "Jun 30,2026");
    h.answer(Button::Yes); // asked again at OK, since it was declined
    h.click(RW_OK);
    EXPECT_EQ(h.messages.size(), 2u);
    EXPECT_EQ(datesOf(s.occurrences),
              (std::vector<Date>{d(1, 30), d(3, 30), d(4, 30), d(5, 30), d(6, 30)}));
}

// REPWINDOW2 opens on "1st " and stores what it shows: no "1st Week" in between.
TEST_F(RepeatWindows, SpecificWeekdayKeepsItsOccurrenceText) {
    open(session(5, {0, d(1, 13), t(10) + 400, t(11)}));
    h.click(SPECIFIC_WEEKDAY);
    on("Specific Weekday");
    EXPECT_EQ(h.choice(3), 1);        // "1st "
    EXPECT_EQ(h.choice(RW2_DAYS), 1); // Monday
    h.click(RW2_FIRST + 1);           // "2nd "
    h.choose(RW2_DAYS, 2);            // Tuesday
    h.type(RW2_UNTIL, "Apr 30,2026");
    h.click(RW2_OK);
    EXPECT_EQ(std::string(s.booking.act.WEEK, 4), "2nd ");
    EXPECT_EQ(s.booking.act.WEEKDAY, 2);
    EXPECT_EQ(rule(), "Specific Weekday");
    EXPECT_EQ(datesOf(s.occurrences), (std::vector<Date>{d(1, 13), d(2, 10), d(3, 10), d(4, 14)}));
}

TEST_F(RepeatWindows, UntilNotAfterTheStartIsRefused) {
    open(session(5, {0, d(3, 2), t(10) + 400, t(11)}));
    h.click(SET_DAYS);
    on("Repeat Set Days Every Week ");
    h.click(RW3_MONDAY);
    const int beeps = h.beeps();
    h.type(RW3_UNTIL, "Mar 2,2026");
    EXPECT_GT(h.beeps(), beeps);
    EXPECT_EQ(h.focused(), RW3_UNTIL);
    EXPECT_FALSE(h.enabled(RW3_OK));
    h.type(RW3_UNTIL, "Mar 16,2026");
    EXPECT_TRUE(h.enabled(RW3_OK));
    h.click(RW3_OK);
    EXPECT_EQ(datesOf(s.occurrences), (std::vector<Date>{d(3, 2), d(3, 9), d(3, 16)}));
    EXPECT_EQ(rule(), "Set Days");
}

// Irregular dates: typed one by one; an empty date, wrong times and a date
// listed twice are refused with a message.
TEST_F(RepeatWindows, IrregularDatesAreCheckedAsTheyAreTyped) {
    open(session(5, {0, d(1, 5), t(10) + 400, t(11)}));
    h.click(IRREGULAR);
    EXPECT_EQ(rule(), "Irregular Dates");
    EXPECT_TRUE(h.visible(DATES_GROUP));
    EXPECT_EQ(h.rows(DATES_LIST), 1);
    h.click(DATES_INSERT);
    EXPECT_EQ(h.focused(), ENTRY_DATE);
    EXPECT_EQ(h.text(ENTRY_DATE), ""); // emptied for the new date
    h.type(ENTRY_DATE, "Jan 9,2026");
    EXPECT_EQ(h.rows(DATES_LIST), 2);
    EXPECT_TRUE(h.messages.empty());

    h.type(ENTRY_DATE, "Jan 9,2026"); // the same date and times again
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages.back().text, "This date is listed already with these times.");
    EXPECT_EQ(h.rows(DATES_LIST), 2);

    h.focus(ENTRY_DATE);
    h.typeKeys(ENTRY_DATE, "x");
    h.press(Qt::Key_Backspace);
    h.press(Qt::Key_Tab); // left empty
    ASSERT_EQ(h.messages.size(), 2u);
    EXPECT_EQ(h.messages.back().text, "Type the date of this repeat, or pick it with Cal.");
    EXPECT_EQ(s.current.date, d(1, 9)); // the fields keep the last date
    EXPECT_EQ(h.rows(DATES_LIST), 2);

    h.type(ENTRY_END, "9:00AM"); // before the start: set from the default length
    ASSERT_EQ(h.messages.size(), 3u);
    EXPECT_EQ(h.messages.back().text, "End time must be later than Start time");
    EXPECT_EQ(s.current.end, t(10, 30)); // the start and the default length
    EXPECT_EQ(h.focused(), ENTRY_END);

    h.type(ENTRY_START, "");
    h.type(ENTRY_DATE, "Jan 16,2026");
    ASSERT_EQ(h.messages.size(), 4u);
    EXPECT_EQ(h.messages.back().text, "Missing or Wrong Times");
    EXPECT_EQ(h.focused(), ENTRY_START);
    EXPECT_EQ(h.rows(DATES_LIST), 2);

    h.click(OK);
    EXPECT_EQ(repeat(), nullptr);
    EXPECT_EQ(datesOf(s.occurrences), (std::vector<Date>{d(1, 5), d(1, 9)}));
}

// Deleting the date shown in the fields shows another: it never comes back on OK.
TEST_F(RepeatWindows, DeletingTheShownDateShowsTheNext) {
    BookingSession b = session(5, {0, d(1, 5), t(10) + 400, t(11)}, "Irregular Dates");
    insertSorted(b.occurrences, {5, d(1, 7), t(10) + 400, t(11)});
    open(std::move(b));
    EXPECT_EQ(h.rows(DATES_LIST), 2);
    h.choose(DATES_LIST, 1);
    h.click(DATES_DELETE);
    EXPECT_EQ(h.rows(DATES_LIST), 1);
    EXPECT_EQ(s.current.date, d(1, 7));
    EXPECT_FALSE(h.enabled(DATES_DELETE)); // a booking keeps one date
    h.click(OK);
}

// "No Repeats" on a list of several asks first; Yes keeps only the current one.
TEST_F(RepeatWindows, NoRepeatsAsksBeforeErasing) {
    BookingSession b = session(5, {0, d(1, 12), t(10) + 400, t(11)}, "Fixed Weeks");
    insertSorted(b.occurrences, {5, d(1, 5), t(10) + 400, t(11)});
    insertSorted(b.occurrences, {5, d(1, 19), t(10) + 400, t(11)});
    open(std::move(b));
    EXPECT_TRUE(h.visible(FIXED_GROUP));
    h.answer(Button::No);
    h.click(NO_REPEATS);
    EXPECT_EQ(s.occurrences.size(), 3u);
    EXPECT_EQ(rule(), "Fixed Weeks");
    h.answer(Button::Yes);
    h.click(NO_REPEATS);
    ASSERT_EQ(h.messages.size(), 2u);
    EXPECT_EQ(h.messages[1].text, "Selecting No Repeats will erase all occurrences of this booking "
                                  "except the one you originally selected. Do you want to "
                                  "continue?");
    EXPECT_EQ(datesOf(s.occurrences), (std::vector<Date>{d(1, 12)}));
    EXPECT_EQ(rule(), "No Repeats");
    h.click(OK);
}

// Change from a later occurrence asks before it replaces the later ones, and
// keeps the earlier ones.
TEST_F(RepeatWindows, ChangeFromALaterOccurrenceKeepsTheEarlier) {
    BookingSession b = session(5, {0, d(1, 12), t(10) + 400, t(11)}, "Fixed Weeks");
    b.booking.act.REPNUMBER = int16_t(1);
    b.booking.act.REPEND = d(1, 19);
    insertSorted(b.occurrences, {5, d(1, 5), t(10) + 400, t(11)});
    insertSorted(b.occurrences, {5, d(1, 19), t(10) + 400, t(11)});
    open(std::move(b));
    h.click(FIXED_CHANGE);
    on("Repeat Booking (Fixed Periods)");
    EXPECT_EQ(h.text(RW_NUMBER).trimmed(), "1"); // the rule's own values
    h.type(RW_NUMBER, "2");
    h.type(RW_UNTIL, "Feb 9,2026");
    h.answer(Button::Yes);
    h.click(RW_OK);
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].text, "Any repeats of this booking scheduled for after this "
                                  "occurrence of the activity may be changed.  Continue?");
    EXPECT_EQ(datesOf(s.occurrences), (std::vector<Date>{d(1, 5), d(1, 12), d(1, 26), d(2, 9)}));
}
