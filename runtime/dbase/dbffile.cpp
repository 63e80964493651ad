/*
 * Gives shapelib a set of file functions over a plain descriptor with one write buffer. Writes
 * collect in the buffer as long as they touch the range it already holds; reads, flushes, syncs
 * and closing send it out first. The position is kept here and used with pread and pwrite, so
 * seeking costs no system call except from the end of the file. Failures stay in the DbfFile until
 * it is closed, which is why callers ask for them before DBFClose. The redirection and the last
 * library message are shared by all files.
 */
#include "runtime/dbase/dbffile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vel::rt::dbase {

// The buffer covers one unbroken range of the file, from bufStart to bufStart + buf.size(); pos
// may lie anywhere.
struct DbfFile {
    int fd = -1;
    off_t pos = 0;         // where the next read or write goes
    off_t bufStart = 0;    // file offset of buf[0]
    std::vector<char> buf; // bytes written but not yet on disk
    // Holds the first errno and is never reset; once set, hookWrite refuses further data.
    int error = 0;
};

namespace {

constexpr size_t kBufferSize = 256 * 1024;

// There is one such state for the program, so only one Redirect can be in force at a time.
struct RedirectState {
    std::string from, to;
    bool active = false;
};
RedirectState& redirect() {
    static RedirectState r;
    return r;
}

std::string& libraryMessage() {
    static std::string m;
    return m;
}

// Bytes that may still be written before failures begin; negative means no limit.
long long g_failBudget = -1;
int g_failError = 0;

DbfFile* fileOf(SAFile f) {
    return reinterpret_cast<DbfFile*>(f);
}

// With a budget of 100, a write of 150 bytes stores 100 and the next one fails with g_failError.
ssize_t writeAt(int fd, const char* p, size_t n, off_t at) {
    if (g_failBudget >= 0) {
        if (static_cast<long long>(n) > g_failBudget) {
            // As a full disk does: what fits is written, the rest is refused.
            const size_t fits = static_cast<size_t>(g_failBudget);
            g_failBudget = 0;
            if (fits == 0) {
                errno = g_failError;
                return -1;
            }
            n = fits;
        } else {
            g_failBudget -= static_cast<long long>(n);
        }
    }
    return ::pwrite(fd, p, n, at);
}

// Repeats short writes from where they stopped. On failure the buffered bytes are dropped, so
// closing does not try them again, and the error remains as the record of the loss.
bool flushBuffer(DbfFile& f) {
    size_t done = 0;
    while (done < f.buf.size()) {
        ssize_t w = writeAt(f.fd, f.buf.data() + done, f.buf.size() - done,
                            f.bufStart + static_cast<off_t>(done));
        if (w < 0 && errno == EINTR) continue;
        // A write that returns 0 makes no progress and would loop forever, so it counts as EIO.
        if (w <= 0) {
            if (!f.error) f.error = w < 0 ? errno : EIO;
            f.buf.clear();
            return false;
        }
        done += static_cast<size_t>(w);
    }
    f.buf.clear();
    return true;
}

SAFile hookOpen(const char* name, const char* access) {
    std::string path = name ? name : "";
    RedirectState& r = redirect();
    if (r.active) {
        // shapelib puts the extension on itself (".dbf", then ".DBF"); any
        // other file it looks for beside ours (a ".cpg") is not there.
        const bool ours = path.size() == r.from.size() + 4 &&
                          path.compare(0, r.from.size(), r.from) == 0 &&
                          strcasecmp(path.c_str() + r.from.size(), ".dbf") == 0;
        if (!ours) {
            errno = ENOENT;
            return nullptr;
        }
        path = r.to;
    }
    const std::string a = access ? access : "";
    // A 'w' creates or empties the file, a '+' adds the other direction: "rb" only reads, "rb+"
    // reads and writes an existing file.
    int flags = O_CLOEXEC;
    if (a.find('w') != std::string::npos)
        flags |= (a.find('+') != std::string::npos ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    else if (a.find('+') != std::string::npos)
        flags |= O_RDWR;
    else
        flags |= O_RDONLY;
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) return nullptr;
    auto* f = new DbfFile;
    f->fd = fd;
    f->buf.reserve(kBufferSize);
    return reinterpret_cast<SAFile>(f);
}

SAOffset hookRead(void* p, SAOffset size, SAOffset nmemb, SAFile file) {
    DbfFile& f = *fileOf(file);
    if (!size || !nmemb) return 0;
    // Reads go to the descriptor, which does not know the buffered bytes, so these must be written
    // first.
    if (!f.buf.empty() && !flushBuffer(f)) return 0;
    const size_t want = size * nmemb;
    size_t got = 0;
    while (got < want) {
        ssize_t r =
            ::pread(f.fd, static_cast<char*>(p) + got, want - got, f.pos + static_cast<off_t>(got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    f.pos += static_cast<off_t>(got);
    // Counts whole items, as fread does: 10 bytes of 4-byte items give 2, although the position
    // moves by all 10.
    return got / size;
}

SAOffset hookWrite(void* p, SAOffset size, SAOffset nmemb, SAFile file) {
    DbfFile& f = *fileOf(file);
    const size_t n = size * nmemb;
    if (!n) return 0;
    if (f.error) return 0;
    const char* src = static_cast<const char*>(p);
    // Inside or right after what the buffer holds: write into the buffer.
    const off_t end = f.bufStart + static_cast<off_t>(f.buf.size());
    // With bufStart 1000 and 200 bytes held, positions 1000 to 1200 join. A position further on
    // would leave a gap, so the buffer is sent out and restarted there.
    const bool joins = !f.buf.empty() && f.pos >= f.bufStart && f.pos <= end;
    if (!joins || static_cast<size_t>(f.pos - f.bufStart) + n > kBufferSize) {
        if (!f.buf.empty() && !flushBuffer(f)) return 0;
        f.bufStart = f.pos;
    }
    const size_t at = static_cast<size_t>(f.pos - f.bufStart);
    // Grows only past the present end; rewriting bytes inside the buffer keeps its size.
    if (at + n > f.buf.size()) f.buf.resize(at + n);
    std::memcpy(f.buf.data() + at, src, n);
    f.pos += static_cast<off_t>(n);
    if (f.buf.size() >= kBufferSize && !flushBuffer(f)) return 0;
    return nmemb;
}

SAOffset hookSeek(SAFile file, SAOffset offset, int whence) {
    DbfFile& f = *fileOf(file);
    switch (whence) {
    case SEEK_SET:
        f.pos = static_cast<off_t>(offset);
        return 0;
    case SEEK_CUR:
        // SAOffset is unsigned, so a step backwards arrives as a huge number; the cast to long
        // makes it negative again.
        f.pos += static_cast<off_t>(static_cast<long>(offset));
        return 0;
    case SEEK_END: {
        struct stat st {};
        if (::fstat(f.fd, &st) != 0) return static_cast<SAOffset>(-1);
        // Buffered bytes may reach beyond the file on disk: with 500 bytes stored and a buffer
        // covering 480 to 560, the end is 560.
        const off_t end =
            std::max<off_t>(st.st_size, f.bufStart + static_cast<off_t>(f.buf.size()));
        f.pos = end + static_cast<off_t>(static_cast<long>(offset));
        return 0;
    }
    default:
        return static_cast<SAOffset>(-1);
    }
}

SAOffset hookTell(SAFile file) {
    return static_cast<SAOffset>(fileOf(file)->pos);
}

int hookFlush(SAFile file) {
    DbfFile& f = *fileOf(file);
    return flushBuffer(f) ? 0 : EOF;
}

// The descriptor is closed and the DbfFile freed even when the flush fails; the SAFile must not be
// used afterwards.
int hookClose(SAFile file) {
    DbfFile* f = fileOf(file);
    int rc = flushBuffer(*f) ? 0 : EOF;
    if (::close(f->fd) != 0 && rc == 0) rc = EOF;
    delete f;
    return rc;
}

int hookRemove(const char*) {
    return 0;
}

void hookError(const char* message) {
    libraryMessage() = message ? message : "";
}

double hookAtof(const char* text) {
    return std::strtod(text, nullptr);
}

} // namespace

SAHooks* hooks() {
    // Built once and shared, so the pointer stays valid for the rest of the program.
    static SAHooks h = [] {
        SAHooks k{};
        k.FOpen = hookOpen;
        k.FRead = hookRead;
        k.FWrite = hookWrite;
        k.FSeek = hookSeek;
        k.FTell = hookTell;
        k.FFlush = hookFlush;
        k.FClose = hookClose;
        k.Remove = hookRemove;
        k.Error = hookError;
        k.Atof = hookAtof;
        return k;
    }();
    return &h;
}

int fileError(SAFile file) {
    return file ? fileOf(file)->error : 0;
}

int syncFile(SAFile file) {
    DbfFile& f = *fileOf(file);
    // An error from an earlier write is returned even when this flush and sync succeed.
    if (!flushBuffer(f)) return f.error;
    if (::fsync(f.fd) != 0) {
        if (!f.error) f.error = errno;
        return f.error;
    }
    return f.error;
}

const std::string& lastLibraryMessage() {
    return libraryMessage();
}

void clearLibraryMessage() {
    libraryMessage().clear();
}

Redirect::Redirect(std::string from, std::string to) {
    // Compared without its extension, as shapelib replaces it.
    const size_t slash = from.rfind('/');
    // Only a dot after the last slash starts an extension: "a.b/ORDERS" stays whole, while
    // "a.b/ORDERS.dbf" loses ".dbf".
    const size_t dot = from.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) from.resize(dot);
    redirect() = {std::move(from), std::move(to), true};
}

// Switches redirection off altogether instead of restoring an earlier one, so Redirects must not
// be nested.
Redirect::~Redirect() {
    redirect() = {};
}

namespace testing {
void failWritesAfter(long long bytes, int error) {
    g_failBudget = bytes;
    g_failError = error;
}
} // namespace testing

} // namespace vel::rt::dbase
