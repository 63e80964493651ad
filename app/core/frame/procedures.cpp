#include "core/frame/procedures.h"

#include "bookings/windows.h"
#include "core/frame/printcalendars.h"
#include "masterdata/browseclient.h"
#include "masterdata/resources.h"

#include <cstring>

namespace vel {

namespace {

struct ProcedureEntry {
    const char* name;
    Procedure procedure;
};

// One entry per procedure the frame opens. Replace nullptr with the procedure
// (and include its header above) when its window is built.
const ProcedureEntry procedures[] = {
    {"USERPREF", nullptr},
    {"DBASEEXPORT", nullptr},
    {"REBUILDKEYS", nullptr},
    {"UPDATEACT", &UPDATEACT},
    {"BROWSEBYDATE", nullptr},
    {"BROWSEBYNAME", nullptr},
    {"BATCHDELETE", nullptr},
    {"BROWSEROUTINE", &BROWSEROUTINE},
    {"BROWSEDURA", &BROWSEDURA},
    {"UPDATERESOURCE", &UPDATERESOURCE},
    {"BROWSERESOURCE", &BROWSERESOURCE},
    {"BROWSEGROUPS", &BROWSEGROUPS},
    {"UPDATECLIENT", &UPDATECLIENT},
    {"BROWSECLIENT", &BROWSECLIENT},
    {"SCANSINGLE", nullptr},
    {"SCANGROUP", nullptr},
    {"SCANFREE", nullptr},
    {"CALENDARMAIN", nullptr},
    // The two toolbar calendars run the day and week reports.
    {"DAYPORT", nullptr},
    {"WEEKPORT", nullptr},
};

} // namespace

Procedure findProcedure(const char* name) {
    if (!name) return nullptr;
    // The toolbar's calendar routines exist as soon as their report does.
    if (std::strcmp(name, "PrintTodayCalendar") == 0)
        return findProcedure("DAYPORT") ? &PrintTodayCalendar : nullptr;
    if (std::strcmp(name, "PrintWeekCalendar") == 0)
        return findProcedure("WEEKPORT") ? &PrintWeekCalendar : nullptr;
    for (const ProcedureEntry& e : procedures)
        if (std::strcmp(e.name, name) == 0) return e.procedure;
    return nullptr;
}

} // namespace vel
