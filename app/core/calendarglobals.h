// The calendar globals: what the calendar options window chose, read by the
// report procedures. One copy for every window; a report run copies them when
// it starts.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vel {

// A blank-padded text of exactly N bytes, as the record fields are.
template <std::size_t N> struct PaddedText {
    std::array<char, N> bytes;
    PaddedText() { bytes.fill(' '); }
    PaddedText& operator=(std::string_view s) {
        bytes.fill(' ');
        for (std::size_t i = 0; i < N && i < s.size(); ++i)
            bytes[i] = s[i];
        return *this;
    }
    // The text without its trailing blanks.
    std::string_view text() const {
        std::string_view v(bytes.data(), N);
        while (!v.empty() && v.back() == ' ')
            v.remove_suffix(1);
        return v;
    }
};

extern int32_t Calstart;                // first day of the calendar (date)
extern int32_t CalEnd;                  // last day, flexible period only (date)
extern PaddedText<8> CalResourceChoice; // "All", "One" or "Group"
extern PaddedText<10> CalResource;      // resource code for "One"
extern PaddedText<10> CalGroup;         // group code for "Group"
extern uint8_t CalIncludeNotes;         // 1: print each booking's notes

// Makes the six known to filter expressions under their own names, so that a
// report's filter can say "DAT:Date >= Calstart AND DAT:Date <= CalEnd".
void bindCalendarGlobals();

} // namespace vel
