// Power loss and I/O errors in the middle of two-file commits, through the
// memory I/O: the machine stops at the k-th write or flush counted over all
// three files (two data files and the control file); what was not flushed is
// kept, dropped or torn; then every file is opened again. Each file must come
// back old or new, both files the same, and recovering twice changes nothing
// more than recovering once.
#include "file/check.h"
#include "file/engine_file.h"
#include "keys/btree.h"
#include "sharing/policy.h"
#include "sharing/transaction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

using namespace twl;
using namespace twl::share;

namespace {

// Counts writes and flushes of every file; from event `stopAt` on the machine
// is off: nothing more reaches the store.
struct Machine {
    int events = 0;
    int stopAt = 0;
    bool off() { return stopAt && ++events >= stopAt; }
};

class CrashIo final : public Io {
public:
    CrashIo(std::unique_ptr<Io> inner, Machine& m) : in_(std::move(inner)), m_(m) {}
    bool read(uint64_t pos, void* buf, size_t n, size_t* got) override {
        return in_->read(pos, buf, n, got);
    }
    int write(uint64_t pos, const void* buf, size_t n) override {
        return m_.off() ? 0 : in_->write(pos, buf, n);
    }
    int flush() override { return m_.off() ? 0 : in_->flush(); }
    bool size(uint64_t* out) override { return in_->size(out); }
    int truncate(uint64_t size) override {
        return m_.stopAt && m_.events >= m_.stopAt ? 0 : in_->truncate(size);
    }
    int lock(uint64_t s, uint64_t l, LockMode m) override { return in_->lock(s, l, m); }
    int testLock(uint64_t s, uint64_t l, LockMode m) override { return in_->testLock(s, l, m); }
    FileIdentity identity() const override { return in_->identity(); }
    const std::string& name() const override { return in_->name(); }

private:
    std::unique_ptr<Io> in_;
    Machine& m_;
};

constexpr int kKeys = 30;

Bytes keyOf(int n) {
    return Bytes{'K', uint8_t(n)};
}

class World {
public:
    World() {
        for (const char* n : {"/mem/A.TWL", "/mem/B.TWL", "/mem/tarnwell.tcf"})
            stores_[n] = MemStore::make(n);
        setControlOpener([this](const std::string& path, const OpenOptions& o, EngineFile** out) {
            return openOn(path, o, out);
        });
        TransactionList::instance().setControlName(kDefaultControlName);
    }
    ~World() {
        closeAll();
        setControlOpener(nullptr);
    }

    Status openOn(const std::string& path, const OpenOptions& o, EngineFile** out) {
        auto it = stores_.find(path);
        if (it == stores_.end()) return TWL_ENOTFOUND;
        return EngineFile::open(std::make_unique<CrashIo>(it->second->open(), machine), o, out);
    }

    void openAll() {
        for (const char* n : {"/mem/A.TWL", "/mem/B.TWL"}) {
            auto p = std::make_unique<SharingPolicy>(0x42);
            OpenOptions o;
            o.policy = p.get();
            o.recovery = controlFileVerdict();
            EngineFile* f = nullptr;
            ASSERT_TRUE(openOn(n, o, &f)) << n;
            files_.push_back(f);
            policies_.push_back(std::move(p));
        }
    }
    void closeAll() {
        for (EngineFile* f : files_) {
            TransactionList::instance().forget(f);
            f->release();
        }
        files_.clear();
        policies_.clear();
    }

    // Every key of both files set to v in one transaction.
    Status setBoth(uint32_t v, bool onlyA = false) {
        TransactionList& t = TransactionList::instance();
        t.begin();
        for (EngineFile* f : files_)
            t.join(f);
        for (size_t i = 0; i < (onlyA ? 1u : files_.size()); ++i) {
            EngineFile& f = *files_[i];
            if (Status s = f.beginAccess(); !s) return t.rollback(), s;
            if (Status s = f.switchToWriter(); !s) return t.rollback(), s;
            uint8_t d[4];
            putLe32(d, v);
            for (int k = 0; k < kKeys; ++k) {
                btreeErase(f, keyOf(k));
                btreeInsert(f, keyOf(k), ByteSpan(d, 4));
            }
        }
        return t.commit("/mem");
    }

    // The value all keys of file i hold (-1 when they differ, -2 when the file is bad).
    int64_t valueOf(size_t i) {
        EngineFile& f = *files_[i];
        if (!f.beginAccess()) return -2;
        int64_t v = -3;
        for (int k = 0; k < kKeys; ++k) {
            Bytes d;
            const int64_t x = btreeGet(f, keyOf(k), &d) && d.size() == 4 ? getLe32(d.data()) : 0;
            if (v == -3)
                v = x;
            else if (v != x)
                v = -1;
        }
        if (!checkFile(f).ok()) v = -2;
        f.endAccess();
        return v;
    }

