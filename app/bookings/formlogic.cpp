/*
 * Works out the booking form's choices, times and button states from the values passed in, keeping
 * no state of its own.
 */
#include "bookings/formlogic.h"

#include "bookings/session.h"
#include "runtime/picture.h"

namespace vel::bookings {

QStringList timeChoices(Time begin, Time end, Time interval) {
    QStringList out;
    if (begin <= 0) return out;
    for (Time t = begin; t < end; t += interval) {
        out << rt::formatPicture("T3", t);
        if (interval <= 0) break; // a step of nothing offers the first time only
    }
    return out;
}

QStringList durationChoices(const std::vector<Time>& durations) {
    QStringList out;
    for (Time d : durations)
        out << rt::formatPicture("T1", d);
    return out;
}

Time chosenStart(Time stored) {
    if (stored <= 0) return stored;
    // A minute starts at a multiple of kMinute plus 1, hence the 1 taken off and put back: 5 *
    // kMinute + 1 and 6 * kMinute both give 5 * kMinute + 1.
    return (stored - 1) / rt::kMinute * rt::kMinute + 1;
}

Span startChosen(Time chosen, Time duration) {
    // The end is counted from the chosen time, so the stored offset does not shift it.
    return {chosen + kStartOffset, endAfter(chosen, duration), duration};
}

Span durationChosen(Span s, Time duration) {
    s.duration = duration;
    s.end = endAfter(chosenStart(s.start), duration);
    return s;
}

Span endChosen(Span s, Time end) {
    s.end = end;
    // From 10:00 to a new end of 11:30, the duration becomes 90 minutes plus 1.
    if (endAfter(chosenStart(s.start), s.duration) != end)
        s.duration = lengthBetween(chosenStart(s.start), end);
    return s;
}

bool repeatEnabled(Date date, Time start, Time end, bool hasResources) {
    return date != 0 && start != 0 && end != 0 && hasResources;
}

bool okEnabled(Date date, bool hasName, Time start, Time end, bool hasResources, bool hasClient) {
    return date != 0 && hasName && start != 0 && end != 0 && hasResources && hasClient;
}

} // namespace vel::bookings
