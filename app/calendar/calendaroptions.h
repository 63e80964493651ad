// What the calendar options window does with its choices, as plain functions:
// the controls each period turns on and off, the resource choice it forces,
// the report it prints, and when Print is off. CALENDARMAIN only wires these
// to its controls.
#pragma once

#include "runtime/datetime.h"

#include <span>
#include <string_view>

namespace vel::calendar {

// What choosing a period does to CalResourceChoice.
enum class Force {
    None,
    AllInsteadOfOne, // "One" becomes "All"; "All" and "Group" stay
    Group,           // always "Group"
    One,             // always "One"
};

// One row per period radio: the controls it turns on ("on" = shown for the
// end-date box, enabled for the rest), the resource choice it forces, the
// label before the start date, and the report procedure Print starts.
struct PeriodRule {
    std::string_view period; // the radio's text, which is the stored value
    std::string_view report;
    bool endDate;
    bool notes;
    bool all, one, group;
    Force force;
    bool weekLabel; // "Week Includes:" instead of "Start Date:"
};

// Every period in radio order.
std::span<const PeriodRule> periodRules();
// The row of a period (compared ignoring trailing blanks); "Day" when none matches.
const PeriodRule& periodRule(std::string_view period);

// The resource choice after the period's force is applied to `choice`.
std::string_view forcedChoice(const PeriodRule& rule, std::string_view choice);

// Why Print is off, tested in this order; None when it may print.
enum class PrintBlock {
    None,
    NoResource,     // "One" without a resource code
    NoGroup,        // "Group" without a group code
    NoStart,        // no first day
    EndBeforeStart, // a flexible period whose last day is before its first
};
PrintBlock printBlock(std::string_view period, std::string_view choice, std::string_view resource,
                      std::string_view group, rt::Date start, rt::Date end);

// The opening values of the calendar globals: Calstart today, CalEnd 0,
// CalResourceChoice "All", CalResource and CalGroup blank, CalIncludeNotes 1.
void openCalendarGlobals(rt::Date today);

} // namespace vel::calendar
