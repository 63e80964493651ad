// SCANSINGLE and SCANGROUP on the fixture week, driven as a user would: the
// blocks where the grid puts them, their texts, clicks that open the booking,
// the weeks and days before and after, groups wider than the window.
#include "scans_fakes.h"
#include "scans_fixture.h"

#include "runtime/window/geometry.h"
#include "scans/geometry.h"
#include "scans/scans.h"

#include <QScrollArea>
#include <gtest/gtest.h>

using namespace sctest;
using namespace vel::scans;

namespace {

// SCANSINGLE's controls.
enum { RESOURCE_ENTRY = 2, RESOURCE_PICK = 3, WEEK_ENTRY = 4 };
// SCANGROUP's controls.
enum { GROUP_ENTRY = 5, GROUP_PICK = 6, DATE_ENTRY = 7 };
enum { PREVIOUS = 51, NEXT = 52, PERIOD = 53, NOTE = 54 };
enum { FRAME = 100000, TEXT = 200000 };

class ScanBlocks : public ScanTest, public FakeForms {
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
    // The blocks on show: "text@column" in block order, read from the window.
    std::vector<std::string> blocks(const Grid& g) {
        std::vector<std::string> out;
        for (int k = 1; h.w()->has(FRAME + k); ++k) {
            const QRect r = h.geometry(FRAME + k);
            int column = 0;
            for (int c = 1; c <= 60 && !column; ++c)
                if (r.left() >= px(columnX(g, c)) && r.left() < px(columnX(g, c + 1))) column = c;
            out.push_back(h.text(TEXT + k).toStdString() + "@" + std::to_string(column));
        }
        return out;
    }
    // The number of the block whose text is `text`.
    int block(const QString& text) {
        for (int k = 1; h.w()->has(FRAME + k); ++k)
            if (h.text(TEXT + k) == text) return FRAME + k;
        ADD_FAILURE() << "no block " << text.toStdString();
        return 0;
    }
    static int px(int du) { return DialogUnits(windowFont("MS Sans Serif", 8)).x(du); }
    static int py(int du) { return DialogUnits(windowFont("MS Sans Serif", 8)).y(du); }

    const ScanDay day = scanDayOf(defaultWorkingDay());
    const Grid single{62, 48, 40, 8};    // SCANSINGLE's grid with the default preferences
    const Grid groupGrid{62, 60, 40, 8}; // SCANGROUP's
};

} // namespace

// Each booking date of the resource's week is one block in its day's column,
// from its start to its end, with the client as its text.
TEST_F(ScanBlocks, AResourcesWeek) {
    h.open(vel::SCANSINGLE);
    ASSERT_NE(h.window("Scan Single Resource"), nullptr);
    EXPECT_EQ(h.focused(), RESOURCE_ENTRY);
    h.type(RESOURCE_ENTRY, "ROOM1");
    EXPECT_EQ(h.text(PERIOD), "Jan  5 to Jan 11,2026");
    EXPECT_EQ(blocks(single), (Strings{"Acme@1", "Crane@2", "Acme@3", "Crane@5"}));
    // Board meeting, Monday 09:00 to 10:30.
    const Box b = blockBox(single, 1, blockSpan(day, single, t(9) + 400, t(10, 30)));
    const QRect r = h.geometry(FRAME + 1);
    EXPECT_EQ(r.left(), px(b.x));
    EXPECT_EQ(r.top(), py(b.y));
    EXPECT_EQ(r.bottom() + 1, py(b.y + b.h));
    // The late show runs into the After row, and ends with the grid.
    EXPECT_EQ(h.geometry(FRAME + 4).bottom() + 1, py(gridBottom(single, day)));
    EXPECT_EQ(h.geometry(FRAME + 4).top(), py(blockTop(day, single, t(17, 30) + 400)));

    h.click(block("Crane")); // the workshop, the first "Crane"
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_EQ(forms[0].request, 2);
    EXPECT_EQ(forms[0].act, 3);
    EXPECT_EQ(forms[0].datesAct, 3);
    EXPECT_EQ(forms[0].date, d(1, 6));
    EXPECT_EQ(forms[0].start, t(13) + 400);
    EXPECT_EQ(forms[0].end, t(15));
    EXPECT_EQ(RequestCode, 0);

    h.click(NEXT);
    EXPECT_EQ(blocks(single), (Strings{"Acme@1"}));
    h.click(PREVIOUS);
    h.click(PREVIOUS);
    EXPECT_EQ(blocks(single), (Strings{"Bolt@5"}));
    h.type(WEEK_ENTRY, "Jan 11,2026"); // a Sunday: the week from the Monday before
    EXPECT_EQ(h.text(PERIOD), "Jan  5 to Jan 11,2026");
}

