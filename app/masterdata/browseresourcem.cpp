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

const lists::BrowseSpec& spec() {
    static const lists::BrowseSpec s = [] {
        lists::BrowseSpec b = masterdata::resourceSpec();
        b.window = &window;
        b.features = {false, false, false};
        b.multiSelect = true;
        return b;
    }();
    return s;
}

} // namespace

QCoro::Task<> BROWSERESOURCEM() {
    co_await lists::runBrowse(&spec());
}

} // namespace vel
