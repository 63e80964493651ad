// What one booking form works on: its own copies of the booking record, its
// notes, its occurrence list, its resource list and its conflict values. Each
// open form has a session of its own, so that a second form (opened from
// another window) never works on the first one's list. The repeat windows and
// the conflict window it calls work on the caller's session.
#pragma once

#include "bookings/conflicts.h"
#include "bookings/occurrence.h"
#include "bookings/repeat.h"
#include "bookings/repeatscope.h"
#include "core/dict/files.h"

#include <QString>
#include <array>
#include <cstring>
#include <string>

namespace vel::bookings {

// The start of an occurrence chosen in the form is stored this long after the
// chosen time, so that a booking that ends when another starts never overlaps it.
inline constexpr Time kStartOffset = 400;

// The booking as the form edits it: the ACTIVITY record and its notes.
struct BookingImage {
    dict::ACT_t act;
    std::array<char, 1000> notes{};
    BookingImage() { notes.fill(' '); }
    bool operator==(const BookingImage& o) const {
        return std::memcmp(act.bytes(), o.act.bytes(), sizeof act) == 0 && notes == o.notes;
    }
    // Into / out of the shared ACTIVITY buffer and its notes memo.
    void toBuffer() const;
    void fromBuffer();
};

// The user preferences a booking form uses, read from USERPREF when it opens.
struct Preferences {
    std::string name, client, resource;
    Time startTime = 0, duration = 0, beginDay = 0, endDay = 0, interval = 0;
    bool weekends = false;
};
// The one USERPREF record (the start-up defaults when it cannot be read).
Preferences readPreferences();

struct BookingSession {
    int32_t request = 0;
    BookingImage booking;                  // as edited
    BookingImage snapshot;                 // as read (change) or after the defaults (add)
    int32_t recordNumber = 0;              // of the ACTIVITY record (change)
    std::array<char, 1000> workingNotes{}; // the edited notes, for a split-off booking
    OccurrenceList occurrences;            // every occurrence of the booking
    Occurrence current;                    // the one edited in the date and time fields
    Occurrence currentAtOpen;
    std::size_t currentPos = 0; // 1-based position in occurrences, 0 when not there
    ResourceList resources;
    OccurrenceList datesAsRead;   // DATES rows at opening (change)
    ResourceList resourcesAsRead; // RESACT rows at opening, in RAC:ACTRESOURCE_KEY order
    qint32 duration = 0;
    bool dateChanged = false, timesChanged = false, resourcesChanged = false;
    Preferences prefs;
    std::array<QString, 8> dayNames; // WEE:DAY by WEE:DAYNUMBER 1..7

    // REPEATACT: the current occurrence as it found it, and the unit it asks about.
    Occurrence repeatSaved;
    RepeatUnit repeatUnit = RepeatUnit::Days;
    int32_t repeatResponse = 0; // of the parameter windows: 1 completed, 2 cancelled

    // CHANGEREP: the scope it offers and chose (RepeatScope), and whether it
    // was answered OK (1) or cancelled (2). Each form has its own, so that two
    // forms asking at once never share the answer.
    std::array<char, kRepeatScopeSize> repeatScope{};
    int32_t scopeResponse = 0;

    // The conflict window: what it shows and what it answered.
    Conflict conflict;
    bool conflictLoopMode = false;
    uint8_t conflictDecision = AcceptThis;
};

// A called window finds its caller's session here: the caller hands it over
// right before the call, the window takes it at its first line.
void handOver(BookingSession* s);
BookingSession* takeOver();

// The repeat fields of a booking record as a rule of `unit`.
RepeatRule ruleOf(const dict::ACT_t& act, RepeatUnit unit);

} // namespace vel::bookings
