// The bookings-by-date browse through its window, as a user drives it: the rows
// and their day columns, paging, the tabs and their look-ups, the resources of
// the highlighted booking, and Insert, Change and Delete through stand-ins for
// the booking form and the delete window.
#include "calendar_fixture.h"

#include "calendar/browsebydate.h"
#include "core/frame/procedures.h"
#include "core/request.h"
#include "runtime/picture.h"

#include <QHeaderView>
#include <QKeyCombination>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace caltest;
using namespace vel::browsebydate;

namespace {

// What a stand-in form was handed.
struct Handed {
    int32_t request = -1;
    int32_t actnumber = 0; // ACT:ACTNUMBER
    int32_t datNumber = 0; // DAT:ACTNUMBER
    int32_t date = 0, time = 0;
    std::string resource; // RAC:RESOURCE
};
std::vector<Handed> handed;
int32_t formAnswer = RESPONSE_COMPLETED;
std::function<void()> formWrites; // what the stand-in writes before it answers

Handed take() {
    Handed h{RequestCode, ACT.ACTNUMBER(), DAT.ACTNUMBER(),
             DAT.DATE(),  DAT.TIME(),      std::string(rt::clip(rt::view(RAC.RESOURCE)))};
    RequestCode = REQUEST_NONE;
    return h;
}

QCoro::Task<> fakeForm() {
    handed.push_back(take());
    if (formWrites) formWrites();
    ResponseCode = formAnswer;
    co_return;
}

class BrowseByDate : public BookingSet {
protected:
    void SetUp() override {
        BookingSet::SetUp();
        handed.clear();
        formAnswer = RESPONSE_COMPLETED;
        formWrites = nullptr;
        overrideProcedure("UPDATEACT", &fakeForm);
        overrideProcedure("DELACT", &fakeForm);
    }
    void TearDown() override {
        BookingSet::TearDown();
        clearProcedureOverrides();
        formWrites = nullptr;
    }
    void openBrowse() {
        h.open(BROWSEBYDATE);
        ASSERT_NE(h.window("Browse Bookings"), nullptr);
    }
    // The rows shown, as "booking@day hour" (the day from the hidden date of the page).
    Rows shown() {
        Rows out;
        QString day;
        for (int r = 1; r <= h.rows(LIST); ++r) {
            if (!h.cell(LIST, r, COL_DATE).isEmpty()) day = h.cell(LIST, r, COL_DATE);
            rt::Date d = *rt::Picture::parse("D3")->parseValue(day);
            out.push_back(h.cell(LIST, r, COL_NUMBER).trimmed().toStdString() + "@" + dayLabel(d) +
                          " " +
                          std::to_string(rt::hoursOf(
                              *rt::Picture::parse("T3")->parseValue(h.cell(LIST, r, COL_START)))));
        }
        return out;
    }
    QStringList resourcesShown() {
        QStringList out;
        for (int r = 1; r <= h.rows(RESOURCE_LIST); ++r)
            out << h.cell(RESOURCE_LIST, r);
        return out;
    }
    // Many one-hour bookings: `perDay` on each of `days` days from D1, numbered from 100.
    void manyBookings(int days, int perDay) {
        int n = 100;
        for (int d = 0; d < days; ++d)
            for (int s = 0; s < perDay; ++s, ++n) {
                activity(n, "Many", "Acme");
                when(n, D1 + d, 8 + s, 9 + s);
            }
    }
};

} // namespace

// Two bookings on one day: only the first row of the day shows its day and
// date; the next day's first row shows both; blank columns follow the scroll.
TEST_F(BrowseByDate, DayAndDateOnTheFirstRowOfADay) {
    bookingSet();
    openBrowse();
    EXPECT_EQ(shown(), (Rows{"2@D1 8", "1@D1 9", "3@D1 9", "1@D2 9", "4@D2 10", "6@D2 11",
                             "3@D2 14", "1@D3 9", "8@D3 15"}));
    EXPECT_EQ(h.cell(LIST, 1, COL_DAY), "Mon.");
    EXPECT_EQ(h.cell(LIST, 1, COL_DATE), "Mar  8,2027");
    EXPECT_EQ(h.cell(LIST, 2, COL_DAY), "");
    EXPECT_EQ(h.cell(LIST, 2, COL_DATE), "");
    EXPECT_EQ(h.cell(LIST, 4, COL_DAY), "Tue.");
    EXPECT_EQ(h.cell(LIST, 1, COL_START), "08:00AM");
    EXPECT_EQ(h.cell(LIST, 1, COL_END), "12:00PM");
    EXPECT_EQ(h.cell(LIST, 1, COL_BOOKING), "Van run");
    EXPECT_EQ(h.cell(LIST, 1, COL_CLIENT), "Acme Trading");
    EXPECT_EQ(h.cell(LIST, 2, COL_GROUP), "SALES");
    // The booking without its record: blank name, client and group.
    EXPECT_EQ(h.cell(LIST, 6, COL_BOOKING), "");
    EXPECT_EQ(h.cell(LIST, 3, COL_CLIENT), kLongClient); // the whole name
}

