// The POSIX I/O object: pread/pwrite loops, fdatasync, OFD region locks.
#include "file/io.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/uio.h>
#include <unistd.h>

namespace twl {
namespace {

// Performs the engine's file I/O through Linux system calls and hides interrupted and short
// transfers from callers. openPosixIo() opens or creates the file, makes a new name durable, and
// hands the descriptor with its device and inode to a PosixIo, which owns it from then on. Data
// calls take explicit positions, so no file offset is shared between them; results come back as
// errno values rather than exceptions. Sidecar calls work by path, from the opened name plus a
// suffix, and never touch the main descriptor. The two globals are test settings that act on the
// whole process.
int g_lockFault = 0;

// The lock call itself, or the fault a test set.
int fcntlLock(int fd, int cmd, struct flock* fl) {
    // Fails the way fcntl does, -1 with errno set, so the errno mapping in lock() and testLock()
    // runs unchanged: a fault of ENOLCK reaches the engine as ENOTSUP. EINTR must not be set as
    // the fault, because both callers retry on it without end.
    if (g_lockFault) {
        errno = g_lockFault;
        return -1;
    }
    return ::fcntl(fd, cmd, fl);
}

// The system refuses a vectored write of more than IOV_MAX pieces. The second bound of 1024 keeps
// the array in writev(), which lives on the stack, at 16 KiB with 16-byte iovecs.
constexpr size_t kMaxIov = IOV_MAX < 1024 ? IOV_MAX : 1024;

class PosixIo final : public Io {
public:
    PosixIo(int fd, std::string name, FileIdentity id) : fd_(fd), name_(std::move(name)), id_(id) {}
    ~PosixIo() override {
        // Region locks set through this descriptor belong to its open file description, so they
        // end here too, unless a forked child still holds a copy of the descriptor.
        if (fd_ >= 0) ::close(fd_);
    }

    bool read(uint64_t pos, void* buf, size_t n, size_t* got) override {
        size_t done = 0;
        auto* p = static_cast<uint8_t*>(buf);
        // pread may return less than asked before the end of the file, so only a return of 0
        // counts as the end. Asking for 128 bytes at position 448 of a 512-byte file gives 64,
        // then 0: the result is true with *got = 64.
        while (done < n) {
            const ssize_t r = ::pread(fd_, p + done, n - done, off_t(pos + done));
            if (r < 0) {
                if (errno == EINTR) continue;
                *got = done;
                // *got still tells how many bytes at the start of buf were read before the error.
                return false;
            }
            if (r == 0) break;
            done += size_t(r);
        }
        *got = done;
        return true;
    }

    int write(uint64_t pos, const void* buf, size_t n) override {
        size_t done = 0;
        const auto* p = static_cast<const uint8_t*>(buf);
        while (done < n) {
            const ssize_t r = ::pwrite(fd_, p + done, n - done, off_t(pos + done));
            if (r < 0) {
                if (errno == EINTR) continue;
                return errno ? errno : EIO;
            }
            // No progress and no errno: going on could loop forever, so it becomes EIO.
            if (r == 0) return EIO;
            done += size_t(r);
        }
        return 0;
    }

    int writev(uint64_t pos, const IoSlice* parts, size_t count) override {
        // Batches of at most IOV_MAX pieces; a short write goes on from where it stopped.
        iovec v[kMaxIov];
        size_t at = 0, skip = 0; // first piece not fully written, bytes of it already written
        while (true) {
            // Also steps over empty pieces, since a fresh piece has skip 0. The batch below
            // therefore starts with at least one byte to write, and a return of 0 from pwritev
            // really means no progress.
            while (at < count && parts[at].size == skip) { // nothing left of this piece
                ++at;
                skip = 0;
            }
            if (at == count) break;
            size_t n = 0;
            for (size_t i = at; i < count && n < kMaxIov; ++i, ++n) {
                // Only the first piece of a batch can be partly written; the later ones go in from
                // their start.
                const size_t off = i == at ? skip : 0;
                v[n].iov_base =
                    const_cast<uint8_t*>(static_cast<const uint8_t*>(parts[i].data) + off);
                v[n].iov_len = parts[i].size - off;
            }
            const ssize_t r = ::pwritev(fd_, v, int(n), off_t(pos));
            if (r < 0) {
                if (errno == EINTR) continue;
                return errno ? errno : EIO;
            }
            if (r == 0) return EIO;
            pos += uint64_t(r);
            size_t left = size_t(r);
            // Turns the byte count back into a place in the list. With pieces of 100, 50 and 200
            // bytes and r = 120, the first piece takes 100 and leaves 20, less than 50, so at = 1
            // and skip = 20; the next batch starts with the last 30 bytes of the second piece.
            while (at < count && left >= parts[at].size - skip) {
                left -= parts[at].size - skip;
                skip = 0;
                ++at;
            }
            skip += left;
        }
        return 0;
    }

