// Reading the user preferences, the one USERPREF record, as every reader does
// it: afresh at each use (a window when it opens, a scan when it starts), so
// that a change saved in the preferences window is seen at the next use.
//
//   co_await useFile(dict::USERPREF);            // or the frame's share of it
//   const dict::USERPREF_Record p = readPreferences();
//   WorkingDay day = usableWorkingDay(workingDayOf(p));
#pragma once

#include "core/dict/files.h"
#include "core/workingday.h"

namespace vel {

// The record the engine gives the first record of a new file: where the frame
// adds the preferences.
inline constexpr int32_t kPreferencesRecord = 2;

// Reads the preferences record into the USERPREF buffer and returns a copy of
// it. USERPREF must be open. A file whose one record has another number
// (rewritten by a tool) is read from its first record; an empty file or a
// failed read gives the defaults the frame writes, and `*error` (when given)
// the read's error code (0 when the record was read).
dict::USERPREF_Record readPreferences(int* error = nullptr);

// The defaults of a new preferences record.
dict::USERPREF_Record defaultPreferences();

inline WorkingDay workingDayOf(const dict::USERPREF_Record& p) {
    return {p.BEGINDAY(), p.ENDDAY(), p.INTERVAL()};
}

} // namespace vel
