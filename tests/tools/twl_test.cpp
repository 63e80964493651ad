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

// Keeps the two streams apart, so a test can tell a listing from an error message and print the
// other one when it fails.
struct ToolRun {
    int rc;
    std::string out, err;
};

// Calls the tool's entry point in this process with string streams in place of the console. It
// shares its name with the engine's namespace, but `twl::x` still means the namespace because
// lookup before `::` passes over functions.
ToolRun twl(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int rc = twltool::run(args, out, err);
    return {rc, out.str(), err.str()};
}

// Writes the table the tests below share: NUM 10, 20, 30, CODE 0 to 2, AMOUNT 0, 1.5, 3 and DATE
// 100 to 102. The engine numbers these records 2, 3 and 4, which the expected texts rely on. The
// returned path names the file only; a test appends the table itself.
std::string makeFile() {
    const std::string path = testPath("twl");
    auto t = peopleTable(path + "\\!PEOPLE");
    EXPECT_EQ(t->err(TWL_Create), 0);
    EXPECT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
    // The third name holds the single ANSI byte E9, so that a dump has something to convert to
    // UTF-8.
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

    // Picks the same table through --table instead of the name suffix. In the output E9 has become
    // the two bytes C3 A9, and 1.5 * 2 is printed as 3 without a decimal point.
    r = twl({"dump", path, "--table", "PEOPLE", "--json", "--keys"});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(
        r.out.find(
            "{\"record\":4,\"P:NUM\":30,\"P:NAME\":\"B\xC3\xA9la\",\"P:CODE\":2,\"P:AMOUNT\":3,"),
        std::string::npos)
        << r.out;
    // The name key orders adams, Béla, Cole, which are records 3, 4 and 2: letter case does not
    // count, or Cole would come first.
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
        // Searching from the bare prefix of table 1, key 0 yields that key's lowest entry: NUM 10,
        // held by record 2.
        ASSERT_TRUE(f->next(twl::kindPrefix(1, 0), &e));
        f->erase(std::string(e.key()));
        ASSERT_TRUE(f->commit().ok());
        // Lets go of the store before the tool opens the same file by itself.
        twl::releaseStoreFile(f);
    }
    // One erased entry shows up as two faults: the stored count still says 3 while the walk meets
    // 2, and record 2 is not found in the key.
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

// Separates the exit statuses: 2 for a file that cannot be read or a bad command line, 1 for a
// readable file that lacks the table asked for.
TEST(Twl, MissingAndForeignFilesAndBadUsage) {
    const std::string missing = testPath("none");
    ToolRun r = twl({"check", missing});
    EXPECT_EQ(r.rc, 2);
    EXPECT_NE(r.err.find("no such file"), std::string::npos) << r.err;

    const std::string foreign = testPath("foreign") + ".dat";
    {
        std::ofstream f(foreign, std::ios::binary);
        // 1024 is a multiple of 256, so the length alone would pass for an engine file. No byte is
        // above 0x7F, though, so the tool does not suggest an owner password.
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
    // Runs the built program as a separate process, so that an endless loop can be stopped from
    // outside without taking the test run with it.
    const std::string tool = std::string(VEL_TEST_BINARY_DIR) + "/tools/twl/twl";
    const std::string corpus = std::string(VEL_TEST_SOURCE_DIR) + "/tests/engine/fuzz/corpus/";
    for (const char* name : {"key-order-broken-in-leaf.TWL", "key-order-broken-page-byte.TWL",
                             "memo-size-read-as-zero.TWL"}) {
        for (const char* cmd : {"tables", "dump", "check"}) {
            // The single quotes keep the shell from splitting paths that hold blanks. --keys is
            // accepted by every command, though only dump acts on it.
            const std::string line = "timeout 120 '" + tool + "' " + cmd + " '" + corpus + name +
                                     "' --keys >/dev/null 2>&1";
            const int st = std::system(line.c_str());
            ASSERT_TRUE(WIFEXITED(st)) << cmd << " " << name;
            const int rc = WEXITSTATUS(st);
            // 124 is the status `timeout` itself returns when it had to stop the command.
            EXPECT_NE(rc, 124) << cmd << " " << name << " did not end";
            // tables reads definitions and record counts but walks no records or keys, so it may
            // well succeed on these files.
            if (std::string(cmd) != "tables") {
                EXPECT_NE(rc, 0) << cmd << " " << name;
            }
        }
    }
}

} // namespace