    int flush() override {
        // Only an interrupted call is repeated; every other error goes straight to the caller, as
        // the contract of flush() asks.
        while (::fdatasync(fd_) != 0) {
            if (errno != EINTR) return errno ? errno : EIO;
        }
        return 0;
    }

    bool size(uint64_t* out) override {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return false;
        *out = uint64_t(st.st_size);
        return true;
    }

    bool roomFor(uint64_t bytes) override {
        struct statvfs fs {};
        // The contract wants true when the answer is unknown, so a failed query does not hold back
        // writing ahead.
        if (::fstatvfs(fd_, &fs) != 0) return true;
        // Room for sixteen times as much: what is written ahead must never
        // take the space the commits of other files need.
        return uint64_t(fs.f_bavail) * fs.f_frsize / 16 >= bytes;
    }

    int truncate(uint64_t size) override {
        while (::ftruncate(fd_, off_t(size)) != 0) {
            if (errno != EINTR) return errno;
        }
        return 0;
    }

    int lock(uint64_t start, uint64_t len, LockMode mode) override {
        // Zeroing matters: the OFD commands demand l_pid = 0 and otherwise fail with EINVAL, which
        // the mapping below would report as a system without region locks.
        struct flock fl {};
        fl.l_type = mode == LockMode::Unlock   ? F_UNLCK
                    : mode == LockMode::Shared ? F_RDLCK
                                               : F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = off_t(start);
        fl.l_len = off_t(len);
        // OFD locks belong to the open file description, not to the process, so two opens within
        // one process conflict as two processes would; classic F_SETLK locks would not. SETLK
        // without the W returns at once instead of waiting.
        while (fcntlLock(fd_, F_OFD_SETLK, &fl) != 0) {
            if (errno == EINTR) continue;
            if (errno == EACCES || errno == EAGAIN) return EAGAIN;
            if (errno == EINVAL || errno == ENOLCK) return ENOTSUP;
            return errno;
        }
        return 0;
    }

    int testLock(uint64_t start, uint64_t len, LockMode mode) override {
        struct flock fl {};
        // Any mode other than Shared is tested as Exclusive, Unlock included.
        fl.l_type = mode == LockMode::Shared ? F_RDLCK : F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = off_t(start);
        fl.l_len = off_t(len);
        while (fcntlLock(fd_, F_OFD_GETLK, &fl) != 0) {
            if (errno == EINTR) continue;
            if (errno == EINVAL || errno == ENOLCK) return ENOTSUP;
            return errno;
        }
        // GETLK overwrites fl: l_type becomes F_UNLCK when nothing stands in the way, else it
        // describes a conflicting lock. Locks held through this same descriptor do not count as
        // conflicts.
        return fl.l_type == F_UNLCK ? 0 : EAGAIN;
    }

    FileIdentity identity() const override { return id_; }
    const std::string& name() const override { return name_; }

    int createSidecar(const std::string& suffix, const std::string& content) override;
    int readSidecar(const std::string& suffix, std::string* content) override;
    int removeSidecar(const std::string& suffix) override;
    int writeSidecar(const std::string& suffix, const std::string& content) override;
    int listSidecars(const std::string& prefix, std::vector<std::string>* suffixes) override;

private:
    // Owned: closed by the destructor, so two PosixIo objects must not hold the same number.
    int fd_;
    std::string name_;
    FileIdentity id_;
};

// "d/a.twl" gives "d", "/a.twl" gives "/", and a bare "a.twl" gives ".", so the result can always
// be opened as a folder.
std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// fsync of the folder that holds `path`, so that a new directory entry lasts.
int syncFolder(const std::string& path) {
    const std::string dir = folderOf(path);
    const int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Opening a folder needs read permission on it; without that the caller gets the error, even
    // if the entry itself was made.
    if (d < 0) return errno;
    int rc = 0;
    while (::fsync(d) != 0) {
        if (errno == EINTR) continue;
        // Some file systems cannot sync a folder; that is not a data loss of ours.
        if (errno != EINVAL && errno != EROFS) rc = errno;
        break;
    }
    ::close(d);
    return rc;
}

// Writes all of `bytes` at offset 0 and flushes: 0 or errno.
int writeWhole(int fd, const std::vector<uint8_t>& bytes) {
    // Expects a new, empty file: it does not truncate, so older bytes past the end of `bytes`
    // would stay. With nothing to write it still flushes.
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t r = ::pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(done));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return r < 0 && errno ? errno : EIO;
        done += size_t(r);
    }
    while (::fdatasync(fd) != 0)
        if (errno != EINTR) return errno ? errno : EIO;
    return 0;
}

