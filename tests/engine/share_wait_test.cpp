// A station that waits for a record hold or a table lock does not keep the
// access lock meanwhile: the station that holds the hold or the table lock
// must be able to write (and so to get on and let it go). Also inside a
// transaction that has changed nothing, and between the calls of a program
// that retries a refused hold or lock itself.
#include "sharing/access.h"
#include "sharing/regions.h"
#include "station.h"
#include "table_fixture.h"

#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace twltest;
using Clock = std::chrono::steady_clock;

namespace {

class ShareWait : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = testPath("wait");
        auto t = peopleTable(path_);
        ASSERT_EQ(t->err(TWL_Create), 0);
        ASSERT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
        t->setPerson(1, "Ada");
        ASSERT_EQ(t->err(TWL_Add), 0); // record 2
        ASSERT_EQ(t->err(TWL_Close), 0);
        // A Put kept from writing by the waiting station's access lock fails soon.
        twl::share::setAccessWait(std::chrono::milliseconds(500));
    }
    void TearDown() override { twl::share::setAccessWait(std::chrono::milliseconds(5000)); }

    // The other station: 't' begins a transaction and reads, 'h' a held read
    // of record 2 (0 s), 'H' one that waits 3 s, 'l' a table lock (0 s), 'L'
    // one that waits 3 s, 'c' commits.
    std::unique_ptr<Station> waiter() {
        return std::make_unique<Station>([path = path_]() -> Station::Step {
            auto t = std::shared_ptr<Table>(peopleTable(path));
            t->err(TWL_Open, {Table::w(0x42)});
            return [t](char c) {
                switch (c) {
                case 't':
                    if (int e = t->err(TWL_BeginTransaction)) return e;
                    return t->err(TWL_RecordCount);
                case 'h':
                case 'H':
                    t->err(TWL_HoldFor, {Table::w(c == 'h' ? 0 : 3)});
                    return t->err(TWL_GetByRecordNumber, {Table::l(2)});
                case 'l':
                case 'L':
                    return t->err(TWL_LockFileFor, {Table::w(c == 'l' ? 0 : 3)});
                case 'c':
                    return t->err(TWL_Commit);
                }
                return -2;
            };
        });
    }

    // Whether another open of the file holds a reader slot or the writer region.
    bool accessHeldElsewhere() const {
        std::string full = path_ + ".TWL";
        const int fd = ::open(full.c_str(), O_RDONLY | O_CLOEXEC);
        using namespace twl::share;
        const bool held = ofdTest(fd, kWriterStart, kWriterLen, RegionMode::Exclusive) == EAGAIN;
        ::close(fd);
        return held;
    }

    std::unique_ptr<Table> holder(bool tableLock) {
        auto t = peopleTable(path_);
        EXPECT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
        if (tableLock) {
            EXPECT_EQ(t->err(TWL_LockFile), 0);
            EXPECT_EQ(t->err(TWL_GetByRecordNumber, {Table::l(2)}), 0);
        } else {
            EXPECT_EQ(t->err(TWL_HoldFor, {Table::w(0)}), 0);
            EXPECT_EQ(t->err(TWL_GetByRecordNumber, {Table::l(2)}), 0);
        }
        return t;
    }

    std::string path_;
};

} // namespace

// The program retries a refused hold or table lock itself, between calls;
// meanwhile its transaction (nothing changed yet) keeps no access lock.
TEST_F(ShareWait, RefusedInATransactionTheWaiterKeepsNoAccessLock) {
    for (const bool tableLock : {false, true}) {
        auto other = waiter();
        auto mine = holder(tableLock);
        ASSERT_EQ(other->ask('t'), 0);
        EXPECT_EQ(other->ask(tableLock ? 'l' : 'h'), tableLock ? TWL_ELOCKED : TWL_EHELD);
        mine->setText(4, 20, tableLock ? "locked" : "held");
        EXPECT_EQ(mine->err(TWL_Put), 0) << (tableLock ? "table lock" : "hold");
        EXPECT_EQ(mine->err(tableLock ? TWL_UnlockFile : TWL_Release), 0);
        EXPECT_EQ(other->ask(tableLock ? 'l' : 'h'), 0);
        EXPECT_EQ(other->ask('c'), 0);
        ASSERT_EQ(mine->err(TWL_Close), 0);
    }
}

// The engine waits (3 s) inside the call, with or without a transaction:
// the holder writes meanwhile, then lets go, and the waiter gets it.
TEST_F(ShareWait, WaitingInsideTheCallKeepsNoAccessLock) {
    for (const bool inTransaction : {false, true}) {
        for (const bool tableLock : {false, true}) {
            const std::string what = std::string(tableLock ? "table lock" : "hold") +
                                     (inTransaction ? " in a transaction" : "");
            auto other = waiter();
            auto mine = holder(tableLock);
            if (inTransaction) {
                ASSERT_EQ(other->ask('t'), 0);
            }
            other->send(tableLock ? 'L' : 'H');
            // Until the waiter is seen inside its call (it holds its access
            // lock at its first attempt at least until it gives it back), at
            // most half a second.
            for (const auto until = Clock::now() + std::chrono::milliseconds(500);
                 !accessHeldElsewhere() && Clock::now() < until;) {
            }
            mine->setText(4, 20, "changed");
            EXPECT_EQ(mine->err(TWL_Put), 0) << what;
            EXPECT_EQ(mine->err(tableLock ? TWL_UnlockFile : TWL_Release), 0);
            EXPECT_EQ(other->answer(), 0) << what;
            if (inTransaction) {
                EXPECT_EQ(other->ask('c'), 0);
            }
            ASSERT_EQ(mine->err(TWL_Close), 0);
        }
    }
    checkTablesClean(path_);
}
