// BROWSERESOURCE: the resources in short-name order; one is picked or edited.
#include "core/dict/files.h"
#include "masterdata/controls.h"
#include "masterdata/resourcelists.h"
#include "masterdata/resources.h"
#include "runtime/text.h"

namespace vel {

namespace masterdata {

// Supplies the window, columns and browse settings shared by the two resource lists, and runs the
// single-select one. resourceListWindow() varies the window by its `multi` argument, and
// resourceLayout() returns a partly filled description by value. Each list completes its own copy
// and passes the address of a static object to lists::runBrowse.
WindowDesc resourceListWindow(const char* name, const char* title, const char* status, bool multi) {
    WindowDesc d;
    d.name = name;
    d.title = title;
    d.at = {-1, -1, 260, 176};
    d.help = "~BRWSPEODIAL";
    d.flags = WindowFlag::Resizable;
    d.controls = {
        pageList(RL_LIST, {6, 6, 194, 160},
                 "55L|~Short Name~@s10@120L(8)~Long Name (optional)~@s30@", status,
                 multi ? ControlFlag::Multi : 0u),
        button(RL_SELECT, {206, 6, 48, 14}, "Select", "Select the highlighted resource",
               ControlFlag::Default),
        button(RL_INSERT, {206, 26, 48, 14}, "Insert", "Add a new resource"),
    };
    // Change and Delete exist only in the single-select window. With `multi` set, numbers 4 and 5
    // have no control, which is why resourceLayout() leaves those two buttons unset.
    if (!multi) {
        d.controls.push_back(
            button(RL_CHANGE, {206, 44, 48, 14}, "Change", "Change the highlighted resource"));
        d.controls.push_back(
            button(RL_DELETE, {206, 62, 48, 14}, "Delete", "Remove the highlighted resource"));
    }
    d.controls.push_back(button(RL_CLOSE, {206, 134, 48, 14}, "Close", "", ControlFlag::Cancel));
    d.controls.push_back(button(RL_HELP, {206, 152, 48, 14}, "Help"));
    return d;
}

// The order matches the list format: short name first, then long name.
std::vector<std::string> resourceColumns() {
    using dict::RES;
    return {std::string(rt::clip(rt::view(RES.RESOURCE))),
            std::string(rt::clip(rt::view(RES.NAME)))};
}

// The caller must still set the window function and the features. Because the result is a copy,
// one list's additions do not reach the other.
lists::BrowseLayout resourceLayout() {
    lists::BrowseLayout b;
    b.file = &dict::RESOURCES;
    b.key = &dict::RES_t::RESOURCE_KEY;
    b.keyField = {offsetof(dict::RES_t, RESOURCE), sizeof dict::RES.RESOURCE, false};
    b.columns = &resourceColumns;
    b.thumb = browse::ThumbMode::Prefix;
    b.thumbUpper = false; // compared as stored
    b.incrementalSearch = true;
    b.letterButtons = true;
    b.popupMnemonics = false;
    b.form = &UPDATERESOURCE;
    b.list = RL_LIST, b.selectButton = RL_SELECT, b.insertButton = RL_INSERT;
    b.closeButton = RL_CLOSE, b.helpButton = RL_HELP;
    return b;
}

} // namespace masterdata

namespace {

WindowDesc window() {
    return masterdata::resourceListWindow("BROWSERESOURCE$BROWSEWINDOW", "Browse Resources",
                                          "Browsing People", false);
}

const lists::BrowseLayout& layout() {
    static const lists::BrowseLayout s = [] {
        lists::BrowseLayout b = masterdata::resourceLayout();
        b.window = &window;
        b.features = {true, true, true};
        // These two buttons are assigned here because window() passes false for `multi`, so both
        // controls are present.
        b.changeButton = masterdata::RL_CHANGE, b.deleteButton = masterdata::RL_DELETE;
        return b;
    }();
    return s;
}

} // namespace

QCoro::Task<> BROWSERESOURCE() {
    co_await lists::runBrowse(&layout());
}

} // namespace vel
