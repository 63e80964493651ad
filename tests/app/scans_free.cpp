// SCANFREE on the fixture week, driven as a user would: the group typed, the
// cells and their colours, clicks, the weeks before and after, the rescans.
#include "scans_fakes.h"
#include "scans_fixture.h"

#include "scans/geometry.h"
#include "scans/scans.h"

#include <gtest/gtest.h>

using namespace sctest;
using vel::scans::cellControl;

namespace {

enum {
    GROUP_ENTRY = 1,
    GROUP_PICK = 2,
    WEEK_ENTRY = 3,
    WEEK_CAL = 4,
    INSERT = 5,
    CLOSE = 7,
    PREVIOUS = 51,
    NEXT = 52,
    PERIOD = 53,
    NOTE = 54,
};
enum { LIST = 1, LIST_SELECT = 2, LIST_CLOSE = 6 }; // the group list

// Rows of the default day (08:00 to 18:00 in 15 minutes): 08:00 is row 2.
int row(int h, int m = 0) {
    return (h * 60 + m - 8 * 60) / 15 + 2;
}
constexpr int kAfter = 42, kBefore = 1;

class ScanFree : public ScanTest, public FakeForms {
protected:
    void SetUp() override {
        ScanTest::SetUp();
        installFakes();
        fixtureWeek();
    }
    void TearDown() override {
        removeFakes();
        ScanTest::TearDown();
    }
    void open(const char* group = "SALES") {
        h.open(vel::SCANFREE);
        ASSERT_NE(h.window("Scan Available Time For Group"), nullptr);
        EXPECT_EQ(h.focused(), GROUP_ENTRY);
        if (*group) h.type(GROUP_ENTRY, group);
    }
    // The cell's colour as drawn (0x00BBGGRR), 0 when there is no cell.
    unsigned colour(int c, int r) { return shownColour(h, cellControl(c, r)); }
};

constexpr unsigned BLUE = 0x00FF0000, MAGENTA = 0x00FF00FF, RED = 0x000000FF;

} // namespace