    void powerLoss(PowerLoss mode, uint32_t seed) {
        for (auto& [n, s] : stores_)
            s->powerLoss(mode, seed++);
    }
    std::map<std::string, std::vector<uint8_t>> snapshot() const {
        std::map<std::string, std::vector<uint8_t>> m;
        for (auto& [n, s] : stores_)
            m[n] = s->bytes;
        return m;
    }
    MemStore& store(const std::string& n) { return *stores_.at(n); }
    EngineFile& file(size_t i) { return *files_[i]; }
    // The ids the control file holds.
    std::vector<uint32_t> controlIds() {
        std::vector<uint32_t> ids;
        auto p = std::make_unique<SharingPolicy>(0x40);
        OpenOptions o;
        o.write = false;
        o.policy = p.get();
        EngineFile* f = nullptr;
        if (!openOn("/mem/tarnwell.tcf", o, &f)) return ids;
        if (f->beginAccess()) {
            Cursor c(*f);
            for (bool at = c.first(); at; at = c.next())
                if (c.key().size() == 4) ids.push_back(getBe32(c.key().data()));
            f->endAccess();
        }
        f->release();
        return ids;
    }
    void dropControlFile() { stores_.erase("/mem/tarnwell.tcf"); }
    // Opens both files; false when one refuses (the error in *err).
    bool tryOpenAll(int* err) {
        closeAll();
        for (const char* n : {"/mem/A.TWL", "/mem/B.TWL"}) {
            auto p = std::make_unique<SharingPolicy>(0x42);
            OpenOptions o;
            o.policy = p.get();
            o.recovery = controlFileVerdict();
            EngineFile* f = nullptr;
            const Status s = openOn(n, o, &f);
            if (!s) {
                *err = s.code;
                return false;
            }
            files_.push_back(f);
            policies_.push_back(std::move(p));
        }
        return true;
    }

    Machine machine;

private:
    std::map<std::string, std::shared_ptr<MemStore>> stores_;
    std::vector<EngineFile*> files_;
    std::vector<std::unique_ptr<SharingPolicy>> policies_;
};

} // namespace

// `warm`: the commit follows another one of the same process, whose commit
// point brought the id this one uses (cold: the first commit inserts its id).
TEST(SharePowerLoss, TwoFileCommitsAreAllOrNothing) {
    const PowerLoss modes[] = {PowerLoss::KeepAll, PowerLoss::DropAll, PowerLoss::Torn};
    struct Case {
        bool onlyA, warm;
    };
    for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}}) {
        const bool onlyA = c.onlyA;
        for (PowerLoss mode : modes) {
            int newSeen = 0, oldSeen = 0;
            for (int k = 1;; ++k) {
                World w;
                w.openAll();
                ASSERT_TRUE(w.setBoth(1));
                if (!c.warm) {
                    w.closeAll();
                    w.openAll();
                }
                w.machine.events = 0;
                w.machine.stopAt = k;
                const Status s = w.setBoth(2, onlyA);
                const bool reached = w.machine.events >= k;
                w.closeAll(); // the machine is off: nothing of this reaches the disk
                w.powerLoss(mode, uint32_t(k) * 7);
                w.machine.stopAt = 0;
                if (!reached) {
                    EXPECT_TRUE(s);
                    break; // the commit went through before event k
                }
                w.openAll();
                const int64_t a = w.valueOf(0), b = w.valueOf(1);
                ASSERT_TRUE(a == 1 || a == 2) << "k=" << k << " a=" << a;
                ASSERT_EQ(b, onlyA ? 1 : a)
                    << "k=" << k << " mode " << int(mode) << " warm " << c.warm;
                (a == 2 ? newSeen : oldSeen)++;
                // Recovery again: nothing changes any more.
                w.closeAll();
                const auto once = w.snapshot();
                w.openAll();
                EXPECT_EQ(w.valueOf(0), a);
                EXPECT_EQ(w.valueOf(1), b);
                w.closeAll();
                EXPECT_EQ(w.snapshot(), once) << "k=" << k;
                ASSERT_LT(k, 400);
            }
            EXPECT_GE(oldSeen + newSeen, onlyA ? 8 : 20); // every write and flush of the commit
            EXPECT_GT(oldSeen, 0);
            if (mode == PowerLoss::KeepAll) {
                EXPECT_GT(newSeen, 0);
            }
        }
    }
}

