// Opening and releasing files with use counting: a window opens a file only
// when nobody has it open, raises its use count while it needs it, and the last
// one to release it closes it.
//
//   if (!co_await useFile(dict::CLIENT)) co_return;   // on opening the window
//   ...
//   releaseFile(dict::CLIENT);        // on closing it
#pragma once

#include "twl/tarnwell.h"

#include <cstdint>
#include <qcoro/qcorotask.h>
#include <vector>

namespace vel {

// The use count of a file: UseCount.CLIENT for dict::CLIENT; files other than the
// thirteen engine files get a count of their own.
int32_t& useCountOf(const FileBlock& file);

// Opens the file through CheckOpen when its count is 0 (which halts on a file
// that cannot be opened), binds its fields and memos by name for filter
// expressions, and raises the count. False, with the count unchanged, when the
// user gave up waiting for a file another station keeps locked: the caller
// goes without it (a window does not open, a save fails and may be retried).
QCoro::Task<bool> useFile(FileBlock& file);

// useFile of each in order, all or none: false when one is given up (those
// already used are released again).
QCoro::Task<bool> useFiles(std::vector<FileBlock*> files);

// Lowers the count and closes the file when it reaches 0.
void releaseFile(FileBlock& file);

} // namespace vel
