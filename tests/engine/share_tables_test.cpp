// Holds, table locks, watch and transactions through the entry, between two
// stations: the other station is a process forked while this one has nothing
// open, which then opens the table itself and answers scripted steps.
#include "table_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace twltest;
using Clock = std::chrono::steady_clock;

namespace {

std::string memoText(Table& t) {
    return std::string(reinterpret_cast<char*>(t.memo(0)), 8);
}

// The other station. Each step is one letter; the answer is the error code.
class Remote {
public:
    explicit Remote(const std::string& path) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) std::abort();
        pid_ = fork();
        if (pid_ == 0) {
            close(in[1]);
            close(out[0]);
            serve(path, in[0], out[1]);
            _exit(0);
        }
        close(in[0]);
        close(out[1]);
        to_ = in[1];
        from_ = out[0];
    }
    ~Remote() {
        ask('q');
        close(to_);
        close(from_);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    int ask(char step) {
        if (write(to_, &step, 1) != 1) return -1;
        int rc = -1;
        if (read(from_, &rc, sizeof rc) != sizeof rc) return -1;
        return rc;
    }

private:
    static void serve(const std::string& path, int in, int out) {
        auto t = peopleTable(path);
        int rc = t->err(TWL_Open, {Table::w(0x42)});
        int memoChanges = 0;
        for (char c; read(in, &c, 1) == 1 && c != 'q';) {
            switch (c) {
            case 'o':
                rc = t->err(TWL_Open, {Table::w(0x42)});
                break;
            case 'g':
                rc = t->err(TWL_GetByRecordNumber, {Table::l(2)});
                break;
            case 'h':
                t->err(TWL_HoldFor, {Table::w(0)});
                rc = t->err(TWL_GetByRecordNumber, {Table::l(2)});
                break;
            case 'H':
                t->err(TWL_HoldFor, {Table::w(1)});
                rc = t->err(TWL_GetByRecordNumber, {Table::l(2)});
                break;
            case 'p': // change the name
                rc = t->err(TWL_GetByRecordNumber, {Table::l(2)});
                t->setText(4, 20, "Bea");
                if (!rc) rc = t->err(TWL_Put);
                break;
            case 'm': // change only the memo
                rc = t->err(TWL_GetByRecordNumber, {Table::l(2)});
                std::memcpy(t->memo(0), "remote  ", 8);
                t->memo(0)[7] = char('0' + ++memoChanges % 10);
                if (!rc) rc = t->err(TWL_Put);
                break;
            case 'd':
                rc = t->err(TWL_GetByRecordNumber, {Table::l(2)});
                if (!rc) rc = t->err(TWL_Delete);
                break;
            case 'l':
                rc = t->err(TWL_LockFileFor, {Table::w(0)});
                break;
            case 'L':
                rc = t->err(TWL_LockFileFor, {Table::w(1)});
                break;
            case 'u':
                rc = t->err(TWL_UnlockFile);
                break;
            case 'r':
                rc = t->err(TWL_Release);
                break;
            case 'c':
                rc = t->err(TWL_Close);
                break;
            default:
                rc = -2;
            }
            if (write(out, &rc, sizeof rc) != sizeof rc) break;
        }
    }
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
};

class ShareTables : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = testPath("share");
        auto t = peopleTable(path_);
        ASSERT_EQ(t->err(TWL_Create), 0);
        ASSERT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
        t->setPerson(1, "Ada");
        std::memcpy(t->memo(0), "original", 8);
        ASSERT_EQ(t->err(TWL_Add), 0);
        ASSERT_EQ(t->op(TWL_CurrentRecordNumber).value, 2);
        ASSERT_EQ(t->err(TWL_Close), 0);
    }
    std::unique_ptr<Table> open() {
        auto t = peopleTable(path_);
        EXPECT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
        return t;
    }
    int holdRead(Table& t, int16_t seconds) {
        t.err(TWL_HoldFor, {Table::w(seconds)});
        return t.err(TWL_GetByRecordNumber, {Table::l(2)});
    }
    template <class F> static double seconds(F f) {
        const auto t0 = Clock::now();
        f();
        return std::chrono::duration<double>(Clock::now() - t0).count();
    }
    std::string path_;
};

} // namespace

TEST_F(ShareTables, HoldsBetweenStations) {
    Remote other(path_);
    auto t = open();
    ASSERT_EQ(holdRead(*t, 0), 0);

    int rc = 0;
    EXPECT_LT(seconds([&] { rc = other.ask('h'); }), 0.5); // 0 seconds: one try
    EXPECT_EQ(rc, TWL_EHELD);
    const double waited = seconds([&] { rc = other.ask('H'); });
    EXPECT_EQ(rc, TWL_EHELD);
    EXPECT_GE(waited, 0.9);
    EXPECT_LT(waited, 3.0);
    EXPECT_EQ(other.ask('p'), TWL_EACCESS); // Put of a record another station holds
    EXPECT_EQ(other.ask('d'), TWL_EHELD);   // Delete too: the hold error, not 33

    ASSERT_EQ(t->err(TWL_Release), 0);
    EXPECT_EQ(other.ask('h'), 0);
    EXPECT_EQ(holdRead(*t, 0), TWL_EHELD);
    EXPECT_EQ(other.ask('r'), 0);
    EXPECT_EQ(holdRead(*t, 0), 0);
    // Close gives up the hold.
    ASSERT_EQ(t->err(TWL_Close), 0);
    EXPECT_EQ(other.ask('h'), 0);
}

