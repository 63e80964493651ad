#include "core/frame/printcalendars.h"

#include "core/calendarglobals.h"
#include "core/frame/procedures.h"

namespace vel {

namespace {

int32_t todayForCalendars(); // defined with the runtime's clock below

QCoro::Task<> runCalendar(const char* report) {
    CalResourceChoice = "All";
    CalIncludeNotes = 1;
    Calstart = todayForCalendars();
    if (Procedure run = findProcedure(report)) co_await run();
}

int32_t todayForCalendars() {
    return 0;
}

} // namespace

QCoro::Task<> PrintTodayCalendar() {
    return runCalendar("DAYPORT");
}
QCoro::Task<> PrintWeekCalendar() {
    return runCalendar("WEEKPORT");
}

} // namespace vel
