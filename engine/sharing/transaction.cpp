#include "sharing/transaction.h"

#include "commands/dosname.h"
#include "keys/btree.h"
#include "sharing/policy.h"
#include "sharing/station.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace twl::share {
namespace {

constexpr uint8_t kMarkerKey[1] = {0xFF};

ControlOpener& opener() {
    static ControlOpener o;
    return o;
}

// The control file. A verdict opens it for one look-up; a process's commits
// keep it open from their first multi-file commit on (ControlSession).
class ControlFile {
public:
    ~ControlFile() { close(); }

    Status open(const std::string& path, bool write) {
        policy_ = std::make_unique<SharingPolicy>(write ? 0x42 : 0x40);
        OpenOptions opt;
        opt.write = write;
        opt.create = write;
        opt.policy = policy_.get();
        if (opener()) return opener()(path, opt, &file_);
        return EngineFile::open(path, opt, &file_);
    }

    void close() {
        if (file_) file_->release();
        file_ = nullptr;
        if (policy_) policy_->close();
        policy_.reset();
    }

    // A forked child: the objects and the open file description are the
    // parent's; releasing them would drop the parent's locks.
    void abandon() {
        if (file_) file_->disown(); // else the child's next open would get it back
        file_ = nullptr;
        (void)policy_.release();
    }

    bool isOpen() const { return file_ != nullptr; }
    EngineFile* file() const { return file_; }

    // Inserts a record under a new id, durably. Ids are the file's issued
    // numbers: they only grow, so an id is never used twice.
    Status add(uint32_t* id) {
        if (Status s = beginWrite(); !s) return s;
        if (Status s = issue(id); !s) return end(s);
        return end(file_->commit());
    }

    // In one commit: `done` leaves the file and, when `next` is given, a new
    // id is inserted for the process's next transaction (0 when none could be
    // issued). The commit point of a transaction is this commit.
    Status swap(uint32_t done, uint32_t* next) {
        if (Status s = beginWrite(); !s) return s;
        uint8_t key[4];
        putBe32(key, done);
        btreeErase(*file_, ByteSpan(key, 4));
        if (next && !issue(next)) *next = 0;
        return end(file_->commit());
    }

    Status remove(uint32_t id) { return swap(id, nullptr); }

    Status holds(uint32_t id, bool* found) {
        if (Status s = file_->beginAccess(); !s) return s;
        uint8_t key[4];
        putBe32(key, id);
        *found = btreeGet(*file_, ByteSpan(key, 4), nullptr);
        return end({});
    }

private:
    // Writing steps lock for writing at once: no reader slot to give up first.
    Status beginWrite() {
        if (Status s = file_->beginWriteAccess(); !s) return s;
        if (Status s = file_->switchToWriter(); !s) return end(s);
        return {};
    }

    Status issue(uint32_t* id) {
        uint8_t key[4];
        for (;;) {
            uint32_t value = 0;
            if (Status s = file_->nextNumber(key, &value); !s) return s;
            if (!btreeGet(*file_, ByteSpan(key, 4), nullptr)) {
                *id = value;
                break;
            }
        }
        btreeInsert(*file_, ByteSpan(key, 4), ByteSpan());
        return {};
    }

    Status end(Status s) {
        const Status e = file_->endAccess();
        return s ? e : s;
    }

    std::unique_ptr<SharingPolicy> policy_;
    EngineFile* file_ = nullptr;
};

// The control file of this process's commits, kept open between them with an
// id reserved for the next one: that id went in with the commit point of the
// transaction before, so a commit needs one control-file commit instead of two.
// A reserved id that no marker names yet costs nothing: the control file only
// ever answers for ids that a marker names. It is deleted when the session
// closes (the last file that took part in a transaction leaves the process);
// a process that dies leaves it behind, as it leaves the id of a commit it
// was in.
class ControlSession {
public:
    static ControlSession& instance() {
        static ControlSession s;
        return s;
    }
    // At exit the file is closed but nothing more is written (the reserved
    // id stays, as when the process dies); a forked child must not release
    // its parent's locks.
    ~ControlSession() {
        if (pid_ != getpid()) ctl_.abandon();
    }

