/*
 * Turns a repeat rule into the words a form shows. repeatSummary compares the rule's text with the
 * known rules in turn and builds the sentence from the other repeat fields, with setDayNames
 * supplying the day list. The functions keep no state, and a rule that matches none gives an empty
 * text.
 */
#include "bookings/summary.h"

#include "runtime/picture.h"
#include "runtime/text.h"

#include <QStringList>

namespace vel::bookings {

std::string_view shownRepeatType(std::string_view repeatType, std::size_t occurrences) {
    return occurrences <= 1 ? kNoRepeats : repeatType;
}

QString singleOrRepeated(std::string_view repeatType) {
    // Clipped first, because a stored rule may be padded with blanks and would then not compare
    // equal.
    return rt::clip(repeatType) == kNoRepeats ? "SINGLE" : "REPEATED";
}

QString setDayNames(const std::array<bool, 7>& days) {
    static const char* const names[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                        "Friday", "Saturday", "Sunday"};
    QStringList out;
    for (std::size_t i = 0; i < 7; ++i)
        if (days[i]) out << names[i];
    return out.join(", ");
}

QString setDaysText(const std::array<bool, 7>& days, Date until) {
    return "Repeated " + setDayNames(days) + " of each week until " +
           rt::formatPicture("D3B", until);
}

QString repeatSummary(const RuleTexts& r) {
    const std::string_view type = rt::clip(r.repeatType);
    if (type == kIrregular) return "Irregularly";
    if (type == kSpecificWeekday)
        return "The " + rt::fromAnsi(rt::clip(r.week)) + " " + r.dayName + " of month until " +
               rt::formatPicture("D3", r.until);
    if (type == kSetDays)
        return setDayNames(r.days) + " of each week until " + rt::formatPicture("D3", r.until);
    // This test has to come before the substr, which throws on a text shorter than six characters.
    if (fixedUnitOf(type)) {
        // Characters 7 to 12 of the rule: "Days", "Weeks" or "Months".
        const std::string_view unit = rt::clip(type.substr(6, 6));
        return "Every " + QString::number(r.number) + " " + rt::fromAnsi(unit) + " Until " +
               rt::formatPicture("D3", r.until);
    }
    return {};
}

} // namespace vel::bookings
