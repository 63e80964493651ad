// The two reference lists of the booking form: routine booking names
// (BROWSEROUTINE, ADDROUTINEACT) and common durations (BROWSEDURA, ADDDURA),
// on the shared list and form machinery.
#include "bookings/controls.h"
#include "bookings/formlogic.h"
#include "bookings/windows.h"
#include "core/dict/files.h"
#include "core/lists/browsewindow.h"
#include "core/lists/formwindow.h"
#include "runtime/picture.h"
#include "runtime/text.h"
#include "runtime/window/message.h"

#include <QKeyCombination>

namespace vel {

using namespace bookings;
using dict::DUR;
using dict::ROU;

namespace {

// Both list windows use these numbers, and layoutFor hands the same ones to the browse layout. A
// control added beside them needs a number outside 1 to 7, as the prompt with 8 in durationWindow
// has.
enum : int { LIST = 1, SELECT = 2, INSERT = 3, CHANGE = 4, DELETE = 5, CLOSE = 6, HELP = 7 };

ControlDesc pageList(int n, Rect at, const char* format, const char* status) {
    ControlDesc c = control(ControlKind::PageList, n, at, "", ControlFlag::VScroll);
    c.format = format, c.status = status;
    return c;
}

const int kCtrlEnter = QKeyCombination(Qt::ControlModifier, Qt::Key_Return).toCombined();

// Both lists: the page on the left, the buttons on the right.
std::vector<ControlDesc> listControls(const char* format, const char* status, const char* insertTip,
                                      const char* changeTip, const char* deleteTip, int listWidth,
                                      bool help) {
    // A margin of 6, the list and a gap of 6 come before the buttons. For listWidth 214 that gives
    // 226, so a button 50 wide ends at 276 and leaves 6 of the 282 wide routine window.
    const int x = 6 + listWidth + 6;
    std::vector<ControlDesc> c = {
        pageList(LIST, {6, 6, listWidth, 150}, format, status),
        button(SELECT, {x, 6, 50, 14}, "&Select", "Select the highlighted entry",
               ControlFlag::Default),
        button(INSERT, {x, 26, 50, 14}, "&Insert", insertTip, 0, Qt::Key_Insert),
        button(CHANGE, {x, 44, 50, 14}, "&Change", changeTip, 0, kCtrlEnter),
        button(DELETE, {x, 62, 50, 14}, "&Delete", deleteTip, 0, Qt::Key_Delete),
        button(CLOSE, {x, 124, 50, 14}, "Close", "", ControlFlag::Cancel),
    };
    // Help ends at 142 + 14 = 156, level with the bottom of the list at 6 + 150.
    if (help) c.push_back(button(HELP, {x, 142, 50, 14}, "Help", "", ControlFlag::HelpButton));
    return c;
}

// Ties a window built by listControls to its file, key, column function and entry form. The layout
// keeps the addresses of file and key, so both must outlive it. The help number is set even for a
// list without a Help button, where no control carries it.
lists::BrowseLayout layoutFor(WindowDesc (*window)(), FileBlock& file, TwlKeyDesc& key,
                              browse::KeyField field, std::vector<std::string> (*columns)(),
                              Procedure form) {
    lists::BrowseLayout b;
    b.window = window;
    b.file = &file;
    b.key = &key;
    b.keyField = field;
    b.columns = columns;
    b.form = form;
    b.list = LIST, b.selectButton = SELECT, b.insertButton = INSERT;
    b.changeButton = CHANGE, b.deleteButton = DELETE, b.closeButton = CLOSE, b.helpButton = HELP;
    return b;
}

// ---- routine booking names ---------------------------------------------------

WindowDesc routineWindow() {
    WindowDesc d;
    d.name = "BROWSEROUTINE$BROWSEWINDOW";
    d.title = "Browse Routine Bookings";
    d.at = {-1, -1, 282, 162};
    d.status = "Browsing Records";
    d.flags = WindowFlag::Resizable;
    d.controls = listControls(
        "200L~Booking~C@s50@", "Browsing Records", "Add a new routine booking name",
        "Change the highlighted Booking name", "Remove routine booking name ", 214, false);
    return d;
}

// Gives one string for the single column of the list format. It reads the ROU record buffer at the
// time of the call, so the wanted row must be in the buffer by then.
std::vector<std::string> routineColumns() {
    return {std::string(rt::clip(rt::view(ROU.NAME)))};
}

// Built on the first call and kept until the program ends, so BROWSEROUTINE can pass its address
// to a coroutine. The key field is given by its byte offset and size in the record, which follow
// the struct if the field moves or grows.
const lists::BrowseLayout& routineLayout() {
    static const lists::BrowseLayout s = layoutFor(
        &routineWindow, dict::ROUTINEACT, dict::ROU_t::NAME_KEY,
        {offsetof(dict::ROU_t, NAME), sizeof ROU.NAME, true}, &routineColumns, &ADDROUTINEACT);
    return s;
}

// Both forms use these numbers. The duration form also takes HELP, 7, from the list enum, so 7
// must stay free here.
enum : int { FORM_PROMPT = 10, FORM_FIELD = 11, FORM_HINT = 12, OK = 20, CANCEL = 21, STATUS = 30 };

WindowDesc routineForm() {
    WindowDesc d;
    d.name = "ADDROUTINEACT$FORMWINDOW";
    d.title = "Update Routine Booking";
    d.at = {-1, -1, 262, 58};
    d.controls = {
        prompt(FORM_PROMPT, {6, 8, 36, 10}, "Booking:"),
        entry(FORM_FIELD, {44, 6, 212, 12}, "@s50", Binding::text(ROU.NAME), "Name of Activity"),
        button(OK, {44, 24, 50, 14}, "OK", "", ControlFlag::Default),
        button(CANCEL, {100, 24, 50, 14}, "Cancel", "", ControlFlag::Cancel),
        shown(STATUS, {6, 44, 200, 10}),
    };
    return d;
}

// Refuses a blank name. The form's record goes back into the file buffer first, because the test
// reads ROU and not st.rec. True lets the save go on; false comes after the message, with the
// entry field selected again.
QCoro::Task<bool> routineBeforeSave(lists::FormState& st) {
    ri::restore(dict::ROUTINEACT, st.rec.record);
    if (!rt::isBlank(rt::view(ROU.NAME))) co_return true;
    co_await Message("Type the name of the routine booking.", "Update Routine Booking",
                     MessageIcon::Error);
    st.w->select(FORM_FIELD);
    co_return false;
}

const lists::FormLayout& routineFormLayout() {
    static const lists::FormLayout s = [] {
        lists::FormLayout f;
        f.window = &routineForm;
        f.file = &dict::ROUTINEACT;
        f.texts = {"Activity will be Added", "Activity will be Changed", "Activity will be added"};
        f.keyDescription = "ROU:Name_key";
        f.firstField = FORM_FIELD, f.statusLine = STATUS;
        f.okButton = OK, f.cancelButton = CANCEL;
        f.beforeSave = &routineBeforeSave;
        return f;
    }();
    return s;
}

// ---- routine durations ----------------------------------------------------------

WindowDesc durationWindow() {
    WindowDesc d;
    d.name = "BROWSEDURA$BROWSEWINDOW";
    d.title = "Browse Routine Durations";
    d.at = {-1, -1, 196, 178};
    d.help = "~DURATIONSET";
    d.status = "List of Commonly Used Activity Durations";
    d.flags = WindowFlag::Resizable;
    d.controls = {prompt(8, {6, 4, 180, 10}, "List of Commonly Used Activity Durations")};
    // Each control is a copy moved down 12 to clear the prompt above. The list then runs from 18
    // to 168, as does the bottom of Help, within the window height of 178.
    for (ControlDesc c :
         listControls("100C~HH:MM~C@T1@", "List of Commonly Used Activity Durations",
                      "Add a new routine duration", "Change the highlighted routine duration",
                      "Delete the highlighted routine duration", 110, true)) {
        c.at.y += 12;
        d.controls.push_back(c);
    }
    return d;
}

std::vector<std::string> durationColumns() {
    return {rt::formatPicture("T1", DUR.DURATION).toStdString()};
}

const lists::BrowseLayout& durationLayout() {
    static const lists::BrowseLayout s = layoutFor(
        &durationWindow, dict::DURLIST, dict::DUR_t::DURATION_KEY,
        {offsetof(dict::DUR_t, DURATION), sizeof DUR.DURATION, false}, &durationColumns, &ADDDURA);
    return s;
}

WindowDesc durationForm() {
    WindowDesc d;
    d.name = "ADDDURA$FORMWINDOW";
    d.title = "Update Routine Duration";
    d.at = {-1, -1, 176, 58};
    d.help = "~DURATIONSET";
    d.status = "Add or Change a Frequently Used Duration";
    // The entry binds to the bytes of DUR.DURATION as a 32-bit integer, so the user edits the
    // stored time value itself and the T1 picture only turns it into text and back.
    d.controls = {
        prompt(FORM_PROMPT, {6, 8, 40, 10}, "Duration"),
        entry(FORM_FIELD, {50, 6, 40, 12}, "@T1", Binding::int32(DUR.DURATION.bytes),
              "Length of time, hours and minutes", "hh:mm"),
        shown(FORM_HINT, {96, 8, 40, 10}),
        button(OK, {6, 24, 50, 14}, "OK", "", ControlFlag::Default),
        button(CANCEL, {62, 24, 50, 14}, "Cancel", "", ControlFlag::Cancel),
        button(HELP, {118, 24, 50, 14}, "Help", "", ControlFlag::HelpButton),
        shown(STATUS, {6, 44, 164, 10}),
    };
    return d;
}

// Fills the hint control, which durationForm creates without text. With no window in st.w nothing
// is set, and durationOnEvent supplies the text at the OpenWindow event.
void durationOnOpen(lists::FormState& st) {
    if (st.w) st.w->setText(FORM_HINT, "hh:mm");
}

QCoro::Task<bool> durationOnEvent(lists::FormState& st, const Event& e) {
    if (e.code == EventCode::OpenWindow) st.w->setText(FORM_HINT, "hh:mm");
    co_return false;
}

// A length no booking can have (nothing, or more than a day) is refused.
QCoro::Task<bool> durationBeforeSave(lists::FormState& st) {
    ri::restore(dict::DURLIST, st.rec.record);
    const Time t = DUR.DURATION;
    // Both ends are valid: 00:01 passes, while 00:00 falls through to the message. The message
    // spells the range out, so a new limit must be changed there too.
    if (t >= rt::timeOf(0, 1) && t <= kEndOfDay) co_return true;
    co_await Message("Type a length of time from 00:01 to 24:00, as hh:mm.",
                     "Update Routine Duration", MessageIcon::Error);
    st.w->select(FORM_FIELD);
    co_return false;
}

const lists::FormLayout& durationFormLayout() {
    static const lists::FormLayout s = [] {
        lists::FormLayout f;
        f.window = &durationForm;
        f.file = &dict::DURLIST;
        f.texts = {"Record will be Added", "Record will be Changed", "Record will be added"};
        f.keyDescription = "DUR:Duration_key";
        f.firstField = FORM_FIELD, f.statusLine = STATUS;
        f.okButton = OK, f.cancelButton = CANCEL, f.helpButton = HELP;
        f.onOpen = &durationOnOpen;
        f.onEvent = &durationOnEvent;
        f.beforeSave = &durationBeforeSave;
        return f;
    }();
    return s;
}

} // namespace

QCoro::Task<> BROWSEROUTINE() {
    co_await lists::runBrowse(&routineLayout());
}

QCoro::Task<> ADDROUTINEACT() {
    co_await lists::runForm(&routineFormLayout());
}

QCoro::Task<> BROWSEDURA() {
    co_await lists::runBrowse(&durationLayout());
}

QCoro::Task<> ADDDURA() {
    co_await lists::runForm(&durationFormLayout());
}

} // namespace vel
