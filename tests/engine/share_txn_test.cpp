// Stations that share engine files: each is a process that opens the files
// itself after the fork (the parent holds nothing open at that moment), so
// every station has open file descriptions of its own.
#include "file/check.h"
#include "file/engine_file.h"
#include "keys/btree.h"
#include "sharing/policy.h"
#include "sharing/transaction.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace twl;
using namespace twl::share;
using namespace std::chrono_literals;

namespace {

struct Opened {
    std::unique_ptr<SharingPolicy> policy;
    EngineFile* f = nullptr;

    Status open(const std::string& path, uint16_t mode = 0x42) {
        policy = std::make_unique<SharingPolicy>(mode, uint32_t(getpid()));
        OpenOptions o;
        o.write = (mode & 3) != 0;
        o.create = o.write;
        o.policy = policy.get();
        o.recovery = controlFileVerdict();
        return EngineFile::open(path, o, &f);
    }
    void close() {
        if (f) {
            TransactionList::instance().forget(f);
            f->release();
        }
        f = nullptr;
        policy.reset();
    }
    ~Opened() { close(); }
};

Bytes keyOf(int n) {
    return Bytes{'C', uint8_t(n)};
}

uint32_t get(EngineFile& f, int n = 0) {
    Bytes d;
    if (!btreeGet(f, keyOf(n), &d) || d.size() < 4) return 0;
    return getLe32(d.data());
}

void put(EngineFile& f, uint32_t v, int n = 0) {
    uint8_t d[4];
    putLe32(d, v);
    btreeErase(f, keyOf(n));
    ASSERT_TRUE(btreeInsert(f, keyOf(n), ByteSpan(d, 4)));
}

// One read-change-write of the counters of two files in a transaction.
Status incrementBoth(Opened& a, Opened& b, const std::string& folder, int keys = 1) {
    TransactionList& t = TransactionList::instance();
    t.begin();
    t.join(a.f);
    t.join(b.f);
    std::vector<uint32_t> va(keys), vb(keys);
    Status s = a.f->beginAccess();
    for (int k = 0; s && k < keys; ++k)
        va[k] = get(*a.f, k);
    if (s) s = b.f->beginAccess();
    for (int k = 0; s && k < keys; ++k)
        vb[k] = get(*b.f, k);
    if (s) s = a.f->switchToWriter();
    for (int k = 0; s && k < keys; ++k)
        put(*a.f, va[k] + 1, k);
    if (s) s = b.f->switchToWriter();
    for (int k = 0; s && k < keys; ++k)
        put(*b.f, vb[k] + 1, k);
    if (s) return t.commit(folder);
    t.rollback();
    return s;
}

// Runs `body` in a child process; returns its pid. The child never returns.
template <class F> pid_t station(F body) {
    const pid_t pid = fork();
    if (pid == 0) {
        int rc = 1;
        try {
            rc = body();
        } catch (...) {
            rc = 99;
        }
        _exit(rc);
    }
    return pid;
}

int waitExit(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class ShareTxn : public ::testing::Test {
protected:
    void SetUp() override {
        // Durability is not the point here: tmpfs keeps the many flushes cheap.
        char tmpl[] = "/dev/shm/vel-txn-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        a_ = dir_ + "/A.TWL";
        b_ = dir_ + "/B.TWL";
        TransactionList::instance().setControlName(kDefaultControlName);
    }
    void TearDown() override { ASSERT_EQ(std::system(("rm -rf " + dir_).c_str()), 0); }

    void expectClean(const std::string& path) {
        Opened o;
        ASSERT_TRUE(o.open(path));
        ASSERT_TRUE(o.f->beginAccess());
        const CheckReport r = checkFile(*o.f);
        EXPECT_TRUE(r.ok()) << path << ": " << r.text();
        o.f->endAccess();
    }

    std::string dir_, a_, b_;
};

} // namespace

TEST_F(ShareTxn, WriterChangeSeenByReaderAtNextAccess) {
    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    const pid_t pid = station([&] {
        close(toChild[1]);
        close(toParent[0]);
        Opened w;
        if (!w.open(a_)) return 2;
        char c = 0;
        if (read(toChild[0], &c, 1) != 1) return 3;
        if (!w.f->beginAccess() || !w.f->switchToWriter()) return 4;
        put(*w.f, 42);
        if (!w.f->endAccess()) return 5;
        return write(toParent[1], &c, 1) == 1 ? 0 : 6;
    });
    close(toChild[0]);
    close(toParent[1]);
    Opened r;
    ASSERT_TRUE(r.open(a_, 0x42));
    r.f->endAccess();
    ASSERT_TRUE(r.f->beginAccess());
    EXPECT_EQ(get(*r.f), 0u); // the page is cached now
    r.f->endAccess();
    char c = 1;
    ASSERT_EQ(write(toChild[1], &c, 1), 1);
    const bool signalled = read(toParent[0], &c, 1) == 1;
    close(toChild[1]);
    close(toParent[0]);
    ASSERT_EQ(waitExit(pid), 0);
    ASSERT_TRUE(signalled);
    ASSERT_TRUE(r.f->beginAccess());
    EXPECT_EQ(get(*r.f), 42u);
    r.f->endAccess();
}

TEST_F(ShareTxn, TwoFileCommitUsesOneControlFileInTheDataFolder) {
    Opened a, b;
    ASSERT_TRUE(a.open(a_));
    ASSERT_TRUE(b.open(b_));
    ASSERT_TRUE(incrementBoth(a, b, dir_));
    EXPECT_EQ(TransactionList::instance().lastControlPath(), dir_ + "/tarnwell.tcf");
    const uint32_t first = TransactionList::instance().lastId();
    ASSERT_TRUE(incrementBoth(a, b, dir_));
    EXPECT_GT(TransactionList::instance().lastId(), first); // ids are never reused
    ASSERT_TRUE(a.f->beginAccess());
    EXPECT_EQ(get(*a.f), 2u);
    a.f->endAccess();
    // One dirty file: no control file record, no marker needed.
    const uint32_t id = TransactionList::instance().lastId();
    TransactionList& t = TransactionList::instance();
    t.begin();
    t.join(a.f);
    t.join(b.f);
    ASSERT_TRUE(a.f->beginAccess());
    ASSERT_TRUE(a.f->switchToWriter());
    put(*a.f, 9);
    ASSERT_TRUE(t.commit(dir_));
    EXPECT_EQ(TransactionList::instance().lastId(), id);
}

TEST_F(ShareTxn, ForkedChildLocksTheControlFileOnItsOwn) {
    Opened a, b;
    ASSERT_TRUE(a.open(a_));
    ASSERT_TRUE(b.open(b_));
    ASSERT_TRUE(incrementBoth(a, b, dir_)); // the control file stays open
    // This station writes the control file while the child commits.
    EngineFile* ctl = nullptr;
    OpenOptions o;
    ASSERT_TRUE(EngineFile::open(dir_ + "/tarnwell.tcf", o, &ctl));
    ASSERT_TRUE(ctl->beginWriteAccess());
    ASSERT_TRUE(ctl->switchToWriter());
    const pid_t pid = station([&] {
        Opened c, d;
        if (!c.open(dir_ + "/C.TWL") || !d.open(dir_ + "/D.TWL")) return 2;
        setAccessWait(200ms);
        const Status s = incrementBoth(c, d, dir_);
        return s.code == kLockBusy ? 0 : 10 + s.code; // it must wait for us
    });
    EXPECT_EQ(waitExit(pid), 0);
    ctl->endAccess();
    ctl->release();
}

TEST_F(ShareTxn, RollbackDropsEveryFilesChanges) {
    Opened a, b;
    ASSERT_TRUE(a.open(a_));
    ASSERT_TRUE(b.open(b_));
    TransactionList& t = TransactionList::instance();
    t.begin();
    t.join(a.f);
    t.join(b.f);
    ASSERT_TRUE(a.f->beginAccess());
    ASSERT_TRUE(a.f->switchToWriter());
    put(*a.f, 5);
    ASSERT_TRUE(b.f->beginAccess());
    ASSERT_TRUE(b.f->switchToWriter());
    put(*b.f, 6);
    t.rollback();
    EXPECT_FALSE(a.f->accessHeld());
    ASSERT_TRUE(a.f->beginAccess());
    EXPECT_EQ(get(*a.f), 0u);
    a.f->endAccess();
}

// 8 stations increment counters in two files inside transactions; stations
// that meet in a switch to writer give up at once (32) and retry. An open
// refused as busy (32: its read lock waited out the access wait while the
// others took turns writing, which a loaded machine can stretch) is retried
// like any other busy operation. Exit codes name the error: 20 + an open's,
// 40 + a cycle's.
TEST_F(ShareTxn, NoLostUpdateAcrossEightStations) {
    constexpr int kStations = 8, kCycles = 2000;
    std::vector<pid_t> pids;
    for (int s = 0; s < kStations; ++s)
        pids.push_back(station([&, s] {
            std::mt19937 rng(s);
            auto pause = [&] {
                std::this_thread::sleep_for(std::chrono::microseconds(rng() % 2000));
            };
            Opened a, b;
            Status so;
            for (int tries = 0; tries < 20; ++tries) {
                so = a.open(a_);
                if (so) so = b.open(b_);
                if (so.code != kLockBusy) break;
                a.close();
                b.close();
                pause();
            }
            if (!so) return 20 + so.code % 20;
            int done = 0, tries = 0;
            while (done < kCycles) {
                if (++tries > kCycles * 200) return 3;
                const Status st = incrementBoth(a, b, dir_);
                if (st) {
                    ++done;
                } else if (st.code == kLockBusy) {
                    pause();
                } else {
                    return 40 + st.code % 60;
                }
            }
            return 0;
        }));
    for (pid_t p : pids)
        EXPECT_EQ(waitExit(p), 0);
    Opened a, b;
    ASSERT_TRUE(a.open(a_));
    ASSERT_TRUE(b.open(b_));
    ASSERT_TRUE(a.f->beginAccess());
    ASSERT_TRUE(b.f->beginAccess());
    EXPECT_EQ(get(*a.f), uint32_t(kStations * kCycles));
    EXPECT_EQ(get(*b.f), uint32_t(kStations * kCycles));
    a.f->endAccess();
    b.f->endAccess();
    a.close();
    b.close();
    expectClean(a_);
    expectClean(b_);
}

// A station killed at a random moment of its commits: the files come back
// old or new, never a mix of the two files (or of the keys of one file).
TEST_F(ShareTxn, KilledDuringCommitsLeavesOldOrNew) {
    std::mt19937 rng(12345);
    constexpr int kKeys = 40; // several pages change in every commit
    uint32_t lastLead = 0, lastA = 0;
    for (int round = 0; round < 24; ++round) {
        const bool twoFiles = round % 2 == 0;
        const pid_t pid = station([&] {
            Opened a, b;
            if (!a.open(a_) || !b.open(b_)) return 2;
            for (;;) {
                if (twoFiles) {
                    if (!incrementBoth(a, b, dir_, kKeys)) return 3;
                } else {
                    if (!a.f->beginAccess() || !a.f->switchToWriter()) return 4;
                    const uint32_t v = get(*a.f, 0);
                    for (int k = 0; k < kKeys; ++k)
                        put(*a.f, v + 1, k);
                    if (!a.f->endAccess()) return 5;
                }
            }
        });
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + rng() % 30000));
        kill(pid, SIGKILL);
        EXPECT_EQ(waitExit(pid), 128 + SIGKILL);

        Opened a, b;
        ASSERT_TRUE(a.open(a_));
        ASSERT_TRUE(b.open(b_));
        ASSERT_TRUE(a.f->beginAccess());
        ASSERT_TRUE(b.f->beginAccess());
        const uint32_t va = get(*a.f, 0);
        for (int k = 1; k < kKeys; ++k)
            ASSERT_EQ(get(*a.f, k), va) << "round " << round;
        if (twoFiles) {
            // Each round starts with A ahead of B by what single-file rounds added.
            for (int k = 0; k < kKeys; ++k)
                ASSERT_EQ(get(*b.f, k), get(*b.f, 0));
        }
        // Two-file rounds move both files together: A's lead over B (made
        // by the single-file rounds) stays what it was.
        const uint32_t lead = va - get(*b.f, 0);
        if (twoFiles) {
            EXPECT_EQ(lead, lastLead) << "round " << round;
        }
        lastLead = lead;
        lastA = va;
        a.f->endAccess();
        b.f->endAccess();
        a.close();
        b.close();
        expectClean(a_);
        expectClean(b_);
    }
    EXPECT_GT(lastA, 24u); // the stations did commit between the kills
}
