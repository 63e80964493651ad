/*
 * Works out what a changed booking with several dates will write, without touching a file itself.
 * applyChangeScope turns the session into steps, runSteps puts each step through the conflict
 * check and notes in one slot per occurrence what it becomes, and collect makes the plan's dates
 * of the slots. The session is taken as const, so an abandoned run leaves nothing to undo: the
 * caller gets everything through the ScopeOutcome.
 */
#include "bookings/scope.h"

#include "bookings/formlogic.h"
#include "runtime/picture.h"
#include "runtime/text.h"

#include <algorithm>
#include <optional>

namespace vel::bookings {

std::vector<Candidate> newEntries(const OccurrenceList& list, const OccurrenceList& asRead) {
    std::vector<Candidate> out;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (std::find(asRead.begin(), asRead.end(), list[i]) == asRead.end())
            out.push_back({i, list[i], true});
    return out;
}

ChangePlan plainChange(const BookingSession& s) {
    ChangePlan p;
    p.own = s.booking;
    p.dates = s.occurrences;
    p.resources = s.resources;
    return p;
}

// The star takes one of the 50 places, so a name that fills all 50 loses its last character: 1 +
// 50 = 51, cut back to 50.
std::string splitName(std::string_view name) {
    std::string out = "*" + std::string(rt::clip(name));
    if (out.size() > 50) out.resize(50);
    return out;
}

namespace {

bool isStored(const BookingSession& s, const Occurrence& o) {
    return std::find(s.datesAsRead.begin(), s.datesAsRead.end(), o) != s.datesAsRead.end();
}

// One entry of a scope's loop.
struct Step {
    std::size_t index = 0;          // 0-based entry of the list
    Occurrence tested;              // as the check sees it: under the booking's own number
    Occurrence accepted;            // what the entry becomes when accepted
    std::optional<Occurrence> kept; // what it stays otherwise (none: not scheduled)
};

// What entry i stays when the change does not reach it: the occurrence as
// stored (the current one as the form opened on it), nothing when not stored.
std::optional<Occurrence> keptOf(const BookingSession& s, std::size_t i) {
    // currentPos counts from 1 and i from 0: with currentPos 3, entry i = 2 is the current one.
    // Its place in the list already holds the edited values, so the values at opening are looked
    // up instead.
    const Occurrence& o = i + 1 == s.currentPos ? s.currentAtOpen : s.occurrences[i];
    if (isStored(s, o)) return o;
    return std::nullopt;
}

using Entries = std::vector<std::optional<Occurrence>>;

// The loop of a scope, in loop mode; false when the OK is abandoned.
QCoro::Task<bool> runSteps(CheckRun& run, std::vector<Step> steps, Entries& entries) {
    std::vector<Occurrence> tested;
    for (const Step& st : steps)
        tested.push_back(st.tested);
    run.prepare(tested);
    bool stopped = false;
    for (const Step& st : steps) {
        // The steps after a stop are still walked, because the slots start out as a copy of the
        // form's list: left alone, a date not stored yet would reach the plan unchecked.
        if (stopped) {
            entries[st.index] = st.kept;
            continue;
        }
        const uint8_t d = co_await checkConflicts(run, st.tested, true);
        // The slots are half filled at this point. The callers mark the outcome abandoned on false
        // and must not collect them.
        if (run.error.code != 0 || d == CancelErase) co_return false;
        if (d == StopSaveAccepted) {
            stopped = true;
            entries[st.index] = st.kept;
            continue;
        }
        if (d == SkipDate) {
            run.decision = AcceptThis; // concerns this occurrence only
            entries[st.index] = st.kept;
            continue;
        }
        entries[st.index] = st.accepted;
    }
    co_return true;
}

// Slots without a value, dates neither stored nor accepted, drop out here. Duplicates can arise
// from the scope itself: two entries on one day, at different hours, become the same occurrence
// once both take the current times.
OccurrenceList collect(const Entries& entries) {
    OccurrenceList out;
    for (const auto& e : entries)
        if (e) out.push_back(*e);
    removeDuplicates(out);
    return out;
}

bool anyOf(const OccurrenceList& dates, int32_t act) {
    return std::any_of(dates.begin(), dates.end(),
                       [act](const Occurrence& o) { return o.act == act; });
}

// The start alone goes through chosenStart, because a start is stored kStartOffset after the time
// the user chose; the end is shown as it is held.
QString timesQuestion(const BookingSession& s, const char* which) {
    return "Do you want to use " + rt::formatPicture("T3", chosenStart(s.current.start)) + " and " +
           rt::formatPicture("T3", s.current.end) + " as start and end for " + which + ".";
}

// The split-off booking: the edited record and notes under the new number,
// "*" + name, no repeat fields.
BookingImage splitBooking(const BookingSession& s, int32_t number, std::string_view rule) {
    BookingImage b = s.booking;
    b.act.ACTNUMBER = number;
    rt::assign(b.act.NAME, splitName(rt::view(s.booking.act.NAME)));
    rt::assign(b.act.REPEATTYPE, rule);
    b.act.REPEND = 0;
    b.act.REPNUMBER = int16_t(0);
    for (auto& day : b.act.SETDAY)
        day = 0;
    return b;
}

// The split-off booking takes the edited resources, the booking keeps those it had.
ResourceList splitResources(const BookingSession& s, int32_t number) {
    // One list carries the rows of both bookings, told apart by their number. If A and B were read
    // and the form now lists A and C, the new number gets A and C while the booking keeps A and B.
    ResourceList out;
    const int32_t own = s.booking.act.ACTNUMBER;
    for (const ResourceEntry& r : s.resources)
        if (r.act == own) addResource(out, r.code, number);
    for (const ResourceEntry& r : s.resourcesAsRead)
        addResource(out, r.code, own);
    return out;
}

Occurrence withTimes(Occurrence o, const Occurrence& current) {
    o.start = current.start;
    o.end = current.end;
    return o;
}

} // namespace

QCoro::Task<ScopeOutcome> applyChangeScope(Scope scope, const BookingSession& s, CheckRun& run,
                                           ScopeServices services) {
    ScopeOutcome out;
    const int32_t own = s.booking.act.ACTNUMBER;
    const bool irregular = rt::clip(rt::view(s.booking.act.REPEATTYPE)) == kIrregular;
    // Position 0 means the current occurrence is not in the list. It is read as index 0, since
    // subtracting from an unsigned 0 would wrap round; the test below then catches an empty list
    // or a position past its end.
    std::size_t cur = s.currentPos >= 1 ? s.currentPos - 1 : 0;
    if (cur >= s.occurrences.size()) {
        out.abandoned = true; // the form always puts the current occurrence in first
        co_return out;
    }
    // Entries that no step reaches, such as the dates before the current one in ThisAndFuture, go
    // to the plan as they stand in this copy.
    Entries entries(s.occurrences.begin(), s.occurrences.end());

    switch (scope) {
    case Scope::All: {
        // The plan is complete from the start, so the early return below, when nothing needs a
        // check, can hand it over as it is. After the checks its dates alone are replaced.
        out.plan = plainChange(s);
        bool applyTimes = s.timesChanged;
        if (applyTimes && irregular) {
            const bool yes = co_await services.ask(timesQuestion(s, "all occurrences"));
            applyTimes = yes;
        }
        // A new resource can clash on any date: every occurrence is checked
        // whenever the times, a date or the resources changed.
        bool anyNew = false;
        // The current entry is left out of the scan because the date and time flags already speak
        // for it.
        for (std::size_t i = 0; i < s.occurrences.size(); ++i)
            if (i != cur && !isStored(s, s.occurrences[i])) anyNew = true;
        if (!(s.timesChanged || s.dateChanged || s.resourcesChanged || anyNew)) co_return out;
        std::vector<Step> steps;
        for (std::size_t i = 0; i < s.occurrences.size(); ++i) {
            const Occurrence& o = s.occurrences[i];
            const Occurrence edited = i == cur || !applyTimes ? o : withTimes(o, s.current);
            steps.push_back({i, edited, edited, keptOf(s, i)});
        }
        const bool checked = co_await runSteps(run, steps, entries);
        if (!checked) {
            out.abandoned = true;
            co_return out;
        }
        out.plan.dates = collect(entries);
        co_return out;
    }

    case Scope::JustThisOne: {
        if (s.dateChanged || s.timesChanged || s.resourcesChanged) {
            const uint8_t d = co_await checkConflicts(run, s.occurrences[cur], false);
            if (run.error.code != 0 || d == CancelErase) {
                out.abandoned = true;
                co_return out;
            }
        }
        // Taken once the check has passed, so that a cancelled check uses up no number.
        const NumberResult n = co_await services.takeNumber();
        if (n.error) {
            out.abandoned = true;
            out.numberError = n.error;
            co_return out;
        }
        out.splitNumber = n.number;
        // One slot changes its number and the others keep theirs. The booking itself goes back to
        // the snapshot, so the edited name and notes reach the split-off booking alone.
        entries[cur]->act = n.number;
        out.plan.own = s.snapshot;
        out.plan.split = splitBooking(s, n.number, kNoRepeats);
        out.plan.dates = collect(entries);
        out.plan.resources = splitResources(s, n.number);
        co_return out;
    }

    case Scope::ThisAndFuture: {
        // Needed before the checks, because every step's accepted occurrence carries the new
        // number.
        const NumberResult n = co_await services.takeNumber();
        if (n.error) {
            out.abandoned = true;
            out.numberError = n.error;
            co_return out;
        }
        out.splitNumber = n.number;
        bool applyTimes = true;
        if (irregular) {
            applyTimes = false;
            if (s.timesChanged) {
                const bool yes = co_await services.ask(timesQuestion(s, "the future occurrences"));
                applyTimes = yes;
            }
        }
        std::vector<Step> steps;
        for (std::size_t i = cur; i < s.occurrences.size(); ++i) {
            const Occurrence& o = s.occurrences[i];
            const Occurrence tested = i == cur || !applyTimes ? o : withTimes(o, s.current);
            // The check sees the entry under the old number, which the stored rows still bear; the
            // new number goes into the accepted copy alone.
            Occurrence accepted = tested;
            accepted.act = n.number;
            steps.push_back({i, tested, accepted, keptOf(s, i)});
        }
        const bool checked = co_await runSteps(run, steps, entries);
        if (!checked) {
            out.abandoned = true;
            co_return out;
        }
        const OccurrenceList dates = collect(entries);
        if (!anyOf(dates, n.number)) {
            // Nothing moved: nothing is split off, the booking stays as it is.
            out.plan.own = s.snapshot;
            out.plan.dates = s.datesAsRead;
            out.plan.resources = s.resourcesAsRead;
            co_return out;
        }
        // The dates left behind are part of a series at most, so the old rule and its end no
        // longer describe them.
        out.plan.own = s.snapshot;
        dict::ACT_t& a = out.plan.own.act;
        rt::assign(a.REPEATTYPE, kIrregular);
        a.REPEND = 0;
        a.REPNUMBER = int16_t(0);
        for (auto& day : a.SETDAY)
            day = 0;
        out.plan.split = splitBooking(s, n.number, kIrregular);
        out.plan.dates = dates;
        out.plan.resources = splitResources(s, n.number);
        // True when the change began at the first date and every entry was accepted. One skipped
        // stored date stays under the old number and keeps the booking alive.
        if (!anyOf(dates, own)) {
            // Every occurrence moved: the emptied booking goes, and its resources.
            out.plan.removeOwn = true;
            std::erase_if(out.plan.resources,
                          [own](const ResourceEntry& r) { return r.act == own; });
        }
        co_return out;
    }
    }
    co_return out;
}

} // namespace vel::bookings
