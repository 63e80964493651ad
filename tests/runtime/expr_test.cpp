/*
 * Checks how filter expressions are compiled and evaluated, and how the record layout they read is
 * decoded. A hand-built descriptor stream, one static record and one memo are joined in a
 * FileBlock; the fixture binds that block and three host values to a Bindings object. The tests
 * compile text against those names and evaluate it against whatever the record holds at that
 * moment. The record, memo and block are shared statics, so the fixture refills the record before
 * a test starts.
 */
#include "runtime/expr.h"
#include "runtime/layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace vel::rt;

namespace {

// A DATES-like file: LONG ACTNUMBER, LONG DATE, STRING(10) GROUP, BYTE FLAGS[3], one memo.
struct Rec {
    // Numbers are kept as byte arrays so that the members have alignment 1 and the struct gets no
    // padding: 4 + 4 + 10 + 3 = 21. The offsets 0, 4, 8 and 18 in the stream below depend on this.
    uint8_t actnumber[4], date[4];
    char group[10];
    uint8_t flags[3];
} rec;
static_assert(sizeof(Rec) == 21);

// Builds the descriptor bytes: a group code, then for each field a code, a two-byte offset, a
// zero-terminated name and its type, with an end code last.
std::vector<uint8_t> stream() {
    std::vector<uint8_t> s{TWL_FD_GROUP};
    auto field = [&](unsigned off, const char* name) {
        s.push_back(TWL_FD_FIELD);
        // The low byte comes first and the high byte is fixed at 0, so this helper serves offsets
        // up to 255.
        s.push_back(static_cast<uint8_t>(off));
        s.push_back(0);
        for (const char* p = name; *p; ++p)
            s.push_back(static_cast<uint8_t>(*p));
        s.push_back(0);
    };
    field(0, "TST:ACTNUMBER");
    s.push_back(TWL_T_LONG);
    field(4, "TST:DATE");
    s.push_back(TWL_T_LONG);
    field(8, "TST:GROUP");
    // The string type carries its length, 10 as low byte and 0 as high byte, and then a
    // zero-terminated picture.
    s.insert(s.end(), {TWL_T_STRING, 10, 0, '@', 's', '1', '0', 0});
    field(18, "TST:FLAGS");
    // The dimension precedes the element type: 3 elements of one byte fill offsets 18 to 20, the
    // end of the record.
    s.insert(s.end(), {TWL_FD_DIM, 3, 0, TWL_T_BYTE});
    s.push_back(TWL_FD_END);
    return s;
}
// The block keeps a bare pointer into this vector, so it must outlive the block and stay
// unchanged. It also has to be defined above the block, because statics of one file are
// initialized in the order of their definition.
const std::vector<uint8_t> kStream = stream();

uint8_t memoBuf[8];
TwlMemoDesc memo{"TST:NOTES", 9, "", 0, nullptr, nullptr, 0, 8};
TwlMemoDesc* memos[] = {&memo};

FileBlock makeBlock() {
    FileBlock fb{};
    fb.recordLength = sizeof(Rec);
    fb.layout = kStream.data();
    fb.record = reinterpret_cast<uint8_t*>(&rec);
    fb.memoCount = 1;
    fb.memos = memos;
    return fb;
}
FileBlock block = makeBlock();

// Blanks the group first, so that a short text is padded like a fixed-length string: "Sales" is
// followed by five spaces. The text may have at most 10 characters, as its whole length is copied.
void setRecord(int32_t act, int32_t date, const char* group) {
    std::memcpy(rec.actnumber, &act, 4);
    std::memcpy(rec.date, &date, 4);
    std::memset(rec.group, ' ', 10);
    std::memcpy(rec.group, group, std::strlen(group));
}

class ExprTest : public ::testing::Test {
protected:
    void SetUp() override {
        names.clear();
        ASSERT_TRUE(names.bindFile(block));
        // The lambda reads the member when it is called, so a value follows later changes to the
        // fixture.
        names.bindValue("Calstart", [this] { return Value::of(double(calstart)); });
        names.bindValue("CalEnd", [this] { return Value::of(double(calend)); });
        names.bindValue("GRO:Group", [this] { return Value::of(other); });
        setRecord(7, 100, "Sales");
    }
    // A compile error is recorded as a test failure without ending the test; the evaluation then
    // still runs and gives false.
    bool test(const char* text) {
        auto e = Expression::compile(text, names);
        EXPECT_TRUE(e.ok()) << text << ": " << e.error();
        return e.test();
    }
    Bindings names;
    int calstart = 100, calend = 106;
    std::string other = "SALES     ";
};

} // namespace

