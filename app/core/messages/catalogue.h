// The standard warnings by number: title, text with its argument slots, icon,
// buttons, default button and whether the message ends the program. Pure data
// and text building; StandardWarning (standardwarning.h) shows them.
#pragma once

#include "runtime/window/message.h"

#include <span>
#include <string>
#include <string_view>

namespace vel {

// What happens once the box is answered.
enum class AfterWarning {
    Returns,   // the pressed button goes back to the caller
    Stops,     // the program halts with stopText
    StopsOnNo, // No halts with stopText; any other answer returns
};

struct WarningEntry {
    int number;
    const char* title;
    // The text, with slots {T} (error text), {A1}, {A2} (arguments, trailing
    // blanks removed) and {a1} (the first argument in lower case).
    const char* text;
    int icon;    // MessageIcon::Error (0x7F04) or MessageIcon::Question (0x7F03)
    int buttons; // Button bits
    int defaultButton;
    AfterWarning after;
    const char* stopText; // null unless the message can stop
};

// Every message the program shows, in number order.
std::span<const WarningEntry> warningCatalogue();

// The entry for a number, or null for a number the program never uses.
const WarningEntry* findWarning(int number);

// The arguments of one warning: the error text of the last file operation and
// up to four text arguments. lastError decides message 15's two forms.
struct WarningArgs {
    std::string errorText;
    int lastError = 0;
    std::string a1, a2, a3, a4;
};

// The message's text with its slots filled. Unknown numbers give an honest text
// rather than an empty box, so a programming slip is still visible to the user.
std::string warningText(const WarningEntry& entry, const WarningArgs& args);
std::string warningText(int number, const WarningArgs& args);

// The error text of one warning, at most 150 characters: for code 90 (the
// driver's own error) "<driver text> (<driver code>)", otherwise
// "<runtime text for the code> (<code>)", each part without trailing blanks.
std::string buildErrorText(int code, std::string_view runtimeText, std::string_view driverText,
                           std::string_view driverCode);

// Trailing blanks removed (the texts are blank-padded record fields).
std::string_view clipped(std::string_view s);

} // namespace vel
