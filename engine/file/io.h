// The I/O object of one physical engine file, behind one small interface so
// that tests can replace it (MemIo below fails or stops at the n-th write,
// fails a flush, and plays power loss).
//
// Contract of every implementation:
// - Positions and lengths are in bytes; the engine only ever asks for whole
//   multiples of 64 (PageIo checks that; Io itself does not care).
// - read() fills `got` with what the file held (fewer bytes at its end); an
//   operating-system error returns false.
// - write() returns 0 or an errno value; a short write that cannot go on is EIO.
//   writev() is the same for several pieces laid one after another.
// - flush() makes everything written so far durable (fdatasync); 0 or errno.
//   A failed flush leaves the outcome of the writes since the last good flush
//   unknown: the engine never retries it (EngineFile goes to its failed state).
// - lock() is a non-waiting region lock; it returns 0 (granted), EAGAIN
//   (held by another opener), ENOTSUP (the system has no region locks) or
//   another errno. Two opens of one file conflict like two stations.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace twl {

// Identity of one physical file (device + inode for POSIX files, the store
// for memory files): files with equal identities share one EngineFile.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

enum class LockMode { Unlock, Shared, Exclusive };

// One piece of a vectored write.
struct IoSlice {
    const void* data;
    size_t size;
};

class Io {
public:
    virtual ~Io() = default;
    virtual bool read(uint64_t pos, void* buf, size_t n, size_t* got) = 0;
    virtual int write(uint64_t pos, const void* buf, size_t n) = 0;
    // The slices one after another from `pos`, as one write would put them;
    // 0 or the first errno. The default is one write() per slice (so that the
    // test I/O can still stop or fail at each of them); POSIX files make it
    // one system call.
    virtual int writev(uint64_t pos, const IoSlice* parts, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            if (const int e = write(pos, parts[i].data, parts[i].size)) return e;
            pos += parts[i].size;
        }
        return 0;
    }
    virtual int flush() = 0;
    virtual bool size(uint64_t* out) = 0;
    // Whether the file system has room for `bytes` more and a good margin
    // besides; true when the I/O cannot tell.
    virtual bool roomFor(uint64_t bytes) {
        (void)bytes;
        return true;
    }
    virtual int truncate(uint64_t size) = 0;
    virtual int lock(uint64_t start, uint64_t len, LockMode mode) = 0;
    // Whether lock() with `mode` would be granted now, without setting it (also
    // on read-only opens): 0, EAGAIN, or ENOTSUP when the I/O cannot tell.
    virtual int testLock(uint64_t start, uint64_t len, LockMode mode) {
        (void)start, (void)len, (void)mode;
        return ENOTSUP;
    }
    virtual FileIdentity identity() const = 0;
    // The name given at open (for messages and the file's registry).
    virtual const std::string& name() const = 0;

    // Files beside this one, named as it with `suffix` added: the lock file
    // of a folder without region locks (sharing/lockfile.h). createSidecar
    // makes one exclusively (O_CREAT | O_EXCL) holding `content`, written and
    // made durable with its folder: 0, EEXIST when there is one, or errno.
    // readSidecar: 0 or ENOENT or errno; removeSidecar: 0, ENOENT or errno.
    // The default I/O has no files beside it (ENOTSUP).
    virtual int createSidecar(const std::string& suffix, const std::string& content) {
        (void)suffix, (void)content;
        return ENOTSUP;
    }
    virtual int readSidecar(const std::string& suffix, std::string* content) {
        (void)suffix, (void)content;
        return ENOTSUP;
    }
    virtual int removeSidecar(const std::string& suffix) {
        (void)suffix;
        return ENOTSUP;
    }
    // Replaces (or makes) one as a whole, without flushing: a reader sees the
    // old text or the new one. 0 or errno.
    virtual int writeSidecar(const std::string& suffix, const std::string& content) {
        (void)suffix, (void)content;
        return ENOTSUP;
    }
    // The suffixes of the files beside this one whose suffix starts with `prefix`.
    virtual int listSidecars(const std::string& prefix, std::vector<std::string>* suffixes) {
        (void)prefix, (void)suffixes;
        return ENOTSUP;
    }
};