TEST_F(ShareTables, HeldReadWaitsUntilReleased) {
    Remote other(path_);
    EXPECT_EQ(other.ask('h'), 0);
    auto t = open();
    // The other station gives its hold up while this one waits for it.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(other.ask('r'), 0);
    });
    int rc = -1;
    const double waited = seconds([&] { rc = holdRead(*t, 2); });
    releaser.join();
    EXPECT_EQ(rc, 0);
    EXPECT_GE(waited, 0.25);
    EXPECT_LT(waited, 1.5);
}

TEST_F(ShareTables, TableLocksBetweenStations) {
    Remote other(path_);
    auto t = open();
    ASSERT_EQ(t->err(TWL_LockFile), 0);
    EXPECT_EQ(t->err(TWL_LockFile), 0); // already locked: skipped
    EXPECT_EQ(other.ask('l'), TWL_ELOCKED);
    int rc = 0;
    const double waited = seconds([&] { rc = other.ask('L'); });
    EXPECT_EQ(rc, TWL_ELOCKED);
    EXPECT_GE(waited, 0.9);
    EXPECT_LT(waited, 3.0);
    EXPECT_EQ(other.ask('g'), 0); // record operations do not test the table lock
    ASSERT_EQ(t->err(TWL_UnlockFile), 0);
    EXPECT_EQ(other.ask('l'), 0);
    EXPECT_EQ(t->err(TWL_LockFileFor, {Table::w(0)}), TWL_ELOCKED);
    EXPECT_EQ(other.ask('c'), 0); // Close gives up the table lock
    EXPECT_EQ(t->err(TWL_LockFileFor, {Table::w(0)}), 0);
}

TEST_F(ShareTables, WatchSeesRecordAndMemoChanges) {
    Remote other(path_);
    auto t = open();
    // A change by the other station is seen at this station's next read.
    ASSERT_EQ(t->err(TWL_GetByRecordNumber, {Table::l(2)}), 0);
    EXPECT_EQ(t->getText(4, 3), "Ada");
    ASSERT_EQ(other.ask('p'), 0);
    ASSERT_EQ(t->err(TWL_GetByRecordNumber, {Table::l(2)}), 0);
    EXPECT_EQ(t->getText(4, 3), "Bea");

    // Watched: a memo changed meanwhile fails the Put with 89 ...
    ASSERT_EQ(t->err(TWL_Watch), 0);
    ASSERT_EQ(t->err(TWL_GetByRecordNumber, {Table::l(2)}), 0);
    ASSERT_EQ(other.ask('m'), 0);
    std::memcpy(t->memo(0), "mine    ", 8);
    EXPECT_EQ(t->err(TWL_Put), TWL_ECHANGED);
    ASSERT_EQ(t->err(TWL_GetByRecordNumber, {Table::l(2)}), 0);
    EXPECT_EQ(memoText(*t), "remote 1");
    // ... and so does a changed record; unwatched, the Put goes through.
    ASSERT_EQ(t->err(TWL_Watch), 0);
    ASSERT_EQ(t->err(TWL_GetByRecordNumber, {Table::l(2)}), 0);
    ASSERT_EQ(other.ask('p'), 0);
    EXPECT_EQ(t->err(TWL_Put), 0); // nothing differs from the stored bytes: no 89
    ASSERT_EQ(t->err(TWL_Watch), 0);
    ASSERT_EQ(t->err(TWL_GetByRecordNumber, {Table::l(2)}), 0);
    t->setText(4, 20, "Cy");
    ASSERT_EQ(other.ask('m'), 0);
    EXPECT_EQ(t->err(TWL_Put), TWL_ECHANGED);
    ASSERT_EQ(t->err(TWL_GetByRecordNumber, {Table::l(2)}), 0);
    t->setText(4, 20, "Cy");
    EXPECT_EQ(t->err(TWL_Put), 0);
}

