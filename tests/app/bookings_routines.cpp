// Routine booking names and durations through their lists and forms.
#include "bookings/windows.h"
#include "bookings_fixture.h"
#include "core/request.h"

#include <gtest/gtest.h>

using namespace bktest;

namespace {

// Drives the lists of routine names and durations, and their update forms, by clicks and typing,
// then checks that a new booking form offers what was added. The enumerators are control numbers
// that repeat between windows: 1 is the list in a browse window and the name field in the booking
// form. The target window therefore decides what a click or a typed text reaches, and each test
// must set it again whenever a form opens or closes.
enum { LIST = 1, SELECT = 2, INSERT = 3, CHANGE = 4, DELETE = 5, CLOSE = 6 };
enum { FIELD = 11, HINT = 12, OK = 20, CANCEL = 21, STATUS = 30 };
enum { FORM_NAME = 1, FORM_DURATION = 13 }; // the booking form

// The request code is set just before the call so that the form opens to add a booking.
QCoro::Task<> bookingForm() {
    RequestCode = REQUEST_INSERT;
    co_await call(UPDATEACT);
}

using Routines = BookingTest;

} // namespace

// A routine name listed twice is refused with its key's name; the form stays open.
TEST_F(Routines, ADuplicateNameIsRefusedWithItsKey) {
    h.open(BROWSEROUTINE);
    ASSERT_NE(h.window("Browse Routine Bookings"), nullptr);
    EXPECT_FALSE(h.visible(SELECT));
    h.click(INSERT);
    h.target(h.window("Update Routine Booking"));
    EXPECT_EQ(h.text(STATUS), "Activity will be Added");
    h.type(FIELD, "Staff meeting");
    h.click(OK);
    h.target(nullptr);
    EXPECT_EQ(h.rows(LIST), 1);
    h.click(INSERT);
    h.target(h.window("Update Routine Booking"));
    h.type(FIELD, "STAFF MEETING"); // the key ignores letter case
    h.click(OK);
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].title, "Duplicate Key Error");
    EXPECT_EQ(h.messages[0].text,
              "Adding this record creates a duplicate entry for the key:ROU:Name_key");
    EXPECT_NE(h.window("Update Routine Booking"), nullptr);
    h.type(FIELD, "");
    h.click(OK);
    ASSERT_EQ(h.messages.size(), 2u);
    EXPECT_EQ(h.messages[1].text, "Type the name of the routine booking.");
    // The answer has to be in place before the click that may raise a question.
    h.answer(Button::No);
    h.click(CANCEL);
    h.target(nullptr);
    h.click(CLOSE);
    // Reading the table itself shows that neither the duplicate nor the empty name was stored.
    EXPECT_EQ(all(ROUTINEACT, ROU_t::NAME_KEY, [] { return text(rt::view(ROU.NAME)); }),
              (Strings{"Staff meeting"}));
}

TEST_F(Routines, ADuplicateDurationIsRefusedWithItsKey) {
    h.open(BROWSEDURA);
    ASSERT_NE(h.window("Browse Routine Durations"), nullptr);
    EXPECT_EQ(h.cell(LIST, 1), "00:05"); // shortest first
    h.click(INSERT);
    h.target(h.window("Update Routine Duration"));
    EXPECT_EQ(h.text(STATUS), "Record will be Added");
    EXPECT_EQ(h.text(HINT), "hh:mm");
    // The list already holds this duration before the test adds anything, so the first insert is a
    // duplicate.
    h.type(FIELD, "00:30");
    h.click(OK);
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].text,
              "Adding this record creates a duplicate entry for the key:DUR:Duration_key");
    // The form stays open after each refusal, so the next value is typed straight into it. 00:00
    // lies just below the accepted range and 25:00 above it.
    h.type(FIELD, "00:00");
    h.click(OK);
    ASSERT_EQ(h.messages.size(), 2u);
    EXPECT_EQ(h.messages[1].text, "Type a length of time from 00:01 to 24:00, as hh:mm.");
    h.type(FIELD, "25:00");
    h.click(OK);
    EXPECT_EQ(h.messages.size(), 3u);
    h.answer(Button::No);
    h.click(CANCEL);
    h.target(nullptr);
    h.click(CLOSE);
}

// A new duration is offered by the next booking form, in ascending order; so
// is a new routine name.
TEST_F(Routines, ANewDurationAndNameAreOfferedByTheNextForm) {
    h.open(BROWSEDURA);
    h.click(INSERT);
    h.target(h.window("Update Routine Duration"));
    h.type(FIELD, "00:50");
    h.click(OK);
    h.target(nullptr);
    h.click(CLOSE);
    h.open(BROWSEROUTINE);
    h.click(INSERT);
    h.target(h.window("Update Routine Booking"));
    h.type(FIELD, "Quarterly report");
    h.click(OK);
    h.target(nullptr);
    h.click(CLOSE);

    h.open(bookingForm);
    h.target(h.window("Add or Update Booking"));
    const QStringList durations = h.w()->items(FORM_DURATION);
    const int at = durations.indexOf("00:50");
    // Index 0 is refused as well as -1 for not found, because the entry before this one is read
    // next.
    ASSERT_GT(at, 0) << durations.join(' ').toStdString();
    EXPECT_EQ(durations[at - 1], "00:45");
    EXPECT_EQ(durations[at + 1], "01:00");
    // Sorting as text gives the order of length, since hours and minutes both have two digits.
    QStringList sorted = durations;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(durations, sorted);
    EXPECT_EQ(h.w()->items(FORM_NAME), QStringList{"Quarterly report"});
    h.choose(FORM_NAME, "Quarterly report");
    EXPECT_EQ(h.text(FORM_NAME), "Quarterly report");
    h.target(nullptr);
    // Choosing a name can bring up the client list, which must be closed before the booking form
    // can be cancelled.
    if (h.window("Browse Clients")) h.click(CLOSE);
    h.target(h.window("Add or Update Booking"));
    h.answer(Button::Yes);
    h.click(22); // Cancel
}