// Creates `path` holding `initial` from its first moment under that name:
// written and flushed as an unnamed file (O_TMPFILE) or under a temporary
// name, then linked into place, so that no crash can leave the name on a
// file of zeros. *fd is the new file's descriptor (or -1 when another opener
// created the file first: EEXIST). Falls back to O_EXCL in place where the
// file system has no links.
void (*g_beforeName)() = nullptr;

// Tries three ways in turn. EEXIST ends the attempt at once, as another opener has made the file;
// other errors of the first two ways, a failed write among them, lead on to the next one.
int createWhole(const std::string& path, const std::vector<uint8_t>& initial, int* fd) {
    *fd = -1;
    const std::string dir = folderOf(path);
    // Fails on file systems without unnamed files, which leads to the temporary name below. If the
    // process dies before the link, the system frees the unnamed file by itself.
    int t = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (t >= 0) {
        int e = writeWhole(t, initial);
        if (!e) {
            if (g_beforeName) g_beforeName();
            const std::string self = "/proc/self/fd/" + std::to_string(t);
            // The /proc entry is a symbolic link to the open file, and AT_SYMLINK_FOLLOW makes the
            // link go to that file instead of to the entry. Linking never replaces an existing
            // name, so of two creators one gets EEXIST, whereas a rename would overwrite the
            // other's file.
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                *fd = t;
                return 0;
            }
            e = errno;
        }
        ::close(t);
        if (e == EEXIST) return EEXIST;
    }
    // A temporary name beside the file, linked to the real one.
    static unsigned serial = 0;
    const auto slash = path.find_last_of('/');
    // In the same folder because hard links cannot cross file systems. Path "d/a.twl" in process
    // 812 gives "d/.a.twl.812.1.new" at first use; process id and serial keep creators from
    // meeting on one name.
    const std::string tmp = dir + "/." + path.substr(slash == std::string::npos ? 0 : slash + 1) +
                            "." + std::to_string(::getpid()) + "." + std::to_string(++serial) +
                            ".new";
    t = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (t >= 0) {
        int e = writeWhole(t, initial);
        if (!e && g_beforeName) g_beforeName();
        // After this the file has two names, so dropping the temporary one leaves the data in
        // place; after a failure, that same unlink removes the only name.
        if (!e && ::link(tmp.c_str(), path.c_str()) != 0) e = errno ? errno : EIO;
        ::unlink(tmp.c_str());
        if (!e) {
            *fd = t;
            return 0;
        }
        ::close(t);
        if (e == EEXIST) return EEXIST;
    }
    // No links here: in place. A crash before the flush can leave zeros.
    t = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (t < 0) return errno ? errno : EIO;
    // The name is already visible here, so a failed write has to take it away again, or later
    // opens would find a partial file.
    if (const int e = writeWhole(t, initial)) {
        ::close(t);
        ::unlink(path.c_str());
        return e;
    }
    *fd = t;
    return 0;
}

int PosixIo::createSidecar(const std::string& suffix, const std::string& content) {
    const std::string path = name_ + suffix;
    // O_EXCL lets exactly one of several competing creators succeed.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // Returning here on EEXIST keeps the cleanup at the end away from a sidecar that belongs to
    // someone else; that unlink only meets a file this call made.
    if (fd < 0) return errno ? errno : EIO;
    int rc = 0;
    for (size_t done = 0; done < content.size() && !rc;) {
        const ssize_t w = ::write(fd, content.data() + done, content.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0)
            rc = w < 0 ? errno : EIO;
        else
            done += size_t(w);
    }
    if (!rc && ::fsync(fd) != 0) rc = errno;
    ::close(fd);
    // The content is synced before the folder; both must succeed before 0 tells the caller that
    // the sidecar will last.
    if (!rc) rc = syncFolder(path);
    if (rc) ::unlink(path.c_str()); // half made: it names nobody
    return rc;
}