// Two tables of one process on one file share its open file description,
// whose locks never conflict: the engine keeps them apart itself.
TEST_F(ShareTables, TablesOfOneProcessExcludeEachOther) {
    auto t1 = open();
    auto t2 = open();
    ASSERT_EQ(holdRead(*t1, 0), 0);
    EXPECT_EQ(holdRead(*t2, 0), TWL_EHELD);
    EXPECT_EQ(t2->err(TWL_Release), 0); // releases nothing of t1's
    EXPECT_EQ(holdRead(*t2, 0), TWL_EHELD);
    ASSERT_EQ(t2->err(TWL_GetByRecordNumber, {Table::l(2)}), 0);
    EXPECT_EQ(t2->err(TWL_Put), TWL_EACCESS);
    ASSERT_EQ(t1->err(TWL_LockFile), 0);
    EXPECT_EQ(t2->err(TWL_LockFileFor, {Table::w(0)}), TWL_ELOCKED);
    ASSERT_EQ(t1->err(TWL_Close), 0);
    EXPECT_EQ(holdRead(*t2, 0), 0);
    EXPECT_EQ(t2->err(TWL_LockFileFor, {Table::w(0)}), 0);
}

TEST_F(ShareTables, TransactionCoversWholeFiles) {
    const std::string pathB = testPath("shareB");
    {
        auto b = peopleTable(pathB);
        ASSERT_EQ(b->err(TWL_Create), 0);
        ASSERT_EQ(b->err(TWL_Open, {Table::w(0x42)}), 0);
        b->setPerson(1, "Bob");
        ASSERT_EQ(b->err(TWL_Add), 0);
    }
    auto a = open();
    auto b = peopleTable(pathB);
    ASSERT_EQ(b->err(TWL_Open, {Table::w(0x42)}), 0);
    auto a2 = open(); // another table object on file A, not in the transaction

    auto change = [&](const std::string& name) {
        ASSERT_EQ(a->err(TWL_GetByRecordNumber, {Table::l(2)}), 0);
        a->setText(4, 20, name);
        ASSERT_EQ(a->err(TWL_Put), 0);
        ASSERT_EQ(b->err(TWL_GetByRecordNumber, {Table::l(2)}), 0);
        b->setText(4, 20, name);
        ASSERT_EQ(b->err(TWL_Put), 0);
        a2->setPerson(7, name + "2");
        ASSERT_EQ(a2->err(TWL_Add), 0);
    };
    ASSERT_EQ(a->err(TWL_BeginTransaction), 0);
    ASSERT_EQ(b->err(TWL_BeginTransaction), 0);
    EXPECT_EQ(a->err(TWL_BeginTransaction), TWL_EINTRANS);
    change("Eve");
    ASSERT_EQ(a->err(TWL_Rollback), 0);
    EXPECT_EQ(b->err(TWL_Commit), 0); // its transaction ended with the rollback: skipped
    {
        auto check = peopleTable(path_);
        ASSERT_EQ(check->err(TWL_Open, {Table::w(0x40)}), 0);
        EXPECT_EQ(check->op(TWL_RecordCount).value, 1); // a2's Add went with the rollback
        ASSERT_EQ(check->err(TWL_GetByRecordNumber, {Table::l(2)}), 0);
        EXPECT_EQ(check->getText(4, 3), "Ada");
    }
    ASSERT_EQ(a->err(TWL_BeginTransaction), 0);
    ASSERT_EQ(b->err(TWL_BeginTransaction), 0);
    change("Fay");
    ASSERT_EQ(b->err(TWL_Commit), 0);
    for (const std::string* p : {static_cast<const std::string*>(&path_), &pathB}) {
        auto check = peopleTable(*p);
        ASSERT_EQ(check->err(TWL_Open, {Table::w(0x40)}), 0);
        ASSERT_EQ(check->err(TWL_GetByRecordNumber, {Table::l(2)}), 0);
        EXPECT_EQ(check->getText(4, 3), "Fay");
    }
}

// A writer that joins a file this process opened for reading brings a new
// descriptor: its locks really exclude the other station.
TEST_F(ShareTables, WriterJoiningAReaderKeepsLocking) {
    Remote other(path_);
    auto reader = peopleTable(path_);
    ASSERT_EQ(reader->err(TWL_Open, {Table::w(0x40)}), 0);
    auto writer = open();
    ASSERT_EQ(holdRead(*writer, 0), 0);
    EXPECT_EQ(other.ask('h'), TWL_EHELD);
    writer->setText(4, 20, "Joined");
    ASSERT_EQ(writer->err(TWL_Put), 0);
    ASSERT_EQ(other.ask('g'), 0);
    ASSERT_EQ(reader->err(TWL_GetByRecordNumber, {Table::l(2)}), 0);
    EXPECT_EQ(reader->getText(4, 6), "Joined");
}

// One physical file has one owner password in a process: another one is
// refused like a wrong password, not silently replaced by the first.
TEST_F(ShareTables, SecondPasswordOnOneFileIsRefused) {
    auto t1 = open();
    auto t2 = peopleTable(path_);
    t2->fb.ownerPassword = "secret";
    t2->fb.ownerPasswordLen = 6;
    EXPECT_EQ(t2->err(TWL_Open, {Table::w(0x42)}), TWL_ENOTTWL);
}
