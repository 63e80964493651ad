// The thumb of a list's vertical scroll bar (0 to 100). Lists over a text key
// may place it through a table of 100 two-letter prefixes that divides the
// alphabet; the others show only top, middle or bottom.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace vel::browse {

// "  ", "AF", "AN", "AT", "B ", "BF", ... "Z ", "ZN": entry n (1-based) is
// prefixTable()[n - 1].
const std::array<std::string, 100>& prefixTable();

// The table entry for a dragged thumb position (rounded to the nearest
// entry, clamped to 1..100).
std::string_view prefixAt(double thumb);

// Compare two texts as blank-padded fields: the shorter is taken as padded
// with blanks. Negative, 0 or positive. `upper`: ignore letter case.
int comparePadded(std::string_view a, std::string_view b, bool upper);

// Where the thumb stands for a selected key: the number of the first entry
// that does not sort before the key, 0 for entry 1 (a blank key) and 100
// when the key sorts after every entry.
int thumbForKey(std::string_view key, bool upper);

} // namespace vel::browse
