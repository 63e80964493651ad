// event.h: what a window procedure receives from Window::accept().
#pragma once

#include <QString>

namespace vel {

// Event codes. A procedure switches on them; the runtime never invents others
// except those a program posts itself (Posted codes from 1000 up).
enum class EventCode {
    None = 0,     // no event: the window has closed, leave the accept loop
    Accepted,     // a control's value was completed (entry left after a change, button pressed,
                  // item chosen); for entries the bound variable already holds the new value
    Selected,     // a control received the focus
    NewSelection, // a list row, drop item, tab or spin step changed
    ScrollUp,     // page-loaded list: one row up (arrow at the top row, wheel, scroll arrow)
    ScrollDown,   // page-loaded list: one row down
    PageUp,       // page-loaded list: a page up (Page Up key, click in the trough)
    PageDown,     // page-loaded list: a page down
    ScrollTop,    // page-loaded list: Ctrl+Home / Home, thumb to the top end
    ScrollBottom, // page-loaded list: Ctrl+End / End, thumb to the bottom end
    ScrollDrag,   // page-loaded list: thumb released at Event::value (0 to 100)
    Timer,        // the window's timer elapsed (coalesced: at most one waits in the queue)
    OpenWindow,   // first event of every window
    GainFocus,    // the window became active again (coalesced)
    CloseWindow,  // the user or the program asked the window to close; cancelClose() vetoes
    CloseDown,    // the program is ending: the window closes, no veto
    Rejected,     // an entry's text did not pass its picture: the runtime beeped and
                  // redisplayed the control from its variable
    AlertKey,     // an alerted key (Window::alert) was pressed; Event::key says which.
                  // Lists also raise it for every typed character (Event::value holds it,
                  // 8 for Backspace) so the program can locate records
    RowsVisibleChanged, // page-loaded list: the user resized the window and the list now fits
                        // Event::value rows; the program fills the page again (coalesced)
    Posted = 1000,      // first code free for the program's own posted events
};

// Key codes are Qt key combinations (QKeyCombination::toCombined()), plus two mouse gestures
// that lists report as keys.
inline constexpr int MouseLeft2 = 0x7fff0001; // double click with the left button
inline constexpr int MouseRight = 0x7fff0002; // right button press (popup menus)
inline constexpr int MouseLeft = 0x7fff0003;  // left button press

struct Event {
    EventCode code = EventCode::None;
    int control = 0; // number of the control that raised it, 0 for window events
    int key = 0;     // the last key pressed when the event arose (Qt key combination)
    int value = 0;   // ScrollDrag: thumb 0..100; NewSelection: row, item or tab (1-based);
                     // AlertKey from a list: the character typed

    explicit operator bool() const { return code != EventCode::None; }
};

QString eventName(EventCode code); // for test failure messages and the escape report

} // namespace vel
