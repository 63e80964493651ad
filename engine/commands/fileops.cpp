#include "commands/fileops.h"

#include "commands/dosname.h"
#include "keys/keys.h"
#include "records/names.h"
#include "records/store.h"
#include "records/table.h"
#include "sharing/access.h"
#include "sharing/lockfile.h"
#include "sharing/policy.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace twl::cmd {
namespace {

bool hasTablePart(const std::string& name) {
    return name.find("\\!") != std::string::npos;
}

std::string givenName(const TableHandle& h) {
    if (h.fb && h.fb->name) return std::string(h.fb->name, h.fb->nameLen);
    // A handle without FileBlock (twl): a table other than the default was named.
    return h.tableName.empty() || h.tableName == kDefaultTable ? h.fileName
                                                               : h.fileName + "\\!" + h.tableName;
}

std::string nameRecordKey(const std::string& table) {
    return std::string(1, char(TR_TABLENAME)) + table;
}

bool samePhysical(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int syncFolder(const std::string& path) {
    const int d = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0) return errno;
    int rc = 0;
    while (fsync(d) != 0) {
        if (errno == EINTR) continue;
        if (errno != EINVAL && errno != EROFS) rc = errno;
        break;
    }
    close(d);
    return rc;
}

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) close(fd);
    }
};

// Whether another station has the file open (it shares the open-mode byte).
bool openElsewhere(int fd) {
    return share::ofdTest(fd, share::kOpenAny, 1, share::RegionMode::Exclusive) == EAGAIN;
}

// A byte copy of an engine file, read under a reader lock so that no writer
// changes it meanwhile; written beside the target, flushed, then moved in.
Status copyWholeFile(const std::string& from, const std::string& to) {
    Fd src;
    src.fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (src.fd < 0) return statusFromErrno(errno);
    share::OfdLocker srcLocker(src.fd);
    share::FileSharing reading;
    if (Status s = reading.open(&srcLocker, share::parseAccessMode(0x40), 0); !s) return s;
    if (Status s = reading.begin(); !s) return s;
    // Without region locks a station that has either file open says so by
    // its lock file.
    if (reading.unshared() && (share::lockedByLockFile(from) || share::lockedByLockFile(to)))
        return share::kLockBusy;
    {
        Fd dst;
        dst.fd = ::open(to.c_str(), O_RDONLY | O_CLOEXEC);
        if (dst.fd >= 0 && openElsewhere(dst.fd)) return share::kLockBusy;
    }
    std::string tmp = to + ".cpyXXXXXX";
    Fd out;
    out.fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (out.fd < 0) return statusFromErrno(errno);
    std::vector<char> buf(1 << 16);
    Status s;
    for (off_t at = 0;;) {
        const ssize_t n = pread(src.fd, buf.data(), buf.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            s = statusFromErrno(errno);
            break;
        }
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = pwrite(out.fd, buf.data() + done, size_t(n - done), at + done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                s = TWL_EACCESS;
                break;
            }
            done += w;
        }
        if (!s) break;
        at += n;
    }
    if (s && fdatasync(out.fd) != 0) s = TWL_EACCESS;
    fchmod(out.fd, 0644);
    if (s && rename(tmp.c_str(), to.c_str()) != 0) s = statusFromErrno(errno);
    if (!s) unlink(tmp.c_str());
    if (s && syncFolder(to) != 0) s = TWL_EACCESS;
    return s;
}

Status moveWholeFile(const std::string& from, const std::string& to) {
    Fd src;
    src.fd = ::open(from.c_str(), O_RDWR | O_CLOEXEC);
    if (src.fd < 0) return statusFromErrno(errno);
    // Held for the move: nobody opens the file meanwhile.
    const int rc = share::ofdLock(src.fd, share::kOpenAny, 1, share::RegionMode::Exclusive);
    if (rc == EAGAIN) return share::kLockBusy;
    if (rc == ENOTSUP && share::lockedByLockFile(from)) return share::kLockBusy;
    const int m = moveNoReplace(from, to);
    if (m == EXDEV) {
        if (Status s = copyWholeFile(from, to); !s) return s;
        if (unlink(from.c_str()) != 0) return statusFromErrno(errno);
        return syncFolder(from) == 0 ? Status() : Status(TWL_EACCESS);
    }
    return m ? Status(m) : Status();
}

// One TreeRecord of the source table as it goes into the target: new TableId,
// record numbers moved up by `base`.
struct Moved {
    std::string key, data;
    uint32_t highest = 0;
};

bool addBase(uint32_t n, uint32_t base, uint32_t* out) {
    const uint64_t v = uint64_t(n) + base;
    if (v >= 0x80000000ull) return false;
    *out = uint32_t(v);
    return true;
}

