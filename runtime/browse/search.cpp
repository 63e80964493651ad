/*
 * Filters typed characters byte by byte before they extend a search text or act as a locator.
 */
#include "runtime/browse/search.h"

namespace vel::browse {

static bool printable(char c) {
    // Where char is signed, bytes from 0x80 up would otherwise be negative and refused.
    auto u = static_cast<unsigned char>(c);
    return u >= 0x20 && u != 0x7F;
}

bool SearchText::type(char c) {
    if (!printable(c) || text_.size() >= limit_) return false;
    text_.push_back(c);
    return true;
}

bool SearchText::backspace() {
    if (text_.empty()) return false;
    text_.pop_back();
    return true;
}

std::string locatorValue(char c) {
    if (!printable(c) || c == ' ') return {};
    return std::string(1, c);
}

} // namespace vel::browse
