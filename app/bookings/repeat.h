// Repeat rules: the dates a booking's rule gives, GenerateOccurrences, and the
// irregular dates typed one by one. Pure functions of the rule, the current
// occurrence, the occurrence list and today: nothing here reads a file or the clock.
//
//   RepeatRule r = ruleFromRecord(...);        // the repeat fields of ACTIVITY
//   Generated g = generateOccurrences(r, current, list, today);
//   if (g.tooMany) ...                          // nothing changed
#pragma once

#include "bookings/occurrence.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vel::bookings {

// What REPEATACT hands GenerateOccurrences (RepeatUnit).
enum class RepeatUnit { Days, Weeks, Months, Weekday, SetDays };

// The stored texts of ACT:REPEATTYPE.
inline constexpr std::string_view kNoRepeats = "No Repeats";
inline constexpr std::string_view kIrregular = "Irregular Dates";
inline constexpr std::string_view kFixedDays = "Fixed Days";
inline constexpr std::string_view kFixedWeeks = "Fixed Weeks";
inline constexpr std::string_view kFixedMonths = "Fixed Months";
inline constexpr std::string_view kSetDays = "Set Days";
inline constexpr std::string_view kSpecificWeekday = "Specific Weekday";

// The unit word ("Days", "Weeks", "Months", "Weekday", "Set Days").
std::string_view unitText(RepeatUnit u);
std::optional<RepeatUnit> unitFromText(std::string_view text);
// The rule a unit gives ("Days" -> "Fixed Days", "Weekday" -> "Specific Weekday").
std::string_view repeatTypeOf(RepeatUnit u);
// The unit of a fixed-period rule ("Fixed Weeks" -> Weeks), none for the others.
std::optional<RepeatUnit> fixedUnitOf(std::string_view repeatType);

struct RepeatRule {
    RepeatUnit unit = RepeatUnit::Days;
    int number = 0;             // ACT:REPNUMBER: every N days, weeks or months
    std::string week;           // ACT:WEEK: "1st ", "2nd ", "3rd ", "4th " or "Last"
    int weekday = 0;            // ACT:WEEKDAY: 1 Monday .. 7 Sunday
    std::array<bool, 7> days{}; // ACT:SETDAY: [0] Monday .. [5] Saturday, [6] Sunday
    Date until = 0;             // ACT:REPEND, inclusive
};

// K of the Specific Weekday rule: 1 to 4, 5 for "Last" (anything else counts as 1).
int weekOrdinal(std::string_view week);

// The next date after d for Days, Weeks, Months and Weekday (Set Days has no
// single step); 0 when the rule cannot step (a number below 1).
Date nextDate(const RepeatRule& rule, Date d);

// More dates than this are refused: such a rule is a typing slip, and the
// conflict check and the save of it would hold the form for minutes.
inline constexpr std::size_t kMaxOccurrences = 10000;

// Every date the rule gives after `from`, up to rule.until, in order. Stops
// (tooMany) once more than kMaxOccurrences would follow.
std::vector<Date> repeatDates(const RepeatRule& rule, Date from, bool* tooMany = nullptr);

struct Generated {
    OccurrenceList list;
    std::string repeatType; // ACT:REPEATTYPE the rule gives
    bool tooMany = false;   // refused: list is the list given
};

// GenerateOccurrences: keeps the occurrences dated before the current one,
// puts the current one back as REPEATACT found it, and adds one occurrence per
// date of the rule with the current one's number and times. A current
// occurrence without a date is taken as today's: generation never walks from day 0.
Generated generateOccurrences(const RepeatRule& rule, const Occurrence& current,
                              const OccurrenceList& list, Date today);

// An irregular date typed in REPEATACT.
enum class IrregularAdd {
    Added,
    NoDate,        // the date is empty: nothing is stored dateless
    MissingTimes,  // "Missing or Wrong Times": a time is 0 or the start is not before the end
    AlreadyListed, // the same date and times are listed already
};
IrregularAdd addIrregular(OccurrenceList& list, const Occurrence& o,
                          std::size_t* position = nullptr);

} // namespace vel::bookings