bool moveEntry(const Entry& e, uint32_t newTid, uint32_t base, Moved* m) {
    const std::string_view k = e.key();
    const std::string_view d = e.data();
    if (k.size() < 5) return false;
    const uint8_t kind = uint8_t(k[4]);
    m->key = recNoBytes(newTid);
    m->key += k.substr(4);
    m->data = std::string(d);
    m->highest = 0;
    auto bump = [&](std::string& s, size_t at) {
        uint32_t n = 0;
        if (!addBase(recNoFrom(std::string_view(s).substr(at, 4)), base, &n)) return false;
        s.replace(at, 4, recNoBytes(n));
        m->highest = std::max(m->highest, n);
        return true;
    };
    switch (kind) {
    case TR_DATA:
    case TR_MEMO:
        return k.size() >= 9 && bump(m->key, 5);
    case TR_STATS: {
        if (d.size() < 8) return true;
        uint32_t mark = 0;
        std::memcpy(&mark, d.data() + 4, 4); // little-endian on disk and here
        if (mark != 0) {
            uint32_t n = 0;
            if (!addBase(mark, base, &n)) return false;
            std::memcpy(m->data.data() + 4, &n, 4);
            m->highest = std::max(m->highest, n);
        }
        return true;
    }
    case TR_DEFINITION:
        return true;
    default:
        // A key entry: its record number is its data, or the key's last 4 bytes.
        if (d.size() == 4) return bump(m->data, 0);
        return k.size() >= 9 && bump(m->key, k.size() - 4);
    }
}

Status copyOrRename(TableHandle& h, const std::string& newName, bool rename) {
    std::string tFile, tTable;
    splitTableName(newName, &tFile, &tTable);
    std::string src, dst;
    if (Status s = fullPathOf(h.fileName, &src); !s) return s;
    if (Status s = fullPathOf(tFile, &dst); !s) return s;
    const bool same = samePhysical(src, dst) || src == dst;
    if (!hasTablePart(givenName(h)) && !hasTablePart(newName)) {
        if (same) return TWL_EACCESS; // onto itself
        return rename ? moveWholeFile(src, dst) : copyWholeFile(src, dst);
    }
    if (same && tTable == h.tableName) return TWL_EACCESS;

    StoreFile* target = nullptr;
    if (Status s = openStoreFile(dst, 0x142, h.password, &target); !s) return s;
    struct Release {
        StoreFile* f;
        ~Release() { releaseStoreFile(f); }
    } releaseTarget{target};
    if (Status s = tableOpen(h, TWL_MODE_APP, true); !s) return s;
    struct Close {
        TableHandle& h;
        ~Close() { tableClose(h); }
    } closeSource{h};

    if (Status s = target->beginWrite(); !s) return s;
    if (const uint32_t existing = findTable(*target, tTable)) {
        if (rename) return TWL_EACCESS;
        deleteTableRecords(*target, existing);
        target->erase(nameRecordKey(tTable));
    }
    const uint32_t srcTid = h.tableId;
    if (same && rename) {
        // One file: only the name changes.
        h.file->erase(nameRecordKey(h.tableName));
        h.file->insert(nameRecordKey(tTable), recNoBytes(srcTid));
        const Status s = h.file->commit();
        if (!s) h.file->discardChanges();
        return s;
    }
    // Collected first: in one file the copies go into the same tree.
    std::vector<Entry> entries;
    const std::string prefix = recNoBytes(srcTid);
    Entry e;
    for (std::string at = prefix; h.file->next(at, &e) && e.key().substr(0, 4) == prefix;) {
        at = std::string(e.key());
        entries.push_back(e);
    }
    uint32_t newTid = 0;
    if (Status s = target->issueNumber(&newTid); !s) return target->discardChanges(), s;
    const uint32_t base = newTid;
    uint32_t highest = newTid;
    Moved m;
    for (const Entry& x : entries) {
        if (!moveEntry(x, newTid, base, &m)) {
            target->discardChanges();
            return 4; // the numbers would pass the file's limit
        }
        target->insert(m.key, m.data);
        highest = std::max(highest, m.highest);
    }
    for (uint32_t n = newTid; n < highest;)
        if (Status s = target->issueNumber(&n); !s) return target->discardChanges(), s;
    target->insert(nameRecordKey(tTable), recNoBytes(newTid));
    if (Status s = target->commit(); !s) {
        target->discardChanges();
        return s; // the source is untouched
    }
    if (rename) {
        // The copy is durable: now the source goes.
        if (Status s = h.file->beginWrite(); !s) return s;
        deleteTableRecords(*h.file, srcTid);
        h.file->erase(nameRecordKey(h.tableName));
        if (Status s = h.file->commit(); !s) return s;
    }
    if (!same) syncFolder(dst);
    return {};
}

std::vector<std::string> tableNames(Tree& t) {
    std::vector<std::string> out;
    const std::string prefix(1, char(TR_TABLENAME));
    Entry e;
    for (std::string at = prefix; t.next(at, &e) && !e.key().empty() && e.key()[0] == prefix[0];) {
        at = std::string(e.key());
        out.emplace_back(e.key().substr(1));
    }
    return out;
}

std::string trimmed(const char* s) {
    std::string out(s);
    while (!out.empty() && (out.back() == ' ' || out.back() == '\0'))
        out.pop_back();
    return out;
}

// Record buffers of imported definitions (the FileBlock's own buffer has the
// program's layout, not the imported one).
std::map<const TableHandle*, std::vector<uint8_t>>& importedRecords() {
    static std::map<const TableHandle*, std::vector<uint8_t>> m;
    return m;
}

} // namespace

int moveNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        const int e = errno;
        if (e == EEXIST) return TWL_EACCESS;
        if (e == EXDEV) return EXDEV;
        if (e != EINVAL && e != ENOSYS) return statusFromErrno(e).code;
        // No RENAME_NOREPLACE here: a hard link also refuses an existing name.
        if (::link(from.c_str(), to.c_str()) != 0)
            return errno == EEXIST ? TWL_EACCESS : statusFromErrno(errno).code;
        if (::unlink(from.c_str()) != 0) return statusFromErrno(errno).code;
    }
    syncFolder(to);
    if (folderOf(from) != folderOf(to)) syncFolder(from);
    return 0;
}

Status copyTable(TableHandle& h, const std::string& newName) {
    return copyOrRename(h, newName, false);
}

Status renameTable(TableHandle& h, const std::string& newName) {
    return copyOrRename(h, newName, true);
}

Status removeTable(TableHandle& h) {
    if (Status s = tableOpen(h, TWL_MODE_APP, true); !s) return s;
    const std::vector<std::string> names = tableNames(*h.file);
    bool others = false;
    for (const std::string& n : names)
        others = others || n != h.tableName;
    if (others) {
        Status s = h.file->beginWrite();
        if (s) {
            deleteTableRecords(*h.file, h.tableId);
            h.file->erase(nameRecordKey(h.tableName));
            s = h.file->commit();
        }
        if (!s) h.file->discardChanges();
        const Status c = tableClose(h);
        return s ? c : s;
    }
    // The only table: the file goes, unless anyone else has it open. Taking
    // the open-mode byte for ourselves alone keeps new openers out until the
    // name is gone.
    EngineFile* ef = engineFileOf(h.file);
    share::SharingPolicy* p = share::SharingPolicy::of(ef);
    Status s;
    if (ef->useCount() > 1)
        s = share::kLockBusy; // another table of this process
    else if (p && p->locker() && !p->unshared() &&
             p->locker()->lock(share::kOpenAny, 1, share::RegionMode::Exclusive) != 0)
        s = share::kLockBusy;
    const std::string path = h.fullPath;
    if (s && ::unlink(path.c_str()) != 0) s = statusFromErrno(errno);
    if (s) syncFolder(path);
    tableClose(h);
    return s;
}

Status importFile(TableHandle& h) {
    const TwlHost& hs = host();
    std::string given = givenName(h);
    while (!given.empty() && given.back() == ' ')
        given.pop_back();
    std::string password = h.password;
    if (given.empty()) {
        if (!hs.importPickFile) return TWL_ENOTOPEN;
        TwlImportDesc d{};
        d.title = "Open Tarnwell File";
        d.filter = "Tarnwell Files (*.twl)|*.TWL|All Files (*.*)|*.*";
        d.defaultExt = "TWL";
        d.flags = 0x02;
        if (const int rc = hs.importPickFile(hs.ctx, &d)) return rc;
        given = trimmed(d.fileName);
        password = trimmed(d.ownerPassword); // only blanks: none
        if (given.empty()) return TWL_EBADNAME;
    }
    std::string file, table;
    splitTableName(given, &file, &table);
    std::string path;
    if (Status s = fullPathOf(file, &path); !s) return s;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return TWL_ENOTOPEN; // the file must exist

    StoreFile* f = nullptr;
    if (Status s = openStoreFile(path, 0x40, password, &f); !s) return s;
    struct Release {
        StoreFile* f;
        ~Release() { releaseStoreFile(f); }
    } release{f};
    if (!hasTablePart(given)) {
        const std::vector<std::string> names = tableNames(*f);
        if (names.empty()) return TWL_ENOTFOUND;
        table = names.front();
        if (names.size() > 1) {
            if (!hs.importPickItem) return TWL_ENOTOPEN;
            std::string items;
            for (const std::string& n : names)
                items += (items.empty() ? "" : "|") + n;
            char out[257] = {};
            if (const int rc = hs.importPickItem(hs.ctx, "Select Tarnwell Table", "Table &Name",
                                                 items.c_str(), out, sizeof out))
                return rc;
            table = trimmed(out);
            if (table.empty()) return TWL_ENOTOPEN;
        }
    }
    const uint32_t tid = findTable(*f, table);
    if (!tid) return TWL_ENOTFOUND;
    Definition def;
    if (!readDefinition(*f, tid, &def)) return TWL_EBADDEF;
    OwnedHandle oh;
    handleFromDefinition(def, &oh);
    TableHandle& n = *oh.h;
    h.fields = std::move(n.fields);
    h.memos = std::move(n.memos);
    h.keys = std::move(n.keys);
    for (Key& k : h.keys)
        k.table = &h;
    h.recordLength = n.recordLength;
    auto& rec = importedRecords()[&h];
    rec = std::move(oh.record);
    h.record = rec.data();
    h.lastRead.assign(h.recordLength, 0);
    h.scratch.assign(h.recordLength, 0);
    h.fileName = file;
    h.tableName = table;
    h.password = password;
    h.fullPath = path;
    return {};
}

} // namespace twl::cmd
