// The bookings browse with the real booking form: Change opens it on the
// highlighted occurrence, Insert adds a booking, and the list follows what was
// saved. A second browse paging through the shared buffers while the form is
// open never changes what the form saves.
#include "bookings/windows.h"
#include "bookings_fixture.h"
#include "calendar/browsebydate.h"
#include "core/frame/procedures.h"
#include "runtime/picture.h"

#include <gtest/gtest.h>

using namespace bktest;
namespace bd = vel::browsebydate;

namespace {

enum {
    FORM_NAME = 1,
    FORM_INSERT = 5,
    FORM_START = 12,
    FORM_DATE = 19,
    FORM_OK = 21,
    FORM_STATUS = 33
};
enum { LIST = 1, SELECT = 2 }; // the master-data lists

class BrowseWithForm : public BookingTest {
protected:
    void SetUp() override {
        BookingTest::SetUp();
        ASSERT_EQ(findProcedure("UPDATEACT"), &UPDATEACT);
        client("Acme Ltd");
        resources({"ANNA", "ROOM1"});
        stored(1, "Course", d(1, 5), t(9) + 400, t(11), {"ROOM1"});
        stored(2, "Meeting", d(1, 6), t(14) + 400, t(15), {"ANNA"});
    }
    void stored(int32_t act, const char* name, Date date, Time start, Time end,
                std::vector<const char*> res) {
        ri::clearBuffer(ACTIVITY);
        ri::clearMemos(ACTIVITY);
        ACT.ACTNUMBER = act;
        rt::assign(ACT.NAME, name);
        rt::assign(ACT.CLIENT, "Acme Ltd");
        rt::assign(ACT.REPEATTYPE, "No Repeats");
        added(ACTIVITY);
        ri::clearBuffer(DATES);
        DAT.ACTNUMBER = act;
        DAT.DATE = date;
        DAT.TIME = start;
        DAT.ENDTIME = end;
        added(DATES);
        for (const char* r : res) {
            ri::clearBuffer(RESACT);
            RAC.ACTNUMBER = act;
            rt::assign(RAC.RESOURCE, r);
            added(RESACT);
        }
        CON.NUMBER = act;
        added(CONTROL);
    }
    Window* browse() { return h.window("Browse Bookings"); }
    Window* form() { return h.window("Add or Update Booking"); }
    // "name start" of each row the browse shows.
    Strings rows() {
        Strings out;
        for (int r = 1; r <= h.rows(bd::LIST); ++r)
            out.push_back(h.cell(bd::LIST, r, bd::COL_BOOKING).toStdString() + " " +
                          h.cell(bd::LIST, r, bd::COL_START).toStdString());
        return out;
    }
};

} // namespace

// Change opens the booking form on the highlighted occurrence; the list shows
// the saved times with the booking still highlighted.
TEST_F(BrowseWithForm, ChangeOpensTheFormOnTheHighlightedOccurrence) {
    h.open(BROWSEBYDATE);
    ASSERT_NE(browse(), nullptr);
    EXPECT_EQ(rows(), (Strings{"Course 09:00AM", "Meeting 02:00PM"}));
    h.choose(bd::LIST, 2);
    h.click(bd::CHANGE);
    ASSERT_NE(form(), nullptr);
    h.target(form());
    EXPECT_EQ(h.text(FORM_STATUS), "Record will be Changed");
    EXPECT_EQ(h.text(FORM_NAME), "Meeting");
    EXPECT_EQ(h.text(FORM_DATE), "Jan  6,2026");
    EXPECT_EQ(h.text(FORM_START), "02:00PM");
    h.type(FORM_START, "04:00PM");
    h.click(FORM_OK);
    EXPECT_EQ(form(), nullptr);
    h.target(browse());
    EXPECT_EQ(rows(), (Strings{"Course 09:00AM", "Meeting 04:00PM"}));
    EXPECT_EQ(h.cell(bd::LIST, h.choice(bd::LIST), bd::COL_BOOKING), "Meeting");
    EXPECT_EQ(datesOfBooking(2), (Strings{"Jan  6,2026 16:00:04-17:00:00"}));
}

