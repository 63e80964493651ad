// The calendar reports: one procedure per report, each started once per copy.
//
// CALENDARMAIN sets the calendar globals (core/calendarglobals.h) and starts the
// report of its period, one run per copy:
//   "Day" DAYPORT, "Day by Resources" DAYPEO, "Week" WEEKPORT, "Flexible Period -" FLEXPER.
// Every run copies the globals when it starts and uses only its copy. DAYPORT, WEEKPORT
// and FLEXPER show their pages in the preview and print them when the user asks there;
// DAYPEO prints at once. All four are found by name through findProcedure().
#pragma once

#include <qcoro/qcorotask.h>

namespace vel {

QCoro::Task<> DAYPORT();  // one day
QCoro::Task<> DAYPEO();   // one day, grouped by resource, straight to the printer
QCoro::Task<> WEEKPORT(); // the week (Monday to Sunday) that holds Calstart
QCoro::Task<> FLEXPER();  // Calstart to CalEnd

} // namespace vel
