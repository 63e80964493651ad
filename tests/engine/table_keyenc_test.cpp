// Key encoding: whatever the field type and flags, reading a key in order
// gives the declared order of the values.
#include "table_fixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

using namespace twltest;

namespace {

template <class T> std::string raw(T v) {
    std::string s(sizeof v, '\0');
    std::memcpy(s.data(), &v, sizeof v);
    return s;
}
std::string dec(std::initializer_list<uint8_t> b) {
    return std::string(b.begin(), b.end());
}
std::string fixed(const std::string& s, size_t n) {
    std::string r = s;
    r.resize(n, ' ');
    return r;
}
std::string pstr(const std::string& s, size_t n) {
    std::string r(1, char(s.size()));
    r += s;
    r.resize(n, '\0');
    return r;
}
std::string cstr(const std::string& s, size_t n) {
    std::string r = s;
    r.resize(n, '\0');
    return r;
}

struct EncCase {
    const char* what;
    uint8_t type;
    uint16_t size;
    uint8_t attrA;
    bool descending;
    std::vector<std::string> ascending; // values in the order the key must give
};

const std::vector<EncCase>& cases() {
    static const std::vector<EncCase> c = {
        {"signed 16",
         TWL_T_SHORT,
         2,
         0,
         false,
         {raw<int16_t>(-32768), raw<int16_t>(-2), raw<int16_t>(-1), raw<int16_t>(0),
          raw<int16_t>(1), raw<int16_t>(300)}},
        {"signed 32",
         TWL_T_LONG,
         4,
         0,
         false,
         {raw<int32_t>(INT32_MIN), raw<int32_t>(-70000), raw<int32_t>(-1), raw<int32_t>(0),
          raw<int32_t>(2), raw<int32_t>(INT32_MAX)}},
        {"signed 32 descending: 0 before -1",
         TWL_T_LONG,
         4,
         0,
         true,
         {raw<int32_t>(5), raw<int32_t>(0), raw<int32_t>(-1), raw<int32_t>(-9)}},
        {"unsigned 16",
         TWL_T_USHORT,
         2,
         0,
         false,
         {raw<uint16_t>(0), raw<uint16_t>(255), raw<uint16_t>(256), raw<uint16_t>(65535)}},
        {"unsigned 32",
         TWL_T_ULONG,
         4,
         0,
         false,
         {raw<uint32_t>(0), raw<uint32_t>(1), raw<uint32_t>(0x80000000u),
          raw<uint32_t>(0xFFFFFFFFu)}},
        {"float 4",
         TWL_T_SREAL,
         4,
         0,
         false,
         {raw<float>(-1e10f), raw<float>(-2.5f), raw<float>(-0.001f), raw<float>(0.0f),
          raw<float>(0.5f), raw<float>(3e8f)}},
        {"float 8",
         TWL_T_REAL,
         8,
         0,
         false,
         {raw<double>(-1e300), raw<double>(-2.5), raw<double>(0.0), raw<double>(1e-9),
          raw<double>(2.5), raw<double>(1e300)}},
        {"float 8 descending",
         TWL_T_REAL,
         8,
         0,
         true,
         {raw<double>(7.0), raw<double>(0.25), raw<double>(-0.25), raw<double>(-7.0)}},
        // packed decimal: sign nibble first (0 positive, above 0 negative), then digits
        {"packed decimal",
         TWL_T_DECIMAL,
         3,
         0,
         false,
         {dec({0xF9, 0x99, 0x99}), dec({0xF0, 0x12, 0x34}), dec({0xF0, 0x00, 0x01}),
          dec({0x00, 0x00, 0x00}), dec({0x00, 0x00, 0x01}), dec({0x00, 0x12, 0x34}),
          dec({0x09, 0x99, 0x99})}},
        {"packed decimal descending",
         TWL_T_DECIMAL,
         3,
         0,
         true,
         {dec({0x00, 0x50, 0x00}), dec({0x00, 0x00, 0x01}), dec({0xF0, 0x00, 0x01}),
          dec({0xF0, 0x50, 0x00})}},
        {"fixed text: accents beside their letter, blanks first",
         TWL_T_STRING,
         6,
         0,
         false,
         {fixed("A", 6), fixed("AB", 6), fixed("ab", 6), fixed("\xC4rger", 6), fixed("Bach", 6),
          fixed("\xE9t\xE9", 6), fixed("f", 6), fixed("Zoe", 6)}},
        {"zero-terminated text",
         TWL_T_CSTRING,
         6,
         0,
         false,
         {cstr("", 6), cstr("A", 6), cstr("AA", 6), cstr("B", 6)}},
        {"length-prefixed text",
         TWL_T_PSTRING,
         6,
         0,
         false,
         {pstr("", 6), pstr("A", 6), pstr("AB", 6), pstr("B", 6)}},
        {"text descending",
         TWL_T_STRING,
         3,
         0,
         true,
         {fixed("c", 3), fixed("b", 3), fixed("a", 3)}},
    };
    return c;
}

std::vector<std::string> readInKeyOrder(Table& t, size_t n) {
    std::vector<std::string> out;
    EXPECT_EQ(t.err(TWL_SetKeyStart, {Table::k(t.key(0))}), 0);
    while (t.err(TWL_Next) == 0)
        out.push_back(std::string(t.record.begin(), t.record.begin() + n));
    return out;
}

class Encoding : public testing::TestWithParam<size_t> {};

TEST_P(Encoding, KeyOrderIsTheDeclaredOrder) {
    const EncCase& c = cases()[GetParam()];
    Stream s;
    if (c.type == TWL_T_DECIMAL)
        s.decimal(0, "E:V", uint8_t(c.size), 0).end();
    else if (c.type == TWL_T_STRING || c.type == TWL_T_CSTRING || c.type == TWL_T_PSTRING)
        s.text(0, "E:V", c.type, c.size).end();
    else
        s.field(0, "E:V", c.type).end();
    Table t(testPath("enc"), c.size, s,
            {{"E:K",
              uint8_t(c.attrA | TWL_KEY_DUPLICATES),
              0,
              {c.descending ? uint16_t(~0) : uint16_t(1)}}});
    ASSERT_EQ(t.err(TWL_Create), 0);
    ASSERT_EQ(t.err(TWL_Open, {Table::w(0x42)}), 0);
    std::vector<std::string> shuffled = c.ascending;
    std::mt19937 rng(7);
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    for (const std::string& v : shuffled) {
        std::memcpy(t.record.data(), v.data(), c.size);
        ASSERT_EQ(t.err(TWL_Add), 0);
    }
    EXPECT_EQ(readInKeyOrder(t, c.size), c.ascending) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, Encoding, testing::Range<size_t>(0, 14));

TEST(TableKeys, CaseIgnoredOnlyWhenTheKeyIsCaseInsensitive) {
    Stream s;
    s.text(0, "E:V", TWL_T_STRING, 4).end();
    for (const bool nocase : {false, true}) {
        Table t(testPath("case"), 4, s, {{"E:K", uint8_t(nocase ? TWL_KEY_NOCASE : 0), 0, {1}}});
        ASSERT_EQ(t.err(TWL_Create), 0);
        ASSERT_EQ(t.err(TWL_Open, {Table::w(0x42)}), 0);
        t.setText(0, 4, "abc");
        ASSERT_EQ(t.err(TWL_Add), 0);
        t.setText(0, 4, "ABC");
        EXPECT_EQ(t.err(TWL_Add), nocase ? TWL_EDUPKEY : 0);
        t.setText(0, 4, "aBc");
        EXPECT_EQ(t.err(TWL_GetByKey, {Table::k(t.key(0))}), nocase ? 0 : TWL_ENOTFOUNDREC);
    }
}

TEST(TableKeys, EqualValuesUnderDuplicatesComeInRecordNumberOrder) {
    auto t = peopleTable(testPath("dups"));
    ASSERT_EQ(t->err(TWL_Create), 0);
    ASSERT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
    for (int i = 0; i < 5; ++i) {
        t->setPerson(i + 1, "Same");
        ASSERT_EQ(t->err(TWL_Add), 0);
    }
    ASSERT_EQ(t->err(TWL_SetKeyStart, {Table::k(t->key(1))}), 0);
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(t->err(TWL_Next), 0);
        EXPECT_EQ(t->getLong(0), i + 1);
    }
}

} // namespace

