// BROWSERESOURCEM: the resource list in which several rows are marked and
// returned together in ResourceSelection.
#include "core/dict/files.h"
#include "masterdata/resourcelists.h"
#include "masterdata/resources.h"

namespace vel {

namespace {

WindowDesc window() {
    return masterdata::resourceListWindow("BROWSERESOURCEM$BROWSEWINDOW",
                                          "Browse Resources - Multiple Select",
                                          "Browsing Resources", true);
}

const lists::BrowseLayout& layout() {
    static const lists::BrowseLayout s = [] {
        lists::BrowseLayout b = masterdata::resourceLayout();
        b.window = &window;
        b.features = {false, false, false};
        b.multiSelect = true;
        return b;
    }();
    return s;
}

} // namespace

QCoro::Task<> BROWSERESOURCEM() {
    co_await lists::runBrowse(&layout());
}

} // namespace vel
