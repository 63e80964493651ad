// How far the change of a booking with several occurrences reaches, the
// per-occurrence conflict checks that go with it, and the booking split off
// where the change reaches only some occurrences. Pure logic over the form's
// session: the conflict windows come through the CheckRun's decider, the
// time question and the new booking number through ScopeServices, so that
// tests run every scope on tables of cases.
//
// The steps of each scope (the form has put the edited current occurrence
// into its list; "kept" is what an entry stays when it is skipped, stopped at
// or not reached: the occurrence as stored, or nothing for one not stored yet):
//
//                  All                        Just This One            This One and Future
//  times question  irregular rule and times   -                        irregular rule and times
//                  changed: "... for all      (the current one alone   changed: "... for the future
//                  occurrences."              takes them)              occurrences." (other rules:
//                                                                      always applied)
//  new number      -                          after the check          first
//  checked         every entry, loop mode,    the current one, single  the current one and every
//                  when the times, a date     mode, when its date,     later one, loop mode
//                  or the resources changed   times or resources
//                                             changed
//  accepted        the entry with the times   the current one goes to  the entry with the times
//                  (the current one as        the split-off booking    applied, to the split-off
//                  edited)                                             booking
//  skipped, and    kept (never half changed)  -                        kept, under the booking's
//  after a stop                                                        own number
//  Cancel, Erase   the OK is abandoned        the OK is abandoned      the OK is abandoned (the
//                                                                      number stays used)
//  own record      as edited                  as read                  as read, rule "Irregular
//                                                                      Dates", no repeat fields
//  split-off       -                          "*" + name, "No Repeats" "*" + name, "Irregular
//  Dates" resources       as edited                  split-off: as edited; own: as read
//
// "This One and Future" that moves nothing splits nothing off (the booking is
// written as read); one that moves every occurrence (from the first) removes
// the emptied booking, its resources with it.
#pragma once

#include "bookings/conflicts.h"
#include "bookings/repeatscope.h"
#include "bookings/save.h"
#include "bookings/session.h"

#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

namespace vel::bookings {

struct ScopeServices {
    // The irregular-dates question (Yes, No; Yes the default): true for Yes.
    std::function<QCoro::Task<bool>(QString question)> ask;
    // A new booking number from CONTROL (the split-off booking's).
    std::function<QCoro::Task<NumberResult>()> takeNumber;
};

struct ScopeOutcome {
    bool abandoned = false; // "Cancel, Erase Accepted", a read error or no number
    int numberError = 0;    // the new number could not be taken: the engine's code
    int32_t splitNumber = 0;
    ChangePlan plan; // what the save writes (not abandoned)
};

// Applies `scope` to the session's change. The session is not changed: an
// abandoned OK leaves the form as it was.
QCoro::Task<ScopeOutcome> applyChangeScope(Scope scope, const BookingSession& s, CheckRun& run,
                                           ScopeServices services);

// The plan of a change that asks no scope: the booking as edited.
ChangePlan plainChange(const BookingSession& s);

// The split-off booking's name: "*" followed by the edited name, cut to 50.
std::string splitName(std::string_view name);

// The entries of the list that are not stored yet (added by REPEATACT, or the
// current occurrence moved), as candidates checked with their own values.
std::vector<Candidate> newEntries(const OccurrenceList& list, const OccurrenceList& asRead);

} // namespace vel::bookings
