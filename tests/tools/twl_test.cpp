// twl over files the engine wrote: listing, dumping, checking (and finding
// the faults of a damaged file), rebuilding, and clear errors for files it
// cannot read.
#include "engine/table_fixture.cpp" // the engine tests' FileBlock fixture

#include "keys/keys.h"
#include "records/names.h"
#include "records/store.h"
#include "twl.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>

using namespace twltest;

namespace {

struct ToolRun {
    int rc;
    std::string out, err;
};

ToolRun twl(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int rc = twltool::run(args, out, err);
    return {rc, out.str(), err.str()};
}

std::string makeFile() {
    const std::string path = testPath("twl");
    auto t = peopleTable(path + "\\!PEOPLE");
    EXPECT_EQ(t->err(TWL_Create), 0);
    EXPECT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
    const char* names[] = {"Cole", "adams", "B\xE9la"};
    for (int i = 0; i < 3; ++i) {
        t->setPerson(10 * (i + 1), names[i], int16_t(i), 1.5 * i, 100 + i);
        std::memcpy(t->memo(0), "note", 4);
        EXPECT_EQ(t->err(TWL_Add), 0);
    }
    EXPECT_EQ(t->err(TWL_Close), 0);
    return path;
}

TEST(Twl, TablesDumpAndCheckAFileTheEngineWrote) {
    const std::string path = makeFile();
    ToolRun r = twl({"tables", path});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.out.find("PEOPLE: 3 records of 48 bytes, 6 fields, 4 keys, 2 memos"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("1 table"), std::string::npos);

    r = twl({"dump", path + "\\!PEOPLE"});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(
        r.out.find("record 2: P:NUM=10 P:NAME=\"Cole\" P:CODE=0 P:AMOUNT=0 P:DATE=100 P:NOTE=\"\" "
                   "P:NOTES=\"note\" P:BLOB=0 bytes"),
        std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("3 records"), std::string::npos);

    r = twl({"dump", path, "--table", "PEOPLE", "--json", "--keys"});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(
        r.out.find(
            "{\"record\":4,\"P:NUM\":30,\"P:NAME\":\"B\xC3\xA9la\",\"P:CODE\":2,\"P:AMOUNT\":3,"),
        std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("{\"key\":\"P:NAME_KEY\",\"records\":[3,4,2]}"), std::string::npos)
        << r.out;

    r = twl({"check", path});
    EXPECT_EQ(r.rc, 0) << r.out;
    EXPECT_NE(r.out.find("1 tables, 0 faults"), std::string::npos) << r.out;
}

TEST(Twl, CheckReportsAMissingKeyEntryAndRebuildRepairsIt) {
    const std::string path = makeFile();
    {
        std::string full;
        ASSERT_TRUE(twl::fullPathOf(path, &full).ok());
        twl::StoreFile* f = nullptr;
        ASSERT_TRUE(twl::openStoreFile(full, 0x42, "", &f).ok());
        ASSERT_TRUE(f->beginWrite().ok());
        // Drop the NUM key's entry of record 4 and a memo chunk's record.
        twl::Entry e;
        ASSERT_TRUE(f->next(twl::kindPrefix(1, 0), &e));
        f->erase(std::string(e.key()));
        ASSERT_TRUE(f->commit().ok());
        twl::releaseStoreFile(f);
    }
    ToolRun r = twl({"check", path});
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.out.find("fault: table PEOPLE: key P:NUM_KEY: entry count 3 but 2 entries"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("fault: table PEOPLE: key P:NUM_KEY: record 2 has no entry"),
              std::string::npos)
        << r.out;

    r = twl({"rebuild", path});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.out.find("table PEOPLE: 3 records, keys rebuilt"), std::string::npos) << r.out;
    r = twl({"check", path});
    EXPECT_EQ(r.rc, 0) << r.out;
}

TEST(Twl, MissingAndForeignFilesAndBadUsage) {
    const std::string missing = testPath("none");
    ToolRun r = twl({"check", missing});
    EXPECT_EQ(r.rc, 2);
    EXPECT_NE(r.err.find("no such file"), std::string::npos) << r.err;

    const std::string foreign = testPath("foreign") + ".dat";
    {
        std::ofstream f(foreign, std::ios::binary);
        f << std::string(1024, 'x');
    }
    r = twl({"tables", foreign});
    EXPECT_EQ(r.rc, 2);
    EXPECT_NE(r.err.find("not an engine file"), std::string::npos) << r.err;

    EXPECT_EQ(twl({"frobnicate", foreign}).rc, 2);
    EXPECT_EQ(twl({"dump"}).rc, 2);
    r = twl({"dump", makeFile(), "--table", "NOPE"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("no table named NOPE"), std::string::npos);
}

} // namespace

namespace {

// twl itself over the damaged files of the corpus: each command ends (the
// time limit is this test's, not the tool's) with a fault, never a hang.
TEST(Twl, DamagedFilesEndWithAFault) {
    const std::string tool = std::string(VEL_TEST_BINARY_DIR) + "/tools/twl/twl";
    const std::string corpus = std::string(VEL_TEST_SOURCE_DIR) + "/tests/engine/fuzz/corpus/";
    for (const char* name : {"key-order-broken-in-leaf.TWL", "key-order-broken-page-byte.TWL",
                             "memo-size-read-as-zero.TWL"}) {
        for (const char* cmd : {"tables", "dump", "check"}) {
            const std::string line = "timeout 120 '" + tool + "' " + cmd + " '" + corpus + name +
                                     "' --keys >/dev/null 2>&1";
            const int st = std::system(line.c_str());
            ASSERT_TRUE(WIFEXITED(st)) << cmd << " " << name;
            const int rc = WEXITSTATUS(st);
            EXPECT_NE(rc, 124) << cmd << " " << name << " did not end";
            if (std::string(cmd) != "tables") {
                EXPECT_NE(rc, 0) << cmd << " " << name;
            }
        }
    }
}

} // namespace
