// Referential integrity: the one way a master record is changed or deleted.
//
// Each routine runs inside one transaction over the file and the files that
// refer to it, so a failure anywhere leaves every file as it was. A form hands
// in its own copy of the record (never the shared buffer, which any other
// window may have read into meanwhile); the check for a record changed by
// another station compares the record as stored now, read inside the
// transaction, with the form's copy as read when the form opened.
//
// Result: code 0 done, 1 failed. The routines show messages 13, 15, 17, 34
// and 35 themselves; a duplicate key (error 40) is left to the form, which
// names its key in message 24.
#pragma once

#include "core/lists/rules.h"
#include "twl/tarnwell.h"

#include <cstdint>
#include <qcoro/qcorotask.h>
#include <string>
#include <vector>

namespace vel::ri {

using lists::RecordCopy;

// A form's own record: what it will write, what it read, and where.
struct EditedRecord {
    FileBlock* file = nullptr;
    RecordCopy record;        // the record as the form holds it now
    RecordCopy asRead;        // as read when the form opened (what "changed" compares with)
    int32_t recordNumber = 0; // 0: not stored (yet)
    std::string savedKey;     // the key field's text as read
};

// The record buffer and memos of a file, copied out and back.
RecordCopy capture(const FileBlock& f);
void restore(FileBlock& f, const RecordCopy& copy);
// A form opening on the record now in the buffer (read through its position).
EditedRecord editCurrent(FileBlock& f);
// A form opening to insert: the buffer and memos cleared.
EditedRecord editNew(FileBlock& f);

struct RiResult {
    int code = 0;  // 0 done, 1 failed
    int error = 0; // what failed it: 40 duplicate, 89 changed by another station, ...
    // After error 89: the record as another station left it (empty when it
    // was deleted), for the form to merge its changes into.
    RecordCopy stored;
    bool storedExists = false;
    // Another station deleted the record meanwhile (message 37 was shown):
    // nothing was written, and a retry would only fail again.
    bool recordGone = false;
    // Resources: whether the "ALL" group list held (or now holds) the resource.
    bool allInStep = true;
};

// Write the form's changed record (cascading a changed key) / delete it
// (with its dependants). Files: CLIENT, GROUP, RESOURCES, DURLIST,
// ROUTINEACT, SPECIAL, USERPREF; RIDelete also ACTIVITY. RIUpdate of a record
// that is not stored (any more) writes nothing: recordGone, message 37. A
// transaction file that another station keeps locked, when the user gives up
// waiting for it (message 31), fails the routine with error 32.
QCoro::Task<RiResult> RIUpdate(EditedRecord& rec);
QCoro::Task<RiResult> RIDelete(EditedRecord& rec);

// Add the resources (short names) to the group the form edits, in one
// transaction with the check that the group is still stored under its saved
// name: when another station deleted it, nothing is added (recordGone,
// message 37); renamed it, nothing is added (error 89, message 15). A member
// already there, or one that cannot be added, is skipped.
QCoro::Task<RiResult> RIAddMembers(EditedRecord& group, std::vector<std::string> resources);

// Add a new record from the form (no transaction but for resources, whose
// "ALL" membership is added with them, and whose short names must differ from
// every other one ignoring letter case).
QCoro::Task<RiResult> RIAdd(EditedRecord& rec);

// After error 89: take the other station's record as the new base and keep
// the form's own changes on top, so that a retry neither fails for ever nor
// silently overwrites the other change. Nothing to merge with when the record
// was deleted (recordGone): the form is left as it was.
void mergeAfterConflict(EditedRecord& rec, const RiResult& conflict);

// After recordGone: the form's values become a new record, which only an
// RIAdd (a deliberate Add of the user) stores.
void asNewRecord(EditedRecord& rec);

// A file's buffer emptied as a new record: text blank, numbers 0; memos blank.
void clearBuffer(FileBlock& f);
void clearMemos(FileBlock& f);

// The file's label ("CLIENT").
const char* fileLabel(const FileBlock& f);

// The text of the first field of the file's key (the saved key value).
std::string keyText(const FileBlock& f);

} // namespace vel::ri
