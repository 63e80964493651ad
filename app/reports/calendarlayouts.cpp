/*
 * Describes the four calendars as data: page areas, header, footer, groups and numbered bands.
 * Items hold bindings to the fields of the CalendarValues passed in, so that object must stay
 * where it is for as long as the report is used. Nothing is printed here: the builder fills the
 * fields and then prints bands by number. In the day, week and period layouts the booking header
 * and the day bars hang on groups, which follow changes in v.line and v.date; the layout by
 * resource has no groups and leaves the order of its bands to the builder.
 */
#include "reports/calendarlayouts.h"

namespace vel::reports {

using namespace vel::report;

namespace {

const QColor kDayShade(225, 225, 225);

// A booking date without an end time (0) leaves its place blank rather than
// reading as midnight.
constexpr const char* kEndTime = "@T3B";

Font bold(double points) {
    return arial(points, true);
}

// A band's text box; its words keep a small margin from the box's left edge, as an edit
// box's do, so that they never touch the label before the box.
ItemDesc textIn(int x, int y, int w, int h, QString* text) {
    constexpr int margin = 40;
    // The width shrinks by what the left edge moves, so the right edge stays put: x 1479 and width
    // 3917 become 1519 and 3877, and both end at 5396.
    return textBox(x + margin, y, w - margin, h, Binding(text), arial(10));
}

BandDesc footer(CalendarValues& v, Area at, const QString& label, int y, int pageX) {
    // The three items share one y. The page number takes whatever is left to the right of pageX,
    // so pageX must be below at.w: 6000 - 5625 leaves it 375.
    return {.number = PAGE_FOOTER,
            .at = at,
            .height = at.h,
            .items = {text(0, y, label, bold(8)),
                      value(833, y, 1200, "@D3", Binding(&v.today), arial(8)),
                      pageNumber(pageX, y, at.w - pageX, "@N3", arial(8))}};
}

// A day's bar: a shaded strip under the day's name and date.
BandDesc dayBand(CalendarValues& v, int number, int width, int height, int nameX, int dateX, int y,
                 bool continued) {
    BandDesc b{.number = number, .height = height, .flags = BandFlag::WithNext};
    // The strip starts 30 down and ends 10 above the band's bottom: in a band of 292 it is 252
    // high and ends at 282. The day's name stops 40 short of the date, so with nameX 104 and dateX
    // 1063 it is 919 wide.
    b.items = {box(0, 30, width, height - 40, 0, Qt::black, kDayShade),
               value(nameX, y, dateX - nameX - 40, "@s9", Binding(&v.lineDayName), bold(10)),
               value(dateX, y, 1300, "@D3", Binding(&v.date), bold(10))};
    if (continued) {
        // The repeated bar drops WithNext and adds its word right after the date's 1300: with
        // dateX 1063 it stands at 2363.
        b.flags = 0;
        b.items.push_back(text(dateX + 1300, y, "(continued)", arial(10)));
    }
    return b;
}

} // namespace

// The vertical positions fit together: the header starts at 500 and is 802 high, so the area
// starts at 1302, and 1302 + 8198 is 9500, where the footer starts. Change one of them and the
// others must follow. There is no day bar, since the run covers one day and the page header names
// it.
ReportDesc dayReport(CalendarValues& v) {
    ReportDesc d{.name = "DAYPORT$REPORT", .area = {1000, 1302, 6000, 8198}};
    d.header = {.number = PAGE_HEADER,
                .at = {1000, 500, 6000, 802},
                .height = 802,
                .items = {text(1615, 10, "Calendar For", bold(14)),
                          value(2990, 10, 3000, "@s20", Binding(&v.title), bold(14)),
                          value(1875, 281, 1230, "@s9", Binding(&v.dayName), bold(14)),
                          value(3125, 313, 2000, "@D3", Binding(&v.start), bold(14))}};
    d.footer = footer(v, {1000, 9500, 6000, 400}, "Printed on:", 146, 5625);
    // The group follows the line counter and not the time or the name, so two bookings at the same
    // hour with the same name still get a header each. The notes band is printed under the same
    // number as the resources band before it, so it does not start a new booking.
    d.groups = {{.by = Binding::custom([&v] { return Value(v.line); }, nullptr, true),
                 .header = BOOKING_HEADER}};
    // The builder prints only the resources and notes bands by number; the booking header comes
    // from the group above. A booking therefore needs its resources band printed even if that text
    // is empty.
    d.bands = {
        {.number = BOOKING_HEADER,
         .height = 542,
         .flags = BandFlag::WithNext,
         .items = {line(0, 0, 6000, 0), value(0, 104, 660, "@T3", Binding(&v.time), bold(10)),
                   value(667, 104, 800, kEndTime, Binding(&v.endTime), bold(10)),
                   value(1479, 104, 4521, "@s50", Binding(&v.name), bold(10)),
                   value(1479, 292, 4521, "@s30", Binding(&v.client), bold(10))}},
        {.number = RESOURCES_BAND,
         .height = 230,
         .items = {text(344, 10, "RESOURCES:", bold(10)),
                   textIn(1479, 10, 3917, 1333, &v.resources)}},
        {.number = NOTES_BAND,
         .height = 230,
         .items = {text(740, 21, "NOTES:", bold(10)), textIn(1479, 21, 3938, 6000, &v.notes)}},
    };
    return d;
}

// The areas join as 500 + 729 = 1229 for the body and 1229 + 8250 = 9479 for the footer.
ReportDesc weekReport(CalendarValues& v) {
    ReportDesc d{.name = "WEEKPORT$REPORT", .area = {500, 1229, 7000, 8250}};
    d.header = {.number = PAGE_HEADER,
                .at = {500, 500, 7000, 729},
                .height = 729,
                .items = {text(2083, 0, "Calendar For", bold(14)),
                          value(3500, 10, 3000, "@s20", Binding(&v.title), bold(14)),
                          text(1781, 302, "For the Week of:", bold(10)),
                          value(2969, 313, 900, "@D3", Binding(&v.start), bold(10)),
                          text(3875, 302, "to", bold(10)),
                          value(4083, 313, 1200, "@D3", Binding(&v.end), bold(10)),
                          line(0, 640, 7000, 0, 20)}};
    d.footer = footer(v, {500, 9479, 7000, 600}, "Printed On:", 313, 6563);
    // The outer group comes first: a new date brings the day bar and then the booking header,
    // while a further booking on the same date brings only the booking header. The bars depend on
    // printed lines, so a day without bookings has none.
    d.groups = {{.by = Binding(&v.date), .header = DAY_HEADER, .continued = DAY_CONTINUED},
                {.by = Binding::custom([&v] { return Value(v.line); }, nullptr, true),
                 .header = BOOKING_HEADER}};
    // Both day bars take the same measures, so a day carried over to another page keeps its look.
    // Change the numbers in both calls together.
    d.bands = {
        dayBand(v, DAY_HEADER, 7000, 292, 104, 1063, 115, false),
        dayBand(v, DAY_CONTINUED, 7000, 292, 104, 1063, 115, true),
        {.number = BOOKING_HEADER,
         .height = 510,
         .flags = BandFlag::WithNext,
         .items = {value(500, 125, 760, "@T3", Binding(&v.time), arial(10)),
                   value(1271, 115, 780, kEndTime, Binding(&v.endTime), arial(10)),
                   value(2063, 115, 4937, "@s50", Binding(&v.name), bold(10)),
                   value(2073, 313, 4927, "@s30", Binding(&v.client), bold(10))}},
        {.number = RESOURCES_BAND,
         .height = 230,
         .items = {text(1063, 10, "RESOURCES:", arial(10)),
                   textIn(2083, 10, 4896, 1333, &v.resources)}},
        {.number = NOTES_BAND,
         .height = 230,
         .items = {text(1438, 10, "NOTES:", arial(10)), textIn(2073, 10, 4844, 6000, &v.notes)}},
    };
    return d;
}

// Much like the week, but 10 wider and without a notes band. To add notes, this layout, optionsFor
// and the test for Period in printLine must all change. The body starts at 500 + 740 = 1240 and
// ends at 1240 + 8260 = 9500, where the footer begins.
ReportDesc periodReport(CalendarValues& v) {
    ReportDesc d{.name = "FLEXPER$REPORT", .area = {531, 1240, 7010, 8260}};
    d.header = {.number = PAGE_HEADER,
                .at = {531, 500, 7010, 740},
                .height = 740,
                .items = {text(1948, 0, "Calendar For", bold(14)),
                          value(3313, 0, 3000, "@s20", Binding(&v.title), bold(14)),
                          text(1781, 302, "For the Period: ", bold(10)),
                          value(2875, 313, 980, "@D3", Binding(&v.start), bold(10)),
                          text(3865, 313, "to", bold(10)),
                          value(4094, 323, 1200, "@D3", Binding(&v.end), bold(10)),
                          line(0, 650, 7010, 0, 20)}};
    d.footer = footer(v, {531, 9500, 7010, 600}, "Printed On:", 313, 6563);
    // Grouping by date relies on the lines of one day arriving together; a date that came back
    // later would start a second bar for the same day.
    d.groups = {{.by = Binding(&v.date), .header = DAY_HEADER, .continued = DAY_CONTINUED},
                {.by = Binding::custom([&v] { return Value(v.line); }, nullptr, true),
                 .header = BOOKING_HEADER}};
    d.bands = {
        dayBand(v, DAY_HEADER, 7010, 302, 104, 1073, 104, false),
        dayBand(v, DAY_CONTINUED, 7010, 302, 104, 1073, 104, true),
        {.number = BOOKING_HEADER,
         .height = 490,
         .flags = BandFlag::WithNext,
         .items = {value(458, 115, 680, "@T3", Binding(&v.time), bold(10)),
                   value(1146, 125, 900, kEndTime, Binding(&v.endTime), bold(10)),
                   value(2073, 115, 4937, "@s50", Binding(&v.name), bold(10)),
                   value(2083, 292, 4927, "@s30", Binding(&v.client), bold(10))}},
        {.number = RESOURCES_BAND,
         .height = 230,
         .items = {text(1135, 10, "RESOURCES:", bold(10)),
                   textIn(2083, 10, 4917, 1333, &v.resources)}},
    };
    return d;
}

// Has no groups, because printEntries itself sees when the resource changes and prints the
// separator, the resource bar and the bookings in turn. The client does not appear here, and the
// builder's entries do not carry it.
ReportDesc resourceReport(CalendarValues& v) {
    ReportDesc d{.name = "DAYPEO$REPORT", .area = {1000, 1302, 6000, 8198}};
    d.header = {.number = PAGE_HEADER,
                .at = {1000, 500, 6000, 802},
                .height = 802,
                .items = {text(646, 10, "Calendar by Resource for:", bold(14)),
                          value(3250, 10, 2750, "@s20", Binding(&v.title), bold(14)),
                          value(1740, 313, 1250, "@s9", Binding(&v.dayName), bold(14)),
                          value(3031, 313, 2000, "@D3", Binding(&v.start), bold(14))}};
    d.footer = footer(v, {1000, 9500, 6000, 400}, "Printed on:", 208, 5625);
    // The separator and the resource bar are both flagged WithNext, which ties the rule to the bar
    // and the bar to its first booking. The booking band has no such flag, so a long list can
    // break between bookings.
    d.bands = {
        {.number = RESOURCE_BAND,
         .height = 208,
         .flags = BandFlag::WithNext,
         .items = {box(0, 20, 6000, 188, 0, Qt::black, kDayShade),
                   value(0, 52, 3000, "@s10", Binding(&v.resource), bold(10))}},
        {.number = BOOKING_BAND,
         .height = 208,
         .items = {value(313, 52, 700, "@T3", Binding(&v.time), arial(10)),
                   value(1031, 52, 720, kEndTime, Binding(&v.endTime), arial(10)),
                   value(1760, 52, 4240, "@s50", Binding(&v.name), bold(10))}},
        {.number = NOTES_BAND,
         .height = 417,
         .items = {text(1240, 83, "NOTES:", arial(10)), textIn(1771, 94, 4208, 6000, &v.notes)}},
        {.number = SEPARATOR_BAND,
         .height = 52,
         .flags = BandFlag::WithNext,
         .items = {line(0, 26, 6000, 0, 15)}},
    };
    return d;
}

} // namespace vel::reports