TEST_F(ExprTest, TheFiltersOfTheProgram) {
    EXPECT_TRUE(test("TST:Date = Calstart"));
    EXPECT_TRUE(test("TST:Date >= Calstart AND TST:Date <= CalEnd"));
    EXPECT_TRUE(test("UPPER(TST:GROUP) = UPPER(GRO:Group)"));
    EXPECT_FALSE(test("TST:GROUP = GRO:Group")) << "text compares are case-sensitive";
    EXPECT_TRUE(test("(tst:actnumber = 7)")) << "names ignore case";
    // Date 107 is one past CalEnd, which is 106, so the range fails and its complement holds.
    setRecord(7, 107, "Sales");
    EXPECT_FALSE(test("TST:Date >= Calstart AND TST:Date <= CalEnd"));
    EXPECT_TRUE(test("TST:Date > CalEnd OR TST:Date < Calstart"));
    EXPECT_TRUE(test("NOT (TST:Date = Calstart)"));
    EXPECT_TRUE(test("~(TST:Date = Calstart)"));
    EXPECT_TRUE(test("")) << "an empty filter admits every record";
}

TEST_F(ExprTest, OperatorsLiteralsAndFunctions) {
    // The table fixes the less obvious rules. Trailing blanks do not count when texts are
    // compared. AND binds tighter than OR, so 1 OR 0 AND 0 is true, and NOT binds tighter than OR.
    // The & operator comes after division but before the comparison: 7 / 2 & '' gives '3.5'.
    // Division by zero gives 0, and a text that is no plain decimal number does not equal a
    // number.
    const struct {
        const char* text;
        bool want;
    } cases[] = {
        {"TST:GROUP = 'Sales'", true},
        {"TST:GROUP = \"Sales   \"", true},
        {"TST:GROUP <> 'Sales'", false},
        {"TST:GROUP ~= 'sales'", true},
        {"TST:GROUP != 'x'", true},
        {"'it''s' = \"it's\"", true},
        {"TST:GROUP < 'Salet'", true},
        {"CLIP(TST:GROUP) & '!' = 'Sales!'", true},
        {"LEN(CLIP(TST:GROUP)) = 5", true},
        {"LEN(TST:GROUP) = 10", true},
        {"SUB(TST:GROUP, 2, 3) = 'ale'", true},
        {"LEFT('  ab') = 'ab'", true},
        {"LOWER('AB') = 'ab'", true},
        {"1 + 2 * 3 = 7", true},
        {"(1 + 2) * 3 = 9", true},
        {"7 / 2 = 3.5", true},
        {"7 / 0 = 0", true},
        {"-TST:ACTNUMBER = -7", true},
        {"ABS(-3) = 3 AND INT(3.7) = 3", true},
        {"'7' = TST:ACTNUMBER", true},
        {"' 7 ' = 7", true},
        {"'x' = 0", false},
        {"1 OR 0 AND 0", true},
        {"NOT 1 OR 1", true},
        {"TST:FLAGS = 0", true},
        {"TST:Notes = ''", true},
        {"TODAY() > 0 AND CLOCK() > 0", true},
        {"TST:DATE == 100", true},
        {"'  -2.5 ' = -2.5", true},
        {"7 / 2 & '' = '3.5'", true},
        {"'inf' = 0", false},
        {"'0x10' = 16", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(test(c.text), c.want) << c.text;
}

TEST_F(ExprTest, MemosReadTheEngineBuffer) {
    EXPECT_TRUE(test("TST:Notes = ''")) << "no buffer yet: blank";
    std::memcpy(memoBuf, "urgent  ", 8);
    // SetUp bound the file while this pointer was still null, so the buffer must be read through
    // the descriptor and not remembered at binding.
    memo.buffer = memoBuf;
    EXPECT_TRUE(test("TST:NOTES = 'urgent'"));
    EXPECT_TRUE(test("SUB(tst:notes, 1, 3) = 'urg'"));
    // The memo is shared with the other tests, and the table above expects it to be blank.
    memo.buffer = nullptr;
}

TEST_F(ExprTest, BadExpressionsAreErrorValues) {
    // Messages are matched as substrings. Positions count from 1: "TST:Date = " has 11 characters,
    // so its missing operand is at 12.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"TST:Datum = 1", "Unknown name 'TST:Datum' at position 1"},
        {"TST:Date = ", "Missing operand at position 12"},
        {"(TST:Date = 1", "Missing ')'"},
        {"TST:Date = 1)", "Unexpected ')'"},
        {"'abc", "Unterminated text at position 1"},
        {"UPPER(1, 2)", "UPPER takes 1 argument"},
        {"NOSUCH(1)", "Unknown function 'NOSUCH'"},
        {"1 = 1 AND", "Missing operand"},
        {"12ab = 1", "Bad number"},
        {"1 = 1 # 2", "Unexpected '#'"},
        {"SUB('a', 1)", "SUB takes 3 arguments"},
    };
    for (const auto& c : cases) {
        const auto e = Expression::compile(c.text, names);
        EXPECT_FALSE(e.ok()) << c.text;
        EXPECT_NE(e.error().find(c.message), std::string::npos) << c.text << " -> " << e.error();
        EXPECT_FALSE(e.test());
    }
    // Deep nesting is refused, not a stack overflow.
    std::string deep(5000, '(');
    deep += "1" + std::string(5000, ')');
    EXPECT_NE(Expression::compile(deep, names).error().find("too complex"), std::string::npos);
    // Neither this chain nor the row of minus signs has parentheses, so the limit must cover more
    // than bracket depth.
    std::string chain = "1";
    for (int i = 0; i < 5000; ++i)
        chain += " AND 1";
    EXPECT_FALSE(Expression::compile(chain, names).ok());
    EXPECT_FALSE(Expression::compile(std::string(5000, '-') + "1", names).ok());
}

TEST_F(ExprTest, BindingsAreResolvedWhenCompiled) {
    auto e = Expression::compile("Calstart = 100", names);
    names.unbind("Calstart");
    EXPECT_TRUE(e.test()) << "a compiled expression keeps what it was bound to";
    EXPECT_FALSE(Expression::compile("Calstart = 100", names).ok());
}

TEST(Layout, DecodesAndRefusesMalformedStreams) {
    const auto fields = decodeLayout(block);
    ASSERT_TRUE(fields);
    // The four are the fields of the stream; the block's memo is not among them.
    ASSERT_EQ(fields->size(), 4u);
    EXPECT_EQ((*fields)[2].name, "TST:GROUP");
    EXPECT_EQ((*fields)[2].offset, 8u);
    EXPECT_EQ((*fields)[2].size, 10u);
    EXPECT_EQ((*fields)[2].picture, "@s10");
    EXPECT_EQ((*fields)[3].elements, 3u);

    std::vector<uint8_t> bad = kStream;
    bad[0] = 0;
    FileBlock fb = block;
    fb.layout = bad.data();
    EXPECT_FALSE(decodeLayout(fb)) << "no group code";
    fb.layout = kStream.data();
    // FLAGS starts at 18 and takes 3 bytes, so it ends at 21, one byte past this length.
    fb.recordLength = 20;
    EXPECT_FALSE(decodeLayout(fb)) << "a field beyond the record";
    // The assignment may move the vector's storage, which is why the layout pointer is taken again
    // afterwards.
    bad = kStream;
    bad[bad.size() - 2] = 99; // type code of the last field
    fb = block;
    fb.layout = bad.data();
    EXPECT_FALSE(decodeLayout(fb));
}