    // The control file at `path`, open (opened now when it is not: then the
    // ids of stations killed on this host since it booted are cleared).
    Status use(const std::string& path) {
        dropInherited();
        if (ctl_.isOpen() && (path != path_ || (!opener() && !stillAt(path)))) close();
        if (ctl_.isOpen()) return {};
        if (Status s = ctl_.open(path, true); !s) return s;
        pid_ = getpid(); // first: the session is this process's, whatever follows
        path_ = path;
        clearDeadStations();
        return {};
    }

    // What this station owns in the control file, written beside it (the
    // station file, FORMAT.md) before the ids it names can be in use:
    // `reserved` an id no marker names, `inFlight` the id of a commit under
    // way (its markers may be on disk), `issuing` one being issued.
    void record(uint32_t reserved, uint32_t inFlight, bool issuing = false) {
        if (!ctl_.isOpen()) return;
        const std::string text = "Tarnwell control file station\n" + encodeStation(thisStation()) +
                                 "reserved=" + std::to_string(reserved) + "\ninflight=" +
                                 (issuing ? std::string("?") : std::to_string(inFlight)) + "\n";
        (void)ctl_.file()->io().writeSidecar(stationSuffix(), text);
    }

    // Inherited by fork: the parent's id and locks, never this process's.
    void dropInherited() {
        if (!ctl_.isOpen() || pid_ == getpid()) return;
        ctl_.abandon();
        reserved_ = 0;
        path_.clear();
    }

    ControlFile& file() { return ctl_; }
    bool isOpen() const { return ctl_.isOpen(); }

    uint32_t takeReserved() { return std::exchange(reserved_, 0); }
    void reserve(uint32_t id) { reserved_ = id; }

    // Gives the reserved id back and closes the control file.
    void close() {
        if (!ctl_.isOpen() || closing_) return;
        closing_ = true;
        if (reserved_ && pid_ == getpid()) ctl_.remove(reserved_);
        reserved_ = 0;
        if (pid_ == getpid()) {
            (void)ctl_.file()->io().removeSidecar(stationSuffix());
            ctl_.close();
        } else {
            ctl_.abandon();
        }
        path_.clear();
        closing_ = false;
    }

private:
    static constexpr const char* kStationPrefix = ".st-";

    // ".st-HOST-PID": one station file per process.
    static std::string stationSuffix() {
        const StationId& me = thisStation();
        std::string host;
        for (char c : me.host)
            host += (std::isalnum(uint8_t(c)) || c == '.' || c == '-') ? c : '_';
        return std::string(kStationPrefix) + host + "-" + std::to_string(me.pid);
    }

    // A station that was killed leaves its station file and ids behind. Only
    // a station of this host, gone since this host booted, is cleared: its
    // file then says what it owned (written before use, and no power loss
    // came between). Its reserved id goes (no marker names it); an id it had
    // in flight, or was issuing, stays: a file whose commit it was in rolls
    // back by it at its next open.
    void clearDeadStations() {
        Io& io = ctl_.file()->io();
        std::vector<std::string> names;
        if (io.listSidecars(kStationPrefix, &names) != 0) return;
        const std::string mine = stationSuffix();
        for (const std::string& suffix : names) {
            std::string text;
            StationId who;
            if (suffix == mine || io.readSidecar(suffix, &text) != 0 || !parseStation(text, &who) ||
                isThisProcess(who) || !goneThisBoot(who))
                continue;
            const uint32_t reserved = numberAfter(text, "\nreserved=");
            if (reserved && !ctl_.remove(reserved)) continue; // tried again at the next start
            (void)io.removeSidecar(suffix);
        }
    }

    static uint32_t numberAfter(const std::string& text, const char* key) {
        const auto at = text.find(key);
        if (at == std::string::npos) return 0;
        return uint32_t(std::strtoul(text.c_str() + at + std::strlen(key), nullptr, 10));
    }

    // The file kept open is still the one the path names (markers name the
    // path: a control file replaced meanwhile must not be answered from ours).
    bool stillAt(const std::string& path) const {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return false;
        const FileIdentity id = ctl_.file()->io().identity();
        return id.device == uint64_t(st.st_dev) && id.inode == uint64_t(st.st_ino);
    }

