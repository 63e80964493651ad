// report.h: printing bands into pages.
//
//   Report r(dayReport(values));       // the description, its items bound to `values`
//   for (each booking) {
//       values.name = ...;              // current values
//       r.print(BOOKING);               // group breaks first, then the band
//       r.print(RESOURCES);
//   }
//   std::vector<PageModel> pages = r.finish();
//
// A band goes below the one before it in the detail area; when it does not fit, the
// page is ended (its footer printed) and a new one begun (its header printed, then the
// `continued` band of every group still going on). A band taller than the whole area
// is placed at the top of a page and cut at the paper's edge. Nothing here paints:
// the pages are plain data (page.h).
#pragma once

#include "runtime/report/desc.h"
#include "runtime/report/page.h"

#include <optional>
#include <vector>

namespace vel::report {

class Report {
public:
    explicit Report(ReportDesc desc);

    // Prints a detail band from the current values of its items' variables. Groups whose
    // `by` value changed break first (footers, then headers). An unknown number prints
    // nothing.
    void print(int band);
    // The next band begins a new page.
    void pageBreak();
    // Ends the report: the bands still waiting, the last group footers and the last page
    // footer. A report that printed nothing still has one page (header and footer).
    // The report is empty afterwards and may be used again.
    std::vector<PageModel> finish();

    int pagesBegun() const { return int(pages_.size()) + (open_ ? 1 : 0); }
    int detailsPrinted() const { return details_; } // print() calls of known bands
    const ReportDesc& desc() const { return desc_; }

    // A band laid out from the current values, relative to its top-left corner (tests).
    struct Laid {
        int number = 0;
        int height = 0;
        int group = -1; // the group whose header this is, -1 none
        std::vector<PageItem> items;
        std::vector<std::pair<size_t, QString>> pageNumbers; // item index, picture
    };
    Laid layout(const BandDesc& band) const;

private:
    const BandDesc* band(int number) const;
    void queue(Laid laid);
    void placeChain(std::vector<Laid>& chain);
    void place(Laid& laid);
    void startPage();
    void endPage();
    void put(const Laid& laid, int x, int y, PageModel& page);

    struct GroupState {
        std::optional<Value> last;
        bool headerPlaced = false;
    };
    ReportDesc desc_;
    std::vector<GroupState> groups_;
    std::vector<PageModel> pages_;
    PageModel page_;
    bool open_ = false;
    bool breakPending_ = false;
    int cursor_ = 0;     // where the next band goes on the page
    int contentTop_ = 0; // below the page's continued bands
    int details_ = 0;
    std::vector<Laid> waiting_; // WithNext bands waiting for the band after them
};

} // namespace vel::report
