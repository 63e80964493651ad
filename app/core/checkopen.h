// CheckOpen: the file-open check every window and report calls before it uses
// a data file. It returns only once the file is open; a file that cannot be
// opened, created or repaired ends the program with its standard message.
#pragma once

#include "twl/tarnwell.h"

#include <qcoro/qcorotask.h>

namespace vel {

// Opens the file read/write, others may read and write (0x42). A missing file
// is created; damaged keys are rebuilt after the user agreed (message 2). Every
// other failure shows its message (1, 3, 4, 5 or 30) and halts.
QCoro::Task<> CheckOpen(FileBlock& file);

} // namespace vel
