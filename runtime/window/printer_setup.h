// printer_setup.h: the printer set-up dialog and the printer it chooses.
#pragma once

#include <qcoro/qcorotask.h>

class QPrinter;

namespace vel {

// The printer the program prints on; the set-up dialog changes it. Lives until the program's
// close-down.
QPrinter& programPrinter();

// Opens Qt's print set-up window-modal to the current window (no nested loop) and awaits it;
// true when the user accepted (the choice is kept in programPrinter()).
QCoro::Task<bool> printerSetup();

void releasePrinter(); // at close-down

} // namespace vel
