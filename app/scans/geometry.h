// The time grid of the scans as small pure functions: which rows a working day
// has, where a booking lies on them, and where the windows draw rows, columns,
// cells and blocks. The windows only draw what these return.
//
// Rows of a scan day (1-based), for the working day B..E in steps of I:
//
//   row 1          "Before B"   every time earlier than B
//   row 2 + k      B + k*I      the slot [B + k*I, B + (k+1)*I), for every slot that
//                               starts before E (the last one may end after E)
//   row K + 2      "After E"    every time from E on
//
// with K = ceil((E - B) / I) time rows. Times are compared in ticks of ten
// seconds (a standard time divided by 1000): the 400 units a booking's start is
// stored after the time chosen, and the 1 every standard time counts from, fall
// away, so a booking chosen at 08:00 starts on the 08:00 line.
//
// Positions are dialog units. A grid has its first column at x0 and its first
// row at y0; column c spans S units from x0 + (c - 1) * S, row r spans H units
// from y0 + (r - 1) * H. A block runs from the position of its start to the
// position of its end, in proportion inside a time row; the Before and After
// rows are whole rows (everything before B, everything from E).
#pragma once

#include "core/workingday.h"

#include <cstdint>
#include <vector>

namespace vel::scans {

// A working day in ticks: sound when end > begin and step >= 1.
struct ScanDay {
    int32_t begin = 0;     // B, ticks
    int32_t end = 0;       // E, ticks
    int32_t step = 0;      // I, ticks
    int32_t beginTime = 0; // B as stored (a standard time), for the labels
    int32_t endTime = 0;   // E as stored
};

// A standard time (or a stored interval) in ticks of ten seconds.
constexpr int32_t tick(int32_t t) {
    return t / 1000;
}
// Whole steps of `step` needed to cover `n` (n >= 0, step >= 1).
constexpr int32_t ceilDiv(int32_t n, int32_t step) {
    return (n + step - 1) / step;
}

// The scan day of a working day; `sound` tells whether it was usable as it
// stands. An unusable one (end not after begin, an interval under ten seconds,
// more rows than a scan holds) gives the default day, so that no scan divides
// by zero or runs away.
ScanDay scanDayOf(const WorkingDay& day, bool* sound = nullptr);

// K: the time rows.
constexpr int timeRows(const ScanDay& d) {
    return ceilDiv(d.end - d.begin, d.step);
}
// R: every row, Before and After included.
constexpr int rowCount(const ScanDay& d) {
    return timeRows(d) + 2;
}
// The After row.
constexpr int afterRow(const ScanDay& d) {
    return rowCount(d);
}
// Tick at which time row r (2 .. R - 1) starts; the After row starts at E.
constexpr int32_t rowStart(const ScanDay& d, int r) {
    return r >= afterRow(d) ? d.end : d.begin + (r - 2) * d.step;
}
// The row holding a moment (a tick).
constexpr int rowAt(const ScanDay& d, int32_t t) {
    return t < d.begin ? 1 : t >= d.end ? afterRow(d) : (t - d.begin) / d.step + 2;
}
// The standard time a row's label shows: B for Before, E for After, else its start.
constexpr int32_t labelTime(const ScanDay& d, int r) {
    return r <= 1             ? d.beginTime
           : r >= afterRow(d) ? d.endTime
                              : d.beginTime + (r - 2) * d.step * 1000;
}

// ---- the free-time scan: which rows a booking marks -----------------------------------
struct RowSpan {
    int first = 0, last = 0; // inclusive
};
// The first row a booking marks: the row of its start.
constexpr int firstRow(const ScanDay& d, int32_t start) {
    return rowAt(d, tick(start));
}
// The rows a booking from `start` to `end` marks: from the row of its start to
// the last row that starts before its end (a booking ending on a row's line
// does not mark that row). A booking starting at or after E marks only After.
RowSpan markedRows(const ScanDay& d, int32_t start, int32_t end);

// ---- window geometry ---------------------------------------------------------------
struct Grid {
    int x0 = 48; // left edge of column 1
    int y0 = 40; // top edge of row 1
    int S = 40;  // column width
    int H = 8;   // row height
};
struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Box&) const = default;
};

