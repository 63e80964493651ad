// The window procedures the frame opens, by name. A procedure whose window is
// not built yet has no entry point: its menu items and toolbar buttons are
// shown disabled, and windows that start it by name keep that action off.
// Building a window means filling in its one entry here.
#pragma once

#include <qcoro/qcorotask.h>

namespace vel {

using Procedure = QCoro::Task<> (*)();

// The procedure of that name, or null while it is not built.
Procedure findProcedure(const char* name);

// Puts `procedure` (null: "not built") in place of the table's entry of that
// name until clearProcedureOverrides(): tests stand in a small procedure for a
// window another part of the program provides, or take one away.
void overrideProcedure(const char* name, Procedure procedure);
void clearProcedureOverrides();

} // namespace vel
