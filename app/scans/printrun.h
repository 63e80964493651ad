// One run of a printed scan, shared by SCANRESRPT and SCANGROUPRPT: the run's
// own copy of the calendar globals, the bookings read, the pages built and
// printed with the progress window, and the codes of the caller.
#pragma once

#include "reports/calendarchoice.h"

#include <qcoro/qcorotask.h>

namespace vel::scans {

// `group`: SCANGROUPRPT (the day of choice.group), else SCANRESRPT (the week
// of choice.resource from choice.start, a Monday).
QCoro::Task<> runPrintedScan(bool group, reports::CalendarChoice choice);

} // namespace vel::scans
