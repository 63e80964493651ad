// Region locks between stations. Each station opens the file itself (its own
// open file description), so two descriptors of this process conflict like two
// processes; one test crosses a real process boundary.
#include "file/engine_file.h"
#include "sharing/access.h"
#include "sharing/holds.h"
#include "sharing/policy.h"
#include "sharing/regions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace twl::share;
using namespace std::chrono_literals;

namespace {

class Station {
public:
    Station(const std::string& path, bool write = true)
        : fd_(::open(path.c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC)), locker_(fd_) {}
    ~Station() {
        sharing.close();
        ::close(fd_);
    }
    twl::Status open(uint16_t mode, uint32_t seed = 7) {
        return sharing.open(&locker_, parseAccessMode(mode), seed);
    }
    Locker& locker() { return locker_; }
    int fd() const { return fd_; }
    FileSharing sharing;

private:
    int fd_;
    OfdLocker locker_;
};

class ShareLocks : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vel-share-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        path_ = dir_ + "/f.twl";
        const int fd = ::open(path_.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
        setAccessWait(300ms);
    }
    void TearDown() override {
        setAccessWait(5000ms);
        ::unlink(path_.c_str());
        ::rmdir(dir_.c_str());
    }
    std::string dir_, path_;
};

// Waits (at most 5 s) until some station holds `offset` in a way that
// refuses `mode`: another thread has reached its wait.
bool heldByOther(const std::string& path, uint64_t offset, RegionMode mode) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    bool held = false;
    for (int i = 0; i < 500 && !held; ++i) {
        held = ofdTest(fd, offset, 1, mode) == EAGAIN;
        if (!held) std::this_thread::sleep_for(10ms);
    }
    ::close(fd);
    return held;
}

// A fake file system without region locks.
class NoLocks final : public Locker {
public:
    int lock(uint64_t, uint64_t, RegionMode) override {
        ++calls;
        return ENOTSUP;
    }
    int test(uint64_t, uint64_t, RegionMode) override { return ENOTSUP; }
    int calls = 0;
};

} // namespace

TEST(ShareRegions, OffsetsAreSixtyFourBit) {
    EXPECT_EQ(holdOffset(0), 0x80000401ull);
    EXPECT_EQ(holdOffset(0xFFFFFFFFu), 0x180000400ull);
    // Record number 2 is stored 00 00 00 02; read little-endian that is 0x02000000.
    EXPECT_EQ(holdOffsetOf(2), 0x80000401ull + 0x02000000ull);
    EXPECT_GT(kShareBase, holdOffset(0xFFFFFFFFu));
}

TEST_F(ShareLocks, ReadersShareWritersExclude) {
    Station a(path_), b(path_);
    ASSERT_TRUE(a.open(0x40));
    ASSERT_TRUE(b.open(0x42, 7)); // same starting slot: readers still coexist
    b.sharing.toReader();
    ASSERT_TRUE(a.sharing.begin());
    ASSERT_TRUE(b.sharing.begin());
    EXPECT_EQ(a.sharing.access(), FileSharing::Access::Reading);
    b.sharing.end();

    // b becomes a writer: refused while a reads, within the bounded wait.
    bool relocked = false;
    ASSERT_TRUE(b.sharing.toWriter(false, &relocked));
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(b.sharing.begin().code, kLockBusy);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);

    // Once the reader ends, the writer gets in; a new reader then waits.
    a.sharing.end();
    ASSERT_TRUE(b.sharing.begin());
    EXPECT_EQ(b.sharing.access(), FileSharing::Access::Writing);
    EXPECT_EQ(a.sharing.begin().code, kLockBusy);
    b.sharing.end();
    EXPECT_TRUE(a.sharing.begin());
}

