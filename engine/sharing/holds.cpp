/*
 * Records which table of this process holds each one-byte region and backs that with a region lock
 * for other processes. The registry calls share one process-wide map under one mutex, kept during
 * the lock call too, so entries and region locks change together. Waiting is left to
 * retryWhileBusy, which repeats an attempt within a time limit such as holdLimit computes.
 */
#include "sharing/holds.h"

#include "sharing/wait.h"

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <utility>

namespace twl::share {
namespace {

struct Registry {
    std::mutex mu;
    // Keys and owners are bare addresses: release entries before either object dies, or a new one
    // at the same address inherits them.
    std::map<std::pair<const void*, uint32_t>, const void*> owners;
};

Registry& reg() {
    static Registry r;
    return r;
}

std::atomic<long long> g_capMs{10000};

} // namespace

int HoldRegistry::take(Locker& locker, const void* file, uint32_t id, const void* owner,
                       bool writable) {
    Registry& r = reg();
    std::lock_guard g(r.mu);
    const auto key = std::make_pair(file, id);
    // Repeated takes are not counted: after two by one owner, a single release frees the region.
    if (auto it = r.owners.find(key); it != r.owners.end()) return it->second == owner ? 0 : EAGAIN;
    const int rc =
        locker.lock(holdOffsetOf(id), 1, writable ? RegionMode::Exclusive : RegionMode::Shared);
    if (rc == 0 || rc == ENOTSUP) r.owners.emplace(key, owner); // unshared file: ours alone
    return rc == ENOTSUP ? 0 : rc;
}

bool HoldRegistry::release(Locker& locker, const void* file, uint32_t id, const void* owner) {
    Registry& r = reg();
    std::lock_guard g(r.mu);
    const auto it = r.owners.find(std::make_pair(file, id));
    if (it == r.owners.end() || it->second != owner) return false;
    r.owners.erase(it);
    locker.lock(holdOffsetOf(id), 1, RegionMode::Unlock);
    return true;
}

void HoldRegistry::releaseAll(Locker& locker, const void* file, const void* owner) {
    Registry& r = reg();
    std::lock_guard g(r.mu);
    // Pairs sort by file, then id, so id 0 starts at the file's first entry and the loop stops at
    // the next file.
    for (auto it = r.owners.lower_bound(std::make_pair(file, 0u));
         it != r.owners.end() && it->first.first == file;) {
        if (it->second == owner) {
            locker.lock(holdOffsetOf(it->first.second), 1, RegionMode::Unlock);
            it = r.owners.erase(it);
        } else {
            ++it;
        }
    }
}

bool HoldRegistry::heldBy(const void* file, uint32_t id, const void* owner) {
    Registry& r = reg();
    std::lock_guard g(r.mu);
    const auto it = r.owners.find(std::make_pair(file, id));
    return it != r.owners.end() && it->second == owner;
}

size_t HoldRegistry::count(const void* file) {
    Registry& r = reg();
    std::lock_guard g(r.mu);
    size_t n = 0;
    for (auto it = r.owners.lower_bound(std::make_pair(file, 0u));
         it != r.owners.end() && it->first.first == file; ++it)
        ++n;
    return n;
}

std::chrono::milliseconds unlimitedCap() {
    return std::chrono::milliseconds(g_capMs.load());
}
void setUnlimitedCap(std::chrono::milliseconds ms) {
    g_capMs = ms.count();
}

std::chrono::milliseconds holdLimit(int seconds) {
    if (seconds < 0) return unlimitedCap();
    // Widened before multiplying: 3000000 seconds give 3000000000 ms, too large for a 32-bit int.
    return std::chrono::milliseconds(int64_t(seconds) * 1000);
}

Status retryWhileBusy(std::chrono::milliseconds limit, int busy,
                      const std::function<Status()>& attempt,
                      const std::function<void()>& between) {
    Backoff backoff(limit);
    for (;;) {
        const Status s = attempt();
        if (s.code != busy) return s;
        // Runs after the last busy attempt too, so on a busy return the access has already been
        // ended.
        if (between) between();
        if (!backoff.next()) return s;
    }
}

} // namespace twl::share
