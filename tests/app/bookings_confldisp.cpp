// CONFLDISP through real events: what it shows for each kind, which buttons a
// single check offers, and the decision each button (and the close box) gives.
#include "bookings/windows.h"
#include "bookings_fixture.h"

#include <gtest/gtest.h>

using namespace bktest;

namespace {

// Each test fills a Conflict, puts it in a BookingSession with the loop flag, and opens the real
// window by way of a small task that hands the session over and awaits CONFLDISP. The test then
// reads controls by number, clicks one or uses the close box, and finds the decision in the same
// session. The session pointer has to be set before the task starts, as the task takes no
// arguments.
enum {
    ACCEPT_THIS = 1,
    ACCEPT_ALL = 2,
    SKIP_DATE = 3,
    STOP_SAVE = 4,
    CANCEL_ERASE = 5,
    DESCRIPTION = 8,
    RESOURCES_PROMPT = 9,
    FROM_DATE = 10,
    RESOURCE_LIST = 11,
    DATE_TO = 12,
    TO_DATE = 13,
    START = 14,
    END = 16,
};

BookingSession* shown = nullptr;
QCoro::Task<> conflict() {
    handOver(shown);
    co_await call(CONFLDISP);
}

class ConflictWindow : public BookingTest {
protected:
    BookingSession s;
    void open(Conflict c, bool loop) {
        s.conflict = std::move(c);
        s.conflictLoopMode = loop;
        // 99 matches none of the decisions expected below, so a test passes only if the window has
        // written one itself.
        s.conflictDecision = 99;
        shown = &s;
        h.open(conflict);
        ASSERT_NE(h.window("Booking Conflict"), nullptr);
    }
};

Conflict clash() {
    Conflict c;
    c.kind = ConflictKind::Clash;
    c.description = "Staff meeting of the whole sales department";
    // The start lies 400 units, four seconds, after the hour, as the form stores it; the window
    // must still show 09:00AM.
    c.from = d(1, 6), c.start = t(9) + 400, c.end = t(10);
    c.otherAct = 7;
    c.otherResources = {"ANNA", "ROOM1"};
    return c;
}

} // namespace

TEST_F(ConflictWindow, AClashShowsTheOtherBooking) {
    open(clash(), true);
    EXPECT_EQ(h.text(DESCRIPTION), "Staff meeting of the whole sal"); // its first 30 characters
    EXPECT_EQ(h.text(FROM_DATE), "Jan  6,2026");
    EXPECT_EQ(h.text(START), "09:00AM");
    EXPECT_EQ(h.text(END), "10:00AM");
    // The rows come from otherResources, ANNA and ROOM1; cell numbers start at 1, so row 2 is
    // ROOM1.
    EXPECT_EQ(h.rows(RESOURCE_LIST), 2);
    EXPECT_EQ(h.cell(RESOURCE_LIST, 2), "ROOM1");
    EXPECT_FALSE(h.visible(DATE_TO));
    EXPECT_FALSE(h.visible(TO_DATE));
    EXPECT_TRUE(h.enabled(SKIP_DATE));
    EXPECT_TRUE(h.enabled(STOP_SAVE));
    h.click(SKIP_DATE);
    EXPECT_EQ(h.window("Booking Conflict"), nullptr);
    EXPECT_EQ(s.conflictDecision, SkipDate);
}

TEST_F(ConflictWindow, ASpecialDayAndAWeekend) {
    Conflict special;
    special.kind = ConflictKind::SpecialDay;
    special.description = "Winter break";
    special.from = d(1, 1), special.to = d(1, 10);
    open(special, false);
    EXPECT_EQ(h.text(DESCRIPTION), "Winter break");
    EXPECT_EQ(h.text(TO_DATE), "Jan 10,2026");
    EXPECT_TRUE(h.visible(DATE_TO));
    EXPECT_FALSE(h.visible(START));
    EXPECT_FALSE(h.visible(RESOURCE_LIST));
    EXPECT_FALSE(h.enabled(SKIP_DATE)); // a single check
    EXPECT_FALSE(h.enabled(STOP_SAVE));
    h.click(ACCEPT_ALL);
    EXPECT_EQ(s.conflictDecision, AcceptAll);

    Conflict weekend;
    weekend.kind = ConflictKind::Weekend;
    weekend.description = kWeekendText;
    // The same session is used again, and open() replaces the conflict and puts 99 back, so the
    // earlier AcceptAll cannot satisfy the check at the end.
    open(weekend, true);
    EXPECT_EQ(h.text(DESCRIPTION), "         A Weekend");
    for (int c : {RESOURCES_PROMPT, FROM_DATE, RESOURCE_LIST, TO_DATE, START, END})
        EXPECT_FALSE(h.visible(c)) << c;
    h.click(CANCEL_ERASE);
    EXPECT_EQ(s.conflictDecision, CancelErase);
}

// The close box leaves the decision as it was when the window opened: accept this one.
TEST_F(ConflictWindow, TheCloseBoxAcceptsThisConflict) {
    open(clash(), true);
    h.closeBox();
    EXPECT_EQ(h.window("Booking Conflict"), nullptr);
    EXPECT_EQ(s.conflictDecision, AcceptThis);
    open(clash(), true);
    h.click(STOP_SAVE);
    EXPECT_EQ(s.conflictDecision, StopSaveAccepted);
}
