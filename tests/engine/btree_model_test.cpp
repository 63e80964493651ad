// The B-tree against std::map: random inserts, deletes, searches and cursor
// steps, with commits, closes and reopens, each round ending in checkFile.
#include "file_support.h"

#include <map>
#include <random>

namespace twl::test {
namespace {

struct Model {
    std::mt19937 rng{12345};
    std::map<std::string, std::string> m;

    std::string key() {
        // Shared prefixes (table id + kind) and varying lengths, as TreeRecords have.
        std::string k;
        k += char(1 + rng() % 3);
        k += char(0xF0 + rng() % 4);
        const int n = int(rng() % 12);
        for (int i = 0; i < n; ++i)
            k += char(rng() % 6 == 0 ? 0 : rng() % 256);
        return k;
    }
    std::string data() {
        const int n = int(rng() % 4 == 0 ? rng() % 3000 : rng() % 60);
        std::string d(size_t(n), char(rng() % 256));
        for (auto& c : d)
            if (rng() % 3) c = char(rng() % 256);
        return d;
    }
};

void expectSame(EngineFile& f, const std::map<std::string, std::string>& m) {
    // Forward and backward walks give the model's entries.
    Cursor c(f);
    auto it = m.begin();
    for (bool ok = c.first(); ok; ok = c.next(), ++it) {
        ASSERT_NE(it, m.end());
        ASSERT_EQ(str(c.key()), it->first);
        ASSERT_EQ(str(c.data()), it->second);
    }
    ASSERT_EQ(it, m.end());
    auto rit = m.rbegin();
    for (bool ok = c.last(); ok; ok = c.previous(), ++rit) {
        ASSERT_NE(rit, m.rend());
        ASSERT_EQ(str(c.key()), rit->first);
    }
    ASSERT_EQ(rit, m.rend());
}

TEST(BtreeModel, RandomOperationsMatchAMapAcrossCommitsAndReopens) {
    auto store = MemStore::make();
    EngineFile* f = openMem(store);
    Model md;
    uint32_t maxPages = 0;
    for (int round = 0; round < 15; ++round) {
        // Some rounds run inside a savepoint that is rolled back or kept.
        const int sp = int(md.rng() % 3); // 0 none, 1 rolled back, 2 released
        const auto saved = md.m;
        if (sp) f->beginSavepoint();
        Cursor hint(*f);
        for (int op = 0; op < 1000; ++op) {
            const int what = int(md.rng() % 10);
            if (what < 5) {
                const std::string k = md.key(), d = md.data();
                const bool fresh = !md.m.count(k);
                ASSERT_EQ(btreeInsert(*f, bs(k), bs(d), what == 0 ? &hint : nullptr), fresh);
                if (fresh) md.m[k] = d;
                if (what == 1) hint.seek(Seek::Exact, bs(k));
            } else if (what < 8 && !md.m.empty()) {
                auto it = md.m.lower_bound(md.key());
                if (it == md.m.end()) it = md.m.begin();
                ASSERT_TRUE(btreeErase(*f, bs(it->first)));
                md.m.erase(it);
            } else {
                const std::string k = md.key();
                Cursor c(*f);
                auto lo = md.m.upper_bound(k);
                ASSERT_EQ(c.seek(Seek::Next, bs(k)), lo != md.m.end());
                if (lo != md.m.end()) {
                    ASSERT_EQ(str(c.key()), lo->first);
                }
                auto lb = md.m.lower_bound(k);
                const bool hasPrev = lb != md.m.begin();
                ASSERT_EQ(c.seek(Seek::Previous, bs(k)), hasPrev);
                if (hasPrev) {
                    ASSERT_EQ(str(c.key()), std::prev(lb)->first);
                }
                Bytes d;
                const bool found = md.m.count(k);
                ASSERT_EQ(btreeGet(*f, bs(k), &d), found);
                // A step from a found entry is its map neighbour.
                if (hasPrev && c.next()) {
                    ASSERT_EQ(str(c.key()), lb == md.m.end() ? "" : lb->first);
                }
            }
            if (op % 97 == 0 && !sp) {
                ASSERT_TRUE(f->commit().ok());
            }
        }
        if (sp == 1) {
            f->rollbackSavepoint();
            md.m = saved;
        } else if (sp == 2) {
            f->releaseSavepoint();
        }
        ASSERT_TRUE(f->commit().ok());
        expectSame(*f, md.m);
        CheckReport r = checkFile(*f);
        ASSERT_TRUE(r.ok()) << "round " << round << "\n" << r.text();
        ASSERT_EQ(r.entries, md.m.size() + 1);
        maxPages = std::max(maxPages, r.pages);
        if (round % 3 == 2) {
            ASSERT_TRUE(f->release().ok());
            f = openMem(store);
            expectSame(*f, md.m);
        }
    }
    // Large enough that the cache trims and cursors lose their pages.
    EXPECT_GT(maxPages, 120u);
    EXPECT_GT(f->cacheStats().evictions, 0u);
    ASSERT_TRUE(f->release().ok());
}

} // namespace
} // namespace twl::test

