// Field descriptor streams and key descriptors: the field table built from
// them and the error of each malformed declaration.
#include "driver/handle.h"
#include "table_fixture.h"

#include <gtest/gtest.h>

using namespace twltest;

namespace {

struct BadCase {
    const char* what;
    std::function<void(Stream&)> build; // fields after the opening 22
    uint16_t recordLength;
    int error;
};

const BadCase kBad[] = {
    {"item code other than 24 or 0", [](Stream& s) { s.raw({25}); }, 10, TWL_EBADSTREAM},
    {"unknown type code", [](Stream& s) { s.field(0, "A", 99).end(); }, 10, TWL_EBADTYPE},
    {"type 4 outside an overlay", [](Stream& s) { s.field(0, "A", 4).end(); }, 10, TWL_EBADTYPE},
    {"type 14 outside an overlay",
     [](Stream& s) { s.field(0, "A", TWL_T_LONG).field(4, "B", 14).end(); }, 12, TWL_EBADTYPE},
    {"five dimensions",
     [](Stream& s) {
         s.field(0, "A", TWL_T_BYTE, {1, 1, 1, 1, 1}).end();
     },
     10, TWL_EBADDEF},
    {"zero-terminated text over 64000",
     [](Stream& s) { s.text(0, "A", TWL_T_CSTRING, 64001).end(); }, 64000, TWL_EBADDEF},
    {"field beyond the record", [](Stream& s) { s.field(8, "A", TWL_T_LONG).end(); }, 10,
     TWL_EBADDEF},
    {"record longer than 64000", [](Stream& s) { s.field(0, "A", TWL_T_LONG).end(); }, 64001,
     TWL_EBADDEF},
};

class BadLayout : public testing::TestWithParam<BadCase> {};

TEST_P(BadLayout, FailsTheFirstCall) {
    const BadCase& c = GetParam();
    Stream s;
    c.build(s);
    Table t(testPath("layout"), c.recordLength, s, {});
    EXPECT_EQ(t.err(TWL_FileName), c.error) << c.what;
    EXPECT_EQ(t.fb.handle, nullptr) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, BadLayout, testing::ValuesIn(kBad),
                         [](const testing::TestParamInfo<BadCase>& i) {
                             return std::to_string(i.index);
                         });

TEST(TableLayout, StreamNotStartingWithAGroupIs75) {
    const std::vector<uint8_t> bytes = {TWL_FD_FIELD, 0, 0, 'A', 0, TWL_T_LONG, 0};
    std::vector<twl::Field> fields;
    EXPECT_EQ(twl::parseLayout(bytes.data(), 10, &fields).code, TWL_EBADSTREAM);
}

TEST(TableLayout, OverlaysGroupsAndArrays) {
    Stream s;
    s.text(0, "A:NAME", TWL_T_STRING, 10)
        .field(0, "A:FIRST", TWL_T_LONG) // overlay over the name
        .field(4, "A:ODD", 4)            // types 4, 5, 13 only as overlays
        .group(10, "A:G", {3})           // 3 x (2 + 2)
        .field(0, "A:G1", TWL_T_SHORT)
        .field(2, "A:G2", TWL_T_USHORT)
        .end()
        .decimal(22, "A:DEC", 5, 2)
        .end();
    std::vector<twl::Field> f;
    ASSERT_TRUE(twl::parseLayout(s.bytes().data(), 27, &f).ok());
    ASSERT_EQ(f.size(), 7u);
    EXPECT_EQ(f[1].overlay, 1);
    EXPECT_EQ(f[2].overlay, 1);
    EXPECT_EQ(f[3].type, TWL_T_GROUP);
    EXPECT_EQ(f[3].offset, 10);
    EXPECT_EQ(f[3].size, 12);
    EXPECT_EQ(f[3].elements, 3);
    EXPECT_EQ(f[3].overlay, 0);
    EXPECT_EQ(f[4].offset, 10);
    EXPECT_EQ(f[5].offset, 12);
    EXPECT_EQ(f[5].overlay, 0);
    EXPECT_EQ(f[6].offset, 22);
    EXPECT_EQ(f[6].decSize, 5);
    EXPECT_EQ(f[6].decPlaces, 2);
    for (size_t i = 0; i < f.size(); ++i)
        EXPECT_EQ(f[i].index, i);
}

struct KeyCase {
    const char* what;
    uint16_t component;
    int error;
};

const KeyCase kKeyCases[] = {
    {"component 0", 0, TWL_EBADSTREAM},
    {"component beyond the fields", 9, TWL_EBADSTREAM},
    {"array field", 2, TWL_EBADSTREAM},
    {"descending field 0", uint16_t(~0), 0},
};

class KeyDescriptor : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyDescriptor, Components) {
    const KeyCase& c = GetParam();
    Stream s;
    s.field(0, "A:N", TWL_T_LONG).field(4, "A:ARR", TWL_T_SHORT, {3}).end();
    Table t(testPath("keys"), 10, s, {{"A:K", 0, 0, {c.component}}});
    EXPECT_EQ(t.err(TWL_FileName), c.error) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, KeyDescriptor, testing::ValuesIn(kKeyCases),
                         [](const testing::TestParamInfo<KeyCase>& i) {
                             return std::to_string(i.index);
                         });

TEST(TableLayout, MoreThan240KeysIs47) {
    Stream s;
    s.field(0, "A:N", TWL_T_LONG).end();
    std::vector<KeySpec> keys(241, KeySpec{"K", TWL_KEY_DUPLICATES, 0, {1}});
    Table t(testPath("many"), 4, s, keys);
    EXPECT_EQ(t.err(TWL_FileName), TWL_EBADDEF);
}

TEST(TableLayout, MemoBuffersAreBlankFilled) {
    auto t = peopleTable(testPath("memo"));
    ASSERT_EQ(t->err(TWL_FileName), 0);
    ASSERT_NE(t->memo(0), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(t->memo(0)), 300), std::string(300, ' '));
}

} // namespace
