// Each picture: normal values, 0 with and without B, the widest value, bad input.
#include "runtime/datetime.h"
#include "runtime/picture.h"

#include <gtest/gtest.h>

using namespace vel::rt;

namespace {

// The picture decides whether the value is taken as a date, a time or a plain number.
struct FormatCase {
    const char* picture;
    int64_t value;
    const char* shown;
};

// Blank input is expected as 0, which is a value and not a refusal.
struct ParseCase {
    const char* picture;
    const char* input;
    std::optional<int32_t> value; // null: refused
};

// The three dates differ in width: a two-digit day, a one-digit day that D3 pads with a space, and
// the longest month name.
const Date kJan31 = dateOf(1, 31, 2026);
const Date kJan5 = dateOf(1, 5, 2026);
const Date kSep30 = dateOf(9, 30, 2026);

} // namespace

TEST(Picture, Formats) {
    // A time counts hundredths of a second from 1, so 30 minutes are 30 * 60 * 100 + 1 = 180001,
    // and 0 stands for no time. Without B a zero is still shown, as midnight or as Dec 28,1800;
    // with B it is blanked. A value wider than its picture is replaced by # signs: the year 10000
    // needs 12 characters and D3 has 11. A minus sign takes up a place too, so -999 just fits N4.
    const FormatCase cases[] = {
        {"D3", kJan31, "Jan 31,2026"},
        {"D3", kJan5, "Jan  5,2026"},
        {"D3", 0, "Dec 28,1800"},
        {"D3B", 0, "           "},
        {"D3B", kSep30, "Sep 30,2026"},
        {"@D3", kJan31, "Jan 31,2026"},
        {"D3", dateOf(1, 1, 10000), "###########"},
        {"D1", kJan5, "01/05/26"},
        {"D2", kJan5, "01/05/2026"},
        {"D4", kJan31, "January 31, 2026"},
        {"D4", kSep30, "September 30, 2026"},
        {"D4B", 0, ""},
        {"T1", timeOf(8, 0), "08:00"},
        {"T1", timeOf(4, 0) - 1 + 1, "04:00"},
        {"T1", timeOf(99, 59), "99:59"},
        {"T1", timeOf(100, 0), "#####"},
        {"T1", 0, "00:00"},
        {"T1B", 0, "     "},
        {"T1B", 180001, "00:30"},
        {"T3", timeOf(8, 0), "08:00AM"},
        {"T3", timeOf(12, 0), "12:00PM"},
        {"T3", timeOf(0, 30), "12:30AM"},
        {"T3", timeOf(23, 59, 59, 99), "11:59PM"},
        {"T3", 4320401, "12:00PM"},
        {"T3", 0, "12:00AM"},
        {"T3B", 0, "       "},
        {"T3B", 6480001, "06:00PM"},
        {"T4", timeOf(8, 5, 9), "08:05:09"},
        {"N2", 7, " 7"},
        {"N2", 99, "99"},
        {"N2", 100, "##"},
        {"N2", 0, " 0"},
        {"N2B", 0, "  "},
        {"N2B", 8, " 8"},
        {"N3", 12, " 12"},
        {"N4", 2026, "2026"},
        {"N4", -5, "  -5"},
        {"N4", 9999, "9999"},
        {"N4", -999, "-999"},
        {"N4", 10000, "####"},
        {"N4", 0, "   0"},
        {"N4B", 0, "    "},
        {"n4", 1802, "1802"},
        {"n5", 42, "   42"},
        {"n-13", 2147483647, "   2147483647"},
        {"n-13", -2147483647, "  -2147483647"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " " + std::to_string(c.value));
        EXPECT_EQ(formatPicture(c.picture, c.value).toStdString(), c.shown);
    }
}

TEST(Picture, TextPictures) {
    for (const char* pic : {"s3", "s10", "S20", "@s30", "s50"}) {
        const auto p = Picture::parse(pic);
        ASSERT_TRUE(p) << pic;
        const int w = p->width();
        EXPECT_EQ(p->formatText("Ab").size(), w);
        EXPECT_TRUE(p->formatText("Ab").startsWith("Ab"));
        // Output that is too long is cut to the width without a mark. Input is treated more
        // strictly: surplus trailing blanks are dropped, but one real character too many is
        // refused.
        EXPECT_EQ(p->formatText(QString(w + 5, 'x')), QString(w, 'x'));
        EXPECT_EQ(p->parseText(QString(w, 'y') + "   "), QString(w, 'y'));
        EXPECT_FALSE(p->parseText(QString(w + 1, 'y'))) << "too long for the field";
        // Empty input is accepted as an empty text.
        EXPECT_EQ(p->parseText(""), QString());
    }
    // A number in a text picture stands at the left and is padded on the right, unlike in the N
    // pictures.
    EXPECT_EQ(Picture::parse("s4")->format(12), "12  ");
    EXPECT_EQ(Picture::parse("s5")->formatText("08:00"), "08:00");
}