// Every column up to "Group" shows without scrolling sideways, and a client
// name of the field's 30 characters shows whole in its column.
TEST_F(BrowseByDate, TheColumnsUpToGroupShowWhole) {
    bookingSet();
    openBrowse();
    auto* tree = h.w()->widget(LIST)->findChild<QTreeWidget*>();
    ASSERT_NE(tree, nullptr);
    int upToGroup = 0;
    for (int c = COL_DAY; c <= COL_GROUP; ++c)
        upToGroup += tree->header()->sectionSize(c - 1);
    EXPECT_LE(upToGroup, tree->viewport()->width());
    EXPECT_LE(tree->fontMetrics().horizontalAdvance(kLongClient) + 6,
              tree->header()->sectionSize(COL_CLIENT - 1));
}

TEST_F(BrowseByDate, ScrollingMovesTheDayColumns) {
    manyBookings(6, 4);
    openBrowse();
    const int rows = h.rows(LIST);
    ASSERT_GE(rows, 3);
    ASSERT_LT(rows, 24);
    EXPECT_EQ(h.cell(LIST, 2, COL_DAY), "");
    h.press(Qt::Key_Home, LIST);
    h.press(Qt::Key_Down, LIST);
    for (int i = 1; i < rows; ++i)
        h.press(Qt::Key_Down, LIST);             // down to the last row, then one row more
    EXPECT_EQ(h.cell(LIST, 1, COL_DAY), "Mon."); // the second booking of D1 is on top
    EXPECT_EQ(h.cell(LIST, 1, COL_START), "09:00AM");
    for (int i = 1; i < rows; ++i)
        h.press(Qt::Key_Up, LIST);
    h.press(Qt::Key_Up, LIST); // one row above the top: D1 08:00 comes back
    EXPECT_EQ(h.cell(LIST, 1, COL_START), "08:00AM");
    EXPECT_EQ(h.cell(LIST, 2, COL_DAY), "");
}

// Paging: down across days to the end (the last row chosen there), up to the
// first day, never before "Display From".
TEST_F(BrowseByDate, PagingAtBothEndsAndAcrossDays) {
    manyBookings(5, 5); // 25 rows, D1 to D1+4
    activity(99, "Before", "Acme");
    when(99, D1 - 1, 8, 9); // before today: never listed
    openBrowse();
    const int rows = h.rows(LIST);
    ASSERT_GE(rows, 5);
    ASSERT_LT(rows, 25);
    Rows first = shown();
    EXPECT_EQ(first.front(), "100@D1 8");
    for (int i = 0; i < 10; ++i)
        h.press(Qt::Key_PageDown, LIST);
    Rows last = shown();
    EXPECT_EQ(last.back(), "124@" + dayLabel(D1 + 4) + " 12");
    EXPECT_EQ(h.choice(LIST), rows); // the file's end: the last row is chosen
    h.press(Qt::Key_PageUp, LIST);
    Rows before = shown();
    EXPECT_EQ(std::stoi(before.back()) + 1, std::stoi(last.front())); // no row lost between
    for (int i = 0; i < 10; ++i)
        h.press(Qt::Key_PageUp, LIST);
    EXPECT_EQ(shown(), first);
    EXPECT_EQ(h.choice(LIST), 1);
    h.press(Qt::Key_Up, LIST);
    EXPECT_EQ(shown(), first); // the booking of the day before stays out
    h.press(QKeyCombination(Qt::ControlModifier, Qt::Key_End).toCombined(), LIST);
    EXPECT_EQ(shown(), last);
}

