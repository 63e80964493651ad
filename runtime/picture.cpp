/*
 * Converts between stored integers or text and what the user sees and types, as directed by a
 * short picture string. Parsing a picture yields its kind, style, width and blank flag; formatting
 * and input parsing then branch on the kind. Output that does not fit its width becomes a row of
 * '#', except text, which is cut. Input that does not fit the picture gives null, which callers
 * must keep apart from 0, the value of empty input. Input is read more freely than output is
 * written: a date may be typed in several forms whatever its style.
 */
#include "runtime/picture.h"

#include "runtime/datetime.h"

#include <cctype>
#include <limits>
#include <string>
#include <vector>

namespace vel::rt {
namespace {

const char* const kMonths[12] = {"January",   "February", "March",    "April",
                                 "May",       "June",     "July",     "August",
                                 "September", "October",  "November", "December"};
const char* const kDays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                              "Thursday", "Friday", "Saturday"};

QString hashes(int width) {
    return QString(width, QLatin1Char('#'));
}
QString blanks(int width) {
    return QString(width, QLatin1Char(' '));
}

// Pads to at least two digits but never cuts: 100 stays "100", which is how an hour count too
// large for its picture comes to exceed the width.
QString two(int v) {
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

QString formatDate(int style, Date d) {
    const int y = yearOf(d), m = monthOf(d), day = dayOf(d);
    switch (style) {
    case 1:
        // The second remainder keeps the two digits non-negative for a negative year (-5 gives
        // 95); format() rejects such a year only after this has run.
        return two(m) + '/' + two(day) + '/' + two(((y % 100) + 100) % 100);
    case 2:
        return two(m) + '/' + two(day) + '/' + QString::number(y);
    case 3:
        return monthAbbreviation(m) + QStringLiteral("%1").arg(day, 3) + ',' + QString::number(y);
    default:
        return monthName(m) + ' ' + QString::number(day) + ", " + QString::number(y);
    }
}

QString formatTime(int style, Time t) {
    // format() can pass 0 here when the picture does not blank zeros, so anything below 1 is
    // raised to 1 before it is split.
    if (t < 1) t = 1;
    const int h = hoursOf(t), m = minutesOf(t), s = secondsOf(t);
    switch (style) {
    case 1:
        return two(h) + ':' + two(m);
    case 3: {
        // Hours are folded into one day, then onto the 12-hour clock: 0 gives 12 AM, 12 gives 12
        // PM, 13 gives 01 PM and 25 gives 01 AM.
        const int h24 = h % 24;
        const int h12 = h24 % 12 == 0 ? 12 : h24 % 12;
        return two(h12) + ':' + two(m) + (h24 < 12 ? "AM" : "PM");
    }
    default:
        return two(h) + ':' + two(m) + ':' + two(s);
    }
}

// Input split into number and word tokens; separators are dropped.
struct Token {
    bool digits;
    std::string text;
};
// A change between digits and letters also ends a token, so "31Jan2026" splits into three just as
// "31 Jan 2026" does.
std::vector<Token> tokens(const std::string& s) {
    std::vector<Token> out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (std::isdigit(c) || std::isalpha(c)) {
            const bool dig = std::isdigit(c);
            size_t j = i;
            while (j < s.size() && (dig ? std::isdigit(static_cast<unsigned char>(s[j]))
                                        : std::isalpha(static_cast<unsigned char>(s[j]))))
                ++j;
            out.push_back({dig, s.substr(i, j - i)});
            i = j;
        } else if (c == ' ' || c == '/' || c == '-' || c == '.' || c == ',') {
            ++i;
        } else {
            // A single word token matches none of the forms in parseDate(), so the whole input is
            // refused.
            return {{false, "?"}}; // a character no date has
        }
    }
    return out;
}

// Accepts any prefix of a month's name from three letters up, in either case: "sept" gives 9.
// Three letters are enough to tell all twelve apart. 0 means no match and fails the month check in
// parseDate().
int monthFromWord(const std::string& w) {
    if (w.size() < 3) return 0;
    for (int m = 0; m < 12; ++m) {
        const std::string name = kMonths[m];
        if (w.size() > name.size()) continue;
        bool same = true;
        for (size_t i = 0; i < w.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(w[i])) ==
                   std::tolower(static_cast<unsigned char>(name[i]));
        if (same) return m + 1;
    }
    return 0;
}

// Two digits fall in 1980 to 2079: 79 gives 2079, 80 gives 1980. The length is checked before the
// conversion, so std::stoi cannot overflow on a long run of digits.
std::optional<int> yearFrom(const std::string& t) {
    if (t.size() == 2) {
        const int yy = std::stoi(t);
        return yy < 80 ? 2000 + yy : 1900 + yy;
    }
    if (t.size() != 4) return std::nullopt;
    const int y = std::stoi(t);
    if (y < 1801) return std::nullopt;
    return y;
}

// The form is chosen by the number, kind and length of the tokens, not by the separators. With
// three numbers and no four-digit one in front, the month comes first: "03/04/26" is March 4,
// 2026, while "26-01-31" fails because 26 is no month.
std::optional<int32_t> parseDate(const std::string& s) {
    const auto tk = tokens(s);
    int m = 0, d = 0;
    std::optional<int> y;
    auto small = [](const Token& t) { return t.digits && t.text.size() <= 2; };
    if (tk.size() == 3 && !tk[0].digits && small(tk[1]) && tk[2].digits) {
        m = monthFromWord(tk[0].text); // Jan 31 2026
        d = std::stoi(tk[1].text);
        y = yearFrom(tk[2].text);
    } else if (tk.size() == 3 && small(tk[0]) && !tk[1].digits && tk[2].digits) {
        d = std::stoi(tk[0].text); // 31 Jan 2026
        m = monthFromWord(tk[1].text);
        y = yearFrom(tk[2].text);
    } else if (tk.size() == 3 && tk[0].digits && tk[0].text.size() == 4 && small(tk[1]) &&
               small(tk[2])) {
        y = yearFrom(tk[0].text); // 2026-01-31
        m = std::stoi(tk[1].text);
        d = std::stoi(tk[2].text);
    } else if (tk.size() == 3 && small(tk[0]) && small(tk[1]) && tk[2].digits) {
        m = std::stoi(tk[0].text); // 1/31/2026
        d = std::stoi(tk[1].text);
        y = yearFrom(tk[2].text);
    } else if (tk.size() == 2 && small(tk[0]) && small(tk[1])) {
        m = std::stoi(tk[0].text); // 1/31: this year
        d = std::stoi(tk[1].text);
        y = yearOf(today());
    } else {
        return std::nullopt;
    }
    // The order matters: the year must be present before it is dereferenced, and the month is in
    // range before daysInMonth() sees it.
    if (!y || m < 1 || m > 12 || d < 1 || d > daysInMonth(m, *y)) return std::nullopt;
    return dateOf(m, d, *y);
}

std::optional<int32_t> parseTime(std::string s, int style) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    int half = 0; // 1 AM, 2 PM
    auto strip = [&](const char* suffix, int which) {
        const std::string x = suffix;
        // Only one suffix is taken, and only if something is left before it: "5APM" loses "PM" and
        // then fails on the "A", and a bare "PM" fails on its letters.
        if (!half && s.size() > x.size() && s.compare(s.size() - x.size(), x.size(), x) == 0) {
            s.resize(s.size() - x.size());
            half = which;
        }
    };
    strip("AM", 1);
    strip("PM", 2);
    strip("A", 1);
    strip("P", 2);
    // Trims again for the space that stood before the suffix, as in "5 PM".
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    // Each separator opens a new part, so "8:" leaves an empty last part, which the length check
    // below refuses.
    std::vector<std::string> parts(1);
    for (char c : s) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            parts.back() += c;
        } else if (c == ':' || c == '.') {
            parts.emplace_back();
        } else {
            return std::nullopt;
        }
    }
    if (parts.size() == 1 && (parts[0].size() == 3 || parts[0].size() == 4)) {
        const std::string hm = parts[0]; // "0805" / "805": no separator
        // The last two digits are the minutes: "805" becomes 8 and 05.
        parts = {hm.substr(0, hm.size() - 2), hm.substr(hm.size() - 2)};
    }
    // With one or two digits in each part, the std::stoi calls below can neither throw nor
    // overflow.
    for (const auto& p : parts)
        if (p.empty() || p.size() > 2) return std::nullopt;
    if (parts.size() > 3) return std::nullopt;
    int h = std::stoi(parts[0]);
    const int m = parts.size() > 1 ? std::stoi(parts[1]) : 0;
    const int sec = parts.size() > 2 ? std::stoi(parts[2]) : 0;
    if (m > 59 || sec > 59) return std::nullopt;
    if (half) {
        if (h < 1 || h > 12) return std::nullopt;
        // 12 counts as 0 within its half: 12 AM gives 0, 12 PM gives 12, 1 PM gives 13.
        h = h % 12 + (half == 2 ? 12 : 0);
    } else if (h > (style == 1 ? 99 : 23)) {
        return std::nullopt;
    }
    return timeOf(h, m, sec);
}

