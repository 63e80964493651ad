// How one station shares one physical engine file with the others: the open
// mode it registered, and the access lock it holds around each operation.
//
// Open modes (open / close). DOS sharing modes do not exist in open(2), so
// each is a set of one-byte locks (regions.h) that every station registers for
// as long as it has the file open, and tests against the others':
//
//   deny none / compat : Shared kOpenAny; with write access Shared kOpenWrite,
//                        then refused while another open holds kDenyWrite
//   deny write         : Shared kOpenAny and kDenyWrite, then refused while
//                        another open holds kOpenWrite (with write access of
//                        its own it also shares kOpenWrite)
//   deny all / read    : Exclusive kOpenAny (refused while anyone has the file
//                        open; every other open is refused while it is held).
//                        A read-only descriptor cannot hold an exclusive lock:
//                        there deny all is served as deny write.
//
// Each station first sets its own lock and then tests for the others', so two
// that race can both be refused (a short retry follows) but never both admitted.
// A refused open fails with 32 (sharing violation).
//
// When the first lock call reports that the file system has no region locks,
// the file is opened for this station alone (no further locks, `unshared()`
// true): the policy (policy.h) then keeps every other station out with a lock
// file beside the data file (lockfile.h), and the caller tells the user that
// the folder cannot be shared.
//
// Every open starts in reader mode, writers included (the first access of an
// open only checks the header), so that opening never waits for the writer.
//
// Access states (shared files only; deny-write and deny-all opens need no
// per-operation locks because nobody else writes, and an unshared open has no
// locks at all):
//
//   Idle    --begin, reader mode-->   Reading  [begin: share slot s, then find the
//                                               turnstile open (else give the slot back)]
//   Idle    --begin, writer mode-->   Writing  [begin -> acquireWriter]
//   Reading --toWriter, no txn-->     Writing  [toWriter: release the slot, acquireWriter;
//                                               reports that the lock was dropped]
//   Reading --toWriter, in txn-->     Writing  [toWriter -> upgrade: the slot is kept
//                                               until the writer region replaces it]
//   Idle    --toWriter-->             Idle     [toWriter: the next begin takes the writer;
//                                               a writing operation outside a
//                                               transaction does this before its
//                                               begin: no slot, one header read]
//   Reading/Writing --end-->          Idle     [end: unlock, back to reader mode]
//   Writing --a build's batch commit--> Writing [no end: a key build stays the
//                                               writer from its start to its end]
//   Reading --recovery, nobody else--> Writing [tryWriterNow: the writer region
//                                               without waiting, to finish an
//                                               interrupted commit at once]
//   Writing --recovery done-->        Reading  [backToReading: slot byte shared
//                                               again, the rest unlocked]
//   Reading/Writing --yield-->        Idle     [end, also for a transaction or a
//                                               stream, when nothing is uncommitted:
//                                               a station that waits for a hold or
//                                               a table lock gives the lock back]
//
// acquireWriter: Exclusive kWriterIntent (wait; while others wait for it, in
// line with them: share kWriterQueue and poll, never take it first), Exclusive kTurnstile (wait:
// readers pass it only briefly; holding it keeps new readers out so that the
// writer is not starved), Exclusive writer region (wait for the slots to
// empty), then release turnstile and intent.
//
// upgrade (a transaction that holds slot s needs to write): as acquireWriter,
// except that kWriterIntent is tried once. If another station holds it, that
// station waits for every slot, ours included, while we would wait for it:
// instead of that deadlock the call fails with 32 at once and the caller's
// transaction must roll back. A failed upgrade keeps the slot.
//
// Every wait is a bounded back-off (wait.h) of at most `accessWait()`; when it
// expires the operation fails with 32. Access waits sleep 20 us at first and
// never more than 200 us at a time: locks are released at unforeseeable
// moments, and a waiter asleep then leaves the region idle (writers) or misses
// the short moment between two writers (readers, which then starve). Cycles across two files (each station
// writing one file and reading the other inside transactions) end that way.
#pragma once

#include "driver/common.h"
#include "sharing/regions.h"

#include <chrono>
#include <cstdint>

namespace twl::share {

enum class ShareMode { DenyNone, DenyWrite, DenyAll };

struct OpenMode {
    bool write = false; // access bits 1 or 2
    ShareMode share = ShareMode::DenyNone;
};

// The DOS open-mode byte of Open / Share (engine bits 0x100/0x200 ignored).
// Deny read (0x30) is served as deny all: every station of ours reads.
OpenMode parseAccessMode(uint16_t mode);

// The longest any single wait for an access lock lasts (default 5 s).
std::chrono::milliseconds accessWait();
void setAccessWait(std::chrono::milliseconds ms);

// Error when a lock wait expires, or when a transaction's switch to writer
// would deadlock with another station's.
constexpr int kLockBusy = TWL_ELOCKED; // 32

class FileSharing {
public:
    enum class Access { Idle, Reading, Writing };

    // Registers the open mode on `locker` (kept, not owned; it must outlive
    // this object or see close() first). 0, 32 (refused by another station's
    // mode), or 5 for an unexpected lock error.
    Status open(Locker* locker, OpenMode mode, uint32_t slotSeed);
    // Drops every lock of this station on the file (access, open mode).
    void close();

    Status begin();
    void end();
    // Idle -> Writing without any wait: refused with 32 when another station
    // holds a slot or the writer region, or waits for it. A read-only open
    // cannot write: 32 too.
    Status tryWriter();
    // `inTransaction`: the read lock of this access must not be dropped.
    // `*relocked` is set when the lock was given up and taken again (the
    // caller must read the header again: others may have written meanwhile).
    Status toWriter(bool inTransaction, bool* relocked);
    // Leave any access and enter reader mode.
    void toReader();
    // Reading, with write access: the writer region at once if nobody else
    // reads or writes (true), for as long as backToReading() waits. The slot
    // is kept throughout: the way back turns its byte shared again first.
    bool tryWriterNow();
    void backToReading();

    // Deny-write opens take the writer region only to write pages home
    // (commit phase 2, roll forward), so that readers are kept out meanwhile.
    Status lockForHomeWrites();
    void unlockForHomeWrites();

    Access access() const { return access_; }
    bool readerMode() const { return readerMode_; }
    bool isOpen() const { return locker_ != nullptr; }
    bool shared() const { return shared_; }     // access locks are taken
    bool unshared() const { return unshared_; } // no region locks: this station alone
    bool exclusive() const { return mode_.share != ShareMode::DenyNone; }
    const OpenMode& mode() const { return mode_; }
    uint32_t slot() const { return slot_; }
    Locker* locker() const { return locker_; }

private:
    Status registerMode();
    Status takeSlot();
    Status acquireWriter(bool upgrading);
    Status waitForIntent();
    Status wait(uint64_t start, uint64_t len, RegionMode mode);
    void unlock(uint64_t start, uint64_t len);

    Locker* locker_ = nullptr;
    OpenMode mode_;
    Access access_ = Access::Idle;
    bool readerMode_ = true;
    bool shared_ = false;
    bool unshared_ = false;
    bool homeLocked_ = false;
    bool borrowed_ = false; // tryWriterNow() holds the writer region
    uint32_t slot_ = 0;
};

} // namespace twl::share
