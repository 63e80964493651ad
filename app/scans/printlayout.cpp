/*
 * Numbers the pages of a run and fills each page's cell table, using the row arithmetic of the
 * scan day.
 */
#include "scans/printlayout.h"

namespace vel::scans {

// With 2 down and 3 across, the spot {1, 0} is number 4 of 6.
std::vector<PageSpot> pageOrder(int down, int across) {
    std::vector<PageSpot> out;
    const int count = down * across;
    for (int d = 0; d < down; ++d)
        for (int a = 0; a < across; ++a)
            out.push_back({d, a, static_cast<int>(out.size()) + 1, count});
    return out;
}

std::vector<std::vector<std::string>> pageCells(const ScanDay& d, int down, int columns,
                                                const std::vector<PrintedBooking>& bookings) {
    std::vector<std::vector<std::string>> cells(kPrintedRows, std::vector<std::string>(columns));
    for (const PrintedBooking& b : bookings) {
        if (b.column < 1 || b.column > columns) continue;
        const RowSpan rows = markedRows(d, b.start, b.end);
        for (int r = rows.first; r <= rows.last; ++r) {
            // A booking may span pages: row 33 belongs to page 1, where it is printed row 1.
            if (pageOfRow(r) != down) continue;
            std::string& cell = cells[printedRow(r) - 1][b.column - 1];
            cell = cell.empty() ? b.text : kMultiple;
        }
    }
    return cells;
}

} // namespace vel::scans
