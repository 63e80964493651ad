// Where the region locks of an engine file lie, and the one call that sets
// them. All regions lie at 2 GiB and beyond, past any data a file can hold, so
// they never block reading or writing; offsets are 64-bit (the hold region of
// identifier 0xFFFFFFFF ends above 6 GiB).
//
//   0x80000000 + s              reader slot s (s = 0..1023), shared
//   0x80000000 .. +1024         the writer region, exclusive; covers every slot
//   0x80000400 + n + 1          hold of record n / lock of table n, where n is
//                               the identifier's 4 stored bytes read little-endian
//   kShareBase + ...            bytes this engine adds beyond every hold region:
//                               the writer turnstile and the open-mode bytes that
//                               emulate deny-all and deny-write (access.h)
#pragma once

#include <cstdint>

namespace twl::share {

constexpr uint64_t kLockBase = 0x80000000ull;
constexpr uint32_t kReaderSlots = 1024;
constexpr uint64_t kWriterStart = kLockBase;
constexpr uint64_t kWriterLen = kReaderSlots;

// n = the identifier's stored (big-endian) bytes read as little-endian.
constexpr uint64_t holdOffset(uint32_t storedLe) {
    return kLockBase + 1024 + uint64_t(storedLe) + 1;
}
// The same for a record number or TableId given by its numeric value.
constexpr uint32_t storedLe(uint32_t value) {
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}
constexpr uint64_t holdOffsetOf(uint32_t value) {
    return holdOffset(storedLe(value));
}

// First byte past the last hold region, rounded up.
constexpr uint64_t kShareBase = 0x180001000ull;
static_assert(kShareBase > holdOffset(0xFFFFFFFFu));
constexpr uint64_t kWriterIntent = kShareBase + 0; // a station that waits for the writer region
constexpr uint64_t kTurnstile = kShareBase + 1;    // readers pass it, a waiting writer closes it
constexpr uint64_t kOpenAny = kShareBase + 2;      // every opener shares it; deny-all owns it
constexpr uint64_t kOpenWrite = kShareBase + 3;    // every opener with write access shares it
constexpr uint64_t kDenyWrite = kShareBase + 4;    // every deny-write opener shares it
constexpr uint64_t kWriterQueue = kShareBase + 5;  // shared by stations waiting for kWriterIntent

enum class RegionMode { Unlock, Shared, Exclusive };

// The non-waiting region lock every lock of the engine goes through, so that
// tests can replace it. Returns 0 (granted), EAGAIN (another open file holds a
// conflicting lock), ENOTSUP (the file system has no region locks) or another
// errno (a fault of the caller, such as a write lock on a read-only descriptor).
class Locker {
public:
    virtual ~Locker() = default;
    virtual int lock(uint64_t start, uint64_t len, RegionMode mode) = 0;
    // Whether `mode` could be set now, without setting it: 0, EAGAIN (another
    // open file holds a conflicting lock) or ENOTSUP. Works on read-only
    // descriptors for both modes.
    virtual int test(uint64_t start, uint64_t len, RegionMode mode) = 0;
};

// Linux open-file-description locks on a descriptor: they conflict between
// two opens of a file even inside one process, and closing another descriptor
// of the file does not drop them.
class OfdLocker final : public Locker {
public:
    explicit OfdLocker(int fd) : fd_(fd) {}
    int lock(uint64_t start, uint64_t len, RegionMode mode) override;
    int test(uint64_t start, uint64_t len, RegionMode mode) override;

private:
    int fd_;
};

// The same call on a bare descriptor.
int ofdLock(int fd, uint64_t start, uint64_t len, RegionMode mode);
int ofdTest(int fd, uint64_t start, uint64_t len, RegionMode mode);

} // namespace twl::share