// A writing operation takes the writer region at its begin access: it waits
// for the readers there, and its switch to writer keeps what it holds.
TEST_F(ShareLocks, WriteAccessBeginsAsWriter) {
    SharingPolicy pol(0x42);
    twl::OpenOptions opt;
    opt.policy = &pol;
    twl::EngineFile* f = nullptr;
    ASSERT_TRUE(twl::EngineFile::open(path_, opt, &f));
    Station b(path_);
    ASSERT_TRUE(b.open(0x40));

    ASSERT_TRUE(b.sharing.begin());
    EXPECT_EQ(f->beginWriteAccess().code, kLockBusy);
    EXPECT_EQ(pol.sharing().access(), FileSharing::Access::Idle);
    EXPECT_TRUE(pol.sharing().readerMode()); // a refused begin leaves it reading
    ASSERT_TRUE(f->beginAccess());           // reads still share
    EXPECT_EQ(pol.sharing().access(), FileSharing::Access::Reading);
    ASSERT_TRUE(f->endAccess());
    b.sharing.end();

    ASSERT_TRUE(f->beginWriteAccess());
    EXPECT_EQ(pol.sharing().access(), FileSharing::Access::Writing);
    EXPECT_EQ(b.sharing.begin().code, kLockBusy);
    ASSERT_TRUE(f->switchToWriter());
    EXPECT_TRUE(f->accessHeld());
    EXPECT_EQ(pol.sharing().access(), FileSharing::Access::Writing);
    ASSERT_TRUE(f->endAccess());
    EXPECT_EQ(pol.sharing().access(), FileSharing::Access::Idle);
    EXPECT_TRUE(pol.sharing().readerMode());
    ASSERT_TRUE(b.sharing.begin());
    b.sharing.end();
    ASSERT_TRUE(f->release());
}

TEST_F(ShareLocks, WriterWaitsForReaderWithoutSpinning) {
    setAccessWait(3000ms);
    Station a(path_), b(path_);
    ASSERT_TRUE(a.open(0x42));
    ASSERT_TRUE(b.open(0x42));
    a.sharing.toReader();
    ASSERT_TRUE(a.sharing.begin());
    std::thread release([&] {
        std::this_thread::sleep_for(200ms);
        a.sharing.end();
    });
    const clock_t cpu0 = clock();
    ASSERT_TRUE(b.sharing.toWriter(false, nullptr));
    const twl::Status s = b.sharing.begin();
    const clock_t cpu = clock() - cpu0;
    release.join();
    ASSERT_TRUE(s);
    EXPECT_EQ(b.sharing.access(), FileSharing::Access::Writing);
    EXPECT_LT(double(cpu) / CLOCKS_PER_SEC, 0.1); // slept, did not spin
}

// Two stations read inside transactions and then both need to write: the
// second to ask gives up at once instead of waiting for ever.
TEST_F(ShareLocks, UpgradeInTransactionsFailsInsteadOfDeadlock) {
    setAccessWait(3000ms);
    Station a(path_), b(path_);
    ASSERT_TRUE(a.open(0x42, 1));
    ASSERT_TRUE(b.open(0x42, 2));
    a.sharing.toReader();
    b.sharing.toReader();
    ASSERT_TRUE(a.sharing.begin());
    ASSERT_TRUE(b.sharing.begin());

    std::atomic<int> aResult{-1};
    std::thread ta([&] { aResult = a.sharing.toWriter(true, nullptr).code; });
    EXPECT_TRUE(heldByOther(path_, kWriterIntent, RegionMode::Shared)); // a waits for b's slot
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(b.sharing.toWriter(true, nullptr).code, kLockBusy);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 500ms);
    EXPECT_EQ(b.sharing.access(), FileSharing::Access::Reading); // kept its read lock
    b.sharing.end();                                             // its transaction rolls back
    ta.join();
    EXPECT_EQ(aResult.load(), 0);
    EXPECT_EQ(a.sharing.access(), FileSharing::Access::Writing);
}