// Insert opens the form to add; the new booking's date shows in the list.
TEST_F(BrowseWithForm, InsertAddsABookingThatTheListShows) {
    h.open(BROWSEBYDATE);
    h.click(bd::INSERT);
    ASSERT_NE(form(), nullptr);
    h.target(form());
    EXPECT_EQ(h.text(FORM_STATUS), "Record will be Added");
    h.type(FORM_NAME, "Review");
    h.target(h.window("Browse Clients")); // no such client yet: the list opens
    h.choose(LIST, 1);
    h.click(SELECT);
    h.target(form());
    h.click(FORM_INSERT);
    h.target(h.window("Browse Resources - Multiple Select"));
    h.choose(LIST, 1); // ANNA
    h.click(SELECT);
    h.target(form());
    h.type(FORM_DATE, "Jan 5,2026");
    h.click(FORM_OK);
    EXPECT_EQ(form(), nullptr);
    h.target(browse());
    const Strings shown = rows();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2], "Meeting 02:00PM");
    EXPECT_EQ(shown[1].substr(0, 6), "Review");
}

// While the form is open from one browse, another browse started beside it
// pages and changes its tab, reading other bookings into the shared buffers.
// The form saves its own booking with what was typed into it; the other
// booking stays as it was.
TEST_F(BrowseWithForm, ABrowseReadingTheBuffersNeverChangesWhatTheFormSaves) {
    h.open(BROWSEBYDATE);
    Window* first = browse();
    h.choose(bd::LIST, 1); // Course
    h.click(bd::CHANGE);
    ASSERT_NE(form(), nullptr);
    Window* editing = form();
    h.target(editing);
    h.type(FORM_NAME, "Course moved");
    h.type(FORM_START, "08:00AM");
    h.target(nullptr);

    h.open(BROWSEBYDATE); // a second browse, on its own
    Window* second = nullptr;
    for (Window* w : Window::all())
        if (w != first && w->title() == "Browse Bookings") second = w;
    ASSERT_NE(second, nullptr);
    h.target(second);
    h.press(Qt::Key_End, bd::LIST);
    h.choose(bd::LIST, 2); // Meeting, its date and resources read into the buffers
    EXPECT_EQ(h.cell(bd::RESOURCE_LIST, 1), "ANNA");
    h.choose(bd::SHEET, 2);
    h.choose(bd::SHEET, 1);
    EXPECT_EQ(rows(), (Strings{"Course 09:00AM", "Meeting 02:00PM"})); // read again, unsaved
    const std::string before = dump();

    h.target(editing);
    h.click(FORM_OK);
    EXPECT_EQ(form(), nullptr);
    EXPECT_TRUE(h.messages.empty());
    h.target(nullptr);
    EXPECT_EQ(datesOfBooking(1), (Strings{"Jan  5,2026 08:00:04-10:00:00"}));
    EXPECT_EQ(datesOfBooking(2), (Strings{"Jan  6,2026 14:00:04-15:00:00"}));
    EXPECT_EQ(bookings(), (Strings{"1:Acme Ltd/", "2:Acme Ltd/"}));
    ACT.ACTNUMBER = 1;
    find(ACTIVITY, ACT_t::ACTNUMBER_KEY);
    EXPECT_EQ(text(rt::view(ACT.NAME)), "Course moved");
    ACT.ACTNUMBER = 2;
    find(ACTIVITY, ACT_t::ACTNUMBER_KEY);
    EXPECT_EQ(text(rt::view(ACT.NAME)), "Meeting");
    EXPECT_EQ(booked(), (Strings{"1:ROOM1", "2:ANNA"}));
    EXPECT_NE(dump(), before); // the save did happen
}