// One colour per number of placements: the interview overlaps the board
// meeting; the workshop books two members and counts twice; three bookings
// meet on Wednesday at 09:30; the van is not a member of the group.
TEST_F(ScanFree, CellsAndTheirColours) {
    open();
    EXPECT_EQ(h.text(PERIOD), "Jan  5 to Jan 11,2026");
    struct Case {
        int c, r;
        unsigned colour;
    } cases[] = {
        {1, row(9), BLUE},         {1, row(9, 45), BLUE},  {1, row(10), MAGENTA},
        {1, row(10, 15), MAGENTA}, {1, row(10, 30), BLUE}, {1, row(10, 45), BLUE},
        {1, row(11), 0},           {2, row(13), MAGENTA},  {2, row(14, 45), MAGENTA},
        {2, row(15), 0},           {3, row(8), BLUE},      {3, row(9), MAGENTA},
        {3, row(9, 30), RED},      {3, row(9, 45), RED},   {3, row(10), BLUE},
        {3, row(11, 45), BLUE},    {3, row(12), 0},        {4, row(8), 0},
        {4, kBefore, 0},           {5, row(17, 30), BLUE}, {5, row(17, 45), BLUE},
        {5, kAfter, BLUE},         {7, row(14), BLUE},     {7, row(14, 45), BLUE},
        {7, row(15), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(colour(c.c, c.r), c.colour) << "day " << c.c << " row " << c.r;
}

// A cell with one booking opens it for change; Sunday's cells as well as
// Monday's. Magenta and red cells open nothing.
TEST_F(ScanFree, ACellWithOneBookingOpensIt) {
    open();
    h.click(cellControl(7, row(14, 30)));
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_EQ(forms[0].request, 2);
    EXPECT_EQ(forms[0].act, 7);
    EXPECT_EQ(forms[0].datesAct, 7);
    EXPECT_EQ(forms[0].date, d(1, 11));
    EXPECT_EQ(forms[0].start, t(14) + 400);
    EXPECT_EQ(forms[0].end, t(15));
    h.click(cellControl(1, row(9)));
    ASSERT_EQ(forms.size(), 2u);
    EXPECT_EQ(forms[1].act, 1);
    h.click(cellControl(1, row(10)));    // magenta
    h.click(cellControl(3, row(9, 30))); // red
    EXPECT_EQ(forms.size(), 2u);
    // The codes are as they were before each call.
    EXPECT_EQ(RequestCode, 0);
}

// After the form the week is scanned again: the booking it moved is shown where
// it went.
TEST_F(ScanFree, TheFormsChangeIsShownAfterIt) {
    moveTo = {7, d(1, 10), t(16), t(17)};
    open();
    h.click(cellControl(7, row(14)));
    EXPECT_EQ(colour(7, row(14)), 0u);
    EXPECT_EQ(colour(6, row(16)), BLUE);
    EXPECT_EQ(colour(6, row(16, 45)), BLUE);
    // Insert: the new booking is there when the form closes.
    addOnInsert = {20, d(1, 8), t(13), t(14), "ROOM2"};
    h.click(INSERT);
    ASSERT_EQ(forms.size(), 2u);
    EXPECT_EQ(forms[1].request, 1);
    EXPECT_EQ(colour(4, row(13)), BLUE);
}

TEST_F(ScanFree, NextAndPreviousWeek) {
    open();
    h.click(NEXT);
    EXPECT_EQ(h.text(WEEK_ENTRY), "Jan 14,2026");
    EXPECT_EQ(h.text(PERIOD), "Jan 12 to Jan 18,2026");
    EXPECT_EQ(colour(1, row(9)), BLUE); // "Next week"
    EXPECT_EQ(colour(3, row(9, 30)), 0u);
    h.click(PREVIOUS);
    h.click(PREVIOUS);
    EXPECT_EQ(h.text(PERIOD), "Dec 29 to Jan  4,2026");
    EXPECT_EQ(colour(5, row(9)), BLUE); // "Last week", Friday 2 January
    EXPECT_EQ(colour(1, row(9)), 0u);
    // A week date typed on a Sunday shows the week from the Monday six days before.
    h.type(WEEK_ENTRY, "Jan 11,2026");
    EXPECT_EQ(h.text(PERIOD), "Jan  5 to Jan 11,2026");
    EXPECT_EQ(colour(3, row(9, 30)), RED);
}

// An unknown group opens the group list; a cancelled pick leaves the focus in
// the entry; a blank group, or one without members, shows an empty grid.
TEST_F(ScanFree, TheGroupEntry) {
    open("EMPTY");
    EXPECT_EQ(colour(1, row(9)), 0u);
    h.type(GROUP_ENTRY, "");
    EXPECT_EQ(colour(3, row(9, 30)), 0u);
    vel::Window* scan = h.top();
    h.type(GROUP_ENTRY, "NOSUCH");
    ASSERT_NE(h.window("Browse Group Lists"), nullptr);
    h.click(LIST_CLOSE);
    EXPECT_EQ(h.top(), scan);
    EXPECT_EQ(h.focused(), GROUP_ENTRY);
    EXPECT_EQ(colour(3, row(9, 30)), 0u);
    h.type(GROUP_ENTRY, "NOSUCH");
    ASSERT_NE(h.window("Browse Group Lists"), nullptr);
    h.choose(LIST, 3); // ALL, EMPTY, SALES
    h.click(LIST_SELECT);
    EXPECT_EQ(h.text(GROUP_ENTRY), "SALES");
    EXPECT_EQ(colour(3, row(9, 30)), RED);
    h.click(GROUP_PICK);
    h.choose(LIST, 2);
    h.click(LIST_SELECT);
    EXPECT_EQ(h.text(GROUP_ENTRY), "EMPTY");
    EXPECT_EQ(colour(3, row(9, 30)), 0u);
}

// Another window's change is seen when the scan gets the focus back.
TEST_F(ScanFree, RescansWhenItGetsTheFocusBack) {
    open();
    vel::Window* scan = h.top();
    EXPECT_EQ(colour(4, row(13)), 0u);
    h.open(otherWindow);
    book(30, "Lunch", "Acme", d(1, 8), t(13), t(14), {"ANNA"});
    h.click(1); // the other window is active
    h.target(scan);
    h.focus(WEEK_ENTRY);
    EXPECT_EQ(colour(4, row(13)), BLUE);
    h.target(nullptr);
}

// A long day of many rows: every row is there (the window scrolls), and the
// bookings in the last ones are shown.
TEST_F(ScanFree, ALongDayScrolls) {
    preferences(t(6), t(22), rt::timeOf(0, 10));
    book(40, "Night", "Acme", d(1, 9), t(21, 50), t(23), {"ROOM1"});
    open();
    // 06:00 to 22:00 in ten minutes: 96 time rows, After is row 98.
    auto at = [](int h, int m) { return (h * 60 + m - 6 * 60) / 10 + 2; };
    EXPECT_EQ(h.text(10000 + 98), "After 22:00");
    EXPECT_EQ(h.text(10000 + at(21, 50)), "21:50");
    EXPECT_EQ(colour(5, at(18, 50)), BLUE); // Late show, to 19:00
    EXPECT_EQ(colour(5, at(19, 0)), 0u);
    EXPECT_EQ(colour(5, at(21, 50)), BLUE);
    EXPECT_EQ(colour(5, 98), BLUE);
    EXPECT_GT(h.geometry(cellControl(5, 98)).bottom(), h.w()->widget()->height());
}