int PosixIo::readSidecar(const std::string& suffix, std::string* content) {
    const std::string path = name_ + suffix;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno ? errno : EIO;
    content->clear();
    char buf[4096];
    for (;;) {
        const ssize_t r = ::read(fd, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            const int e = errno;
            ::close(fd);
            return e;
        }
        // Bounds the memory used: reading ends once more than 65536 bytes are held, so content
        // never exceeds 65536 + 4096 = 69632 bytes, and the result is still 0.
        if (r == 0 || content->size() > 65536) break;
        content->append(buf, size_t(r));
    }
    ::close(fd);
    return 0;
}

int PosixIo::writeSidecar(const std::string& suffix, const std::string& content) {
    // Written beside it and moved over it: never seen half written.
    const std::string path = name_ + suffix, tmp = path + ".new";
    // O_TRUNC instead of O_EXCL, so a temporary file left by an interrupted call is reused and
    // does not block later writes.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return errno ? errno : EIO;
    int rc = 0;
    for (size_t done = 0; done < content.size() && !rc;) {
        const ssize_t w = ::write(fd, content.data() + done, content.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0)
            rc = w < 0 ? errno : EIO;
        else
            done += size_t(w);
    }
    ::close(fd);
    // rename swaps the name in one step, so a reader opens either the old file or the new one. It
    // must come after the whole text is written.
    if (!rc && ::rename(tmp.c_str(), path.c_str()) != 0) rc = errno;
    if (rc) ::unlink(tmp.c_str());
    return rc;
}

int PosixIo::listSidecars(const std::string& prefix, std::vector<std::string>* suffixes) {
    const auto slash = name_.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : name_.substr(0, slash);
    // For name "d/a.twl" and prefix ".s" the base is "a.twl.s". Entry "a.twl.s1" matches and
    // yields ".s1": the suffix keeps its prefix and can be passed straight to readSidecar() or
    // removeSidecar().
    const std::string base =
        (slash == std::string::npos ? name_ : name_.substr(slash + 1)) + prefix;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return errno ? errno : EIO;
    suffixes->clear();
    // Entries come in the folder's own order, so callers must not expect sorted suffixes.
    while (const dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n.size() > base.size() && n.compare(0, base.size(), base) == 0 &&
            n.compare(n.size() - 4, 4, ".new") != 0)
            suffixes->push_back(n.substr(base.size() - prefix.size()));
    }
    ::closedir(d);
    return 0;
}

int PosixIo::removeSidecar(const std::string& suffix) {
    const std::string path = name_ + suffix;
    if (::unlink(path.c_str()) != 0) return errno ? errno : EIO;
    // Makes the removal last through a power loss. An error from here means the name is already
    // gone, but perhaps not durably.
    return syncFolder(path);
}

} // namespace

void setBeforeNameHook(void (*hook)()) {
    g_beforeName = hook;
}

void failRegionLocksWith(int err) {
    g_lockFault = err;
}
int regionLockFault() {
    return g_lockFault;
}

// On success *out owns the descriptor; on the error returns it is left untouched.
int openPosixIo(const std::string& path, const PosixOpen& how, std::unique_ptr<Io>* out) {
    int flags = (how.write ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    bool created = false;
    // Tries the existing file first, so creation is reached only on ENOENT, and `create` has no
    // effect without `write`.
    int fd = ::open(path.c_str(), flags);
    if (fd < 0 && errno == ENOENT && how.create && how.write) {
        if (!how.initial.empty()) {
            const int e = createWhole(path, how.initial, &fd);
            if (e == EEXIST)
                fd = ::open(path.c_str(), flags);
            else if (e)
                return e;
            else
                created = true;
        } else {
            // O_EXCL shows whether this call made the file. If another opener was faster, its file
            // is opened as an existing one and `created` stays false.
            fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
            if (fd < 0 && errno == EEXIST)
                fd = ::open(path.c_str(), flags);
            else
                created = fd >= 0;
        }
    }
    if (fd < 0) return errno ? errno : EIO;
    // Asks the descriptor, not the path, so the identity below is that of the file really open,
    // even if the name has since moved to another file.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int e = errno ? errno : EISDIR;
        ::close(fd);
        return S_ISREG(st.st_mode) ? e : EISDIR;
    }
    if (how.truncate && how.write && st.st_size != 0) {
        if (::ftruncate(fd, 0) != 0 || ::fsync(fd) != 0) {
            const int e = errno;
            ::close(fd);
            return e;
        }
    }
    // Only a new name needs the folder synced; for an existing file the entry is left as it was
    // found.
    if (created) {
        const int e = syncFolder(path);
        if (e) {
            ::close(fd);
            return e;
        }
    }
    *out =
        std::make_unique<PosixIo>(fd, path, FileIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino)});
    return 0;
}

} // namespace twl
