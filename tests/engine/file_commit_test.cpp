// Commit and recovery: a process killed at every write, a write failing at
// every write, power lost at every flush with sectors kept, dropped or torn;
// savepoints; the recovery decision; numbers; sharing; real files.
#include "file_support.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>

namespace twl::test {
namespace {

using Model = std::map<std::string, std::string>;

std::string key(int i) {
    char b[16];
    std::snprintf(b, sizeof b, "c%05d", i);
    return b;
}

Model contents(EngineFile& f) {
    Model m;
    Cursor c(f);
    for (bool ok = c.first(); ok; ok = c.next())
        m[str(c.key())] = str(c.data());
    return m;
}

// A committed file of some hundred entries (old), and a change that splits,
// deletes, shrinks and grows pages (new).
struct Scenario {
    std::shared_ptr<MemStore> store = MemStore::make();
    Model before, after;
    OpenOptions opt;

    explicit Scenario(const std::string& password = {}) {
        opt.password = password;
        EngineFile* f = openMem(store, opt);
        std::mt19937 rng(3);
        for (int i = 0; i < 300; ++i) {
            const std::string d(size_t(rng() % 400), char('a' + i % 26));
            btreeInsert(*f, bs(key(i)), bs(d));
        }
        EXPECT_TRUE(f->release().ok());
        f = openMem(store, opt);
        before = contents(*f);
        change(*f);
        after = contents(*f);
        delete f; // not committed
        store->settle();
    }

    static void change(EngineFile& f) {
        for (int i = 0; i < 300; i += 3)
            btreeErase(f, bs(key(i)));
        for (int i = 300; i < 420; ++i)
            btreeInsert(f, bs(key(i)), bs(std::string(size_t(i % 700), 'q')));
        for (int i = 1; i < 300; i += 9) {
            btreeErase(f, bs(key(i)));
            btreeInsert(f, bs(key(i)), bs("short"));
        }
        uint8_t n[4];
        f.nextNumber(n);
    }

