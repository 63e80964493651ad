/*
 * Turns a scan day and its bookings into finished report pages. For each spot in the page order,
 * printedPages() picks the column heads and the bookings of that page, pageCells() spreads the
 * bookings over the rows, and page() converts the result into texts, boxes and lines. Each page is
 * run as a small report of its own, then given its number within the whole run. The heads set the
 * number of columns, so the cell table must be built with the same count.
 */
#include "scans/printpages.h"

#include "runtime/picture.h"
#include "runtime/report/report.h"
#include "runtime/text.h"
#include "scans/texts.h"

namespace vel::scans {

using namespace report;

namespace {

constexpr int kDetail = 2;
const QColor kRule(0x50, 0x50, 0x50);
const QColor kLightRule(0xB4, 0xB4, 0xB4);
const QColor kBooked(0xE4, 0xEC, 0xFC); // behind a booked cell
// Must equal the distance between rows in printedRowY(), or shading and rules drift away from the
// texts.
constexpr int kRowStep = 200;
// The band of printed row r: from 10 above its text to the next row's band.
constexpr int rowTop(int r) {
    return printedRowY(r) - 10;
}

// Takes 1 for Monday to 7 for Sunday, without a range check.
QString dayHead(int d) {
    static const char* const days[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                       "Friday", "Saturday", "Sunday"};
    return days[d - 1];
}

// One page: the texts of its header, the grid, the row labels and the cells.
PageModel page(const ScanDay& d, const PrintedScan& s, PageSpot spot,
               const std::vector<std::vector<std::string>>& cells,
               const std::vector<QString>& heads) {
    const int columns = static_cast<int>(heads.size());
    std::vector<ItemDesc> items{
        text(1, 1, "Printed on:", arial(8)),
        text(700, 1, rt::formatPicture("D3", s.today), arial(8)),
    };
    if (s.group) {
        items.push_back(text(2500, 1, "Calendar For Group:", arial(12, true)));
        items.push_back(text(4500, 1, s.code.left(10), arial(12, true)));
        items.push_back(text(6000, 1, "FOR:", arial(10, true)));
        items.push_back(text(6500, 1, rt::formatPicture("D3", s.first), arial(10, true)));
        items.push_back(text(7929, 1, pageText(spot.number, spot.count), arial(12, true)));
    } else {
        items.push_back(text(2500, 1, "Calendar For Resource:", arial(12, true)));
        items.push_back(text(4500, 1, s.code.left(10), arial(12, true)));
        items.push_back(text(5500, 1, "For:", arial(10, true)));
        items.push_back(text(6000, 1, weekPeriod(s.first), arial(10, true)));
        items.push_back(text(8300, 1, pageText(spot.number, spot.count), arial(12, true)));
    }
    const int width = s.group ? kGroupCellWidth : kResourceCellWidth;
    auto columnX = [&](int c) { return s.group ? groupColumnX(c) : resourceColumnX(c); };
    // The rules end with the last column (a group page may have fewer than eight).
    const int right = s.group ? groupRuleX(columns) + 1 : 9449;
    // Booked cells are shaded, then the rules are drawn over them: one under every
    // row, darker on the hours.
    for (int r = 1; r <= kPrintedRows; ++r)
        for (int c = 1; c <= columns; ++c)
            if (!cells[size_t(r - 1)][size_t(c - 1)].empty())
                items.push_back(box(columnX(c), rowTop(r), width, kRowStep, 0, kRule, kBooked));
    // One more rule than there are rows: the last, at 7050, closes the grid.
    for (int r = 1; r <= kPrintedRows + 1; ++r) {
        const int dr = dayRow(d, spot.down, r);
        // Standard times count hundredths of a second from 1, so a full hour leaves 1 after
        // division by 360000: 08:00 is 2880001 and gets the dark rule, 08:15 is 2970001, leaves
        // 90001 and gets the light one. Rows past the end of the day have dr 0 and fall under dr
        // <= 2.
        const bool hour = r == 1 || r > kPrintedRows || dr <= 2 || dr >= afterRow(d) ||
                          labelTime(d, dr) % 360000 == 1;
        items.push_back(line(0, rowTop(r), right, 0, hour ? 10 : 5, hour ? kRule : kLightRule));
    }
    items.push_back(line(0, 650, 0, 6400, 10, kRule));
    // Resource heads need two lines, day and date, so they start 100 higher than the single line
    // of a group.
    const int headTop = s.group ? 374 : 274;
    items.push_back(line(1048, headTop, right - 1048, 0, 10, kRule));
    for (int k = 0; k <= columns; ++k) {
        const int x = s.group ? groupRuleX(k) : resourceRuleX(k);
        items.push_back(line(x, headTop + 1, 0, 7050 - headTop - 1, 10, kRule));
    }
    for (int c = 1; c <= columns; ++c) {
        if (s.group) {
            items.push_back(text(columnX(c) + 40, 375 + 40, heads[size_t(c - 1)].left(10),
                                 arial(10, true), width - 80, Align::Center));
        } else {
            items.push_back(
                text(columnX(c), 275, heads[size_t(c - 1)], arial(10, true), width, Align::Center));
            items.push_back(text(columnX(c), 480, rt::formatPicture("D3", s.first + c - 1).left(6),
                                 arial(8), width, Align::Center));
        }
    }
    for (int r = 1; r <= kPrintedRows; ++r) {
        // Row 0 means the day has ended, and the rest of the page stays without labels.
        if (const int dr = dayRow(d, spot.down, r))
            items.push_back(text(10, printedRowY(r), rowLabel(d, dr).left(12), arial(10), 950));
        for (int c = 1; c <= columns; ++c)
            if (const std::string& t = cells[size_t(r - 1)][size_t(c - 1)]; !t.empty())
                items.push_back(text(columnX(c) + 30, printedRowY(r), rt::fromAnsi(t).left(15),
                                     arial(10), width - 40));
    }
    ReportDesc desc{.name = s.group ? "SCANGROUPRPT$SCANRPT" : "SCANRESRPT$SCANRPT",
                    .paperWidth = kPageWidth,
                    .paperHeight = kPageHeight,
                    .area = {500, 1000, 10000, 6500}};
    // All visible content sits in the header; the detail band, 1 high, is printed once just to run
    // the report.
    desc.header = {.number = 1, .at = {kAreaX, kAreaY, 10000, 7500}, .items = std::move(items)};
    desc.bands = {{.number = kDetail, .height = 1}};
    Report rep(std::move(desc));
    rep.print(kDetail);
    PageModel p = rep.finish().front();
    p.number = spot.number;
    return p;
}

} // namespace

std::vector<PageModel> printedPages(const ScanDay& d, const PrintedScan& s) {
    std::vector<PageModel> out;
    const int columns = s.group ? kGroupColumns : kResourceColumns;
    // A group without members gives 0 pages across and so an empty result.
    const int across = s.group ? pagesAcross(static_cast<int>(s.members.size())) : 1;
    for (const PageSpot& spot : pageOrder(pagesDown(d), across)) {
        std::vector<QString> heads;
        std::vector<PrintedBooking> mine;
        if (s.group) {
            const int first = spot.across * columns; // members before this page
            for (int c = 1; c <= columns && first + c <= int(s.members.size()); ++c)
                heads.push_back(s.members[size_t(first + c - 1)]);
            // Copied by value, since the column is renumbered for this page: on the second page
            // across, first is 8 and member 9 becomes column 1.
            for (PrintedBooking b : s.bookings)
                if (b.column > first && b.column <= first + columns) {
                    b.column -= first;
                    mine.push_back(std::move(b));
                }
        } else {
            for (int c = 1; c <= columns; ++c)
                heads.push_back(dayHead(c));
            // Every page down gets all the bookings; pageCells() keeps just the rows that fall on
            // it.
            mine = s.bookings;
        }
        const int n = static_cast<int>(heads.size());
        out.push_back(page(d, s, spot, pageCells(d, spot.down, n, mine), heads));
    }
    return out;
}

} // namespace vel::scans
