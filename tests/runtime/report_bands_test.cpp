// Printing bands into page models: where bands go, when pages break, what groups,
// text boxes and page numbers print. Pages are read as tables, never painted.
#include "qstring_print.h"
#include "runtime/report/measure.h"
#include "runtime/report/report.h"

#include <gtest/gtest.h>

using namespace vel;
using namespace vel::report;

namespace {

// Pages are compared as lists of these band numbers.
enum : int { HEADER = 1, FOOTER = 2, DAY = 10, DAYCONT = 11, ITEM = 12, NOTE = 13, DAYEND = 14 };

// The bindings hold the addresses of these members, so the object must outlive the report. A test
// changes the fields and then prints, and the bands show the values of that moment.
struct Values {
    qint32 day = 0;
    QString name;
    QString note;
};

// A 1000-high area: ten 100-high bands fit.
ReportDesc sample(Values& v, unsigned dayFlags = BandFlag::WithNext) {
    // Builds the report used by the tests. WithNext on the day header keeps it together with the
    // band that follows; a caller passes 0 to drop that rule.
    ReportDesc d;
    d.name = "SAMPLE$REPORT";
    // Detail bands run from y 1000 to 2000. The page header ends at 800 and the footer starts at
    // 2100, so neither takes room from them.
    d.area = {500, 1000, 7000, 1000};
    d.header = {.number = HEADER,
                .at = {500, 300, 7000, 500},
                .items = {text(0, 0, "Sample Report", arial(14, true))}};
    d.footer = {.number = FOOTER,
                .at = {500, 2100, 7000, 300},
                .items = {text(0, 0, "Page", arial(8)), pageNumber(6000, 0, 500, "@N3", arial(8))}};
    // A change of the day closes the old group with DAYEND and opens the new one with DAY. A group
    // that goes on after a page break gets DAYCONT instead.
    d.groups = {{.by = Binding(&v.day), .header = DAY, .footer = DAYEND, .continued = DAYCONT}};
    // The order matters to the tests, which pick ITEM as bands[3] and NOTE as bands[4].
    d.bands = {
        {.number = DAY,
         .height = 100,
         .flags = dayFlags,
         .items = {value(0, 0, 2000, "@n4", Binding(&v.day), arial(10, true))}},
        {.number = DAYCONT,
         .height = 100,
         .items = {value(0, 0, 2000, "@n4", Binding(&v.day), arial(10, true)),
                   text(2000, 0, "(continued)", arial(10))}},
        {.number = DAYEND, .height = 50, .items = {line(0, 25, 7000, 0)}},
        {.number = ITEM,
         .height = 100,
         .items = {value(100, 0, 3000, "@s30", Binding(&v.name), arial(10))}},
        {.number = NOTE,
         .height = 50,
         .items = {textBox(100, 0, 1500, 700, Binding(&v.note), arial(10))}},
    };
    return d;
}

std::vector<std::vector<int>> bandTable(const std::vector<PageModel>& pages) {
    std::vector<std::vector<int>> out;
    for (const PageModel& p : pages)
        out.push_back(p.bandNumbers());
    return out;
}

} // namespace

TEST(ReportBands, GroupsBreakAndPagesEndWhenTheNextBandDoesNotFit) {
    Values v;
    Report r(sample(v));
    // Day 1 with 8 items, day 2 with 3 items: 100 + 800 + 50 + 100 + 300 + 50 = 1400.
    for (int day : {1, 2})
        for (int i = 0; i < (day == 1 ? 8 : 3); ++i) {
            // Setting the value is enough: the next print notices the change and places the group
            // bands itself.
            v.day = day;
            v.name = QString("item %1.%2").arg(day).arg(i);
            r.print(ITEM);
        }
    // Finishing also closes the open group, which is where the last DAYEND comes from.
    const auto pages = r.finish();
    ASSERT_EQ(pages.size(), 2u);
    // Page 1: day 1 header, its 8 items, its footer band; day 2's header would stand
    // alone at the bottom, so it goes to page 2 with its first item.
    const std::vector<std::vector<int>> expected{
        {HEADER, DAY, ITEM, ITEM, ITEM, ITEM, ITEM, ITEM, ITEM, ITEM, DAYEND, FOOTER},
        {HEADER, DAY, ITEM, ITEM, ITEM, DAYEND, FOOTER}};
    EXPECT_EQ(bandTable(pages), expected);
    // After the number, y and height come the index of the band's first item on the page and its
    // item count.
    EXPECT_EQ(pages[0].bands[1], (PlacedBand{DAY, 1000, 100, 1, 1}));
    // Header, day and eight item bands put down one item each, so this one starts at index 10. It
    // ends at 1950, and the 50 left are too few for another 100-high band.
    EXPECT_EQ(pages[0].bands[10], (PlacedBand{DAYEND, 1900, 50, 10, 1}));
    EXPECT_EQ(pages[0].bandTexts(pages[0].bands[2]), QStringList{"item 1.0"});
    EXPECT_EQ(pages[1].bands[1].y, 1000);
    // Header and footer on every page, the page number right-aligned in the footer.
    for (const PageModel& p : pages) {
        EXPECT_EQ(p.texts().front(), "Sample Report");
        EXPECT_EQ(p.texts().back(), QString::number(p.number));
        EXPECT_EQ(p.width, kLetterWidth);
    }
    // The picture pads the day to four characters, but the text is placed without those blanks.
    EXPECT_EQ(pages[1].texts()[1], "2");
    EXPECT_EQ(pages[1].texts()[2], "item 2.0");
}