std::optional<int32_t> parseNumber(const std::string& s, int width) {
    // The sign counts towards the width, so "-123" needs a width of 4. The text must not be empty,
    // as s[0] is read next; parseValue() sees to that.
    if (static_cast<int>(s.size()) > width) return std::nullopt;
    const bool neg = s[0] == '-';
    size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    if (i == s.size()) return std::nullopt;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return std::nullopt;
        v = v * 10 + (s[i] - '0');
        // Allows one more than the maximum so that the digits of -2147483648 pass; the range check
        // after the sign is applied refuses the positive 2147483648. Testing at each digit also
        // keeps v from overflowing.
        if (v > int64_t(std::numeric_limits<int32_t>::max()) + 1) return std::nullopt;
    }
    if (neg) v = -v;
    if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min())
        return std::nullopt;
    return static_cast<int32_t>(v);
}

} // namespace

// The enclosing '@' signs are optional and the letter may be in either case, but the blank flag
// must be a capital B: "@d2B@" is accepted, "@d2b@" is not.
std::optional<Picture> Picture::parse(std::string_view t) {
    if (!t.empty() && t.front() == '@') t.remove_prefix(1);
    if (!t.empty() && t.back() == '@') t.remove_suffix(1);
    if (t.empty()) return std::nullopt;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
    t.remove_prefix(1);
    bool sign = false;
    if (letter == 'N' && !t.empty() && t[0] == '-') {
        sign = true;
        t.remove_prefix(1);
    }
    bool blank = false;
    if (!t.empty() && t.back() == 'B' && letter != 'S') {
        blank = true;
        t.remove_suffix(1);
    }
    if (t.empty() || t.size() > 3) return std::nullopt;
    int n = 0;
    for (char c : t) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        n = n * 10 + (c - '0');
    }
    (void)sign; // numbers always show their sign; "n-13" reads like "n13"
    switch (letter) {
    case 'D': {
        // Indexed by style. The 18 of style 4 is its longest result, such as "September 30, 2026".
        static constexpr int kWidth[5] = {0, 8, 10, 11, 18};
        if (n < 1 || n > 4) return std::nullopt;
        return Picture(Kind::Date, n, kWidth[n], blank);
    }
    case 'T':
        if (n == 1) return Picture(Kind::Time, 1, 5, blank);
        if (n == 3) return Picture(Kind::Time, 3, 7, blank);
        if (n == 4) return Picture(Kind::Time, 4, 8, blank);
        return std::nullopt;
    case 'N':
        if (n < 1 || n > 20) return std::nullopt;
        return Picture(Kind::Number, 0, n, blank);
    case 'S':
        if (n < 1 || n > 4000) return std::nullopt;
        return Picture(Kind::Text, 0, n, false);
    default:
        return std::nullopt;
    }
}

