// BROWSECLIENT: the clients in name order.
#include "masterdata/browseclient.h"

#include "core/dict/files.h"
#include "core/lists/browsewindow.h"
#include "masterdata/controls.h"
#include "runtime/text.h"

namespace vel {

namespace {

using namespace masterdata;
using dict::CLI;

// Lists the clients by name and lets the user pick one or open its form. window() numbers the
// controls and layout() tells lists::runBrowse which number plays which part, so the two must
// agree. Rows come from columns(), which formats whatever client record the shared CLI buffer
// holds at that moment.
enum : int { LIST = 1, SELECT = 2, INSERT = 3, CHANGE = 4, DELETE = 5, CLOSE = 6, HELP = 7 };

WindowDesc window() {
    WindowDesc d;
    d.name = "BROWSECLIENT$BROWSEWINDOW";
    d.title = "Browse Clients";
    d.at = {-1, -1, 236, 176};
    d.help = "~BRWSCLIENTS";
    d.status = "Browse Clients";
    d.flags = WindowFlag::Resizable;
    d.controls = {
        pageList(LIST, {6, 6, 170, 160}, "120L~Client~@s30@", "Browsing Records"),
        button(SELECT, {182, 6, 48, 14}, "&Select", "Select Highlighted Client",
               ControlFlag::Default),
        button(INSERT, {182, 26, 48, 14}, "&Insert", "Add New Client"),
        button(CHANGE, {182, 44, 48, 14}, "&Change", "Change Highlighted Client Entry"),
        button(DELETE, {182, 62, 48, 14}, "&Delete", "Delete Highlighted Client"),
        button(CLOSE, {182, 134, 48, 14}, "Close", "", ControlFlag::Cancel),
        button(HELP, {182, 152, 48, 14}, "&Help"),
    };
    return d;
}

std::vector<std::string> columns() {
    return {std::string(rt::clip(rt::view(CLI.CLIENT)))};
}

// Built on the first call and kept for the whole run, so the pointer given to runBrowse stays
// valid while that coroutine is suspended. It holds the address of window(), not a finished window
// description.
const lists::BrowseLayout& layout() {
    static const lists::BrowseLayout s = [] {
        lists::BrowseLayout b;
        b.window = &window;
        b.file = &dict::CLIENT;
        b.key = &dict::CLI_t::CLIENT_KEY;
        // Place and length are taken from the record type itself, so they follow a change to
        // CLI_t.
        b.keyField = {offsetof(dict::CLI_t, CLIENT), sizeof CLI.CLIENT, true};
        b.columns = &columns;
        b.form = &UPDATECLIENT;
        b.list = LIST, b.selectButton = SELECT, b.insertButton = INSERT;
        b.changeButton = CHANGE, b.deleteButton = DELETE, b.closeButton = CLOSE;
        b.helpButton = HELP;
        return b;
    }();
    return s;
}

} // namespace

QCoro::Task<> BROWSECLIENT() {
    co_await lists::runBrowse(&layout());
}

} // namespace vel
