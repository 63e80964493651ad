// Repeat rules as golden cases: (rule, start, until, expected dates).
#include "bookings/repeat.h"
#include "bookings/summary.h"

#include <gtest/gtest.h>

using namespace vel;
using namespace vel::bookings;
using rt::dateOf;

namespace {

// Checks the date arithmetic and list handling behind repeated bookings by calling the functions
// directly, with no windows or database. The small builders each fill only the rule fields that
// their unit needs, and the golden table runs such rules through repeatDates. Later tests pass the
// same kind of rule to generateOccurrences, which merges the new dates into an existing occurrence
// list. The remaining tests cover irregular dates, the summary texts and the resource list. Each
// test builds its own data, so they can run in any order.
Date d(int month, int day, int year = 2026) {
    return dateOf(month, day, year);
}

RepeatRule fixed(RepeatUnit u, int n, Date until) {
    RepeatRule r;
    r.unit = u, r.number = n, r.until = until;
    return r;
}

// Weekdays count from Monday as 1 to Sunday as 7. The week text is four characters wide, so "2nd "
// carries a trailing blank while "Last" fills the width.
RepeatRule weekday(const char* week, int day, Date until) {
    RepeatRule r;
    r.unit = RepeatUnit::Weekday, r.week = week, r.weekday = day, r.until = until;
    return r;
}

// Days as "Mon..Sun" letters, e.g. "1001000" is Monday and Thursday.
RepeatRule setDays(const char* days, Date until) {
    // The loop reads seven characters without checking the length, so a shorter string must not be
    // passed. Any character other than '1' leaves its day unset.
    RepeatRule r;
    r.unit = RepeatUnit::SetDays, r.until = until;
    for (std::size_t i = 0; i < 7; ++i)
        r.days[i] = days[i] == '1';
    return r;
}

struct Case {
    const char* what;
    RepeatRule rule;
    Date start;
    std::vector<Date> expected;
};

} // namespace