QString Picture::format(int64_t value) const {
    if (kind_ == Kind::Text) return formatText(QString::number(value));
    // A blanked zero still fills its width, except in date style 4, whose results vary in length
    // and are never padded.
    if (value == 0 && blank_)
        return kind_ == Kind::Date && style_ == 4 ? QString() : blanks(width_);
    QString s;
    switch (kind_) {
    case Kind::Date:
        // Checked before the cast, which could otherwise turn an oversized value into some other
        // date.
        if (value < std::numeric_limits<Date>::min() || value > std::numeric_limits<Date>::max())
            return hashes(width_);
        s = formatDate(style_, static_cast<Date>(value));
        if (yearOf(static_cast<Date>(value)) < 1 || yearOf(static_cast<Date>(value)) > 9999)
            return hashes(width_);
        if (style_ == 4) return s;
        break;
    case Kind::Time:
        if (value > std::numeric_limits<Time>::max()) return hashes(width_);
        s = formatTime(style_, static_cast<Time>(std::max<int64_t>(value, 0)));
        break;
    default:
        s = QString::number(value);
        // Numbers are right-aligned: 42 in a width of 5 gets three leading blanks, while 123456
        // ends up as "#####" below.
        if (s.size() < width_) s = blanks(width_ - static_cast<int>(s.size())) + s;
        break;
    }
    return s.size() > width_ ? hashes(width_) : s;
}

