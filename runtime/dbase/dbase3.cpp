/*
 * Carries out the driver operations that DBASE3 receives as codes, keeping the state of one file
 * in a Dbf hung on the FileBlock's handle. Each operation fetches that state, acts through
 * shapelib on the hooks of dbffile, and reports problems with setError or setDriverError instead
 * of a return value. Create and Open first turn the descriptor stream into columns and the name
 * into a full path. Append then copies the FileBlock's record column by column, and Close decides
 * whether the result is kept. The state is freed as soon as neither an open file nor a temporary
 * one depends on it.
 */
#include "runtime/dbase/dbase3.h"

#include "runtime/datetime.h"
#include "runtime/dbase/dbffile.h"
#include "runtime/files.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace vel::rt {
namespace {

// The date field's type code in a descriptor stream (the dictionary's DATE kind).
constexpr uint8_t kTypeDate = 4;
// The language-driver byte of Windows-1252 ("Windows ANSI").
constexpr char kCodePage[] = "LDID/3";

// One column as parseLayout reads it from the stream; append uses offset and width to find its
// bytes in the record.
struct Column {
    std::string name; // without its prefix
    bool date = false;
    uint16_t offset = 0;
    uint16_t width = 0; // bytes in the record (text) or 4 (date)
};

// The handle and the temporary path together give the state: neither set is closed, only the path
// is prepared, and an open handle with a path means Close has a rename to do.
struct Dbf {
    std::vector<Column> columns;
    bool parsed = false;
    std::string target;    // full path
    std::string temporary; // Prepared or Writing a temporary file: its path
    DBFHandle h = nullptr;
    bool writable = false;
    int error = 0;         // first failure while writing (errno), reported until Close
    std::string errorText; // with it
};

// Creates the state on first use. The reference dies with freeIfIdle, so callers copy what they
// still need before calling that.
Dbf& dbfOf(FileBlock& fb) {
    if (!fb.handle) fb.handle = new Dbf;
    return *static_cast<Dbf*>(fb.handle);
}

// A prepared file has no open handle but must survive until Open, so its temporary path alone
// keeps the state alive.
void freeIfIdle(FileBlock& fb) {
    auto* d = static_cast<Dbf*>(fb.handle);
    if (d && !d->h && d->temporary.empty()) {
        delete d;
        fb.handle = nullptr;
    }
}

void osError(FileBlock& fb, int err) {
    setDriverError(&fb, std::to_string(err), std::strerror(err));
}

// Reads low byte first, one byte at a time, because numbers in the stream follow names of any
// length and may lie at odd addresses: 0x2C 0x01 gives 300.
uint16_t get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// The columns of the field descriptor stream; 0 or an error code.
int parseLayout(FileBlock& fb, Dbf& d) {
    // The columns are worked out once and last as long as the Dbf does.
    if (d.parsed) return 0;
    const uint8_t* p = fb.layout;
    if (!p || *p++ != TWL_FD_GROUP) return TWL_EBADSTREAM;
    std::vector<Column> cols;
    for (;;) {
        const uint8_t item = *p++;
        if (item == TWL_FD_END) break;
        if (item != TWL_FD_FIELD) return TWL_EBADSTREAM;
        Column c;
        c.offset = get16(p);
        p += 2;
        const char* name = reinterpret_cast<const char*>(p);
        p += std::strlen(name) + 1;
        // After the name comes either a dimension mark or the type code, so this byte is looked at
        // before it is consumed as a type.
        if (*p == TWL_FD_DIM) return TWL_EBADDEF; // dBase III has no arrays
        const char* colon = std::strchr(name, ':');
        c.name = colon ? colon + 1 : name;
        const uint8_t type = *p++;
        if (type == TWL_T_STRING) {
            c.width = get16(p);
            p += 2;
            p += std::strlen(reinterpret_cast<const char*>(p)) + 1; // the picture
        } else if (type == kTypeDate) {
            c.date = true;
            c.width = 4;
        } else {
            return TWL_EBADTYPE;
        }
        if (c.name.empty() || c.name.size() > XBASE_FLDNAME_LEN_WRITE) return TWL_EBADDEF;
        // The upper limit also keeps append's 256-byte buffer large enough: 254 characters and the
        // closing zero take 255.
        if (!c.date && (c.width == 0 || c.width > 254)) return TWL_EBADDEF;
        // append copies from the record without another check, so each column must end inside it.
        // With a record of 100 bytes, a date at offset 96 passes and one at 97 is refused. The sum
        // is an int and cannot wrap at 16 bits.
        if (c.offset + c.width > fb.recordLength) return TWL_EBADDEF;
        cols.push_back(std::move(c));
    }
    // A dBase III file holds at most 128 fields.
    if (cols.empty() || cols.size() > 128) return TWL_EBADDEF;
    // Stored only after the whole stream was accepted, so a refused layout leaves no partial
    // columns behind.
    d.columns = std::move(cols);
    d.parsed = true;
    return 0;
}

// Full path of the file: the current folder's, ".dbf" added without an extension.
// A prepared or open file keeps the path it was made with.
int resolve(FileBlock& fb, Dbf& d) {
    // Close renames onto this path, so it must not move if the current folder or the FileBlock's
    // name changes after Create.
    if (d.h || !d.temporary.empty()) return 0;
    const std::string name(fb.name ? fb.name : "", fb.nameLen);
    char out[4096];
    const TwlHost& host = engineHost();
    if (const int rc = host.fullPath(host.ctx, name.c_str(), ".dbf", out, sizeof out); rc != 0)
        return rc;
    d.target = out;
    return 0;
}

// Must succeed before the columns or the target path are used; gives 0 or the first error code.
int prepare(FileBlock& fb, Dbf& d) {
    if (int rc = parseLayout(fb, d)) return rc;
    return resolve(fb, d);
}

// Clearing the path also ends the prepared state, after which resolve works out the target afresh.
void removeTemporary(Dbf& d) {
    if (!d.temporary.empty()) ::unlink(d.temporary.c_str());
    d.temporary.clear();
}

// Columns must agree in number, order, exact name, type and width, because append addresses them
// by index. A date is 4 bytes in the record but 8 characters in the file, hence the separate width
// check.
bool sameColumns(DBFHandle h, const std::vector<Column>& cols) {
    if (DBFGetFieldCount(h) != static_cast<int>(cols.size())) return false;
    for (size_t i = 0; i < cols.size(); ++i) {
        char name[XBASE_FLDNAME_LEN_READ + 1]{};
        int width = 0, decimals = 0;
        const DBFFieldType t = DBFGetFieldInfo(h, static_cast<int>(i), name, &width, &decimals);
        if (cols[i].name != name) return false;
        if (cols[i].date ? (t != FTDate || width != 8) : (t != FTString || width != cols[i].width))
            return false;
    }
    return true;
}

// shapelib counts years from 1900, so 2026 is passed as 126.
void stampToday(DBFHandle h) {
    const Date t = today();
    DBFSetLastModifiedDate(h, yearOf(t) - 1900, monthOf(t), dayOf(t));
}

// A day number as a dBase date, "YYYYMMDD" (blank for no date), into text[0..8].
// Exports repeat few dates: each is worked out once.
bool dateText(int32_t day, char* text) {
    // The buffer needs 9 bytes, eight characters and a zero. Day 82548 becomes "20261231", day 0
    // eight blanks.
    if (day <= 0) {
        std::memset(text, ' ', 8);
        text[8] = 0;
        return true;
    }
    static std::unordered_map<int32_t, std::array<char, 9>> known;
    auto it = known.find(day);
    if (it == known.end()) {
        const int y = yearOf(day);
        // The field has exactly four digits for the year; other years cannot be written and make
        // append refuse the record.
        if (y < 1 || y > 9999) return false;
        std::array<char, 9> t{};
        std::snprintf(t.data(), t.size(), "%04d%02d%02d", y, monthOf(day), dayOf(day));
        // Bounds the memory used. Clearing invalidates iterators, so it comes before emplace
        // supplies the one used below.
        if (known.size() > 100000) known.clear();
        it = known.emplace(day, t).first;
    }
    std::memcpy(text, it->second.data(), 9);
    return true;
}

// ---- operations ---------------------------------------------------------------

void create(FileBlock& fb) {
    Dbf& d = dbfOf(fb);
    if (d.h) return setError(TWL_EISOPEN, &fb);
    // A second Create gives up the first one's file. This has to come before prepare, because
    // resolve keeps the old path while a temporary one is set.
    removeTemporary(d);
    if (int rc = prepare(fb, d)) {
        freeIfIdle(fb);
        return setError(rc, &fb);
    }
    // A name of our own beside the target: renamed onto it only when complete.
    const std::filesystem::path target(d.target);
    // The same folder keeps the later rename within one file system, where it replaces the target
    // in a single step. mkostemp fills in the six X's.
    std::string tmp =
        (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        // Saved first, since freeing the state may change errno.
        const int err = errno;
        freeIfIdle(fb);
        return osError(fb, err);
    }
    // What a file created the ordinary way would get (mkostemp makes it 0600).
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::close(fd);
    // From here on the file exists on disk, so each failure below has to remove it.
    d.temporary = tmp;
    // A message left from an earlier call would otherwise be reported as the reason for this one.
    dbase::clearLibraryMessage();
    DBFHandle h;
    {
        // shapelib is given the target's name while the hook opens the temporary file. The block
        // ends the redirection as soon as the create call returns.
        dbase::Redirect to(d.target, tmp);
        h = DBFCreateLL(d.target.c_str(), kCodePage, dbase::hooks());
    }
    if (!h) {
        // shapelib can fail without a system call having failed; EIO then stands in, so that an
        // error is never reported as 0.
        const int e = errno ? errno : EIO;
        removeTemporary(d);
        freeIfIdle(fb);
        return osError(fb, e);
    }
    bool ok = true;
    // Once one field is refused, ok stays false and no further field is added.
    for (const Column& c : d.columns)
        ok = ok && DBFAddField(h, c.name.c_str(), c.date ? FTDate : FTString, c.date ? 8 : c.width,
                               0) >= 0;
    stampToday(h);
    int err = 0;
    if (ok) {
        DBFUpdateHeader(h); // the header is written now, not by DBFClose after the sync
        err = dbase::syncFile(h->fp);
    }
    // Only the handle is closed. The file and its path remain, which is the state Open expects
    // after Create.
    DBFClose(h);
    if (!ok || err) {
        removeTemporary(d);
        freeIfIdle(fb);
        if (err) return osError(fb, err);
        return setDriverError(&fb, "", dbase::lastLibraryMessage());
    }
}

void open(FileBlock& fb, int16_t mode) {
    Dbf& d = dbfOf(fb);
    if (d.h) return setError(TWL_EISOPEN, &fb);
    // For a prepared file resolve keeps the path from Create, so Open continues with that same
    // target.
    if (int rc = prepare(fb, d)) {
        freeIfIdle(fb);
        return setError(rc, &fb);
    }
    // Either of the two low mode bits asks for writing: modes 1, 2 and 3 open "rb+", while 0 opens
    // "rb".
    const bool write = (mode & 0x03) != 0;
    const std::string& path = d.temporary.empty() ? d.target : d.temporary;
    // Checked beforehand so that a missing file gets its own error code instead of a general
    // shapelib failure.
    if (::access(path.c_str(), F_OK) != 0) {
        const int err = errno;
        freeIfIdle(fb);
        if (err == ENOENT) return setError(TWL_ENOTFOUND, &fb);
        return osError(fb, err);
    }
    dbase::clearLibraryMessage();
    DBFHandle h;
    {
        // Needed for an existing target too: shapelib replaces the extension with its own, and the
        // redirection leads back to the exact path, whatever its extension or case.
        dbase::Redirect to(d.target, path);
        h = DBFOpenLL(d.target.c_str(), write ? "rb+" : "rb", dbase::hooks());
    }
    if (!h) {
        const int err = errno ? errno : EIO;
        freeIfIdle(fb);
        // When shapelib gave a reason it says more than errno, so it is preferred.
        if (!dbase::lastLibraryMessage().empty())
            return setDriverError(&fb, "", dbase::lastLibraryMessage());
        return osError(fb, err);
    }
    // Writing by column index into a file with another structure would put values into the wrong
    // fields.
    if (!sameColumns(h, d.columns)) {
        DBFClose(h);
        freeIfIdle(fb);
        return setError(TWL_EBADDEF, &fb);
    }
    // Set only after each check has passed, so a failed Open never leaves the state looking open.
    d.h = h;
    d.writable = write;
    d.error = 0;
    d.errorText.clear();
    if (write) stampToday(h);
}

// The first failure of this file's writes so far: true (and reported) when there is one.
bool failed(FileBlock& fb, Dbf& d) {
    // The I/O layer's error is copied together with its text, because the DbfFile that holds it is
    // gone after DBFClose, while close still has to report it.
    if (!d.error) {
        if (const int e = dbase::fileError(d.h->fp)) {
            d.error = e;
            d.errorText = std::strerror(e);
        }
    }
    if (!d.error) return false;
    setDriverError(&fb, std::to_string(d.error), d.errorText);
    return true;
}

void append(FileBlock& fb) {
    Dbf& d = dbfOf(fb);
    if (!d.h) return setError(TWL_ENOTOPEN, &fb);
    if (!d.writable) return setError(TWL_EACCESS, &fb);
    // After a failure no more records are added, and the kept error is reported again.
    if (failed(fb, d)) return;
    // Rows count from 0, so the present count is the index of the new row: with 5 records the next
    // is row 5.
    const int row = DBFGetRecordCount(d.h);
    char text[256];
    bool ok = true;
    for (size_t i = 0; ok && i < d.columns.size(); ++i) {
        const Column& c = d.columns[i];
        const uint8_t* at = fb.record + c.offset;
        if (c.date) {
            int32_t day;
            // The day may lie at an unaligned offset in the record, hence a copy instead of a
            // cast.
            std::memcpy(&day, at, sizeof day);
            if (!dateText(day, text)) return setError(TWL_EBADTYPE, &fb);
            // shapelib 1.5 has no date writer: the field's text goes in as it is.
            ok = DBFWriteAttributeDirectly(d.h, row, static_cast<int>(i), text);
        } else {
            std::memcpy(text, at, c.width);
            for (size_t k = 0; k < c.width; ++k)
                if (text[k] == 0) text[k] = ' '; // a zero byte would end the text early
            text[c.width] = 0;
            ok = DBFWriteStringAttribute(d.h, row, static_cast<int>(i), text);
        }
    }
    // Asked before ok, because the errno from the I/O layer is more exact than shapelib's plain
    // false. shapelib holds the current record back, so the failure found here may belong to an
    // earlier row.
    if (failed(fb, d)) return;
    if (!ok) {
        // Kept as EIO, so that later calls and Close treat the file as failed.
        d.error = EIO;
        d.errorText =
            dbase::lastLibraryMessage().empty() ? std::strerror(EIO) : dbase::lastLibraryMessage();
        setDriverError(&fb, std::to_string(d.error), d.errorText);
    }
}

void endStream(FileBlock& fb) {
    Dbf& d = dbfOf(fb);
    if (!d.h) return setError(TWL_ENOTOPEN, &fb);
    if (failed(fb, d)) return;
    if (d.writable) {
        // Makes shapelib hand over its pending record and the record count; the flush then empties
        // our buffer to the system. Syncing to disk is left to Close.
        DBFUpdateHeader(d.h);
        dbase::hooks()->FFlush(d.h->fp);
        failed(fb, d);
    }
}

void close(FileBlock& fb) {
    Dbf& d = dbfOf(fb);
    if (!d.h) {
        freeIfIdle(fb);
        return setError(TWL_ENOTOPEN, &fb);
    }
    // Copied out because they decide the outcome after the handle is closed.
    int err = d.error;
    std::string why = d.errorText;
    if (!err && d.writable) {
        // The last record and the header with the record count, then all of it to disk.
        DBFUpdateHeader(d.h);
        // Has to run before DBFClose, which destroys the DbfFile together with its error.
        err = dbase::syncFile(d.h->fp);
    }
    DBFClose(d.h);
    d.h = nullptr;
    if (!d.temporary.empty()) {
        // The target is replaced only if everything before succeeded; a failed rename counts as a
        // failure of Close.
        if (!err && ::rename(d.temporary.c_str(), d.target.c_str()) != 0) err = errno;
        if (!err) {
            d.temporary.clear();
            // The rename is on disk only once the folder is.
            const std::string folder = std::filesystem::path(d.target).parent_path().string();
            if (int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
                ::fsync(dfd);
                ::close(dfd);
            }
        } else {
            removeTemporary(d);
        }
    }
    if (err) {
        // An error kept from writing brings its own text; one from the sync or the rename gets the
        // system's.
        setDriverError(&fb, std::to_string(err), why.empty() ? std::strerror(err) : why);
    }
    freeIfIdle(fb);
}

void rollback(FileBlock& fb) {
    Dbf& d = dbfOf(fb);
    // Noted before the state is cleared, to tell a real rollback from one with nothing to undo.
    const bool any = d.h || !d.temporary.empty();
    if (d.h) DBFClose(d.h);
    d.h = nullptr;
    removeTemporary(d);
    freeIfIdle(fb);
    if (!any) setError(TWL_ENOTOPEN, &fb);
}

void remove(FileBlock& fb) {
    Dbf& d = dbfOf(fb);
    if (d.h) return setError(TWL_EISOPEN, &fb);
    removeTemporary(d);
    // Only the path is needed, but prepare checks the layout too, so a FileBlock with a bad stream
    // is refused before its target is touched.
    if (int rc = prepare(fb, d)) {
        freeIfIdle(fb);
        return setError(rc, &fb);
    }
    const int rc = ::unlink(d.target.c_str());
    const int err = errno;
    freeIfIdle(fb);
    if (rc != 0) {
        if (err == ENOENT) return setError(TWL_ENOTFOUND, &fb);
        osError(fb, err);
    }
}

// Backs the text handed out for TWL_FileName, which stays valid until the next such request for
// any file.
std::string g_text;

} // namespace

