// The six master files the frame keeps open for its whole life: CLIENT,
// DURLIST, GROUP, RESOURCES, USERPREF and WEEKDAY, in this order.
#pragma once

#include "twl/tarnwell.h"

#include <qcoro/qcorotask.h>

namespace vel {

// Opens each in order through useFile (CheckOpen halts on a file that cannot
// be opened or created). False, with none of them open, when the user gave up
// waiting for one that another station keeps locked.
QCoro::Task<bool> openMasterFiles();

// Releases each in the same order, closing those whose count reaches 0.
void releaseMasterFiles();

// How much of the file's use count is the frame's: 1 for each of the six
// while the frame has them open, else 0.
int frameShareOf(const FileBlock& file);

} // namespace vel
