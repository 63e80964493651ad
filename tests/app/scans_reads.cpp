// What the scans read from the booking files, on the fixture week.
#include "scans_fixture.h"

#include "scans/reads.h"

#include <gtest/gtest.h>

using namespace sctest;
using vel::scans::Block;
using vel::scans::EngineScanFiles;
using vel::scans::Placement;

namespace {

// "column:booking" for each placement or block.
template <class T> std::vector<std::string> placed(const std::vector<T>& v) {
    std::vector<std::string> out;
    for (const T& p : v) {
        const Placement& at = [&]() -> const Placement& {
            if constexpr (std::is_same_v<T, Block>)
                return p.at;
            else
                return p;
        }();
        out.push_back(std::to_string(at.column) + ":" + std::to_string(at.row.act));
    }
    return out;
}

using ScanReads = ScanTest;

} // namespace

// Every booking date of the week, once per member of the group it books: the
// workshop books two members and is placed twice; the van is no member; the
// training's resource is stored in lower case and still counts.
TEST_F(ScanReads, FreeWeekOfAGroup) {
    fixtureWeek();
    std::vector<Placement> week;
    {
        EngineScanFiles f;
        ASSERT_EQ(readFreeWeek(f, "SALES", monday, week), 0);
    }
    EXPECT_EQ(placed(week),
              (Strings{"1:1", "1:2", "2:3", "2:3", "3:4", "3:5", "3:6", "5:9", "7:7"}));
    EXPECT_EQ(week[0].row, (vel::scans::DateRow{1, d(1, 5), t(9) + 400, t(10, 30)}));
    {
        EngineScanFiles f;
        ASSERT_EQ(readFreeWeek(f, "sales", monday + 7, week), 0);
    }
    EXPECT_EQ(placed(week), (Strings{"1:10"}));
    for (const char* g : {"EMPTY", "", "NOSUCH"}) {
        EngineScanFiles f;
        ASSERT_EQ(readFreeWeek(f, g, monday, week), 0);
        EXPECT_TRUE(week.empty()) << g;
    }
}

TEST_F(ScanReads, WeekOfAResource) {
    fixtureWeek();
    std::vector<Block> week;
    EngineScanFiles f;
    ASSERT_EQ(readResourceWeek(f, "ROOM1", monday, week), 0);
    EXPECT_EQ(placed(week), (Strings{"1:1", "2:3", "3:5", "5:9"}));
    EXPECT_EQ(rt::clip(week[1].name), "Workshop");
    EXPECT_EQ(rt::clip(week[1].client), "Crane");
    ASSERT_EQ(readResourceWeek(f, "anna", monday, week), 0);
    EXPECT_EQ(placed(week), (Strings{"2:3", "3:4"}));
    ASSERT_EQ(readResourceWeek(f, "VAN", monday, week), 0);
    EXPECT_EQ(placed(week), (Strings{"4:8"}));
    ASSERT_EQ(readResourceWeek(f, "", monday, week), 0);
    EXPECT_TRUE(week.empty());
}

// A column per member in GRP:GROUP_KEY order; each booking date in the column
// of every member it books.
TEST_F(ScanReads, DayOfAGroup) {
    fixtureWeek();
    std::vector<std::string> members;
    std::vector<Block> day;
    EngineScanFiles f;
    ASSERT_EQ(readGroupDay(f, "SALES", d(1, 7), members, day), 0);
    EXPECT_EQ(members, (Strings{"ANNA", "ROOM1", "ROOM2"}));
    EXPECT_EQ(placed(day), (Strings{"1:4", "2:5", "3:6"}));
    ASSERT_EQ(readGroupDay(f, "SALES", d(1, 6), members, day), 0);
    EXPECT_EQ(placed(day), (Strings{"2:3", "1:3"}));
    ASSERT_EQ(readGroupDay(f, "EMPTY", d(1, 6), members, day), 0);
    EXPECT_TRUE(members.empty());
    EXPECT_TRUE(day.empty());
}

// A booking date whose booking has no ACTIVITY record is still shown, with
// blank texts.
TEST_F(ScanReads, ABookingWithoutItsRecordIsStillPlaced) {
    fixtureWeek();
    occurrence(77, d(1, 8), t(11), t(12));
    ri::clearBuffer(RESACT);
    RAC.ACTNUMBER = 77;
    rt::assign(RAC.RESOURCE, "ROOM1");
    added(RESACT);
    std::vector<Block> week;
    EngineScanFiles f;
    ASSERT_EQ(readResourceWeek(f, "ROOM1", monday, week), 0);
    ASSERT_EQ(placed(week), (Strings{"1:1", "2:3", "3:5", "4:77", "5:9"}));
    EXPECT_FALSE(week[3].found);
    EXPECT_TRUE(rt::isBlank(week[3].name));
    EXPECT_TRUE(week[2].found);
}

// The reads leave the shared record buffers, notes included, as a form left them.
TEST_F(ScanReads, TheSharedBuffersAreLeftAsTheyWere) {
    fixtureWeek();
    ri::clearBuffer(ACTIVITY);
    ACT.ACTNUMBER = 5;
    find(ACTIVITY, ACT_t::ACTNUMBER_KEY);
    rt::assign(ACT.NAME, "Typed by the user");
    rt::assign(memoText(ACT.NOTES), "Notes being typed");
    DAT.DATE = 12345;
    rt::assign(RAC.RESOURCE, "EDITED");
    rt::assign(GRP.GROUP, "EDITED");
    const auto before = std::vector{ri::capture(ACTIVITY), ri::capture(DATES), ri::capture(RESACT),
                                    ri::capture(GROUPRESOURCES)};
    {
        EngineScanFiles f;
        std::vector<Placement> p;
        std::vector<Block> b;
        std::vector<std::string> m;
        ASSERT_EQ(readFreeWeek(f, "SALES", monday, p), 0);
        ASSERT_EQ(readResourceWeek(f, "ROOM1", monday, b), 0);
        ASSERT_EQ(readGroupDay(f, "SALES", d(1, 7), m, b), 0);
    }
    const auto after = std::vector{ri::capture(ACTIVITY), ri::capture(DATES), ri::capture(RESACT),
                                   ri::capture(GROUPRESOURCES)};
    EXPECT_TRUE(before == after);
    EXPECT_EQ(rt::clip(rt::view(ACT.NAME)), "Typed by the user");
    EXPECT_TRUE(vel::scans::groupExists("sales"));
    EXPECT_FALSE(vel::scans::groupExists("NOSUCH"));
    EXPECT_TRUE(vel::scans::resourceExists("VAN"));
    EXPECT_FALSE(vel::scans::resourceExists("TRUCK"));
}