// Usable column width and row height from the preferences (1..100 and 6..20
// there): a column too narrow for a block's frame, or a row too low for one
// line of text, is widened.
constexpr int columnWidth(int scanSize) {
    return scanSize < 12 ? 12 : scanSize > 200 ? 200 : scanSize;
}
constexpr int rowHeight(int height) {
    return height < 6 ? 6 : height > 40 ? 40 : height;
}

// Left edge of column c.
constexpr int columnX(const Grid& g, int c) {
    return g.x0 + (c - 1) * g.S;
}
// Top edge of row r.
constexpr int rowY(const Grid& g, int r) {
    return g.y0 + (r - 1) * g.H;
}
// Bottom edge of the grid.
constexpr int gridBottom(const Grid& g, const ScanDay& d) {
    return rowY(g, rowCount(d) + 1);
}
// Right edge of the grid with `columns` columns.
constexpr int gridRight(const Grid& g, int columns) {
    return columnX(g, columns + 1);
}
// A free-time cell: one row high, one unit narrower than its column.
constexpr Box cellBox(const Grid& g, int c, int r) {
    return {columnX(g, c), rowY(g, r), g.S - 1, g.H};
}
// A column header above (or below) the grid at height y.
constexpr Box headerBox(const Grid& g, int c, int y) {
    return {columnX(g, c), y, g.S - 2, g.H};
}
// The line left of column i (i = 1 .. columns + 1), one unit before the column.
constexpr int columnLineX(const Grid& g, int i) {
    return columnX(g, i) - 1;
}
// A time label left of the grid.
constexpr Box labelBox(const Grid& g, int r) {
    return {2, rowY(g, r), 40, g.H};
}

// Top of a block starting at `start` (a standard time): the top of the Before
// row before B, the top of the After row from E, in proportion in between.
int blockTop(const ScanDay& d, const Grid& g, int32_t start);
// Bottom of a block ending at `end`: the bottom of Before up to B, of After
// past E, in proportion in between.
int blockBottom(const ScanDay& d, const Grid& g, int32_t end);
// The lowest block drawn: a booking of a few minutes still shows and takes clicks.
inline constexpr int kMinBlockHeight = 4;

// Blocks of one column that overlap share it side by side: lane `lane` of `lanes`.
struct Lane {
    int lane = 0, lanes = 1;
    bool operator==(const Lane&) const = default;
};
struct Span {
    int top = 0, bottom = 0; // as drawn
};
// Lanes for the blocks of one column: each block takes the first lane free at its
// top; the blocks of one overlapping cluster all count the cluster's lanes.
std::vector<Lane> assignLanes(const std::vector<Span>& spans);

// Where a booking's block runs, at least kMinBlockHeight high.
Span blockSpan(const ScanDay& d, const Grid& g, int32_t start, int32_t end);
// The frame of a block in column c, in its lane: the column less two units,
// shared evenly between the lanes.
Box blockBox(const Grid& g, int c, Span span, Lane lane = {});

// Control numbers of the free-time cells: cell (c, r) and back. Each day keeps
// a range of 10000 numbers of its own, so no length of day makes two cells,
// or a cell and another control, share a number.
inline constexpr int kCellBase = 100000, kCellDaySpan = 10000;
constexpr int cellControl(int c, int r) {
    return kCellBase + (c - 1) * kCellDaySpan + r;
}
constexpr int cellColumn(int control) {
    return (control - kCellBase) / kCellDaySpan + 1;
}
constexpr int cellRow(int control) {
    return (control - kCellBase) % kCellDaySpan;
}
constexpr bool isCell(int control) {
    return control > kCellBase && control < kCellBase + 7 * kCellDaySpan && cellRow(control) > 0;
}

// The group scan's member headers, 8 units high, alternating between two lines
// above the grid (and two below it), so that the long codes of neighbouring
// columns never run into each other; odd members take the line nearer the grid.
constexpr int topHeaderY(const Grid& g, int c) {
    return g.y0 - 23 + 8 * (c % 2);
}
constexpr int lowerHeaderY(const Grid& g, const ScanDay& d, int c) {
    return gridBottom(g, d) + 2 + 8 * (1 - c % 2);
}

// The week of a date: its Monday (the week runs Monday to Sunday).
constexpr int32_t weekStart(int32_t date) {
    return date % 7 == 0 ? date - 6 : date - (date % 7 - 1);
}
// Day column of a date: Monday 1 .. Sunday 7.
constexpr int dayColumn(int32_t date) {
    return date % 7 == 0 ? 7 : date % 7;
}

} // namespace vel::scans
