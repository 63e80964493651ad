// The bookings-by-name viewer through its window: the three lists follow the
// highlighted booking, typing finds a name by its start, the thumbs position,
// and another station books while the window is open.
#include "calendar_fixture.h"

#include "calendar/browsebyname.h"
#include "runtime/picture.h"

#include <gtest/gtest.h>

using namespace caltest;
using namespace vel::browsebyname;

namespace {

class BrowseByName : public BookingSet {
protected:
    void openViewer() {
        h.open(BROWSEBYNAME);
        ASSERT_NE(h.window("Browse Bookings By Booking Name"), nullptr);
    }
    QStringList column(int list, int col = 1) {
        QStringList out;
        for (int r = 1; r <= h.rows(list); ++r)
            out << h.cell(list, r, col);
        return out;
    }
    QString highlighted() { return h.choice(BOOKINGS) ? h.cell(BOOKINGS, h.choice(BOOKINGS)) : ""; }
    void named(int32_t number, const char* name) {
        activity(number, name, "Acme");
        when(number, D1, 8, 9);
    }
};

class NameStation : public StationTest {};

} // namespace

// List 1 in name order, whatever the case; lists 2 and 3 hold the dates and the
// resources of the highlighted booking, and follow it.
TEST_F(BrowseByName, ListsFollowTheHighlightedBooking) {
    bookingSet();
    openViewer();
    EXPECT_EQ(column(BOOKINGS),
              (QStringList{"Board meeting", "Call", "Demo", "Induction", "Van run"}));
    EXPECT_EQ(column(BOOKINGS, 2)[0], kLongClient);
    EXPECT_EQ(column(BOOKINGS, 3)[0].trimmed(), "3");
    EXPECT_EQ(column(DATES_LIST), (QStringList{"Mar  8,2027", "Mar  9,2027"}));
    EXPECT_EQ(column(DATES_LIST, 2), (QStringList{"09:00AM", "02:00PM"}));
    EXPECT_EQ(column(RESOURCES_LIST), QStringList{"Room1"});
    h.choose(BOOKINGS, 4); // Induction
    EXPECT_EQ(column(DATES_LIST), (QStringList{"Mar  8,2027", "Mar  9,2027", "Mar 10,2027"}));
    EXPECT_EQ(column(RESOURCES_LIST), (QStringList{"ROOM1", "ANNA"}));
    EXPECT_EQ(ACT.ACTNUMBER(), 1); // the buffer holds the highlighted booking
    h.choose(BOOKINGS, 2);         // Call: no resources
    EXPECT_EQ(column(DATES_LIST), QStringList{"Mar 10,2027"});
    EXPECT_TRUE(column(RESOURCES_LIST).isEmpty());
    h.press(Qt::Key_Down, BOOKINGS); // Demo, by the keyboard
    EXPECT_EQ(column(DATES_LIST), (QStringList{"Mar  1,2027", "Mar  9,2027"}));
    EXPECT_EQ(column(RESOURCES_LIST), (QStringList{"BEAMER", "VAN"}));
    h.doubleClick(BOOKINGS, 5); // only selects
    EXPECT_EQ(column(RESOURCES_LIST), QStringList{"VAN"});
    EXPECT_EQ(h.windowCount(), 1);
}

// Typing s and m finds the first name at or after "SM", ignoring case;
// Backspace goes back to "S"; other movements forget what was typed.
TEST_F(BrowseByName, LocatorFindsNamesByPrefix) {
    int n = 30;
    for (const char* name : {"Audit", "sales call", "Safety drill", "Small meeting", "smart board",
                             "Staff meeting", "Training", "Zoo"})
        named(n++, name);
    openViewer();
    h.typeKeys(BOOKINGS, "s");
    EXPECT_EQ(highlighted(), "Safety drill");
    h.typeKeys(BOOKINGS, "m");
    EXPECT_EQ(highlighted(), "Small meeting");
    h.typeKeys(BOOKINGS, "ar");
    EXPECT_EQ(highlighted(), "smart board");
    for (int i = 0; i < 3; ++i)
        h.press(Qt::Key_Backspace, BOOKINGS);
    EXPECT_EQ(highlighted(), "Safety drill"); // "S": the first at or after it
    h.typeKeys(BOOKINGS, "t");
    EXPECT_EQ(highlighted(), "Staff meeting");
    h.typeKeys(BOOKINGS, "zz"); // "STZZ": past every S name
    EXPECT_EQ(highlighted(), "Training");
    h.press(Qt::Key_Home, BOOKINGS);
    h.typeKeys(BOOKINGS, "z"); // typed afresh after the move
    EXPECT_EQ(highlighted(), "Zoo");
}

