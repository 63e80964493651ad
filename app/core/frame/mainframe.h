// MAIN: the application frame. It opens the six master files, makes sure the
// reference data exists, and runs the frame window "Velmoran 1.0" with its
// menus, toolbar, status bar and clock until the frame is closed.
#pragma once

#include "runtime/datetime.h"
#include "runtime/window/window_desc.h"

#include <QString>
#include <qcoro/qcorotask.h>

namespace vel {

QCoro::Task<> MAIN();

// Control numbers of the frame: menu m (1-based, in menu-bar order) is 100 * m
// and its items follow it (100 * m + 1, ...); the toolbar is 900 and its
// buttons 901 to 908 from left to right.
inline constexpr int FRAME_TOOLBAR = 900;
int frameMenuControl(int menu);           // 1-based menu
int frameItemControl(int menu, int item); // 1-based menu and item (separators count)
int frameButtonControl(int button);       // 1-based button

// The frame window as data, with every menu item and button that opens a window
// not built yet disabled.
WindowDesc frameWindowDesc();

// Status zone 3: the day name, ", " and the date in picture D4.
QString frameDateText(rt::Date today);
// Status zone 4: the time in picture T3.
QString frameTimeText(rt::Time now);

} // namespace vel
