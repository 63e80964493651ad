// The sharing layer behind EngineFile's access seam: region locks on the
// file's own I/O object (so test I/O sees them too), the open mode
// registered at the first access, and the switch to writer that keeps a
// transaction's read lock (access.h has the state machine).
#pragma once

#include "file/engine_file.h"
#include "sharing/access.h"
#include "sharing/lockfile.h"

#include <memory>

namespace twl::share {

// Region locks through an Io.
class IoLocker final : public Locker {
public:
    explicit IoLocker(Io& io) : io_(io) {}
    int lock(uint64_t start, uint64_t len, RegionMode mode) override;
    int test(uint64_t start, uint64_t len, RegionMode mode) override;

private:
    Io& io_;
};

class SharingPolicy final : public AccessPolicy {
public:
    // `accessMode`: the DOS open-mode byte of the opener.
    explicit SharingPolicy(uint16_t accessMode, uint32_t slotSeed = 0);
    ~SharingPolicy() override;

    Status beginAccess(EngineFile& f, bool writer) override;
    // The writer region when it is free at once (nobody reads, writes or
    // waits to write), outside transactions; else 32.
    Status tryBeginWriter(EngineFile& f) override;
    void endAccess(EngineFile& f) override;
    bool shared() const override;
    Status lockForHomeWrites(EngineFile& f) override;
    void unlockAfterHomeWrites(EngineFile& f) override;
    bool mayWrite(EngineFile& f) override;
    void closing(EngineFile& f) override;
    void ioReplacing(EngineFile& f) override;
    void yieldAccess(EngineFile& f) override;
    bool writeNowIfFree(EngineFile& f) override;
    void doneWritingNow(EngineFile& f) override;

    // Writing operations switch first. Inside a transaction that covers the
    // file a held read lock is converted, never dropped (32 when that would
    // deadlock with another station's switch, or the wait expires); then
    // kRelockAccess has EngineFile read the header again (the cache stays)
    // and finish a commit it was reading through. Outside one the read lock
    // is given up: kRelockAccess tells EngineFile to begin access again, as
    // a writer.
    Status switchToWriter(EngineFile& f) override;

    // No region locks on this file system: the file is this station's alone,
    // kept so by its lock file (lockfile.h).
    bool unshared() const { return s_.unshared(); }
    FileSharing& sharing() { return s_; }
    Locker* locker() { return locker_.get(); }
    // Drops every lock (before the file's Io goes away).
    void close();

    // The file owns this policy from now on: it goes with the file.
    void adopt() { adopted_ = true; }

    // The policy serving `f` once it has begun access (null before, or for
    // files without one). Transactions end the access they kept through it.
    static SharingPolicy* of(const EngineFile* f);

private:
    Status ensureOpen(EngineFile& f);
    const EngineFile* file_ = nullptr;
    bool adopted_ = false;

    OpenMode mode_;
    uint32_t seed_;
    std::unique_ptr<IoLocker> locker_;
    FileSharing s_;
    StationLockFile lockFile_;
    Io* lockIo_ = nullptr; // the Io the lock file was taken through, while it lives
};

// Whether an open was refused since the last call because another station's
// lock file (a folder without region locks) names the file; `*holder` says
// who. Cleared by asking.
bool takeInUseRefusal(std::string* holder);

// The recovery verdict from the control file (transaction.h), for every
// engine file the engine opens.
RecoveryHook* controlFileVerdict();

} // namespace twl::share