TEST(ReportBands, AGroupGoingOnOnANewPageShowsItsContinuedBand) {
    Values v;
    Report r(sample(v));
    v.day = 7;
    // The day header and nine items fill exactly 100 + 900 = 1000, so three items are left for the
    // second page.
    for (int i = 0; i < 12; ++i) {
        v.name = QString("item %1").arg(i);
        r.print(ITEM);
    }
    const auto pages = r.finish();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].bandNumbers().size(), 2u + 1 + 9); // header, day, 9 items, footer
    const std::vector<int> second{HEADER, DAYCONT, ITEM, ITEM, ITEM, DAYEND, FOOTER};
    EXPECT_EQ(pages[1].bandNumbers(), second);
    EXPECT_TRUE(pages[1].texts().contains("(continued)"));
    // The page header, the day and "(continued)" come first, at indexes 0 to 2.
    EXPECT_EQ(pages[1].texts()[3], "item 9");
}

TEST(ReportBands, AHeaderWithoutWithNextMayEndAPage) {
    Values v;
    Report r(sample(v, 0));
    v.day = 1;
    for (int i = 0; i < 7; ++i)
        r.print(ITEM);
    v.day = 2;
    r.print(ITEM);
    const auto pages = r.finish();
    ASSERT_EQ(pages.size(), 2u);
    // 100 + 700 + 50 for day 1, then day 2's header fits alone at the bottom.
    EXPECT_EQ(pages[0].bandNumbers()[10], DAY);
    // Day 2 has already shown its header on page 1, so its first item here counts as a
    // continuation.
    const std::vector<int> second{HEADER, DAYCONT, ITEM, DAYEND, FOOTER};
    EXPECT_EQ(pages[1].bandNumbers(), second);
}

TEST(ReportBands, TextBoxesGrowTheirBandUpToTheirHeight) {
    Values v;
    Report r(sample(v));
    // Rounded up, because a band's height is expected to be a whole number of units for each line.
    const int lh = int(std::ceil(lineHeight(arial(10))));
    struct Case {
        QString note;
        int lines;
    };
    const QString word = "calendar ";
    const std::vector<Case> cases{
        {"", 0},                        // no lines: the band's own height
        {"short note", 1},              // one line
        {"one\ntwo\r\nthree", 3},       // line breaks kept
        {word.repeated(200), 700 / lh}, // cut at the box's height
    };
    for (const Case& c : cases) {
        v.note = c.note;
        // Taken from a fresh description that is bound to the same values, so it reads the note
        // set just above.
        BandDesc note = sample(v).bands[4];
        const Report::Laid laid = r.layout(note);
        EXPECT_EQ(int(laid.items.size()), c.lines) << c.note.left(20).toStdString();
        // The band's own height is a minimum: an empty note still takes 50.
        EXPECT_EQ(laid.height, std::max(50, c.lines * lh)) << c.note.left(20).toStdString();
        // The extra unit allows for rounding in the measured width.
        for (const PageItem& i : laid.items)
            EXPECT_LE(textWidth(i.font, i.text), 1500 + 1) << i.text.toStdString();
    }
    v.note = word.repeated(200);
    const Report::Laid cut = r.layout(sample(v).bands[4]);
    EXPECT_TRUE(cut.items.back().text.endsWith(QChar(0x2026))); // text was left over
}

TEST(ReportBands, AValueTooWideIsCutToItsWidth) {
    Values v;
    // Thirty characters satisfy the @s30 picture, so the cut must come from the measured width of
    // 3000.
    v.name = QString("W").repeated(30);
    Report r(sample(v));
    const Report::Laid laid = r.layout(sample(v).bands[3]);
    ASSERT_EQ(laid.items.size(), 1u);
    EXPECT_LE(textWidth(arial(10), laid.items[0].text), 3000 + 1);
    EXPECT_TRUE(laid.items[0].text.endsWith(QChar(0x2026)));
}

TEST(ReportBands, AnEmptyReportHasOnePageWithHeaderAndFooter) {
    Values v;
    Report r(sample(v));
    const auto pages = r.finish();
    ASSERT_EQ(pages.size(), 1u);
    const std::vector<int> only{HEADER, FOOTER};
    EXPECT_EQ(pages[0].bandNumbers(), only);
    EXPECT_EQ(r.detailsPrinted(), 0);
}

TEST(ReportBands, PageBreakStartsANewPageAndUnknownBandsPrintNothing) {
    Values v;
    Report r(sample(v));
    v.day = 1;
    r.print(ITEM);
    // The group stays open across a forced break, so the next page starts with DAYCONT.
    r.pageBreak();
    r.print(ITEM);
    // An unknown number must leave pages and groups as they are; the second page shows no trace of
    // it.
    r.print(999);
    const auto pages = r.finish();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(r.detailsPrinted(), 0); // finish() empties the report
    const std::vector<int> second{HEADER, DAYCONT, ITEM, DAYEND, FOOTER};
    EXPECT_EQ(pages[1].bandNumbers(), second);
}
