// The calendars' pages on one week of bookings, read as tables of bands and their texts:
// which bookings, which resources text, which bands, where pages break. Nothing is painted.
#include "reports_fixture.h"

using namespace reptest;
using namespace vel::reports;

namespace {

// One printed band in a form that can be compared; the defaulted == lets whole vectors of rows go
// into EXPECT_EQ.
struct BandRow {
    int band;
    QString texts; // the band's texts joined by "|"
    bool operator==(const BandRow&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of BandRow.
// Without it a failed comparison would not show the rows readably.
void PrintTo(const BandRow& r, std::ostream* os) {
    *os << "{" << r.band << ", \"" << r.texts.toStdString() << "\"}";
}

// Turns a page into rows in the order its bands are placed. A band without texts gives an empty
// string, as the separators do.
std::vector<BandRow> rows(const report::PageModel& page) {
    std::vector<BandRow> out;
    for (const report::PlacedBand& b : page.bands)
        out.push_back({b.band, page.bandTexts(b).join('|')});
    return out;
}

// Footer of a first page: the date is the fixture's fixed clock, not the real day, and 1 is the
// page number. The week and period calendars write "Printed On:" with a capital O, so their tests
// spell the footer out.
const QString kPrintedOn = "Printed on:|Feb 27,2026|1";

} // namespace

// The fixture stores the 16:00 visit before the 14:00 one, and ROOM1 before ANN, so the expected
// order shows that both bookings and resources are sorted. Bookings without notes have no notes
// band at all.
TEST_F(ReportTest, DayCalendarPrintsEveryBookingOfTheDayInTimeOrder) {
    week();
    choose(kMonday, kMonday + 3); // CalEnd does not matter for one day
    const CalendarPages c = pagesOf(CalendarKind::Day);
    ASSERT_EQ(c.status, CalendarBuilder::Status::Done);
    ASSERT_EQ(c.pages.size(), 1u);
    // Two dates of one booking on one day are two blocks, each with its own times.
    const std::vector<BandRow> expected{
        {PAGE_HEADER, "Calendar For|All Resources|Monday|Mar  2,2026"},
        {BOOKING_HEADER, "09:00AM|10:30AM|Board Meeting|Acme Ltd"},
        {RESOURCES_BAND, "RESOURCES:|ANN, PROJ, ROOM1"},
        {NOTES_BAND, "NOTES:|Bring the quarterly figures."},
        {BOOKING_HEADER, "12:00PM|01:00PM|Team Lunch|No Client"},
        {RESOURCES_BAND, "RESOURCES:|ANN, BOB"},
        {BOOKING_HEADER, "02:00PM|03:00PM|Client Visit|Baker & Co"},
        {RESOURCES_BAND, "RESOURCES:|CAROL, ROOM2"},
        {BOOKING_HEADER, "04:00PM|05:00PM|Client Visit|Baker & Co"},
        {RESOURCES_BAND, "RESOURCES:|CAROL, ROOM2"},
        {PAGE_FOOTER, kPrintedOn},
    };
    EXPECT_EQ(rows(c.pages[0]), expected);
    // Counts the booking dates printed, not the bands: 09:00, 12:00, 14:00 and 16:00.
    EXPECT_EQ(c.lines, 4);
}

// Runs the day calendar once per resource choice and compares what lies between page header and
// footer.
TEST_F(ReportTest, ResourceChoiceSelectsBookingsAndTheirResourcesText) {
    week();
    struct Case {
        const char* choice;
        const char* code;
        std::vector<BandRow> bookings; // booking headers and resources bands only
    };
    const std::vector<Case> cases{
        // "One": only bookings that use it, their resources line blank.
        {"One",
         "ROOM1",
         {{BOOKING_HEADER, "09:00AM|10:30AM|Board Meeting|Acme Ltd"},
          {RESOURCES_BAND, "RESOURCES:"}}},
        // "Group": only the group's resources, the others left out of the line.
        {"Group",
         "MEETING",
         {{BOOKING_HEADER, "09:00AM|10:30AM|Board Meeting|Acme Ltd"},
          {RESOURCES_BAND, "RESOURCES:|ROOM1"},
          {BOOKING_HEADER, "02:00PM|03:00PM|Client Visit|Baker & Co"},
          {RESOURCES_BAND, "RESOURCES:|ROOM2"},
          {BOOKING_HEADER, "04:00PM|05:00PM|Client Visit|Baker & Co"},
          {RESOURCES_BAND, "RESOURCES:|ROOM2"}}},
        // Group codes are found ignoring letter case, as their key does.
        {"Group",
         "people",
         {{BOOKING_HEADER, "09:00AM|10:30AM|Board Meeting|Acme Ltd"},
          {RESOURCES_BAND, "RESOURCES:|ANN"},
          {BOOKING_HEADER, "12:00PM|01:00PM|Team Lunch|No Client"},
          {RESOURCES_BAND, "RESOURCES:|ANN, BOB"},
          {BOOKING_HEADER, "02:00PM|03:00PM|Client Visit|Baker & Co"},
          {RESOURCES_BAND, "RESOURCES:|CAROL"},
          {BOOKING_HEADER, "04:00PM|05:00PM|Client Visit|Baker & Co"},
          {RESOURCES_BAND, "RESOURCES:|CAROL"}}},
        {"One", "NOBODY", {}},
    };
    for (const Case& k : cases) {
        // Notes are switched off, which leaves only booking headers and resources bands to
        // compare. The globals keep their values between rounds, so every round sets them all.
        choose(kMonday, 0, k.choice, k.code, false);
        const CalendarPages c = pagesOf(CalendarKind::Day);
        ASSERT_EQ(c.pages.size(), 1u);
        std::vector<BandRow> got = rows(c.pages[0]);
        // The heading shows the code as it was typed: "people" stays in small letters although the
        // group is stored as "PEOPLE".
        EXPECT_EQ(got.front().texts, "Calendar For|" + QString(k.code) + "|Monday|Mar  2,2026");
        // Drops the page header just checked and then the footer. Both exist even for "NOBODY",
        // where nothing remains in between.
        got.erase(got.begin());
        got.pop_back();
        EXPECT_EQ(got, k.bookings) << k.choice << " " << k.code;
    }
}

TEST_F(ReportTest, WeekCalendarRunsMondayToSundayWithADayHeaderPerDay) {
    week();
    // kMonday + 6 is Sunday 8 March, the last day of its week; mondayOf has to go back to 2 March
    // and not forward to the 9th.
    choose(kMonday + 6, 0); // a Sunday: the week before it
    // The choice is adjusted by hand and given to buildCalendar directly, because pagesOf would
    // pass the Sunday on unchanged.
    CalendarChoice c = takeCalendarChoice();
    c.start = mondayOf(c.start);
    c.end = c.start + 6;
    EXPECT_EQ(c.start, kMonday);
    const CalendarPages p = buildCalendar(CalendarKind::Week, c);
    ASSERT_EQ(p.pages.size(), 1u);
    // Keeps only the framing bands. Friday and Saturday have no bookings and therefore no day
    // header in the expected list.
    std::vector<BandRow> days;
    for (const BandRow& r : rows(p.pages[0]))
        if (r.band == DAY_HEADER || r.band == PAGE_HEADER || r.band == PAGE_FOOTER)
            days.push_back(r);
    const std::vector<BandRow> expected{
        {PAGE_HEADER, "Calendar For|All Resources|For the Week of:|Mar  2,2026|to|Mar  8,2026"},
        {DAY_HEADER, "Monday|Mar  2,2026"},
        {DAY_HEADER, "Tuesday|Mar  3,2026"},
        {DAY_HEADER, "Wednesday|Mar  4,2026"},
        {DAY_HEADER, "Thursday|Mar  5,2026"},
        {DAY_HEADER, "Sunday|Mar  8,2026"},
        {PAGE_FOOTER, "Printed On:|Feb 27,2026|1"},
    };
    EXPECT_EQ(days, expected);
    const std::vector<BandRow> all = rows(p.pages[0]);
    // Tuesday's notes keep their two lines; Thursday's booking has no ACTIVITY: no name.
    EXPECT_NE(std::find(all.begin(), all.end(),
                        BandRow{NOTES_BAND, "NOTES:|Projector in ROOM1.|Lunch is not included."}),
              all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), BandRow{BOOKING_HEADER, "10:00AM|11:00AM"}),
              all.end());
    // Four bookings on Monday and one each on Tuesday, Wednesday, Thursday and Sunday make 8. The
    // one on Monday 9 March falls outside the week.
    EXPECT_EQ(p.lines, 8);
}

