// How far the change of a booking with several occurrences reaches, and the
// conflict checks that go with it. The scope window of repeated bookings is
// still to come: until it exists every change applies to all occurrences.
#pragma once

#include "bookings/conflicts.h"
#include "bookings/session.h"

#include <qcoro/qcorotask.h>

namespace vel::bookings {

struct ScopeOutcome {
    bool cancelled = false; // the scope was not chosen: back to editing, nothing happened
    bool abandoned = false; // "Cancel, Erase Accepted" (or a read error): the OK is abandoned
};

// The change of a repeated booking (two or more occurrences), after the form
// put the edited current occurrence into its list: the occurrences are
// checked and given the edited times as the scope says.
QCoro::Task<ScopeOutcome> applyChangeScope(BookingSession& s, CheckRun& run);

// The entries of the list that are not stored yet (added by REPEATACT, or the
// current occurrence moved), as candidates checked with their own values.
std::vector<Candidate> newEntries(const OccurrenceList& list, const OccurrenceList& asRead);

} // namespace vel::bookings
