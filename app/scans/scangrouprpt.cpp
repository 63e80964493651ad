// SCANGROUPRPT: the printed day of one group, eight members a page across and
// as many pages down as the day needs, straight to the printer chosen in Print
// Setup (or a PDF file). Started by the calendar options window once per copy;
// each run works on its own copy of the calendar globals.
#include "scans/scans.h"

#include "scans/printrun.h"

namespace vel {

QCoro::Task<> SCANGROUPRPT() {
    return scans::runPrintedScan(true, reports::takeCalendarChoice());
}

} // namespace vel