TEST_F(ReportTest, PeriodCalendarHasNoNotesAndATitleOfTwentyCharacters) {
    week();
    // Notes are asked for, and Tuesday's training has some, yet no notes band is expected: this
    // kind of calendar leaves them out whatever the choice says.
    choose(kMonday + 1, kMonday + 2, "All", "", true);
    const CalendarPages p = pagesOf(CalendarKind::Period);
    ASSERT_EQ(p.pages.size(), 1u);
    const std::vector<BandRow> expected{
        {PAGE_HEADER, "Calendar For|All Resources|For the Period: |Mar  3,2026|to|Mar  4,2026"},
        {DAY_HEADER, "Tuesday|Mar  3,2026"},
        {BOOKING_HEADER, "08:30AM|12:00PM|Training|Acme Ltd"},
        {RESOURCES_BAND, "RESOURCES:|PROJ, ROOM1"},
        {DAY_HEADER, "Wednesday|Mar  4,2026"},
        {BOOKING_HEADER, "12:00PM|01:00PM|Team Lunch|No Client"},
        {RESOURCES_BAND, "RESOURCES:|ANN, BOB"},
        {PAGE_FOOTER, "Printed On:|Feb 27,2026|1"},
    };
    EXPECT_EQ(rows(p.pages[0]), expected);

    // Both ends of the period belong to it, so an equal start and end still finds Thursday's
    // booking.
    choose(kMonday + 3, kMonday + 3); // one day
    EXPECT_EQ(pagesOf(CalendarKind::Period).lines, 1);
    choose(kMonday + 3, kMonday + 2); // end before start: nothing is read
    EXPECT_EQ(pagesOf(CalendarKind::Period).lines, 0);
}