struct PosixOpen {
    bool write = true;     // O_RDWR, else O_RDONLY
    bool create = false;   // create the file when missing
    bool truncate = false; // set its size to 0 after opening
    // A file this open creates holds these bytes, flushed, from the moment it
    // has its name: it is written as an unnamed (or temporary) file and then
    // linked into place. Empty: created empty, in place.
    std::vector<uint8_t> initial;
};

// Opens `path` (O_CLOEXEC). A file that was created (or truncated) is made
// durable with its folder (fsync of the directory). Returns 0 or errno
// (ENOENT when missing and not created). Creation with `initial` falls back
// to writing it in place (O_EXCL) on a file system without hard links.
int openPosixIo(const std::string& path, const PosixOpen& how, std::unique_ptr<Io>* out);
// Test seam: called when a file being created holds its initial bytes,
// flushed, just before it gets its name (null: none).
void setBeforeNameHook(void (*hook)());

// Tests: from now on every region lock call on POSIX files fails as the
// system call would with `err` (EINVAL, ENOLCK: a mount without its lock
// service); 0 ends it. Inherited by forked children.
void failRegionLocksWith(int err);
int regionLockFault();

// ---- test I/O -------------------------------------------------------------

// What survives a "power loss" of the sectors written since the last flush.
enum class PowerLoss {
    KeepAll, // the disk had written everything (same as a process kill)
    DropAll, // nothing since the last flush reached the disk
    Torn     // each 512-byte sector of each unflushed write kept or dropped by a seeded draw
};

// The "disk" of a memory file. It outlives the Io objects opened on it, so a
// test can kill one EngineFile and reopen the same bytes. Faults are counted
// over all Io objects of the store.
class MemStore : public std::enable_shared_from_this<MemStore> {
public:
    static std::shared_ptr<MemStore> make(std::string name = "mem.twl");

    // What a process sees (written, flushed or not).
    std::vector<uint8_t> bytes;

    // Fault plan; counters count from the moment they are set (resetFaults()).
    int failWriteAt = 0;        // the n-th write (1-based) fails with EIO; 0 = never
    int stopAtWrite = 0;        // from the n-th write on, nothing is written nor flushed
                                // (the process "died" right before it); calls still return 0
    int failFlushAt = 0;        // the n-th flush fails with EIO (its writes stay unknown)
    int stopAtFlush = 0;        // the n-th flush and everything after it never happen (power cut
                                // while the disk was still writing: follow with powerLoss())
    int failLockWith = 0;       // lock() answers this errno (e.g. ENOTSUP); 0 = grant
    uint64_t room = UINT64_MAX; // free space the file system reports (roomFor)

    // Files beside this one (Io::createSidecar), by suffix.
    std::map<std::string, std::string> sidecars;

    int writes = 0;                // writes seen since resetFaults()
    int flushes = 0;               // flushes seen since resetFaults()
    bool failedWriteZeros = false; // the write failed by failWriteAt held only zeros
    bool stopped() const { return stopped_; }
    void resetFaults();

    // Power loss now: bytes become the last flushed state plus what `mode`
    // keeps of the writes since; `seed` drives Torn.
    void powerLoss(PowerLoss mode, uint32_t seed = 1);
    // Drop the log of unflushed writes (as if everything had been flushed).
    void settle();

    // An Io on this store (several may be open at once).
    std::unique_ptr<Io> open();

    const std::string& name() const { return name_; }

private:
    friend class MemIo;
    struct Pending {
        uint64_t pos;
        std::vector<uint8_t> data;
        bool truncate;
    };
    std::string name_;
    std::vector<uint8_t> durable_;
    std::vector<Pending> log_;
    bool stopped_ = false;
    uint64_t id_ = 0;
};

} // namespace twl