// Each rule steps from the start (never including it) to its until date, inclusive.
TEST(RepeatRules, GoldenCases) {
    // A month without the day passes the date on to the next month, which then becomes the base:
    // 29 February 2028 plus 12 months finds no 29 February 2029, gives 29 March 2029, and the next
    // step is 29 March 2030. Specific weekdays begin in the month after the start, even when the
    // start's own month still has a match ahead: from 10 January the 4th Sunday would be 25
    // January, yet the first date expected is 22 February.
    const Case cases[] = {
        {"31 January every month: short months are skipped and move the base",
         fixed(RepeatUnit::Months, 1, d(12, 31)),
         d(1, 31),
         {d(3, 31), d(5, 31), d(7, 31), d(8, 31), d(10, 31), d(12, 31)}},
        {"30 January in a non-leap year: February gives 30 March",
         fixed(RepeatUnit::Months, 1, d(6, 30)),
         d(1, 30),
         {d(3, 30), d(4, 30), d(5, 30), d(6, 30)}},
        {"29 February yearly: 29 March of the years without one",
         fixed(RepeatUnit::Months, 12, d(4, 1, 2030)),
         d(2, 29, 2028),
         {d(3, 29, 2029), d(3, 29, 2030)}},
        {"29 February monthly",
         fixed(RepeatUnit::Months, 1, d(5, 31, 2028)),
         d(2, 29, 2028),
         {d(3, 29, 2028), d(4, 29, 2028), d(5, 29, 2028)}},
        {"every 3 days, until equal to a generated date",
         fixed(RepeatUnit::Days, 3, d(1, 10)),
         d(1, 1),
         {d(1, 4), d(1, 7), d(1, 10)}},
        {"every 2 weeks", fixed(RepeatUnit::Weeks, 2, d(2, 2)), d(1, 5), {d(1, 19), d(2, 2)}},
        {"every 2 months across the year end",
         fixed(RepeatUnit::Months, 2, d(3, 15, 2027)),
         d(11, 15),
         {d(1, 15, 2027), d(3, 15, 2027)}},
        {"until before the start: nothing", fixed(RepeatUnit::Days, 1, d(1, 1)), d(1, 5), {}},
        {"a number below 1 steps nowhere", fixed(RepeatUnit::Weeks, 0, d(12, 31)), d(1, 5), {}},
        // February and March 2026 begin on a Sunday; February has 28 days.
        {"4th Sunday of a 28-day February that begins on a Sunday",
         weekday("4th ", 7, d(3, 31)),
         d(1, 10),
         {d(2, 22), d(3, 22)}},
        {"1st Sunday of a month that begins on a Sunday",
         weekday("1st ", 7, d(3, 31)),
         d(1, 10),
         {d(2, 1), d(3, 1)}},
        {"2nd Tuesday", weekday("2nd ", 2, d(4, 30)), d(1, 13), {d(2, 10), d(3, 10), d(4, 14)}},
        {"last Friday, also in July that ends on a Friday",
         weekday("Last", 5, d(7, 31)),
         d(1, 15),
         {d(2, 27), d(3, 27), d(4, 24), d(5, 29), d(6, 26), d(7, 31)}},
        {"last Saturday from the last day of a month",
         weekday("Last", 6, d(3, 31)),
         d(1, 31),
         {d(2, 28), d(3, 28)}},
        {"Monday and Thursday from a Wednesday: Thursday of the same week first",
         setDays("1001000", d(1, 19)),
         d(1, 7),
         {d(1, 8), d(1, 12), d(1, 15), d(1, 19)}},
        {"Saturday and Sunday from a Saturday: no Sunday in the first week",
         setDays("0000011", d(1, 18)),
         d(1, 10),
         {d(1, 11), d(1, 17), d(1, 18)}},
        {"Monday and Sunday from a Sunday",
         setDays("1000001", d(1, 12)),
         d(1, 4),
         {d(1, 5), d(1, 11), d(1, 12)}},
        {"a first-week day after until ends the generation",
         setDays("1000100", d(1, 8)),
         d(1, 7),
         {}},
        {"no day set", setDays("0000000", d(3, 1)), d(1, 7), {}},
    };
    // Whole lists are compared, so a missing, extra or misplaced date fails as well as a wrong
    // one. The trace names the failing case, and the loop goes on to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(repeatDates(c.rule, c.start), c.expected);
    }
}

// With every day set, from any weekday, the next seven days follow.
TEST(RepeatRules, SetDaysFromEachWeekday) {
    // 4 January 2026 is a Sunday and 10 January a Saturday, so the loop starts once from each
    // weekday.
    for (Date from = d(1, 4); from <= d(1, 10); ++from) {
        SCOPED_TRACE(rt::weekdayOf(from));
        std::vector<Date> expected;
        // Counting starts at 1 because the start date itself is not generated, and ends at 7
        // because the until date, from + 7, is included.
        for (int i = 1; i <= 7; ++i)
            expected.push_back(from + i);
        EXPECT_EQ(repeatDates(setDays("1111111", from + 7), from), expected);
    }
}

TEST(RepeatRules, ARuleOfMoreThanTheLimitIsRefusedAndChangesNothing) {
    bool tooMany = false;
    // One date a day from 2026 to 2100 would be about 27,000 dates, far more than a booking may
    // have.
    auto dates = repeatDates(fixed(RepeatUnit::Days, 1, d(1, 1, 2100)), d(1, 1), &tooMany);
    EXPECT_TRUE(tooMany);
    OccurrenceList list{{7, d(1, 1), 100, 200}, {7, d(1, 2), 100, 200}};
    Generated g = generateOccurrences(fixed(RepeatUnit::Days, 1, d(1, 1, 2100)),
                                      {7, d(1, 1), 100, 200}, list, d(1, 1));
    EXPECT_TRUE(g.tooMany);
    // The refused call hands back the list it was given, so a caller that stores the result still
    // keeps the old occurrences.
    EXPECT_EQ(g.list, list);
}

