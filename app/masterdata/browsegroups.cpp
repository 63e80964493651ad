// BROWSEGROUPS: the group lists in name order.
#include "core/dict/files.h"
#include "core/lists/browsewindow.h"
#include "masterdata/controls.h"
#include "masterdata/resources.h"
#include "runtime/text.h"

namespace vel {

namespace {

using namespace masterdata;
using dict::GRO;

// Shows the group lists by name and opens UPDATEGROUP2 to edit one. The list's behaviour lies in
// lists::runBrowse; what is given here is the window, the row text, the key and the control
// numbers that join them. Row text is read from the shared GRO record.
enum : int { LIST = 1, SELECT = 2, INSERT = 3, CHANGE = 4, DELETE = 5, CLOSE = 6, HELP = 7 };

WindowDesc window() {
    WindowDesc d;
    d.name = "BROWSEGROUPS$BROWSEWINDOW";
    d.title = "Browse Group Lists";
    d.at = {-1, -1, 150, 176};
    d.help = "~BRWSGROUP";
    d.flags = WindowFlag::Resizable;
    d.controls = {
        pageList(LIST, {6, 6, 84, 160}, "40L~Group List~@s10@", "Browsing Records"),
        button(SELECT, {96, 6, 48, 14}, "Select", "Select the highlighted Group list",
               ControlFlag::Default),
        button(INSERT, {96, 26, 48, 14}, "Insert", "Create a new Group list"),
        button(CHANGE, {96, 44, 48, 14}, "Change", "Change the highlighted Group list"),
        button(DELETE, {96, 62, 48, 14}, "Delete", "Remove the highlighted Group list"),
        button(CLOSE, {96, 134, 48, 14}, "Close", "", ControlFlag::Cancel),
        button(HELP, {96, 152, 48, 14}, "Help"),
    };
    return d;
}

// Returns one string, matching the single column in the list format of window(); a further column
// needs a change in both places.
std::vector<std::string> columns() {
    return {std::string(rt::clip(rt::view(GRO.GROUP)))};
}

// The static object outlives every suspension of the coroutine that is given its address.
const lists::BrowseLayout& layout() {
    static const lists::BrowseLayout s = [] {
        lists::BrowseLayout b;
        b.window = &window;
        b.file = &dict::GROUP;
        b.key = &dict::GRO_t::GROUP_KEY;
        b.keyField = {offsetof(dict::GRO_t, GROUP), sizeof GRO.GROUP, true};
        b.columns = &columns;
        b.thumb = browse::ThumbMode::Prefix;
        b.thumbUpper = true;
        b.popupMnemonics = false;
        b.features = {true, true, true};
        // UPDATEGROUP2 chooses between insert, change and delete by the request code, and for the
        // last two it takes the record that is current in GROUP.
        b.form = &UPDATEGROUP2;
        b.list = LIST, b.selectButton = SELECT, b.insertButton = INSERT;
        b.changeButton = CHANGE, b.deleteButton = DELETE, b.closeButton = CLOSE;
        b.helpButton = HELP;
        return b;
    }();
    return s;
}

} // namespace

QCoro::Task<> BROWSEGROUPS() {
    co_await lists::runBrowse(&layout());
}

} // namespace vel
