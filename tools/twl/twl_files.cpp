// twl import / copy / rename / remove / compact / recover.
#include "twl_files.h"

#include "commands/fileops.h"
#include "file/engine_file.h"
#include "file/format.h"
#include "keys/keys.h"
#include "records/names.h"
#include "records/store.h"
#include "records/table.h"
#include "sharing/policy.h"
#include "sharing/transaction.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace twltool {

namespace {

using namespace twl;

// Turns an engine status code into the words that follow the file name in an error line. One text
// can cover two causes, because the code alone does not tell them apart. A code without a case is
// printed as its number, so a failure still leaves something to look up.
std::string describe(int code) {
    switch (code) {
    case TWL_ENOTFOUND:
        return "no such file or table";
    case TWL_EPATH:
        return "no such folder";
    case TWL_EACCESS:
        return "access denied (or the target exists)";
    case TWL_ELOCKED:
        return "in use by another station";
    case TWL_ENOTTWL:
        return "not an engine file (or the owner password is wrong)";
    case TWL_EBADNAME:
        return "invalid file name";
    case TWL_EBADDEF:
        return "the stored table definition cannot be read";
    default:
        return "error " + std::to_string(code);
    }
}

// Zero stands both for an empty file and for one that stat cannot read, so the result is fit for
// messages and not for deciding whether a file exists.
uint64_t sizeOf(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
}

// A handle for a named table of a file, from its stored definition (the
// whole-file operations need only the name).
struct Named {
    // Owns the handle built from a stored definition. After loadNamed has pointed h at it, h is
    // valid only as long as this object lives.
    OwnedHandle oh;
    TableHandle plain;
    // Starts out pointing into the object itself, so a copied Named would still refer to the
    // original's plain. Callers declare one locally and pass its address.
    TableHandle* h = &plain;
};

// Fills out in one of two ways. Without needDefinition no file is opened and the plain handle
// carries just the names and the password. With it, the file is opened, the table looked up and a
// full handle built from its definition. On failure out keeps its plain handle with no names set.
Status loadNamed(const std::string& given, const std::string& password, bool needDefinition,
                 Named* out) {
    std::string file, table;
    splitTableName(given, &file, &table);
    if (needDefinition) {
        std::string path;
        if (Status s = fullPathOf(file, &path); !s) return s;
        StoreFile* f = nullptr;
        if (Status s = openStoreFile(path, TWL_SHARE_DENY_NONE, password, &f); !s) return s;
        const uint32_t tid = findTable(*f, table);
        Definition def;
        // A table number of 0 means the table was not found, and the && keeps readDefinition from
        // being called with it. Both outcomes are held in locals and tested only after the
        // release, so neither error return leaves the file open.
        const bool ok = tid && readDefinition(*f, tid, &def);
        f->commit();
        releaseStoreFile(f);
        if (!tid) return TWL_ENOTFOUND;
        if (!ok) return TWL_EBADDEF;
        handleFromDefinition(def, &out->oh);
        out->h = out->oh.h.get();
    }
    // Set last, on whichever handle h now points to, so both ways end with the same three values
    // filled in.
    out->h->fileName = file;
    out->h->tableName = table;
    out->h->password = password;
    return {};
}

// Tells whether a name carries a table part after a backslash and exclamation mark:
// orders.dat\!lines does, orders.dat does not.
bool hasPart(const std::string& s) {
    return s.find("\\!") != std::string::npos;
}

const char* typeName(uint8_t t) {
    switch (t) {
    case TWL_T_BYTE:
        return "BYTE";
    case TWL_T_SHORT:
        return "SHORT";
    case TWL_T_USHORT:
        return "USHORT";
    case TWL_T_LONG:
        return "LONG";
    case TWL_T_ULONG:
        return "ULONG";
    case TWL_T_SREAL:
        return "SREAL";
    case TWL_T_REAL:
        return "REAL";
    case TWL_T_DECIMAL:
        return "DECIMAL";
    case TWL_T_STRING:
        return "STRING";
    case TWL_T_CSTRING:
        return "CSTRING";
    case TWL_T_PSTRING:
        return "PSTRING";
    case TWL_T_GROUP:
        return "GROUP";
    default:
        return "type";
    }
}

// Prints the definition as a summary line, then one line each for fields, keys and memos. A load
// that ends in TWL_ENOTFOUND returns 1, any other load failure 2.
int cmdImport(const std::string& given, const std::string& password, std::ostream& out,
              std::ostream& err) {
    Named n;
    if (Status s = loadNamed(given, password, true, &n); !s) {
        err << "twl: " << given << ": " << describe(s.code) << "\n";
        return s.code == TWL_ENOTFOUND ? 1 : 2;
    }
    const TableHandle& h = *n.h;
    out << "table " << h.tableName << ": " << h.recordLength << " bytes, " << h.fields.size()
        << " fields, " << h.keys.size() << " keys, " << h.memos.size() << " memos\n";
    for (const Field& f : h.fields) {
        out << "field " << f.name << " " << typeName(f.type);
        if (f.type == TWL_T_DECIMAL) out << "(" << int(f.decSize) << "," << int(f.decPlaces) << ")";
        if (f.isText()) out << "(" << f.strSize << ")";
        out << " at " << f.offset << ", " << f.size << " bytes";
        if (f.elements > 1) out << ", " << f.elements << " elements";
        if (f.overlay) out << ", overlay";
        out << "\n";
    }
    for (const Key& k : h.keys) {
        out << "key " << k.name << ":";
        // A descending component gets a minus before its name. The index is checked against the
        // field list first: component field 5 in a table of 3 fields prints as a question mark
        // instead of reading past the end.
        for (const KeyComp& c : k.comps)
            out << " " << (c.descending ? "-" : "")
                << (c.field < h.fields.size() ? h.fields[c.field].name : "?");
        if (k.dup()) out << " (duplicates)";
        if (k.flags & KF_NOCASE) out << " (case-insensitive)";
        if (k.flags & KF_OPTIONAL) out << " (no empty values)";
        if (k.flags & KF_DEFERRED) out << " (deferred)";
        if (k.dynamic()) out << " (dynamic)";
        out << "\n";
    }
    for (const Memo& m : h.memos)
        out << "memo " << m.name << ": " << m.size << " bytes" << (m.isBlob() ? ", blob" : "")
            << (m.binary() ? ", binary" : "") << "\n";
    return 0;
}

// Whether copying onto `to` would replace a file or a table that is there.
bool targetExists(const std::string& to, const std::string& password, bool wholeFile) {
    std::string file, table, path;
    splitTableName(to, &file, &table);
    // A target whose path cannot be resolved or is not there counts as absent, and the copy itself
    // then reports whatever is wrong with it.
    if (!fullPathOf(file, &path) || access(path.c_str(), F_OK) != 0) return false;
    // For a whole-file copy the file's presence settles it. With a table part the file may exist
    // and still be a fine target, as long as it lacks that table.
    if (wholeFile) return true;
    StoreFile* f = nullptr;
    if (!openStoreFile(path, TWL_SHARE_DENY_NONE, password, &f)) return true; // do not guess
    const bool there = findTable(*f, table) != 0;
    f->commit();
    releaseStoreFile(f);
    return there;
}

// Shared by copy and rename. A table part in either name makes it a table operation, which needs
// the source's stored definition; two bare file names need only the names.
int cmdCopyRename(bool rename, const std::string& from, const std::string& to,
                  const std::string& password, bool force, std::ostream& out, std::ostream& err) {
    Named n;
    const bool wholeFile = !hasPart(from) && !hasPart(to);
    // Runs before the source is looked at, so an existing target is reported even when the source
    // is missing too. Rename skips the test and leaves an existing target to renameTable's own
    // status.
    if (!rename && !force && targetExists(to, password, wholeFile)) {
        err << "twl: copy " << from << " to " << to << ": " << to
            << " exists; nothing was changed (--force replaces it)\n";
        return 1;
    }
    if (Status s = loadNamed(from, password, !wholeFile, &n); !s) {
        err << "twl: " << from << ": " << describe(s.code) << "\n";
        return 2;
    }
    const Status s = rename ? cmd::renameTable(*n.h, to) : cmd::copyTable(*n.h, to);
    if (!s) {
        err << "twl: " << (rename ? "rename" : "copy") << " " << from << " to " << to << ": "
            << describe(s.code) << "; nothing was changed\n";
        return 1;
    }
    out << (rename ? "renamed " : "copied ") << from << " to " << to << "\n";
    return 0;
}

int cmdRemove(const std::string& given, const std::string& password, std::ostream& out,
              std::ostream& err) {
    Named n;
    if (Status s = loadNamed(given, password, true, &n); !s) {
        err << "twl: " << given << ": " << describe(s.code) << "\n";
        return 2;
    }
    std::string path;
    // Worked out before the removal because the messages below need it. loadNamed has already
    // resolved this same name, so the status is not tested again.
    fullPathOf(n.h->fileName, &path);
    if (Status s = cmd::removeTable(*n.h); !s) {
        err << "twl: remove " << given << ": " << describe(s.code) << "; nothing was changed\n";
        return 1;
    }
    // Looking for the file afterwards tells the two outcomes apart: if it is gone, the table was
    // its last one and the file went with it.
    if (access(path.c_str(), F_OK) != 0)
        out << "removed " << path << " (its only table " << n.h->tableName << ")\n";
    else
        out << "removed table " << n.h->tableName << " from " << path << "\n";
    return 0;
}

// Copies every entry src yields into a temporary file beside the original, then renames that over
// it. The original is not written to, so a failure before the rename costs only the temporary
// file.
int cmdCompact(const std::string& file, const std::string& password, std::ostream& out,
               std::ostream& err) {
    std::string path;
    if (Status s = fullPathOf(file, &path); !s) {
        err << "twl: " << file << ": " << describe(s.code) << "\n";
        return 2;
    }
    StoreFile* src = nullptr;
    // Deny all: nobody else has the file open while it is rewritten.
    if (Status s = openStoreFile(path, TWL_ACCESS_READWRITE | TWL_SHARE_DENY_ALL, password, &src);
        !s) {
        err << "twl: " << path << ": " << describe(s.code) << "\n";
        return 2;
    }
    // Taken while path still names the old file; the sizeOf in the closing message runs after the
    // rename and so measures the new one.
    const uint64_t before = sizeOf(path);
    const std::string tmp = path + ".compact";
    // Clears away a temporary file left by an earlier run that was cut short, so the copy starts
    // from nothing.
    unlink(tmp.c_str());
    StoreFile* dst = nullptr;
    Status s =
        openStoreFile(tmp, 0x100 | TWL_ACCESS_READWRITE | TWL_SHARE_DENY_ALL, password, &dst);
    uint64_t entries = 0;
    // From here each step runs only while s is good, so the first failure falls through to the one
    // cleanup at the end.
    if (s) s = dst->beginWrite();
    if (s) {
        Entry e;
        // Each pass asks for the entry after at, then keeps that entry's key in a string of its
        // own, so the next call can refill e. With keys A, B and C the body runs three times and
        // the fourth call ends the loop.
        for (std::string at; src->next(at, &e);) {
            at = std::string(e.key());
            dst->insert(e.key(), e.data());
            ++entries;
        }
        // Carries the issued-number counter over as well as the entries, so the new file does not
        // hand out numbers the old one had already used. If src stands at 7 and dst at 4, numbers
        // are drawn until n reaches 7.
        for (uint32_t n = dst->lastIssued(); s && n < src->lastIssued();)
            s = dst->issueNumber(&n);
    }
    if (s) s = dst->commit();
    // dst is null when the open failed. It is released before the rename, so the file is closed by
    // the time it takes the original's name.
    if (dst) releaseStoreFile(dst);
    // rename replaces the target in one step, so path names either the complete old file or the
    // complete new one.
    if (s && rename(tmp.c_str(), path.c_str()) != 0) s = TWL_EACCESS;
    if (s) {
        // Syncing the folder makes the rename itself durable across a crash. For /data/a.twl the
        // folder opened is /data/.
        const int d =
            ::open(path.substr(0, path.find_last_of('/') + 1).c_str(), O_RDONLY | O_DIRECTORY);
        if (d >= 0) {
            fsync(d);
            close(d);
        }
    }
    // src is held until after the rename so that its deny-all share covers the whole rewrite. It
    // was only read, hence nothing of it is to be written back.
    src->discardChanges();
    releaseStoreFile(src);
    if (!s) {
        unlink(tmp.c_str());
        err << "twl: compact " << path << ": " << describe(s.code) << "; the file is unchanged\n";
        return 1;
    }
    out << path << ": " << entries << " entries rewritten, " << before << " bytes before, "
        << sizeOf(path) << " after\n";
    return 0;
}

// Asks the control file, or answers as told, and remembers what it saw.
class Reporting final : public RecoveryHook {
public:
    int forced = -1; // -1: ask the control file
    // Stays false when the open had no marker to judge; cmdRecover uses this to tell a plain
    // interrupted commit from one that belongs to a transaction.
    bool asked = false;
    // 1 for forward, 0 for back, -1 for undecided. The starting value means nothing until asked is
    // true.
    int verdictSeen = 1;
    uint32_t id = 0;
    std::string control;

