// The scans with the real booking form: a click opens the booking that was
// clicked, what the form saves is on the scan when it closes, and another
// scan's rescans while the form is open never change what it saves.
#include "scans_fixture.h"

#include "bookings/windows.h"
#include "core/request.h"
#include "scans/geometry.h"
#include "scans/scans.h"

#include <gtest/gtest.h>

using namespace sctest;
using vel::scans::cellControl;

namespace {

// The booking form.
enum { NAME = 1, START = 12, END = 14, DATE = 19, NOTES = 20, OK = 21, CANCEL = 22, STATUS = 33 };
// The scans.
enum { FREE_GROUP = 1, SINGLE_RESOURCE = 2, SINGLE_INSERT = 6, GROUP_ENTRY = 5, NEXT = 52 };
enum { FRAME = 100000, TEXT = 200000 };

class ScanBookingForm : public ScanTest {
protected:
    void SetUp() override {
        ScanTest::SetUp();
        fixtureWeek();
        preferences(t(8), t(18), rt::timeOf(0, 15), "Booking");
    }
    Window* form() { return h.window("Add or Update Booking"); }
    // "name|client|date start-end" of a booking as stored, notes after a "#".
    std::string stored(int32_t act) {
        ri::clearBuffer(ACTIVITY);
        ACT.ACTNUMBER = act;
        rt::GetByKey(ACTIVITY, ACT_t::ACTNUMBER_KEY);
        if (rt::errorCode()) return "missing";
        std::string out = text(rt::view(ACT.NAME)) + "|" + text(rt::view(ACT.CLIENT)) + "#" +
                          std::string(rt::clip(std::string_view(memoText(ACT.NOTES).data(),
                                                                memoText(ACT.NOTES).size())));
        for (const std::string& s : all(DATES, DAT_t::ACTDATES_KEY, [act] {
                 return DAT.ACTNUMBER() == act
                            ? "|" + std::to_string(DAT.DATE()) + " " + std::to_string(DAT.TIME()) +
                                  "-" + std::to_string(DAT.ENDTIME())
                            : std::string();
             }))
            out += s;
        return out;
    }
};

} // namespace

// A block of the resource scan opens that booking for change; the change saved
// there moves the block.
TEST_F(ScanBookingForm, ABlockOpensItsBookingAndTheSavedChangeIsShown) {
    h.open(vel::SCANSINGLE);
    Window* scan = h.top();
    h.type(SINGLE_RESOURCE, "ROOM1");
    ASSERT_TRUE(h.text(TEXT + 1).startsWith("Board")); // cut to the column
    const int before = h.geometry(FRAME + 1).top();
    h.click(FRAME + 1);
    ASSERT_NE(form(), nullptr);
    EXPECT_EQ(h.text(STATUS), "Record will be Changed");
    EXPECT_EQ(h.text(NAME), "Board meeting");
    EXPECT_EQ(h.text(DATE), "Jan  5,2026");
    EXPECT_EQ(h.text(START), "09:00AM");
    EXPECT_EQ(h.text(END), "10:30AM");
    h.type(START, "11:00AM");
    EXPECT_EQ(h.text(END), "12:30PM");
    h.click(OK);
    ASSERT_EQ(form(), nullptr) << (h.messages.empty() ? "" : h.messages.back().text.toStdString());
    EXPECT_EQ(h.top(), scan);
    EXPECT_EQ(RequestCode, 0);
    EXPECT_EQ(stored(1), "Board meeting|Acme#|" + std::to_string(d(1, 5)) + " " +
                             std::to_string(t(11) + 400) + "-" + std::to_string(t(12, 30)));
    EXPECT_GT(h.geometry(FRAME + 1).top(), before); // rescanned after the form
    // Insert opens the form for a new booking; cancelling it leaves the scan as it was.
    h.click(SINGLE_INSERT);
    ASSERT_NE(form(), nullptr);
    EXPECT_EQ(h.text(STATUS), "Record will be Added");
    h.click(CANCEL);
    EXPECT_EQ(form(), nullptr);
    EXPECT_TRUE(h.text(TEXT + 1).startsWith("Board"));
}

// Sunday's cells of the free-time scan open their booking in the form too.
TEST_F(ScanBookingForm, ASundayCellOpensItsBooking) {
    h.open(vel::SCANFREE);
    h.type(FREE_GROUP, "SALES");
    h.click(cellControl(7, (14 - 8) * 4 + 2));
    ASSERT_NE(form(), nullptr);
    EXPECT_EQ(h.text(NAME), "Sunday cleanup");
    EXPECT_EQ(h.text(DATE), "Jan 11,2026");
    h.click(CANCEL);
    EXPECT_EQ(form(), nullptr);
}

// While a booking is being changed in the form, another scan rescans (it gets
// the focus, it moves to the next day): the form saves exactly what the user
// typed, and nothing else changes.
TEST_F(ScanBookingForm, AnotherScansRescansNeverChangeWhatTheFormSaves) {
    h.open(vel::SCANGROUP);
    Window* group = h.top();
    h.type(GROUP_ENTRY, "SALES");
    h.open(vel::SCANSINGLE);
    h.type(SINGLE_RESOURCE, "ROOM1");
    h.click(FRAME + 1);
    Window* f = form();
    ASSERT_NE(f, nullptr);
    h.type(NAME, "Board meeting moved");
    h.type(NOTES, "Agenda");
    const std::string others = stored(3) + stored(4) + stored(5) + stored(6);
    // The group scan stays usable beside the form, and reads every booking of
    // its days into the shared buffers.
    h.target(group);
    h.focus(GROUP_ENTRY);
    h.click(NEXT);
    h.click(NEXT);
    EXPECT_TRUE(h.text(TEXT + 1).startsWith("Late")); // Friday's late show
    h.target(f);
    h.click(OK);
    h.target(nullptr);
    ASSERT_EQ(form(), nullptr) << (h.messages.empty() ? "" : h.messages.back().text.toStdString());
    EXPECT_EQ(stored(1), "Board meeting moved|Acme#Agenda|" + std::to_string(d(1, 5)) + " " +
                             std::to_string(t(9) + 400) + "-" + std::to_string(t(10, 30)));
    EXPECT_EQ(stored(3) + stored(4) + stored(5) + stored(6), others);
}
