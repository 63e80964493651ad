// In-place replacement of an entry's data: cursors, savepoints, commit.
#include "file_support.h"

namespace twl::test {
namespace {

// Checks in-place changes to B-tree entries on a memory store: replacing data of equal length,
// editing it through a callback, and inserting a key that is already there. The tests commit
// first, so the count of dirty pages shows whether a later call touched a page. Two of them then
// reopen the same store to show that the change reached it. Numbers are zero-padded in the keys,
// so 200 gives u00200 and byte order follows number order.
std::string key(int i) {
    char b[16];
    std::snprintf(b, sizeof b, "u%05d", i);
    return b;
}

std::string dataOf(EngineFile& f, const std::string& k) {
    Bytes d;
    EXPECT_TRUE(btreeGet(f, bs(k), &d));
    return std::string(d.begin(), d.end());
}

TEST(BtreeUpdate, ReplacesDataOfTheSameLengthOnly) {
    auto s = MemStore::make();
    EngineFile* f = openMem(s);
    for (int i = 0; i < 400; ++i) // several leaves
        ASSERT_TRUE(btreeInsert(*f, bs(key(i)), bs(std::string(120, char('a' + i % 26)))));
    ASSERT_TRUE(f->commit().ok());
    // Taken after the commit, so that the three refused updates below can be shown to dirty no
    // further page.
    const uint32_t before = f->dirtyPages();

    Cursor c(*f);
    ASSERT_TRUE(c.seek(Seek::Exact, bs(key(200))));
    const std::string fresh(120, '#');
    EXPECT_FALSE(btreeUpdate(*f, bs(key(200)), bs(std::string(121, '#')))); // other length
    EXPECT_FALSE(btreeUpdate(*f, bs("u99999"), bs(fresh)));                 // no such entry
    EXPECT_FALSE(btreeUpdate(*f, bs(""), {}));                              // the minimum
    EXPECT_EQ(f->dirtyPages(), before);

    f->beginSavepoint();
    ASSERT_TRUE(btreeUpdate(*f, bs(key(200)), bs(fresh)));
    // Data of equal length needs no other entry moved, so a single page changes.
    EXPECT_EQ(f->dirtyPages(), before + 1);
    EXPECT_EQ(str(c.data()), fresh); // a cursor on the entry sees the new data
    EXPECT_EQ(dataOf(*f, key(200)), fresh);
    f->rollbackSavepoint();
    // 200 % 26 is 18, so the data from before the savepoint is 120 times 's'.
    EXPECT_EQ(dataOf(*f, key(200)), std::string(120, char('a' + 200 % 26)));

    ASSERT_TRUE(btreeUpdate(*f, bs(key(7)), bs(fresh)));
    // The cursor kept its place on u00200 through the rollback and an update elsewhere, so the
    // next entry is u00201.
    ASSERT_TRUE(c.next());
    EXPECT_EQ(str(c.key()), key(201));
    ASSERT_TRUE(f->commit().ok());
    CheckReport r = checkFile(*f);
    EXPECT_TRUE(r.ok()) << r.text();
    c.clear();
    ASSERT_TRUE(f->release().ok());

    f = openMem(s);
    EXPECT_EQ(dataOf(*f, key(7)), fresh);
    EXPECT_EQ(dataOf(*f, key(8)), std::string(120, char('a' + 8)));
    // The 400 inserted entries plus the minimum, whose key is empty.
    EXPECT_EQ(btreeCount(*f), 401u);
    ASSERT_TRUE(f->release().ok());
}

TEST(BtreeUpdate, EditChangesThePageOnlyWhenTheDataChanged) {
    auto s = MemStore::make();
    EngineFile* f = openMem(s);
    ASSERT_TRUE(btreeInsert(*f, bs("stats"), bs(std::string(8, '\0'))));
    ASSERT_TRUE(btreeInsert(*f, bs("big"), bs(std::string(300, 'b'))));
    ASSERT_TRUE(f->commit().ok());
    Cursor c(*f);
    ASSERT_TRUE(c.seek(Seek::Exact, bs("stats")));

    // The result of btreeEdit says whether the entry was found, that of the callback whether it
    // changed the data. False from the callback must leave the page clean.
    EXPECT_TRUE(btreeEdit(*f, bs("stats"), [](std::span<uint8_t> d) {
        EXPECT_EQ(d.size(), 8u);
        return false;
    }));
    EXPECT_EQ(f->dirtyPages(), 0u);
    EXPECT_FALSE(btreeEdit(*f, bs("none"), [](std::span<uint8_t>) { return true; }));
    EXPECT_EQ(f->dirtyPages(), 0u);

    EXPECT_TRUE(btreeEdit(*f, bs("stats"), [](std::span<uint8_t> d) {
        d[0] = 7;
        return true;
    }));
    EXPECT_TRUE(btreeEdit(*f, bs("big"), [](std::span<uint8_t> d) { // beyond the small buffer
        d[299] = 'z';
        return true;
    }));
    // Both entries lie on one page, so two edits dirty it once.
    EXPECT_EQ(f->dirtyPages(), 1u);
    EXPECT_EQ(c.data()[0], 7);
    ASSERT_TRUE(f->commit().ok());
    c.clear();
    ASSERT_TRUE(f->release().ok());
    f = openMem(s);
    EXPECT_EQ(dataOf(*f, "stats"), std::string(1, '\7') + std::string(7, '\0'));
    EXPECT_EQ(dataOf(*f, "big"), std::string(299, 'b') + "z");
    ASSERT_TRUE(f->release().ok());
}

TEST(BtreeUpdate, InsertOfAPresentKeyChangesNothingOnCleanOrChangedPages) {
    auto s = MemStore::make();
    EngineFile* f = openMem(s);
    ASSERT_TRUE(btreeInsert(*f, bs("a"), bs("1")));
    ASSERT_TRUE(f->commit().ok());
    EXPECT_FALSE(btreeInsert(*f, bs("a"), bs("2"))); // clean page
    EXPECT_EQ(f->dirtyPages(), 0u);
    ASSERT_TRUE(btreeInsert(*f, bs("b"), bs("1")));
    EXPECT_FALSE(btreeInsert(*f, bs("b"), bs("2"))); // changed page
    f->beginSavepoint();
    ASSERT_TRUE(btreeInsert(*f, bs("c"), bs("1")));
    EXPECT_FALSE(btreeInsert(*f, bs("c"), bs("2"))); // changed within the savepoint
    // This takes back c alone: b was inserted before the savepoint began and has to stay.
    f->rollbackSavepoint();
    EXPECT_FALSE(btreeGet(*f, bs("c"), nullptr));
    EXPECT_EQ(dataOf(*f, "a"), "1");
    EXPECT_EQ(dataOf(*f, "b"), "1");
    EXPECT_EQ(btreeCount(*f), 3u);
    ASSERT_TRUE(f->commit().ok());
    EXPECT_TRUE(checkFile(*f).ok()) << checkFile(*f).text();
    ASSERT_TRUE(f->release().ok());
}

} // namespace
} // namespace twl::test