    // Folds three answers into two: undecided comes out as false, just like back. Code that must
    // tell those apart has to call verdict.
    bool committed(EngineFile& f, ByteSpan m) override { return verdict(f, m) > 0; }
    int verdict(EngineFile& f, ByteSpan m) override {
        asked = true;
        uint32_t counter = 0;
        bool hasCounter = false;
        std::string name;
        // Decoded here for the transaction id shown in the messages; the verdict below is taken
        // from the marker itself.
        share::decodeMarker(m, &id, &name, &counter, &hasCounter);
        const share::Verdict v = share::markerVerdict(m, f.changeCounter(), f.name(), &control);
        verdictSeen = v == share::Verdict::Forward ? 1 : v == share::Verdict::Back ? 0 : -1;
        // The option fills a gap and does not overrule: with --back (forced 0) and a marker judged
        // Forward, the result is still 1. Only an undecided -1 is replaced.
        if (forced >= 0 && verdictSeen < 0) verdictSeen = forced;
        return verdictSeen;
    }
};

int cmdRecover(const std::string& file, const std::string& password, int forced, std::ostream& out,
               std::ostream& err) {
    std::string path;
    if (Status s = fullPathOf(file, &path); !s) {
        err << "twl: " << file << ": " << describe(s.code) << "\n";
        return 2;
    }
    // What the header at offset 0 says before anything is done.
    FileHeader h0;
    // Read before EngineFile::open, because the open itself settles an interrupted commit and the
    // header would no longer show that there had been one.
    bool pending = false;
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            err << "twl: " << path << ": "
                << describe(errno == ENOENT ? TWL_ENOTFOUND : TWL_EACCESS) << "\n";
            return 2;
        }
        uint8_t buf[kHeaderSize];
        const bool full = pread(fd, buf, kHeaderSize, 0) == ssize_t(kHeaderSize);
        close(fd);
        if (full && !password.empty()) {
            const CipherKey k = deriveKey(
                ByteSpan(reinterpret_cast<const uint8_t*>(password.data()), password.size()));
            decipher(k, buf, kHeaderSize);
        }
        if (full && decodeHeader(buf, &h0)) pending = h0.pending();
    }
    // opt holds plain pointers to hook and policy, so both must outlive the open file; f is
    // released before this function returns.
    Reporting hook;
    hook.forced = forced;
    share::SharingPolicy policy(TWL_ACCESS_READWRITE | TWL_SHARE_DENY_ALL);
    OpenOptions opt;
    opt.password = password;
    opt.policy = &policy;
    opt.recovery = &hook;
    EngineFile* f = nullptr;
    const Status s = EngineFile::open(path, opt, &f);
    if (!s) {
        // TWL_EACCESS alone could also be an ordinary refusal, so the hook must have been asked
        // and left undecided as well. With --forward or --back the verdict never stays negative,
        // so this advice appears only when neither was given.
        if (s.code == TWL_EACCESS && hook.asked && hook.verdictSeen < 0) {
            err << "twl: " << path << ": an interrupted commit of transaction " << hook.id
                << " waits for its control file " << hook.control
                << ", which cannot be read; nothing was changed.\n"
                << "     Bring the control file back, or decide with --forward (keep the "
                   "transaction's changes) or --back (drop them).\n";
            return 1;
        }
        err << "twl: " << path << ": " << describe(s.code) << "\n";
        return 2;
    }
    f->release();
    // The messages combine the header seen beforehand with what the hook recorded: no pending
    // commit, one finished without consulting a marker, or one decided by a verdict.
    if (!pending) {
        out << path << ": nothing to recover; the last commit is complete\n";
    } else if (!hook.asked) {
        out << path << ": an interrupted commit was finished (rolled forward)\n";
    } else if (hook.verdictSeen > 0) {
        out << path << ": the interrupted commit of transaction " << hook.id
            << " was finished (rolled forward"
            << (forced > 0 ? ", as told" : ": the transaction had committed") << ")\n";
    } else {
        out << path << ": the interrupted commit of transaction " << hook.id
            << " was dropped (rolled back"
            << (forced == 0 ? ", as told" : ": the transaction never committed") << ")\n";
    }
    return 0;
}

} // namespace

// Must stay in step with runFileCommand, whose last line runs recover for whatever it has not
// matched. A name added only here would be carried out as a recovery.
bool isFileCommand(const std::string& c) {
    return c == "import" || c == "copy" || c == "rename" || c == "remove" || c == "compact" ||
           c == "recover";
}

// Relies on run() having checked the arguments: at() throws if files is empty, or if copy or
// rename has fewer than two names.
int runFileCommand(const FileCommand& fc, std::ostream& out, std::ostream& err) {
    const std::string& c = fc.command;
    const std::string& first = fc.files.at(0);
    if (c == "import") return cmdImport(first, fc.password, out, err);
    if (c == "copy")
        return cmdCopyRename(false, first, fc.files.at(1), fc.password, fc.force, out, err);
    // fc.force is not passed on, as the test for an existing target applies to copy alone.
    if (c == "rename")
        return cmdCopyRename(true, first, fc.files.at(1), fc.password, false, out, err);
    if (c == "remove") return cmdRemove(first, fc.password, out, err);
    if (c == "compact") return cmdCompact(first, fc.password, out, err);
    return cmdRecover(first, fc.password, fc.forced, out, err);
}

} // namespace twltool