QString Picture::formatText(const QString& text) const {
    if (kind_ != Kind::Text) return text;
    if (text.size() >= width_) return text.left(width_);
    return text + blanks(width_ - static_cast<int>(text.size()));
}

// Empty input gives 0, so a field shown blank for zero reads back as zero. Text pictures give null
// here and are read by parseText().
std::optional<int32_t> Picture::parseValue(const QString& input) const {
    const std::string s = input.trimmed().toStdString();
    if (kind_ == Kind::Text) return std::nullopt;
    if (s.empty()) return 0;
    switch (kind_) {
    case Kind::Date:
        return parseDate(s);
    case Kind::Time:
        return parseTime(s, style_);
    default:
        return parseNumber(s, width_);
    }
}

// Undoes the padding of formatText(): trailing blanks are dropped before the length is checked,
// leading ones are kept. Text that is too long is refused, not cut: with a width of 3, "ab   "
// gives "ab" and "abcd" gives null.
std::optional<QString> Picture::parseText(const QString& input) const {
    if (kind_ != Kind::Text) return std::nullopt;
    qsizetype n = input.size();
    while (n > 0 && input[n - 1] == QLatin1Char(' '))
        --n;
    if (n > width_) return std::nullopt;
    return input.left(n);
}

QString formatPicture(std::string_view picture, int64_t value) {
    const auto p = Picture::parse(picture);
    // A picture that cannot be parsed still shows the value, as plain digits.
    return p ? p->format(value) : QString::number(value);
}

QString monthAbbreviation(int m) {
    return m >= 1 && m <= 12 ? QString::fromLatin1(kMonths[m - 1], 3) : QString();
}
QString monthName(int m) {
    return m >= 1 && m <= 12 ? QString::fromLatin1(kMonths[m - 1]) : QString();
}
// Days count from 0 for Sunday, unlike months, which count from 1; a number out of range gives an
// empty string in both.
QString dayName(int w) {
    return w >= 0 && w <= 6 ? QString::fromLatin1(kDays[w]) : QString();
}
QString dayAbbreviation(int w) {
    return w >= 0 && w <= 6 ? QString::fromLatin1(kDays[w], 3) : QString();
}

} // namespace vel::rt