// "Display From" typed or taken from "Cal" starts the list at that day.
TEST_F(BrowseByDate, DisplayFromRepositions) {
    bookingSet();
    openBrowse();
    h.type(DISPLAY_FROM, "3/10/2027"); // D3
    EXPECT_EQ(shown(), (Rows{"1@D3 9", "8@D3 15"}));
    h.type(DISPLAY_FROM, "3/1/2027");
    EXPECT_EQ(shown().front(), "4@D0 10");
    h.click(CAL);
    ASSERT_NE(h.window("Look Up Calendar"), nullptr);
    h.click(12); // Cancel: nothing changes
    EXPECT_EQ(shown().front(), "4@D0 10");
    EXPECT_EQ(h.focused(), DISPLAY_FROM);
    // A cleared "Display From" lists from the first booking on and stays blank:
    // no date is no date, not the calendar's first day.
    h.type(DISPLAY_FROM, "");
    EXPECT_EQ(h.text(DISPLAY_FROM), "");
    EXPECT_EQ(shown().front(), "4@D0 10");
}

// The resources of the highlighted booking follow the highlight; on "By Group"
// only the group's members show; a booking without resources leaves the list
// empty and off.
TEST_F(BrowseByDate, ResourcesFollowTheHighlightedBooking) {
    bookingSet();
    openBrowse();
    EXPECT_EQ(resourcesShown(), QStringList{"VAN"});
    h.choose(LIST, 2);                                           // booking 1
    EXPECT_EQ(resourcesShown(), (QStringList{"ROOM1", "ANNA"})); // in the order booked
    EXPECT_EQ(DAT.ACTNUMBER(), 1);
    EXPECT_EQ(ACT.ACTNUMBER(), 1);
    EXPECT_EQ(DAT.DATE(), D1);
    EXPECT_EQ(rt::clip(rt::view(ACT.NAME)), "Induction");
    h.choose(LIST, 9); // booking 8 has no resources
    EXPECT_TRUE(resourcesShown().isEmpty());
    EXPECT_FALSE(h.enabled(RESOURCE_LIST));
    h.choose(LIST, 2);
    EXPECT_TRUE(h.enabled(RESOURCE_LIST));
    // By Group "FLEET": booking 4 shows VAN only, not its BEAMER.
    h.choose(SHEET, 3);
    h.focus(GROUP_ENTRY); // blank: the group list opens to pick one
    ASSERT_NE(h.window("Browse Group Lists"), nullptr);
    h.choose(1, 2); // EMPTY, FLEET, SALES
    h.click(2);     // Select
    EXPECT_EQ(h.text(GROUP_ENTRY), "FLEET");
    EXPECT_EQ(shown(), (Rows{"2@D1 8", "4@D2 10"}));
    h.choose(LIST, 2);
    EXPECT_EQ(resourcesShown(), QStringList{"VAN"});
    EXPECT_TRUE(h.visible(CAPTION_GROUP));
    EXPECT_FALSE(h.visible(CAPTION_DATE));
}

// Each tab from the window: a tab change re-reads the list and keeps the
// highlighted booking on its row while it still passes; an empty list turns
// the list, Change and Delete off.
TEST_F(BrowseByDate, TabsAndTheirFilters) {
    bookingSet();
    openBrowse();
    h.choose(LIST, 4); // 1@D2
    h.choose(SHEET, 2);
    h.focus(RESOURCE_ENTRY); // blank: the resource list opens
    ASSERT_NE(h.window("Browse Resources"), nullptr);
    h.press(Qt::Key_Escape);
    h.type(RESOURCE_ENTRY, "ROOM1");
    EXPECT_EQ(shown(), (Rows{"1@D1 9", "1@D2 9", "1@D3 9"}));
    h.choose(LIST, 2);
    h.choose(SHEET, 1); // 1@D2 passes "By Date" too: it stays highlighted
    ASSERT_GE(h.choice(LIST), 1);
    EXPECT_EQ(shown()[size_t(h.choice(LIST) - 1)], "1@D2 9");
    EXPECT_EQ(DAT.DATE(), D2);
    h.choose(SHEET, 2);
    h.type(RESOURCE_ENTRY, "room1"); // another resource: nobody booked it
    EXPECT_EQ(h.rows(LIST), 0);
    EXPECT_FALSE(h.enabled(LIST));
    EXPECT_FALSE(h.enabled(CHANGE));
    EXPECT_FALSE(h.enabled(DELETE));
    EXPECT_TRUE(h.enabled(INSERT));
    EXPECT_EQ(DAT.ACTNUMBER(), 0); // the DATES buffer is cleared
    h.choose(SHEET, 4);
    h.focus(CLIENT_ENTRY);
    ASSERT_NE(h.window("Browse Clients"), nullptr);
    h.press(Qt::Key_Escape);
    // The whole 30 characters of a client can be typed and are compared.
    h.type(CLIENT_ENTRY, kLongClient);
    EXPECT_EQ(h.text(CLIENT_ENTRY), kLongClient);
    EXPECT_EQ(shown(), (Rows{"3@D1 9", "3@D2 14"}));
    h.type(CLIENT_ENTRY, "Acme Tr"); // a prefix is another client
    EXPECT_EQ(h.rows(LIST), 0);
    h.choose(SHEET, 1);
    EXPECT_EQ(h.rows(LIST), 9);
    EXPECT_TRUE(h.enabled(CHANGE));
}

