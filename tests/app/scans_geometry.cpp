// The scans' time grid and printed pages, as tables of cases.
#include "scans/geometry.h"
#include "scans/printlayout.h"
#include "scans/texts.h"

#include "runtime/datetime.h"
#include "runtime/picture.h"

#include <gtest/gtest.h>

namespace {

using namespace vel;
using namespace vel::scans;

constexpr int32_t t(int h, int m = 0, int s = 0) {
    return rt::timeOf(h, m, s);
}
// A length of time as the preferences store it (plus 1, as every duration).
constexpr int32_t len(int h, int m) {
    return rt::timeOf(h, m);
}
// A start as the booking form stores it: 400 units after the time chosen.
constexpr int32_t booked(int h, int m = 0) {
    return t(h, m) + 400;
}
ScanDay day(int32_t begin, int32_t end, int32_t interval) {
    return scanDayOf({begin, end, interval});
}
const ScanDay standard = day(t(8), t(18), len(0, 15));

} // namespace

// Rows: Before, one per interval that starts before the end of the day, After.
TEST(ScanGeometry, RowsOfAWorkingDay) {
    struct Case {
        int32_t begin, end, interval;
        int timeRows;
        const char* lastTime; // label of the last time row
    } cases[] = {
        {t(8), t(18), len(0, 15), 40, "17:45"},
        {t(8), t(18), len(0, 30), 20, "17:30"},
        {t(8), t(18, 10), len(0, 15), 41, "18:00"}, // a last row that ends after the day
        {t(9), t(17), len(1, 0), 8, "16:00"},
        {t(8), t(18), 90000, 40, "17:45"}, // an interval stored without its 1
        {t(0), t(23, 59), len(1, 0), 24, "23:00"},
        {t(7, 30), t(8), len(0, 30), 1, "07:30"},
    };
    for (const Case& c : cases) {
        bool sound = false;
        const ScanDay d = scanDayOf({c.begin, c.end, c.interval}, &sound);
        SCOPED_TRACE(rt::formatPicture("T1", c.begin).toStdString() + "-" +
                     rt::formatPicture("T1", c.end).toStdString());
        EXPECT_TRUE(sound);
        EXPECT_EQ(timeRows(d), c.timeRows);
        EXPECT_EQ(rowCount(d), c.timeRows + 2);
        EXPECT_EQ(rowLabel(d, 1), "Before " + rt::formatPicture("T1", c.begin));
        EXPECT_EQ(rowLabel(d, 2), rt::formatPicture("T1", c.begin));
        EXPECT_EQ(rowLabel(d, rowCount(d) - 1), c.lastTime);
        EXPECT_EQ(rowLabel(d, afterRow(d)), "After " + rt::formatPicture("T1", c.end));
    }
}

// Afternoon rows read as afternoon: 13:00, not the 01:00 of a cut 12-hour time.
TEST(ScanGeometry, LabelsUseTheTwentyFourHourClock) {
    EXPECT_EQ(rowLabel(standard, 22), "13:00");
    EXPECT_EQ(rowLabel(standard, 41), "17:45");
}

// A day the scans cannot divide into rows is never used as it stands: an
// interval of 0 must not hang a scan, nor a day that ends before it begins.
TEST(ScanGeometry, AnUnusableDayGivesTheDefaultDay) {
    struct Case {
        int32_t begin, end, interval;
    } cases[] = {
        {t(8), t(18), 0},
        {t(8), t(18), 1},
        {t(8), t(18), 501},        // under ten seconds
        {t(18), t(8), len(0, 15)}, // ends before it begins
        {t(8), t(8), len(0, 15)},
        {t(8), t(18), len(0, 1)}, // 600 rows
        {0, 0, 0},                // a preferences record of zeros
    };
    for (const Case& c : cases) {
        bool sound = true;
        const ScanDay d = scanDayOf({c.begin, c.end, c.interval}, &sound);
        EXPECT_FALSE(sound) << c.begin << " " << c.end << " " << c.interval;
        EXPECT_EQ(rowCount(d), 42);
        EXPECT_EQ(d.step, 90);
    }
}

