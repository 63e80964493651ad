#include "sharing/transaction.h"

#include "commands/dosname.h"
#include "keys/btree.h"
#include "sharing/policy.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace twl::share {
namespace {

constexpr uint8_t kMarkerKey[1] = {0xFF};

ControlOpener& opener() {
    static ControlOpener o;
    return o;
}

void putBe(Bytes* b, uint32_t v) {
    uint8_t p[4];
    putBe32(p, v);
    b->insert(b->end(), p, p + 4);
}

// The control file, open for the length of one step of a commit or verdict.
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

    // Inserts a record under a new id, durably. Ids are the file's issued
    // numbers: they only grow, so an id is never used twice.
    Status add(uint32_t* id) {
        if (Status s = file_->beginAccess(); !s) return s;
        if (Status s = file_->switchToWriter(); !s) return end(s);
        uint8_t key[4];
        for (;;) {
            uint32_t value = 0;
            file_->nextNumber(key, &value);
            if (!btreeGet(*file_, ByteSpan(key, 4), nullptr)) {
                *id = value;
                break;
            }
        }
        btreeInsert(*file_, ByteSpan(key, 4), ByteSpan());
        return end(file_->commit());
    }

    Status remove(uint32_t id) {
        if (Status s = file_->beginAccess(); !s) return s;
        if (Status s = file_->switchToWriter(); !s) return end(s);
        uint8_t key[4];
        putBe32(key, id);
        btreeErase(*file_, ByteSpan(key, 4));
        return end(file_->commit());
    }

    Status holds(uint32_t id, bool* found) {
        if (Status s = file_->beginAccess(); !s) return s;
        uint8_t key[4];
        putBe32(key, id);
        *found = btreeGet(*file_, ByteSpan(key, 4), nullptr);
        return end({});
    }

private:
    Status end(Status s) {
        const Status e = file_->endAccess();
        return s ? e : s;
    }

    std::unique_ptr<SharingPolicy> policy_;
    EngineFile* file_ = nullptr;
};

Status writeMarker(EngineFile& f, uint32_t id, const std::string& controlPath) {
    if (Status s = f.switchToWriter(); !s) return s;
    // The commit that follows adds one to the change counter; the marker
    // carries that value so that recovery can tell it from a stale one.
    const Bytes data =
        encodeMarker(id, markerControlName(controlPath, f.name()), f.changeCounter() + 1);
    btreeErase(f, ByteSpan(kMarkerKey, 1));
    btreeInsert(f, ByteSpan(kMarkerKey, 1), data);
    return {};
}

} // namespace

Bytes encodeMarker(uint32_t id, std::string_view controlName, uint32_t counter) {
    Bytes b;
    putBe(&b, id);
    b.insert(b.end(), controlName.begin(), controlName.end());
    b.push_back(0);
    putBe(&b, counter);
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
    ControlFile ctl;
    if (!ctl.open(path, false)) return Verdict::Unknown; // missing is no proof of commit
    bool found = false;
    if (!ctl.holds(id, &found)) return Verdict::Unknown;
    return found ? Verdict::Back : Verdict::Forward;
}

void setControlOpener(ControlOpener o) {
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
}

bool TransactionList::covers(const EngineFile* f) const {
    return active_ && std::find(files_.begin(), files_.end(), f) != files_.end();
}

void TransactionList::forget(EngineFile* f) {
    files_.erase(std::remove(files_.begin(), files_.end(), f), files_.end());
}

Status TransactionList::commit(const std::string& folder) {
    std::vector<EngineFile*> dirty;
    for (EngineFile* f : files_)
        if (f->dirty()) dirty.push_back(f);
    Status result;
    if (dirty.size() == 1)
        result = dirty.front()->commit();
    else if (dirty.size() > 1)
        result = commitMany(dirty, folder);
    finish();
    return result;
}

Status TransactionList::commitMany(const std::vector<EngineFile*>& dirty,
                                   const std::string& folder) {
    const std::string path = controlPathFor(controlName_, folder);
    lastControl_ = path;
    ControlFile ctl;
    if (Status s = ctl.open(path, true); !s) return s;
    uint32_t id = 0;
    if (Status s = ctl.add(&id); !s) return s; // C1
    lastId_ = id;

    for (size_t i = 0; i < dirty.size(); ++i) { // C2
        Status s = writeMarker(*dirty[i], id, path);
        if (s) s = dirty[i]->commitPhase1();
        if (!s) {
            for (size_t j = 0; j < i; ++j)
                dirty[j]->resetPending();
            // The id stays in the control file: a failed phase 1 may have left
            // its pending area named on disk (a flush whose outcome is unknown),
            // and so may a failed reset; the id rolls each of them back.
            return s;
        }
    }

    if (Status s = ctl.remove(id); !s) { // C3: the commit point
        // Unknown whether the removal reached the disk: leave every pending
        // area for the verdict of the next access, and forget the changes here.
        for (EngineFile* f : dirty)
            f->discardChanges();
        return s;
    }
    ctl.close();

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
    for (EngineFile* f : files) {
        if (f->dirty()) f->discardChanges();
        if (f->accessHeld()) f->endAccess();
        if (SharingPolicy* p = SharingPolicy::of(f)) p->sharing().end();
    }
}

} // namespace twl::share