// A failed write or flush of either file is reported, the transaction is
// not called committed, and the next open finds both files old or both new.
TEST(SharePowerLoss, WriteAndFlushErrorsAreReported) {
    for (const char* victim : {"/mem/A.TWL", "/mem/B.TWL", "/mem/tarnwell.tcf"}) {
        for (int flushFault = 0; flushFault < 2; ++flushFault) {
            for (int n = 1; n <= 6; ++n) {
                World w;
                w.openAll();
                ASSERT_TRUE(w.setBoth(1));
                MemStore& st = w.store(victim);
                st.resetFaults();
                if (flushFault)
                    st.failFlushAt = n;
                else
                    st.failWriteAt = n;
                const Status s = w.setBoth(2);
                const bool hit = flushFault ? st.flushes >= n : st.writes >= n;
                st.resetFaults();
                w.closeAll();
                w.openAll();
                const int64_t a = w.valueOf(0), b = w.valueOf(1);
                EXPECT_EQ(a, b) << victim << " n=" << n;
                EXPECT_TRUE(a == 1 || a == 2) << victim << " n=" << n << " a=" << a;
                // An error is never reported for a commit that is lost, nor is
                // a lost commit called a success.
                if (s) {
                    EXPECT_EQ(a, 2) << victim << " n=" << n;
                }
                if (hit && a == 1) {
                    EXPECT_FALSE(s) << victim << " n=" << n;
                }
            }
        }
    }
}

// Without the control file nothing proves that a transaction committed: a
// file whose pending commit names one is not opened (5) rather than guessed;
// a pending commit of the file's own (its marker is an old one) still rolls
// forward.
TEST(SharePowerLoss, MissingControlFileIsNoProofOfCommit) {
    int refused = 0;
    for (int k = 1;; ++k) {
        World w;
        w.openAll();
        ASSERT_TRUE(w.setBoth(1));
        ASSERT_TRUE(w.setBoth(2, true)); // A's own commit after the transaction
        w.closeAll();
        w.openAll();
        w.machine.events = 0;
        w.machine.stopAt = k;
        w.setBoth(3);
        const bool reached = w.machine.events >= k;
        w.closeAll();
        w.machine.stopAt = 0;
        if (!reached) break;
        w.dropControlFile();
        int err = 0;
        if (!w.tryOpenAll(&err)) {
            EXPECT_EQ(err, TWL_EACCESS) << "k=" << k;
            ++refused;
            continue;
        }
        const int64_t a = w.valueOf(0), b = w.valueOf(1);
        EXPECT_TRUE((a == 2 && b == 1) || (a == 3 && b == 3)) << "k=" << k << " " << a << " " << b;
        ASSERT_LT(k, 400);
    }
    EXPECT_GT(refused, 0);

    // The file's own commit, interrupted, with an old marker and no control file.
    for (int k = 1;; ++k) {
        World w;
        w.openAll();
        ASSERT_TRUE(w.setBoth(1));
        w.dropControlFile();
        w.machine.events = 0;
        w.machine.stopAt = k;
        w.setBoth(2, true);
        const bool reached = w.machine.events >= k;
        w.closeAll();
        w.machine.stopAt = 0;
        if (!reached) break;
        int err = 0;
        ASSERT_TRUE(w.tryOpenAll(&err)) << "k=" << k << " error " << err;
        const int64_t a = w.valueOf(0);
        EXPECT_TRUE(a == 1 || a == 2) << "k=" << k;
        ASSERT_LT(k, 400);
    }
}