// Changing the rule from a later occurrence keeps every occurrence before it,
// puts the current one back as it was and replaces the rest.
TEST(GenerateOccurrences, FromALaterOccurrenceKeepsTheEarlierOnes) {
    OccurrenceList list;
    for (Date x : {d(1, 5), d(1, 12), d(1, 19), d(1, 26)})
        insertSorted(list, {9, x, 3600401, 3780001});
    // It falls on the current day but at another time, so it counts among the occurrences to be
    // replaced and is absent from the expected list.
    insertSorted(list, {9, d(1, 19), 5000401, 5180001}); // an irregular one on the same day
    // The current occurrence is 19 January and the rule runs daily to 21 January, which adds the
    // 20th and 21st. The old 26 January disappears, while the 5th and 12th stay. Today's date, 1
    // June, has no effect because the current occurrence has a date.
    Generated g = generateOccurrences(fixed(RepeatUnit::Days, 1, d(1, 21)),
                                      {9, d(1, 19), 3600401, 3780001}, list, d(6, 1));
    EXPECT_FALSE(g.tooMany);
    EXPECT_EQ(g.repeatType, "Fixed Days");
    OccurrenceList expected{{9, d(1, 5), 3600401, 3780001},
                            {9, d(1, 12), 3600401, 3780001},
                            {9, d(1, 19), 3600401, 3780001},
                            {9, d(1, 20), 3600401, 3780001},
                            {9, d(1, 21), 3600401, 3780001}};
    EXPECT_EQ(g.list, expected);
}

// A dateless current occurrence is taken as today's: no walk from day 0.
TEST(GenerateOccurrences, WithoutADateStartsFromToday) {
    // Date 0 stands for no date. Today, 6 January, becomes the first occurrence, and weekly steps
    // add the 13th and the 20th, the until date.
    Generated g =
        generateOccurrences(fixed(RepeatUnit::Weeks, 1, d(1, 20)), {3, 0, 10, 20}, {}, d(1, 6));
    OccurrenceList expected{{3, d(1, 6), 10, 20}, {3, d(1, 13), 10, 20}, {3, d(1, 20), 10, 20}};
    EXPECT_EQ(g.list, expected);
    EXPECT_EQ(g.repeatType, "Fixed Weeks");
}

TEST(IrregularDates, EmptyDateWrongTimesAndTwinsAreRefused) {
    OccurrenceList list{{4, d(3, 1), 100, 200}};
    std::size_t at = 0;
    EXPECT_EQ(addIrregular(list, {4, 0, 100, 200}), IrregularAdd::NoDate);
    // A start of 0 counts as missing. An end equal to the start, or before it, gets the same
    // answer in the next two calls.
    EXPECT_EQ(addIrregular(list, {4, d(3, 2), 0, 200}), IrregularAdd::MissingTimes);
    EXPECT_EQ(addIrregular(list, {4, d(3, 2), 200, 200}), IrregularAdd::MissingTimes);
    EXPECT_EQ(addIrregular(list, {4, d(3, 2), 300, 200}), IrregularAdd::MissingTimes);
    EXPECT_EQ(addIrregular(list, {4, d(3, 1), 100, 200}), IrregularAdd::AlreadyListed);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(addIrregular(list, {4, d(2, 27), 100, 200}, &at), IrregularAdd::Added);
    // Positions count from 1: 27 February sorts before 1 March and takes place 1.
    EXPECT_EQ(at, 1u); // in sorted place
    // Same day as a listed date but a different start, so it is no twin. It sorts after the 100
    // start on that day, in place 3.
    EXPECT_EQ(addIrregular(list, {4, d(3, 1), 150, 200}, &at), IrregularAdd::Added);
    EXPECT_EQ(at, 3u);
}