namespace {

TEST(TableKeys, OemTablesSortAccentedLettersBesideTheirBase) {
    for (const uint8_t attrs :
         {uint8_t(TWL_ATTR_CREATE), uint8_t(TWL_ATTR_CREATE | TWL_ATTR_OEM)}) {
        Stream s;
        s.text(0, "E:V", TWL_T_STRING, 8).end();
        Table t(testPath("oemkey"), 8, s, {{"E:K", TWL_KEY_NOCASE, 0, {1}}}, {}, attrs);
        ASSERT_EQ(t.err(TWL_Create), 0);
        ASSERT_EQ(t.err(TWL_Open, {Table::w(0x42)}), 0);
        for (const char* v : {"zoe", "\xC9mile", "Eve", "emma"}) {
            t.setText(0, 8, v);
            ASSERT_EQ(t.err(TWL_Add), 0);
        }
        t.setText(0, 8, "\xE9MILE"); // another case of the same name
        EXPECT_EQ(t.err(TWL_Add), TWL_EDUPKEY);
        std::vector<std::string> got;
        ASSERT_EQ(t.err(TWL_SetKeyStart, {Table::k(t.key(0))}), 0);
        while (t.err(TWL_Next) == 0)
            got.push_back(t.getText(0, 8));
        EXPECT_EQ(got,
                  (std::vector<std::string>{"emma    ", "Eve     ", "\xC9mile   ", "zoe     "}))
            << int(attrs);
    }
}

} // namespace
