/*
 * Turns a repeat rule into concrete dates and rebuilds a booking's occurrence list from them.
 * nextDate makes a single step for the day, week, month and weekday rules; repeatDates walks those
 * steps up to the until date, or goes week by week for set days; generateOccurrences merges the
 * result with the occurrences that stay. The text functions translate between units, their words
 * and the stored rule names. No state is kept between calls.
 */
#include "bookings/repeat.h"

#include <algorithm>

namespace vel::bookings {

using rt::dateOf;
using rt::dayOf;
using rt::monthOf;
using rt::yearOf;

std::string_view unitText(RepeatUnit u) {
    switch (u) {
    case RepeatUnit::Days:
        return "Days";
    case RepeatUnit::Weeks:
        return "Weeks";
    case RepeatUnit::Months:
        return "Months";
    case RepeatUnit::Weekday:
        return "Weekday";
    case RepeatUnit::SetDays:
        return "Set Days";
    }
    return "";
}

std::optional<RepeatUnit> unitFromText(std::string_view text) {
    for (RepeatUnit u : {RepeatUnit::Days, RepeatUnit::Weeks, RepeatUnit::Months,
                         RepeatUnit::Weekday, RepeatUnit::SetDays})
        if (unitText(u) == text) return u;
    return std::nullopt;
}

std::string_view repeatTypeOf(RepeatUnit u) {
    switch (u) {
    case RepeatUnit::Days:
        return kFixedDays;
    case RepeatUnit::Weeks:
        return kFixedWeeks;
    case RepeatUnit::Months:
        return kFixedMonths;
    case RepeatUnit::Weekday:
        return kSpecificWeekday;
    case RepeatUnit::SetDays:
        return kSetDays;
    }
    return kNoRepeats;
}

std::optional<RepeatUnit> fixedUnitOf(std::string_view type) {
    if (type == kFixedDays) return RepeatUnit::Days;
    if (type == kFixedWeeks) return RepeatUnit::Weeks;
    if (type == kFixedMonths) return RepeatUnit::Months;
    return std::nullopt;
}

int weekOrdinal(std::string_view week) {
    // Compares four characters, so "Last" and "Last " both give 5; "2nd " gives 2 from its first
    // digit.
    if (week.substr(0, 4) == "Last") return 5;
    if (!week.empty() && week[0] >= '1' && week[0] <= '4') return week[0] - '0';
    return 1;
}

namespace {

// The weekday value (0 Sunday .. 6 Saturday) of an ACT:WEEKDAY number (7 Sunday).
int weekdayValue(int weekday) {
    return ((weekday % 7) + 7) % 7;
}

Date nthWeekdayOfNextMonth(const RepeatRule& r, Date d) {
    // From December m + 1 is 13, so the code below counts on dateOf carrying extra months into the
    // next year.
    const int m = monthOf(d), y = yearOf(d);
    const int want = weekdayValue(r.weekday);
    const int k = weekOrdinal(r.week);
    if (k == 5) {
        Date c = dateOf(m + 2, 1, y) - 1; // last day of the month after d's
        while (rt::weekdayOf(c) != want)
            --c;
        return c;
    }
    // The Kth weekday lies within days 7(K-1)+1 to 7K: for K = 2 the search starts on the 8th and
    // ends by the 14th. K = 4 ends by the 28th, so it stays inside the month.
    Date a = dateOf(m + 1, 1, y) + 7 * (k - 1);
    while (rt::weekdayOf(a) != want)
        ++a;
    return a;
}

} // namespace

Date nextDate(const RepeatRule& r, Date d) {
    switch (r.unit) {
    case RepeatUnit::Days:
        return r.number >= 1 ? d + r.number : 0;
    case RepeatUnit::Weeks:
        return r.number >= 1 ? d + 7 * r.number : 0;
    case RepeatUnit::Months: {
        if (r.number < 1) return 0;
        const int m = monthOf(d), day = dayOf(d), y = yearOf(d);
        // 31 January plus one month asks for day 31 of February, which passes 1 March, so the
        // result is 31 March; the next step starts there and gives 31 May.
        const Date a = dateOf(m + r.number, day, y);
        // The month has fewer days: the same day of the month after.
        if (a >= dateOf(m + r.number + 1, 1, y)) return dateOf(m + r.number + 1, day, y);
        return a;
    }
    case RepeatUnit::Weekday:
        return nthWeekdayOfNextMonth(r, d);
    case RepeatUnit::SetDays:
        return 0;
    }
    return 0;
}

std::vector<Date> repeatDates(const RepeatRule& r, Date from, bool* tooMany) {
    std::vector<Date> out;
    bool over = false;
    auto take = [&](Date d) {
        if (out.size() >= kMaxOccurrences) {
            over = true;
            return false;
        }
        out.push_back(d);
        return true;
    };
    if (r.unit == RepeatUnit::SetDays) {
        // [0..5] Monday..Saturday are weekday values 1..6; [6] Sunday is 0.
        Date w = from - rt::weekdayOf(from);
        // First the rest of the week of `from`: for a Wednesday (3), k = 4 to 6 are tried. The
        // Sunday w is not after `from`, so Sundays begin with the next week.
        bool ended = false;
        for (int k = 1; k <= 6 && !ended; ++k) {
            if (!r.days[static_cast<std::size_t>(k - 1)] || k <= rt::weekdayOf(from)) continue;
            if (w + k > r.until)
                ended = true;
            else if (!take(w + k))
                ended = true;
        }
        // Sunday is taken before Monday because w is the Sunday that opens the week; this keeps
        // the dates ascending.
        while (!ended && !over && r.until >= w) {
            w += 7;
            if (r.days[6] && w <= r.until && !take(w)) break;
            for (int k = 1; k <= 6 && !over; ++k)
                if (r.days[static_cast<std::size_t>(k - 1)] && w + k <= r.until && !take(w + k))
                    break;
        }
    } else {
        // The test d > from also ends the walk when nextDate returns 0 for a number below 1.
        for (Date d = nextDate(r, from); d > from && d <= r.until; d = nextDate(r, d))
            if (!take(d)) break;
    }
    if (tooMany) *tooMany = over;
    return out;
}

Generated generateOccurrences(const RepeatRule& rule, const Occurrence& current,
                              const OccurrenceList& list, Date today) {
    Occurrence base = current;
    if (base.date == 0) base.date = today;
    Generated g;
    bool over = false;
    std::vector<Date> dates = repeatDates(rule, base.date, &over);
    if (over) {
        g.list = list;
        g.tooMany = true;
        return g;
    }
    // Entries dated on base.date or later are dropped, including others on the same day; base
    // itself is put back by the insert below.
    for (const Occurrence& o : list)
        if (o.date < base.date) g.list.push_back(o);
    insertSorted(g.list, base);
    for (Date d : dates)
        insertSorted(g.list, {base.act, d, base.start, base.end});
    g.repeatType = std::string(repeatTypeOf(rule.unit));
    return g;
}

IrregularAdd addIrregular(OccurrenceList& list, const Occurrence& o, std::size_t* position) {
    if (o.date == 0) return IrregularAdd::NoDate;
    if (o.start == 0 || o.end == 0 || o.start >= o.end) return IrregularAdd::MissingTimes;
    if (findOccurrence(list, o)) return IrregularAdd::AlreadyListed;
    std::size_t at = insertSorted(list, o);
    if (position) *position = at;
    return IrregularAdd::Added;
}

} // namespace vel::bookings
