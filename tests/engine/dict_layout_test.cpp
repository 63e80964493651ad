// The generated definitions agree with the record structs: each descriptor
// stream, decoded here independently, names every field at its struct offset
// with its size and type, and every key component names the right field.
#include "core/dict/files.h"
#include "core/dict/password.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace vel::dict;

namespace {

// Compares the dictionary's file descriptions with the C++ record structs. The field, key and memo
// lists are expanded a second time through local macros into expected values taken from offsetof
// and sizeof, while decode reads the descriptor stream byte by byte; the first test then matches
// the two by position. Further tests cover the file blocks, key attributes, access to record
// fields and the owner password. The file blocks are globals shared by these tests, so one that
// changes them has to put them back.
struct Decoded {
    std::string name;
    unsigned offset = 0;
    unsigned type = 0;
    unsigned size = 0; // of one element
    unsigned dim = 1;
    std::string picture;
};

// Decodes a top-level group; fails the test on anything malformed.
std::vector<Decoded> decode(const uint8_t* s, size_t len) {
    std::vector<Decoded> out;
    size_t at = 0;
    // Called before bytes are read, so a stream that is cut short throws instead of being read
    // past len. The caller's ASSERT_NO_THROW turns the exception into a test failure.
    auto need = [&](size_t n) {
        if (at + n > len) throw std::runtime_error("stream ends early");
    };
    auto u16 = [&] {
        need(2);
        // Low byte first: 0x34 0x12 gives 0x1234.
        unsigned v = s[at] | (s[at + 1] << 8);
        at += 2;
        return v;
    };
    auto text = [&] {
        std::string t;
        while (true) {
            need(1);
            if (!s[at]) break;
            t += static_cast<char>(s[at++]);
        }
        // Steps over the terminating zero, so the next read starts at the following item.
        ++at;
        return t;
    };
    need(1);
    if (s[at++] != TWL_FD_GROUP) throw std::runtime_error("no group code");
    while (true) {
        need(1);
        const uint8_t item = s[at++];
        if (item == TWL_FD_END) break;
        if (item != TWL_FD_FIELD) throw std::runtime_error("bad item code");
        Decoded d;
        d.offset = u16();
        d.name = text();
        need(1);
        // An array has one dimension code for each of its dimensions, and dim becomes their
        // product: 2 and 3 give 6 elements. The need(1) at the end of the loop covers both the
        // next test of s[at] and the type byte read after it.
        while (s[at] == TWL_FD_DIM) {
            ++at;
            d.dim *= u16();
            need(1);
        }
        d.type = s[at++];
        // Numeric types imply their size; a string carries its size and picture in the stream, and
        // these must be consumed here or the next item code would be read from the wrong place.
        switch (d.type) {
        case TWL_T_BYTE:
            d.size = 1;
            break;
        case TWL_T_SHORT:
            d.size = 2;
            break;
        case TWL_T_LONG:
        case kTypeDate:
            d.size = 4;
            break;
        case TWL_T_STRING:
            d.size = u16();
            d.picture = text();
            break;
        default:
            throw std::runtime_error("unexpected type " + std::to_string(d.type));
        }
        out.push_back(d);
    }
    // The end code must be the last byte, so a wrong layoutSize is noticed too.
    if (at != len) throw std::runtime_error("bytes after the end");
    return out;
}

// One field as the struct has it. As in Decoded, size is that of one element: T_FIELD divides the
// member's sizeof by DIM.
struct Expected {
    std::string name;
    size_t offset, size;
    unsigned dim;
    uint8_t type;
};

// Components are held as prefixed field names, not numbers, so the test can look up a key's field
// numbers in the decoded stream and compare names.
struct ExpectedKey {
    std::string name;
    uint8_t attrs;
    std::vector<std::string> components;
};

struct ExpectedFile {
    std::string label;
    size_t length;
    std::vector<Expected> fields;
    std::vector<ExpectedKey> keys;
    std::vector<std::pair<std::string, unsigned>> memos;
};

// Splits a stringized macro argument list: "A, B" gives "A" and "B". Blanks before a name are
// dropped; an empty list gives no names, but an empty item between commas would make substr throw.
std::vector<std::string> splitNames(const char* list) {
    std::vector<std::string> out;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ','))
        out.push_back(item.substr(item.find_first_not_of(' ')));
    return out;
}