// Switching to writer inside a transaction keeps the read lock until the
// writer lock replaces it: no writer of another station slips in between.
TEST_F(ShareLocks, UpgradeKeepsReadLockWhileWaiting) {
    setAccessWait(400ms);
    Station a(path_), reader(path_), writer(path_);
    ASSERT_TRUE(a.open(0x42, 1));
    ASSERT_TRUE(reader.open(0x40, 5));
    ASSERT_TRUE(writer.open(0x42, 9));
    a.sharing.toReader();
    ASSERT_TRUE(a.sharing.begin());
    ASSERT_TRUE(reader.sharing.begin());
    EXPECT_EQ(a.sharing.toWriter(true, nullptr).code, kLockBusy); // reader stays too long
    EXPECT_EQ(a.sharing.access(), FileSharing::Access::Reading);
    reader.sharing.end();
    ASSERT_TRUE(writer.sharing.toWriter(false, nullptr));
    EXPECT_EQ(writer.sharing.begin().code, kLockBusy); // a's slot still excludes writers
    EXPECT_TRUE(a.sharing.toWriter(true, nullptr));
}

TEST_F(ShareLocks, WaitingWriterClosesTheTurnstile) {
    setAccessWait(2000ms);
    Station r1(path_), w(path_), r2(path_);
    ASSERT_TRUE(r1.open(0x40, 1));
    ASSERT_TRUE(w.open(0x42, 2));
    ASSERT_TRUE(r2.open(0x40, 3));
    ASSERT_TRUE(r1.sharing.begin());
    std::atomic<bool> writerIn{false};
    std::thread tw([&] {
        EXPECT_TRUE(w.sharing.toWriter(false, nullptr));
        EXPECT_TRUE(w.sharing.begin());
        writerIn = true;
        std::this_thread::sleep_for(100ms);
        w.sharing.end();
    });
    EXPECT_TRUE(heldByOther(path_, kTurnstile, RegionMode::Shared)); // the writer waits
    setAccessWait(50ms);
    EXPECT_EQ(r2.sharing.begin().code, kLockBusy); // a new reader waits behind the writer
    setAccessWait(2000ms);
    r1.sharing.end();
    tw.join();
    EXPECT_TRUE(writerIn);
    EXPECT_TRUE(r2.sharing.begin());
}

// A writer that waits behind another waiting writer says so, so that one
// coming straight back from its own write queues too instead of cutting in.
TEST_F(ShareLocks, WritersWaitingForTheIntentAnnounceThemselves) {
    setAccessWait(3000ms);
    Station w1(path_), w2(path_), w3(path_);
    ASSERT_TRUE(w1.open(0x42, 1));
    ASSERT_TRUE(w2.open(0x42, 2));
    ASSERT_TRUE(w3.open(0x42, 3));
    ASSERT_TRUE(w1.sharing.toWriter(false, nullptr));
    ASSERT_TRUE(w1.sharing.begin());
    std::atomic<int> done{0};
    auto write = [&](Station& w) {
        EXPECT_TRUE(w.sharing.toWriter(false, nullptr));
        EXPECT_TRUE(w.sharing.begin());
        ++done;
        w.sharing.end();
    };
    std::thread t2([&] { write(w2); });
    EXPECT_TRUE(heldByOther(path_, kTurnstile, RegionMode::Shared)); // w2 holds the intent
    std::thread t3([&] { write(w3); });
    EXPECT_TRUE(heldByOther(path_, kWriterQueue, RegionMode::Exclusive)); // w3 in line
    EXPECT_EQ(done, 0);
    w1.sharing.end();
    write(w1); // straight back: in line with w3
    t2.join();
    t3.join();
    EXPECT_EQ(done, 3);
    Station probe(path_);
    EXPECT_EQ(ofdTest(probe.fd(), kWriterQueue, 1, RegionMode::Exclusive), 0);
}

struct ModeCase {
    uint16_t first, second;
    bool secondReadOnly;
    int expect;
};