// A filter naming no record opens its list when the entry gets the focus; a
// pick replaces the filter and the list follows it.
TEST_F(BrowseByDate, LookUpOnFocusAndWithTheButton) {
    bookingSet();
    openBrowse();
    h.choose(SHEET, 4);
    h.focus(CLIENT_ENTRY);
    ASSERT_NE(h.window("Browse Clients"), nullptr);
    h.choose(1, 2); // Acme, Acme Trading, Baker..., No Client
    h.click(2);
    EXPECT_EQ(h.window("Browse Clients"), nullptr);
    EXPECT_EQ(h.text(CLIENT_ENTRY), "Acme Trading");
    EXPECT_EQ(shown(), (Rows{"2@D1 8", "8@D3 15"}));
    h.click(CLIENT_PICK);
    ASSERT_NE(h.window("Browse Clients"), nullptr);
    h.choose(1, 1);
    h.click(2);
    EXPECT_EQ(shown(), (Rows{"1@D1 9", "1@D2 9", "4@D2 10", "1@D3 9"}));
}

// Insert, Change and Delete call their procedures as the booking form and the
// delete window expect, and the list follows what they did.
TEST_F(BrowseByDate, InsertChangeAndDeleteCallTheirProcedures) {
    bookingSet();
    openBrowse();
    h.choose(LIST, 3); // 3@D1 9
    h.choose(RESOURCE_LIST, 1);
    // Change: the highlighted occurrence in the DATES buffer, its booking named.
    formWrites = [] { // the form moves the occurrence to 16:00
        rt::GetByKey(DATES, DAT_t::ACTDATES_KEY);
        ASSERT_EQ(rt::errorCode(), 0);
        DAT.TIME = rt::timeOf(16, 0) + 400;
        DAT.ENDTIME = rt::timeOf(17, 0);
        rt::Put(DATES);
        ASSERT_EQ(rt::errorCode(), 0);
    };
    h.click(CHANGE);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].request, REQUEST_CHANGE);
    EXPECT_EQ(handed[0].actnumber, 3);
    EXPECT_EQ(handed[0].datNumber, 3);
    EXPECT_EQ(handed[0].date, D1);
    EXPECT_EQ(handed[0].time, rt::timeOf(9, 0) + 400);
    EXPECT_EQ(handed[0].resource, "Room1");
    EXPECT_EQ(shown(), (Rows{"2@D1 8", "1@D1 9", "3@D1 16", "1@D2 9", "4@D2 10", "6@D2 11",
                             "3@D2 14", "1@D3 9", "8@D3 15"}));
    EXPECT_EQ(h.choice(LIST), 3); // around the changed record
    EXPECT_EQ(h.focused(), LIST);

    // Ctrl+Enter and a double click act as Change too; a cancelled form changes nothing.
    formWrites = nullptr;
    formAnswer = RESPONSE_CANCELLED;
    h.press(QKeyCombination(Qt::ControlModifier, Qt::Key_Return).toCombined(), LIST);
    h.doubleClick(LIST, 5);
    ASSERT_EQ(handed.size(), 3u);
    EXPECT_EQ(handed[2].actnumber, 4);

    // Insert: an empty DATES buffer; the new booking's date is listed around it.
    formAnswer = RESPONSE_COMPLETED;
    formWrites = [this] {
        activity(20, "New", "Acme");
        when(20, D2, 12, 13);
    };
    h.choose(LIST, 2);
    h.press(Qt::Key_Insert, LIST);
    ASSERT_EQ(handed.size(), 4u);
    EXPECT_EQ(handed[3].request, REQUEST_INSERT);
    EXPECT_EQ(handed[3].datNumber, 0);
    EXPECT_EQ(handed[3].date, 0);
    EXPECT_EQ(shown()[6], "20@D2 12");
    EXPECT_EQ(h.choice(LIST), 7);

    // Delete: DELACT with the occurrence read again; the list is read again after it.
    formWrites = [] {
        rt::GetByKey(DATES, DAT_t::ACTDATES_KEY);
        ASSERT_EQ(rt::errorCode(), 0);
        rt::Delete(DATES);
    };
    h.choose(LIST, 1);
    h.press(QKeyCombination(Qt::ControlModifier, Qt::Key_Delete).toCombined());
    ASSERT_EQ(handed.size(), 5u);
    EXPECT_EQ(handed[4].datNumber, 2);
    EXPECT_EQ(handed[4].date, D1);
    EXPECT_EQ(handed[4].resource, "VAN");
    EXPECT_EQ(shown().front(), "1@D1 9");
}

