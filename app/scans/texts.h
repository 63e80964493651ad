// The texts of the scans: row labels, day headers, what a block or a printed
// cell says of its booking (by the preferences' scan text), the printed
// period and page texts.
#pragma once

#include "scans/geometry.h"

#include <QString>
#include <string>
#include <string_view>

namespace vel::scans {

// A row's label: "Before 08:00", "08:00" ... "17:45", "After 18:00". Times are
// shown on the 24-hour clock, so that an afternoon row never reads like a
// morning one in five characters.
QString rowLabel(const ScanDay& d, int r);
// "Mon." .. "Sun." for day column 1..7.
QString dayHeader(int column);

enum class ScanText { NoText, Booking, Client, Mixed, Other };
// USP:SCANTEXT as stored (blank padded).
ScanText scanTextOf(std::string_view stored);

// What a block shows: nothing, the booking's name, its client, or the first three
// letters of the name, ":" and the client ("Mee:Acme"). Name and client are the
// stored field bytes.
QString blockText(ScanText how, std::string_view name, std::string_view client);
// What a printed cell shows: the same, cut to 15 characters; "xxxxxxx" with no
// text, and wherever the text would be blank, so that a booked cell never
// prints empty.
std::string printedText(ScanText how, std::string_view name, std::string_view client);

// "Jan  5 to Jan 11,2026": the Monday's month and day, " to ", the Sunday.
QString weekPeriod(int32_t monday);
// "Page 2/4".
QString pageText(int number, int count);

} // namespace vel::scans
