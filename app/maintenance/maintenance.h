// The two maintenance commands of the File menu.
#pragma once

#include <qcoro/qcorotask.h>

namespace vel {

// Copies seven files into dBase III files in the data folder and says what it wrote.
QCoro::Task<> DBASEEXPORT();
// Rebuilds the keys of eight files and says which it could not rebuild, and why.
QCoro::Task<> REBUILDKEYS();

} // namespace vel
