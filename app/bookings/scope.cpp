#include "bookings/scope.h"

#include "bookings/formlogic.h"
#include "runtime/picture.h"
#include "runtime/text.h"
#include "runtime/window/message.h"

#include <algorithm>

namespace vel::bookings {

std::vector<Candidate> newEntries(const OccurrenceList& list, const OccurrenceList& asRead) {
    std::vector<Candidate> out;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (std::find(asRead.begin(), asRead.end(), list[i]) == asRead.end())
            out.push_back({i, list[i], true});
    return out;
}

namespace {

// "All": every occurrence takes the edited start and end.
QCoro::Task<ScopeOutcome> applyToAll(BookingSession& s, CheckRun& run) {
    ScopeOutcome out;
    const bool irregular = rt::clip(rt::view(s.booking.act.REPEATTYPE)) == kIrregular;
    bool applyTimes = s.timesChanged;
    if (applyTimes && irregular) {
        const QString question = "Do you want to use " +
                                 rt::formatPicture("T3", chosenStart(s.current.start)) + " and " +
                                 rt::formatPicture("T3", s.current.end) +
                                 " as start and end for all occurrences.";
        applyTimes = co_await Message(question, "", MessageIcon::Question, Button::Yes | Button::No,
                                      Button::Yes) == Button::Yes;
    }
    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < s.occurrences.size(); ++i) {
        const Occurrence& o = s.occurrences[i];
        const bool stored =
            std::find(s.datesAsRead.begin(), s.datesAsRead.end(), o) != s.datesAsRead.end();
        Occurrence edited = o;
        if (applyTimes) edited.start = s.current.start, edited.end = s.current.end;
        // New or moved occurrences are always checked; the others when their
        // times change, or when the booking's resources did.
        if (!stored || edited != o || s.resourcesChanged)
            candidates.push_back({i, edited, !stored});
    }
    LoopOutcome loop = co_await checkCandidates(run, s.occurrences, candidates);
    if (loop.abandoned) {
        out.abandoned = true;
        co_return out;
    }
    s.occurrences = std::move(loop.kept);
    co_return out;
}

} // namespace

QCoro::Task<ScopeOutcome> applyChangeScope(BookingSession& s, CheckRun& run) {
    co_return co_await applyToAll(s, run);
}

} // namespace vel::bookings