// The rows a booking marks in the free-time scan.
TEST(ScanGeometry, RowsABookingMarks) {
    const ScanDay halfHours = day(t(8), t(18), len(0, 30));
    struct Case {
        const char* what;
        const ScanDay& d;
        int32_t start, end;
        int first, last;
    } cases[] = {
        {"07:00-09:00 in half hours: Before, 08:00, 08:30", halfHours, booked(7), t(9), 1, 3},
        {"a start stored 4 seconds late is on its row", standard, booked(8), t(8, 30), 2, 3},
        {"ending on a row's line does not mark that row", standard, booked(10), t(10, 15), 10, 10},
        {"a minute inside a row", standard, booked(10, 7), t(10, 8), 10, 10},
        {"running past the end marks After", standard, booked(17, 30), t(19), 40, 42},
        {"ending at the end does not mark After", standard, booked(17, 45), t(18), 41, 41},
        {"starting at the end: After only", standard, booked(18), t(19), 42, 42},
        {"starting after the end: After only", standard, booked(20), t(21), 42, 42},
        {"wholly before the day: Before only", standard, booked(6), t(7), 1, 1},
        {"ending at the beginning: Before only", standard, booked(7), t(8), 1, 1},
        {"the whole day and more", standard, booked(6), t(20), 1, 42},
        {"an end before the start marks its start", standard, booked(11), t(10), 14, 14},
    };
    for (const Case& c : cases) {
        const RowSpan r = markedRows(c.d, c.start, c.end);
        EXPECT_EQ(r.first, c.first) << c.what;
        EXPECT_EQ(r.last, c.last) << c.what;
    }
}

// Block tops and bottoms in SCANSINGLE's grid (rows from y 30, 8 high):
// 08:00 is at 38, the After row from 358 to 366.
TEST(ScanGeometry, BlockTopsAndBottoms) {
    const Grid g{48, 30, 40, 8};
    struct Case {
        const char* what;
        int32_t time;
        int top, bottom;
    } cases[] = {
        {"before the day", t(7), 30, 38},
        {"the beginning, stored 4 seconds late", booked(8), 38, 38},
        {"half-way through a row", t(8, 7, 30), 42, 42},
        {"a row line", t(17, 45), 350, 350},
        {"the end of the day", t(18), 358, 358},
        {"after the day", t(19), 358, 366},
        {"in proportion", t(10, 10), 107, 107},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(blockTop(standard, g, c.time), c.top) << c.what;
        EXPECT_EQ(blockBottom(standard, g, c.time), c.bottom) << c.what;
    }
    // A booking ending on a row line ends where the next one starts: they touch,
    // they do not overlap.
    EXPECT_EQ(blockBottom(standard, g, t(9)), blockTop(standard, g, booked(9)));
    // Before the day to after it: the whole column.
    const Span whole = blockSpan(standard, g, booked(6), t(20));
    EXPECT_EQ(whole.top, 30);
    EXPECT_EQ(whole.bottom, gridBottom(g, standard));
    // A booking of a minute still shows.
    const Span minute = blockSpan(standard, g, booked(9), t(9, 1));
    EXPECT_EQ(minute.bottom - minute.top, kMinBlockHeight);
}

TEST(ScanGeometry, ColumnsCellsAndLines) {
    const Grid g{48, 40, 40, 8};
    EXPECT_EQ(cellBox(g, 1, 1), (Box{48, 40, 39, 8}));
    EXPECT_EQ(cellBox(g, 7, 42), (Box{288, 368, 39, 8}));
    EXPECT_EQ(headerBox(g, 2, 30), (Box{88, 30, 38, 8}));
    EXPECT_EQ(columnLineX(g, 1), 47);
    EXPECT_EQ(columnLineX(g, 8), 327);
    EXPECT_EQ(gridRight(g, 7), 328);
    EXPECT_EQ(gridBottom(g, standard), 40 + 42 * 8);
    // Member headers: odd members on the line nearer the grid, above and below.
    const Grid group{48, 46, 40, 8};
    EXPECT_EQ(topHeaderY(group, 1), 31);
    EXPECT_EQ(topHeaderY(group, 2), 23);
    EXPECT_EQ(lowerHeaderY(group, standard, 1), 46 + 42 * 8 + 2);
    EXPECT_EQ(lowerHeaderY(group, standard, 2), 46 + 42 * 8 + 10);
    // Rows twice as high move the lower headers down with the grid.
    const Grid tall{48, 46, 40, 16};
    EXPECT_EQ(lowerHeaderY(tall, standard, 1), 46 + 42 * 16 + 2);
    // Member 50 of a group lies far right of a window's width: its column still
    // has its place (the window scrolls to it).
    EXPECT_EQ(columnX(g, 50), 48 + 49 * 40);
    // Cell numbers of every day and row are their own, Sunday's included.
    EXPECT_EQ(cellControl(7, 99), 160099);
    for (int c = 1; c <= 7; ++c)
        for (int r : {1, 42, 99, 500}) {
            const int n = cellControl(c, r);
            EXPECT_TRUE(isCell(n));
            EXPECT_EQ(cellColumn(n), c);
            EXPECT_EQ(cellRow(n), r);
        }
    EXPECT_FALSE(isCell(100000));
    EXPECT_FALSE(isCell(52));
}

