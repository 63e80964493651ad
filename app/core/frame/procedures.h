// The window procedures the frame opens, by name. A procedure whose window is
// not built yet has no entry point: its menu items and toolbar buttons are
// shown disabled. Building a window means filling in its one entry here.
#pragma once

#include <qcoro/qcorotask.h>

namespace vel {

using Procedure = QCoro::Task<> (*)();

// The procedure of that name, or null while it is not built.
Procedure findProcedure(const char* name);

// Tests: findProcedure(name) answers `proc` from now on (a stand-in for a window
// another part of the program provides); a null `proc` gives the real one back.
void replaceProcedure(const char* name, Procedure proc);

} // namespace vel