#include "records/table.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Returns the command's standard output. When the pipe cannot be opened *rc is left as it was, so
// callers start it at a value that means failure.
std::string runShell(const std::string& cmd, int* rc) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    // Reads to the end before pclose, so the child is not cut off or stuck on a full pipe.
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
        out.append(buf, n);
    const int st = pclose(p);
    *rc = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

// Every line of `twl dump --json` is JSON (an independent parser that takes
// no NaN or Infinity says so), non-finite numbers are null, and each double
// is printed so that it reads back to the same value.
TEST(Twl, DumpJsonIsJsonAndItsNumbersReadBack) {
    const std::string path = testPath("json");
    // Each value strains the printing in its own way: 0.1 has a short text, 1/3 needs many digits,
    // 1e300 and 5e-324 lie near the ends of the range, -0.0 has only its sign to lose, and the
    // last three have no JSON form.
    const double values[] = {0.1,
                             1.0 / 3,
                             1e300,
                             5e-324,
                             -0.0,
                             123456789.125,
                             std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    {
        auto t = peopleTable(path);
        ASSERT_EQ(t->err(TWL_Create), 0);
        ASSERT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
        int num = 0;
        for (double v : values) {
            ++num;
            t->setPerson(num, "n", int16_t(num), v);
            ASSERT_EQ(t->err(TWL_Add), 0);
        }
        ASSERT_EQ(t->err(TWL_Close), 0);
    }
    const ToolRun r = twl({"dump", path, "--json", "--keys"});
    ASSERT_EQ(r.rc, 0) << r.err;
    const std::string out = testPath("json") + ".jsonl";
    {
        std::ofstream f(out);
        f << r.out;
    }
    int rc = -1;
    // json.loads calls parse_constant for NaN, Infinity and -Infinity, so `no` turns any of them
    // into an error. The script prints how many lines it parsed, and 2>&1 brings a traceback into
    // the failure message.
    const std::string said = runShell(
        "python3 -c 'import json, sys\n"
        "def no(c): raise ValueError(c)\n"
        "n = 0\n"
        "for line in open(sys.argv[1]):\n"
        "    json.loads(line, parse_constant=no); n += 1\n"
        "print(n)' '" + out + "' 2>&1",
        &rc);
    EXPECT_EQ(rc, 0) << said;
    EXPECT_EQ(said, std::to_string(std::size(values) + 4) + "\n"); // records, then 4 keys
    // The AMOUNT texts, in record order.
    size_t at = 0;
    // `at` moves on from one match to the next, which pairs the n-th value with the n-th record.
    for (double v : values) {
        at = r.out.find("\"P:AMOUNT\":", at);
        ASSERT_NE(at, std::string::npos);
        // 11 is the length of \"P:AMOUNT\": with its quotes and colon. Another field follows, so
        // the number ends at a comma.
        at += 11;
        const size_t end = r.out.find(',', at);
        const std::string text = r.out.substr(at, end - at);
        if (!std::isfinite(v)) {
            EXPECT_EQ(text, "null");
            continue;
        }
        // Starts at a value that is not in the list, so a parse that stores nothing cannot pass
        // for a match.
        double back = 1;
        const auto res = std::from_chars(text.data(), text.data() + text.size(), back);
        EXPECT_EQ(res.ptr, text.data() + text.size()) << text;
        // Compares bytes because == would take 0.0 for -0.0.
        EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << text;
        char longer[64];
        // 17 significant digits are enough for any double, so this is an upper bound: 0.1 gives
        // 0.10000000000000001 here and 0.1 from the tool.
        std::snprintf(longer, sizeof longer, "%.17g", v);
        EXPECT_LE(text.size(), std::strlen(longer)) << text; // never longer than needed
    }
    EXPECT_NE(r.out.find("\"P:AMOUNT\":0.1,"), std::string::npos) << r.out;
}

// Rewrites table 1's stored definition with every field index and key
// component one higher, as another writer numbering fields from 1 would, and
// `bump` added to key 0's first component on top.
void renumberFields(const std::string& path, int bump) {
    std::string full;
    ASSERT_TRUE(twl::fullPathOf(path, &full).ok());
    twl::StoreFile* f = nullptr;
    ASSERT_TRUE(twl::openStoreFile(full, 0x42, "", &f).ok());
    twl::Definition d;
    ASSERT_TRUE(twl::readDefinition(*f, 1, &d));
    twl::OwnedHandle oh;
    twl::handleFromDefinition(d, &oh);
    // Fields and key components move up together, so every component still names the same field as
    // before.
    for (twl::Field& fl : oh.h->fields)
        ++fl.index;
    for (twl::Key& k : oh.h->keys)
        for (twl::KeyComp& c : k.comps)
            ++c.field;
    // With a bump of 90, a component that named field 0 now names 0 + 1 + 90 = 91, an index no
    // field has.
    oh.h->keys[0].comps[0].field = uint16_t(oh.h->keys[0].comps[0].field + bump);
    const std::string def = twl::writeDefinition(*oh.h);
    ASSERT_TRUE(f->beginWrite().ok());
    const std::string prefix = twl::kindPrefix(1, twl::TR_DEFINITION);
    // Removes the old chunks first, so a shorter new definition leaves no old tail behind. Results
    // are ignored because not every chunk number need exist.
    for (unsigned chunk = 0; chunk < 8; ++chunk)
        f->erase(prefix + std::string{char(chunk), '\0'});
    // Stores the text in pieces of 512 bytes, with the chunk number in the key: 1100 bytes would
    // become chunks 0, 1 and 2 of 512, 512 and 76 bytes.
    for (size_t at = 0, chunk = 0; at < def.size(); at += 512, ++chunk)
        f->insert(prefix + std::string{char(chunk), '\0'}, def.substr(at, 512));
    ASSERT_TRUE(f->commit().ok());
    twl::releaseStoreFile(f);
}

// Key components name fields by their stored field index, whatever base the
// writer used; a component that names no field is one fault of its table,
// and the table still counts.
TEST(Twl, CheckFindsKeyFieldsByTheirStoredIndex) {
    std::string path = makeFile();
    renumberFields(path, 0);
    ToolRun r = twl({"check", path});
    EXPECT_EQ(r.rc, 0) << r.out;
    EXPECT_NE(r.out.find("1 tables, 0 faults"), std::string::npos) << r.out;
    r = twl({"dump", path, "--keys"});
    EXPECT_NE(r.out.find("key P:NAME_KEY (3 entries): 3 4 2"), std::string::npos) << r.out;

    path = makeFile();
    renumberFields(path, 90);
    r = twl({"check", path});
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.out.find("fault: table PEOPLE: definition unreadable: key P:NUM_KEY names field "
                         "index 91, which no field has"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("1 tables, 1 fault\n"), std::string::npos) << r.out;
}

// Three runs: no option, the right password and a wrong one. Only the first gets the hint about
// --password; someone who already gave one gets the general message.
TEST(Twl, AFileWithAnOwnerPasswordSaysHowToGiveIt) {
    const std::string path = testPath("secret");
    {
        auto t = peopleTable(path);
        // Not the program's own password, which twl tries when none is given.
        t->fb.ownerPassword = "Kestrel";
        // The length is set beside the text and has to match it: 7 characters.
        t->fb.ownerPasswordLen = 7;
        ASSERT_EQ(t->err(TWL_Create), 0);
        ASSERT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
        t->setPerson(1, "x");
        ASSERT_EQ(t->err(TWL_Add), 0);
        ASSERT_EQ(t->err(TWL_Close), 0);
    }
    ToolRun r = twl({"tables", path});
    EXPECT_EQ(r.rc, 2);
    EXPECT_NE(r.err.find(": the file has an owner password (its header is enciphered): give it "
                         "with --password TEXT"),
              std::string::npos)
        << r.err;
    r = twl({"tables", path, "--password", "Kestrel"});
    EXPECT_EQ(r.rc, 0) << r.err;
    r = twl({"tables", path, "--password", "wrong"});
    EXPECT_EQ(r.rc, 2);
    EXPECT_NE(r.err.find("not an engine file (or the owner password is wrong)"), std::string::npos)
        << r.err;
}

} // namespace
