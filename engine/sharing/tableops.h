// The sharing operations of a table: record holds, table locks, watch and
// transactions, as the entry and the record code call them.
//
// Per table (TableHandle), besides its flags:
//
//   hold:   none --Hold/HoldFor [requestHold]--> requested (TF_HOLD_NEXT,
//           deadline on the monotonic clock) --read [holdForRead]--> held
//           (TF_HELD, region of the record) --Release / next read / Put /
//           Delete / Close [releaseHold]--> none. A read refused with 43 stays
//           requested; the entry repeats it until the deadline (0 s: once).
//   change: Put and Delete of a record this table does not hold lock it for
//           their own duration [ChangeLock]; what they took is released on
//           every path, a hold of this table is released when they succeed.
//   table:  unlocked --LockFile/LockFileFor [lockTable]--> locked (region of
//           the TableId) --UnlockFile / Close [unlockTable]--> unlocked.
//   watch:  Watch --read [watchRead]--> watched (record bytes and a digest of
//           its stored memo chunks) --Put [memosChanged]--> 89 when another
//           station changed the record or any of its memos.
//
// Holds and table locks are registered in the HoldRegistry (holds.h) by table,
// so that two tables of this process on one file exclude each other too.
#pragma once

#include "driver/handle.h"

#include <chrono>

namespace twl {

class StoreFile;
class EngineFile;
class AccessPolicy;
class RecoveryHook;

namespace share {

Status requestHold(TableHandle& h, int seconds);
void releaseHold(TableHandle& h);
// A read with TF_HOLD_NEXT: lock `recno` for this table; 43 when another
// station or table holds it.
Status holdForRead(TableHandle& h, uint32_t recno);
// How much longer a read refused with 43 may be repeated (0: not again).
std::chrono::milliseconds holdTimeLeft(const TableHandle& h);

class ChangeLock {
public:
    // `busy`: the code when another station holds the current record.
    ChangeLock(TableHandle& h, int busy);
    ~ChangeLock();
    Status status() const { return status_; }
    // The change succeeded: the record ends unlocked (a hold included).
    void succeeded() { succeeded_ = true; }

private:
    TableHandle& h_;
    uint32_t rec_;
    Status status_;
    bool temporary_ = false;
    bool succeeded_ = false;
};

Status lockTable(TableHandle& h, int seconds);
void unlockTable(TableHandle& h);

void watchRead(TableHandle& h, uint32_t recno);
bool memosChanged(TableHandle& h);

// Close, and every path that frees the handle: nothing of this table stays locked.
void releaseAllOf(TableHandle& h);

// A transaction covers every file its tables work on, streamed changes of
// other tables of those files included (pages and commits are per file).
// BeginTransaction first commits what a stream left uncommitted in the table's
// file, so that only changes made during the transaction go with it. When a
// Rollback drops changes of a file, every table streaming into that file
// hears it once, at its next operation or at its EndStream, as error 56
// (TWL_EINTRANS: streamed changes rolled back with a transaction); when a
// failed Commit drops them, as the commit's error.
Status beginTransaction(TableHandle& h);
Status commitTransaction(TableHandle& h);
Status rollbackTransaction(TableHandle& h);
// An operation of the transaction failed and could not take back its own
// changes: the Commit drops everything and fails with `code`.
void failTransaction(int code);
// Whether a transaction of this process holds the file (no commit, no end of
// access for any table on it until the transaction ends).
bool coveredByTransaction(StoreFile* f);

// The open options a physical file gets: sharing by region locks for the open
// mode, and the recovery verdict. `adopt` must be called with the opened file
// (or null when the open failed).
struct FileSharingSetup {
    explicit FileSharingSetup(uint16_t mode);
    ~FileSharingSetup();
    AccessPolicy* policy();
    RecoveryHook* recovery();
    void adopt(EngineFile* f);

private:
    class SharingPolicy* policy_;
    FileSharingSetup(const FileSharingSetup&) = delete;
};

// True when the file's folder gives no region locks (opened for this station alone).
bool unsharedFile(StoreFile* f);
// True when another station, or another table of this process, has the file open.
bool fileOpenElsewhere(StoreFile* f);

} // namespace share
} // namespace twl
