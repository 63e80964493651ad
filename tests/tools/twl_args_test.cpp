// twl's command line: the owner password as the program takes it, the usage
// text, and copy that replaces nothing unless told.
#include "engine/table_fixture.h" // defined in twl_test.cpp's copy of the fixture

#include "twl.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>

using namespace twltest;

namespace {

// The outcome of one run. Output and error text are kept apart because the tests check which of
// the two a message went to.
struct ToolRun {
    int rc;
    std::string out, err;
};

// Calls the tool inside the test process, so a variable set here with setenv is in force for the
// run. The arguments begin with the command; no program name goes before it.
ToolRun twl(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int rc = twltool::run(args, out, err);
    return {rc, out.str(), err.str()};
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A file of `n` people, enciphered with `password` (static text) when one is given.
std::string people(const std::string& name, int n, const char* password = "") {
    auto t = peopleTable(name);
    t->fb.ownerPassword = password;
    // The length is passed separately from the text. The default empty password gives length 0,
    // which makes a file without a password.
    t->fb.ownerPasswordLen = uint16_t(std::strlen(password));
    EXPECT_EQ(t->err(TWL_Create), 0);
    EXPECT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
    for (int i = 1; i <= n; ++i) {
        t->setPerson(i, "P" + std::to_string(i));
        EXPECT_EQ(t->err(TWL_Add), 0);
    }
    EXPECT_EQ(t->err(TWL_Close), 0);
    return name;
}

// Returns -1 when the table cannot be opened, so a missing or refused table is never mistaken for
// an empty one, which gives 0.
int count(const std::string& name) {
    auto t = peopleTable(name);
    if (t->err(TWL_Open, {Table::w(0x40)}) != 0) return -1;
    return t->op(TWL_RecordCount).value;
}

// Sets the owner password variable for one scope.
struct PasswordVariable {
    explicit PasswordVariable(const char* v) { setenv("VELMORAN_OWNER_PASSWORD", v, 1); }
    // Removes the variable instead of restoring an earlier value, so nothing set before the scope
    // survives it.
    ~PasswordVariable() { unsetenv("VELMORAN_OWNER_PASSWORD"); }
};

} // namespace

TEST(TwlArgs, OwnerPasswordAsOptionWithOrWithoutEqualsOrFromTheVariable) {
    // A value inherited from the shell would take the place of the built-in password and change
    // the results of the runs without an option.
    unsetenv("VELMORAN_OWNER_PASSWORD");
    const std::string secret = people(testPath("tpw"), 2, "Geheim");
    const std::string plain = people(testPath("tpwplain"), 2);
    const std::string usual = people(testPath("tpwusual"), 2, "Pemvor");

    // Neither option nor variable is given, so the program's own password is tried, and it does
    // not fit this file.
    ToolRun r = twl({"check", secret});
    EXPECT_EQ(r.rc, 2);
    EXPECT_TRUE(has(r.err, "the owner password is wrong")) << r.err;
    EXPECT_EQ(twl({"check", secret, "--password", "Geheim"}).rc, 0);
    EXPECT_EQ(twl({"check", "--password=Geheim", secret}).rc, 0);
    EXPECT_EQ(twl({"dump", secret, "--password=Geheim"}).rc, 0);
    // Without an option: the program's own password, as the program uses it.
    EXPECT_EQ(twl({"check", usual}).rc, 0);
    // A file without a password opens whatever password is in force.
    EXPECT_EQ(twl({"check", plain, "--password=Geheim"}).rc, 0);
    {
        // The variable takes the place of the built-in password and is not tried in addition to
        // it: the file that opened without any option above now fails with 2.
        PasswordVariable v("Geheim");
        EXPECT_EQ(twl({"check", secret}).rc, 0);
        EXPECT_EQ(twl({"import", secret}).rc, 0);
        EXPECT_EQ(twl({"check", plain}).rc, 0);
        EXPECT_EQ(twl({"check", usual}).rc, 2);
        EXPECT_EQ(twl({"check", usual, "--password=Pemvor"}).rc, 0); // the option wins
    }
    // As the last argument the option has nothing after it to take as its value.
    r = twl({"check", secret, "--password"});
    EXPECT_EQ(r.rc, 2);
    EXPECT_TRUE(has(r.err, "--password needs a value")) << r.err;
}

TEST(TwlArgs, WithoutArgumentsItListsEveryCommandInOneUsageText) {
    // The same text goes to the error stream with code 2 when no command is given, and to the
    // output with code 0 when help is asked for.
    const ToolRun bare = twl({});
    EXPECT_EQ(bare.rc, 2);
    const ToolRun help = twl({"--help"});
    EXPECT_EQ(help.rc, 0);
    EXPECT_EQ(help.out, bare.err);
    for (const char* c : {"tables", "dump", "check", "rebuild", "import", "copy", "rename",
                          "remove", "compact", "recover", "--password=TEXT", "--force"})
        EXPECT_TRUE(has(help.out, c)) << c;
    // Equal first and last positions show that the word does not occur twice.
    EXPECT_EQ(help.out.find("usage:"), help.out.rfind("usage:")); // one block
}

TEST(TwlArgs, BadCommandLinesAreRefusedWithTheUsage) {
    const std::string f = people(testPath("tbad"), 1);
    // Among these are a missing file name, an unknown option, one file too many or too few, an
    // unknown command, and options that belong to another command, such as --force with rename.
    const std::vector<std::vector<std::string>> cases = {
        {"dump"},
        {"dump", f, "--bogus"},
        {"-x"},
        {"check", f, f},
        {"rename", f},
        {"frobnicate", f},
        {"check", f, "--forward"},
        {"rename", f, f + "2", "--force"},
        {"dump", f, "--table"},
    };
    for (const auto& args : cases) {
        const ToolRun r = twl(args);
        std::string line;
        for (const auto& a : args)
            line += a + " ";
        EXPECT_EQ(r.rc, 2) << line;
        EXPECT_TRUE(has(r.err, "usage: twl")) << line << r.err;
    }
}

TEST(TwlArgs, CopyReplacesAnExistingFileOrTableOnlyWithForce) {
    // The sizes differ, 3 and 1, so the record count alone tells which contents the target holds.
    const std::string a = people(testPath("tcf"), 3), b = people(testPath("tcfb"), 1);
    ToolRun r = twl({"copy", a, b});
    // Code 1 marks a well-formed command that was refused; bad command lines give 2.
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(has(r.err, "exists; nothing was changed (--force replaces it)")) << r.err;
    EXPECT_EQ(count(b), 1);
    r = twl({"copy", a, b, "--force"});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(count(b), 3);

    const std::string table = b + "\\!SECOND";
    ASSERT_EQ(twl({"copy", a, table}).rc, 0); // a new table in an existing file
    EXPECT_EQ(count(table), 3);
    // Now the source has 0 records and the table still 3, so a count of 3 proves the refusal and 0
    // the replacement.
    people(a, 0); // a made afresh, empty
    r = twl({"copy", a, table});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(count(table), 3);
    r = twl({"copy", a, table, "--force"});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(count(table), 0);
}
