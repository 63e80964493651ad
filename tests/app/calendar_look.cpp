// The calendar windows held open on a real display for a look at them:
//   VEL_LOOK=5000 QT_QPA_PLATFORM=xcb app_tests --gtest_filter='CalendarLook.*'
// shows each for five seconds with a set of bookings. Skipped unless VEL_LOOK is set.
#include "calendar_fixture.h"

#include "calendar/browsebydate.h"
#include "calendar/browsebyname.h"
#include "calendar/calendarmain.h"

#include <gtest/gtest.h>

using namespace caltest;

namespace {

// Fills the bookings fixture with sixty more bookings, then each test opens one calendar window,
// sets it to a state worth seeing and keeps it up for `ms` milliseconds. Nothing is asserted here:
// the result is judged by eye. SetUp runs before each test, so each starts from the same data.
class CalendarLook : public BookingSet {
protected:
    int ms = 0;
    void SetUp() override {
        // Returns before the base SetUp, so a skipped test builds no data and its body does not
        // run.
        if (qEnvironmentVariableIsEmpty("VEL_LOOK")) GTEST_SKIP() << "set VEL_LOOK to look";
        // Text that is not a number gives 0.
        ms = qEnvironmentVariableIntValue("VEL_LOOK");
        BookingSet::SetUp();
        bookingSet();
        const char* names[] = {"Staff meeting", "Team briefing", "Client visit", "Training course",
                               "Interview",     "Board meeting", "Workshop",     "Sales call"};
        const char* clients[] = {"Acme", "Acme Trading", kLongClient};
        rt::BeginStream(ACTIVITY);
        rt::BeginStream(DATES);
        rt::BeginStream(RESACT);
        // Six bookings a day over ten days: n = 13 gives booking 113 on D1 + 2 with hours 9 and
        // 10.
        for (int n = 0; n < 60; ++n) {
            activity(100 + n, names[n % 8], clients[n % 3], n % 4 == 0 ? "SALES" : "");
            uses(100 + n, {n % 2 ? "ROOM1" : "VAN", n % 3 ? "ANNA" : "BEAMER"});
            when(100 + n, D1 + n / 6, 8 + n % 6, 9 + n % 6);
        }
        rt::EndStream(RESACT);
        rt::EndStream(DATES);
        rt::EndStream(ACTIVITY);
    }
};

} // namespace

TEST_F(CalendarLook, CalendarOptions) {
    h.open(CALENDARMAIN);
    h.click(calendarmain::FLEXIBLE);
    h.click(calendarmain::ONE);
    h.type(calendarmain::RESOURCE_ENTRY, "ROOM1");
    h.type(calendarmain::END_ENTRY, "3/31/2027");
    h.wait(ms);
}

TEST_F(CalendarLook, BrowseByDate) {
    h.open(BROWSEBYDATE);
    h.choose(browsebydate::LIST, 3);
    h.wait(ms);
}

TEST_F(CalendarLook, BrowseByDateByGroup) {
    h.open(BROWSEBYDATE);
    h.choose(browsebydate::SHEET, 3);
    h.click(browsebydate::GROUP_PICK);
    // The third row is SALES, the group every fourth booking was given.
    h.choose(1, 3); // EMPTY, FLEET, SALES
    h.click(2);
    h.choose(browsebydate::LIST, 2);
    h.wait(ms);
}

TEST_F(CalendarLook, BrowseByName) {
    h.open(BROWSEBYNAME);
    h.choose(browsebyname::BOOKINGS, 4);
    h.wait(ms);
}
