#include "sharing/access.h"

#include "sharing/wait.h"

#include <atomic>
#include <cerrno>

namespace twl::share {
namespace {

std::atomic<long long> g_accessWaitMs{5000};

// Registration of an open mode can lose a race with another station's (each
// sets its lock, then tests the other's): retry that briefly before refusing.
constexpr std::chrono::milliseconds kRegisterRetry{60};

// Access locks are held for one operation and its commit (about a millisecond
// on a disk) and are released at an unforeseeable moment: a waiter asleep then
// leaves the lock idle, and a reader that sleeps long keeps missing the short
// moments when no writer holds or waits for the region (writers that come one
// after the other starve it). Every access wait sleeps 20 us at first and
// never more than 200 us at a time.
Backoff accessBackoff() {
    return Backoff(accessWait(), std::chrono::microseconds(20), std::chrono::microseconds(200));
}

} // namespace

std::chrono::milliseconds accessWait() {
    return std::chrono::milliseconds(g_accessWaitMs.load());
}
void setAccessWait(std::chrono::milliseconds ms) {
    g_accessWaitMs = ms.count();
}

OpenMode parseAccessMode(uint16_t mode) {
    OpenMode m;
    m.write = (mode & 0x03) != 0;
    switch (mode & 0x70) {
    case 0x10:
    case 0x30:
        m.share = ShareMode::DenyAll;
        break;
    case 0x20:
        m.share = ShareMode::DenyWrite;
        break;
    default:
        m.share = ShareMode::DenyNone;
        break; // 0x00 compatibility, 0x40 deny none
    }
    return m;
}

Status FileSharing::open(Locker* locker, OpenMode mode, uint32_t slotSeed) {
    locker_ = locker;
    mode_ = mode;
    // A read-only descriptor can hold shared locks only (see the header).
    if (!mode_.write && mode_.share == ShareMode::DenyAll) mode_.share = ShareMode::DenyWrite;
    slot_ = slotSeed % kReaderSlots;
    access_ = Access::Idle;
    // Every station starts reading, writers too: the open's first access only
    // checks the header (and reads through an interrupted commit); the first
    // writing operation switches. An open thus never waits for the writer region.
    readerMode_ = true;
    unshared_ = false;
    const Status s = registerMode();
    if (!s) {
        close();
        return s;
    }
    shared_ = !unshared_ && mode_.share == ShareMode::DenyNone;
    return s;
}

Status FileSharing::registerMode() {
    Backoff retry(kRegisterRetry);
    for (;;) {
        int rc = 0;
        int tested = 0;
        if (mode_.share == ShareMode::DenyAll) {
            rc = locker_->lock(kOpenAny, 1, RegionMode::Exclusive);
        } else {
            rc = locker_->lock(kOpenAny, 1, RegionMode::Shared);
            if (rc == 0 && mode_.share == ShareMode::DenyWrite)
                rc = locker_->lock(kDenyWrite, 1, RegionMode::Shared);
            if (rc == 0 && mode_.write) rc = locker_->lock(kOpenWrite, 1, RegionMode::Shared);
            // Set ours first, then look for theirs: of two racing stations at
            // least one sees the other.
            if (rc == 0 && mode_.share == ShareMode::DenyWrite)
                tested = locker_->test(kOpenWrite, 1, RegionMode::Exclusive);
            else if (rc == 0 && mode_.write)
                tested = locker_->test(kDenyWrite, 1, RegionMode::Exclusive);
            // An I/O layer that cannot test leaves only the later opener's test.
            if (tested == ENOTSUP) tested = 0;
            if (rc == 0) rc = tested;
        }
        if (rc == 0) return {};
        unlock(kShareBase, 8);
        if (rc == ENOTSUP) {
            // No region locks on this file system: this station alone.
            unshared_ = true;
            return {};
        }
        if (rc != EAGAIN) return TWL_EACCESS;
        // Deny all is never a race: its one lock is atomic.
        if (mode_.share == ShareMode::DenyAll || !retry.next()) return kLockBusy;
    }
}

void FileSharing::close() {
    if (!locker_) return;
    if (!unshared_) {
        locker_->lock(kWriterStart, kWriterLen, RegionMode::Unlock);
        locker_->lock(kShareBase, 8, RegionMode::Unlock);
    }
    locker_ = nullptr;
    access_ = Access::Idle;
    shared_ = unshared_ = homeLocked_ = borrowed_ = false;
    readerMode_ = true;
}

Status FileSharing::wait(uint64_t start, uint64_t len, RegionMode mode) {
    Backoff backoff = accessBackoff();
    for (;;) {
        const int rc = locker_->lock(start, len, mode);
        if (rc == 0) return {};
        if (rc != EAGAIN) return TWL_EACCESS;
        if (!backoff.next()) return kLockBusy;
    }
}

void FileSharing::unlock(uint64_t start, uint64_t len) {
    locker_->lock(start, len, RegionMode::Unlock);
}

Status FileSharing::takeSlot() {
    Backoff backoff = accessBackoff();
    for (;;) {
        // The slot first, then a look at the turnstile instead of passing it:
        // two lock calls per read (slot, its release) and one test, where
        // taking and releasing the turnstile cost two more. A writer that
        // closed the turnstile before our test sees us go; one that closes it
        // after finds our slot taken and waits for it, as it would for a
        // reader that had passed the turnstile just before.
        int rc = locker_->lock(kLockBase + slot_, 1, RegionMode::Shared);
        if (rc == EAGAIN) {
            // Our slot is refused: a writer (it covers every slot, so the
            // next one is refused too), or a station that holds that slot
            // alone; then the neighbouring slot is ours.
            const uint32_t next = (slot_ + 1) % kReaderSlots;
            rc = locker_->lock(kLockBase + next, 1, RegionMode::Shared);
            if (rc == 0) slot_ = next;
        }
        if (rc == 0) {
            // The turnstile is closed while a writer waits for the slots to empty.
            rc = locker_->test(kTurnstile, 1, RegionMode::Shared);
            if (rc == ENOTSUP) {
                // An I/O layer that cannot test: pass the turnstile instead.
                rc = locker_->lock(kTurnstile, 1, RegionMode::Shared);
                if (rc == 0) unlock(kTurnstile, 1);
            }
            if (rc == 0) return {};
            unlock(kLockBase + slot_, 1);
        }
        if (rc != EAGAIN) return TWL_EACCESS;
        if (!backoff.next()) return kLockBusy;
    }
}

Status FileSharing::acquireWriter(bool upgrading) {
    if (upgrading) {
        const int rc = locker_->lock(kWriterIntent, 1, RegionMode::Exclusive);
        if (rc == EAGAIN) return kLockBusy; // the other upgrader waits for our slot
        if (rc != 0) return TWL_EACCESS;
    } else if (Status s = waitForIntent(); !s) {
        return s;
    }
    Status s = wait(kTurnstile, 1, RegionMode::Exclusive);
    if (s) s = wait(kWriterStart, kWriterLen, RegionMode::Exclusive);
    unlock(kTurnstile, 1);
    unlock(kWriterIntent, 1);
    return s;
}

Status FileSharing::waitForIntent() {
    // Only when nobody waits may a station take the intent at once; else it
    // queues with the others (a writer coming straight back would otherwise
    // win every race against the ones asleep, and starve them).
    const int waiting = locker_->test(kWriterQueue, 1, RegionMode::Exclusive);
    if (waiting != EAGAIN || accessWait().count() <= 0) {
        const int rc = locker_->lock(kWriterIntent, 1, RegionMode::Exclusive);
        if (rc == 0) return {};
        if (rc != EAGAIN) return TWL_EACCESS;
    }
    const bool queued = locker_->lock(kWriterQueue, 1, RegionMode::Shared) == 0;
    Backoff backoff = accessBackoff();
    Status s = kLockBusy;
    while (backoff.next()) {
        const int rc = locker_->lock(kWriterIntent, 1, RegionMode::Exclusive);
        if (rc == EAGAIN) continue;
        s = rc == 0 ? Status() : Status(TWL_EACCESS);
        break;
    }
    if (queued) unlock(kWriterQueue, 1);
    return s;
}

Status FileSharing::begin() {
    TWL_CHECK(locker_ && access_ == Access::Idle);
    if (!shared_) {
        access_ = readerMode_ ? Access::Reading : Access::Writing;
        return {};
    }
    const Status s = readerMode_ ? takeSlot() : acquireWriter(false);
    if (s) access_ = readerMode_ ? Access::Reading : Access::Writing;
    return s;
}

Status FileSharing::tryWriter() {
    TWL_CHECK(locker_ && access_ == Access::Idle);
    if (!mode_.write) return kLockBusy;
    if (shared_) {
        // A station in the writers' queue goes first.
        if (locker_->test(kWriterQueue, 1, RegionMode::Exclusive) == EAGAIN) return kLockBusy;
        if (locker_->lock(kWriterIntent, 1, RegionMode::Exclusive) != 0) return kLockBusy;
        const int rc = locker_->lock(kWriterStart, kWriterLen, RegionMode::Exclusive);
        unlock(kWriterIntent, 1);
        if (rc != 0) return kLockBusy;
    }
    readerMode_ = false;
    access_ = Access::Writing;
    return {};
}

void FileSharing::end() {
    if (shared_ && access_ == Access::Reading) unlock(kLockBase + slot_, 1);
    if (shared_ && access_ == Access::Writing) unlock(kWriterStart, kWriterLen);
    access_ = Access::Idle;
    readerMode_ = true;
    borrowed_ = false;
}

Status FileSharing::toWriter(bool inTransaction, bool* relocked) {
    TWL_CHECK(locker_ && mode_.write);
    if (relocked) *relocked = false;
    if (access_ == Access::Writing) return {};
    if (access_ == Access::Idle || !shared_) {
        readerMode_ = false;
        if (access_ == Access::Reading) access_ = Access::Writing;
        return {};
    }
    if (inTransaction) {
        // Convert the slot into the writer region without letting go of it.
        const Status s = acquireWriter(true);
        if (!s) return s;
        readerMode_ = false;
        access_ = Access::Writing;
        return {};
    }
    end();
    readerMode_ = false;
    if (relocked) *relocked = true;
    return {};
}

void FileSharing::toReader() {
    end();
}

bool FileSharing::tryWriterNow() {
    if (!shared_ || !mode_.write || access_ != Access::Reading) return false;
    // Our own slot lies inside the region: the same open converts it.
    if (locker_->lock(kWriterStart, kWriterLen, RegionMode::Exclusive) != 0) return false;
    access_ = Access::Writing;
    borrowed_ = true;
    return true;
}

void FileSharing::backToReading() {
    if (!borrowed_) return;
    borrowed_ = false;
    // The slot's byte turns shared in place (never unlocked in between), then
    // the rest of the region goes.
    locker_->lock(kLockBase + slot_, 1, RegionMode::Shared);
    if (slot_ > 0) unlock(kWriterStart, slot_);
    if (slot_ + 1 < kReaderSlots) unlock(kLockBase + slot_ + 1, kReaderSlots - slot_ - 1);
    access_ = Access::Reading;
}

Status FileSharing::lockForHomeWrites() {
    if (unshared_ || mode_.share != ShareMode::DenyWrite || !mode_.write || homeLocked_) return {};
    const Status s = acquireWriter(false);
    if (s) homeLocked_ = true;
    return s;
}

void FileSharing::unlockForHomeWrites() {
    if (!homeLocked_) return;
    unlock(kWriterStart, kWriterLen);
    homeLocked_ = false;
}

} // namespace twl::share
