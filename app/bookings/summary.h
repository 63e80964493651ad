// The texts by which the booking form and REPEATACT describe a repeat rule.
#pragma once

#include "bookings/repeat.h"

#include <QString>

namespace vel::bookings {

// The rule a form shows: a list of at most one occurrence is "No Repeats".
std::string_view shownRepeatType(std::string_view repeatType, std::size_t occurrences);
// The bold field: "SINGLE" for "No Repeats", "REPEATED" for every other rule.
QString singleOrRepeated(std::string_view repeatType);

// The repeat fields as the summary reads them.
struct RuleTexts {
    std::string repeatType; // ACT:REPEATTYPE without trailing blanks
    int number = 0;         // ACT:REPNUMBER
    std::string week;       // ACT:WEEK
    QString dayName;        // WEE:DAY of ACT:WEEKDAY, without trailing blanks
    std::array<bool, 7> days{};
    Date until = 0;
};

// RepeatSummary: "Every 2 Weeks Until Mar  5,2026", "The 2nd Tuesday of month
// until ...", "Monday, Thursday of each week until ...", "Irregularly", or blank.
QString repeatSummary(const RuleTexts& r);
// "Monday, Thursday": the set days in week order from Monday, Sunday last.
QString setDayNames(const std::array<bool, 7>& days);
// REPEATACT's Set Days text: "Repeated Tuesday, Friday of each week until " + until (D3B).
QString setDaysText(const std::array<bool, 7>& days, Date until);

} // namespace vel::bookings
