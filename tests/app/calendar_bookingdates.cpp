// The rows of the bookings-by-date browse on one set of bookings: every tab's
// filter from a first day on, read forward and backward through the list
// machinery, by walking DATES and by merging the gathered bookings alike.
#include "calendar_fixture.h"

#include "calendar/bookingdates.h"
#include "runtime/browse/page.h"

#include <gtest/gtest.h>

using namespace caltest;
using vel::calendar::BookingDates;
using vel::calendar::DateFilter;
using vel::calendar::DateTab;
namespace cal = vel::calendar;

namespace {

class BookingDatesTest : public BookingSet {
protected:
    void SetUp() override {
        BookingSet::SetUp();
        bookingSet();
    }
    static std::string name(const browse::Entry& e) {
        return rowName(e.columns[cal::COL_ACTNUMBER], e.columns[cal::COL_DATE],
                       e.columns[cal::COL_TIME]);
    }
    // Every row, line by line from the top, then line by line back from the bottom
    // (reversed): both must list the same rows.
    static std::pair<Rows, Rows> walk(BookingDates& source, int pageRows) {
        browse::Page page(source, browse::PageOptions{pageRows});
        page.openView();
        Rows down, up;
        EXPECT_EQ(page.top(), 0);
        browse::Position last;
        while (const browse::Entry* e = page.selectedEntry()) {
            if (e->position == last) break;
            last = e->position;
            down.push_back(name(*e));
            EXPECT_EQ(page.lineDown(), 0);
        }
        EXPECT_EQ(page.bottom(), 0);
        last.clear();
        while (const browse::Entry* e = page.selectedEntry()) {
            if (e->position == last) break;
            last = e->position;
            up.insert(up.begin(), name(*e));
            EXPECT_EQ(page.lineUp(), 0);
        }
        return {down, up};
    }
};

} // namespace

// Each tab's test, from a first day on, in date and time order (equal times in
// the order the records were added).
TEST_F(BookingDatesTest, EveryTabsFilter) {
    struct Case {
        DateTab tab;
        const char* filter;
        rt::Date from;
        Rows rows;
    };
    const Case cases[] = {
        // All dates from D1: number 0 never, booking 6 without its record still.
        {DateTab::ByDate,
         "",
         D1,
         {"2@D1 8", "1@D1 9", "3@D1 9", "1@D2 9", "4@D2 10", "6@D2 11", "3@D2 14", "1@D3 9",
          "8@D3 15"}},
        {DateTab::ByDate, "", D2, {"1@D2 9", "4@D2 10", "6@D2 11", "3@D2 14", "1@D3 9", "8@D3 15"}},
        {DateTab::ByDate,
         "",
         D0,
         {"4@D0 10", "2@D1 8", "1@D1 9", "3@D1 9", "1@D2 9", "4@D2 10", "6@D2 11", "3@D2 14",
          "1@D3 9", "8@D3 15"}},
        {DateTab::ByDate, "", D3 + 1, {}},
        // A resource is its exact code: ROOM1 and Room1 are two resources.
        {DateTab::ByResource, "ROOM1", D1, {"1@D1 9", "1@D2 9", "1@D3 9"}},
        {DateTab::ByResource, "Room1", D1, {"3@D1 9", "3@D2 14"}},
        {DateTab::ByResource, "room1", D1, {}},
        {DateTab::ByResource, "VAN", D0, {"4@D0 10", "2@D1 8", "4@D2 10"}},
        {DateTab::ByResource, "VAN", D1, {"2@D1 8", "4@D2 10"}},
        {DateTab::ByResource, "ANNA", D1, {"1@D1 9", "1@D2 9", "6@D2 11", "1@D3 9"}},
        {DateTab::ByResource, "NOBODY", D1, {}},
        {DateTab::ByResource, "", D1, {}},
        // A group's members by their exact codes; the group in any letter case.
        {DateTab::ByGroup, "SALES", D1, {"1@D1 9", "1@D2 9", "6@D2 11", "1@D3 9"}},
        {DateTab::ByGroup, "sales", D2, {"1@D2 9", "6@D2 11", "1@D3 9"}},
        {DateTab::ByGroup, "FLEET", D0, {"4@D0 10", "2@D1 8", "4@D2 10"}},
        {DateTab::ByGroup, "EMPTY", D1, {}},
        {DateTab::ByGroup, "NOSUCH", D1, {}},
        {DateTab::ByGroup, "", D1, {}},
        // The whole client name, in any letter case; a prefix is another client.
        {DateTab::ByClient, "Acme", D1, {"1@D1 9", "1@D2 9", "4@D2 10", "1@D3 9"}},
        {DateTab::ByClient, "ACME", D0, {"4@D0 10", "1@D1 9", "1@D2 9", "4@D2 10", "1@D3 9"}},
        {DateTab::ByClient, "Acme Trading", D1, {"2@D1 8", "8@D3 15"}},
        {DateTab::ByClient, "Acme Tr", D1, {}},
        {DateTab::ByClient, kLongClient, D1, {"3@D1 9", "3@D2 14"}},
        {DateTab::ByClient, "Baker Legal Partners Limited", D1, {}},
        // A blank client matches the booking without its record (blank client).
        {DateTab::ByClient, "", D1, {"6@D2 11"}},
    };
    for (const Case& c : cases) {
        for (cal::Reading reading : {cal::Reading::Auto, cal::Reading::Walk, cal::Reading::Merge}) {
            for (int pageRows : {1, 3, 20}) {
                SCOPED_TRACE(::testing::Message() << "tab " << int(c.tab) << " '" << c.filter
                                                  << "' from " << dayLabel(c.from) << " reading "
                                                  << int(reading) << " rows " << pageRows);
                DateFilter f;
                f.tab = c.tab;
                f.from = c.from;
                (c.tab == DateTab::ByResource ? f.resource
                 : c.tab == DateTab::ByGroup  ? f.group
                                              : f.client) = c.filter;
                BookingDates source(f);
                source.setReading(reading);
                auto [down, up] = walk(source, pageRows);
                EXPECT_EQ(down, c.rows);
                EXPECT_EQ(up, c.rows);
            }
        }
    }
}

