// Key builds: keys left incomplete by Append and by deferred keys, builds in
// batches with intermediate commits, duplicates found by a build, dynamic and
// filtered indexes, and stream mode.
#include "file/engine_file.h"
#include "records/names.h"
#include "records/storefile.h"
#include "records/tablecheck.h"
#include "table_fixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace twltest;

namespace {

enum { NUM = 0, NAME = 1, DATE = 2, CODE = 3 };

// Opens the file through the engine, read-only and without a Table, and reports both the file's
// own faults and those of the tables in it. A failed ASSERT here returns from this helper only;
// the calling test goes on.
void checkClean(const std::string& path) {
    std::string full;
    ASSERT_TRUE(twl::fullPathOf(path, &full).ok());
    twl::OpenOptions opt;
    opt.write = false;
    twl::EngineFile* f = nullptr;
    ASSERT_TRUE(twl::EngineFile::open(full, opt, &f).ok());
    const twl::TableCheckReport r = twl::checkTables(*f);
    f->release();
    EXPECT_TRUE(r.file.ok()) << r.file.text();
    for (const std::string& fault : r.faults)
        ADD_FAILURE() << fault;
}

TEST(TableBuild, AppendLeavesKeysToRebuildAndOpenSaysSo) {
    const std::string path = testPath("append");
    auto t = peopleTable(path);
    ASSERT_EQ(t->err(TWL_Create), 0);
    ASSERT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
    t->setPerson(1, "first");
    ASSERT_EQ(t->err(TWL_Add), 0);
    for (int i = 2; i <= 4; ++i) {
        t->setPerson(i, "appended", int16_t(i));
        ASSERT_EQ(t->err(TWL_Append), 0);
    }
    // Append stores the record but enters no keys, so only the record written by Add is counted.
    EXPECT_EQ(t->op(TWL_KeyEntryCount, {Table::k(t->key(NUM))}).value, 1);
    ASSERT_EQ(t->err(TWL_Close), 0);
    checkClean(path); // entries from the mark on may be missing
    EXPECT_EQ(t->err(TWL_Open, {Table::w(0x42)}), TWL_EREBUILD);
    ASSERT_EQ(t->err(TWL_BuildAllKeys), 0); // opens the table for the build itself
    ASSERT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
    EXPECT_EQ(t->op(TWL_KeyEntryCount, {Table::k(t->key(NUM))}).value, 4);
    // One of the four records gets no entry in this key, and the build does not treat that as an
    // error. The first record was set without the third setPerson argument, the others with 2, 3
    // and 4.
    EXPECT_EQ(t->op(TWL_KeyEntryCount, {Table::k(t->key(CODE))}).value, 3);
    // The name is emptied before the read, so "appended" at offset 4 can only have come from the
    // record found under number 3.
    t->setPerson(3, "");
    ASSERT_EQ(t->err(TWL_GetByKey, {Table::k(t->key(NUM))}), 0);
    EXPECT_EQ(t->getText(4, 8), "appended");
    // A complete key: nothing to do.
    ASSERT_EQ(t->err(TWL_Close), 0);
    ASSERT_EQ(t->err(TWL_BuildKey, {Table::k(t->key(NUM))}), 0);
    checkClean(path);
}

TEST(TableBuild, DuplicatesFoundByABuildAreLeftOutAndKeepTheKeyIncomplete) {
    const std::string path = testPath("builddup");
    auto t = peopleTable(path);
    ASSERT_EQ(t->err(TWL_Create), 0);
    ASSERT_EQ(t->err(TWL_Open, {Table::w(0x12)}), 0);
    for (int i = 0; i < 3; ++i) {
        // The numbers are 1, 2, 1. Append takes the repeated 1 without complaint because it does
        // not look at the keys; the duplicate shows up in the build.
        t->setPerson(i == 2 ? 1 : i + 1, "n");
        ASSERT_EQ(t->err(TWL_Append), 0);
    }
    // The error does not cut the build short: NUM keeps 2 entries for 3 records, and NAME still
    // gets all 3 although the names are equal. The return code alone therefore does not tell which
    // keys are usable.
    EXPECT_EQ(t->err(TWL_BuildAllKeys), TWL_EDUPKEY);
    EXPECT_EQ(t->op(TWL_KeyEntryCount, {Table::k(t->key(NUM))}).value, 2);
    EXPECT_EQ(t->op(TWL_KeyEntryCount, {Table::k(t->key(NAME))}).value, 3);
    ASSERT_EQ(t->err(TWL_Close), 0);
    EXPECT_EQ(t->err(TWL_Open, {Table::w(0x42)}), TWL_EREBUILD);
}

TEST(TableBuild, BatchesWithIntermediateCommitsOnALargeKey) {
    // 2000-byte key values: a batch is about 490 records, and the pages dirtied
    // by a batch pass the commit threshold many times.
    Stream s;
    s.field(0, "B:ID", TWL_T_LONG).text(4, "B:LONG", TWL_T_STRING, 2000).end();
    const std::string path = testPath("batches");
    // The last braces of a key name its fields by position in the stream, counted from 1: {2} is
    // B:LONG and {1} is B:ID. The record is 2004 bytes, 4 for the long and 2000 for the string.
    Table t(path, 2004, s, {{"B:LONG_KEY", TWL_KEY_DUPLICATES, 0, {2}}, {"B:ID_KEY", 0, 0, {1}}});
    ASSERT_EQ(t.err(TWL_Create), 0);
    ASSERT_EQ(t.err(TWL_Open, {Table::w(0x12)}), 0);
    ASSERT_EQ(t.err(TWL_BeginStream), 0);
    for (int i = 0; i < 1200; ++i) {
        // IDs run from 1200 down to 1, against the order of the records, so the walk by B:ID_KEY
        // below cannot pass by merely following record order.
        t.setLong(0, 1200 - i);
        // 7919 and 1200 have no common factor, so the 1200 suffixes are all different and come in
        // scattered order: 0, 719, 238 and so on. With 1990 equal leading bytes, the values differ
        // only near their end, and at most 1994 of the 2000 bytes are used.
        t.setText(4, 2000, std::string(1990, 'k') + std::to_string(i * 7919 % 1200));
        ASSERT_EQ(t.err(TWL_Append), 0);
    }
    ASSERT_EQ(t.err(TWL_EndStream), 0);
    ASSERT_EQ(t.err(TWL_BuildAllKeys), 0);
    EXPECT_EQ(t.op(TWL_KeyEntryCount, {Table::k(t.key(0))}).value, 1200);
    // Next after SetKeyStart begins at the lowest entry, so a gap, a repeat or a misplaced entry
    // from any batch breaks the match with i.
    ASSERT_EQ(t.err(TWL_SetKeyStart, {Table::k(t.key(1))}), 0);
    for (int i = 1; i <= 1200; ++i) {
        ASSERT_EQ(t.err(TWL_Next), 0);
        ASSERT_EQ(t.getLong(0), i);
    }
    ASSERT_EQ(t.err(TWL_Close), 0);
    checkClean(path);
}

TEST(TableBuild, DeferredKeysAreBuiltOnRequest) {
    Stream s;
    s.field(0, "D:ID", TWL_T_LONG).text(4, "D:NAME", TWL_T_STRING, 8).end();
    const std::string path = testPath("deferred");
    Table t(path, 12, s,
            {{"D:ID_KEY", 0, 0, {1}}, {"D:NAME_KEY", TWL_KEY_DUPLICATES, TWL_KEYB_DEFERRED, {2}}});
    ASSERT_EQ(t.err(TWL_Create), 0);
    ASSERT_EQ(t.err(TWL_Open, {Table::w(0x12)}), 0);
    for (int i = 1; i <= 5; ++i) {
        t.setLong(0, i);
        // The names run backwards, from "e" for ID 1 to "a" for ID 5.
        t.setText(4, 8, std::string(1, char('f' - i)));
        ASSERT_EQ(t.err(TWL_Add), 0);
    }
    // Add leaves a deferred key alone, and the count stays 0 until the build is asked for.
    EXPECT_EQ(t.op(TWL_KeyEntryCount, {Table::k(t.key(1))}).value, 0);
    ASSERT_EQ(t.err(TWL_BuildKey, {Table::k(t.key(1))}), 0);
    EXPECT_EQ(t.op(TWL_KeyEntryCount, {Table::k(t.key(1))}).value, 5);
    // A change under the deferred key leaves its entries to the next build.
    ASSERT_EQ(t.err(TWL_GetByRecordNumber, {Table::l(3)}), 0);
    // Record numbers start at 2 for the first Add, so record 3 is the one with ID 2. Its name goes
    // from "d" to "zz", which moves it from fourth place in the key to last.
    t.setText(4, 8, "zz");
    ASSERT_EQ(t.err(TWL_Put), 0);
    ASSERT_EQ(t.err(TWL_Close), 0);
    ASSERT_EQ(t.err(TWL_Open, {Table::w(0x12)}), 0); // a deferred key does not stop Open
    ASSERT_EQ(t.err(TWL_BuildKey, {Table::k(t.key(1))}), 0);
    ASSERT_EQ(t.err(TWL_SetKeyStart, {Table::k(t.key(1))}), 0);
    // Previous straight after SetKeyStart reads the last entry, which must now be "zz" with ID 2.
    ASSERT_EQ(t.err(TWL_Previous), 0);
    EXPECT_EQ(t.getLong(0), 2);
    // Still 5: a build that only added entries would have kept the old "d" beside "zz" and counted
    // 6.
    EXPECT_EQ(t.op(TWL_KeyEntryCount, {Table::k(t.key(1))}).value, 5);
    ASSERT_EQ(t.err(TWL_Close), 0);
    checkClean(path);
}

// A table of four records whose second key, Y:DYN, is declared without fields; they are given as
// text when the index is built. IDs 1 to 4 carry the names b, a, c, a, so the two equal names show
// how ties are ordered.
class DynamicIndex : public testing::Test {
protected:
    void SetUp() override {
        Stream s;
        s.field(0, "Y:ID", TWL_T_LONG)
            .text(4, "Y:NAME", TWL_T_STRING, 8)
            .field(12, "Y:ARR", TWL_T_SHORT, {2})
            .end();
        t_ = std::make_unique<Table>(
            testPath("dyn"), 16, s,
            std::vector<KeySpec>{{"Y:ID_KEY", 0, 0, {1}},
                                 {"Y:DYN", TWL_KEY_DUPLICATES, TWL_KEYB_DEFERRED, {}}});
        ASSERT_EQ(t_->err(TWL_Create), 0);
        ASSERT_EQ(t_->err(TWL_Open, {Table::w(0x42)}), 0);
        const char* names[] = {"b", "a", "c", "a"};
        for (int i = 0; i < 4; ++i) {
            t_->setLong(0, i + 1);
            t_->setText(4, 8, names[i]);
            ASSERT_EQ(t_->err(TWL_Add), 0);
        }
    }
    // Walks Y:DYN from its start and collects the IDs. Any non-zero code from Next ends the loop,
    // so an error shows up as a list that is too short.
    std::vector<int32_t> order() {
        std::vector<int32_t> ids;
        EXPECT_EQ(t_->err(TWL_SetKeyStart, {Table::k(t_->key(1))}), 0);
        while (t_->err(TWL_Next) == 0)
            ids.push_back(t_->getLong(0));
        return ids;
    }
    std::unique_ptr<Table> t_;
};

TEST_F(DynamicIndex, ComponentsByNameWithDirections) {
    // Blanks and letter case in the list do not matter, and a minus sign makes a component
    // descending. Both "a" records come first, ID 4 before ID 2, then "b" (1) and "c" (3).
    ASSERT_EQ(t_->err(TWL_BuildDynamicIndex, {Table::k(t_->key(1)), Table::t(" y:name , -Y:ID")}),
              0);
    EXPECT_EQ(order(), (std::vector<int32_t>{4, 2, 1, 3}));
    EXPECT_EQ(t_->op(TWL_KeyEntryCount, {Table::k(t_->key(1))}).value, 4);
    // A second build replaces the first one's order. Descending names give 3, 1, and the two "a"
    // records then follow in record order, 2 before 4.
    ASSERT_EQ(t_->err(TWL_BuildDynamicIndex, {Table::k(t_->key(1)), Table::t("-Y:NAME")}), 0);
    EXPECT_EQ(order(), (std::vector<int32_t>{3, 1, 2, 4}));
}

TEST_F(DynamicIndex, BadComponentLists) {
    EXPECT_EQ(t_->err(TWL_BuildDynamicIndex, {Table::k(t_->key(1)), Table::t("Y:NOPE")}),
              TWL_ENOFIELD);
    // Y:ARR exists but has a dimension, which is refused with a different code from an unknown
    // name.
    EXPECT_EQ(t_->err(TWL_BuildDynamicIndex, {Table::k(t_->key(1)), Table::t("Y:ARR")}),
              TWL_EBADSTREAM);
    // Key 0 was declared with a field of its own, so it cannot be given components at run time.
    EXPECT_EQ(t_->err(TWL_BuildDynamicIndex, {Table::k(t_->key(0)), Table::t("Y:NAME")}),
              TWL_EUNSUPPORTED);
}

TEST_F(DynamicIndex, FilteredThroughTheHost) {
    // The host's callback decides on the record in the file block's buffer: 1 keeps it, 0 leaves
    // it out, and -1 says that the filter cannot be evaluated, which the build turns into
    // TWL_EUNSUPPORTED.
    setTestFilter([](FileBlock* fb, const char* filter) {
        int32_t id;
        std::memcpy(&id, fb->record, 4);
        return std::string(filter) == "even" ? int(id % 2 == 0) : -1;
    });
    ASSERT_EQ(t_->err(TWL_BuildFilteredIndex,
                      {Table::k(t_->key(1)), Table::t("Y:NAME"), Table::t("even")}),
              0);
    EXPECT_EQ(order(), (std::vector<int32_t>{2, 4}));
    EXPECT_EQ(t_->err(TWL_BuildFilteredIndex,
                      {Table::k(t_->key(1)), Table::t("Y:NAME"), Table::t("bad")}),
              TWL_EUNSUPPORTED);
    // The filter is set for no particular table, so it is taken back before other tests run.
    setTestFilter(nullptr);
}

// Reads the four bytes at offset 24, lowest byte first, through a descriptor of its own. Going
// round the engine is the point: changes that the engine still keeps in memory do not show here.
uint32_t changeCounterOnDisk(const std::string& path) {
    std::string full;
    EXPECT_TRUE(twl::fullPathOf(path, &full).ok());
    const int fd = open(full.c_str(), O_RDONLY | O_CLOEXEC);
    uint8_t b[4] = {};
    EXPECT_EQ(pread(fd, b, 4, 24), 4);
    close(fd);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

TEST(TableStream, CommitsOnlyOnceFortyPagesWaitAndAtEndStream) {
    const std::string path = testPath("stream");
    auto t = peopleTable(path);
    ASSERT_EQ(t->err(TWL_Create), 0);
    ASSERT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
    t->setPerson(1, "one");
    ASSERT_EQ(t->err(TWL_Add), 0);
    // Taken after the Add outside the stream has committed, so a later difference comes from the
    // stream alone.
    const uint32_t before = changeCounterOnDisk(path);
    ASSERT_EQ(t->err(TWL_BeginStream), 0);
    for (int i = 2; i < 12; ++i) {
        t->setPerson(i, "streamed");
        ASSERT_EQ(t->err(TWL_Add), 0);
    }
    EXPECT_EQ(changeCounterOnDisk(path), before); // a few pages wait
    // Number 5 is among the records still waiting. Only this Add may be undone; the count of 11
    // below is the first record plus the ten streamed ones.
    t->setPerson(5, "dup");
    EXPECT_EQ(t->err(TWL_Add), TWL_EDUPKEY); // a failed operation leaves the others
    ASSERT_EQ(t->err(TWL_EndStream), 0);
    EXPECT_GT(changeCounterOnDisk(path), before);
    EXPECT_EQ(t->op(TWL_RecordCount).value, 11);
    ASSERT_EQ(t->err(TWL_Close), 0);
    checkClean(path);
}

} // namespace

namespace {

// A build whose intermediate commit fails stops there: the key stays
// incomplete (Open says 46) and a later build completes it.
TEST(TableBuildFaults, FailedIntermediateCommitLeavesTheKeyIncomplete) {
    auto store = twl::MemStore::make("faults.twl");
    // Every open gets the same memory store, whatever the path, so what was written before a Close
    // is there again at the next Open.
    twl::setFileOpener(
        [store](const std::string&, const twl::OpenOptions& opt, twl::EngineFile** out) {
            return twl::EngineFile::open(store->open(), opt, out);
        });
    // A failed ASSERT leaves the test early, and the destructor restores the opener then too.
    // Being declared before the table, it also runs after the table's destructor.
    struct Reset {
        ~Reset() { twl::setFileOpener(nullptr); }
    } reset;
    Stream s;
    s.field(0, "B:ID", TWL_T_LONG).text(4, "B:LONG", TWL_T_STRING, 2000).end();
    Table t(testPath("mem"), 2004, s, {{"B:LONG_KEY", TWL_KEY_DUPLICATES, 0, {2}}});
    ASSERT_EQ(t.err(TWL_Create), 0);
    ASSERT_EQ(t.err(TWL_Open, {Table::w(0x12)}), 0);
    ASSERT_EQ(t.err(TWL_BeginStream), 0);
    for (int i = 0; i < 1200; ++i) {
        t.setLong(0, i);
        t.setText(4, 2000, std::string(1990, 'k') + std::to_string(i * 7919 % 1200));
        ASSERT_EQ(t.err(TWL_Append), 0);
    }
    ASSERT_EQ(t.err(TWL_EndStream), 0);
    ASSERT_EQ(t.err(TWL_Close), 0);
    store->resetFaults();
    // Set only after the Close, so that the appends succeed and the fault strikes the build.
    store->failWriteAt = 60; // within the second intermediate commit or so
    EXPECT_NE(t.err(TWL_BuildAllKeys), 0);
    store->resetFaults();
    store->failWriteAt = 0;
    EXPECT_EQ(t.err(TWL_Open, {Table::w(0x42)}), TWL_EREBUILD);
    ASSERT_EQ(t.err(TWL_BuildAllKeys), 0);
    ASSERT_EQ(t.err(TWL_Open, {Table::w(0x42)}), 0);
    // Exactly 1200: entries already committed by the failed build are not entered a second time,
    // which a key that allows duplicates would not reject by itself.
    EXPECT_EQ(t.op(TWL_KeyEntryCount, {Table::k(t.key(0))}).value, 1200);
    ASSERT_EQ(t.err(TWL_Close), 0);
}

} // namespace

namespace {

TEST(TableStream, AFailedOperationOnAnotherTableKeepsTheStreamedChanges) {
    const std::string path = testPath("twotables");
    // Both names lead into one file, the one checked at the end, so the two tables share its
    // uncommitted changes.
    auto a = peopleTable(path + "\\!A");
    auto b = peopleTable(path + "\\!B");
    ASSERT_EQ(a->err(TWL_Create), 0);
    ASSERT_EQ(b->err(TWL_Create), 0);
    ASSERT_EQ(a->err(TWL_Open, {Table::w(0x42)}), 0);
    ASSERT_EQ(b->err(TWL_Open, {Table::w(0x42)}), 0);
    b->setPerson(1, "b");
    ASSERT_EQ(b->err(TWL_Add), 0);
    ASSERT_EQ(a->err(TWL_BeginStream), 0);
    for (int i = 1; i <= 5; ++i) {
        a->setPerson(i, "a");
        ASSERT_EQ(a->err(TWL_Add), 0);
    }
    // This fails while A's five records still wait in the same file. Undoing the failed Add by
    // dropping all pending changes would lose them, and A would not count 5 after EndStream.
    b->setPerson(1, "again");
    EXPECT_EQ(b->err(TWL_Add), TWL_EDUPKEY);
    ASSERT_EQ(a->err(TWL_EndStream), 0);
    EXPECT_EQ(a->op(TWL_RecordCount).value, 5);
    EXPECT_EQ(b->op(TWL_RecordCount).value, 1);
    ASSERT_EQ(a->err(TWL_Close), 0);
    ASSERT_EQ(b->err(TWL_Close), 0);
    checkClean(path);
}

} // namespace
