/*
 * Puts fixed choices into the shared calendar globals, then awaits the report found under the
 * given name; the two entry points differ only in that name.
 */
#include "core/frame/printcalendars.h"

#include "core/calendarglobals.h"
#include "core/frame/procedures.h"
#include "runtime/datetime.h"

namespace vel {

namespace {

QCoro::Task<> runCalendar(const char* report) {
    CalResourceChoice = "All";
    CalIncludeNotes = 1;
    Calstart = rt::today();
    if (Procedure run = findProcedure(report)) co_await run();
}

} // namespace

QCoro::Task<> PrintTodayCalendar() {
    return runCalendar("DAYPORT");
}
QCoro::Task<> PrintWeekCalendar() {
    return runCalendar("WEEKPORT");
}

} // namespace vel
