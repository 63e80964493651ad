// CheckOpen: the file-open check every window and report calls before it uses
// a data file. A file that cannot be opened, created or repaired ends the
// program with its standard message; a file that another station keeps locked
// is only busy, and the user may wait for it or give up.
#pragma once

#include "twl/tarnwell.h"

#include <qcoro/qcorotask.h>

namespace vel {

// Opens the file read/write, others may read and write (0x42). A missing file
// is created (never over one another station created meanwhile); damaged keys
// are rebuilt after the user agreed (message 2). Error 32 at any of its opens,
// the create or the rebuild shows message 31: Retry tries again, Cancel returns
// false with the file closed. Every other failure shows its message (1, 3, 4,
// 5 or 30) and halts. True once the file is open.
QCoro::Task<bool> CheckOpen(FileBlock& file);

} // namespace vel
