// A forked child that opens a data file its parent has open is a station of
// its own: it neither reuses the parent's file (descriptor, locks, cache) nor
// gets past the parent's open mode.
#include "sharing/access.h"
#include "station.h"
#include "table_fixture.h"

#include <gtest/gtest.h>

using namespace twltest;

namespace {

std::unique_ptr<Table> made(const std::string& path) {
    auto t = peopleTable(path);
    EXPECT_EQ(t->err(TWL_Create), 0);
    return t;
}

int addPerson(Table& t, int num) {
    t.setPerson(num, "p" + std::to_string(num));
    return t.err(TWL_Add);
}

} // namespace

// The parent holds the file deny all: the child's own deny-none open is refused.
TEST(ShareFork, ChildIsRefusedByTheParentsDenyAllOpen) {
    const std::string path = testPath("forkdeny");
    made(path);
    auto mine = peopleTable(path);
    ASSERT_EQ(mine->err(TWL_Open, {Table::w(0x12)}), 0);
    Station child([path]() -> Station::Step {
        auto t = std::shared_ptr<Table>(peopleTable(path));
        return [t](char) { return t->err(TWL_Open, {Table::w(0x42)}); };
    });
    EXPECT_EQ(child.ask('o'), TWL_ELOCKED);
    ASSERT_EQ(mine->err(TWL_Close), 0);
    EXPECT_EQ(child.ask('o'), 0);
}

// Both deny none: while the parent's transaction holds the writer's lock the
// child must wait for it (its own lock, not the parent's), and after the
// commit the adds of both stations are kept.
TEST(ShareFork, AddsOfParentAndChildAreBothKept) {
    const std::string path = testPath("forkadd");
    made(path);
    auto mine = peopleTable(path);
    ASSERT_EQ(mine->err(TWL_Open, {Table::w(0x42)}), 0);
    ASSERT_EQ(addPerson(*mine, 1), 0);
    {
        Station child([path]() -> Station::Step {
            twl::share::setAccessWait(std::chrono::milliseconds(200));
            auto t = std::shared_ptr<Table>(peopleTable(path));
            return [t](char c) {
                if (c == 'o') return t->err(TWL_Open, {Table::w(0x42)});
                if (c == 'a') return addPerson(*t, 3);
                return t->err(TWL_Close);
            };
        });
        ASSERT_EQ(child.ask('o'), 0);
        ASSERT_EQ(mine->err(TWL_BeginTransaction), 0);
        ASSERT_EQ(addPerson(*mine, 2), 0);
        EXPECT_EQ(child.ask('a'), TWL_ELOCKED);
        ASSERT_EQ(mine->err(TWL_Commit), 0);
        EXPECT_EQ(child.ask('a'), 0);
        ASSERT_EQ(child.ask('c'), 0);
    }
    EXPECT_EQ(mine->op(TWL_RecordCount).value, 3);
    ASSERT_EQ(mine->err(TWL_Close), 0);
    auto again = peopleTable(path);
    ASSERT_EQ(again->err(TWL_Open, {Table::w(0x42)}), 0);
    EXPECT_EQ(again->op(TWL_RecordCount).value, 3);
    ASSERT_EQ(again->err(TWL_Close), 0);
    checkTablesClean(path);
}
