// UPDATECLIENT: one client with its address and notes.
#include "core/dict/files.h"
#include "core/lists/formwindow.h"
#include "masterdata/browseclient.h"
#include "masterdata/controls.h"

namespace vel {

namespace {

using namespace masterdata;
using dict::CLI;

// Edits one client through lists::runForm. The entries are bound straight to the shared CLI record
// and the two memos to the buffers of their memo descriptors. layout() names the controls by
// number and passes window() as a function, so the bindings are made when the description is asked
// for. The file must be open by then for the memos to be bound.
enum : int {
    NAME = 11,
    CONTACT = 13,
    PHONE = 15,
    FAX = 17,
    ADDRESS = 19,
    NOTES = 21,
    OK = 30,
    CANCEL = 31,
    ADDNEW = 32,
    HELP = 33,
    STATUS = 40,
};

WindowDesc window() {
    WindowDesc d;
    d.name = "UPDATECLIENT$FORMWINDOW";
    d.title = "Update Client";
    d.at = {-1, -1, 240, 196};
    d.help = "~UPCLIENTDIAL";
    // Prompts use the even numbers 10 to 20 as literals, each just below its field: prompt 10
    // belongs to NAME, 11. A new control needs a number that neither the enum nor these literals
    // use.
    d.controls = {
        prompt(10, {6, 8, 70, 10}, "Client: (Required)"),
        entry(NAME, {80, 6, 150, 12}, "@s30", Binding::text(CLI.CLIENT), "Name of Client",
              ControlFlag::Required),
        prompt(12, {6, 24, 70, 10}, "Contact Person:"),
        entry(CONTACT, {80, 22, 150, 12}, "@s30", Binding::text(CLI.CONTACT), "Contact Person"),
        prompt(14, {6, 40, 70, 10}, "Phone:"),
        entry(PHONE, {80, 38, 100, 12}, "@S20", Binding::text(CLI.PHONE), "Phone Number"),
        prompt(16, {6, 56, 70, 10}, "Fax:"),
        entry(FAX, {80, 54, 100, 12}, "@s20", Binding::text(CLI.FAX), "Fax#"),
        prompt(18, {6, 72, 70, 10}, "Mailing Address"),
        memo(ADDRESS, {80, 70, 150, 36}, memoBinding(dict::CLI_t::ADDRESS), 120, "Mailing Address"),
        prompt(20, {6, 112, 70, 10}, "Notes about Client"),
        memo(NOTES, {80, 110, 150, 44}, memoBinding(dict::CLI_t::NOTES), 200, "Notes about Client"),
        button(OK, {6, 162, 50, 14}, "&OK", "", ControlFlag::Default),
        button(CANCEL, {62, 162, 50, 14}, "&Cancel", "", ControlFlag::Cancel),
        button(ADDNEW, {118, 162, 60, 14}, "&Add New", "Save these changes and add a new client"),
        button(HELP, {184, 162, 46, 14}, "&Help"),
        statusLine(STATUS, {6, 182, 228, 10}),
    };
    return d;
}

// One object serves every opening of the form, so it holds settings only and nothing about the
// client being edited.
const lists::FormLayout& layout() {
    static const lists::FormLayout s = [] {
        lists::FormLayout f;
        // Stores the function and does not call it; calling it here would fix the memo bindings at
        // the time of the first layout() call.
        f.window = &window;
        f.file = &dict::CLIENT;
        f.texts = {"Record will be Added", "Record will be Changed", "Record will be added"};
        f.keyDescription = "Client Alpha";
        f.firstField = NAME, f.statusLine = STATUS;
        f.okButton = OK, f.cancelButton = CANCEL, f.addNewButton = ADDNEW, f.helpButton = HELP;
        return f;
    }();
    return s;
}

} // namespace

QCoro::Task<> UPDATECLIENT() {
    co_await lists::runForm(&layout());
}

} // namespace vel