// Blocks of one column that overlap share it; blocks that only touch do not.
TEST(ScanGeometry, OverlappingBlocksShareTheirColumn) {
    using L = std::vector<Lane>;
    struct Case {
        const char* what;
        std::vector<Span> spans;
        L lanes;
    } cases[] = {
        {"none", {}, {}},
        {"one", {{10, 20}}, {{0, 1}}},
        {"two overlapping", {{10, 30}, {20, 40}}, {{0, 2}, {1, 2}}},
        {"two touching", {{10, 20}, {20, 30}}, {{0, 1}, {0, 1}}},
        {"a long one beside two short ones",
         {{0, 100}, {10, 20}, {30, 40}},
         {{0, 2}, {1, 2}, {1, 2}}},
        {"a cluster, then one alone", {{0, 10}, {5, 15}, {20, 30}}, {{0, 2}, {1, 2}, {0, 1}}},
        {"given out of order", {{20, 40}, {10, 30}}, {{1, 2}, {0, 2}}},
        {"three at once", {{0, 30}, {0, 30}, {0, 30}}, {{0, 3}, {1, 3}, {2, 3}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(assignLanes(c.spans), c.lanes) << c.what;
    const Grid g{48, 30, 40, 8};
    EXPECT_EQ(blockBox(g, 3, {38, 70}), (Box{128, 38, 38, 32}));
    EXPECT_EQ(blockBox(g, 3, {38, 70}, {1, 2}), (Box{147, 38, 19, 32}));
}

TEST(ScanGeometry, WeeksRunMondayToSunday) {
    const int32_t monday = rt::dateOf(1, 5, 2026);
    ASSERT_EQ(rt::weekdayOf(monday), 1);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(weekStart(monday + i), monday) << i;
        EXPECT_EQ(dayColumn(monday + i), i + 1) << i;
    }
    EXPECT_EQ(weekStart(monday + 7), monday + 7);
    EXPECT_EQ(dayHeader(1), "Mon.");
    EXPECT_EQ(dayHeader(7), "Sun.");
}

// Printed pages down: no row is ever left off; one page only when Before, every
// time row and After fit on it.
TEST(ScanPrintLayout, PagesDown) {
    struct Case {
        const char* what;
        ScanDay d;
        int pages;
        const char* lastOfFirst; // label of printed row 32 of the first page ("" none)
    } cases[] = {
        {"08:00-15:30: Before, 30 times, After", day(t(8), t(15, 30), len(0, 15)), 1,
         "After 15:30"},
        {"08:00-15:45: 31 times, After on a page of its own", day(t(8), t(15, 45), len(0, 15)), 2,
         "15:30"},
        {"the default day", standard, 2, "15:30"},
        {"08:00-20:00 in 10 minutes: 74 rows", day(t(8), t(20), len(0, 10)), 3, "13:00"},
        {"09:00-12:00 in an hour", day(t(9), t(12), len(1, 0)), 1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pagesDown(c.d), c.pages) << c.what;
        const int r = dayRow(c.d, 0, kPrintedRows);
        EXPECT_EQ(r ? rowLabel(c.d, r) : QString(), c.lastOfFirst) << c.what;
        // The last page ends with After.
        const int lastPage = c.pages - 1;
        EXPECT_EQ(pageOfRow(afterRow(c.d)), lastPage) << c.what;
        EXPECT_EQ(dayRow(c.d, lastPage, printedRow(afterRow(c.d))), afterRow(c.d)) << c.what;
    }
    EXPECT_EQ(rowLabel(standard, dayRow(standard, 1, 1)), "15:45");
}

// A group of 9 members prints four pages: members 1-8 upper, member 9 upper,
// members 1-8 lower, member 9 lower.
TEST(ScanPrintLayout, PagesAcrossAndTheirOrder) {
    EXPECT_EQ(pagesAcross(0), 0);
    EXPECT_EQ(pagesAcross(1), 1);
    EXPECT_EQ(pagesAcross(8), 1);
    EXPECT_EQ(pagesAcross(9), 2);
    EXPECT_EQ(pagesAcross(16), 2);
    EXPECT_EQ(pagesAcross(17), 3);
    const std::vector<PageSpot> expected{{0, 0, 1, 4}, {0, 1, 2, 4}, {1, 0, 3, 4}, {1, 1, 4, 4}};
    EXPECT_EQ(pageOrder(2, 2), expected);
    EXPECT_TRUE(pageOrder(2, 0).empty());
    EXPECT_EQ(pageText(2, 4), "Page 2/4");
}

// Cells a booking fills on each page, and a cell written twice.
TEST(ScanPrintLayout, CellsOfAPage) {
    using Cells = std::vector<std::vector<std::string>>;
    auto filled = [](const Cells& cells, int column) {
        std::vector<int> rows;
        for (int r = 1; r <= kPrintedRows; ++r)
            if (!cells[static_cast<size_t>(r - 1)][static_cast<size_t>(column - 1)].empty())
                rows.push_back(r);
        return rows;
    };
    // 15:00 to 15:50: 15:00, 15:15 and 15:30 on the upper page, 15:45 on the lower.
    std::vector<PrintedBooking> b{{1, booked(15), t(15, 50), "Acme"}};
    EXPECT_EQ(filled(pageCells(standard, 0, 7, b), 1), (std::vector<int>{30, 31, 32}));
    EXPECT_EQ(filled(pageCells(standard, 1, 7, b), 1), (std::vector<int>{1}));
    // Before the day to after it: every row of both pages, After included (row 10).
    b = {{2, booked(6), t(20), "Acme"}};
    EXPECT_EQ(filled(pageCells(standard, 0, 7, b), 2).size(), 32u);
    EXPECT_EQ(filled(pageCells(standard, 1, 7, b), 2).back(), 10);
    EXPECT_EQ(rowLabel(standard, dayRow(standard, 1, 10)), "After 18:00");
    // Starting after the end: After only.
    b = {{3, booked(19), t(20), "Acme"}};
    EXPECT_TRUE(filled(pageCells(standard, 0, 7, b), 3).empty());
    EXPECT_EQ(filled(pageCells(standard, 1, 7, b), 3), (std::vector<int>{10}));
    // Two bookings in one cell.
    b = {{1, booked(9), t(9, 30), "Acme"}, {1, booked(9, 15), t(10), "Bolt"}};
    const Cells cells = pageCells(standard, 0, 7, b);
    EXPECT_EQ(cells[5][0], "Acme"); // 09:00
    EXPECT_EQ(cells[6][0], "MULPTIPLE");
    EXPECT_EQ(cells[7][0], "Bolt");
    EXPECT_EQ(cells[9][0], ""); // 10:00: Bolt ends on its line
    // A column beyond the page is not written anywhere.
    b = {{9, booked(9), t(10), "Acme"}};
    for (const auto& row : pageCells(standard, 0, 8, b))
        for (const std::string& cell : row)
            EXPECT_TRUE(cell.empty());
}

TEST(ScanTexts, WhatABlockAndACellSay) {
    const std::string name = "Meeting of the board" + std::string(30, ' ');
    const std::string client = "Acme Corporation International";
    struct Case {
        const char* stored;
        const char* block;
        const char* printed;
    } cases[] = {
        {"No Text ", "", "xxxxxxx"},
        {"Booking ", "Meeting of the board", "Meeting of the"},
        {"Client  ", "Acme Corporation International", "Acme Corporatio"},
        {"Mixed   ", "Mee:Acme Corporation International", "Mee:Acme Corpor"},
        {"Other   ", "", "xxxxxxx"},
    };
    for (const Case& c : cases) {
        const ScanText how = scanTextOf(c.stored);
        EXPECT_EQ(blockText(how, name, client), c.block) << c.stored;
        EXPECT_EQ(printedText(how, name, client), c.printed) << c.stored;
    }
    EXPECT_EQ(blockText(ScanText::Mixed, "Meeting", "Acme"), "Mee:Acme");
    // A booked cell never prints blank, whatever the booking holds.
    EXPECT_EQ(printedText(ScanText::Booking, "          ", "Acme"), "xxxxxxx");
    EXPECT_EQ(printedText(ScanText::Mixed, "   ", "   "), "xxxxxxx");
    EXPECT_EQ(weekPeriod(rt::dateOf(1, 5, 2026)), "Jan  5 to Jan 11,2026");
}
