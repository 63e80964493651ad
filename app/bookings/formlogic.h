// The booking form's rules as plain functions: the time choices, the
// arithmetic of start, duration and end, and when Repeat... and OK are on.
#pragma once

#include "bookings/occurrence.h"

#include <QStringList>

namespace vel::bookings {

// The times offered by the time combos: begin, begin + interval, ... while
// earlier than end (end itself is not offered), as picture T3 shows them.
QStringList timeChoices(Time begin, Time end, Time interval);
// The durations offered (DURLIST in key order), as picture T1 shows them.
QStringList durationChoices(const std::vector<Time>& durations);

// The start as the user chose it: the stored start without its offset (starts
// are chosen in whole minutes; one typed in REPEATACT carries no offset).
Time chosenStart(Time stored);

// A length of time is held as a time (00:30 is 30 minutes plus 1), so the
// length between two times is their difference plus 1, and an end is a start
// plus a length less 1: 10:00 plus 00:30 ends at 10:30 exactly.
constexpr Time lengthBetween(Time start, Time end) {
    return end - start + 1;
}
constexpr Time endAfter(Time start, Time length) {
    return start + length - 1;
}

struct Span {
    Time start = 0, end = 0; // as stored
    Time duration = 0;
};
// A start chosen: it is stored kStartOffset later; the end follows the duration.
Span startChosen(Time chosen, Time duration);
// A duration chosen: the end follows it.
Span durationChosen(Span s, Time duration);
// An end chosen: the duration follows it.
Span endChosen(Span s, Time end);

// The latest end a booking may have: midnight.
inline constexpr Time kEndOfDay = rt::timeOf(24, 0);

bool repeatEnabled(Date date, Time start, Time end, bool hasResources);
bool okEnabled(Date date, bool hasName, Time start, Time end, bool hasResources, bool hasClient);

} // namespace vel::bookings