// The board meeting uses three resources and so appears under ANN, PROJ and ROOM1, each time with
// its notes. A separator stands before each resource and one more after the last, giving 7 for 6
// resources.
TEST_F(ReportTest, DayByResourceListsABookingUnderEachOfItsResources) {
    week();
    choose(kMonday, 0, "All", "", true);
    const CalendarPages p = pagesOf(CalendarKind::ByResource);
    ASSERT_EQ(p.pages.size(), 1u);
    std::vector<BandRow> got = rows(p.pages[0]);
    const std::vector<BandRow> expected{
        {PAGE_HEADER, "Calendar by Resource for:|All Resources|Monday|Mar  2,2026"},
        {SEPARATOR_BAND, ""},
        {RESOURCE_BAND, "ANN"},
        {BOOKING_BAND, "09:00AM|10:30AM|Board Meeting"},
        {NOTES_BAND, "NOTES:|Bring the quarterly figures."},
        {BOOKING_BAND, "12:00PM|01:00PM|Team Lunch"},
        {SEPARATOR_BAND, ""},
        {RESOURCE_BAND, "BOB"},
        {BOOKING_BAND, "12:00PM|01:00PM|Team Lunch"},
        {SEPARATOR_BAND, ""},
        {RESOURCE_BAND, "CAROL"},
        {BOOKING_BAND, "02:00PM|03:00PM|Client Visit"},
        {BOOKING_BAND, "04:00PM|05:00PM|Client Visit"},
        {SEPARATOR_BAND, ""},
        {RESOURCE_BAND, "PROJ"},
        {BOOKING_BAND, "09:00AM|10:30AM|Board Meeting"},
        {NOTES_BAND, "NOTES:|Bring the quarterly figures."},
        {SEPARATOR_BAND, ""},
        {RESOURCE_BAND, "ROOM1"},
        {BOOKING_BAND, "09:00AM|10:30AM|Board Meeting"},
        {NOTES_BAND, "NOTES:|Bring the quarterly figures."},
        {SEPARATOR_BAND, ""},
        {RESOURCE_BAND, "ROOM2"},
        {BOOKING_BAND, "02:00PM|03:00PM|Client Visit"},
        {BOOKING_BAND, "04:00PM|05:00PM|Client Visit"},
        {SEPARATOR_BAND, ""},
        {PAGE_FOOTER, "Printed on:|Feb 27,2026|1"},
    };
    EXPECT_EQ(got, expected);

    // "Group": only the group's resources; an empty day: headers and one separator.
    choose(kMonday, 0, "Group", "MEETING", false);
    // ROOM1 has one booking that day and ROOM2 two. ANN and PROJ, also used by the board meeting,
    // are not in the group and get no section.
    std::vector<int> bands = pagesOf(CalendarKind::ByResource).pages[0].bandNumbers();
    EXPECT_EQ(bands, (std::vector<int>{PAGE_HEADER, SEPARATOR_BAND, RESOURCE_BAND, BOOKING_BAND,
                                       SEPARATOR_BAND, RESOURCE_BAND, BOOKING_BAND, BOOKING_BAND,
                                       SEPARATOR_BAND, PAGE_FOOTER}));
    // The default arguments also reset the choice to all resources, so the group above no longer
    // applies on this Friday.
    choose(kMonday + 4);
    const CalendarPages empty = pagesOf(CalendarKind::ByResource);
    EXPECT_EQ(empty.lines, 0);
    EXPECT_EQ(empty.pages[0].bandNumbers(),
              (std::vector<int>{PAGE_HEADER, SEPARATOR_BAND, PAGE_FOOTER}));
}

