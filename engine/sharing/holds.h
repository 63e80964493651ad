// Holds of records and locks of tables: one-byte regions (regions.h) taken
// without waiting, inside an access.
//
// OFD locks do not conflict within one open file, and every table of a
// process on one physical file shares that open file. This registry therefore
// says which table owns each region of each file, so that one table of the
// process neither takes nor releases what another holds; between processes
// the region lock itself decides.
//
// A region is either free, or held by exactly one owner (a table):
//   free  --take-->        held(owner)   [take: registry entry + region lock]
//   held  --take, owner--> held          [take: nothing to do]
//   held  --take, other--> held          [take: EAGAIN, as if another station]
//   held  --release/releaseAll by owner--> free
// Read-only files lock shared (a write lock needs a writable descriptor):
// such a hold keeps other stations from holding for writing, not readers.
#pragma once

#include "driver/common.h"
#include "sharing/regions.h"

#include <chrono>
#include <cstdint>
#include <functional>

namespace twl::share {

class HoldRegistry {
public:
    // `file` identifies the physical file (its EngineFile), `id` is the record
    // number or TableId (numeric value). 0, EAGAIN, or an errno of the lock.
    static int take(Locker& locker, const void* file, uint32_t id, const void* owner,
                    bool writable);
    // False (nothing done) unless `owner` holds it.
    static bool release(Locker& locker, const void* file, uint32_t id, const void* owner);
    // Everything `owner` holds on `file` (Close, failure paths).
    static void releaseAll(Locker& locker, const void* file, const void* owner);
    static bool heldBy(const void* file, uint32_t id, const void* owner);
    // Whether anything is registered for `file` (tests, Close checks).
    static size_t count(const void* file);
};

// How long a hold or table lock may be waited for inside one call: `seconds`
// as given to HoldFor / LockFileFor (0 = try once), -1 for Hold / LockFile
// without limit, which still wait no longer than `unlimitedCap()` per call so
// that no call freezes its host; the host retries.
std::chrono::milliseconds holdLimit(int seconds);
std::chrono::milliseconds unlimitedCap();
void setUnlimitedCap(std::chrono::milliseconds ms);

// Repeats `attempt` with back-off while it returns `busy`, for at most
// `limit` (0: once). `between` runs before each sleep (ending the access, so
// that the holder can go on). Returns the last status.
Status retryWhileBusy(std::chrono::milliseconds limit, int busy,
                      const std::function<Status()>& attempt,
                      const std::function<void()>& between = {});

} // namespace twl::share
