/*
 * Handles text as Windows-1252 bytes in fixed-length fields without a terminator: stores it cut or
 * padded with blanks, compares it with that padding ignored, changes its case and converts it to
 * and from QString. Case changes go byte by byte through one pair of tables built on first use.
 * Lengths come from the span or view, so a zero byte is ordinary content.
 */
#include "runtime/text.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vel::rt {
namespace {

// Windows-1252 0x80..0x9F; the five unassigned bytes map to the C1 controls
// of the same value, so every byte survives a round trip.
constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Every byte starts mapped to itself, so digits, signs and letters without a partner pass through
// unchanged.
struct CaseTables {
    std::array<unsigned char, 256> up{}, low{};
    CaseTables() {
        for (int i = 0; i < 256; ++i)
            up[i] = low[i] = static_cast<unsigned char>(i);
        auto pair = [&](int u, int l) {
            up[l] = static_cast<unsigned char>(u);
            low[u] = static_cast<unsigned char>(l);
        };
        for (int c = 'A'; c <= 'Z'; ++c)
            pair(c, c + 32);
        // The lower-case partner lies 32 higher: 0xC4 pairs with 0xE4. Skipping 0xD7 also leaves
        // 0xF7 alone.
        for (int c = 0xC0; c <= 0xDE; ++c)
            if (c != 0xD7) pair(c, c + 32); // not the multiplication / division signs
        pair(0x8A, 0x9A);                   // S with caron
        pair(0x8C, 0x9C);                   // OE
        pair(0x8E, 0x9E);                   // Z with caron
        // 0xFF has its capital outside the range above, so 0xDF stays unpaired and keeps its
        // value.
        pair(0x9F, 0xFF);                   // Y with diaeresis
    }
};
const CaseTables& cases() {
    static const CaseTables t;
    return t;
}

} // namespace

void assign(std::span<char> field, std::string_view value) {
    const size_t n = std::min(field.size(), value.size());
    std::memmove(field.data(), value.data(), n); // the value may be the field itself
    // When the value was cut, n equals the field size and this fills nothing.
    std::memset(field.data() + n, ' ', field.size() - n);
}

void blank(std::span<char> field) {
    std::memset(field.data(), ' ', field.size());
}

std::string_view clip(std::string_view text) {
    size_t n = text.size();
    while (n > 0 && text[n - 1] == ' ')
        --n;
    return text.substr(0, n);
}

// Padding counts as real blanks: "AB" equals "AB  ", but "A" sorts after "A" followed by byte
// 0x01, because 0x20 is greater.
int compare(std::string_view a, std::string_view b) {
    const size_t n = std::max(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(i < a.size() ? a[i] : ' ');
        const auto cb = static_cast<unsigned char>(i < b.size() ? b[i] : ' ');
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return 0;
}

bool isBlank(std::string_view text) {
    return clip(text).empty();
}

std::string concat(std::string_view a, std::string_view b) {
    std::string s;
    s.reserve(a.size() + b.size());
    s.append(a).append(b);
    return s;
}

char upper(char c) {
    // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
    return static_cast<char>(cases().up[static_cast<unsigned char>(c)]);
}
char lower(char c) {
    return static_cast<char>(cases().low[static_cast<unsigned char>(c)]);
}

std::string upper(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        c = upper(c);
    return s;
}

std::string lower(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        c = lower(c);
    return s;
}

QString fromAnsi(std::string_view bytes) {
    QString s;
    s.reserve(static_cast<qsizetype>(bytes.size()));
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        s.append(QChar(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char16_t(b)));
    }
    return s;
}

std::string toAnsi(const QString& text) {
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    for (QChar qc : text) {
        const char16_t u = qc.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.push_back(static_cast<char>(u));
            continue;
        }
        // The position in the table gives the byte: the euro sign 0x20AC is at index 0 and becomes
        // 0x80. A character stored as a surrogate pair yields two '?', one per half.
        const auto* hit = std::find(std::begin(kHigh), std::end(kHigh), u);
        out.push_back(hit != std::end(kHigh) ? static_cast<char>(0x80 + (hit - kHigh)) : '?');
    }
    return out;
}

} // namespace vel::rt