// A merge reads only the records it hands out (and one more per booking to know
// where that booking goes on); walking passes over every record the filter refuses.
TEST_F(BookingDatesTest, MergeReadsOnlyWhatItShows) {
    DateFilter f;
    f.tab = DateTab::ByClient;
    f.client = "Acme Trading";
    f.from = D1;
    BookingDates merging(f);
    merging.setReading(cal::Reading::Merge);
    browse::Page page(merging, browse::PageOptions{2});
    page.openView();
    ASSERT_EQ(page.top(), 0);
    EXPECT_TRUE(merging.merged());
    EXPECT_EQ(merging.passedOver(), 0);
    BookingDates walking(f);
    walking.setReading(cal::Reading::Walk);
    browse::Page page2(walking, browse::PageOptions{2});
    page2.openView();
    ASSERT_EQ(page2.top(), 0);
    EXPECT_FALSE(walking.merged());
    // Between 2@D1 and 8@D3: 1@D1, 3@D1, the record of number 0, 1@D2, 4@D2, 6@D2, 3@D2, 1@D3.
    EXPECT_EQ(walking.passedOver(), 8);
}

// A walk that passes over many records in one movement gathers the bookings of
// its resource or group and merges them from there: the same rows, without
// reading the rest of the file.
TEST_F(BookingDatesTest, RareResourceSwitchesToMerging) {
    rt::BeginStream(ACTIVITY); // one commit for the lot
    rt::BeginStream(DATES);
    for (int n = 0; n < 1200; ++n) {
        activity(1000 + n, "Busy", "Acme");
        when(1000 + n, D3 + 1 + n / 40, 8 + n % 10, 9 + n % 10);
    }
    rt::EndStream(DATES);
    rt::EndStream(ACTIVITY);
    activity(3000, "Rare", "Acme");
    uses(3000, {"BEAMER"});
    when(3000, D3 + 40, 18, 19);
    when(3000, D3 + 41, 8, 9);
    const Rows rare = {"4@D2 10", "3000@" + dayLabel(D3 + 40) + " 18",
                       "3000@" + dayLabel(D3 + 41) + " 8"};
    for (DateTab tab : {DateTab::ByResource, DateTab::ByGroup}) {
        DateFilter f;
        f.tab = tab;
        f.from = D1;
        (tab == DateTab::ByResource ? f.resource : f.group) = "BEAMER";
        if (tab == DateTab::ByGroup) {
            group("PROJ");
            member("PROJ", "BEAMER");
            f.group = "PROJ";
        }
        BookingDates source(f);
        browse::Page page(source, browse::PageOptions{3});
        page.openView();
        ASSERT_EQ(page.top(), 0);
        Rows rows;
        for (const browse::Entry& e : page.entries())
            rows.push_back(name(e));
        EXPECT_EQ(rows, rare) << int(tab);
        EXPECT_TRUE(source.merged()) << int(tab);
        // Some 12 x 64 passed over before the merge, not the 1200 busy records.
        EXPECT_LT(source.passedOver(), 900) << int(tab);

        // One row a page on 4@D2, whose record is then deleted: placing the view
        // after it walks from where it was and goes over into merging meanwhile.
        browse::Page one(source, browse::PageOptions{1});
        ASSERT_EQ(one.top(), 0);
        DAT.ACTNUMBER = 4, DAT.DATE = D2, DAT.TIME = rt::timeOf(10, 0) + 400;
        DAT.ENDTIME = rt::timeOf(11, 0);
        find(DATES, DAT_t::ACTDATES_KEY);
        rt::Delete(DATES);
        ASSERT_EQ(rt::errorCode(), 0);
        Rows seen;
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(one.pageDown(), 0);
            seen.push_back(name(*one.selectedEntry()));
        }
        EXPECT_EQ(seen, (Rows{rare[1], rare[2], rare[2]})) << int(tab);
        ASSERT_EQ(one.pageUp(), 0);
        EXPECT_EQ(name(*one.selectedEntry()), rare[1]) << int(tab);
        when(4, D2, 10, 11); // back for the next tab
    }
}

TEST(BookingDayName, FourCharactersFromTheTable) {
    EXPECT_EQ(cal::dayName(D0), "Mon.");
    EXPECT_EQ(cal::dayName(D0 - 1), "Sun.");
    EXPECT_EQ(cal::dayName(D0 + 5), "Sat.");
}