TEST(RepeatSummary, Texts) {
    // Sets only what the texts have in common; each case then adds the fields its own type uses.
    auto rule = [](const char* type) {
        RuleTexts r;
        r.repeatType = type;
        r.until = d(3, 5);
        return r;
    };
    RuleTexts weeks = rule("Fixed Weeks");
    weeks.number = 2;
    // The day is padded to two places, hence the two blanks before the 5.
    EXPECT_EQ(repeatSummary(weeks), "Every 2 Weeks Until Mar  5,2026");
    RuleTexts months = rule("Fixed Months");
    months.number = 12;
    EXPECT_EQ(repeatSummary(months), "Every 12 Months Until Mar  5,2026");
    RuleTexts days = rule("Fixed Days");
    days.number = 1;
    // The unit stays plural even for a number of 1.
    EXPECT_EQ(repeatSummary(days), "Every 1 Days Until Mar  5,2026");
    RuleTexts wd = rule("Specific Weekday");
    wd.week = "2nd ";
    wd.dayName = "Tuesday";
    EXPECT_EQ(repeatSummary(wd), "The 2nd Tuesday of month until Mar  5,2026");
    RuleTexts sd = rule("Set Days");
    // Index 0 is Monday, so indexes 0, 3 and 6 give Monday, Thursday and Sunday.
    sd.days = {true, false, false, true, false, false, true};
    EXPECT_EQ(repeatSummary(sd), "Monday, Thursday, Sunday of each week until Mar  5,2026");
    EXPECT_EQ(repeatSummary(rule("Irregular Dates")), "Irregularly");
    EXPECT_EQ(repeatSummary(rule("No Repeats")), "");
    EXPECT_EQ(setDaysText({false, true, false, false, true, false, false}, d(3, 5)),
              "Repeated Tuesday, Friday of each week until Mar  5,2026");
}

// A list of one shows "SINGLE" and the rule goes back to "No Repeats".
TEST(RepeatSummary, AListOfOneIsSingle) {
    EXPECT_EQ(shownRepeatType("Fixed Weeks", 1), "No Repeats");
    EXPECT_EQ(shownRepeatType("Fixed Weeks", 2), "Fixed Weeks");
    EXPECT_EQ(singleOrRepeated(shownRepeatType("Fixed Weeks", 1)), "SINGLE");
    EXPECT_EQ(singleOrRepeated("Irregular Dates"), "REPEATED");
}

TEST(ResourceList, CaseTwinsAreNeverDroppedSilently) {
    ResourceList list;
    EXPECT_EQ(addResource(list, "Room1     ", 5), ResourceAdd::Added);
    // Trailing blanks do not count in the comparison, so the padded code above is the same
    // resource.
    EXPECT_EQ(addResource(list, "Room1", 5), ResourceAdd::AlreadyListed);
    std::string twin;
    // A code differing only in letter case is not added. It gets its own result, and the spelling
    // already listed is handed back so that the caller can name it.
    EXPECT_EQ(addResource(list, "ROOM1", 5, &twin), ResourceAdd::CaseTwin);
    EXPECT_EQ(twin, "Room1");
    EXPECT_EQ(addResource(list, "ROOM1", 6), ResourceAdd::Added); // another booking's
    EXPECT_EQ(addResource(list, "   ", 5), ResourceAdd::Blank);
    EXPECT_EQ(addResource(list, "Alpha", 5), ResourceAdd::Added);
    // Codes come back sorted rather than in the order added, and only for the booking asked for:
    // the "ROOM1" of booking 6 is left out.
    EXPECT_EQ(resourceCodes(list, 5), (std::vector<std::string>{"Alpha", "Room1"}));
    EXPECT_TRUE(removeResource(list, "Room1", 5));
    // Removing a code that is no longer listed reports false.
    EXPECT_FALSE(removeResource(list, "Room1", 5));
}
