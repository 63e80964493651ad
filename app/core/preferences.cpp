/*
 * Supplies the preferences, either from the stored record or from built-in defaults. Reading also
 * leaves its result in the shared USERPREF buffer.
 */
#include "core/preferences.h"

#include "runtime/files.h"
#include "runtime/text.h"

#include <cstring>

namespace vel {

using namespace dict;

USERPREF_Record defaultPreferences() {
    USERPREF_Record p;
    // Times count hundredths of a second from 1 at midnight: 43204 seconds * 100 + 1 = 4320401.
    p.STARTTIME = 4320401; // 12:00:04, as the stored default has always been
    p.DURATION = 180001;   // 30 minutes
    p.BEGINDAY = 2880001;  // 08:00
    p.ENDDAY = 6480001;    // 18:00
    p.INTERVAL = 90001;    // 15 minutes
    p.WEEKEND = 0;
    rt::assign(p.SCANTEXT, "Client");
    p.SCANSIZE = 40;
    p.HEIGHT = 8;
    return p;
}

USERPREF_Record readPreferences(int* error) {
    rt::GetByRecordNumber(USERPREF, kPreferencesRecord);
    int rc = rt::errorCode();
    if (rc == TWL_ENOTFOUNDREC) {
        rt::SetFileStart(USERPREF);
        rt::Next(USERPREF);
        rc = rt::errorCode();
    }
    if (error) *error = rc;
    if (rc != 0) {
        // The defaults go into the buffer too, so it agrees with the returned copy after a failed
        // read.
        USP = defaultPreferences();
        return USP;
    }
    return USP;
}

} // namespace vel