TEST(Picture, ParsesInputBack) {
    // Some inputs leave out the year or part of it, so the clock is fixed to make the result
    // certain: 1/31 becomes January 31, 2026.
    setFixedClock(dateOf(6, 1, 2026), timeOf(9, 0));
    // Month names may be written in full or with three letters, but "Ja" is too short. Two-digit
    // years are completed, 26 to 2026 and 99 to 1999. T1 takes hours up to 99 and digits without a
    // colon, so 0130 is 1:30. T3 stops before 24:00, and with AM or PM its hour must lie between 1
    // and 12. A number must fit both the width of its picture and 32 bits: 2147483648 is one too
    // large, while -2147483648 just fits.
    const ParseCase cases[] = {
        {"D3", "Jan 31,2026", kJan31},
        {"D3B", "jan 31 2026", kJan31},
        {"D3", "January 31, 2026", kJan31},
        {"D3", "31 Jan 2026", kJan31},
        {"D3", "1/31/2026", kJan31},
        {"D3", "01-31-26", kJan31},
        {"D3", "2026-01-31", kJan31},
        {"D3", "1/31", kJan31},
        {"D3", "Dec 31,1999", dateOf(12, 31, 1999)},
        {"D3", "12/31/99", dateOf(12, 31, 1999)},
        {"D3", "Sep 30,9999", dateOf(9, 30, 9999)},
        {"D3", "", 0},
        {"D3B", "   ", 0},
        {"D4", "February 29, 2024", dateOf(2, 29, 2024)},
        {"D3", "Feb 29,2026", std::nullopt},
        {"D3", "Feb 30,2024", std::nullopt},
        {"D3", "13/01/2026", std::nullopt},
        {"D3", "Jnu 5,2026", std::nullopt},
        {"D3", "Ja 5,2026", std::nullopt},
        {"D3", "Jan 5,1800", std::nullopt},
        {"D3", "Jan 5,12026", std::nullopt},
        {"D3", "Jan 5", std::nullopt},
        {"D3", "tomorrow", std::nullopt},
        {"D3", "1/31/2026x", std::nullopt},
        {"T1", "08:00", timeOf(8, 0)},
        {"T1", "8:5", timeOf(8, 5)},
        {"T1", "0130", timeOf(1, 30)},
        {"T1", "24:00", timeOf(24, 0)},
        {"T1", "99:59", timeOf(99, 59)},
        {"T1B", "", 0},
        {"T1", "100:00", std::nullopt},
        {"T1", "1:60", std::nullopt},
        {"T1", "1:2:3:4", std::nullopt},
        {"T1", "ab", std::nullopt},
        {"T3", "08:00AM", timeOf(8, 0)},
        {"T3", "8pm", timeOf(20, 0)},
        {"T3", "12:30 am", timeOf(0, 30)},
        {"T3", "12:00PM", timeOf(12, 0)},
        {"T3", "14:45", timeOf(14, 45)},
        {"T3", "11:59:59 PM", timeOf(23, 59, 59)},
        {"T3B", " ", 0},
        {"T3", "13:00PM", std::nullopt},
        {"T3", "0:30AM", std::nullopt},
        {"T3", "24:00", std::nullopt},
        {"T3", "8:00XM", std::nullopt},
        {"N2", "42", 42},
        {"N2", " 7 ", 7},
        {"N2B", "", 0},
        {"N2", "100", std::nullopt},
        {"N2", "4a", std::nullopt},
        {"N2", "-", std::nullopt},
        {"N4", "-5", -5},
        {"n4", "2026", 2026},
        {"n5", "99999", 99999},
        {"n-13", "2147483647", 2147483647},
        {"n-13", "2147483648", std::nullopt},
        {"n-13", "-2147483648", INT32_MIN},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " '" + c.input + "'");
        const auto p = Picture::parse(c.picture);
        ASSERT_TRUE(p);
        // Both sides are optionals, so a refusal matches an expected null but not an expected 0.
        EXPECT_EQ(p->parseValue(QString::fromLatin1(c.input)), c.value);
    }
    // Passing an empty clock ends the fixed time, which would otherwise stay in force for later
    // tests.
    setClock({});
}

TEST(Picture, RoundTripAndBadPictures) {
    // These pictures show four-digit years, so dates from different centuries come back exactly.
    for (const char* pic : {"D2", "D3", "D4"})
        for (Date d : {dateOf(1, 1, 1802), kJan5, dateOf(12, 31, 2098)}) {
            const auto p = Picture::parse(pic);
            EXPECT_EQ(p->parseValue(p->format(d)), d) << pic;
        }
    // D1 has two-digit years: only years of its window come back.
    EXPECT_EQ(Picture::parse("D1")->parseValue("01/05/26"), kJan5);
    // The year is shown as 85 and must be read as 1985, not 2085.
    EXPECT_EQ(Picture::parse("D1")->parseValue(Picture::parse("D1")->format(dateOf(3, 1, 1985))),
              dateOf(3, 1, 1985));
    // T1 and T3 show no seconds, so the times are whole minutes; others would not come back
    // unchanged.
    for (const char* pic : {"T1", "T3", "T4"})
        for (Time t : {timeOf(0, 0), timeOf(12, 0), timeOf(23, 59)}) {
            const auto p = Picture::parse(pic);
            EXPECT_EQ(p->parseValue(p->format(t)), t) << pic;
        }
    // Covers a missing kind, a missing or zero size, unsupported numbers and letters, a doubled B
    // and trailing characters.
    for (const char* bad :
         {"", "@", "D", "D5", "D0", "T2", "X10", "s0", "N0", "sB", "D3BB", "N4.2"})
        EXPECT_FALSE(Picture::parse(bad)) << bad;
    // A picture that cannot be parsed falls back to the plain number.
    EXPECT_EQ(formatPicture("Q9", 17), "17");
    EXPECT_EQ(Picture::parse("D3")->width(), 11);
    // The B does not add to the width: 7 is the length of "08:00AM".
    EXPECT_EQ(Picture::parse("T3B")->width(), 7);
    EXPECT_TRUE(Picture::parse("T3B")->blankZero());
    // Days count from 0 for Sunday, whereas months count from 1.
    EXPECT_EQ(dayName(0), "Sunday");
    EXPECT_EQ(dayAbbreviation(weekdayOf(kJan31)), "Sat");
    EXPECT_EQ(monthAbbreviation(12), "Dec");
}
