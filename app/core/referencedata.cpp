/*
 * Fills in missing start-up records, one routine per file, each building a record in the file's
 * shared buffer before adding it. Most of them act only on an empty file, so records already there
 * are kept. The buffers are overwritten on the way, so their earlier contents are lost.
 */
#include "core/referencedata.h"

#include "core/dict/files.h"
#include "runtime/datetime.h"
#include "runtime/files.h"
#include "runtime/text.h"

#include <algorithm>

namespace vel {

namespace {

using namespace dict;

void userPreferences() {
    if (rt::RecordCount(USERPREF) != 0) return;
    USP.clear();
    USP.STARTTIME = 4320401; // 12:00:04, as the stored default has always been
    USP.DURATION = 180001;   // 30 minutes
    USP.BEGINDAY = 2880001;  // 08:00
    USP.ENDDAY = 6480001;    // 18:00
    USP.INTERVAL = 90001;    // 15 minutes
    USP.WEEKEND = 0;
    rt::assign(USP.SCANTEXT, "Client");
    USP.SCANSIZE = 40;
    USP.HEIGHT = 8;
    rt::Add(USERPREF);
}

void weekdays() {
    if (rt::RecordCount(WEEKDAY) >= 7) return;
    // Start afresh: whatever a short file holds is replaced by the standard week.
    rt::SetFileStart(WEEKDAY);
    // Reads and deletes until a read reports an error, normally the end of the file.
    for (;;) {
        rt::Next(WEEKDAY);
        if (rt::errorCode() != 0) break;
        rt::Delete(WEEKDAY);
    }
    static const char* const names[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                        "Friday", "Saturday", "Sunday"};
    // Days are numbered from 1 for Monday to 7 for Sunday, hence the n - 1 into the names.
    for (int n = 1; n <= 7; ++n) {
        WEE.clear();
        rt::assign(WEE.DAY, names[n - 1]);
        WEE.DAYNUMBER = static_cast<uint8_t>(n);
        rt::Add(WEEKDAY);
    }
}

void durations() {
    if (rt::RecordCount(DURLIST) != 0) return;
    // Hundredths of a second plus 1, from 5 minutes (300 * 100 + 1 = 30001) to 4 hours (1440001).
    static const int32_t offered[] = {30001,  60001,  90001,  120001,  180001, 270001,
                                      360001, 540001, 720001, 1080001, 1440001};
    for (int32_t d : offered) {
        DUR.clear();
        DUR.DURATION = d;
        rt::Add(DURLIST);
    }
}

// Looks for the record by key instead of counting, because the file may hold other groups without
// this one.
void groupAll() {
    GRO.clear();
    rt::assign(GRO.GROUP, "ALL");
    rt::GetByKey(GROUP, GRO.GROUP_KEY);
    if (rt::errorCode() != TWL_ENOTFOUNDREC)
        return; // found, or a failure that adding would not mend
    GRO.clear();
    rt::assign(GRO.GROUP, "ALL");
    rt::Add(GROUP);
}

void defaultClient() {
    if (rt::RecordCount(CLIENT) != 0) return;
    CLI.clear();
    rt::assign(CLI.CLIENT, "No Client");
    // Both memos are filled with blanks over their whole length, like other blank-padded text.
    for (TwlMemoDesc* m : {&CLI.ADDRESS, &CLI.NOTES}) {
        auto bytes = memoBytes(*m);
        std::fill(bytes.begin(), bytes.end(), uint8_t(' '));
    }
    rt::Add(CLIENT);
}

} // namespace

void ensureReferenceData() {
    userPreferences();
    weekdays();
    durations();
    groupAll();
    defaultClient();
}

} // namespace vel
