// Display pictures: how a date, time, number or text is shown in a control or
// on a report, and how typed input is read back.
//
//   picture   shows                    width
//   D1        "01/31/26"               8      (month/day/year)
//   D2        "01/31/2026"             10
//   D3        "Jan 31,2026"            11     ("Jan  5,2026": the day is blank padded)
//   D4        "January 31, 2026"       up to 18, not padded
//   T1        "08:00"                  5      24-hour hh:mm; durations up to 99:59
//   T3        "08:00AM"                7      12-hour, "12:00PM" is noon, "12:00AM" midnight
//   T4        "08:00:00"               8      24-hour with seconds
//   Nw, nw    "  42"                   w      right-aligned integer ("n-13": w = 13)
//   sw, Sw    the text cut or padded   w
// A trailing B shows 0 as blanks (D3B, T3B, N2B); without B, 0 is shown as a
// value (date 0 is 28 December 1800, time 0 as 00:00). A value too wide for its
// picture shows as '#' characters. An optional leading '@' is accepted.
//
// Input: blank input is 0 for dates, times and numbers. Dates are read as
// "Jan 31,2026", "31 January 2026", "1/31/2026", "1-31-26", "2026-01-31" or
// "1/31" (this year); two-digit years mean 2000-2079 below 80, 1980-1999 from 80;
// years run from 1801 to 9999 and the day must exist. Times are read as "8",
// "8:05", "0805", "8:05:30", with an optional AM/PM ("8pm", "12:30 am").
// Numbers are whole numbers that fit the picture's width. Text longer than the
// width (trailing blanks aside) is refused.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>

namespace vel::rt {

class Picture {
public:
    enum class Kind { Date, Time, Number, Text };

    // Null for a text that names no picture of the table above.
    static std::optional<Picture> parse(std::string_view text);

    Kind kind() const { return kind_; }
    int width() const { return width_; }
    bool blankZero() const { return blank_; }

    // Dates, times and numbers; on a text picture, the number as text.
    QString format(int64_t value) const;
    // Text pictures: cut or padded to the width; other pictures pass it unchanged.
    QString formatText(const QString& text) const;

    // Typed input of a date, time or number picture; null when it does not fit.
    std::optional<int32_t> parseValue(const QString& input) const;
    // Typed input of a text picture, trailing blanks removed; null when too long.
    std::optional<QString> parseText(const QString& input) const;

private:
    Picture(Kind k, int style, int width, bool blank)
        : kind_(k), style_(style), width_(width), blank_(blank) {}
    Kind kind_;
    int style_; // D1..D4, T1/T3/T4
    int width_;
    bool blank_;
};

// Formats with a picture given as text ("D3"); a bad picture shows the plain number.
QString formatPicture(std::string_view picture, int64_t value);

// Three-letter English month and day names (1..12; 0 Sunday .. 6 Saturday).
QString monthAbbreviation(int month);
QString monthName(int month);
QString dayName(int weekday);
QString dayAbbreviation(int weekday);

} // namespace vel::rt
