// Which occurrences of a repeated booking a change or a deletion reaches: the
// texts the option groups of CHANGEREP and DELACT hold, and their meaning.
#pragma once

#include <optional>
#include <string_view>

namespace vel::bookings {

enum class Scope { JustThisOne, All, ThisAndFuture };

inline constexpr std::string_view kJustThisOne = "Just This One";
inline constexpr std::string_view kAll = "All";
inline constexpr std::string_view kThisAndFuture = "This One and Future";

// RepeatScope is a STRING(20): the option group's text, blank padded.
inline constexpr std::size_t kRepeatScopeSize = 20;

constexpr std::optional<Scope> scopeFromText(std::string_view text) {
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (text == kJustThisOne) return Scope::JustThisOne;
    if (text == kAll) return Scope::All;
    if (text == kThisAndFuture) return Scope::ThisAndFuture;
    return std::nullopt;
}

constexpr std::string_view scopeText(Scope s) {
    switch (s) {
    case Scope::JustThisOne:
        return kJustThisOne;
    case Scope::All:
        return kAll;
    case Scope::ThisAndFuture:
        return kThisAndFuture;
    }
    return kAll;
}

} // namespace vel::bookings