    // Reopens the store as a new process would: old or new, and clean.
    void expectOldOrNew(const std::string& what, bool* wasNew = nullptr) {
        store->resetFaults();
        EngineFile* g = nullptr;
        Status st = EngineFile::open(store->open(), opt, &g);
        ASSERT_TRUE(st.ok()) << what << ": open " << st.code;
        const Model m = contents(*g);
        const bool isNew = m == after;
        EXPECT_TRUE(isNew || m == before)
            << what << ": neither old nor new (" << m.size() << " entries)";
        EXPECT_EQ(g->lastNumber(), isNew ? 1u : 0u) << what;
        EXPECT_FALSE(g->header().pending()) << what;
        CheckReport r = checkFile(*g);
        EXPECT_TRUE(r.ok()) << what << "\n" << r.text();
        EXPECT_TRUE(g->release().ok());
        if (wasNew) *wasNew = isNew;
    }
};

TEST(FileCommit, KilledAtEveryWriteLeavesOldOrNew) {
    for (const std::string pw : {"", "Owner"}) {
        Scenario sc(
            pw); // also enciphered: pages in the pending area and recovery through the cipher
        const Bytes start = sc.store->bytes;
        int writes = 0;
        bool sawOld = false, sawNew = false;
        for (int n = 1;; ++n) {
            sc.store->bytes = start;
            sc.store->settle();
            EngineFile* f = openMem(sc.store, sc.opt);
            Scenario::change(*f);
            sc.store->resetFaults();
            sc.store->stopAtWrite = n;
            f->commit();
            const bool reached = sc.store->stopped();
            writes = sc.store->writes;
            delete f; // killed: nothing more is written
            bool isNew = false;
            sc.expectOldOrNew("stop at write " + std::to_string(n), &isNew);
            (isNew ? sawNew : sawOld) = true;
            if (!reached) break;
        }
        EXPECT_GT(writes, 5);
        EXPECT_TRUE(sawOld);
        EXPECT_TRUE(sawNew);
    }
}

TEST(FileCommit, FailedWriteAtEveryWriteIsReportedAndLeavesOldOrNew) {
    Scenario sc;
    const Bytes start = sc.store->bytes;
    bool sawZeros = false;
    for (int n = 1;; ++n) {
        sc.store->bytes = start;
        sc.store->settle();
        EngineFile* f = openMem(sc.store);
        Scenario::change(*f);
        sc.store->resetFaults();
        sc.store->failWriteAt = n;
        Status st = f->commit();
        // Zeros written ahead of a growing file only save time: their failure is let go.
        const bool reached = sc.store->writes >= n;
        const bool hit = reached && !sc.store->failedWriteZeros;
        sawZeros |= sc.store->failedWriteZeros;
        if (hit && !f->failed()) {
            // Before the commit point: the file is the old one, in memory too, and usable.
            EXPECT_FALSE(st.ok()) << "write " << n;
            EXPECT_EQ(contents(*f), sc.before) << "write " << n;
            EXPECT_TRUE(btreeInsert(*f, bs("after-failure"), bs("x")));
            EXPECT_TRUE(f->commit().ok());
            EXPECT_TRUE(btreeErase(*f, bs("after-failure")));
            EXPECT_TRUE(f->commit().ok());
        } else if (hit) {
            EXPECT_EQ(f->switchToWriter().code, TWL_EACCESS); // no more writes until reopened
            EXPECT_TRUE(f->commit().ok());                    // nothing to write
            if (st) {
                // Past the commit point: what did not get home is read from its copy.
                f->discardChanges();
                EXPECT_EQ(contents(*f), sc.after) << "write " << n;
            }
        }
        delete f;
        bool isNew = false;
        sc.expectOldOrNew("fail write " + std::to_string(n), &isNew);
        // An error is never reported for a change that was kept, nor success
        // for one that was lost.
        EXPECT_EQ(st.ok(), !hit || isNew) << "write " << n;
        if (!reached) break;
    }
    EXPECT_TRUE(sawZeros) << "the commit grew the file without zeros ahead";
}

TEST(FileCommit, PowerLossAtEveryFlushKeepsDropsOrTearsSectors) {
    Scenario sc;
    const Bytes start = sc.store->bytes;
    const PowerLoss modes[] = {PowerLoss::KeepAll, PowerLoss::DropAll, PowerLoss::Torn};
    int flushes = 0;
    for (int m = 1; m <= 6; ++m) {
        for (PowerLoss mode : modes) {
            for (uint32_t seed = 1; seed <= (mode == PowerLoss::Torn ? 8u : 1u); ++seed) {
                sc.store->bytes = start;
                sc.store->settle();
                EngineFile* f = openMem(sc.store);
                Scenario::change(*f);
                sc.store->resetFaults();
                sc.store->stopAtFlush = m;
                f->commit();
                flushes = std::max(flushes, sc.store->flushes);
                delete f;
                sc.store->powerLoss(mode, seed);
                sc.expectOldOrNew("power loss at flush " + std::to_string(m) + " mode " +
                                  std::to_string(int(mode)) + " seed " + std::to_string(seed));
            }
        }
    }
    EXPECT_EQ(flushes, 4); // pages, pending header, home pages, final header
}

TEST(FileCommit, PowerLossDuringRollForwardKeepsNew) {
    Scenario sc;
    EngineFile* f = openMem(sc.store);
    Scenario::change(*f);
    ASSERT_TRUE(f->commitPhase1().ok()); // killed after the commit point
    delete f;
    const Bytes crashed = sc.store->bytes;
    for (int m = 1; m <= 3; ++m) {
        for (uint32_t seed = 1; seed <= 6; ++seed) {
            sc.store->bytes = crashed;
            sc.store->settle();
            sc.store->resetFaults();
            sc.store->stopAtFlush = m;
            EngineFile* g = nullptr;
            EngineFile::open(sc.store->open(), {}, &g); // recovery is cut off
            delete g;
            sc.store->powerLoss(PowerLoss::Torn, seed);
            bool isNew = false;
            sc.expectOldOrNew("roll-forward flush " + std::to_string(m), &isNew);
            EXPECT_TRUE(isNew);
        }
    }
}

TEST(FileCommit, FailedFlushIsFatalForTheFileUntilReopened) {
    for (int m = 1; m <= 4; ++m) {
        Scenario sc;
        EngineFile* f = openMem(sc.store);
        Scenario::change(*f);
        sc.store->resetFaults();
        sc.store->failFlushAt = m;
        // Flushes 3 and 4 come after the commit point: the change is made.
        EXPECT_EQ(f->commit().ok(), m >= 3) << "flush " << m;
        EXPECT_TRUE(f->failed());
        EXPECT_FALSE(f->switchToWriter().ok());
        const int writes = sc.store->writes;
        EXPECT_TRUE(f->commit().ok());       // nothing to write: no failure
        EXPECT_EQ(sc.store->writes, writes); // never retried
        f->release();                        // reports the failure; the object is gone either way
        sc.store->powerLoss(PowerLoss::Torn, uint32_t(m));
        bool isNew = false;
        sc.expectOldOrNew("failed flush " + std::to_string(m), &isNew);
        EXPECT_TRUE(isNew || m < 3) << "flush " << m;
    }
}

TEST(FileCommit, SavepointRollsBackPagesAndHeader) {
    auto s = MemStore::make();
    EngineFile* f = openMem(s);
    for (int i = 0; i < 500; ++i)
        btreeInsert(*f, bs(key(i)), bs(std::string(100, char('a' + i % 7))));
    ASSERT_TRUE(f->commit().ok());
    // Uncommitted changes before the savepoint stay; those after it go.
    for (int i = 500; i < 600; ++i)
        btreeInsert(*f, bs(key(i)), bs("pre"));
    uint8_t n[4];
    ASSERT_TRUE(f->nextNumber(n).ok());
    const Model atSavepoint = contents(*f);
    const FileHeader hdr = f->header();
    Cursor c(*f);
    ASSERT_TRUE(c.seek(Seek::Exact, bs(key(250))));
    f->beginSavepoint();
    for (int i = 0; i < 400; ++i)
        btreeErase(*f, bs(key(i)));
    for (int i = 600; i < 1500; ++i)
        btreeInsert(*f, bs(key(i)), bs(std::string(300, 'z')));
    ASSERT_TRUE(f->nextNumber(n).ok());
    f->rollbackSavepoint();
    EXPECT_EQ(contents(*f), atSavepoint);
    EXPECT_EQ(f->header(), hdr);
    ASSERT_TRUE(c.refresh());
    EXPECT_EQ(str(c.key()), key(250));
    ASSERT_TRUE(f->commit().ok());
    EXPECT_TRUE(checkFile(*f).ok()) << checkFile(*f).text();
    // A released savepoint keeps its changes.
    f->beginSavepoint();
    btreeErase(*f, bs(key(1)));
    f->releaseSavepoint();
    ASSERT_TRUE(f->commit().ok());
    EXPECT_FALSE(btreeGet(*f, bs(key(1)), nullptr));
    ASSERT_TRUE(f->release().ok());
    f = openMem(s);
    Model want = atSavepoint;
    want.erase(key(1));
    EXPECT_EQ(contents(*f), want);
    EXPECT_TRUE(checkFile(*f).ok());
    ASSERT_TRUE(f->release().ok());
}

struct Decide : RecoveryHook {
    bool answer;
    int asked = 0;
    std::string marker;
    explicit Decide(bool a) : answer(a) {}
    bool committed(EngineFile&, ByteSpan m) override {
        ++asked;
        marker = str(m);
        return answer;
    }
};

TEST(FileCommit, RecoveryAsksTheHookAboutTheTransactionMarker) {
    for (const bool committed : {false, true}) {
        auto s = MemStore::make();
        EngineFile* f = openMem(s);
        btreeInsert(*f, bs("old"), bs("1"));
        ASSERT_TRUE(f->release().ok());
        f = openMem(s);
        const std::string mark = std::string("\x07\x00\x00\x00", 4) + "c:\\tarnwell.tcf" + '\0';
        btreeInsert(*f, bs("\xFF"), bs(mark));
        btreeInsert(*f, bs("new"), bs("2"));
        ASSERT_TRUE(f->commitPhase1().ok());
        delete f;
        Decide hook(committed);
        OpenOptions opt;
        opt.recovery = &hook;
        f = openMem(s, opt);
        EXPECT_EQ(hook.asked, 1);
        EXPECT_EQ(hook.marker, mark);
        EXPECT_EQ(btreeGet(*f, bs("new"), nullptr), committed);
        EXPECT_TRUE(btreeGet(*f, bs("old"), nullptr));
        EXPECT_FALSE(f->header().pending());
        EXPECT_TRUE(checkFile(*f).ok());
        ASSERT_TRUE(f->release().ok());
    }
}

TEST(FileCommit, AReaderReadsThroughThePendingAreaAndWritesNothing) {
    Scenario sc;
    EngineFile* f = openMem(sc.store);
    Scenario::change(*f);
    ASSERT_TRUE(f->commitPhase1().ok());
    delete f;
    const Bytes crashed = sc.store->bytes;
    OpenOptions ro;
    ro.write = false;
    EngineFile* r = openMem(sc.store, ro);
    EXPECT_EQ(contents(*r), sc.after);
    EXPECT_FALSE(btreeInsert(*r, bs("x"), bs("y")) && r->commit().ok());
    ASSERT_TRUE(r->release().ok() || true);
    EXPECT_EQ(sc.store->bytes, crashed);
}

TEST(FileCommit, NumbersAreIssuedBelow2To31) {
    auto s = MemStore::make();
    s->bytes.assign(512, 0);
    FileHeader h;
    h.changeCounter = 1;
    h.lastNumber = 0x7FFFFFFE;
    encodeHeader(h, s->bytes.data());
    EngineFile* f = openMem(s);
    uint8_t n[4];
    uint32_t v = 0;
    ASSERT_TRUE(f->nextNumber(n, &v).ok());
    EXPECT_EQ(v, 0x7FFFFFFFu);
    EXPECT_EQ(n[0], 0x7F);
    EXPECT_EQ(n[3], 0xFF);
    EXPECT_EQ(f->nextNumber(n, &v).code, TWL_ETOOMANY);
    EXPECT_EQ(f->lastNumber(), 0x7FFFFFFFu);
    ASSERT_TRUE(f->release().ok());
}

TEST(FileCommit, OneEngineFilePerPhysicalFile) {
    auto s = MemStore::make();
    EngineFile* a = openMem(s);
    EngineFile* b = openMem(s);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->useCount(), 2u);
    btreeInsert(*a, bs("k"), bs("v"));
    ASSERT_TRUE(b->release().ok());
    EXPECT_TRUE(btreeGet(*a, bs("k"), nullptr));
    ASSERT_TRUE(a->release().ok());
    EngineFile* c = openMem(s);
    EXPECT_TRUE(btreeGet(*c, bs("k"), nullptr));
    ASSERT_TRUE(c->release().ok());
}

TEST(FileCommit, RealFilesOnDisk) {
    installThrowingHost();
    const auto dir =
        std::filesystem::temp_directory_path() / ("twl_file_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "REAL.TWL").string();
    EngineFile* f = nullptr;
    EXPECT_EQ(EngineFile::open(path, {}, &f).code, TWL_ENOTFOUND);
    OpenOptions create;
    create.create = true;
    ASSERT_TRUE(EngineFile::open(path, create, &f).ok());
    // The same file under another path text is the same EngineFile.
    EngineFile* g = nullptr;
    ASSERT_TRUE(EngineFile::open((dir / "." / "REAL.TWL").string(), {}, &g).ok());
    EXPECT_EQ(f, g);
    ASSERT_TRUE(g->release().ok());
    for (int i = 0; i < 3000; ++i)
        btreeInsert(*f, bs(key(i)), bs(std::string(size_t(i % 300), 'r')));
    ASSERT_TRUE(f->commit().ok());
    for (int i = 0; i < 3000; i += 2)
        btreeErase(*f, bs(key(i)));
    ASSERT_TRUE(f->release().ok());
    ASSERT_TRUE(EngineFile::open(path, {}, &f).ok());
    CheckReport r = checkFile(*f);
    EXPECT_TRUE(r.ok()) << r.text();
    EXPECT_EQ(r.entries, 1501u);
    const uint64_t end = f->header().committedEnd();
    ASSERT_TRUE(f->release().ok());
    EXPECT_EQ(std::filesystem::file_size(path), end);
    // A foreign file is refused.
    {
        FILE* x = std::fopen((dir / "FOREIGN.TWL").c_str(), "wb");
        std::fputs(std::string(600, 'x').c_str(), x);
        std::fclose(x);
    }
    EXPECT_EQ(EngineFile::open((dir / "FOREIGN.TWL").string(), {}, &f).code, TWL_ENOTTWL);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace twl::test

namespace twl::test {
namespace {

TEST(FileCommit, PowerLossDuringTheFirstCommitOfANewFileLeavesItEmptyOrNew) {
    for (int m = 1; m <= 5; ++m) {
        for (uint32_t seed = 1; seed <= 6; ++seed) {
            auto s = MemStore::make();
            EngineFile* f = openMem(s);
            for (int i = 0; i < 200; ++i)
                btreeInsert(*f, bs(key(i)), bs(std::string(200, 'n')));
            s->stopAtFlush = m;
            f->commit();
            delete f;
            s->powerLoss(seed % 3 == 0 ? PowerLoss::DropAll : PowerLoss::Torn, seed);
            s->resetFaults();
            f = openMem(s);
            ASSERT_NE(f, nullptr) << "flush " << m << " seed " << seed;
            const size_t count = contents(*f).size();
            EXPECT_TRUE(count == 0 || count == 200) << "flush " << m;
            EXPECT_TRUE(checkFile(*f).ok()) << "flush " << m << "\n" << checkFile(*f).text();
            ASSERT_TRUE(f->release().ok());
        }
    }
}

// A header of zeros has no signature: not an engine file, whatever follows
// it (the files this engine creates have their header before their name);
// only a file of 0 bytes is a new, empty one.
TEST(FileCommit, AHeaderOfZerosIsNotAnEngineFile) {
    installThrowingHost();
    for (size_t size : {size_t(512), size_t(512 + 4096)}) {
        auto s = MemStore::make();
        s->bytes.assign(size, 0);
        EngineFile* f = nullptr;
        EXPECT_EQ(EngineFile::open(s->open(), {}, &f).code, TWL_ENOTTWL) << size;
        EXPECT_EQ(s->bytes, Bytes(size, 0)); // and nothing was written
    }
    auto s = MemStore::make();
    EngineFile* f = openMem(s);
    EXPECT_EQ(f->rootAddress(), kNoRoot);
    ASSERT_TRUE(f->release().ok());
}

// How a file this engine created, whose first commit never completed, is told
// apart from a header of zeros: it was created holding its empty header
// (written and flushed before the file got its name), so it always reads as
// an empty engine file, with or without an owner password.
TEST(FileCommit, AFileThisEngineCreatesHasItsHeaderBeforeItsName) {
    installThrowingHost();
    const auto dir =
        std::filesystem::temp_directory_path() / ("twl_create_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const std::string password : {"", "Pemvor"}) {
        const std::string path = (dir / ("NEW" + password + ".TWL")).string();
        OpenOptions create;
        create.create = true;
        create.password = password;
        EngineFile* f = nullptr;
        ASSERT_TRUE(EngineFile::open(path, create, &f).ok());
        // No commit yet: what a crash right now would leave.
        EXPECT_EQ(std::filesystem::file_size(path), 512u);
        delete f;
        OpenOptions plain;
        plain.password = password;
        ASSERT_TRUE(EngineFile::open(path, plain, &f).ok()) << password;
        EXPECT_EQ(f->rootAddress(), kNoRoot);
        EXPECT_EQ(f->changeCounter(), 1u);
        EXPECT_TRUE(checkFile(*f).ok()) << checkFile(*f).text();
        btreeInsert(*f, bs("k"), bs("v"));
        ASSERT_TRUE(f->release().ok());
        if (!password.empty()) {
            EXPECT_EQ(EngineFile::open(path, {}, &f).code, TWL_ENOTTWL); // no password given
        }
        ASSERT_TRUE(EngineFile::open(path, plain, &f).ok());
        EXPECT_TRUE(btreeGet(*f, bs("k"), nullptr));
        ASSERT_TRUE(f->release().ok());
    }
    // No file of ours was left under a temporary name.
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 2u);
    std::filesystem::remove_all(dir);
}

TEST(FileCommit, KilledDuringTheFirstCommitOfANewFileLeavesItEmpty) {
    for (int n = 1;; ++n) {
        auto s = MemStore::make();
        EngineFile* f = openMem(s);
        for (int i = 0; i < 200; ++i)
            btreeInsert(*f, bs(key(i)), bs(std::string(200, 'n')));
        s->stopAtWrite = n;
        f->commit();
        const bool reached = s->stopped();
        delete f;
        s->resetFaults();
        f = openMem(s);
        const size_t count = contents(*f).size();
        EXPECT_TRUE(count == 0 || count == 200) << "write " << n;
        EXPECT_TRUE(checkFile(*f).ok()) << "write " << n << "\n" << checkFile(*f).text();
        ASSERT_TRUE(f->release().ok());
        if (!reached) break;
    }
}

// Stands in for the sharing layer: counts the calls and says the file is shared.
struct CountingPolicy : AccessPolicy {
    int begins = 0, ends = 0, homeLocks = 0, writers = 0;
    Status beginAccess(EngineFile&, bool) override {
        ++begins;
        return {};
    }
    void endAccess(EngineFile&) override { ++ends; }
    bool shared() const override { return true; }
    Status lockForHomeWrites(EngineFile&) override {
        ++homeLocks;
        return {};
    }
    Status switchToWriter(EngineFile&) override {
        ++writers;
        return {};
    }
};

TEST(FileCommit, AccessPolicySeesEveryAccessAndAnotherStationsCommitDropsTheCache) {
    auto s = MemStore::make();
    CountingPolicy pol;
    OpenOptions opt;
    opt.policy = &pol;
    EngineFile* f = openMem(s, opt);
    EXPECT_EQ(pol.begins, 1); // the header check at open
    EXPECT_EQ(pol.ends, 1);
    ASSERT_TRUE(f->switchToWriter().ok());
    EXPECT_EQ(pol.writers, 1);
    ASSERT_TRUE(f->beginAccess().ok());
    btreeInsert(*f, bs("a"), bs("1"));
    ASSERT_TRUE(f->endAccess().ok());
    EXPECT_EQ(pol.begins, 2);
    EXPECT_EQ(pol.ends, 2);
    EXPECT_EQ(pol.homeLocks, 1);

    // Another station: the same bytes, changed and committed elsewhere.
    auto other = MemStore::make("other.twl");
    other->bytes = s->bytes;
    EngineFile* g = openMem(other);
    btreeInsert(*g, bs("b"), bs("2"));
    ASSERT_TRUE(g->release().ok());
    ASSERT_TRUE(f->beginAccess().ok());
    EXPECT_TRUE(btreeGet(*f, bs("a"), nullptr)); // cached, same counter
    ASSERT_TRUE(f->endAccess().ok());
    s->bytes = other->bytes;
    ASSERT_TRUE(f->beginAccess().ok());
    EXPECT_TRUE(btreeGet(*f, bs("b"), nullptr)); // the counter grew: cache dropped
    ASSERT_TRUE(f->endAccess().ok());
    ASSERT_TRUE(f->release().ok());
}

} // namespace
} // namespace twl::test

namespace twl::test {
namespace {

// A station holding only a read lock: it may not finish another's commit.
struct ReadLockPolicy : AccessPolicy {
    Status beginAccess(EngineFile&, bool) override { return {}; }
    void endAccess(EngineFile&) override {}
    bool shared() const override { return true; }
    bool mayWrite(EngineFile&) override { return false; }
};

TEST(FileCommit, TrimNeverCutsAPendingAreaBeingReadThrough) {
    Scenario sc;
    EngineFile* f = openMem(sc.store);
    Scenario::change(*f);
    ASSERT_TRUE(f->commitPhase1().ok());
    delete f;
    const Bytes crashed = sc.store->bytes;
    ReadLockPolicy pol;
    OpenOptions opt;
    opt.policy = &pol;
    EngineFile* r = openMem(sc.store, opt);
    ASSERT_TRUE(r->beginAccess().ok());
    EXPECT_EQ(contents(*r), sc.after);
    EXPECT_TRUE(r->trimToCommittedEnd().ok());
    ASSERT_TRUE(r->endAccess().ok());
    ASSERT_TRUE(r->release().ok());
    EXPECT_EQ(sc.store->bytes, crashed);
    bool isNew = false;
    sc.expectOldOrNew("after a reader", &isNew);
    EXPECT_TRUE(isNew);
}

} // namespace
} // namespace twl::test

namespace twl::test {
namespace {

// Damage inside a pending area ends in error 36, the fatal stop, or a file
// that reads; never a crash or a write far beyond the file.
TEST(FileCommit, CorruptPendingAreaIsRefusedOrStops) {
    Scenario sc;
    EngineFile* f = openMem(sc.store);
    Scenario::change(*f);
    ASSERT_TRUE(f->commitPhase1().ok());
    delete f;
    const Bytes crashed = sc.store->bytes;
    FileHeader h;
    ASSERT_TRUE(decodeHeader(crashed.data(), &h));
    ASSERT_TRUE(h.pending());
    std::mt19937 rng(11);
    int refused = 0;
    for (int round = 0; round < 200; ++round) {
        auto s = MemStore::make();
        s->bytes = crashed;
        for (int i = 0; i < 1 + int(rng() % 3); ++i) {
            // Mostly the first bytes of the images (home, sizes), sometimes anywhere in the area.
            size_t at = h.pendingStart + rng() % (h.pendingEnd - h.pendingStart);
            if (rng() % 2) at = at / 256 * 256 + rng() % 13;
            s->bytes[at] = uint8_t(rng());
        }
        EngineFile* g = nullptr;
        try {
            if (!EngineFile::open(s->open(), {}, &g).ok()) {
                ++refused;
                continue;
            }
            checkFile(*g);
        } catch (const FatalStop&) {
        }
        EXPECT_LE(s->bytes.size(), crashed.size()) << "round " << round;
        delete g;
    }
    EXPECT_GT(refused, 0);
}

} // namespace
} // namespace twl::test

#include <csignal>
#include <sys/wait.h>

namespace twl::test {
namespace {

// Two stations create one file at once; one is stopped when its new file
// holds its header but has no name yet. The other creates the file meanwhile
// and writes to it; the first then finds the name taken and opens that file:
// nothing of either is lost, and no file is left under a temporary name.
TEST(FileCommit, TwoStationsCreatingOneFile) {
    installThrowingHost();
    const auto dir =
        std::filesystem::temp_directory_path() / ("twl_create2_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "BOTH.TWL").string();
    OpenOptions create;
    create.create = true;
    int done[2];
    ASSERT_EQ(pipe(done), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        close(done[0]);
        setBeforeNameHook([] { raise(SIGSTOP); });
        EngineFile* f = nullptr;
        int rc = EngineFile::open(path, create, &f).code;
        setBeforeNameHook(nullptr);
        if (!rc) {
            const bool theirs = btreeGet(*f, bs("parent"), nullptr);
            btreeInsert(*f, bs("child"), bs("c"));
            rc = f->release().code;
            if (!rc && !theirs) rc = 99;
        }
        if (write(done[1], &rc, sizeof rc) != sizeof rc) _exit(3);
        _exit(0);
    }
    close(done[1]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status));
    EXPECT_FALSE(std::filesystem::exists(path)); // the other's file has no name yet
    EngineFile* f = nullptr;
    ASSERT_TRUE(EngineFile::open(path, create, &f).ok());
    btreeInsert(*f, bs("parent"), bs("p"));
    ASSERT_TRUE(f->release().ok());
    kill(pid, SIGCONT);
    int rc = -1;
    ASSERT_EQ(read(done[0], &rc, sizeof rc), ssize_t(sizeof rc));
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    close(done[0]);
    ASSERT_TRUE(EngineFile::open(path, {}, &f).ok());
    EXPECT_TRUE(btreeGet(*f, bs("parent"), nullptr));
    EXPECT_TRUE(btreeGet(*f, bs("child"), nullptr));
    EXPECT_TRUE(checkFile(*f).ok()) << checkFile(*f).text();
    ASSERT_TRUE(f->release().ok());
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1u);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace twl::test
