/*
 * Maps between thumb positions and keys through one table built on first use. thumbForKey() takes
 * the first entry not below the key, which relies on the entries standing in byte order.
 */
#include "runtime/browse/thumb.h"

#include <cctype>
#include <cmath>

namespace vel::browse {

const std::array<std::string, 100>& prefixTable() {
    static const std::array<std::string, 100> table = [] {
        std::array<std::string, 100> t;
        std::size_t n = 0;
        t[n++] = "  ";
        for (char c = 'A'; c <= 'Z'; ++c) {
            // The table comes to exactly 100: 4 entries for the blanks and A, 2 each for Q and Z,
            // and 4 for each of the other 23 letters.
            std::string_view seconds = " FNT";
            if (c == 'A')
                seconds = "FNT"; // the two blanks stand in for "A "
            else if (c == 'Q' || c == 'Z')
                seconds = " N";
            for (char s : seconds)
                t[n++] = std::string{c, s};
        }
        return t;
    }();
    return table;
}

std::string_view prefixAt(double thumb) {
    long n = std::lround(thumb);
    if (n < 1) n = 1;
    if (n > 100) n = 100;
    return prefixTable()[static_cast<std::size_t>(n - 1)];
}

int comparePadded(std::string_view a, std::string_view b, bool upper) {
    std::size_t len = a.size() > b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < len; ++i) {
        unsigned char ca = i < a.size() ? static_cast<unsigned char>(a[i]) : ' ';
        unsigned char cb = i < b.size() ? static_cast<unsigned char>(b[i]) : ' ';
        if (upper) {
            ca = static_cast<unsigned char>(std::toupper(ca));
            cb = static_cast<unsigned char>(std::toupper(cb));
        }
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return 0;
}

int thumbForKey(std::string_view key, bool upper) {
    const auto& table = prefixTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        // Key "AG" stops at "AN", index 2, and gives 3; entry 1 is reported as 0, the top of the
        // bar.
        if (comparePadded(table[i], key, upper) >= 0) return i == 0 ? 0 : static_cast<int>(i + 1);
    }
    return 100;
}

} // namespace vel::browse
