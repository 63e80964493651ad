// CONFLDISP: one conflict of an occurrence, and the user's decision about it.
// Works on the calling form's session: the conflict it shows and the decision.
#include "bookings/controls.h"
#include "bookings/session.h"
#include "bookings/windows.h"
#include "runtime/picture.h"
#include "runtime/text.h"
#include "runtime/window/window.h"

namespace vel {

using namespace bookings;

namespace {

// Shows one booking conflict and turns the button pressed into the session's decision. The window
// is bound to the session's conflict, then reduced to the fields that its kind fills and the
// buttons that the loop mode allows. The five decision buttons are numbered 1 to 5 in the order of
// the Decision values, so renumbering them would change what is decided.
enum : int {
    ACCEPT_THIS = 1,
    ACCEPT_ALL = 2,
    SKIP_DATE = 3,
    STOP_SAVE = 4,
    CANCEL_ERASE = 5,
    HELP = 6,
    CONFLICTS_WITH = 7,
    DESCRIPTION = 8,
    RESOURCES_PROMPT = 9,
    FROM_DATE = 10,
    RESOURCES = 11,
    DATE_TO = 12,
    TO_DATE = 13,
    START = 14,
    TIME_TO = 15,
    END = 16,
};

WindowDesc window(BookingSession& s) {
    // The date and time controls point into this object, so it must not be replaced while the
    // window is open.
    Conflict& c = s.conflict;
    WindowDesc d;
    d.name = "CONFLDISP$WINDOW";
    d.title = "Booking Conflict";
    d.at = {-1, -1, 262, 132};
    d.help = "~CONFLICTDEAL";
    d.status = "Decide what to do about this conflict";
    // The tops step by 18 from 6 to 78 with a height of 14, which leaves a gap of 4 between the
    // buttons.
    auto decision = [](int n, int y, const char* text, const char* tip) {
        return button(n, {168, y, 88, 14}, text, tip);
    };
    // Has no binding: CONFLDISP sets the text itself, because it is cut to length first.
    ControlDesc what = shown(DESCRIPTION, {8, 20, 150, 12});
    what.flags = ControlFlag::Bold;
    ControlDesc list = bookings::list(RESOURCES, {8, 82, 70, 44}, "60L~Resources~@s10@",
                                      "People involved with activity");
    d.controls = {
        decision(ACCEPT_THIS, 6, "Accept This Conflict",
                 "Disregard this conflict, but keep checking for other conflicts"),
        decision(ACCEPT_ALL, 24, "Accept All Conflicts",
                 "Disregard all conflicts for all occurrences of this booking"),
        decision(SKIP_DATE, 42, "Skip This Date",
                 "Don't schedule this occurrence, but continue trying to schedule future "
                 "occurences  "),
        decision(STOP_SAVE, 60, "Stop, Save Accepted",
                 "Stop trying to schedule this booking, but keep the occurrences already "
                 "scheduled"),
        decision(CANCEL_ERASE, 78, "Cancel, Erase Accepted",
                 "Stop scheduling this booking and remove all occurrences already scheduled"),
        button(HELP, {168, 112, 88, 14}, "Help", "", ControlFlag::HelpButton),
        prompt(CONFLICTS_WITH, {8, 6, 150, 10}, "The new booking conflicts with:"),
        what,
        prompt(RESOURCES_PROMPT, {8, 70, 100, 10}, "Resources For Booking"),
        shown(FROM_DATE, {8, 38, 60, 10}, Binding(&c.from), "@D3B"),
        list,
        prompt(DATE_TO, {72, 38, 14, 10}, "to"),
        shown(TO_DATE, {88, 38, 60, 10}, Binding(&c.to), "@D3B"),
        shown(START, {8, 52, 40, 10}, Binding(&c.start), "@T3B"),
        prompt(TIME_TO, {50, 52, 14, 10}, "to"),
        shown(END, {66, 52, 40, 10}, Binding(&c.end), "@T3B"),
    };
    return d;
}

} // namespace

QCoro::Task<> CONFLDISP() {
    BookingSession* sp = takeOver();
    if (!sp) co_return;
    BookingSession& s = *sp;
    // The close box counts as "Accept This Conflict".
    s.conflictDecision = AcceptThis;
    Window w(window(s));
    const Conflict& c = s.conflict;
    // Cuts the text before converting it, so at most 30 bytes are shown: a name of 40 loses its
    // last 10, and a shorter or empty one passes whole.
    w.setText(DESCRIPTION, rt::fromAnsi(std::string_view(c.description).substr(0, 30)));
    // Both choices speak of other occurrences, so they are offered only while several are being
    // checked.
    if (!s.conflictLoopMode) w.disable(SKIP_DATE, STOP_SAVE);
    switch (c.kind) {
    case ConflictKind::Clash: {
        // A clash is with one occurrence on one date, so the end of the date span has nothing to
        // show.
        w.hide(DATE_TO, TO_DATE);
        std::vector<Row> rows;
        // Lists every resource of the other booking, not just the shared ones.
        for (const std::string& r : c.otherResources)
            rows.push_back({Cell(rt::fromAnsi(r))});
        w.setRows(RESOURCES, std::move(rows));
        break;
    }
    case ConflictKind::SpecialDay:
        // A special period has dates but neither times nor resources.
        w.hide(START, END);
        // The prompt and the list are hidden one by one because FROM_DATE is numbered between them
        // and must stay visible.
        w.hide(RESOURCES_PROMPT);
        w.hide(RESOURCES);
        break;
    case ConflictKind::Weekend:
        // A weekend conflict carries only its description, so everything from the resources prompt
        // to the last time goes, dates included.
        w.hide(RESOURCES_PROMPT, END);
        break;
    }
    w.display();
    w.select(ACCEPT_THIS);
    while (auto e = co_await w.accept()) {
        if (e.code == EventCode::OpenWindow)
            w.display(); // a started window may have read meanwhile
        if (e.code != EventCode::Accepted) continue;
        // Help is numbered 6, just outside this range, so it neither decides nor closes the
        // window.
        if (e.control >= ACCEPT_THIS && e.control <= CANCEL_ERASE) {
            // For example, SKIP_DATE is 3 and ACCEPT_THIS is 1, which gives 2, the value of
            // SkipDate.
            s.conflictDecision = static_cast<uint8_t>(e.control - ACCEPT_THIS);
            w.close();
        }
    }
}

} // namespace vel