// A commit that fails before its commit point takes its id out of the control
// file when no file's header can name it (a write refused before any flush);
// after a failed flush the id must stay, to roll that file back. Between
// transactions the control file holds the one id reserved for the next one,
// and nothing once the files are closed.
TEST(SharePowerLoss, FailedCommitLeavesItsIdOnlyWhileAMarkerMayNameIt) {
    struct Case {
        const char* victim;
        bool flushFault;
        bool idStays;
    };
    for (const Case c : {Case{"/mem/A.TWL", false, false}, Case{"/mem/B.TWL", false, false},
                         Case{"/mem/B.TWL", true, true}, Case{"/mem/A.TWL", true, true}}) {
        World w;
        w.openAll();
        ASSERT_TRUE(w.setBoth(1));
        const uint32_t reserved = TransactionList::instance().lastId() + 1;
        EXPECT_EQ(w.controlIds(), std::vector<uint32_t>{reserved});
        MemStore& st = w.store(c.victim);
        st.resetFaults();
        (c.flushFault ? st.failFlushAt : st.failWriteAt) = 1;
        EXPECT_FALSE(w.setBoth(2)) << c.victim;
        st.resetFaults();
        const uint32_t id = TransactionList::instance().lastId();
        EXPECT_EQ(id, reserved);
        const std::vector<uint32_t> ids = w.controlIds();
        EXPECT_EQ(std::count(ids.begin(), ids.end(), id), c.idStays ? 1 : 0) << c.victim;
        w.closeAll();
        w.openAll();
        EXPECT_EQ(w.valueOf(0), 1) << c.victim;
        EXPECT_EQ(w.valueOf(1), 1) << c.victim;
        ASSERT_TRUE(w.setBoth(3));
        EXPECT_EQ(w.valueOf(0), 3);
        EXPECT_EQ(w.valueOf(1), 3);
        w.closeAll();
        // Closed: the reservation is gone; only a kept id remains.
        EXPECT_EQ(w.controlIds(), c.idStays ? std::vector<uint32_t>{id} : std::vector<uint32_t>{})
            << c.victim;
    }
}

namespace {

Bytes leafKey(int n) {
    return Bytes{'L', uint8_t(n >> 8), uint8_t(n)};
}

// Sets keys [from, to) of every file given to v, in one transaction.
Status setKeys(const std::vector<EngineFile*>& files, int from, int to, uint32_t v) {
    TransactionList& t = TransactionList::instance();
    t.begin();
    for (EngineFile* f : files)
        t.join(f);
    const Bytes data(24, uint8_t(v));
    for (EngineFile* f : files) {
        if (Status s = f->beginAccess(); !s) return t.rollback(), s;
        if (Status s = f->switchToWriter(); !s) return t.rollback(), s;
        for (int k = from; k < to; ++k) {
            btreeErase(*f, leafKey(k));
            btreeInsert(*f, leafKey(k), data);
        }
    }
    return t.commit("/mem");
}

uint32_t keyValue(EngineFile& f, int k) {
    Bytes d;
    return btreeGet(f, leafKey(k), &d) && !d.empty() ? d[0] : 0;
}

} // namespace

// A commit past its commit point whose pages never went home (the station
// died in phase 2): a reader reads through its copies. A transaction that
// read the file so and then writes it must finish that commit first, or its
// own commit goes over the copies and the pages it does not rewrite come
// back old.
TEST(SharePowerLoss, TransactionWritingAFileReadThroughAnUnfinishedCommitFinishesIt) {
    constexpr int kKeys = 400; // several leaves
    World w;
    w.openAll();
    std::vector<EngineFile*> both{&w.file(0), &w.file(1)};
    ASSERT_TRUE(setKeys(both, 0, kKeys, 1));
    MemStore& a = w.store("/mem/A.TWL");
    a.resetFaults();
    a.stopAtFlush = 3; // A's phase 1 has two flushes: its phase 2 never happens
    ASSERT_TRUE(setKeys(both, 0, 1, 2));
    w.closeAll();
    a.powerLoss(PowerLoss::DropAll);
    a.resetFaults();

    w.openAll();
    both = {&w.file(0), &w.file(1)};
    TransactionList& t = TransactionList::instance();
    t.begin();
    for (EngineFile* f : both)
        t.join(f);
    ASSERT_TRUE(w.file(0).beginAccess());
    EXPECT_EQ(keyValue(w.file(0), 0), 2u); // through the unfinished commit's copies
    for (EngineFile* f : both) {
        ASSERT_TRUE(f->beginAccess());
        ASSERT_TRUE(f->switchToWriter());
        const Bytes data(24, uint8_t(3));
        btreeErase(*f, leafKey(kKeys - 1));
        btreeInsert(*f, leafKey(kKeys - 1), data);
    }
    ASSERT_TRUE(t.commit("/mem"));
    w.closeAll();

    w.openAll();
    for (size_t i = 0; i < 2; ++i) {
        EngineFile& f = w.file(i);
        ASSERT_TRUE(f.beginAccess());
        EXPECT_EQ(keyValue(f, 0), 2u) << "file " << i;
        EXPECT_EQ(keyValue(f, 1), 1u) << "file " << i;
        EXPECT_EQ(keyValue(f, kKeys - 1), 3u) << "file " << i;
        const CheckReport r = checkFile(f);
        EXPECT_TRUE(r.ok()) << "file " << i << ": " << r.text();
        f.endAccess();
    }
}
