// Fixed-length, blank-padded text in record buffers, and the one conversion
// between the buffers' bytes (Windows-1252, "ANSI") and QString.
//
// Fields are byte arrays without a terminator (`char NAME[30]`). The template
// overloads take such arrays directly:
//   rt::assign(CLI.CLIENT, "No Client");        // cut or pad with blanks
//   if (rt::equal(rt::view(GRP.GROUP), "ALL")) ...
//   QString shown = rt::field(CLI.CLIENT);       // clipped, converted
// Upper-casing follows Windows-1252 (a-z and the accented letters).
#pragma once

#include <QString>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace vel::rt {

// Copies `value` into the field, cutting it or padding it with blanks.
void assign(std::span<char> field, std::string_view value);
// Fills the field with blanks.
void blank(std::span<char> field);
// The text without its trailing blanks.
std::string_view clip(std::string_view text);
// Compares as if the shorter text were padded with blanks: <0, 0, >0 (bytes unsigned).
int compare(std::string_view a, std::string_view b);
inline bool equal(std::string_view a, std::string_view b) {
    return compare(a, b) == 0;
}
// True when the text holds only blanks (or nothing).
bool isBlank(std::string_view text);
// `a` followed by `b`, both as they stand (clip first to drop padding).
std::string concat(std::string_view a, std::string_view b);

// Windows-1252 letter case of one byte / of a text.
char upper(char c);
char lower(char c);
std::string upper(std::string_view text);
std::string lower(std::string_view text);

// Windows-1252 bytes <-> QString. Characters without a Windows-1252 byte become '?'.
QString fromAnsi(std::string_view bytes);
std::string toAnsi(const QString& text);

// ---- field helpers --------------------------------------------------------
template <size_t N> std::string_view view(const char (&f)[N]) {
    return {f, N};
}
template <size_t N> void assign(char (&f)[N], std::string_view v) {
    assign(std::span<char>(f, N), v);
}
template <size_t N> void blank(char (&f)[N]) {
    blank(std::span<char>(f, N));
}
// The field's text, trailing blanks removed, as a QString.
template <size_t N> QString field(const char (&f)[N]) {
    return fromAnsi(clip(view(f)));
}
// Stores a QString into the field (converted, cut or padded).
template <size_t N> void setField(char (&f)[N], const QString& v) {
    assign(f, toAnsi(v));
}

} // namespace vel::rt
