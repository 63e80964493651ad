// The four calendar reports as band descriptions, their items bound to one run's values.
#pragma once

#include "runtime/report/desc.h"

#include <QString>

namespace vel::reports {

// What the bands of one run print: set before each print.
struct CalendarValues {
    // The whole run.
    QString title;   // "All Resources", a resource or a group
    QString dayName; // of the first day
    qint32 start = 0, end = 0, today = 0;
    // The line being printed.
    qint64 line = 0; // counts the lines: every line is a booking block of its own
    qint32 date = 0;
    QString lineDayName;
    qint32 time = 0, endTime = 0;
    QString name, client, resources, notes;
    QString resource; // DAYPEO: the resource the bookings are listed under
};

// Band numbers, shared by the four reports.
enum CalendarBand : int {
    PAGE_HEADER = 1,
    PAGE_FOOTER = 2,
    DAY_HEADER = 3,
    DAY_CONTINUED = 4,
    BOOKING_HEADER = 5,
    RESOURCES_BAND = 6,
    NOTES_BAND = 7,
    RESOURCE_BAND = 8, // DAYPEO
    BOOKING_BAND = 9,  // DAYPEO
    SEPARATOR_BAND = 10,
};

report::ReportDesc dayReport(CalendarValues& v);      // DAYPORT$REPORT
report::ReportDesc weekReport(CalendarValues& v);     // WEEKPORT$REPORT
report::ReportDesc periodReport(CalendarValues& v);   // FLEXPER$REPORT
report::ReportDesc resourceReport(CalendarValues& v); // DAYPEO$REPORT

// Characters of the resources text each report holds.
inline constexpr int kDayResourcesWidth = 200;
inline constexpr int kWeekResourcesWidth = 255;

} // namespace vel::reports