namespace twl::test {
namespace {

TEST(BtreeCursor, EndsAndTheHiddenMinimum) {
    auto s = MemStore::make();
    EngineFile* f = openMem(s);
    Cursor c(*f);
    // No tree yet: nothing anywhere, and reading creates no page.
    EXPECT_FALSE(c.first());
    EXPECT_FALSE(c.last());
    EXPECT_FALSE(c.seek(Seek::AtOrAfter, bs("a")));
    EXPECT_FALSE(f->dirty());
    ASSERT_TRUE(btreeInsert(*f, bs("b"), bs("1")));
    ASSERT_TRUE(btreeInsert(*f, bs("d"), bs("2")));
    EXPECT_FALSE(btreeInsert(*f, bs("b"), bs("other"))); // key parts are unique
    EXPECT_FALSE(btreeErase(*f, bs("c")));
    EXPECT_FALSE(btreeErase(*f, bs(""))); // the minimum stays
    struct Case {
        Seek how;
        std::string key;
        const char* found; // null: none
    };
    const Case cases[] = {
        {Seek::Exact, "b", "b"},        {Seek::Exact, "c", nullptr},
        {Seek::Exact, "", nullptr},     {Seek::Next, "", "b"},
        {Seek::Next, "b", "d"},         {Seek::Next, "d", nullptr},
        {Seek::Previous, "b", nullptr}, {Seek::Previous, "c", "b"},
        {Seek::Previous, "zz", "d"},    {Seek::AtOrAfter, "b", "b"},
        {Seek::AtOrAfter, "bb", "d"},   {Seek::Previous, "", nullptr},
        {Seek::Next, "a\xff", "b"},     {Seek::Previous, std::string("b\0", 2), "b"},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(c.seek(k.how, bs(k.key)), k.found != nullptr) << int(k.how) << " " << k.key;
        if (k.found) {
            EXPECT_EQ(str(c.key()), k.found) << int(k.how) << " " << k.key;
        }
    }
    // Stepping past either end fails and stays on the entry.
    ASSERT_TRUE(c.first());
    EXPECT_FALSE(c.previous());
    EXPECT_EQ(str(c.key()), "b");
    ASSERT_TRUE(c.last());
    EXPECT_FALSE(c.next());
    EXPECT_EQ(str(c.key()), "d");
    EXPECT_EQ(str(c.data()), "2");
    // A cursor whose entry was deleted steps from where it was.
    ASSERT_TRUE(btreeInsert(*f, bs("c"), bs("3")));
    ASSERT_TRUE(c.seek(Seek::Exact, bs("c")));
    ASSERT_TRUE(btreeErase(*f, bs("c")));
    EXPECT_FALSE(c.refresh());
    ASSERT_TRUE(c.seek(Seek::Exact, bs("b")));
    ASSERT_TRUE(btreeErase(*f, bs("b")));
    ASSERT_TRUE(c.next());
    EXPECT_EQ(str(c.key()), "d");
    ASSERT_TRUE(f->release().ok());
}

} // namespace
} // namespace twl::test
