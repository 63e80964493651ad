// UPDATERESOURCE: one resource; its "ALL" membership is kept in step.
#include "core/dict/files.h"
#include "core/lists/formwindow.h"
#include "core/request.h"
#include "masterdata/controls.h"
#include "masterdata/resources.h"
#include "runtime/datetime.h"
#include "runtime/window/message.h"

namespace vel {

namespace {

using namespace masterdata;
using dict::RES;

// Edits one resource through lists::runForm, with the entries bound to the shared RES record. Two
// hooks add to the standard form: onOpen() dates a new record, and afterSave() reports when the
// save left the "ALL" group out of step. The membership itself is not written here; the save
// reports on it in its result.
enum : int {
    SHORTNAME = 11,
    LONGNAME = 13,
    NOTES = 15,
    OK = 30,
    CANCEL = 31,
    ADDNEW = 32,
    HELP = 33,
    STATUS = 40,
};

// Called through the layout when the form needs it, since the notes memo is bound to whatever
// buffer exists at that moment.
WindowDesc window() {
    WindowDesc d;
    d.name = "UPDATERESOURCE$FORMWINDOW";
    d.title = "Update Resource Entry";
    d.at = {-1, -1, 240, 150};
    d.help = "~UPPERSDIAL";
    d.controls = {
        prompt(10, {6, 8, 76, 10}, "Short Name: (Required) "),
        entry(SHORTNAME, {86, 6, 60, 12}, "@s10", Binding::text(RES.RESOURCE),
              "Enter Short Name (10 characters)", ControlFlag::Required),
        prompt(12, {6, 24, 76, 10}, "Long Name: (Optional)"),
        entry(LONGNAME, {86, 22, 146, 12}, "@s30", Binding::text(RES.NAME),
              "Enter Long Name (30 characters)"),
        prompt(14, {6, 40, 76, 10}, "Notes: (Optional)"),
        memo(NOTES, {86, 38, 146, 66}, memoBinding(dict::RES_t::NOTES), 200),
        button(OK, {6, 114, 50, 14}, "&OK", "", ControlFlag::Default),
        button(CANCEL, {62, 114, 50, 14}, "&Cancel", "", ControlFlag::Cancel),
        button(ADDNEW, {118, 114, 60, 14}, "&Add New", "Save these changes and  add a new Resource"),
        button(HELP, {184, 114, 48, 14}, "&Help"),
        statusLine(STATUS, {6, 134, 228, 10}),
    };
    return d;
}

// A new resource is dated today.
void onOpen(lists::FormState& st) {
    // A change keeps the stored date. The window has no control for it, so this is the one place
    // in the form that sets it.
    if (st.own.request == REQUEST_INSERT) RES.DATE = rt::today();
}

// The resource change stands; the user hears that "ALL" may be wrong.
QCoro::Task<> afterSave(lists::FormState&, const ri::RiResult& r) {
    // This runs after the save and returns nothing, so it can warn but cannot hold the save back.
    if (!r.allInStep)
        co_await Message("ALL Group list may not be accurate. Check before using the ALL Group "
                         "list to add or view activities",
                         {}, MessageIcon::Error, Button::Ok);
}

const lists::FormLayout& layout() {
    static const lists::FormLayout s = [] {
        lists::FormLayout f;
        f.window = &window;
        f.file = &dict::RESOURCES;
        // Group members are kept in GROUPRESOURCES, so a save that also touches the "ALL" list
        // needs this file along with RESOURCES.
        f.alsoUses = {&dict::GROUPRESOURCES};
        f.texts = {"Record will be Added", "Record will be Changed", "Record Will be Added"};
        f.keyDescription = "Short Name Order";
        f.firstField = SHORTNAME, f.statusLine = STATUS;
        f.okButton = OK, f.cancelButton = CANCEL, f.addNewButton = ADDNEW, f.helpButton = HELP;
        // Both hooks are plain functions without state; what they need about the current record
        // reaches them as arguments or through RES.
        f.onOpen = &onOpen;
        f.afterSave = &afterSave;
        return f;
    }();
    return s;
}

} // namespace

QCoro::Task<> UPDATERESOURCE() {
    co_await lists::runForm(&layout());
}

} // namespace vel
