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

} // namespace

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
    if (file_) policies().erase(file_);
    file_ = nullptr;
}

Status SharingPolicy::ensureOpen(EngineFile& f) {
    if (s_.isOpen()) return {};
    locker_ = std::make_unique<IoLocker>(f.io());
    const Status s = s_.open(locker_.get(), mode_, seed_);
    if (s) {
        file_ = &f;
        policies()[file_] = this;
    }
    return s;
}

Status SharingPolicy::beginAccess(EngineFile& f, bool writer) {
    if (Status s = ensureOpen(f); !s) return s;
    if (s_.access() != FileSharing::Access::Idle) {
        // Kept across operations (transaction, stream): a writer is asked
        // for only through switchToWriter, which converts the lock.
        if (writer && s_.access() == FileSharing::Access::Reading)
            return switchToWriter(f, nullptr);
        return {};
    }
    if (writer && s_.readerMode()) {
        bool relocked = false;
        if (Status s = s_.toWriter(false, &relocked); !s) return s;
    }
    return s_.begin();
}

void SharingPolicy::endAccess(EngineFile& f) {
    // A transaction keeps every lock of the files it covers until it ends.
    if (TransactionList::instance().covers(&f)) return;
    s_.end();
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

Status SharingPolicy::switchToWriter(EngineFile& f, bool* relocked) {
    if (Status s = ensureOpen(f); !s) return s;
    return s_.toWriter(TransactionList::instance().covers(&f), relocked);
}

} // namespace twl::share
