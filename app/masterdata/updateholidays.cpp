// UPDATESPECIAL: a named period with its first and last day.
#include "masterdata/holidays.h"

#include "calendar/lookupcal.h"
#include "core/dict/files.h"
#include "core/lists/formwindow.h"
#include "masterdata/controls.h"
#include "runtime/window/message.h"

namespace vel {

namespace {

using namespace masterdata;
using dict::SPE;

// Edits a named period and its two dates through lists::runForm, with two hooks for the dates.
// onEvent() handles the calendar buttons and the end date while the user works, and beforeSave()
// makes the final check. Both work on the shared SPE buffer, while the form keeps its own copy in
// st.rec.record. A change made to SPE by code must therefore be captured into that copy, or the
// next restore undoes it.
enum : int {
    DESCRIPTION = 11,
    START = 13,
    START_CAL = 14,
    END = 16,
    END_CAL = 17,
    OK = 30,
    CANCEL = 31,
    HELP = 33,
    STATUS = 40,
};

WindowDesc window() {
    WindowDesc d;
    d.name = "UPDATESPECIAL$FORMWINDOW";
    d.title = "Update Special Days";
    d.at = {-1, -1, 200, 92};
    d.help = "~UPSPECDIAL";
    d.controls = {
        prompt(10, {6, 8, 60, 10}, "Description:"),
        entry(DESCRIPTION, {70, 6, 120, 12}, "@s20", Binding::text(SPE.DESCRIPTION),
              "Identify the period (20 characters)"),
        prompt(12, {6, 24, 60, 10}, "Start Date:"),
        entry(START, {70, 22, 70, 12}, "@D3B", Binding::int32(SPE.STARTDATE.bytes),
              "Starting day of period"),
        button(START_CAL, {146, 22, 30, 12}, "Cal", "Pick the start date"),
        prompt(15, {6, 40, 60, 10}, "End Date:"),
        entry(END, {70, 38, 70, 12}, "@D3B", Binding::int32(SPE.ENDDATE.bytes),
              "Ending day of the period"),
        button(END_CAL, {146, 38, 30, 12}, "Cal", "Pick the end date"),
        button(OK, {6, 58, 50, 14}, "&OK", "", ControlFlag::Default),
        button(CANCEL, {62, 58, 50, 14}, "&Cancel", "", ControlFlag::Cancel),
        button(HELP, {140, 58, 50, 14}, "&Help"),
        statusLine(STATUS, {6, 78, 188, 10}),
    };
    return d;
}

// Returns true for an event dealt with here and false for one left to the form.
QCoro::Task<bool> onEvent(lists::FormState& st, const Event& e) {
    Window& w = *st.w;
    if (e.code == EventCode::Accepted && (e.control == START_CAL || e.control == END_CAL)) {
        int32_t date = co_await pickDate();
        // Other code may have used SPE while the calendar was open, so the form's copy is put back
        // before a date is set.
        ri::restore(dict::SPECIAL, st.rec.record);
        // Date 0 means that none was picked: nothing changes and the cursor goes to the matching
        // entry.
        if (date != 0) {
            if (e.control == START_CAL)
                SPE.STARTDATE = date;
            else
                SPE.ENDDATE = date;
            st.rec.record = ri::capture(dict::SPECIAL);
            w.display();
        } else {
            w.select(e.control == START_CAL ? START : END);
        }
        co_return true;
    }
    // Applies only to an empty end date, so one already entered is kept. If the start is empty
    // too, the end stays 0.
    if (e.code == EventCode::Selected && e.control == END && SPE.ENDDATE() == 0) {
        // Tabbing into an empty end date offers the start date.
        SPE.ENDDATE = SPE.STARTDATE();
        st.rec.record = ri::capture(dict::SPECIAL);
        w.display(END);
        co_return true;
    }
    // Equal dates pass, giving a one-day period. An empty start also passes here, because 0 is not
    // greater than the end date; beforeSave() catches it.
    if (e.code == EventCode::Accepted && e.control == END && SPE.ENDDATE() != 0 &&
        SPE.STARTDATE() > SPE.ENDDATE()) {
        beep();
        w.select(END);
        co_return true;
    }
    co_return false;
}

// A period needs both days, the last not before the first.
QCoro::Task<bool> beforeSave(lists::FormState& st) {
    ri::restore(dict::SPECIAL, st.rec.record);
    const char* why = nullptr;
    // Two of the three faults concern the end date, so only a missing start changes this.
    int field = END;
    if (SPE.STARTDATE() == 0)
        why = "Enter the first day of the period.", field = START;
    else if (SPE.ENDDATE() == 0)
        why = "Enter the last day of the period.";
    else if (SPE.ENDDATE() < SPE.STARTDATE())
        why = "The last day of the period lies before its first day.";
    // The tests run in order and stop at the first fault: with both dates empty, the user hears
    // about the start first.
    if (!why) co_return true;
    co_await Message(why, "Update Special Days", MessageIcon::Error, Button::Ok);
    st.w->select(field);
    co_return false;
}

// No Add New button is named here, as window() has none.
const lists::FormLayout& layout() {
    static const lists::FormLayout s = [] {
        lists::FormLayout f;
        f.window = &window;
        f.file = &dict::SPECIAL;
        f.texts = {"Record will be Added", "Record will be Changed", "Record will be added"};
        f.keyDescription = "Date Order";
        f.firstField = DESCRIPTION, f.statusLine = STATUS;
        f.okButton = OK, f.cancelButton = CANCEL, f.helpButton = HELP;
        f.onEvent = &onEvent;
        f.beforeSave = &beforeSave;
        return f;
    }();
    return s;
}

} // namespace

QCoro::Task<> UPDATESPECIAL() {
    co_await lists::runForm(&layout());
}

} // namespace vel