// While the booking form or the delete window is missing, their buttons are off.
TEST_F(BrowseByDate, ButtonsOffWhileTheirProceduresAreMissing) {
    bookingSet();
    overrideProcedure("UPDATEACT", nullptr);
    overrideProcedure("DELACT", nullptr);
    openBrowse();
    EXPECT_TRUE(h.visible(INSERT));
    EXPECT_FALSE(h.enabled(INSERT));
    EXPECT_FALSE(h.enabled(CHANGE));
    EXPECT_FALSE(h.enabled(DELETE));
    h.press(Qt::Key_Insert, LIST);
    h.doubleClick(LIST, 1);
    EXPECT_TRUE(handed.empty());
}

namespace {

// The other station, in a process of its own.
class DateStation : public StationTest {};

using BrowseByDateStations = BrowseByDate;

} // namespace

// Booking 3 renamed, booking 2's occurrence deleted, booking 1's D2 occurrence
// moved to 13:00.
TEST_F(DateStation, ChangesThreeBookings) {
    ACT.ACTNUMBER = 3;
    find(ACTIVITY, ACT_t::ACTNUMBER_KEY);
    rt::assign(ACT.NAME, "Board meeting moved");
    rt::Put(ACTIVITY);
    ASSERT_EQ(rt::errorCode(), 0);
    DAT.ACTNUMBER = 2, DAT.DATE = D1, DAT.TIME = rt::timeOf(8, 0) + 400,
    DAT.ENDTIME = rt::timeOf(12, 0);
    find(DATES, DAT_t::ACTDATES_KEY);
    rt::Delete(DATES);
    ASSERT_EQ(rt::errorCode(), 0);
    DAT.ACTNUMBER = 1, DAT.DATE = D2, DAT.TIME = rt::timeOf(9, 0) + 400,
    DAT.ENDTIME = rt::timeOf(10, 0);
    find(DATES, DAT_t::ACTDATES_KEY);
    DAT.TIME = rt::timeOf(13, 0) + 400;
    DAT.ENDTIME = rt::timeOf(14, 0);
    rt::Put(DATES);
    ASSERT_EQ(rt::errorCode(), 0);
}

// What another station changed and deleted shows when the list is read again:
// by a movement, and when the window gets the focus back.
TEST_F(BrowseByDateStations, AnotherStationsChangesShowAfterTheRefresh) {
    if (!enginesShare()) GTEST_SKIP() << "the engine does not share files between stations";
    bookingSet();
    openBrowse();
    h.choose(LIST, 3); // 3@D1 9
    ASSERT_EQ(runStation(dir.path(), "DateStation.ChangesThreeBookings"), 0);
    h.press(QKeyCombination(Qt::ControlModifier, Qt::Key_Home).toCombined(), LIST);
    EXPECT_EQ(shown(), (Rows{"1@D1 9", "3@D1 9", "4@D2 10", "6@D2 11", "1@D2 13", "3@D2 14",
                             "1@D3 9", "8@D3 15"}));
    EXPECT_EQ(h.cell(LIST, 2, COL_BOOKING), "Board meeting moved");
}
