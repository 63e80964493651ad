/*
 * Copies the calendar globals into a choice of its own, words its title and finds the Monday of a
 * week.
 */
#include "reports/calendarchoice.h"

#include "core/calendarglobals.h"
#include "runtime/text.h"

namespace vel::reports {

QString CalendarChoice::title() const {
    switch (resources) {
    case Resources::All:
        return QStringLiteral("All Resources");
    case Resources::One:
        return rt::fromAnsi(resource);
    case Resources::Group:
        return rt::fromAnsi(group);
    }
    return {};
}

CalendarChoice takeCalendarChoice() {
    CalendarChoice c;
    c.start = Calstart;
    c.end = CalEnd;
    const std::string_view choice = CalResourceChoice.text();
    // Any other text leaves the default, all resources.
    if (rt::equal(choice, "One"))
        c.resources = CalendarChoice::Resources::One;
    else if (rt::equal(choice, "Group"))
        c.resources = CalendarChoice::Resources::Group;
    c.resource = std::string(CalResource.text());
    c.group = std::string(CalGroup.text());
    c.notes = CalIncludeNotes == 1;
    c.today = rt::today();
    return c;
}

rt::Date mondayOf(rt::Date day) {
    // The remainder is 1 on a Monday and 0 on a Sunday, which has to go back six days: day 10
    // gives 8, and so does day 14.
    const int m = day % 7;
    return m == 0 ? day - 6 : day - (m - 1);
}

} // namespace vel::reports
