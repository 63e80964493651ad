// Whole-table operations on a closed table: CopyFile, Rename, Remove, and the
// import of a table's definition ("IMPORTFILE").
//
// Sound forms of the original rules:
// - CopyFile onto itself (same physical file and table) fails with 5 instead
//   of deleting the table it would copy.
// - Rename copies into the target and commits it before anything of the
//   source is deleted: a failed target commit leaves the source whole (a crash
//   in between leaves both, never neither).
// - A whole-file move never replaces an existing file (renameat2 with
//   RENAME_NOREPLACE; 5 when the target exists), and moves no file that another
//   station has open (32). New and moved names are made durable with an fsync
//   of their folder.
// - Remove deletes the file only when no other station (and no other table of
//   this process) has it open (32); a table of a file with other tables is
//   removed with its records only.
#pragma once

#include "driver/handle.h"

#include <string>

namespace twl::cmd {

Status copyTable(TableHandle& h, const std::string& newName);
Status renameTable(TableHandle& h, const std::string& newName);
Status removeTable(TableHandle& h);

// "IMPORTFILE": lets the user pick the file (host importPickFile) when the
// FileBlock names none, and the table (host importPickItem) when the file holds
// several; then builds the handle's field, memo and key tables from the stored
// definition. Errors: 37 (cancelled, not found), 45, 8, 81, 2, 36.
Status importFile(TableHandle& h);

// Renames `from` to `to` without replacing `to`, then syncs both folders.
// 0, 5 (target exists / refused), 2 (source missing).
int moveNoReplace(const std::string& from, const std::string& to);

} // namespace twl::cmd
