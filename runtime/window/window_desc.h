// window_desc.h: a window as data (title, size, font, controls).
#pragma once

#include "runtime/window/control_desc.h"

#include <QString>
#include <vector>

namespace vel {

namespace WindowFlag {
enum : unsigned {
    Resizable = 1u << 0,  // the user may resize; lists grow, edge controls follow
    EnterIsTab = 1u << 1, // Enter completes a field and moves to the next control
    Scrollable = 1u << 2, // contents (growing with run-time controls) scroll in the window
    NoCloseBox = 1u << 3,
    Centered = 1u << 4, // centre on the parent (or the screen) instead of system placement
};
}

struct WindowDesc {
    QString name{}; // "UPDATECLIENT$FORMWINDOW": find windows by it
    QString title{};
    Rect at{-1, -1, 200, 100}; // client area in dialog units; x, y < 0: system placement
    QString font = "MS Sans Serif";
    int fontSize = 8;
    QString icon{};                 // icon name (see setIconProvider)
    QString help{};                 // help keyword ("~UPCLIENTDIAL"); F1 opens it
    QString status{};               // zone 1 text when nothing under the pointer has its own
    int timer = 0;                  // hundredths of a second; 0: no timer
    std::vector<int> statusZones{}; // status bar zone widths (dialog units; -1 stretches);
                                    // empty: a status bar only when status is set
    unsigned flags = 0;             // WindowFlag bits
    std::vector<ControlDesc> controls{};
};

} // namespace vel
