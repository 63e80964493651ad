// The program's filter texts over the real record buffers, with every field and
// memo bound under the names the filters use.
#include "core/dict/files.h"
#include "runtime/expr.h"
#include "runtime/files.h"
#include "runtime/text.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vel::dict;
namespace rt = vel::rt;

// Binds record buffers and plain variables to the names filters use, then compiles filter texts
// and evaluates them against whatever the buffers hold at that moment. No file is opened: the
// tests write straight into the global buffers, which they share.
TEST(DictBinding, FiltersOfTheProgramOverRealBuffers) {
    rt::Bindings names;
    for (const FileInfo& f : allFiles())
        ASSERT_TRUE(names.bindFile(*f.block)) << f.label;
    int32_t calstart = 0, calend = 0;
    // Captured by reference, so later assignments to `calstart` reach the filters without binding
    // again.
    names.bindValue("Calstart", [&] { return rt::Value::of(double(calstart)); });
    names.bindValue("CalEnd", [&] { return rt::Value::of(double(calend)); });
    auto pass = [&](const char* text) {
        const auto e = rt::Expression::compile(text, names);
        // EXPECT, because ASSERT returns void and cannot stand in a lambda that returns a bool.
        EXPECT_TRUE(e.ok()) << text << ": " << e.error();
        return e.test();
    };

    DAT.clear();
    DAT.DATE = 82548;
    calstart = 82548;
    calend = 82554;
    EXPECT_TRUE(pass("DAT:Date = Calstart"));
    EXPECT_TRUE(pass("DAT:Date >= Calstart AND DAT:Date <= CalEnd"));
    // One past the inclusive range 82548 to 82554.
    DAT.DATE = 82555;
    EXPECT_FALSE(pass("DAT:Date >= Calstart AND DAT:Date <= CalEnd"));

    rt::assign(GRP.GROUP, "Sales");
    rt::assign(GRO.GROUP, "SALES");
    EXPECT_TRUE(pass("UPPER(GRP:GROUP) = UPPER(GRO:Group)"));
    // A shorter text that is only a prefix must not match.
    rt::assign(GRO.GROUP, "SALE");
    EXPECT_FALSE(pass("UPPER(GRP:GROUP) = UPPER(GRO:Group)"));

    ACT.ACTNUMBER = 17;
    RAC.ACTNUMBER = 17;
    DAT.ACTNUMBER = 16;
    EXPECT_TRUE(pass("(RAC:Actnumber = Act:Actnumber)"));
    EXPECT_FALSE(pass("DAT:Actnumber = ACT:Actnumber"));

    // Fields at odd offsets read right: ACT:REPEND at 127, USP:STARTTIME at 93.
    ACT.REPEND = 99999;
    USP.STARTTIME = 4320401;
    EXPECT_TRUE(pass("ACT:REPEND = 99999 AND USP:STARTTIME = 4320401"));
}

TEST(DictBinding, MemosUnderTheirMixedCaseNames) {
    rt::Bindings names;
    names.bindFile(CLIENT);
    names.bindFile(RESOURCES);
    names.bindFile(ACTIVITY);
    for (const char* n : {"CLI:Address", "CLI:Notes", "RES:Notes", "ACT:Notes"})
        EXPECT_TRUE(names.find(n)) << n;
    uint8_t buf[120];
    // The 13 characters are followed by 107 blanks and no terminator, yet must equal the bare
    // literal.
    std::memset(buf, ' ', sizeof buf);
    std::memcpy(buf, "1 High Street", 13);
    // The descriptor is shared and `buf` dies with this test, so the old pointer has to go back.
    uint8_t* saved = CLI_t::ADDRESS.buffer;
    CLI_t::ADDRESS.buffer = buf; // the engine's buffer once the file is open
    EXPECT_TRUE(rt::Expression::compile("CLI:Address = '1 High Street'", names).test());
    CLI_t::ADDRESS.buffer = saved;
}

TEST(DictBinding, DriverNamesAgreeWithTheDispatch) {
    EXPECT_STREQ(kDriverEngine, rt::kEngineDriverName);
    EXPECT_STREQ(kDriverDBase, rt::kDBaseDriverName);
}