    ControlFile ctl_;
    std::string path_;
    pid_t pid_ = 0;
    uint32_t reserved_ = 0;
    bool closing_ = false;
};

Bytes markerOf(EngineFile& f, uint32_t id, const std::string& controlPath) {
    return encodeMarker(id, markerControlName(controlPath, f.name()));
}

// Whether a file of the commit already holds the marker `id` would give it:
// then recovery could not tell this commit's marker from the old one.
bool namedBefore(const std::vector<EngineFile*>& files, uint32_t id, const std::string& path) {
    for (EngineFile* f : files) {
        Bytes old;
        if (btreeGet(*f, ByteSpan(kMarkerKey, 1), &old) && old == markerOf(*f, id, path))
            return true;
    }
    return false;
}

Status writeMarker(EngineFile& f, uint32_t id, const std::string& controlPath) {
    if (Status s = f.switchToWriter(); !s) return s;
    const Bytes data = markerOf(f, id, controlPath);
    btreeErase(f, ByteSpan(kMarkerKey, 1));
    btreeInsert(f, ByteSpan(kMarkerKey, 1), data);
    return {};
}

} // namespace

Bytes encodeMarker(uint32_t id, std::string_view controlName) {
    Bytes b(4 + controlName.size() + 1, 0); // the last byte: the zero
    putBe32(b.data(), id);
    if (!controlName.empty()) std::memcpy(b.data() + 4, controlName.data(), controlName.size());
    return b;
}

bool decodeMarker(ByteSpan data, uint32_t* id, std::string* controlName, uint32_t* counter,
                  bool* hasCounter) {
    if (data.size() < 5) return false;
    *id = getBe32(data.data());
    const auto* begin = data.data() + 4;
    const auto* end = data.data() + data.size();
    const auto* zero = std::find(begin, end, uint8_t(0));
    if (zero == end) return false;
    controlName->assign(reinterpret_cast<const char*>(begin), size_t(zero - begin));
    *hasCounter = end - zero >= 5;
    *counter = *hasCounter ? getBe32(zero + 1) : 0;
    return true;
}

Verdict markerVerdict(ByteSpan marker, uint32_t pendingCounter, const std::string& filePath,
                      std::string* controlPathOut) {
    uint32_t id = 0, counter = 0;
    bool hasCounter = false;
    std::string name;
    if (!decodeMarker(marker, &id, &name, &counter, &hasCounter)) return Verdict::Unknown;
    // A marker left by an earlier transaction: the pending commit is the
    // file's own (nothing else writes a pending area without a fresh marker).
    if (hasCounter && counter != pendingCounter) return Verdict::Forward;
    const std::string path = controlPathFromMarker(name, filePath);
    if (controlPathOut) *controlPathOut = path;
    ControlSession::instance().dropInherited(); // a verdict must not read through it either
    ControlFile ctl;
    if (!ctl.open(path, false)) return Verdict::Unknown; // missing is no proof of commit
    bool found = false;
    if (!ctl.holds(id, &found)) return Verdict::Unknown;
    return found ? Verdict::Back : Verdict::Forward;
}

void setControlOpener(ControlOpener o) {
    ControlSession::instance().close(); // opened by the opener that goes
    opener() = std::move(o);
}

std::string controlPathFor(const std::string& controlName, const std::string& folder) {
    std::string path = mapDosName(controlName, folder);
    if (path.empty() || path.front() != '/') path = folder + "/" + path;
    return path;
}

TransactionList& TransactionList::instance() {
    static TransactionList t;
    return t;
}

void TransactionList::join(EngineFile* f) {
    if (!active_ || !f) return;
    if (std::find(files_.begin(), files_.end(), f) == files_.end()) files_.push_back(f);
    if (std::find(members_.begin(), members_.end(), f) == members_.end()) members_.push_back(f);
}

bool TransactionList::covers(const EngineFile* f) const {
    return active_ && std::find(files_.begin(), files_.end(), f) != files_.end();
}

void TransactionList::forget(EngineFile* f) {
    files_.erase(std::remove(files_.begin(), files_.end(), f), files_.end());
    const auto m = std::find(members_.begin(), members_.end(), f);
    if (m == members_.end()) return;
    members_.erase(m);
    // No file of this process takes part in transactions any more.
    if (members_.empty()) ControlSession::instance().close();
}

