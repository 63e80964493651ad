// The calendar a report run prints: its own copy of the calendar globals, taken when
// the run starts, so that the options window or another run changing the globals
// meanwhile never changes a run already going.
#pragma once

#include "runtime/datetime.h"

#include <QString>
#include <string>

namespace vel::reports {

struct CalendarChoice {
    enum class Resources { All, One, Group };
    rt::Date start = 0;
    rt::Date end = 0;
    Resources resources = Resources::All;
    std::string resource; // "One": the resource code (Windows-1252, no trailing blanks)
    std::string group;    // "Group": the group code
    bool notes = false;
    rt::Date today = 0; // "Printed on:"

    // "All Resources", the resource or the group.
    QString title() const;
};

// The calendar globals and today's date as they are now.
CalendarChoice takeCalendarChoice();

// Monday of the week that holds `day` (Sunday ends a week).
rt::Date mondayOf(rt::Date day);

} // namespace vel::reports