class ShareModes : public ShareLocks, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ShareModes, DenyModesExclude) {
    const ModeCase c = GetParam();
    Station a(path_, (c.first & 3) != 0), b(path_, !c.secondReadOnly);
    ASSERT_TRUE(a.open(c.first));
    EXPECT_EQ(b.open(c.second).code, c.expect);
    if (c.expect == 0) {
        // The order does not matter: the same pair after a close and reopen in reverse.
        a.sharing.close();
        b.sharing.close();
        ASSERT_TRUE(b.open(c.second));
        EXPECT_EQ(a.open(c.first).code, c.expect);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShareModes,
    ::testing::Values(
        ModeCase{0x42, 0x42, false, 0},         // deny none + deny none
        ModeCase{0x12, 0x40, true, kLockBusy},  // deny all keeps readers out
        ModeCase{0x42, 0x12, false, kLockBusy}, // ... and cannot join
        ModeCase{0x20, 0x42, false, kLockBusy}, // deny write keeps writers out
        ModeCase{0x20, 0x40, true, 0},          // ... but not readers
        ModeCase{0x20, 0x20, true, 0},          // two deny-write readers
        ModeCase{0x22, 0x22, false, kLockBusy}, // a deny-write writer denies the other
        ModeCase{0x42, 0x20, true, kLockBusy},  // deny write refused while a writer is in
        ModeCase{0x10, 0x40, true, 0}));        // read-only deny all serves as deny write

TEST_F(ShareLocks, NoRegionLocksMeansThisStationAlone) {
    NoLocks none;
    FileSharing s;
    ASSERT_TRUE(s.open(&none, parseAccessMode(0x42), 0));
    EXPECT_TRUE(s.unshared());
    EXPECT_FALSE(s.shared());
    const int callsAtOpen = none.calls;
    ASSERT_TRUE(s.begin());
    EXPECT_TRUE(s.toWriter(true, nullptr));
    s.end();
    EXPECT_EQ(none.calls, callsAtOpen); // no lock calls after the probe
}

TEST_F(ShareLocks, ReadOnlyDescriptorTakesReadLocksOnly) {
    Station ro(path_, false), w(path_);
    ASSERT_TRUE(ro.open(0x40));
    ASSERT_TRUE(ro.sharing.begin()); // a write lock here would fail with EBADF
    ro.sharing.end();
    ASSERT_TRUE(w.open(0x42));
    // A hold of a read-only table is shared: it keeps writers from holding.
    int tableA = 0, tableB = 0;
    EXPECT_EQ(HoldRegistry::take(ro.locker(), &ro, 2, &tableA, false), 0);
    EXPECT_EQ(HoldRegistry::take(w.locker(), &w, 2, &tableB, true), EAGAIN);
    EXPECT_TRUE(HoldRegistry::release(ro.locker(), &ro, 2, &tableA));
    EXPECT_EQ(HoldRegistry::take(w.locker(), &w, 2, &tableB, true), 0);
    HoldRegistry::releaseAll(w.locker(), &w, &tableB);
}

// Two tables of one process share one open file: the registry keeps them apart.
TEST_F(ShareLocks, TablesOfOneProcessDoNotShareHolds) {
    Station s(path_), other(path_);
    int t1 = 0, t2 = 0, t3 = 0;
    const uint32_t rec = 0x01020304;
    EXPECT_EQ(HoldRegistry::take(s.locker(), &s, rec, &t1, true), 0);
    EXPECT_EQ(HoldRegistry::take(s.locker(), &s, rec, &t1, true), 0); // again: still ours
    EXPECT_EQ(HoldRegistry::take(s.locker(), &s, rec, &t2, true),
              EAGAIN);                                             // same process, other table
    EXPECT_FALSE(HoldRegistry::release(s.locker(), &s, rec, &t2)); // cannot release t1's
    EXPECT_EQ(HoldRegistry::take(other.locker(), &other, rec, &t3, true), EAGAIN); // other station
    HoldRegistry::releaseAll(s.locker(), &s, &t1);
    EXPECT_EQ(HoldRegistry::count(&s), 0u);
    EXPECT_EQ(HoldRegistry::take(other.locker(), &other, rec, &t3, true), 0);
    EXPECT_EQ(HoldRegistry::take(s.locker(), &s, 0xFFFFFFFFu, &t1, true), 0); // top of the range
    HoldRegistry::releaseAll(other.locker(), &other, &t3);
    HoldRegistry::releaseAll(s.locker(), &s, &t1);
}

TEST(ShareWaits, ZeroSecondsTriesOnce) {
    int attempts = 0;
    const auto t0 = std::chrono::steady_clock::now();
    const twl::Status s = retryWhileBusy(holdLimit(0), 43, [&] {
        ++attempts;
        return twl::Status(43);
    });
    EXPECT_EQ(s.code, 43);
    EXPECT_EQ(attempts, 1);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 20ms);