// The result is 0 except for a record count; success or failure is told through the error calls.
int32_t DBASE3(uint16_t op, FileBlock* fb, const TwlArg* args, TwlText* textOut) {
    if (textOut) *textOut = {nullptr, 0};
    if (!fb) {
        setError(TWL_EUNSUPPORTED, nullptr);
        return 0;
    }
    switch (op) {
    case TWL_Create:
        create(*fb);
        break;
    case TWL_Open:
    case TWL_Share:
        // Without arguments the mode is TWL_MODE_APP.
        open(*fb, args ? args[0].i16 : int16_t(TWL_MODE_APP));
        break;
    case TWL_Close:
        close(*fb);
        break;
    case TWL_Remove:
        remove(*fb);
        break;
    case TWL_Rollback:
        rollback(*fb);
        break;
    case TWL_Add:
    case TWL_Append: // no keys to keep: both append
        append(*fb);
        break;
    case TWL_BeginStream:
        // Only checks that the file is open, and reads the handle directly so that asking does not
        // create a state.
        if (!fb->handle || !static_cast<Dbf*>(fb->handle)->h) setError(TWL_ENOTOPEN, fb);
        break;
    case TWL_EndStream:
        endStream(*fb);
        break;
    case TWL_RecordCount: {
        auto* d = static_cast<Dbf*>(fb->handle);
        if (!d || !d->h) {
            setError(TWL_ENOTOPEN, fb);
            return 0;
        }
        return DBFGetRecordCount(d->h);
    }
    case TWL_FileName: {
        Dbf& d = dbfOf(*fb);
        // A name that cannot be resolved is returned as the FileBlock gives it.
        g_text = resolve(*fb, d) == 0 ? d.target : std::string(fb->name, fb->nameLen);
        freeIfIdle(*fb);
        if (textOut) *textOut = {g_text.data(), static_cast<uint32_t>(g_text.size())};
        break;
    }
    // Does nothing and reports no error, unlike the operations that reach the default case.
    case TWL_Probe:
        break;
    default:
        setError(TWL_EUNSUPPORTED, fb);
        break;
    }
    return 0;
}

void installDBaseDriver() {
    registerDriver(kDBaseDriverName, &DBASE3);
}

} // namespace vel::rt
