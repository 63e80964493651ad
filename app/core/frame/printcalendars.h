// The toolbar's two calendar buttons: today's and this week's calendar for
// every resource, without the calendar options window.
#pragma once

#include <qcoro/qcorotask.h>

namespace vel {

// CalResourceChoice "All", CalIncludeNotes 1, Calstart today; then DAYPORT.
QCoro::Task<> PrintTodayCalendar();
// The same settings; then WEEKPORT.
QCoro::Task<> PrintWeekCalendar();

} // namespace vel
