// Opening and releasing files with use counting: a window opens a file only
// when nobody has it open, raises its use count while it needs it, and the last
// one to release it closes it.
//
//   co_await useFile(dict::CLIENT);   // on opening the window
//   ...
//   releaseFile(dict::CLIENT);        // on closing it
#pragma once

#include "twl/tarnwell.h"

#include <cstdint>
#include <qcoro/qcorotask.h>

namespace vel {

// The use count of a file: UseCount.CLIENT for dict::CLIENT; files other than the
// thirteen engine files get a count of their own.
int32_t& useCountOf(const FileBlock& file);

// Opens the file through CheckOpen when its count is 0 (halting on failure),
// binds its fields and memos by name for filter expressions, and raises the count.
QCoro::Task<> useFile(FileBlock& file);

// Lowers the count and closes the file when it reaches 0.
void releaseFile(FileBlock& file);

} // namespace vel
