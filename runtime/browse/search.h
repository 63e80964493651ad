// What the user types into a list to find a record: either one letter that
// re-positions at once, or an incremental search text that grows key by key.
#pragma once

#include <string>
#include <string_view>

namespace vel::browse {

// The incremental search text of a list (at most `limit` characters). Keys
// typed once the text is full are refused, so the user hears that the text
// no longer grows instead of the list jumping somewhere unexpected.
class SearchText {
public:
    explicit SearchText(std::size_t limit = 30) : limit_(limit) {}

    // A printable character (the space included): false when the text is full.
    bool type(char c);
    // Remove the last character: false when the text was already empty.
    bool backspace();
    void clear() { text_.clear(); }
    const std::string& text() const { return text_; }
    bool empty() const { return text_.empty(); }

private:
    std::size_t limit_;
    std::string text_;
};

// The one-letter locator: the value a printable, non-blank key looks for, or
// empty when the key does not locate.
std::string locatorValue(char c);

} // namespace vel::browse