    attempts = 0;
    const auto t1 = std::chrono::steady_clock::now();
    retryWhileBusy(150ms, 43, [&] {
        ++attempts;
        return twl::Status(43);
    });
    const auto took = std::chrono::steady_clock::now() - t1;
    EXPECT_GE(took, 150ms);
    EXPECT_LT(took, 400ms);
    EXPECT_LT(attempts, 40); // backed off, did not spin
}

// A second process that opens the file itself sees the first one's hold.
TEST_F(ShareLocks, HoldSeenByAnotherProcess) {
    Station s(path_);
    int table = 0;
    ASSERT_EQ(HoldRegistry::take(s.locker(), &s, 77, &table, true), 0);
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
        OfdLocker l(fd);
        int first = l.lock(holdOffsetOf(77), 1, RegionMode::Exclusive);
        char c = 0;
        (void)!write(ready[1], &c, 1);
        // Wait until the parent released, then it must be granted.
        (void)!read(go[0], &c, 1);
        int second = EAGAIN;
        for (int i = 0; i < 100 && second == EAGAIN; ++i) {
            second = l.lock(holdOffsetOf(77), 1, RegionMode::Exclusive);
            if (second == EAGAIN) usleep(10000);
        }
        _exit(first == EAGAIN && second == 0 ? 0 : 1);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    HoldRegistry::releaseAll(s.locker(), &s, &table);
    ASSERT_EQ(write(go[1], &c, 1), 1);
    int status = 0;
    waitpid(pid, &status, 0);
    for (int fd : {ready[0], ready[1], go[0], go[1]})
        close(fd);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Writers that come straight back for the writer region after each turn:
// every station gets its turns, none waits out the access wait (32). Each
// station has an open file description of its own, as separate processes do.
TEST_F(ShareLocks, WritersTakingTurnsNeverWaitOutTheAccessWait) {
    setAccessWait(1000ms);
    constexpr int kStations = 4, kTurns = 150;
    std::vector<std::unique_ptr<Station>> stations;
    for (int s = 0; s < kStations; ++s) {
        stations.push_back(std::make_unique<Station>(path_));
        ASSERT_TRUE(stations.back()->open(0x42, uint32_t(s)));
    }
    std::atomic<int> refused{0};
    std::vector<std::chrono::steady_clock::duration> longest(kStations);
    std::vector<std::thread> threads;
    for (int s = 0; s < kStations; ++s)
        threads.emplace_back([&, s] {
            FileSharing& sh = stations[s]->sharing;
            for (int turn = 0; turn < kTurns; ++turn) {
                const auto asked = std::chrono::steady_clock::now();
                if (!sh.toWriter(false, nullptr) || !sh.begin()) {
                    ++refused;
                    sh.toReader();
                    continue;
                }
                longest[s] = std::max(longest[s], std::chrono::steady_clock::now() - asked);
                std::this_thread::sleep_for(300us); // the operation and its commit
                sh.end();
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(refused, 0);
    for (int s = 0; s < kStations; ++s)
        EXPECT_LT(longest[s], 1000ms) << "station " << s;
}