TEST_F(ReportTest, AnEmptyDayStillHasItsHeadersAndFooter) {
    week();
    choose(kMonday + 4); // Friday: nothing booked
    const CalendarPages p = pagesOf(CalendarKind::Day);
    EXPECT_EQ(p.lines, 0);
    // No lines does not mean no pages: the header and footer still make one page, so pages[0]
    // exists.
    ASSERT_EQ(p.pages.size(), 1u);
    EXPECT_EQ(rows(p.pages[0]),
              (std::vector<BandRow>{{PAGE_HEADER, "Calendar For|All Resources|Friday|Mar  6,2026"},
                                    {PAGE_FOOTER, kPrintedOn}}));
}

// Does not call week(), so these 28 bookings are the only ones and the page counts can be worked
// out.
TEST_F(ReportTest, LongDaysBreakIntoPagesThatSayWhereTheyGoOn) {
    // 25 bookings on Monday, 3 on Tuesday.
    for (int i = 1; i <= 28; ++i) {
        const rt::Date d = i <= 25 ? kMonday : kMonday + 1;
        // Two digits with a leading zero keep the names equal in length. The pointer from
        // constData() is good only until this statement ends, so activity must be done with it by
        // then. Odd numbers get a note and even ones do not.
        activity(i, QString("Booking %1").arg(i, 2, 10, QChar('0')).toLatin1().constData(),
                 "Acme Ltd", i % 2 ? "A note." : "");
        // Booking 1 starts at 07:20 and each later one 20 minutes after the last; number 25 starts
        // at 15:20 and 28 at 16:20. Nothing runs past midnight, and time order equals number order
        // within a day.
        date(i, d, at(7, 0) + i * rt::kMinute * 20, at(7, 15) + i * rt::kMinute * 20);
        uses(i, {"ROOM1"});
    }
    struct Case {
        CalendarKind kind;
        std::vector<int> bookingsPerPage;
    };
    // A day block is 542 + 230 (+ 230 with a note) high in an area of 8198.
    choose(kMonday, kMonday + 6, "All", "", true);
    // Counts booking headers per page, one for each booking block, so the result shows how many
    // blocks fitted.
    auto perPage = [](const CalendarPages& p) {
        std::vector<int> out;
        for (const report::PageModel& page : p.pages) {
            const auto b = page.bandNumbers();
            out.push_back(int(std::count(b.begin(), b.end(), int(BOOKING_HEADER))));
        }
        return out;
    };
    const CalendarPages day = pagesOf(CalendarKind::Day);
    // A block is 1002 high with a note and 772 without. Bookings 1 to 9 take 5 x 1002 + 4 x 772 =
    // 8098, and the tenth would exceed 8198. Bookings 10 to 18 take 7868, and the next 1002 does
    // not fit, which leaves 7 for the last page.
    EXPECT_EQ(perPage(day), (std::vector<int>{9, 9, 7}));
    // The page number is the last text of the footer, and the footer is the last band.
    EXPECT_EQ(day.pages[2].texts().back(), "3");

    CalendarChoice c = takeCalendarChoice();
    c.start = kMonday;
    c.end = kMonday + 6;
    const CalendarPages week = buildCalendar(CalendarKind::Week, c);
    ASSERT_GE(week.pages.size(), 3u);
    // Page 2 goes on with Monday: it begins with Monday's continued bar.
    const auto second = rows(week.pages[1]);
    // Index 0 is the page header, which is repeated on every page, so the continued bar is the
    // first band below it.
    EXPECT_EQ(second[1], (BandRow{DAY_CONTINUED, "Monday|Mar  2,2026|(continued)"}));
    // No page ends with a day header or a booking header standing alone.
    for (const report::PageModel& page : week.pages) {
        const auto b = page.bandNumbers();
        // Size minus 2 is the band right above the footer. The check comes first because the size
        // is unsigned and would wrap around on a page with fewer than two bands.
        ASSERT_GE(b.size(), 3u);
        EXPECT_NE(b[b.size() - 2], int(DAY_HEADER));
        EXPECT_NE(b[b.size() - 2], int(BOOKING_HEADER));
    }
    // Every booking once, in order, over all pages.
    QStringList names;
    // Index 2 is the name, after the start and end times. This holds here because every booking
    // has an end time and an ACTIVITY record.
    for (const report::PageModel& page : week.pages)
        for (const report::PlacedBand& b : page.bands)
            if (b.band == BOOKING_HEADER) names << page.bandTexts(b)[2];
    // An ASSERT, since the loop below indexes all 28 names.
    ASSERT_EQ(names.size(), 28);
    for (int i = 1; i <= 28; ++i)
        EXPECT_EQ(names[i - 1], QString("Booking %1").arg(i, 2, 10, QChar('0')));
}

