/*
 * Turns region requests into non-waiting fcntl calls on a descriptor and folds their errors into
 * the few codes callers tell apart. OfdLocker only forwards its descriptor to the free functions,
 * which retry when a signal interrupts them.
 */
#include "sharing/regions.h"

#include "file/io.h"

#include <cerrno>
#include <fcntl.h>

// The first region starts at 0x80000000, one past the largest signed 32-bit offset, 0x7FFFFFFF.
static_assert(sizeof(off_t) == 8, "lock offsets need a 64-bit off_t");

namespace twl::share {
namespace {

struct flock makeFlock(uint64_t start, uint64_t len, RegionMode mode) {
    struct flock fl {};
    fl.l_type = mode == RegionMode::Unlock   ? F_UNLCK
                : mode == RegionMode::Shared ? F_RDLCK
                                             : F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(start);
    // A length of 0 would mean everything from start on, however far the file grows.
    fl.l_len = static_cast<off_t>(len);
    fl.l_pid = 0; // required by F_OFD_*
    return fl;
}

int mapError(int e) {
    // POSIX lets a conflicting lock fail with either code.
    if (e == EAGAIN || e == EACCES) return EAGAIN;
    // No region locks here: an NFS mount without its lock service (ENOLCK),
    // a file system or kernel without OFD locks (EINVAL, EOPNOTSUPP, ENOSYS).
    if (e == ENOLCK || e == EINVAL || e == EOPNOTSUPP || e == ENOSYS) return ENOTSUP;
    return e;
}

} // namespace

int ofdTest(int fd, uint64_t start, uint64_t len, RegionMode mode) {
    // A nonzero fault replaces the system call and is mapped like its errno: ENOLCK returns
    // ENOTSUP.
    if (const int e = regionLockFault()) return mapError(e);
    struct flock fl = makeFlock(start, len, mode);
    for (;;) {
        // The kernel overwrites fl with a conflicting lock, or sets only l_type to F_UNLCK when
        // the region is free.
        if (fcntl(fd, F_OFD_GETLK, &fl) == 0) return fl.l_type == F_UNLCK ? 0 : EAGAIN;
        if (errno != EINTR) return mapError(errno);
    }
}

int OfdLocker::test(uint64_t start, uint64_t len, RegionMode mode) {
    return ofdTest(fd_, start, len, mode);
}

int ofdLock(int fd, uint64_t start, uint64_t len, RegionMode mode) {
    if (const int e = regionLockFault()) return mapError(e);
    struct flock fl = makeFlock(start, len, mode);
    for (;;) {
        // Replaces whatever this open file already holds in the range: unlocking the writer region
        // also drops a reader slot inside it.
        if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return 0;
        if (errno != EINTR) return mapError(errno);
    }
}

int OfdLocker::lock(uint64_t start, uint64_t len, RegionMode mode) {
    return ofdLock(fd_, start, len, mode);
}

} // namespace twl::share
