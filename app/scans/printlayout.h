// The printed scans' pages as pure functions: which rows of a scan day go on
// which page, which cells a booking fills, how a group is cut into pages, and
// where everything is printed (thousandths of an inch on a landscape page).
//
// A printed day has the rows of the scan day (geometry.h): Before, one per
// interval, After. A page prints 32 of them, so a day of R rows takes
// ceil(R / 32) pages down: the first page begins with Before, the last one
// ends with After, and no row is left off whatever the day's length. (A day
// whose rows fit on one page prints on one page; with the default 08:00 to
// 18:00 in 15 minutes the first page ends with 15:30 and the second begins
// with 15:45.) A group's members take 8 columns a page, so a group prints
// ceil(members / 8) pages across; every page of the first row of pages comes
// first, left to right, then the next row.
#pragma once

#include "scans/geometry.h"

#include <string>
#include <vector>

namespace vel::scans {

inline constexpr int kPrintedRows = 32;    // rows of a printed page
inline constexpr int kGroupColumns = 8;    // members on a page of the group scan
inline constexpr int kResourceColumns = 7; // days on a page of the resource scan

// Pages down for a day.
constexpr int pagesDown(const ScanDay& d) {
    return ceilDiv(rowCount(d), kPrintedRows);
}
// Page (0-based, down) that prints row r of the day.
constexpr int pageOfRow(int r) {
    return (r - 1) / kPrintedRows;
}
// Row of its page (1 .. 32) that prints row r of the day.
constexpr int printedRow(int r) {
    return (r - 1) % kPrintedRows + 1;
}
// Row of the day printed as row `row` of page `down` (0 when the day has no such row).
constexpr int dayRow(const ScanDay& d, int down, int row) {
    return down * kPrintedRows + row <= rowCount(d) ? down * kPrintedRows + row : 0;
}
// Pages across for a group of `members` (none for an empty group).
constexpr int pagesAcross(int members) {
    return ceilDiv(members, kGroupColumns);
}

// One page of a run: its place and number.
struct PageSpot {
    int down = 0, across = 0;  // 0-based
    int number = 0, count = 0; // 1-based "Page number/count"
    bool operator==(const PageSpot&) const = default;
};
// Every page of a run in print order: each row of pages left to right, the rows
// top to bottom.
std::vector<PageSpot> pageOrder(int down, int across);

// ---- cells --------------------------------------------------------------------------
// What one cell of the cell table holds after bookings are written into it.
inline constexpr const char* kMultiple = "MULPTIPLE";
// A booking as the printed scans place it.
struct PrintedBooking {
    int column = 0; // 1-based column of the page
    int32_t start = 0, end = 0;
    std::string text; // the printed cell text (printedText)
};
// The cell table of one page (rows 1..32 by columns 1..columns, blank cells
// empty): every booking fills its rows of the day that fall on this page; a cell
// written twice reads "MULPTIPLE".
std::vector<std::vector<std::string>> pageCells(const ScanDay& d, int down, int columns,
                                                const std::vector<PrintedBooking>& bookings);

// ---- positions (thousandths of an inch) ---------------------------------------------
inline constexpr int kPageWidth = 11000, kPageHeight = 8500; // landscape Letter
inline constexpr int kAreaX = 500, kAreaY = 500;             // the printed area's corner

// Top of printed row r (1..32).
constexpr int printedRowY(int r) {
    return 660 + 200 * (r - 1);
}
inline constexpr int kCellHeight = 149;
// Left edge and width of day column d of the resource scan.
constexpr int resourceColumnX(int d) {
    return 1050 + 1200 * (d - 1);
}
inline constexpr int kResourceCellWidth = 1180;
// Left edge and width of member column c of the group scan.
constexpr int groupColumnX(int c) {
    return 1050 + 1050 * (c - 1);
}
inline constexpr int kGroupCellWidth = 1048;
// The grid: horizontal rules every two rows, vertical rules left of each column.
constexpr int horizontalRuleY(int k) {
    return 650 + 400 * k;
} // k = 0..16
constexpr int resourceRuleX(int k) {
    return 1048 + 1200 * k;
} // k = 0..7
constexpr int groupRuleX(int k) {
    return 1048 + 1050 * k;
} // k = 0..8

} // namespace vel::scans
