#include "sharing/policy.h"

#include "sharing/transaction.h"

#include <cerrno>
#include <map>

namespace twl::share {
namespace {

LockMode toIo(RegionMode m) {
    switch (m) {
    case RegionMode::Unlock:
        return LockMode::Unlock;
    case RegionMode::Shared:
        return LockMode::Shared;
    case RegionMode::Exclusive:
        break;
    }
    return LockMode::Exclusive;
}

std::map<const EngineFile*, SharingPolicy*>& policies() {
    static std::map<const EngineFile*, SharingPolicy*> m;
    return m;
}

bool g_inUse = false;
std::string g_inUseBy;

} // namespace

bool takeInUseRefusal(std::string* holder) {
    const bool was = g_inUse;
    if (was && holder) *holder = g_inUseBy;
    g_inUse = false;
    g_inUseBy.clear();
    return was;
}

SharingPolicy* SharingPolicy::of(const EngineFile* f) {
    const auto it = policies().find(f);
    return it == policies().end() ? nullptr : it->second;
}

int IoLocker::lock(uint64_t start, uint64_t len, RegionMode mode) {
    return io_.lock(start, len, toIo(mode));
}

int IoLocker::test(uint64_t start, uint64_t len, RegionMode mode) {
    return io_.testLock(start, len, toIo(mode));
}

SharingPolicy::SharingPolicy(uint16_t accessMode, uint32_t slotSeed)
    : mode_(parseAccessMode(accessMode)), seed_(slotSeed) {}

SharingPolicy::~SharingPolicy() {
    close();
}

void SharingPolicy::close() {
    s_.close();
    if (lockIo_) lockFile_.release(*lockIo_);
    lockIo_ = nullptr;
    if (file_) policies().erase(file_);
    file_ = nullptr;
    locker_.reset();
}

void SharingPolicy::ioReplacing(EngineFile& f) {
    if (&f != file_) return;
    // Registered again, now as a writer, on the new handle at the next access.
    // (Holds taken through the old handle are gone with it; a file opened for
    // reading holds shared regions only.)
    s_.close();
    locker_.reset();
    lockIo_ = nullptr; // the lock file stays this station's: taken again through the new one
    mode_.write = true;
}

void SharingPolicy::closing(EngineFile& f) {
    // The file leaves the process: so it does the transaction list.
    TransactionList::instance().forget(&f);
    if (&f == file_) close();
    if (adopted_) delete this; // EngineFile calls nothing of its policy after this
}

Status SharingPolicy::ensureOpen(EngineFile& f) {
    if (s_.isOpen()) return {};
    locker_ = std::make_unique<IoLocker>(f.io());
    Status s = s_.open(locker_.get(), mode_, seed_);
    if (s && s_.unshared()) {
        // No region locks: the lock file keeps every other station out.
        std::string holder;
        s = lockFile_.take(f.io(), &holder);
        if (s) {
            lockIo_ = &f.io();
        } else {
            s_.close();
            if (s.code == kLockBusy) {
                g_inUse = true;
                g_inUseBy = holder;
            }
        }
    }
    if (s) {
        file_ = &f;
        policies()[file_] = this;
    }
    return s;
}

Status SharingPolicy::beginAccess(EngineFile& f, bool writer) {
    // Whether this access reads or writes is the station's mode (every end of
    // access returns to reading, switchToWriter leaves it). `writer` marks an
    // operation that is going to write: outside a transaction it takes the
    // writer region at once instead of a slot it would give up again at its
    // switch. A transaction keeps beginning as a reader: its slot is converted.
    if (Status s = ensureOpen(f); !s) return s;
    if (s_.access() != FileSharing::Access::Idle) return {}; // kept across operations
    const bool direct = writer && s_.mode().write && !TransactionList::instance().covers(&f);
    if (direct) s_.toWriter(false, nullptr); // Idle: the begin below takes the writer
    const Status s = s_.begin();
    if (!s && direct) s_.toReader(); // a refused begin leaves the station reading
    return s;
}

Status SharingPolicy::tryBeginWriter(EngineFile& f) {
    if (Status s = ensureOpen(f); !s) return s;
    if (s_.access() != FileSharing::Access::Idle || TransactionList::instance().covers(&f))
        return kLockBusy;
    return s_.tryWriter();
}

void SharingPolicy::endAccess(EngineFile& f) {
    // A transaction keeps every lock of the files it covers until it ends.
    if (TransactionList::instance().covers(&f)) return;
    s_.end();
}

void SharingPolicy::yieldAccess(EngineFile&) {
    // Also what a transaction keeps: a station that waits for another must
    // not hold the lock that the other needs to go on (and to let it go).
    s_.end();
}

bool SharingPolicy::writeNowIfFree(EngineFile&) {
    return s_.tryWriterNow();
}

void SharingPolicy::doneWritingNow(EngineFile&) {
    s_.backToReading();
}

bool SharingPolicy::shared() const {
    return s_.shared();
}

Status SharingPolicy::lockForHomeWrites(EngineFile&) {
    return s_.lockForHomeWrites();
}

void SharingPolicy::unlockAfterHomeWrites(EngineFile&) {
    s_.unlockForHomeWrites();
}

bool SharingPolicy::mayWrite(EngineFile&) {
    return !s_.shared() || s_.access() == FileSharing::Access::Writing;
}

Status SharingPolicy::switchToWriter(EngineFile& f) {
    if (Status s = ensureOpen(f); !s) return s;
    bool relocked = false;
    const bool inTransaction = TransactionList::instance().covers(&f);
    const bool converts =
        inTransaction && s_.shared() && s_.access() == FileSharing::Access::Reading;
    if (Status s = s_.toWriter(inTransaction, &relocked); !s) return s;
    // A read lock converted in a transaction: the header is read again (one
    // read; the cache stays, nobody wrote meanwhile). The station may have read
    // through the copies of a commit that another one left unfinished past its
    // commit point, which a reader cannot finish; a writer must, before its own
    // commit goes over those copies and leaves their pages old at home.
    if (converts) relocked = true;
    return relocked ? Status(kRelockAccess) : Status();
}

namespace {

class ControlVerdict final : public RecoveryHook {
public:
    bool committed(EngineFile& f, ByteSpan marker) override { return verdict(f, marker) > 0; }
    int verdict(EngineFile& f, ByteSpan marker) override {
        switch (markerVerdict(marker, f.changeCounter(), f.name())) {
        case Verdict::Forward:
            return 1;
        case Verdict::Back:
            return 0;
        case Verdict::Unknown:
            break;
        }
        return -1;
    }
};

} // namespace

RecoveryHook* controlFileVerdict() {
    static ControlVerdict v;
    return &v;
}

} // namespace twl::share
