/*
 * Finds the conflicts of occurrences and turns the user's decisions into the list of occurrences
 * to save. Reading and asking are kept apart: the loops first have CheckRun read the conflicts of
 * all their occurrences, then go through them one at a time with the decider, so the reads are
 * over before a window waits for an answer. The decision and the error live in the CheckRun and
 * carry over from one occurrence to the next, which is why the loops reset a skip themselves.
 */
#include "bookings/conflicts.h"

#include "runtime/datetime.h"

#include <algorithm>

namespace vel::bookings {

namespace {

// `holders`: the bookings that hold one of `resources` (only their
// overlapping occurrences can clash).
CheckError collect(BookingFiles& files, const Occurrence& o,
                   const std::vector<std::string>& resources, const std::vector<int32_t>& holders,
                   bool weekends, std::vector<Conflict>& out) {
    out.clear();
    // Weekdays count from 0 for Sunday to 6 for Saturday.
    const int wd = rt::weekdayOf(o.date);
    if (weekends && (wd == 0 || wd == 6)) {
        Conflict c;
        c.kind = ConflictKind::Weekend;
        c.description = kWeekendText;
        out.push_back(std::move(c));
    }

    std::vector<SpecialDay> specials;
    if (int rc = files.specialDays(specials)) return {rc, "SPECIAL"};
    for (const SpecialDay& s : specials) {
        // Both ends belong to the period, so one that starts and ends on the same day still holds
        // that day.
        if (s.start > o.date || o.date > s.end) continue;
        Conflict c;
        c.kind = ConflictKind::SpecialDay;
        c.description = s.description;
        c.from = s.start, c.to = s.end;
        out.push_back(std::move(c));
    }

    // Without resources nothing can clash, so DATES is not read; weekend and special days found
    // above still count.
    if (resources.empty()) return {};
    std::vector<DateRow> rows;
    // overlaps() needs the other's start before our end less one unit.
    if (int rc = files.datesOn(o.date, o.end - 1, rows)) return {rc, "DATES"};
    std::vector<std::string> theirs;
    for (const DateRow& r : rows) {
        // The booking's own occurrences are passed over, so it cannot clash with itself. With a
        // span from 100 to 200, another from 199 is no overlap, while one from 198 to 300 is.
        if (r.act == o.act || !overlaps(o.start, o.end, r.start, r.end)) continue;
        // The search relies on the ascending order that bookingsHolding promises, and saves
        // reading the resources of bookings that share none.
        if (!std::binary_search(holders.begin(), holders.end(), r.act)) continue;
        if (int rc = files.resourcesOf(r.act, theirs)) return {rc, "RESACT"};
        // One window per overlapping occurrence, at the first shared resource.
        bool shared = std::any_of(resources.begin(), resources.end(), [&](const std::string& mine) {
            return std::find(theirs.begin(), theirs.end(), mine) != theirs.end();
        });
        if (!shared) continue;
        Conflict c;
        c.kind = ConflictKind::Clash;
        if (int rc = files.bookingName(r.act, c.description)) return {rc, "ACTIVITY"};
        c.from = r.date;
        c.start = r.start, c.end = r.end;
        c.otherAct = r.act;
        c.otherResources = theirs;
        out.push_back(std::move(c));
    }
    return {};
}

} // namespace

// After an error `out` may hold the conflicts found before it, so the code must be looked at
// first.
CheckError findConflicts(BookingFiles& files, const Occurrence& o,
                         const std::vector<std::string>& resources, bool weekends,
                         std::vector<Conflict>& out) {
    out.clear();
    files.beginReads();
    std::vector<int32_t> holders;
    CheckError e;
    if (int rc = files.bookingsHolding(resources, holders))
        e = {rc, "RESACT"};
    else
        e = collect(files, o, resources, holders, weekends, out);
    // Reached after a failed read too, so that beginReads always has its counterpart.
    files.endReads();
    return e;
}

CheckError findAllConflicts(BookingFiles& files, const std::vector<Occurrence>& occurrences,
                            const std::vector<std::string>& resources, bool weekends,
                            std::vector<std::vector<Conflict>>& out) {
    // Each occurrence gets its slot at once. After an error the later slots are empty, which must
    // not be taken for free of conflicts.
    out.assign(occurrences.size(), {});
    files.holdReads();
    std::vector<int32_t> holders;
    CheckError e;
    // The holders depend on the resources alone, so one read serves all the occurrences.
    if (int rc = files.bookingsHolding(resources, holders)) e = {rc, "RESACT"};
    for (std::size_t i = 0; i < occurrences.size() && e.code == 0; ++i) {
        files.beginReads();
        e = collect(files, occurrences[i], resources, holders, weekends, out[i]);
        files.endReads();
    }
    files.releaseReads();
    return e;
}

void CheckRun::prepare(const std::vector<Occurrence>& occurrences) {
    // Emptied first, so that a failed read leaves no conflicts of an earlier loop behind.
    prepared.clear();
    std::vector<std::vector<Conflict>> found;
    error = findAllConflicts(files, occurrences, resources, weekends, found);
    if (error.code != 0) return;
    for (std::size_t i = 0; i < occurrences.size(); ++i)
        prepared[occurrences[i]] = std::move(found[i]);
}

// `run` and `o` are references used across suspensions, so the caller must keep both alive until
// the task ends.
QCoro::Task<uint8_t> checkConflicts(CheckRun& run, const Occurrence& o, bool loopMode) {
    if (run.error.code != 0 || run.decision == AcceptAll) co_return run.decision;
    std::vector<Conflict> found;
    if (auto it = run.prepared.find(o); it != run.prepared.end())
        found = it->second;
    else
        run.error = findConflicts(run.files, o, run.resources, run.weekends, found);
    if (run.error.code != 0) co_return run.decision;
    for (const Conflict& c : found) {
        run.decision = co_await run.decide(c, loopMode);
        if (run.decision != AcceptThis) break;
    }
    // With no conflict found this is still the decision from before the call, not a fresh
    // AcceptThis.
    co_return run.decision;
}

QCoro::Task<LoopOutcome> checkEveryOccurrence(CheckRun& run, OccurrenceList list) {
    LoopOutcome out;
    run.prepare(list);
    for (const Occurrence& o : list) {
        uint8_t d = co_await checkConflicts(run, o, true);
        if (run.error.code != 0 || d == CancelErase) {
            // The occurrences accepted so far are thrown away too, so an abandoned OK has nothing
            // to save.
            out.abandoned = true;
            out.kept.clear();
            co_return out;
        }
        if (d == StopSaveAccepted) break;
        // Without the reset, a next occurrence free of conflicts would return the old SkipDate and
        // be left out as well.
        if (d == SkipDate) {
            run.decision = AcceptThis; // concerns this occurrence only
            continue;
        }
        out.kept.push_back(o);
    }
    co_return out;
}

QCoro::Task<LoopOutcome> checkCandidates(CheckRun& run, OccurrenceList list,
                                         std::vector<Candidate> candidates) {
    LoopOutcome out;
    // Entries are only marked during the loop; removing them at once would shift the indexes of
    // the candidates still to come.
    std::vector<bool> drop(list.size(), false);
    bool stopped = false;
    std::vector<Occurrence> values;
    for (const Candidate& c : candidates)
        values.push_back(c.value);
    run.prepare(values);
    for (const Candidate& c : candidates) {
        if (c.index >= list.size()) continue;
        if (stopped) {
            // After a stop a new entry goes, while a stored one stays in the list with its old
            // values.
            if (c.isNew) drop[c.index] = true;
            continue;
        }
        uint8_t d = co_await checkConflicts(run, c.value, true);
        if (run.error.code != 0 || d == CancelErase) {
            out.abandoned = true;
            co_return out;
        }
        if (d == StopSaveAccepted) {
            stopped = true;
            if (c.isNew) drop[c.index] = true;
            continue;
        }
        if (d == SkipDate) {
            run.decision = AcceptThis;
            if (c.isNew) drop[c.index] = true;
            continue;
        }
        // The new values reach the list only here, after an accepted check.
        list[c.index] = c.value;
    }
    for (std::size_t i = 0; i < list.size(); ++i)
        if (!drop[i]) out.kept.push_back(list[i]);
    // Changed values can make two entries equal, so duplicates are removed once all are in place.
    removeDuplicates(out.kept);
    co_return out;
}

} // namespace vel::bookings
