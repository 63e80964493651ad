// The transaction marker as the format gives it (the id and the control
// file's name, zero-terminated, nothing after), and the recovery verdict
// without anything more: a marker the committed tree already holds is an
// earlier transaction's, so no two transactions of a file write the same one.
#include "file/engine_file.h"
#include "file/format.h"
#include "keys/btree.h"
#include "table_fixture.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace twltest;

namespace {

// The marker data of the committed file (empty when it has none).
std::vector<uint8_t> markerOf(const std::string& file) {
    twl::OpenOptions opt;
    opt.write = false;
    twl::EngineFile* f = nullptr;
    EXPECT_TRUE(twl::EngineFile::open(file, opt, &f).ok()) << file;
    if (!f) return {};
    std::vector<uint8_t> m;
    const uint8_t key = 0xFF;
    twl::btreeGet(*f, twl::ByteSpan(&key, 1), &m);
    f->release();
    return m;
}

// Person 1 renamed in both files, in one transaction.
void renameBoth(Table& a, Table& b, const std::string& name) {
    ASSERT_EQ(a.err(TWL_BeginTransaction), 0);
    ASSERT_EQ(b.err(TWL_BeginTransaction), 0);
    for (Table* t : {&a, &b}) {
        t->setPerson(1, "");
        ASSERT_EQ(t->err(TWL_GetByKey, {Table::k(t->key(0))}), 0);
        t->setText(4, 20, name);
        ASSERT_EQ(t->err(TWL_Put), 0);
    }
    ASSERT_EQ(a.err(TWL_Commit), 0);
}

} // namespace

TEST(ShareMarker, MarkerIsTheIdAndTheControlFileNameZeroTerminated) {
    const std::string dir = std::filesystem::path(testPath("mk")).parent_path();
    const std::string pa = testPath("mka"), pb = testPath("mkb");
    auto a = peopleTable(pa), b = peopleTable(pb);
    for (Table* t : {a.get(), b.get()}) {
        ASSERT_EQ(t->err(TWL_Create), 0);
        ASSERT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
        t->setPerson(1, "Ada");
        ASSERT_EQ(t->err(TWL_Add), 0);
    }
    renameBoth(*a, *b, "Ann");
    std::vector<uint8_t> first;
    for (const std::string& p : {pa, pb}) {
        const std::vector<uint8_t> m = markerOf(p + ".TWL");
        const std::string name = "tarnwell.tcf"; // beside the data files: the bare name
        ASSERT_EQ(m.size(), 4 + name.size() + 1) << p;
        EXPECT_EQ(std::string(m.begin() + 4, m.end() - 1), name);
        EXPECT_EQ(m.back(), 0);
        if (first.empty())
            first = m;
        else
            EXPECT_EQ(m, first) << "one transaction, one id";
    }

    // The control file made anew counts its ids from the start again: the
    // next transaction passes over an id that a file's marker names already.
    ASSERT_EQ(a->err(TWL_Close), 0);
    ASSERT_EQ(b->err(TWL_Close), 0); // the control file closes with the last file
    std::filesystem::remove(dir + "/tarnwell.tcf");
    ASSERT_EQ(a->err(TWL_Open, {Table::w(0x42)}), 0);
    ASSERT_EQ(b->err(TWL_Open, {Table::w(0x42)}), 0);
    renameBoth(*a, *b, "Anna");
    ASSERT_EQ(a->err(TWL_Close), 0);
    ASSERT_EQ(b->err(TWL_Close), 0);
    const std::vector<uint8_t> second = markerOf(pa + ".TWL");
    ASSERT_EQ(second.size(), first.size());
    EXPECT_NE(twl::getBe32(second.data()), twl::getBe32(first.data()));
    EXPECT_EQ(markerOf(pb + ".TWL"), second);
    checkTablesClean(pa);
    checkTablesClean(pb);
}
