/*
 * Checks the text helpers that work on fixed-width, blank-padded byte fields in Windows-1252.
 * Values are assigned, compared, folded to upper or lower case and converted to and from QString,
 * and the case folding is held against the table used for keys. The tests share no state and can
 * run in any order.
 */
#include "runtime/text.h"
#include "twl/tarnwell.h"

#include <gtest/gtest.h>

using namespace vel::rt;

TEST(Text, AssignCutsOrPadsAndCompareIgnoresTrailingBlanks) {
    char f[5];
    assign(f, "ab");
    EXPECT_EQ(view(f), "ab   ");
    assign(f, "abcdefg");
    EXPECT_EQ(view(f), "abcde");
    blank(f);
    EXPECT_TRUE(isBlank(view(f)));
    EXPECT_EQ(clip("ab  "), "ab");
    EXPECT_EQ(clip("   "), "");
    EXPECT_TRUE(equal("ALL       ", "ALL"));
    EXPECT_FALSE(equal(" ALL", "ALL"));
    // The padded third byte is a blank, 0x20, which is greater than 0x01.
    EXPECT_GT(compare("AB", "AB\x01"), 0) << "the shorter text compares as if padded with blanks";
    EXPECT_GT(compare("ab", "AB"), 0);
    EXPECT_LT(compare("Room1", "Room2"), 0);
    EXPECT_GT(compare("\xE9", "z"), 0) << "bytes compare unsigned";
    EXPECT_EQ(concat(clip("Mon  "), ", "), "Mon, ");
}

TEST(Text, UpperAndLowerFollowWindows1252) {
    EXPECT_EQ(upper("abc xyz 09"), "ABC XYZ 09");
    // The distance between cases varies: 0xE9 to 0xC9 is 0x20, 0x9A to 0x8A is 0x10 and 0xFF to
    // 0x9F is 0x60, so subtracting a constant would not do.
    EXPECT_EQ(upper("\xE9\xE0\xFF\x9A\x9C\x9E"), "\xC9\xC0\x9F\x8A\x8C\x8E");
    EXPECT_EQ(upper("\xF7\xDF"), "\xF7\xDF") << "division sign and sharp s stay";
    EXPECT_EQ(lower("\xC9\xD7Z"), "\xE9\xD7z");
}

TEST(Text, AnsiConversionRoundTripsEveryByte) {
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    EXPECT_EQ(toAnsi(fromAnsi(all)), all);
    EXPECT_EQ(fromAnsi("\x80 \xE9"), QString::fromUtf8("€ é"));
    EXPECT_EQ(toAnsi(QString::fromUtf8("Café – ok")), "Caf\xE9 \x96 ok");
    // A character outside the code page becomes a single question mark.
    EXPECT_EQ(toAnsi(QString::fromUtf8("日")), "?");
    char f[6];
    setField(f, QString::fromUtf8("Zoë"));
    EXPECT_EQ(view(f), "Zo\xEB   ");
    EXPECT_EQ(field(f), QString::fromUtf8("Zoë"));
}

// UPPER in a filter folds letters exactly as case-insensitive keys do.
TEST(Text, UpperAgreesWithTheKeysCaseFolding) {
    const TwlTables* t = twl_default_tables();
    // The cast matters where char is signed: byte 0xC9 would otherwise compare as -55.
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(static_cast<unsigned char>(upper(static_cast<char>(i))), t->upperAnsi[i]) << i;
}
