// The dBase III driver of the runtime's driver table ("DBASE3"): writes the
// files whose FileBlock names it, through shapelib's DBF functions.
//
// A FileBlock's field descriptor stream gives the columns: a STRING(n) field
// becomes a character field of width n, a field of the date type (code 4, a
// standard day number in 4 bytes) a date field ("YYYYMMDD", blank for 0).
// Column names are the field names without their prefix ("ACT1:NAME" ->
// "NAME", at most 10 characters). Text is written as the record holds it,
// Windows-1252, and the header's language-driver byte says so (3). Names
// without an extension get ".dbf"; relative names are taken from the current
// folder, as the engine's files are.
//
// States of one FileBlock (the handle is the driver's own):
//
//   Closed --Create-->          Prepared: an empty file with the columns is
//                               written under a temporary name beside the
//                               target (".NAME.dbf.XXXXXX"); the target is not
//                               touched
//   Prepared --Open-->          Writing the temporary file
//   Closed --Open-->            Writing the target itself, when it exists and
//                               has the stream's columns (else 2 or 47)
//   Writing --Append, Add-->    Writing; a failed write is kept and reported
//                               by this and every later call until Close
//   Writing --BeginStream, EndStream--> Writing (EndStream writes the buffer
//                               out and reports a failure)
//   Writing temporary --Close--> Closed: written out, synced and renamed onto
//                               the target; after any failure (or when that
//                               fails) the temporary file is removed instead
//                               and Close reports the error, so a target is
//                               either the old one or a complete new one
//   Writing, Prepared --Rollback--> Closed: the file is given up; a temporary
//                               file is removed, the target stays as it was
//   Closed, Prepared --Remove--> Closed: target and temporary file removed
//                               (2 when there was no target)
//
// Errors: 37 not open, 52 already open, 2 no such file, 47 columns that do
// not fit a dBase III file or differ from the file's, 79 a field type other
// than text and date, 80 an operation the driver does not offer; a failure of
// the operating system is 90 with the errno as the driver's code and its text.
#pragma once

#include "twl/tarnwell.h"

#include <cstdint>

namespace vel::rt {

int32_t DBASE3(uint16_t op, FileBlock* fb, const TwlArg* args, TwlText* textOut);

// Registers DBASE3 under kDBaseDriverName.
void installDBaseDriver();

} // namespace vel::rt