// The locator holds the whole booking name and no more: the 51st character beeps.
TEST_F(BrowseByName, LocatorIsBoundedByTheNameField) {
    const std::string longName(50, 'L');
    named(40, "Apple");
    named(41, longName.c_str());
    named(42, "Lz");
    openViewer();
    const int beeps = h.beeps();
    h.typeKeys(BOOKINGS, QString::fromStdString(longName));
    EXPECT_EQ(highlighted().toStdString(), longName); // shown whole
    h.typeKeys(BOOKINGS, "L");
    EXPECT_EQ(h.beeps(), beeps + 1);
    EXPECT_EQ(highlighted().toStdString(), longName);
    h.press(Qt::Key_Backspace, BOOKINGS);
    h.typeKeys(BOOKINGS, "z"); // 49 L and a z: after the long name
    EXPECT_EQ(highlighted(), "Lz");
}

// The thumb of list 1 follows the alphabet; of list 2 the dates from the first to
// the last.
TEST_F(BrowseByName, ThumbsPosition) {
    int n = 50;
    for (char c = 'A'; c <= 'Z'; ++c)
        for (int i = 0; i < 3; ++i)
            named(n++, (std::string(1, c) + char('a' + i) + " booking").c_str());
    activity(200, "Weekly", "Acme");
    for (int w = 0; w < 40; ++w)
        when(200, D1 + 7 * w, 8, 9);
    openViewer();
    h.dragThumb(BOOKINGS, 50); // "MF": the first name at or after it
    EXPECT_EQ(h.cell(BOOKINGS, 1), "Na booking");
    EXPECT_EQ(h.choice(BOOKINGS), 1);
    h.dragThumb(BOOKINGS, 100);
    EXPECT_EQ(highlighted(), "Zc booking");
    h.typeKeys(BOOKINGS, "weekly");
    EXPECT_EQ(highlighted(), "Weekly");
    const int rows = h.rows(DATES_LIST);
    ASSERT_LT(rows, 40);
    EXPECT_EQ(h.cell(DATES_LIST, 1), "Mar  8,2027");
    h.dragThumb(DATES_LIST, 50); // 49 of 99 steps over 39 weeks: the first date after 19.3 weeks
    EXPECT_EQ(h.cell(DATES_LIST, h.choice(DATES_LIST)),
              rt::Picture::parse("D3")->format(D1 + 7 * 20));
    h.dragThumb(DATES_LIST, 100);
    EXPECT_EQ(h.cell(DATES_LIST, h.choice(DATES_LIST)),
              rt::Picture::parse("D3")->format(D1 + 7 * 39));
    h.press(Qt::Key_PageUp, DATES_LIST);
    h.dragThumb(DATES_LIST, 0);
    EXPECT_EQ(h.cell(DATES_LIST, 1), "Mar  8,2027");
}

TEST_F(NameStation, BooksAndRenames) {
    activity(70, "Evening class", "Acme");
    when(70, D2, 18, 20);
    ACT.ACTNUMBER = 2;
    find(ACTIVITY, ACT_t::ACTNUMBER_KEY);
    rt::assign(ACT.NAME, "Airport run");
    rt::Put(ACTIVITY);
    ASSERT_EQ(rt::errorCode(), 0);
}

// The viewer keeps the files open as every window does: another station books
// and renames meanwhile, and the list shows it at the next movement.
TEST_F(BrowseByName, AnotherStationBooksWhileItIsOpen) {
    if (!enginesShare()) GTEST_SKIP() << "the engine does not share files between stations";
    bookingSet();
    openViewer();
    ASSERT_EQ(runStation(dir.path(), "NameStation.BooksAndRenames"), 0);
    h.press(Qt::Key_Home, BOOKINGS);
    EXPECT_EQ(column(BOOKINGS), (QStringList{"Airport run", "Board meeting", "Call", "Demo",
                                             "Evening class", "Induction"}));
}