// clang-format off
#define T_FIELD(P, NAME, KIND, SIZE, DIM, OFF)                                          \
    f.fields.push_back({#P ":" #NAME, offsetof(P##_t, NAME), sizeof(P##_t::NAME) / DIM,    \
                        DIM, Element<Kind::KIND, SIZE>::code});
// The component names arrive as the variable arguments and get the same prefix as the field names,
// so both can be compared directly.
#define T_KEY(P, NAME, ATTRS, ...)                                                      \
    f.keys.push_back({#P ":" #NAME, static_cast<uint8_t>(ATTRS), {}});                  \
    for (auto& c : splitNames(#__VA_ARGS__)) f.keys.back().components.push_back(#P ":" + c);
#define T_MEMO(P, NAME, SIZE) f.memos.push_back({#P ":" #NAME, SIZE});
// The three macros handed to LIST append to a variable called f, so the ExpectedFile in this block
// must keep that name.
#define T_FILE(LABEL, PRE, LIST, LEN, DISK, DRIVER, PWD)                                \
    {                                                                                   \
        ExpectedFile f{#LABEL, sizeof(LABEL##_Record), {}, {}, {}};                     \
        LIST(PRE, T_FIELD, T_KEY, T_MEMO)                                               \
        all.push_back(f);                                                               \
    }
// clang-format on

std::vector<ExpectedFile> expectedFiles() {
    // The order is that of VEL_ALL_FILES. The layout test pairs these entries with allFiles() by
    // index, so both have to follow the same order.
    std::vector<ExpectedFile> all;
    VEL_ALL_FILES(T_FILE)
    return all;
}

// For names and passwords that come with a length, which is used here instead of a terminating
// zero.
std::string text(const char* p, size_t n) {
    return std::string(p, n);
}

} // namespace

TEST(DictLayout, StreamsMatchRecordStructs) {
    const auto expected = expectedFiles();
    // Asserted, not just expected, because the loop indexes both lists with i.
    ASSERT_EQ(expected.size(), allFiles().size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const ExpectedFile& e = expected[i];
        const FileInfo& info = allFiles()[i];
        SCOPED_TRACE(e.label);
        EXPECT_EQ(info.label, e.label);
        const FileBlock& fb = *info.block;
        EXPECT_EQ(fb.recordLength, e.length);
        EXPECT_EQ(fb.layout, info.layout);
        std::vector<Decoded> d;
        ASSERT_NO_THROW(d = decode(fb.layout, info.layoutSize));
        ASSERT_EQ(d.size(), e.fields.size());
        // The offset just past the previous field. A field at 10 with three elements of 2 bytes
        // sets it to 16, where the next field must start.
        size_t end = 0;
        for (size_t k = 0; k < d.size(); ++k) {
            SCOPED_TRACE(e.fields[k].name);
            EXPECT_EQ(d[k].name, e.fields[k].name);
            EXPECT_EQ(d[k].offset, e.fields[k].offset);
            EXPECT_EQ(d[k].size, e.fields[k].size);
            EXPECT_EQ(d[k].dim, e.fields[k].dim);
            EXPECT_EQ(d[k].type, e.fields[k].type);
            EXPECT_EQ(d[k].offset, end) << "fields are contiguous, without padding";
            if (d[k].type == TWL_T_STRING) {
                // A string of 50 bytes has the picture "@s50".
                EXPECT_EQ(d[k].picture, "@s" + std::to_string(d[k].size));
            }
            end = d[k].offset + d[k].size * d[k].dim;
        }
        // The last field ends the record, so no padding follows it either.
        EXPECT_EQ(end, e.length);

        ASSERT_EQ(fb.keyCount, e.keys.size());
        for (size_t k = 0; k < e.keys.size(); ++k) {
            const TwlKeyDesc& key = *fb.keys[k];
            SCOPED_TRACE(e.keys[k].name);
            EXPECT_EQ(text(key.name, key.nameLen), e.keys[k].name);
            EXPECT_EQ(key.attrA, e.keys[k].attrs);
            EXPECT_EQ(key.attrB, 0);
            ASSERT_EQ(key.componentCount, e.keys[k].components.size());
            for (size_t c = 0; c < key.componentCount; ++c) {
                // A field number counted from 1 in stream order: 1 means d[0]. Both bounds are
                // asserted because the number is used as an index below.
                const uint16_t no = key.components[c];
                ASSERT_GE(no, 1) << "ascending components are 1-based";
                ASSERT_LE(no, d.size());
                EXPECT_EQ(d[no - 1].name, e.keys[k].components[c]);
                EXPECT_EQ(d[no - 1].dim, 1u) << "an array cannot be a key component";
            }
        }
        ASSERT_EQ(fb.memoCount, e.memos.size());
        for (size_t k = 0; k < e.memos.size(); ++k) {
            EXPECT_EQ(text(fb.memos[k]->name, fb.memos[k]->nameLen), e.memos[k].first);
            EXPECT_EQ(fb.memos[k]->size, e.memos[k].second);
            EXPECT_EQ(fb.memos[k]->attributes, 0);
        }
    }
}

TEST(DictLayout, FileBlocksNameDriverDiskNameAndBuffer) {
    EXPECT_STREQ(static_cast<const char*>(ACTIVITY.entry), "TARNWELL");
    EXPECT_EQ(text(ACTIVITY.name, ACTIVITY.nameLen), "ACTIVITY");
    EXPECT_EQ(ACTIVITY.record, ACT.bytes());
    EXPECT_EQ(ACTIVITY.attributes, TWL_ATTR_CREATE);
    EXPECT_EQ(ACTIVITY.handle, nullptr);
    EXPECT_STREQ(static_cast<const char*>(CLIENTDB.entry), "DBASE3");
    EXPECT_EQ(text(CLIENTDB.name, CLIENTDB.nameLen), "Clientdb.dbf");
    EXPECT_EQ(text(RESOURCESDBF.name, RESOURCESDBF.nameLen), "RESOURCESDBF");
    for (const FileInfo& f : allFiles()) {
        SCOPED_TRACE(f.label);
        EXPECT_EQ(f.block->driverTextLen, 0);
        const bool locked =
            std::string(f.label) == "USERPREF" || std::string(f.label) == "RESOURCES";
        // 6 is the length of the default password, which is in place as long as no other has been
        // configured.
        EXPECT_EQ(f.block->ownerPasswordLen, locked ? 6 : 0);
        if (locked) {
            EXPECT_EQ(text(f.block->ownerPassword, 6), "Pemvor");
        }
        if (!f.engine) {
            EXPECT_EQ(f.block->keyCount + f.block->memoCount, 0);
        }
    }
    // Compares addresses, so the lookup must return the table's own element and not a copy.
    EXPECT_EQ(findFile("grp"), &engineFiles()[9]);
    // The mixed case shows that the lookup ignores case.
    EXPECT_EQ(findFile("GroupResources")->block, &GROUPRESOURCES);
    EXPECT_EQ(findFile("NOSUCH"), nullptr);
}

// Case sensitivity, optional and primary attributes as the files declare them.
TEST(DictLayout, KeyAttributes) {
    // The first two sets collect keys that lack a bit, the third those that have one. Comparing
    // whole sets also catches a key that gains or loses an attribute unexpectedly.
    std::set<std::string> caseSensitive, required, primary;
    for (const FileInfo& f : engineFiles())
        for (uint8_t k = 0; k < f.block->keyCount; ++k) {
            const TwlKeyDesc& key = *f.block->keys[k];
            const std::string name(key.name, key.nameLen);
            if (!(key.attrA & TWL_KEY_NOCASE)) caseSensitive.insert(name);
            if (!(key.attrA & TWL_KEY_OPTIONAL)) required.insert(name);
            if (key.attrA & TWL_KEY_CARRY10) {
                primary.insert(name);
                // A primary key must identify one record, so it may not allow duplicates.
                EXPECT_FALSE(key.attrA & TWL_KEY_DUPLICATES) << name;
            }
        }
    EXPECT_EQ(caseSensitive, std::set<std::string>{"RES:RESOURCE_KEY"});
    EXPECT_EQ(required, std::set<std::string>{"WEE:DAYNUMBER_KEY"});
    EXPECT_EQ(primary,
              (std::set<std::string>{"CLI:CLIENT_KEY", "ACT:ACTNUMBER_KEY", "GRO:GROUP_KEY",
                                     "RES:RESOURCE_KEY", "WEE:DAYNUMBER_KEY"}));
    // Compared for equality, so no further attribute bit may be set.
    EXPECT_EQ(DAT.ACTDATES_KEY.attrA, TWL_KEY_OPTIONAL | TWL_KEY_NOCASE);
    EXPECT_EQ(DAT.ACTDATES_KEY.componentCount, 4);
}

TEST(DictRecord, NumbersAtOddOffsetsAndClear) {
    ACTIVITY_Record a;
    // A new record starts with blanks in its strings and zeros in its numbers; clear() below has
    // to restore that state.
    EXPECT_EQ(std::string(a.NAME, 50), std::string(50, ' '));
    EXPECT_EQ(a.ACTNUMBER, 0);
    a.REPEND = 123456; // offset 127
    a.REPNUMBER = -2;  // offset 113
    a.ACTNUMBER += 41;
    a.ACTNUMBER += 1;
    EXPECT_EQ(a.REPEND(), 123456);
    EXPECT_EQ(a.REPNUMBER(), -2);
    EXPECT_EQ(a.ACTNUMBER(), 42);
    // 123456 is 0x0001E240, stored with the low byte first.
    const uint8_t le[4] = {0x40, 0xE2, 0x01, 0x00};
    EXPECT_EQ(std::memcmp(a.bytes() + 127, le, 4), 0) << "little-endian in the record image";
    a.SETDAY[6] = 1;
    EXPECT_EQ(a.bytes()[126], 1);
    ACTIVITY_Record b = a;
    EXPECT_TRUE(b.ACTNUMBER == a.ACTNUMBER);
    // Assigning one field to another copies the value, not the place: b.ACTNUMBER becomes 123456
    // while a is unchanged.
    b.ACTNUMBER = a.REPEND;
    EXPECT_EQ(b.ACTNUMBER(), 123456);
    // Holds whether or not the memo's buffer has been set up by the time this test runs.
    EXPECT_EQ(memoText(ACT.NOTES).size(), ACT.NOTES.buffer ? 1000u : 0u);
    a.clear();
    EXPECT_EQ(a.REPEND(), 0);
    EXPECT_EQ(a.SETDAY[6], 0);
    EXPECT_EQ(a.GROUP[9], ' ');
}

TEST(DictPassword, EnvironmentThenOptionAndArgvCleaned) {
    // Writable arrays, as a real argv has, not string literals.
    char prog[] = "velmoran", opt[] = "--owner-password", val[] = "Secret1", other[] = "-x";
    char* argv[] = {prog, opt, val, other, nullptr};
    int argc = 4;
    setenv(kOwnerPasswordEnv, "FromEnv", 1);
    std::string err;
    ASSERT_TRUE(configureOwnerPassword(argc, argv, &err));
    EXPECT_EQ(ownerPassword(), "Secret1");
    // The option and its value are removed and the rest moves up: 4 arguments become 2, with the
    // null pointer again at argv[argc].
    EXPECT_EQ(argc, 2);
    EXPECT_STREQ(argv[1], "-x");
    EXPECT_EQ(argv[2], nullptr);
    EXPECT_EQ(text(RESOURCES.ownerPassword, RESOURCES.ownerPasswordLen), "Secret1");
    EXPECT_EQ(text(USERPREF.ownerPassword, USERPREF.ownerPasswordLen), "Secret1");

    char* argv2[] = {prog, nullptr};
    argc = 1;
    ASSERT_TRUE(configureOwnerPassword(argc, argv2, &err));
    // Without the option the environment variable decides, and the value from the earlier call
    // does not linger.
    EXPECT_EQ(ownerPassword(), "FromEnv");

    // The option is the last argument here, so there is no value to take and the call must fail
    // with a message.
    char* argv3[] = {prog, opt, nullptr};
    argc = 2;
    EXPECT_FALSE(configureOwnerPassword(argc, argv3, &err));
    EXPECT_NE(err.find("needs a value"), std::string::npos);
    unsetenv(kOwnerPasswordEnv);
    // Puts the default back into the shared file blocks, which the file block test expects in
    // whatever order the tests run.
    setOwnerPassword("");
    EXPECT_EQ(text(RESOURCES.ownerPassword, RESOURCES.ownerPasswordLen), "Pemvor");
}
