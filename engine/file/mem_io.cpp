// The memory I/O of the tests: a store that outlives its openers, with the
// faults of io.h (failed or lost writes, failed flushes, power loss).
#include "file/io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <random>

namespace twl {

// Serves file I/O from a byte vector in a shared store, so the content remains when an opener goes
// away. Writes and truncations change the visible bytes at once and are also logged; a flush
// copies the visible bytes to the durable image and empties the log. A power loss rebuilds the
// content from that image plus whatever part of the log the chosen mode lets through. Faults are
// set by call number, and their counters are shared by all openers of one store.
class MemIo final : public Io {
public:
    explicit MemIo(std::shared_ptr<MemStore> s) : s_(std::move(s)) {}

    bool read(uint64_t pos, void* buf, size_t n, size_t* got) override {
        const auto& b = s_->bytes;
        // A read at or past the end gives zero bytes and still succeeds, so callers must look at
        // the count.
        size_t have = pos >= b.size() ? 0 : std::min<size_t>(n, b.size() - pos);
        if (have) std::memcpy(buf, b.data() + pos, have);
        *got = have;
        return true;
    }

    int write(uint64_t pos, const void* buf, size_t n) override {
        MemStore& s = *s_;
        ++s.writes;
        if (s.stopped_) return 0;
        // From this write on, everything is lost while success is reported. The test comes before
        // the failing one, so a stopped store no longer returns EIO.
        if (s.stopAtWrite && s.writes >= s.stopAtWrite) {
            s.stopped_ = true;
            return 0;
        }
        // Only this one write fails; the next one goes through, since the counter has moved on.
        if (s.failWriteAt && s.writes == s.failWriteAt) {
            const auto* b = static_cast<const uint8_t*>(buf);
            s.failedWriteZeros = std::all_of(b, b + n, [](uint8_t c) { return c == 0; });
            return EIO;
        }
        // Memory first, then the change: out of memory is a write that
        // failed and changed nothing, as the system's write would report it.
        const auto* p = static_cast<const uint8_t*>(buf);
        std::vector<uint8_t> copy;
        try {
            copy.assign(p, p + n);
            // Reserving here keeps the push_back below from throwing once the bytes have changed.
            s.log_.reserve(s.log_.size() + 1);
            if (s.bytes.size() < pos + n) s.bytes.resize(pos + n, 0);
        } catch (const std::bad_alloc&) {
            return ENOMEM;
        }
        std::memcpy(s.bytes.data() + pos, buf, n);
        s.log_.push_back({pos, std::move(copy), false});
        return 0;
    }

    int flush() override {
        MemStore& s = *s_;
        ++s.flushes;
        if (s.stopped_) return 0;
        if (s.stopAtFlush && s.flushes >= s.stopAtFlush) {
            s.stopped_ = true;
            return 0;
        }
        if (s.failFlushAt && s.flushes == s.failFlushAt) return EIO;
        try {
            // When the copy runs out of memory, the log has not been cleared yet and its changes
            // stay pending.
            s.settle();
        } catch (const std::bad_alloc&) {
            return ENOMEM;
        }
        return 0;
    }

    bool size(uint64_t* out) override {
        *out = s_->bytes.size();
        return true;
    }

    // With room at 1600, a request for 100 bytes passes and one for 101 does not.
    bool roomFor(uint64_t bytes) override { return s_->room / 16 >= bytes; }

    // Truncations do not advance the write counter, so they never shift a fault position.
    int truncate(uint64_t size) override {
        MemStore& s = *s_;
        if (s.stopped_) return 0;
        try {
            s.log_.reserve(s.log_.size() + 1);
            s.bytes.resize(size, 0);
        } catch (const std::bad_alloc&) {
            return ENOMEM;
        }
        s.log_.push_back({size, {}, true});
        return 0;
    }

    // Ranges are not recorded: openers never block each other, and only failLockWith makes a lock
    // fail.
    int lock(uint64_t, uint64_t, LockMode) override { return s_->failLockWith; }
    int testLock(uint64_t, uint64_t, LockMode) override { return s_->failLockWith; }

    FileIdentity identity() const override { return {0xFFFFFFFFull, s_->id_}; }
    const std::string& name() const override { return s_->name_; }

    int createSidecar(const std::string& suffix, const std::string& content) override {
        return s_->sidecars.emplace(suffix, content).second ? 0 : EEXIST;
    }
    int readSidecar(const std::string& suffix, std::string* content) override {
        const auto it = s_->sidecars.find(suffix);
        if (it == s_->sidecars.end()) return ENOENT;
        *content = it->second;
        return 0;
    }
    int removeSidecar(const std::string& suffix) override {
        return s_->sidecars.erase(suffix) ? 0 : ENOENT;
    }
    int writeSidecar(const std::string& suffix, const std::string& content) override {
        s_->sidecars[suffix] = content;
        return 0;
    }
    int listSidecars(const std::string& prefix, std::vector<std::string>* suffixes) override {
        suffixes->clear();
        for (const auto& [suffix, text] : s_->sidecars)
            if (suffix.compare(0, prefix.size(), prefix) == 0) suffixes->push_back(suffix);
        return 0;
    }

private:
    std::shared_ptr<MemStore> s_;
};

std::shared_ptr<MemStore> MemStore::make(std::string name) {
    static uint64_t next = 1;
    auto s = std::make_shared<MemStore>();
    s->name_ = std::move(name);
    s->id_ = next++;
    return s;
}

// Restarts the counters, so new fault positions count from here; content, log and sidecars stay.
void MemStore::resetFaults() {
    failWriteAt = stopAtWrite = failFlushAt = stopAtFlush = failLockWith = 0;
    writes = flushes = 0;
    failedWriteZeros = false;
    stopped_ = false;
}

void MemStore::settle() {
    durable_ = bytes;
    log_.clear();
}

void MemStore::powerLoss(PowerLoss mode, uint32_t seed) {
    std::vector<uint8_t> disk = durable_;
    std::mt19937 rng(seed);
    // Replay follows the logged order, because later changes may overlap or cut off earlier ones.
    for (const Pending& w : log_) {
        if (w.truncate) {
            if (mode == PowerLoss::KeepAll || (mode == PowerLoss::Torn && (rng() & 1)))
                disk.resize(w.pos, 0);
            continue;
        }
        if (mode == PowerLoss::DropAll) continue;
        // Sector by sector (512 bytes, aligned to the file): the disk wrote some.
        uint64_t at = w.pos;
        const uint64_t stop = w.pos + w.data.size();
        while (at < stop) {
            // A write of 600 bytes at 500 splits into 500-512, 512-1024 and 1024-1100, each kept
            // or lost by itself.
            const uint64_t sectorEnd = std::min<uint64_t>(stop, (at / 512 + 1) * 512);
            if (mode == PowerLoss::KeepAll || (rng() & 1)) {
                // Grows only as far as a surviving sector; lost sectors before it read as zeros.
                if (disk.size() < sectorEnd) disk.resize(sectorEnd, 0);
                std::memcpy(disk.data() + at, w.data.data() + (at - w.pos), sectorEnd - at);
            }
            at = sectorEnd;
        }
    }
    bytes = disk;
    durable_ = disk;
    log_.clear();
}

std::unique_ptr<Io> MemStore::open() {
    // Needs a store already owned by a shared_ptr, as make() returns it.
    return std::make_unique<MemIo>(shared_from_this());
}

} // namespace twl
