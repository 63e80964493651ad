// Page splits, removal of emptied pages, size-block moves, compaction and
// the cache's trim rule.
#include "file_support.h"

#include <random>

namespace twl::test {
namespace {

std::string key(int i) {
    char b[16];
    std::snprintf(b, sizeof b, "k%06d", i);
    return b;
}

// Incompressible bytes, so that page sizes are what the entries say.
std::string noise(size_t n, uint32_t seed) {
    std::mt19937 r(seed);
    std::string s(n, 0);
    for (auto& c : s)
        c = char(r());
    return s;
}

uint8_t rootLevel(EngineFile& f) {
    return f.rootPage(false)->level;
}

Page* leafOf(EngineFile& f, const std::string& k) {
    Cursor c(f);
    EXPECT_TRUE(c.seek(Seek::Exact, bs(k)));
    return c.page_;
}

TEST(BtreeSplit, SplitLimits) {
    struct Case {
        size_t entryBytes; // key + data
        int entries;       // besides the minimum
        bool splits;
    };
    const std::vector<Case> cases = {
        {200, 19, false}, // 20 entries, estimate 3913
        {200, 20, true},  // 21 entries, estimate 4118: more than 20 and above 4096
        {210, 19, false}, // 20 entries, estimate 4103: above 4096 but only 20 entries
        {5000, 3, false}, // estimate 15033
        {5000, 4, true},  // above 15094
    };
    for (const Case& c : cases) {
        auto s = MemStore::make();
        EngineFile* f = openMem(s);
        for (int i = 0; i < c.entries; ++i)
            ASSERT_TRUE(btreeInsert(*f, bs(key(i)), bs(noise(c.entryBytes - 7, uint32_t(i)))));
        EXPECT_EQ(rootLevel(*f) > 0, c.splits) << c.entryBytes << " x " << c.entries;
        ASSERT_TRUE(f->commit().ok());
        CheckReport r = checkFile(*f);
        EXPECT_TRUE(r.ok()) << r.text();
        EXPECT_EQ(r.pages, c.splits ? 3u : 1u);
        ASSERT_TRUE(f->release().ok());
    }
}

TEST(BtreeSplit, AnEntryTooLargeForAPageIsTheFatalStop) {
    auto s = MemStore::make();
    EngineFile* f = openMem(s);
    EXPECT_THROW(btreeInsert(*f, bs("k"), bs(std::string(kMaxTreeRecord, 'x'))), FatalStop);
    delete f;
    f = openMem(s);
    // The largest allowed one fits a leaf of its own.
    ASSERT_TRUE(btreeInsert(*f, bs("k"), bs(noise(kMaxTreeRecord - 1, 3))));
    ASSERT_TRUE(btreeInsert(*f, bs("j"), bs(noise(kMaxTreeRecord - 1, 4))));
    ASSERT_TRUE(f->commit().ok());
    EXPECT_TRUE(checkFile(*f).ok()) << checkFile(*f).text();
    ASSERT_TRUE(f->release().ok());
}

TEST(BtreeSplit, EmptiedPagesLeaveTheTreeAndTheFileShrinks) {
    auto s = MemStore::make();
    EngineFile* f = openMem(s);
    for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE(btreeInsert(*f, bs(key(i)), bs(noise(150, uint32_t(i)))));
    ASSERT_TRUE(f->commit().ok());
    CheckReport before = checkFile(*f);
    ASSERT_TRUE(before.ok()) << before.text();
    const uint64_t endBefore = f->header().committedEnd();
    for (int i = 100; i < 1900; ++i)
        ASSERT_TRUE(btreeErase(*f, bs(key(i))));
    ASSERT_TRUE(f->commit().ok());
    CheckReport after = checkFile(*f);
    ASSERT_TRUE(after.ok()) << after.text();
    EXPECT_EQ(after.entries, 201u);
    EXPECT_LT(after.pages * 5, before.pages);
    EXPECT_LT(f->header().committedEnd() * 4, endBefore);
    // The first entry of a page went: its index entry follows the new first key.
    ASSERT_TRUE(btreeErase(*f, bs(key(1900))));
    ASSERT_TRUE(f->commit().ok());
    EXPECT_TRUE(checkFile(*f).ok()) << checkFile(*f).text();
    Cursor c(*f);
    ASSERT_TRUE(c.seek(Seek::Next, bs(key(99))));
    EXPECT_EQ(str(c.key()), key(1901));
    ASSERT_TRUE(c.previous());
    EXPECT_EQ(str(c.key()), key(99));
    const uint64_t committedEnd = f->header().committedEnd();
    ASSERT_TRUE(f->release().ok());
    EXPECT_EQ(s->bytes.size(), committedEnd); // trimmed at close
}

// Compaction leaves no gap in front of a block that a page of it could fill.
void expectCompact(const FileHeader& h) {
    for (uint32_t k = 2; k <= 59; ++k)
        if (h.end[k] > h.first[k]) {
            EXPECT_LT(h.first[k] - h.end[k - 1], k) << "block " << k;
        }
}

TEST(BtreeSplit, ShrinkingAPageFromClass3To2MovesTheLastClass3PageIntoItsSlot) {
    auto s = MemStore::make();
    EngineFile* f = openMem(s);
    // Leaves of one big entry (two per page at most) ...
    const int n = 12;
    for (int i = 0; i < n; ++i)
        ASSERT_TRUE(btreeInsert(*f, bs(key(i * 2)), bs(noise(7000, uint32_t(i)))));
    ASSERT_TRUE(f->commit().ok());
    // ... each given a small entry of 3 units, then the big ones go.
    for (int i = 0; i < n; ++i)
        ASSERT_TRUE(btreeInsert(*f, bs(key(i * 2 + 1)), bs(noise(600, uint32_t(100 + i)))));
    for (int i = 0; i < n; ++i)
        ASSERT_TRUE(btreeErase(*f, bs(key(i * 2))));
    ASSERT_TRUE(f->commit().ok());
    ASSERT_TRUE(checkFile(*f).ok()) << checkFile(*f).text();
    const FileHeader h = f->header();
    ASSERT_GE((h.end[3] - h.first[3]) / 3, 4u);
    expectCompact(h);
    // P: a class-3 leaf that is neither first nor last of its block; L: the last one.
    std::string pKey, lKey;
    uint32_t pSlot = 0;
    for (int i = 0; i < n; ++i) {
        const std::string k = key(i * 2 + 1);
        Page* leaf = leafOf(*f, k);
        const uint32_t a = uint32_t(leaf->address);
        if (a == h.end[3] - 3) lKey = k;
        if (pKey.empty() && a > h.first[3] && a < h.end[3] - 3 && leaf->count() == 1) {
            pKey = k;
            pSlot = a;
        }
    }
    ASSERT_FALSE(pKey.empty());
    ASSERT_FALSE(lKey.empty());
    // P keeps one entry, of 2 units.
    ASSERT_TRUE(btreeInsert(*f, bs(pKey + "b"), bs(noise(300, 9))));
    ASSERT_TRUE(btreeErase(*f, bs(pKey)));
    pKey += "b";
    ASSERT_TRUE(f->commit().ok());
    ASSERT_TRUE(checkFile(*f).ok()) << checkFile(*f).text();
    EXPECT_EQ(uint32_t(leafOf(*f, lKey)->address), pSlot);
    EXPECT_EQ(f->header().blockOf(uint32_t(leafOf(*f, pKey)->address)), 2);
    EXPECT_EQ(f->header().end[3] - f->header().first[3], h.end[3] - h.first[3] - 3);
    expectCompact(f->header());
    ASSERT_TRUE(f->release().ok());
    f = openMem(s);
    EXPECT_TRUE(checkFile(*f).ok());
    Bytes d;
    ASSERT_TRUE(btreeGet(*f, bs(lKey), &d));
    EXPECT_EQ(d.size(), 600u);
    ASSERT_TRUE(f->release().ok());
}

TEST(BtreeSplit, CompactionAfterRandomGrowthAndShrink) {
    auto s = MemStore::make();
    EngineFile* f = openMem(s);
    std::mt19937 rng(5);
    std::vector<int> live;
    for (int round = 0; round < 6; ++round) {
        for (int i = 0; i < 400; ++i) {
            const int k = int(rng() % 5000);
            if (btreeInsert(*f, bs(key(k)), bs(noise(rng() % 900, rng())))) live.push_back(k);
        }
        std::shuffle(live.begin(), live.end(), rng);
        for (int i = 0; i < 250 && !live.empty(); ++i) {
            ASSERT_TRUE(btreeErase(*f, bs(key(live.back()))));
            live.pop_back();
        }
        ASSERT_TRUE(f->commit().ok());
        CheckReport r = checkFile(*f);
        ASSERT_TRUE(r.ok()) << r.text();
        ASSERT_EQ(r.entries, live.size() + 1);
        expectCompact(f->header());
    }
    ASSERT_TRUE(f->release().ok());
}

TEST(BtreeSplit, CacheTrimKeepsAtMost100CleanPagesAndCursorsSurviveEviction) {
    auto s = MemStore::make();
    EngineFile* f = openMem(s);
    for (int i = 0; i < 6000; ++i)
        ASSERT_TRUE(btreeInsert(*f, bs(key(i)), bs(noise(400, uint32_t(i)))));
    ASSERT_TRUE(f->commit().ok());
    CheckReport r = checkFile(*f);
    ASSERT_TRUE(r.ok());
    ASSERT_GT(r.pages, 150u);
    f->dropCache();
    Cursor held(*f);
    ASSERT_TRUE(held.seek(Seek::Exact, bs(key(10))));
    // A full scan loads every leaf; the clean list never passes 100.
    Cursor c(*f);
    int n = 0;
    uint32_t most = 0;
    for (bool ok = c.first(); ok; ok = c.next()) {
        ++n;
        most = std::max(most, f->cacheStats().clean);
    }
    EXPECT_EQ(n, 6000);
    EXPECT_LE(most, 100u);
    EXPECT_GE(f->cacheStats().clean, 20u);
    EXPECT_GT(f->cacheStats().evictions, 50u);
    // The held cursor's page went; it finds its place again from its copy.
    EXPECT_EQ(held.page_, nullptr);
    ASSERT_TRUE(held.refresh());
    ASSERT_TRUE(held.next());
    EXPECT_EQ(str(held.key()), key(11));
    ASSERT_TRUE(f->release().ok());
}

} // namespace
} // namespace twl::test