// Each of the 40 entries is 12 characters with its comma and blank, 480 in all. A cut at 200 keeps
// 16 entries, 192 characters, and the first 8 characters of the next.
TEST_F(ReportTest, TheResourcesLineIsCutToTheReportsLength) {
    std::vector<std::string> many;
    for (int i = 0; i < 40; ++i)
        many.push_back("RESOURCE" + std::to_string(10 + i));
    // These pointers refer to the strings in many, so they are taken only once that vector has
    // stopped growing.
    std::vector<const char*> names;
    for (const std::string& s : many)
        names.push_back(s.c_str());
    activity(1, "Everyone", "Acme Ltd");
    date(1, kMonday, at(9, 0), at(10, 0));
    uses(1, names);
    choose(kMonday, kMonday, "All", "", false);
    const CalendarPages day = pagesOf(CalendarKind::Day);
    const auto r = rows(day.pages[0]);
    // Row 2 is the resources band, below the page and booking headers. The label is taken off and
    // the bars that rows() put between the wrapped lines are removed.
    QString text = r[2].texts.mid(QString("RESOURCES:|").size()).remove('|');
    // 200 characters (the day calendar's text), wrapped in its box over several lines.
    QString joined;
    for (const std::string& s : many)
        joined += QString::fromStdString(s) + ", ";
    // The first text is the label, so more than 3 means that the names fill at least three lines.
    EXPECT_GT(day.pages[0].bandTexts(day.pages[0].bands[2]).size(), 1 + 2);
    // Blanks are ignored on both sides because wrapping may drop them at a line end. The expected
    // text is cut to 200 before its blanks go, since the limit counts them.
    EXPECT_EQ(text.remove(' '), joined.left(200).remove(' '));
}

// A booking date without an end time (0: no time set) prints no end time in any
// of the calendars, rather than midnight ("12:00AM").
TEST_F(ReportTest, NoEndTimePrintsBlankNotMidnight) {
    activity(1, "Open End", "Acme Ltd");
    date(1, kMonday, at(9, 0), 0);
    uses(1, {"ROOM1"});
    choose(kMonday, kMonday, "All", "", false);
    for (CalendarKind kind :
         {CalendarKind::Day, CalendarKind::Week, CalendarKind::Period, CalendarKind::ByResource}) {
        CalendarChoice c = takeCalendarChoice();
        // Sets the range the week calendar needs, seven days from the start; the others get the
        // single day.
        c.end = kind == CalendarKind::Week ? c.start + 6 : c.start;
        const CalendarPages p = buildCalendar(kind, c);
        ASSERT_EQ(p.pages.size(), 1u);
        const QStringList texts = p.pages[0].texts();
        // The start time has to be there, otherwise a booking that was not printed at all would
        // also pass the check for "12:00AM".
        EXPECT_TRUE(texts.contains("09:00AM")) << int(kind);
        EXPECT_FALSE(texts.contains("12:00AM")) << int(kind) << texts.join('|').toStdString();
    }
}