// The resource the preferences name is shown first; the text follows the
// preferences' scan text ("Mixed": three letters of the name, ":", the client).
TEST_F(ScanBlocks, TheResourceAndTextOfThePreferences) {
    preferences(t(8), t(18), rt::timeOf(0, 15), "Mixed");
    readPreferences();
    rt::assign(USP.RESOURCE, "VAN");
    rt::Put(USERPREF);
    h.open(vel::SCANSINGLE);
    EXPECT_EQ(h.text(RESOURCE_ENTRY), "VAN");
    EXPECT_EQ(blocks(single), (Strings{"Ear:Acme@4"}));
    // The early van starts before the day: its block starts at the grid's top.
    EXPECT_EQ(h.geometry(FRAME + 1).top(), py(single.y0));
}

// Bookings of one resource that overlap share their column side by side;
// none hides another.
TEST_F(ScanBlocks, OverlappingBookingsShareTheColumn) {
    book(50, "Overlap", "Zeta", d(1, 5), t(10), t(12), {"ROOM1"});
    h.open(vel::SCANSINGLE);
    h.type(RESOURCE_ENTRY, "ROOM1");
    // Blocks in DATES order: the board meeting (09:00), then the overlap (10:00).
    const QRect a = h.geometry(FRAME + 1), z = h.geometry(FRAME + 2);
    EXPECT_EQ(h.text(TEXT + 1), QString("Ac") + QChar(0x2026)); // cut to its lane
    EXPECT_EQ(a.left(), px(columnX(single, 1)));
    EXPECT_GT(z.left(), a.left());
    EXPECT_LE(a.right(), z.left());
    EXPECT_LT(z.right(), px(columnX(single, 2)));
}

// An unknown resource opens the resource list; cancelling it keeps the focus
// in the entry.
TEST_F(ScanBlocks, AnUnknownResourceOpensTheList) {
    h.open(vel::SCANSINGLE);
    vel::Window* scan = h.top();
    h.type(RESOURCE_ENTRY, "TRUCK");
    ASSERT_NE(h.window("Browse Resources"), nullptr);
    h.closeBox();
    EXPECT_EQ(h.top(), scan);
    EXPECT_EQ(h.focused(), RESOURCE_ENTRY);
    EXPECT_TRUE(blocks(single).empty());
}

// A column per member, in the group's order, with its code above and below
// the grid; each booking date in the column of every member it books.
TEST_F(ScanBlocks, AGroupsDay) {
    h.open(vel::SCANGROUP);
    ASSERT_NE(h.window("Scan Group Bookings"), nullptr);
    EXPECT_EQ(h.focused(), GROUP_ENTRY);
    h.type(GROUP_ENTRY, "SALES");
    EXPECT_EQ(h.text(PERIOD), "Wednesday, January 7, 2026");
    for (int c = 1; c <= 3; ++c) {
        const QString code = QStringList{"ANNA", "ROOM1", "ROOM2"}[c - 1];
        EXPECT_EQ(h.text(50000 + c), code);
        EXPECT_EQ(h.text(60000 + c), code);
        EXPECT_EQ(h.geometry(60000 + c).top(), py(lowerHeaderY(groupGrid, day, c)));
    }
    EXPECT_EQ(h.text(10000 + 1), "Before 08:00");
    EXPECT_EQ(h.text(20000 + 42), "After 18:00");
    EXPECT_EQ(blocks(groupGrid), (Strings{"Delta@1", "Acme@2", "Bolt@3"}));
    h.click(block("Bolt"));
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_EQ(forms[0].act, 6);
    EXPECT_EQ(forms[0].start, t(9, 30) + 400);
    h.click(PREVIOUS); // Tuesday: the workshop books two members
    EXPECT_EQ(h.text(PERIOD), "Tuesday, January 6, 2026");
    EXPECT_EQ(blocks(groupGrid), (Strings{"Crane@2", "Crane@1"}));
    h.click(NEXT);
    h.click(NEXT);
    EXPECT_EQ(h.text(DATE_ENTRY), "Jan  8,2026");
    EXPECT_TRUE(blocks(groupGrid).empty());
    h.type(GROUP_ENTRY, "EMPTY");
    EXPECT_EQ(h.text(NOTE), "The group EMPTY has no members.");
    EXPECT_FALSE(h.w()->has(50001));
}

// A group of more members than the window shows: every member has its column
// (the window scrolls to it), and a booking of the last one is shown and opens.
TEST_F(ScanBlocks, AGroupWiderThanTheWindow) {
    group("BIG");
    for (int i = 1; i <= 30; ++i) {
        const std::string code = "M" + std::to_string(100 + i);
        resource(code.c_str());
        member("BIG", code.c_str());
    }
    book(60, "Far right", "Omega", d(1, 7), t(11), t(12), {"M130"});
    h.open(vel::SCANGROUP);
    h.type(GROUP_ENTRY, "BIG");
    EXPECT_EQ(h.text(50030), "M130");
    EXPECT_EQ(blocks(groupGrid), (Strings{"Omega@30"}));
    const int far = block("Omega");
    EXPECT_GT(h.geometry(far).left(), h.w()->widget()->width());
    // The user scrolls to it and clicks it.
    h.w()->widget()->findChild<QScrollArea*>()->ensureWidgetVisible(h.w()->widget(far));
    h.settle();
    h.click(far);
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_EQ(forms[0].act, 60);
}
