// CALENDARMAIN: the calendar options window.
#include "calendar/calendarmain.h"

#include "calendar/calendaroptions.h"
#include "calendar/lookupcal.h"
#include "core/calendarglobals.h"
#include "core/dict/files.h"
#include "core/fileuse.h"
#include "core/frame/procedures.h"
#include "core/request.h"
#include "masterdata/resources.h"
#include "runtime/datetime.h"
#include "runtime/files.h"
#include "runtime/text.h"
#include "runtime/window/help.h"
#include "runtime/window/procedure.h"
#include "runtime/window/window.h"

#include <QWidget>

namespace vel {

namespace {

using namespace calendarmain;
using calendar::PeriodRule;

// Fields not passed here keep the ControlDesc defaults; callers that need a picture, binding, tip
// or range set it on the returned copy before adding it.
ControlDesc control(int number, ControlKind kind, Rect at, const char* text = "",
                    unsigned flags = 0) {
    ControlDesc c;
    c.number = number, c.kind = kind, c.at = at, c.text = text, c.flags = flags;
    return c;
}

// The parent number ties the radio to its option box. The radio's text is also the value the code
// compares later, so the period texts must match the rows of calendar::periodRules() and the
// resource texts must stay "All", "One" and "Group".
ControlDesc radio(int number, int parent, Rect at, const char* text, const char* tip,
                  const char* status = "") {
    ControlDesc c = control(number, ControlKind::Radio, at, text);
    c.parent = parent, c.tip = tip, c.status = status;
    return c;
}

// The window's own values, bound to its controls.
struct Choices {
    // "Flexible Period -" fills all 17 characters and leaves no room for a terminating null, so
    // readers must build a view with sizeof ch.period and not treat this as a C string.
    char period[17]; // the chosen period radio's text
    int16_t copies = 1;
};

// Builds the whole description before any window exists. The bindings point into `ch` and the
// calendar globals, so `ch` must outlive the Window made from the result.
WindowDesc window(Choices& ch) {
    WindowDesc d;
    d.name = "CALENDARMAIN$WINDOW";
    d.title = "Calendar Options";
    // Wider than the 262 units the window was drawn for, so that the bold "Week
    // Includes:" fits before the date at the font actually used.
    d.at = {-1, -1, 278, 181};
    d.help = "~CALOPTDIAL";
    d.status = "Choose the calendar to print";
    d.fontSize = 8;
    auto add = [&](ControlDesc c) { d.controls.push_back(std::move(c)); };

    // One descriptor is reused for the controls that need extra settings. Each assignment from
    // control() replaces it whole, so no tip, picture or binding carries over, and add(c) stores a
    // copy.
    ControlDesc c = control(PERIOD, ControlKind::Option, {6, 4, 118, 112}, "Period/Format ");
    c.tip = "Select time period for calendar";
    c.use = Binding::text(ch.period, sizeof ch.period);
    add(c);
    add(radio(DAY, PERIOD, {14, 16, 104, 11}, "Day", "Bookings for one day"));
    add(radio(DAY_BY_RESOURCES, PERIOD, {14, 30, 104, 11}, "Day by Resources",
              "Bookings grouped by resource for one day"));
    add(radio(WEEK, PERIOD, {14, 44, 104, 11}, "Week", "Bookings for a week"));
    add(radio(FLEXIBLE, PERIOD, {14, 58, 104, 11}, "Flexible Period -",
              "Bookings for a user specified period"));
    add(radio(SCAN_GROUP, PERIOD, {14, 84, 104, 11}, "Scan Group",
              "Bookings of a group in scan format for one day"));
    add(radio(SCAN_RESOURCE, PERIOD, {14, 98, 104, 11}, "Scan Resource",
              "Bookings of one resource in scan format for a week"));

    // Bound straight to the global the reports read, so choosing a radio needs no copying step.
    c = control(RESOURCE_CHOICE, ControlKind::Option, {132, 4, 142, 46}, "Resources");
    c.tip = "Select Which Resources Should be Included";
    c.use = Binding::text(CalResourceChoice.bytes.data(), CalResourceChoice.bytes.size());
    add(c);
    add(radio(ALL, RESOURCE_CHOICE, {140, 16, 110, 10}, "All",
              "Include all resources entered in Velmoran"));
    add(radio(ONE, RESOURCE_CHOICE, {140, 26, 110, 10}, "One", "", "Limit to only one resource"));
    add(radio(GROUP_RADIO, RESOURCE_CHOICE, {140, 36, 110, 10}, "Group",
              "Limit to resources in a group"));

    // The resource and group boxes occupy the same rectangle and both start hidden; applyStates
    // shows at most one of them, by the resource choice.
    add(control(RESOURCE_BOX, ControlKind::Group, {132, 52, 142, 28}, "Resource",
                ControlFlag::Hidden));
    c = control(RESOURCE_PICK, ControlKind::Button, {140, 63, 16, 12}, "...", ControlFlag::Hidden);
    c.tip = "Look up a resource";
    add(c);
    c = control(RESOURCE_ENTRY, ControlKind::Entry, {160, 63, 88, 12}, "", ControlFlag::Hidden);
    c.picture = "@s10";
    c.use = Binding::text(CalResource.bytes.data(), CalResource.bytes.size());
    c.status = "Resource the calendar covers";
    add(c);
    add(control(GROUP_BOX, ControlKind::Group, {132, 52, 142, 28}, "Group", ControlFlag::Hidden));
    c = control(GROUP_PICK, ControlKind::Button, {140, 63, 16, 12}, "...", ControlFlag::Hidden);
    c.tip = "Look up a group";
    add(c);
    c = control(GROUP_ENTRY, ControlKind::Entry, {160, 63, 88, 12}, "", ControlFlag::Hidden);
    c.picture = "@s10";
    c.use = Binding::text(CalGroup.bytes.data(), CalGroup.bytes.size());
    c.status = "Group list the calendar covers";
    add(c);

    c = control(START_ENTRY, ControlKind::Entry, {200, 88, 50, 12});
    c.picture = "@D3B", c.use = Binding(&Calstart), c.status = "First day covered by calendar";
    add(c);
    c = control(START_CAL, ControlKind::Button, {252, 87, 20, 14}, "Cal");
    c.tip = "Choose the first day from a calendar";
    add(c);
    // The end-date controls start hidden, and their numbers 20 to 23 are contiguous so that
    // applyPeriod can show or hide them as one range.
    add(control(END_BOX, ControlKind::Group, {132, 102, 142, 24}, "", ControlFlag::Hidden));
    c = control(END_CAL, ControlKind::Button, {252, 108, 20, 14}, "Cal", ControlFlag::Hidden);
    c.tip = "Choose the last day from a calendar";
    add(c);
    c = control(END_ENTRY, ControlKind::Entry, {200, 109, 50, 12}, "", ControlFlag::Hidden);
    c.picture = "@D3B", c.use = Binding(&CalEnd), c.status = "Last day covered by calendar";
    add(c);
    add(control(END_PROMPT, ControlKind::Prompt, {136, 111, 62, 10},
                "End Date:", ControlFlag::Hidden));

    c = control(NOTES, ControlKind::Check, {6, 124, 118, 12}, "Include Notes");
    c.use = Binding::uint8(&CalIncludeNotes), c.status = "Print Activity Notes With Calendar";
    add(c);
    c = control(COPIES, ControlKind::Spin, {70, 140, 30, 12});
    c.picture = "@n2", c.low = 1, c.high = 99, c.step = 1;
    c.use = Binding::int16(&ch.copies), c.status = "Enter number of copies wanted";
    add(c);
    add(control(PRINT, ControlKind::Button, {104, 162, 50, 14}, "&Print"));
    add(control(CLOSE, ControlKind::Button, {160, 162, 50, 14}, "&Close", ControlFlag::Cancel));
    add(control(HELP, ControlKind::Button, {216, 162, 50, 14}, "&Help"));
    add(control(COPIES_PROMPT, ControlKind::Prompt, {8, 142, 60, 10}, "No. of copies"));
    add(control(SUMMARY, ControlKind::Prompt, {27, 69, 80, 10}, "Summary", ControlFlag::Bold));
    // Shares its rectangle with the "Start Date:" prompt below; applyPeriod keeps exactly one of
    // the two visible.
    add(control(WEEK_PROMPT, ControlKind::Prompt, {136, 90, 62, 10},
                "Week Includes:", ControlFlag::Bold | ControlFlag::Hidden));
    add(control(START_PROMPT, ControlKind::Prompt, {136, 90, 62, 10}, "Start Date:"));
    return d;
}

// The control after `from` in number order that can take the focus now (Include
// Notes is off for some periods); 0 when none. Enter never goes on past Print to
// Close, where a second Enter would close the window and lose the choices.
int nextFocus(Window& w, int from) {
    // The list must stay in ascending number order, since the first match wins. From END_ENTRY
    // (22) with a flexible period, Include Notes is disabled, so the result is COPIES (25); from
    // COPIES it is PRINT, or 0 while Print is disabled.
    for (int c : {START_CAL, END_CAL, END_ENTRY, NOTES, COPIES, PRINT})
        if (c > from && !w.hidden(c) && w.enabled(c)) return c;
    return 0;
}

// Changes only whether the control is enabled; it stays visible either way, unlike with show().
void toggle(Window& w, int control, bool on) {
    if (on)
        w.enable(control);
    else
        w.disable(control);
}

// Covers every control number from `first` to `last` inclusive, so renumbering the enum can pull
// other controls into a range. A single control is passed as both ends.
void show(Window& w, int first, int last, bool on) {
    if (on)
        w.unhide(first, last);
    else
        w.hide(first, last);
}

// What choosing a period turns on and off, and the resource choice it forces.
void applyPeriod(Window& w, const PeriodRule& rule) {
    // Hiding the end date leaves CalEnd as it was, so the date is still there when the user
    // returns to the flexible period.
    show(w, END_BOX, END_PROMPT, rule.endDate);
    toggle(w, NOTES, rule.notes);
    toggle(w, ALL, rule.all);
    toggle(w, ONE, rule.one);
    toggle(w, GROUP_RADIO, rule.group);
    // Choosing "Day by Resources" while "One" is set changes the choice to "All". A forced choice
    // is not undone later: going from "Scan Group" back to "Day" leaves "Group" selected.
    std::string_view now = calendar::forcedChoice(rule, CalResourceChoice.text());
    if (now != CalResourceChoice.text()) {
        CalResourceChoice = std::string(now);
        w.display(RESOURCE_CHOICE);
    }
    show(w, WEEK_PROMPT, WEEK_PROMPT, rule.weekLabel);
    show(w, START_PROMPT, START_PROMPT, !rule.weekLabel);
}

// The states every pass of the loop recomputes: which resource box shows, and
// whether Print may start the period's report (which must exist).
void applyStates(Window& w, const Choices& ch) {
    // With "All" neither comparison holds, so both boxes are hidden. The codes typed in them are
    // kept in CalResource and CalGroup.
    std::string_view choice = CalResourceChoice.text();
    show(w, RESOURCE_BOX, RESOURCE_ENTRY, rt::equal(choice, "One"));
    show(w, GROUP_BOX, GROUP_ENTRY, rt::equal(choice, "Group"));
    std::string_view period(ch.period, sizeof ch.period);
    bool may = calendar::printBlock(period, choice, CalResource.text(), CalGroup.text(), Calstart,
                                    CalEnd) == calendar::PrintBlock::None;
    // The rule holds a string_view, while findProcedure takes a C string, hence the copy. An
    // unknown period falls back to the "Day" row, so there is always a name to look up.
    std::string report(calendar::periodRule(period).report);
    toggle(w, PRINT, may && findProcedure(report.c_str()) != nullptr);
}

// GROUP by its key for CalGroup; when there is none, the group list picks one.
// False when the list was cancelled.
QCoro::Task<bool> checkGroup() {
    // The key field of the record buffer has to be filled before the read, because GetByKey
    // searches by what it holds. A group that is found leaves CalGroup as typed.
    rt::assign(dict::GRO.GROUP, CalGroup.text());
    rt::GetByKey(dict::GROUP, dict::GRO_t::GROUP_KEY);
    if (rt::errorCode() == 0) co_return true;
    // RequestCode is set just before the call to ask the list for a selection, and ResponseCode is
    // read straight after it. On completion the chosen record is in the GRO buffer; on cancel
    // CalGroup is unchanged.
    RequestCode = REQUEST_SELECT;
    co_await call(BROWSEGROUPS);
    if (ResponseCode != RESPONSE_COMPLETED) co_return false;
    CalGroup = rt::clip(rt::view(dict::GRO.GROUP));
    co_return true;
}

// The picked record comes back in the RES buffer, and its code is copied to CalResource only on
// completion, so cancelling keeps the earlier resource.
QCoro::Task<> pickResource(Window& w) {
    RequestCode = REQUEST_SELECT;
    co_await call(BROWSERESOURCE);
    if (ResponseCode == RESPONSE_COMPLETED) {
        CalResource = rt::clip(rt::view(dict::RES.RESOURCE));
        w.display(RESOURCE_ENTRY);
    }
}

// Unlike checkGroup, this opens the list even when CalGroup already names an existing group, so
// the user can change it.
QCoro::Task<> pickGroup(Window& w) {
    RequestCode = REQUEST_SELECT;
    co_await call(BROWSEGROUPS);
    if (ResponseCode == RESPONSE_COMPLETED) {
        CalGroup = rt::clip(rt::view(dict::GRO.GROUP));
        w.display(GROUP_ENTRY);
    }
}

// A result of 0 means no date was chosen: `date` then keeps its value and the focus goes to the
// entry for typing. `date` is held across the wait, so it must refer to something that lives that
// long, as the calendar globals do.
QCoro::Task<> lookUpDate(Window& w, int32_t& date, int entry) {
    int32_t chosen = co_await pickDate();
    if (chosen) {
        date = chosen;
        w.display(entry);
    } else {
        w.select(entry);
    }
}

void print(Window& w, Choices& ch) {
    // The procedure is looked up again because applyStates keeps only whether it exists, not the
    // procedure itself.
    std::string report(calendar::periodRule(std::string_view(ch.period, sizeof ch.period)).report);
    Procedure run = findProcedure(report.c_str());
    if (!run) return;
    // Each copy is a run of its own; every run copies the globals as it starts.
    for (int i = 0; i < ch.copies; ++i)
        start(run, 25000);
    // Back to one copy, so that the next Print does not repeat a larger count by accident; the
    // redraw shows the new value.
    ch.copies = 1;
    w.display();
}

} // namespace

// Runs the window from opening to closing: reset the globals, build the window, then handle one
// event at a time until it closes. Both ways out report RESPONSE_CANCELLED, since the window
// returns no selection to its caller.
QCoro::Task<> CALENDARMAIN() {
    // One options window: a second would set the calendar globals, which the first
    // shows, back to their opening values and lose what was chosen there.
    for (Window* open : Window::all()) {
        // The name must match the one set in window(). Finding it returns before any useFile call,
        // so this path has nothing to release.
        if (open->name() != "CALENDARMAIN$WINDOW") continue;
        QWidget* top = open->widget();
        if (top->isMinimized()) top->showNormal();
        top->raise();
        top->activateWindow();
        ResponseCode = RESPONSE_CANCELLED;
        co_return;
    }
    // Declared outside the window's block so that the bound period and copies outlive the window.
    Choices ch;
    rt::assign(ch.period, "Day");
    co_await useFile(dict::GROUP);
    co_await useFile(dict::RESOURCES);
    {
        // The globals are reset before the window is built and its states are computed, so the
        // first display shows today's date and "All". The enclosing block destroys the window
        // before the files are released.
        calendar::openCalendarGlobals(rt::today());
        Window w(window(ch));
        // The period must agree with the one assigned to ch.period above, because no Accepted
        // event has yet arrived to apply it.
        applyPeriod(w, calendar::periodRule("Day"));
        applyStates(w, ch);
        // Enter completes these three and moves on, as Tab does.
        w.alert(START_ENTRY, Qt::Key_Return);
        // Qt reports the main Return key and the keypad's Enter as different keys, so each entry
        // registers both.
        w.alert(START_ENTRY, Qt::Key_Enter);
        w.alert(END_ENTRY, Qt::Key_Return);
        w.alert(END_ENTRY, Qt::Key_Enter);
        w.alert(COPIES, Qt::Key_Return);
        w.alert(COPIES, Qt::Key_Enter);
        // The group entry looks its group up once each time the focus comes to it;
        // the focus coming back from that look-up does not start another one.
        int lookedUpOn = 0;
        while (auto e = co_await w.accept()) {
            switch (e.code) {
            case EventCode::OpenWindow:
                w.display();
                w.select(DAY);
                break;
            case EventCode::GainFocus:
                w.display();
                break;
            case EventCode::Selected:
                // A focus change that a look-up overtook is no longer the user's.
                if (w.focused() != e.control) break;
                if (e.control != GROUP_ENTRY) {
                    lookedUpOn = 0;
                } else if (lookedUpOn != GROUP_ENTRY) {
                    // Marked before the wait, so that the Selected event caused by the list
                    // closing finds the entry already looked up. Focus on another control sets it
                    // back to 0, and the next visit looks up again.
                    lookedUpOn = GROUP_ENTRY;
                    co_await checkGroup();
                    w.display(GROUP_ENTRY);
                }
                break;
            case EventCode::AlertKey:
                // Only the three entries registered above send this; when nextFocus gives 0 the
                // focus stays where it is.
                if (int next = nextFocus(w, e.control)) w.select(next);
                break;
            case EventCode::Accepted:
                switch (e.control) {
                case PERIOD:
                    applyPeriod(
                        w, calendar::periodRule(std::string_view(ch.period, sizeof ch.period)));
                    break;
                case RESOURCE_PICK:
                    co_await pickResource(w);
                    break;
                case GROUP_PICK:
                    co_await pickGroup(w);
                    break;
                case GROUP_ENTRY:
                    // A blank group is accepted without opening the list; printBlock then keeps
                    // Print off while the choice is "Group".
                    if (!CalGroup.text().empty()) {
                        // Set here too, so that sending the focus back after a cancelled list does
                        // not open the list again.
                        lookedUpOn = GROUP_ENTRY;
                        bool picked = co_await checkGroup();
                        w.display(GROUP_ENTRY);
                        if (!picked) w.select(GROUP_ENTRY);
                    }
                    break;
                case START_ENTRY:
                case END_ENTRY:
                    w.display(e.control); // in the date's own picture
                    break;
                case START_CAL:
                    co_await lookUpDate(w, Calstart, START_ENTRY);
                    break;
                case END_CAL:
                    co_await lookUpDate(w, CalEnd, END_ENTRY);
                    break;
                case PRINT:
                    // Print goes ahead only when validation returns 0. The states are then
                    // recomputed, so the enabled test uses the current values and not those of the
                    // previous event.
                    if (w.validateAll() != 0) break;
                    applyStates(w, ch);
                    if (w.enabled(PRINT)) print(w, ch);
                    break;
                case CLOSE:
                    w.close();
                    break;
                case HELP:
                    showHelp("~CALOPTDIAL");
                    break;
                default:
                    break;
                }
                break;
            default:
                break;
            }
            // Runs after every event, so a change to the choice, a code or a date updates the
            // boxes and Print in the same pass.
            applyStates(w, ch);
        }
    }
    releaseFile(dict::RESOURCES);
    releaseFile(dict::GROUP);
    ResponseCode = RESPONSE_CANCELLED;
}

} // namespace vel