Status TransactionList::commit(const std::string& folder) {
    if (failed_) {
        const Status why = failed_;
        rollback();
        return why;
    }
    std::vector<EngineFile*> dirty;
    for (EngineFile* f : files_)
        if (f->dirty()) dirty.push_back(f);
    Status result;
    pastCommitPoint_ = false;
    try {
        if (dirty.size() == 1)
            result = dirty.front()->commit();
        else if (dirty.size() > 1)
            result = commitMany(dirty, folder);
    } catch (const std::bad_alloc&) {
        // Out of memory in a step of the control file or of a marker (the
        // files' own commits never throw). Before the commit point every file
        // goes back, as for a failed write; after it they are finished.
        ControlSession& session = ControlSession::instance();
        if (!pastCommitPoint_) {
            for (EngineFile* f : dirty)
                (void)f->resetPending();
            if (session.isOpen()) {
                session.file().file()->discardChanges();
                session.close();
            }
            result = TWL_ENOMEM;
        } else {
            for (EngineFile* f : dirty)
                (void)f->commitPhase2();
        }
    }
    finish();
    // In a folder without region locks the control file is one station's
    // while it is open (its lock file): it is not kept between commits.
    ControlSession& session = ControlSession::instance();
    if (session.isOpen()) {
        SharingPolicy* p = SharingPolicy::of(session.file().file());
        if (p && p->unshared()) session.close();
    }
    return result;
}

Status TransactionList::commitMany(const std::vector<EngineFile*>& dirty,
                                   const std::string& folder) {
    const std::string path = controlPathFor(controlName_, folder);
    lastControl_ = path;
    ControlSession& session = ControlSession::instance();
    if (Status s = session.use(path); !s) return s;
    ControlFile& ctl = session.file();
    // C1: the id reserved by the commit before, already durable in the
    // control file; else one inserted now.
    uint32_t id = session.takeReserved();
    if (id) session.record(0, id); // in flight from here: its markers follow
    while (!id || namedBefore(dirty, id, path)) {
        // An id passed over stays in the control file: harmless, no pending
        // area names it (the session gives the reserved one back at its end).
        session.record(0, 0, true);
        if (Status s = ctl.add(&id); !s) {
            session.close();
            return s;
        }
        session.record(0, id);
    }
    lastId_ = id;

    for (size_t i = 0; i < dirty.size(); ++i) { // C2
        Status s = writeMarker(*dirty[i], id, path);
        // Only a failed flush (the file is failed then) can have left a
        // pending area named on disk that holds this id's marker.
        bool named = false;
        if (s) {
            s = dirty[i]->commitPhase1();
            named = !s && dirty[i]->failed();
        }
        if (!s) {
            for (size_t j = 0; j < i; ++j)
                named |= !dirty[j]->resetPending().ok();
            // When no file's header can name the id any more, it goes (and the
            // next commit's id comes in with it); else it must stay, to roll
            // each such file back at its next access.
            if (!named) {
                uint32_t next = 0;
                if (ctl.swap(id, &next)) {
                    session.reserve(next);
                    session.record(next, 0);
                } else {
                    session.close();
                }
            }
            return s;
        }
    }

    uint32_t next = 0;
    if (Status s = ctl.swap(id, &next); !s) { // C3: the commit point
        // Unknown whether the removal reached the disk: leave every pending
        // area for the verdict of the next access, and forget the changes here.
        for (EngineFile* f : dirty)
            f->discardChanges();
        session.close();
        return s;
    }
    session.reserve(next);
    session.record(next, 0);
    pastCommitPoint_ = true;

    // C4: committed. A failure now leaves the file failed until it is reopened;
    // the reopen finishes the copy (the control file no longer holds the id).
    Status result;
    for (EngineFile* f : dirty)
        if (Status s = f->commitPhase2(); !s && result) result = s;
    return result;
}

void TransactionList::rollback() {
    for (EngineFile* f : files_)
        f->discardChanges();
    finish();
}

void TransactionList::finish() {
    std::vector<EngineFile*> files;
    files.swap(files_);
    active_ = false;
    failed_ = 0;
    for (EngineFile* f : files) {
        if (f->dirty()) f->discardChanges();
        if (f->accessHeld()) f->endAccess();
        if (SharingPolicy* p = SharingPolicy::of(f)) p->sharing().end();
    }
}

} // namespace twl::share
