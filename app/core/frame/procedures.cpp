#include "core/frame/procedures.h"

#include "bookings/windows.h"
#include "calendar/browsebydate.h"
#include "calendar/browsebyname.h"
#include "calendar/calendarmain.h"
#include "core/frame/printcalendars.h"
#include "maintenance/maintenance.h"
#include "masterdata/browseclient.h"
#include "masterdata/resources.h"
#include "masterdata/userpref.h"
#include "reports/calendarreports.h"
#include "scans/scans.h"

#include <cstring>
#include <map>
#include <string>

namespace vel {

namespace {

struct ProcedureEntry {
    const char* name;
    Procedure procedure;
};

// One entry per procedure the frame opens. Replace nullptr with the procedure
// (and include its header above) when its window is built.
const ProcedureEntry procedures[] = {
    {"USERPREF", &USERPREF},
    {"DBASEEXPORT", &DBASEEXPORT},
    {"REBUILDKEYS", &REBUILDKEYS},
    {"UPDATEACT", &UPDATEACT},
    {"BROWSEBYDATE", &BROWSEBYDATE},
    {"BROWSEBYNAME", &BROWSEBYNAME},
    {"BATCHDELETE", &BATCHDELETE},
    // The bookings lists call it to delete the occurrence they highlight.
    {"DELACT", &DELACT},
    // The routine lists: the Bookings menu and the user preferences open them.
    {"BROWSEROUTINE", &BROWSEROUTINE},
    {"BROWSEDURA", &BROWSEDURA},
    {"UPDATERESOURCE", &UPDATERESOURCE},
    {"BROWSERESOURCE", &BROWSERESOURCE},
    {"BROWSEGROUPS", &BROWSEGROUPS},
    {"UPDATECLIENT", &UPDATECLIENT},
    {"BROWSECLIENT", &BROWSECLIENT},
    {"SCANSINGLE", &SCANSINGLE},
    {"SCANGROUP", &SCANGROUP},
    {"SCANFREE", &SCANFREE},
    {"CALENDARMAIN", &CALENDARMAIN},
    // The calendar reports: CALENDARMAIN starts them by name, the toolbar's two
    // calendars run the day and week reports.
    {"DAYPORT", &DAYPORT},
    {"DAYPEO", &DAYPEO},
    {"WEEKPORT", &WEEKPORT},
    {"FLEXPER", &FLEXPER},
    // The printed scans, which CALENDARMAIN starts by name as well.
    {"SCANRESRPT", &SCANRESRPT},
    {"SCANGROUPRPT", &SCANGROUPRPT},
};

std::map<std::string, Procedure>& overrides() {
    static std::map<std::string, Procedure> m;
    return m;
}

} // namespace

void overrideProcedure(const char* name, Procedure procedure) {
    overrides()[name] = procedure;
}

void clearProcedureOverrides() {
    overrides().clear();
}

Procedure findProcedure(const char* name) {
    if (!name) return nullptr;
    if (auto it = overrides().find(name); it != overrides().end()) return it->second;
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
