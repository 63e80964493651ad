/*
 * Builds the strings the scans show on screen and on paper. A stored preference becomes a ScanText
 * in scanTextOf; blockText and printedText both switch on that value and share the same trimming
 * helpers, so they differ just in the return type, the 15-character cut and the filler for blank
 * text.
 */
#include "scans/texts.h"

#include "runtime/picture.h"
#include "runtime/text.h"

namespace vel::scans {

namespace {

std::string trimmed(std::string_view s) {
    return std::string(rt::clip(s));
}

// The name is cut before it is trimmed, so a two-letter name gives "Al:Acme"; two blank fields
// give a bare ":".
std::string mixed(std::string_view name, std::string_view client) {
    return trimmed(name.substr(0, 3)) + ":" + trimmed(client);
}

} // namespace

QString rowLabel(const ScanDay& d, int r) {
    const QString time = rt::formatPicture("T1", labelTime(d, r));
    if (r <= 1) return "Before " + time;
    if (r >= afterRow(d)) return "After " + time;
    return time;
}

// Each name takes four characters: column 3 starts at offset 8 and gives "Wed.". Other columns
// give a null string.
QString dayHeader(int column) {
    static const QString days = "Mon.Tue.Wed.Thu.Fri.Sat.Sun.";
    return column >= 1 && column <= 7 ? days.mid((column - 1) * 4, 4) : QString();
}

ScanText scanTextOf(std::string_view stored) {
    // The comparisons are case-sensitive, and an unknown value ends as Other, which shows no text.
    const std::string_view s = rt::clip(stored);
    if (s == "No Text") return ScanText::NoText;
    if (s == "Booking") return ScanText::Booking;
    if (s == "Client") return ScanText::Client;
    if (s == "Mixed") return ScanText::Mixed;
    return ScanText::Other;
}

QString blockText(ScanText how, std::string_view name, std::string_view client) {
    switch (how) {
    case ScanText::Booking:
        return rt::fromAnsi(trimmed(name));
    case ScanText::Client:
        return rt::fromAnsi(trimmed(client));
    case ScanText::Mixed:
        return rt::fromAnsi(mixed(name, client));
    case ScanText::NoText:
    case ScanText::Other:
        break;
    }
    return {};
}

std::string printedText(ScanText how, std::string_view name, std::string_view client) {
    std::string text;
    switch (how) {
    case ScanText::Booking:
        text = trimmed(name);
        break;
    case ScanText::Client:
        text = trimmed(client);
        break;
    case ScanText::Mixed:
        text = mixed(name, client);
        break;
    case ScanText::NoText:
    case ScanText::Other:
        break;
    }
    // Trimmed again because the cut can leave a blank at the end.
    text = trimmed(std::string_view(text).substr(0, 15));
    return rt::isBlank(text) || text == ":" ? std::string("xxxxxxx") : text;
}

QString weekPeriod(int32_t monday) {
    return rt::formatPicture("D3", monday).left(6) + " to " + rt::formatPicture("D3", monday + 6);
}

QString pageText(int number, int count) {
    return QString("Page %1/%2").arg(number).arg(count);
}

} // namespace vel::scans
