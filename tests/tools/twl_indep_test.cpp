// `twl check` and an independent reader of the format (tests/tools/indep,
// Python, written from engine/FORMAT.md alone) agree on files the engine
// writes the way its tests do: pages, entries, tables and records, and that
// nothing is wrong (the reader also checks every statistics count and that
// every key entry names a record of its table).
#include "engine/table_fixture.h"

#include "twl.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <regex>
#include <sstream>
#include <sys/wait.h>

using namespace twltest;

namespace {

struct Summary {
    int rc = -1;
    std::string text;
    long pages = -1, entries = -1, tables = -1, faults = -1;
    std::map<std::string, long> records;
};

void parseCounts(Summary& s) {
    std::smatch m;
    if (std::regex_search(s.text, m,
                          std::regex(R"((\d+) pages, (\d+) entries, (\d+) tables, (\d+) fault)"))) {
        s.pages = std::stol(m[1]);
        s.entries = std::stol(m[2]);
        s.tables = std::stol(m[3]);
        s.faults = std::stol(m[4]);
    }
    const std::regex table(R"(table (\S+): (\d+) records)");
    for (auto it = std::sregex_iterator(s.text.begin(), s.text.end(), table);
         it != std::sregex_iterator(); ++it)
        s.records[(*it)[1]] = std::stol((*it)[2]);
}

Summary twlCheck(const std::string& file, const std::string& password) {
    std::ostringstream out, err;
    std::vector<std::string> args = {"check", file};
    if (!password.empty()) args.insert(args.end(), {"--password", password});
    Summary s;
    s.rc = twltool::run(args, out, err);
    s.text = out.str() + err.str();
    parseCounts(s);
    return s;
}

Summary independent(const std::string& file, const std::string& password) {
    std::string cmd = "python3 '" + std::string(VEL_TEST_SOURCE_DIR) +
                      "/tests/tools/indep/twlcheck.py' '" + file + "'";
    if (!password.empty()) cmd += " --password '" + password + "'";
    Summary s;
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return s;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
        s.text.append(buf, n);
    const int st = pclose(p);
    s.rc = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    parseCounts(s);
    return s;
}

void expectAgree(const std::string& file, const std::string& password = "") {
    SCOPED_TRACE(file);
    const Summary a = twlCheck(file, password), b = independent(file, password);
    EXPECT_EQ(a.rc, 0) << a.text;
    EXPECT_EQ(b.rc, 0) << b.text;
    EXPECT_EQ(a.faults, 0) << a.text;
    EXPECT_EQ(b.faults, 0) << b.text;
    EXPECT_GT(a.pages, 0) << a.text;
    EXPECT_EQ(a.pages, b.pages) << a.text << b.text;
    EXPECT_EQ(a.entries, b.entries) << a.text << b.text;
    EXPECT_EQ(a.tables, b.tables) << a.text << b.text;
    EXPECT_EQ(a.records, b.records) << a.text << b.text;
}

void fill(Table& t, int from, int n, size_t memo) {
    for (int i = from; i < from + n; ++i) {
        t.setPerson(i, "person " + std::to_string(i % 97), int16_t(i), i * 0.5, 1000 + i % 13);
        std::memset(t.memo(0), 'a' + i % 26, std::min<size_t>(memo, t.memoSize(0)));
        ASSERT_EQ(t.err(TWL_Add), 0);
    }
}

// Many records with memos and blobs (several levels, compressed pages), then
// changes, deletes and a rebuild of appended records: pages move between
// size classes and slots.
TEST(TwlIndependent, AgreeOnALargeChangedFile) {
    const std::string path = testPath("indep");
    auto t = peopleTable(path + "\\!PEOPLE");
    ASSERT_EQ(t->err(TWL_Create), 0);
    ASSERT_EQ(t->err(TWL_Open, {Table::w(0x12)}), 0);
    fill(*t, 1, 1500, 120);
    for (int n = 2; n < 1500; n += 3) {
        ASSERT_EQ(t->err(TWL_GetByRecordNumber, {Table::l(n)}), 0);
        if (n % 2) {
            ASSERT_EQ(t->err(TWL_Delete), 0);
        } else {
            t->setText(4, 20, "changed " + std::to_string(n));
            std::memset(t->memo(0), 'z', 300);
            ASSERT_EQ(t->err(TWL_WriteBlobSlice,
                             {Table::w(2), Table::l(0), Table::l(99), Table::t(std::string(100, 'b'))}),
                      0);
            ASSERT_EQ(t->err(TWL_Put), 0);
        }
    }
    for (int i = 0; i < 50; ++i) {
        t->setPerson(5000 + i, "appended");
        ASSERT_EQ(t->err(TWL_Append), 0);
    }
    ASSERT_EQ(t->err(TWL_BuildAllKeys), 0);
    ASSERT_EQ(t->err(TWL_Close), 0);
    expectAgree(path + ".TWL");
}

// Two tables in one file, one of OEM text, written inside a transaction (the
// file holds its transaction marker) and in stream mode.
TEST(TwlIndependent, AgreeOnTwoTablesATransactionAndAStream) {
    const std::string path = testPath("indep2");
    auto a = peopleTable(path + "\\!A");
    auto b = peopleTable(path + "\\!B", TWL_ATTR_CREATE | TWL_ATTR_OEM);
    ASSERT_EQ(a->err(TWL_Create), 0);
    ASSERT_EQ(b->err(TWL_Create), 0);
    ASSERT_EQ(a->err(TWL_Open, {Table::w(0x42)}), 0);
    ASSERT_EQ(b->err(TWL_Open, {Table::w(0x42)}), 0);
    ASSERT_EQ(a->err(TWL_BeginTransaction), 0);
    fill(*a, 1, 200, 40);
    ASSERT_EQ(a->err(TWL_Commit), 0);
    ASSERT_EQ(b->err(TWL_BeginStream), 0);
    for (int i = 0; i < 300; ++i) {
        b->setPerson(i, "K\xF6ln \xC4rger");
        ASSERT_EQ(b->err(TWL_Add), 0);
    }
    ASSERT_EQ(b->err(TWL_EndStream), 0);
    ASSERT_EQ(a->err(TWL_Close), 0);
    ASSERT_EQ(b->err(TWL_Close), 0);
    expectAgree(path + ".TWL");
}

// A file with an owner password: both read it through the page cipher.
TEST(TwlIndependent, AgreeOnAFileWithAnOwnerPassword) {
    const std::string path = testPath("indep3");
    auto t = peopleTable(path);
    t->fb.ownerPassword = "Pemvor";
    t->fb.ownerPasswordLen = 6;
    ASSERT_EQ(t->err(TWL_Create), 0);
    ASSERT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
    fill(*t, 1, 400, 250);
    ASSERT_EQ(t->err(TWL_Close), 0);
    expectAgree(path + ".TWL", "Pemvor");
    // Without the password neither reads a page.
    EXPECT_NE(independent(path + ".TWL", "").rc, 0);
}

// And on a damaged file both find a fault.
TEST(TwlIndependent, BothFindTheKeyOrderBreakOfADamagedFile) {
    const std::string file =
        std::string(VEL_TEST_SOURCE_DIR) + "/tests/engine/fuzz/corpus/key-order-broken-in-leaf.TWL";
    const Summary a = twlCheck(file, ""), b = independent(file, "");
    EXPECT_EQ(a.rc, 1);
    EXPECT_EQ(b.rc, 1);
    EXPECT_NE(a.text.find("not above the previous page's last"), std::string::npos) << a.text;
    EXPECT_NE(b.text.find("leaf keys out of order across pages"), std::string::npos) << b.text;
    EXPECT_EQ(a.pages, b.pages);
    EXPECT_EQ(a.entries, b.entries);
}

} // namespace
