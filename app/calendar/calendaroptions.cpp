/*
 * Holds the decisions behind the calendar options as one table and a few functions that know
 * nothing of the window. A period's text selects its row, and the row supplies the report name,
 * the control states and any forced resource choice. The print check works only on the values
 * passed in; openCalendarGlobals is the one function here that writes the shared globals.
 */
#include "calendar/calendaroptions.h"

#include "core/calendarglobals.h"
#include "runtime/text.h"

namespace vel::calendar {

namespace {

// clang-format off
constexpr PeriodRule rules[] = {
    // period               report          end    notes  all    one    group  force                   week
    {"Day",                 "DAYPORT",      false, true,  true,  true,  true,  Force::None,            false},
    {"Day by Resources",    "DAYPEO",       false, true,  true,  false, true,  Force::AllInsteadOfOne, false},
    {"Week",                "WEEKPORT",     false, false, true,  true,  true,  Force::None,            true},
    {"Flexible Period -",   "FLEXPER",      true,  false, true,  true,  true,  Force::None,            false},
    {"Scan Group",          "SCANGROUPRPT", false, false, false, false, true,  Force::Group,           false},
    {"Scan Resource",       "SCANRESRPT",   false, false, false, true,  false, Force::One,             true},
};
// clang-format on

bool is(std::string_view value, std::string_view text) {
    // Only `value` is clipped, so `text` must have no trailing blanks.
    return rt::clip(value) == text;
}

} // namespace

std::span<const PeriodRule> periodRules() {
    return rules;
}

const PeriodRule& periodRule(std::string_view period) {
    for (const PeriodRule& r : rules)
        if (is(period, r.period)) return r;
    return rules[0];
}

// With AllInsteadOfOne, "One" gives "All" but "Group" stays "Group".
std::string_view forcedChoice(const PeriodRule& rule, std::string_view choice) {
    switch (rule.force) {
    case Force::None:
        break;
    case Force::AllInsteadOfOne:
        if (is(choice, "One")) return "All";
        break;
    case Force::Group:
        return "Group";
    case Force::One:
        return "One";
    }
    return rt::clip(choice);
}

PrintBlock printBlock(std::string_view period, std::string_view choice, std::string_view resource,
                      std::string_view group, rt::Date start, rt::Date end) {
    if (is(choice, "One") && rt::clip(resource).empty()) return PrintBlock::NoResource;
    if (is(choice, "Group") && rt::clip(group).empty()) return PrintBlock::NoGroup;
    if (start == 0) return PrintBlock::NoStart;
    // Equal dates pass, giving a one-day period. An end date still at 0 is below any positive
    // start, so it blocks printing here.
    if (is(period, "Flexible Period -") && start > end) return PrintBlock::EndBeforeStart;
    return PrintBlock::None;
}

void openCalendarGlobals(rt::Date today) {
    Calstart = today;
    CalEnd = 0;
    CalResourceChoice = "All";
    CalResource = "";
    CalGroup = "";
    CalIncludeNotes = 1;
}

} // namespace vel::calendar
