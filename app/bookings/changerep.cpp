// CHANGEREP: which occurrences of a repeated booking the change applies to.
// Works on the calling form's session: the scope it offers and the answer.
#include "bookings/controls.h"
#include "bookings/session.h"
#include "bookings/windows.h"
#include "core/request.h"
#include "runtime/text.h"
#include "runtime/window/window.h"

namespace vel {

using namespace bookings;

namespace {

// Asks how far a change to a repeated booking reaches and leaves the answer in the session taken
// over from the caller. The radio group stores its choice as text in the session's repeatScope,
// while scopeResponse says whether the user confirmed it. The response starts as cancelled, so
// closing the window without OK counts as a cancel.
enum : int {
    CHANGING = 1,
    WHICH = 2,
    SCOPE = 3,
    JUST_THIS_ONE = 4,
    ALL = 5,
    THIS_AND_FUTURE = 6,
    OK = 7,
    CANCEL = 8,
    HELP = 9,
};

WindowDesc window(BookingSession& s) {
    WindowDesc d;
    d.name = "CHANGEREP$WINDOW";
    d.title = "Change Repeated Booking";
    d.at = {-1, -1, 226, 102};
    d.help = "~CHANGEACT";
    d.status = "Scope of Repeat Changes";
    ControlDesc scope =
        control(ControlKind::Option, SCOPE, {8, 32, 144, 62}, "Apply the changes to");
    // The option works directly on the session's buffer, so the session must stay in place while
    // the window is open.
    scope.use = Binding::text(s.repeatScope.data(), s.repeatScope.size());
    d.controls = {
        prompt(CHANGING, {8, 6, 210, 10}, "You are changing a repeated booking."),
        prompt(WHICH, {8, 18, 210, 10}, "Which occurrences do the changes apply to?"),
        scope,
    };
    struct Radio {
        int number;
        std::string_view text;
        const char* tip;
    };
    const Radio radios[] = {
        {JUST_THIS_ONE, kJustThisOne, "Only change this occurrence of the booking"},
        {ALL, kAll, "Change all occurrences of this booking"},
        {THIS_AND_FUTURE, kThisAndFuture,
         "Change this occurrence of the booking and any that come after it, but none that come "
         "before it."},
    };
    // The tops fall at 44, 59 and 74; the last radio ends at 86, inside the group, which ends at
    // 94.
    int y = 44;
    for (const Radio& r : radios) {
        ControlDesc c = control(ControlKind::Radio, r.number, {16, y, 130, 12});
        // The label is also the stored value, so rewording one of these constants changes the text
        // written to repeatScope.
        c.text = c.value = QString::fromLatin1(r.text.data(), static_cast<int>(r.text.size()));
        c.parent = SCOPE, c.tip = r.tip;
        d.controls.push_back(c);
        y += 15;
    }
    d.controls.push_back(button(OK, {162, 36, 56, 14}, "OK", "", ControlFlag::Default));
    d.controls.push_back(button(CANCEL, {162, 54, 56, 14}, "Cancel", "", ControlFlag::Cancel));
    d.controls.push_back(button(HELP, {162, 80, 56, 14}, "Help", "", ControlFlag::HelpButton));
    return d;
}

} // namespace

QCoro::Task<> CHANGEREP() {
    BookingSession* sp = takeOver();
    // Without a session nothing is shown or written.
    if (!sp) co_return;
    BookingSession& s = *sp;
    // The preset must come before the window is displayed, so that the option opens with a radio
    // chosen.
    rt::assign(std::span<char>(s.repeatScope), kJustThisOne);
    s.scopeResponse = RESPONSE_CANCELLED;
    Window w(window(s));
    w.display();
    w.select(JUST_THIS_ONE);
    while (auto e = co_await w.accept()) {
        if (e.code == EventCode::OpenWindow) w.display();
        if (e.code != EventCode::Accepted) continue;
        if (e.control == OK) {
            // Only OK confirms. After a cancel repeatScope may still hold another choice, so its
            // text counts only when the response is completed.
            s.scopeResponse = RESPONSE_COMPLETED;
            w.close();
        }
        if (e.control == CANCEL) w.close();
    }
    // Copied after the loop, so it holds for each way of closing the window.
    ResponseCode = s.scopeResponse;
}

} // namespace vel
