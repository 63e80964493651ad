// The pages of the printed scans, built on the report runtime from what the
// scan read: one landscape page per page of the day down (and, for a group,
// per eight members across), every text of a page in its header band over
// the grid of the page.
#pragma once

#include "runtime/report/page.h"
#include "scans/printlayout.h"

#include <QString>
#include <vector>

namespace vel::scans {

struct PrintedScan {
    bool group = false;           // SCANGROUPRPT's layout, else SCANRESRPT's
    QString code;                 // the resource or the group
    int32_t first = 0;            // the Monday (resource) or the day (group)
    int32_t today = 0;            // "Printed on:"
    std::vector<QString> members; // group: the column heads, every member in order
    // The bookings: column = day 1..7 (resource) or member 1.. (group, over all members).
    std::vector<PrintedBooking> bookings;
};

// Every page of the run in print order ("Page n/m" on each). A group without
// members has none.
std::vector<report::PageModel> printedPages(const ScanDay& d, const PrintedScan& s);

} // namespace vel::scans
