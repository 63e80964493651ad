// SCANRESRPT: the printed week of one resource, straight to the printer chosen
// in Print Setup (or a PDF file). Started by the calendar options window once
// per copy; each run works on its own copy of the calendar globals.
#include "scans/scans.h"

#include "core/calendarglobals.h"
#include "scans/printrun.h"

namespace vel {

QCoro::Task<> SCANRESRPT() {
    reports::CalendarChoice c = reports::takeCalendarChoice();
    // The week that holds the chosen day, from its Monday; the options window shows it.
    c.start = reports::mondayOf(c.start);
    Calstart = c.start;
    return scans::runPrintedScan(false, std::move(c));
}

} // namespace vel
