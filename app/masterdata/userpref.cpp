// USERPREF: the one preferences record, with the special days below it.
#include "masterdata/userpref.h"

#include "core/dict/files.h"
#include "core/frame/procedures.h"
#include "core/lists/browsewindow.h"
#include "core/lists/formwindow.h"
#include "core/messages/standardwarning.h"
#include "core/preferences.h"
#include "core/request.h"
#include "core/workingday.h"
#include "masterdata/browseclient.h"
#include "masterdata/controls.h"
#include "masterdata/holidays.h"
#include "masterdata/resources.h"
#include "runtime/browse/fileview.h"
#include "runtime/browse/page.h"
#include "runtime/files.h"
#include "runtime/picture.h"
#include "runtime/text.h"
#include "runtime/window/message.h"
#include "runtime/window/procedure.h"

#include <QKeyCombination>

namespace vel {

namespace {

using namespace masterdata;
using dict::SPE;
using dict::USP;

// Numbers of the controls that the code below refers to by name. Numbers missing here, such as 2,
// 3, 19 and 24, are given directly to prompts and groups in window(), so a new control needs a
// number that is free in both places.
enum : int {
    START = 4,
    DURATION = 5,
    DURATIONS = 7,
    NAME = 10,
    ROUTINES = 11,
    CLIENT = 13,
    CLIENT_LOOKUP = 14,
    RESOURCE = 16,
    RESOURCE_LOOKUP = 17,
    WEEKEND = 18,
    SPECIAL_DAYS = 20,
    INSERT = 21,
    CHANGE = 22,
    DELETE = 23,
    BEGIN_DAY = 25,
    END_DAY = 26,
    INTERVAL = 27,
    SCAN_TEXT = 32,
    SCAN_WIDTH = 33,
    SCAN_HEIGHT = 34,
    OK = 38,
    CANCEL = 39,
    HELP = 40,
};

// Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter with the keypad
// modifier, so the one shortcut needs two combined codes.
constexpr int kCtrlEnter = QKeyCombination(Qt::ControlModifier, Qt::Key_Return).toCombined();
constexpr int kCtrlEnterPad =
    QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Enter).toCombined();

ControlDesc spin(int n, Rect at, const char* picture, Binding use, qint64 low, qint64 high,
                 qint64 step, const char* status, const char* tip = "") {
    ControlDesc c;
    c.number = n, c.kind = ControlKind::Spin, c.at = at, c.picture = picture;
    c.use = std::move(use), c.low = low, c.high = high, c.step = step;
    c.status = status, c.tip = tip;
    return c;
}

ControlDesc drop(int n, ControlKind kind, Rect at, const char* picture, Binding use,
                 const char* status, const char* tip = "", const char* items = "",
                 const char* format = "") {
    ControlDesc c;
    c.number = n, c.kind = kind, c.at = at, c.picture = picture, c.use = std::move(use);
    c.status = status, c.tip = tip, c.items = items, c.format = format;
    // A DropList shows 4 lines, just enough for the four choices of Scan Text. The combos, which
    // fillQueues() fills from files, show 10.
    c.lines = kind == ControlKind::DropList ? 4 : 10;
    return c;
}

ControlDesc group(int n, Rect at, const char* text) {
    ControlDesc c;
    c.number = n, c.kind = ControlKind::Group, c.at = at, c.text = text;
    return c;
}

ControlDesc check(int n, Rect at, const char* text, Binding use, const char* status,
                  const char* tip) {
    ControlDesc c;
    c.number = n, c.kind = ControlKind::Check, c.at = at, c.text = text, c.use = std::move(use);
    c.status = status, c.tip = tip;
    return c;
}

// Describes the form. Its fields are bound straight to the shared USP buffer, which is why
// lookUp() and beforeSave() restore the form's record into that buffer before they use a
// preference.
WindowDesc window() {
    WindowDesc d;
    d.name = "USERPREF$FORMWINDOW";
    d.title = "User Preferences";
    d.at = {-1, -1, 366, 243};
    d.help = "~USERPREF";
    d.statusZones = {-1};
    d.flags = WindowFlag::EnterIsTab;
    // Times are hundredths of a second counted from 1, so an hour is 360000 and a step of 60000 is
    // ten minutes. Default Start runs from 1, which is midnight, to 8640000, the last hundredth of
    // the day. The limits of Begin Day and End Day do not tie the two to each other; beforeSave()
    // checks them together.
    d.controls = {
        prompt(2, {6, 8, 70, 10}, "Default Start:"),
        spin(START, {80, 6, 60, 12}, "@T3B", Binding::int32(USP.STARTTIME.bytes), 1, 8640000, 60000,
             "Default Start Time For Bookings"),
        prompt(3, {6, 24, 70, 10}, "Default Duration:"),
        drop(DURATION, ControlKind::DropCombo, {80, 22, 60, 12}, "@T1B",
             Binding::int32(USP.DURATION.bytes), "Default Length of Bookings", "", "",
             "40L~hh:mm~@T1@"),
        prompt(6, {144, 24, 28, 10}, "hh:mm"),
        button(DURATIONS, {176, 21, 84, 14}, "Routine Durations",
               "Change List of Common Booking Durations"),
        prompt(9, {6, 42, 70, 10}, "Default Booking:"),
        // The name holds 50 characters, and all of them are shown.
        drop(NAME, ControlKind::DropCombo, {80, 40, 280, 12}, "@s50", Binding::text(USP.NAME),
             "Default Name for Bookings (Optional)"),
        button(ROUTINES, {266, 21, 84, 14}, "Routine Bookings",
               "Change list of commonly used booking names"),
        prompt(12, {6, 60, 70, 10}, "Default Client:"),
        entry(CLIENT, {80, 58, 130, 12}, "@s30", Binding::text(USP.CLIENT),
              "Default Client For Bookings (Optional)"),
        button(CLIENT_LOOKUP, {212, 58, 14, 12}, "...", "Look up clients"),
        prompt(15, {6, 76, 70, 10}, "Default Resource:"),
        entry(RESOURCE, {80, 74, 60, 12}, "@s10", Binding::text(USP.RESOURCE),
              "Default Resource For Bookings (Optional)"),
        button(RESOURCE_LOOKUP, {142, 74, 14, 12}, "...", "Look up resources"),
        check(WEEKEND, {6, 92, 160, 10}, "Flag Weekends as Conflicts ",
              Binding::uint8(&USP.WEEKEND), "Notify User When Booking Scheduled For Weekend ",
              "Notify user when trying to schedule on a weekend"),
        group(19, {6, 106, 212, 130}, "SPECIAL DAYS"),
        pageList(SPECIAL_DAYS, {12, 118, 200, 94},
                 "82L~Description~@s20@48L~Start~@D3@48L~End~@D3@", "Current Special Day Periods "),
        button(INSERT, {12, 216, 50, 14}, "Insert", "Add a new Special Days period"),
        button(CHANGE, {68, 216, 50, 14}, "Change", "Change highlighted Special Days period."),
        button(DELETE, {124, 216, 50, 14}, "Delete", "Remove highlighted Special Days period."),
        group(24, {230, 58, 130, 114}, "Scan Settings"),
        prompt(36, {236, 72, 52, 10}, "Begin Day:"),
        // Up to 23:30 itself (times count from 1: 23:30 is 8460001).
        spin(BEGIN_DAY, {292, 70, 62, 12}, "@T3B", Binding::int32(USP.BEGINDAY.bytes), 1, 8460001,
             60000, "Start of a Normal Day"),
        prompt(37, {236, 88, 52, 10}, "End Day:"),
        spin(END_DAY, {292, 86, 62, 12}, "@T3B", Binding::int32(USP.ENDDAY.bytes), 1, 8640000,
             60000, "End of a Normal Day"),
        prompt(28, {236, 104, 52, 10}, "Interval:"),
        drop(INTERVAL, ControlKind::DropCombo, {292, 102, 40, 12}, "@T1B",
             Binding::int32(USP.INTERVAL.bytes), "Length of time each block has in scan functions",
             "Time scale for Scan functions", "", "40L~hh:mm~@T1@"),
        prompt(29, {334, 104, 24, 10}, "hh:mm"),
        prompt(35, {236, 120, 52, 10}, "Scan Text:"),
        drop(SCAN_TEXT, ControlKind::DropList, {292, 118, 62, 12}, "@s8",
             Binding::text(USP.SCANTEXT), "Text included when time slot is booked",
             "Text shown in scan function time slots", "No Text|Booking|Client|Mixed"),
        prompt(31, {236, 136, 52, 10}, "Scan Width:"),
        spin(SCAN_WIDTH, {292, 134, 40, 12}, "@n3", Binding::int16(USP.SCANSIZE.bytes), 1, 100, 4,
             "Width of scan window columns"),
        prompt(30, {236, 152, 52, 10}, "Scan Height:"),
        spin(SCAN_HEIGHT, {292, 150, 40, 12}, "@N2B", Binding::uint8(&USP.HEIGHT), 6, 20, 1,
             "Height of Time Spaces in Scan Functions", "Height of scan windows' rows "),
        button(OK, {230, 184, 40, 14}, "OK", "", ControlFlag::Default),
        button(CANCEL, {275, 184, 40, 14}, "Cancel", "", ControlFlag::Cancel),
        button(HELP, {320, 184, 40, 14}, "Help"),
    };
    return d;
}

// Makes one list row from whatever record is in the SPE buffer, so the record has to be loaded
// first. The three texts must stay in the order of the columns that window() gives the
// SPECIAL_DAYS list: description, start, end.
std::vector<std::string> specialColumns() {
    return {std::string(rt::clip(rt::view(SPE.DESCRIPTION))),
            rt::toAnsi(rt::formatPicture("D3", SPE.STARTDATE())),
            rt::toAnsi(rt::formatPicture("D3", SPE.ENDDATE()))};
}

// What the form keeps beside its record: the special days list.
struct Prefs {
    // The page is built from the view, so the view has to stay declared first: members are
    // constructed in this order and destroyed in reverse.
    browse::FileView view{dict::SPECIAL, dict::SPE_t::DATE_KEY,
                          browse::KeyField{offsetof(dict::SPE_t, STARTDATE), 4, false},
                          &specialColumns};
    browse::Page page{view, browse::PageOptions{1, browse::ThumbMode::Ends, false}};
    // Runs when the last reference in st.extra goes, so the view is closed however the form ends.
    // Both members still exist at this point.
    ~Prefs() { page.closeView(); }
};

// Valid only after openSpecialDays() has put a Prefs into st.extra; before that there is nothing
// to refer to.
Prefs& prefsOf(lists::FormState& st) {
    return *static_cast<Prefs*>(st.extra.get());
}

// The durations (hh:mm) and the routine booking names, as stored now.
void fillQueues(Window& w) {
    QStringList durations;
    // The first Next() after SetKeyStart reads the first record, so an empty file ends the loop at
    // once and gives an empty list. The reads go through the shared DUR buffer and leave it
    // changed, as the second loop does with ROU.
    rt::SetKeyStart(dict::DURLIST, dict::DUR_t::DURATION_KEY);
    for (;;) {
        rt::Next(dict::DURLIST);
        if (rt::errorCode() != 0) break;
        durations << rt::formatPicture("T1", dict::DUR.DURATION());
    }
    QStringList names;
    rt::SetKeyStart(dict::ROUTINEACT, dict::ROU_t::NAME_KEY);
    for (;;) {
        rt::Next(dict::ROUTINEACT);
        if (rt::errorCode() != 0) break;
        names << rt::field(dict::ROU.NAME);
    }
    w.setItems(DURATION, durations);
    // Scan intervals are offered from the same stored durations as booking lengths, so a change in
    // DURLIST shows in both fields.
    w.setItems(INTERVAL, durations);
    w.setItems(NAME, names);
}

// Copies the page's state to the window: rows, highlight, thumb and buttons. The page does not
// draw itself here, so each movement or selection has to be followed by this call.
void showSpecialDays(lists::FormState& st) {
    Window& w = *st.w;
    Prefs& p = prefsOf(st);
    w.setRows(SPECIAL_DAYS, lists::pageRows(p.page));
    if (p.page.selected() > 0) w.selectRow(SPECIAL_DAYS, p.page.selected());
    w.setThumb(SPECIAL_DAYS, p.page.thumb());
    // Change and Delete need a period to work on. Insert is left alone, as it is the way out of an
    // empty list.
    if (p.page.empty()) {
        w.disable(CHANGE, DELETE);
    } else {
        w.enable(CHANGE, DELETE);
    }
}

// The list after a movement: a read that failed is told (message 35).
QCoro::Task<> specialDaysMoved(lists::FormState& st, int rc) {
    if (rc != 0) co_await StandardWarning(35, "SPECIAL");
    showSpecialDays(st);
}

QCoro::Task<> openSpecialDays(lists::FormState& st) {
    st.extra = std::make_shared<Prefs>();
    Prefs& p = prefsOf(st);
    // The page must know its height before top() fills it. At least one row is kept, even if the
    // control reports none visible.
    p.page.setRows(std::max(1, st.w->rowsVisible(SPECIAL_DAYS)));
    if (p.page.openView() != 0) co_await StandardWarning(36);
    co_await specialDaysMoved(st, p.page.top());
    // These keys come back to onEvent() as AlertKey events of the list. Both Ctrl+Enter codes and
    // MouseLeft2 mean Change; Insert and Delete mean what they say.
    for (int key :
         {int(Qt::Key_Insert), int(Qt::Key_Delete), kCtrlEnter, kCtrlEnterPad, MouseLeft2})
        st.w->alert(SPECIAL_DAYS, key);
}

// Insert, Change or Delete of a period through its form; the list is read again.
QCoro::Task<> editSpecialDay(lists::FormState& st, int32_t request) {
    Prefs& p = prefsOf(st);
    if (request == REQUEST_INSERT) {
        // A new period starts from an empty record; otherwise the form would open with the values
        // of the period read last.
        ri::clearBuffer(dict::SPECIAL);
    } else {
        const browse::Entry* e = p.page.selectedEntry();
        // Without a highlighted row there is nothing to change or delete, so the keys do nothing
        // on an empty list.
        if (!e) co_return;
        // The period as stored now, watched, so that its form notices another
        // station's change.
        if (p.view.reread(e->position, true) != 0) {
            co_await specialDaysMoved(st, p.page.refresh());
            co_return;
        }
    }
    RequestCode = request;
    // The list's view stays closed while the other form works on the same file. Nothing may move
    // the page between here and openView() below.
    p.page.closeView();
    co_await call(UPDATESPECIAL);
    // Kept in a local because ResponseCode is global and the calls that follow could change it.
    const int32_t answer = ResponseCode;
    p.page.openView();
    int rc;
    // After a delete the highlighted row is taken out. After an insert or change the page goes to
    // the position of the record in the buffer, since a new start date can move the period to
    // another place in the list. A form left without completing only needs a refresh.
    if (answer == RESPONSE_COMPLETED && request == REQUEST_DELETE)
        rc = p.page.removeSelected();
    else if (answer == RESPONSE_COMPLETED)
        rc = p.page.locatePosition(p.view.bufferPosition());
    else
        rc = p.page.refresh();
    co_await specialDaysMoved(st, rc);
    st.w->select(SPECIAL_DAYS);
}

// A client or resource typed in: one that does not exist opens its list to
// pick one. True when the value stands (or was picked).
template <size_t N>
QCoro::Task<bool> lookUp(lists::FormState& st, char (&field)[N], FileBlock& file, TwlKeyDesc& key,
                         char (&keyField)[N], Procedure list, bool typed) {
    // `field` lies inside the shared USP buffer, so the form's own record has to be put there
    // before the value is read.
    ri::restore(dict::USERPREF, st.rec.record);
    if (typed) {
        // Both defaults are optional, so a blank value stands without a lookup.
        if (rt::isBlank(rt::view(field))) co_return true;
        ri::clearBuffer(file);
        // The typed text goes into the key field of the file's buffer, where GetByKey takes it
        // from. On success the buffer holds the stored record, and keyField its stored spelling:
        // "smith" typed for a client stored as "Smith" becomes "Smith".
        std::memcpy(keyField, field, N);
        rt::GetByKey(file, key);
        if (rt::errorCode() == 0) {
            // The name as it is stored (the client key ignores letter case).
            ri::restore(dict::USERPREF, st.rec.record);
            // The order matters: restoring after this copy would overwrite the new value, and
            // without the capture the form's record would keep the old one.
            std::memcpy(field, keyField, N);
            st.rec.record = ri::capture(dict::USERPREF);
            co_return true;
        }
    }
    // Reached from the button, and also after any failed read, whether the record is missing or
    // could not be read.
    RequestCode = REQUEST_SELECT;
    co_await call(list);
    const bool picked = ResponseCode == RESPONSE_COMPLETED;
    // The list ran with the same global buffers, so the preferences are put back before the picked
    // key is copied from the file's buffer. If nothing was picked, the record stays as it was,
    // typed text included.
    ri::restore(dict::USERPREF, st.rec.record);
    if (picked) {
        std::memcpy(field, keyField, N);
        st.rec.record = ri::capture(dict::USERPREF);
    }
    // On false, onEvent() puts the user back in the entry field.
    co_return picked;
}

// The list is started and not waited for, so this form goes on at once. What is changed there is
// picked up by fillQueues() when the form gains focus again. An unknown name does nothing.
void startList(const char* name) {
    if (Procedure p = findProcedure(name)) start(p, 25000);
}

// Returns true for events dealt with here and false for the rest, including list events that
// belong to a control other than SPECIAL_DAYS.
QCoro::Task<bool> onEvent(lists::FormState& st, const Event& e) {
    Window& w = *st.w;
    switch (e.code) {
    case EventCode::OpenWindow:
        fillQueues(w);
        co_await openSpecialDays(st);
        // startList() would silently do nothing for a procedure that is not registered, so its
        // button is disabled from the start.
        if (!findProcedure("BROWSEDURA")) w.disable(DURATIONS);
        if (!findProcedure("BROWSEROUTINE")) w.disable(ROUTINES);
        co_return true;
    case EventCode::GainFocus:
        // What the routine lists or another window changed meanwhile.
        fillQueues(w);
        co_await specialDaysMoved(st, prefsOf(st).page.refresh());
        co_return true;
    case EventCode::Accepted:
        switch (e.control) {
        case DURATIONS:
            startList("BROWSEDURA");
            co_return true;
        case ROUTINES:
            startList("BROWSEROUTINE");
            co_return true;
        case CLIENT:
        case CLIENT_LOOKUP:
            // Field and button share this call; the comparison with CLIENT tells lookUp() which of
            // the two it was.
            if (!co_await lookUp(st, USP.CLIENT, dict::CLIENT, dict::CLI_t::CLIENT_KEY,
                                 dict::CLI.CLIENT, &BROWSECLIENT, e.control == CLIENT))
                w.select(CLIENT);
            co_return true;
        case RESOURCE:
        case RESOURCE_LOOKUP:
            if (!co_await lookUp(st, USP.RESOURCE, dict::RESOURCES, dict::RES_t::RESOURCE_KEY,
                                 dict::RES.RESOURCE, &BROWSERESOURCE, e.control == RESOURCE))
                w.select(RESOURCE);
            co_return true;
        case INSERT:
            co_await editSpecialDay(st, REQUEST_INSERT);
            co_return true;
        case CHANGE:
            co_await editSpecialDay(st, REQUEST_CHANGE);
            co_return true;
        case DELETE:
            co_await editSpecialDay(st, REQUEST_DELETE);
            co_return true;
        default:
            co_return false;
        }
    case EventCode::AlertKey:
        if (e.control != SPECIAL_DAYS) co_return false;
        if (e.key == Qt::Key_Insert)
            co_await editSpecialDay(st, REQUEST_INSERT);
        else if (e.key == Qt::Key_Delete)
            co_await editSpecialDay(st, REQUEST_DELETE);
        else if (e.key == kCtrlEnter || e.key == kCtrlEnterPad || e.key == MouseLeft2)
            co_await editSpecialDay(st, REQUEST_CHANGE);
        co_return true;
    case EventCode::NewSelection:
        if (e.control != SPECIAL_DAYS) co_return false;
        // The row number in the event is used when it is above zero; otherwise the list's current
        // choice is asked for.
        prefsOf(st).page.select(e.value > 0 ? e.value : w.choice(SPECIAL_DAYS));
        showSpecialDays(st);
        co_return true;
    case EventCode::ScrollUp:
    case EventCode::ScrollDown:
    case EventCode::PageUp:
    case EventCode::PageDown:
    case EventCode::ScrollTop:
    case EventCode::ScrollBottom:
    // Each of these movements becomes one page call whose return code goes to specialDaysMoved(),
    // which reports a failure and redraws.
    case EventCode::ScrollDrag: {
        if (e.control != SPECIAL_DAYS) co_return false;
        browse::Page& page = prefsOf(st).page;
        int rc = 0;
        switch (e.code) {
        case EventCode::ScrollUp:
            rc = page.lineUp();
            break;
        case EventCode::ScrollDown:
            rc = page.lineDown();
            break;
        case EventCode::PageUp:
            rc = page.pageUp();
            break;
        case EventCode::PageDown:
            rc = page.pageDown();
            break;
        case EventCode::ScrollTop:
            rc = page.top();
            break;
        case EventCode::ScrollBottom:
            rc = page.bottom();
            break;
        // Only ScrollDrag gets here, as the outer case labels let in no other event. Its value is
        // the thumb's new place.
        default:
            rc = page.thumbTo(e.value);
            break;
        }
        co_await specialDaysMoved(st, rc);
        co_return true;
    }
    default:
        co_return false;
    }
}

// The scans and the booking form's lists of times need a day they can divide.
QCoro::Task<bool> beforeSave(lists::FormState& st) {
    ri::restore(dict::USERPREF, st.rec.record);
    const WorkingDayFault f = checkWorkingDay(workingDayOf(USP));
    if (f == WorkingDayFault::None) co_return true;
    co_await Message(QString::fromStdString(workingDayMessage(f)), "User Preferences",
                     MessageIcon::Error, Button::Ok);
    // Puts the user on the field to correct: End Day when the end does not come after the
    // beginning, Interval for any other fault.
    st.w->select(f == WorkingDayFault::EndNotAfterBegin ? END_DAY : INTERVAL);
    co_return false;
}

void onOpen(lists::FormState& st) {
    // The record as stored now, whatever another window left in the buffer.
    readPreferences();
    // Must follow readPreferences(), because the form's copy is taken from the buffer just filled.
    st.rec = ri::editCurrent(dict::USERPREF);
}

// Built once, at the first call, and shared by each later run of the form. What belongs to a
// single run goes into FormState instead.
const lists::FormLayout& layout() {
    static const lists::FormLayout s = [] {
        lists::FormLayout f;
        f.window = &window;
        f.file = &dict::USERPREF;
        f.alsoUses = {&dict::CLIENT, &dict::DURLIST, &dict::RESOURCES, &dict::ROUTINEACT,
                      &dict::SPECIAL};
        f.firstField = START;
        f.okButton = OK, f.cancelButton = CANCEL, f.helpButton = HELP;
        f.onOpen = &onOpen;
        f.onEvent = &onEvent;
        f.beforeSave = &beforeSave;
        return f;
    }();
    return s;
}

} // namespace

QCoro::Task<> USERPREF() {
    // The one record is only ever changed: inserts and deletes are refused.
    if (RequestCode == REQUEST_INSERT || RequestCode == REQUEST_DELETE) {
        // The request is taken out of the globals before the warning runs and answered after it,
        // so the choice of message rests on the caller's request: 19 for an insert, 21 for a
        // delete.
        lists::OwnCodes own = lists::takeRequest();
        co_await StandardWarning(own.request == REQUEST_INSERT ? 19 : 21);
        lists::giveResponse(own);
        co_return;
    }
    // Any other request, or none, is turned into a change before the form reads it.
    RequestCode = REQUEST_CHANGE;
    co_await lists::runForm(&layout());
}

} // namespace vel
