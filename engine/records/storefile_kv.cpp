// records/store.h bound to the engine file (engine/file) and its B-tree
// (keys/btree): one KvFile per EngineFile, shared by the tables that use it.
#include "file/engine_file.h"
#include "keys/btree.h"
#include "records/store.h"
#include "records/storefile.h"
#include "sharing/tableops.h"

#include <map>

namespace twl {
namespace {

// Binds the table layer's ordered tree to an EngineFile: keys and data go in as byte spans, and
// results come back copied into an Entry. openStoreFile looks the opened file up in adapters(), so
// tables on the same EngineFile share one KvFile with its two scan cursors and its count of lost
// commits. Exact look-ups go straight to the B-tree, while next and prev step a cursor where they
// can. Access starts in openStoreFile, commit() ends it through endAccess, and releaseStoreFile
// gives back one open.
ByteSpan span(std::string_view s) {
    return ByteSpan(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

// Copies key and data out of the cursor, so the Entry stays good after the cursor moves. A 3-byte
// key with 5 bytes of data gives 8 bytes and keyLen 3.
void take(const Cursor& c, Entry* out) {
    const ByteSpan k = c.key(), d = c.data();
    out->bytes.assign(reinterpret_cast<const char*>(k.data()), k.size());
    out->bytes.append(reinterpret_cast<const char*>(d.data()), d.size());
    out->keyLen = uint32_t(k.size());
}

// insertAt casts to this type without a check, so it may only be given hints that came from
// makeHint.
struct KvHint final : InsertHint {
    explicit KvHint(EngineFile& f) : cursor(f) {}
    Cursor cursor;
};

class KvFile final : public StoreFile {
public:
    explicit KvFile(EngineFile* f) : f_(f), scan_{Cursor(*f), Cursor(*f)} {}
    bool exact(std::string_view key, Entry* out) override {
        Bytes& data = got_; // kept: no allocation per look-up
        if (!btreeGet(*f_, span(key), &data)) return false;
        // The key must not be a view into out->bytes: reserve can move that buffer before the key
        // is copied.
        out->bytes.reserve(key.size() + data.size());
        out->bytes.assign(key);
        out->bytes.append(reinterpret_cast<const char*>(data.data()), data.size());
        out->keyLen = uint32_t(key.size());
        return true;
    }
    bool next(std::string_view key, Entry* out) override { return seek(Seek::Next, key, out); }
    bool prev(std::string_view key, Entry* out) override { return seek(Seek::Previous, key, out); }
    void insert(std::string_view key, std::string_view data) override {
        // btreeInsert returns false for a key part that is already there. That is an internal
        // error here, while insertIfAbsent hands the same false to its caller.
        if (!btreeInsert(*f_, span(key), span(data))) internalError(__LINE__);
    }
    bool erase(std::string_view key) override { return btreeErase(*f_, span(key)); }
    bool update(std::string_view key, std::string_view data) override {
        return btreeUpdate(*f_, span(key), span(data));
    }
    bool edit(std::string_view key,
              const std::function<bool(char* data, size_t size)>& change) override {
        return btreeEdit(*f_, span(key), [&](std::span<uint8_t> d) {
            return change(reinterpret_cast<char*>(d.data()), d.size());
        });
    }
    bool insertIfAbsent(std::string_view key, std::string_view data) override {
        return btreeInsert(*f_, span(key), span(data));
    }
    Status issueNumber(uint32_t* out) override {
        uint8_t b[4];
        return f_->nextNumber(b, out);
    }
    uint32_t lastIssued() const override { return f_->lastNumber(); }
    void setLastIssued(uint32_t n) override { f_->raiseLastNumber(n); }
    uint32_t dirtyPages() const override { return f_->dirtyPages(); }
    Status commit() override { return endAccess(); }
    Status commitKeepingAccess() override {
        const bool changed = f_->dirty();
        const Status s = f_->commit();
        if (!s && changed) noteLostChanges(s);
        return s;
    }
    void beginSavepoint() override {
        f_->ensureAccess();
        f_->beginSavepoint();
    }
    void rollbackSavepoint() override { f_->rollbackSavepoint(); }
    void releaseSavepoint() override { f_->releaseSavepoint(); }
    bool inSavepoint() const override { return f_->inSavepoint(); }
    void discardChanges() override { f_->discardChanges(); }
    void yieldAccess() override { f_->yieldAccess(); }
    Status beginWrite() override {
        if (Status s = f_->beginWriteAccess(); !s) return s;
        return f_->switchToWriter();
    }
    Status trimToCommittedEnd() override {
        // Commits first and stops if that fails, so nothing is cut after a failed commit.
        // endAccess has ended the access, hence the new beginAccess before the trim.
        if (Status s = endAccess(); !s) return s;
        if (Status s = f_->beginAccess(); !s) return s;
        return f_->trimToCommittedEnd();
    }
    std::unique_ptr<InsertHint> makeHint(std::string_view lastKey) override {
        auto h = std::make_unique<KvHint>(*f_);
        // Without a last record the cursor stays unplaced; the first insertAt then puts it on its
        // new entry.
        if (!lastKey.empty()) h->cursor.seek(Seek::Exact, span(lastKey));
        return h;
    }
    void insertAt(InsertHint* hint, std::string_view key, std::string_view data) override {
        auto* h = static_cast<KvHint*>(hint);
        if (!btreeInsert(*f_, span(key), span(data), h && h->cursor.valid() ? &h->cursor : nullptr))
            internalError(__LINE__);
        if (!h) return;
        // The new entry follows the hint's: step there (in its page when it can).
        if (h->cursor.valid() && h->cursor.next() && h->cursor.key().size() == key.size() &&
            std::equal(key.begin(), key.end(), h->cursor.key().begin(),
                       [](char a, uint8_t b) { return uint8_t(a) == b; }))
            return;
        // Reached when the cursor was not valid, had no next entry or stepped onto a different
        // key, as after an insert that did not land right behind the hint. The search puts it on
        // the new entry for the next Add.
        h->cursor.seek(Seek::Exact, span(key));
    }
    const std::string& path() const override { return f_->name(); }
    Status beginAccess() override { return f_->beginAccess(); }
    Status beginWriteAccess() override { return f_->beginWriteAccess(); }
    EngineFile* engineFile() { return f_; }
    int uses = 1;

private:
    // Ends access (committing what is dirty); a failed commit of changes is
    // noted for the tables that stream into this file.
    Status endAccess() {
        // Read before the call, since a commit changes the dirty state. A failure with nothing
        // dirty lost no changes and is not counted.
        const bool changed = f_->dirty();
        const Status s = f_->endAccess();
        if (!s && changed) noteLostChanges(s);
        return s;
    }
    // The key is last read before take() fills out, so a caller may walk with next(e.key(), &e).
    bool seek(Seek how, std::string_view key, Entry* out) {
        // Reading on from an entry found before steps to its neighbour, in its
        // page while that is cached, instead of searching from the root. Two
        // cursors, so that reading a record's memos between two steps in key
        // order does not lose the key's place.
        auto same = [&](const Cursor& c) {
            return c.valid() && c.key().size() == key.size() &&
                   std::equal(key.begin(), key.end(), c.key().begin(),
                              [](char a, uint8_t b) { return uint8_t(a) == b; });
        };
        // The cursor used last is tried first. Say cursor 0 stands on K and a memo search from M
        // matches neither: recent_ becomes 1 and cursor 1 moves, so next(K) still finds cursor 0.
        // A second unrelated search in between would take cursor 0 and lose K.
        int use = same(scan_[recent_]) ? recent_ : same(scan_[1 - recent_]) ? 1 - recent_ : -1;
        if (use >= 0) {
            recent_ = use;
            Cursor& c = scan_[use];
            const bool moved = how == Seek::Next ? c.next() : c.previous();
            // A step back can land on the zero-length minimum entry, which prev must not return.
            if (!moved || c.key().empty()) return false;
            take(c, out);
            return true;
        }
        recent_ = 1 - recent_; // the older place gives way
        Cursor& c = scan_[recent_];
        if (!c.seek(how, span(key))) return false;
        take(c, out);
        return true;
    }
    EngineFile* f_;
    Bytes got_;
    Cursor scan_[2];
    int recent_ = 0;
};

FileOpener& opener() {
    static FileOpener o;
    return o;
}

std::map<EngineFile*, KvFile*>& adapters() {
    static std::map<EngineFile*, KvFile*> m;
    return m;
}

} // namespace

// Each successful call needs one releaseStoreFile. On failure *out is null and no use stays
// counted.
Status openStoreFile(const std::string& path, int mode, const std::string& password,
                     StoreFile** out) {
    *out = nullptr;
    OpenOptions opt;
    // Mode 0x102, for example, gives write and create without truncate, and the sharing setup sees
    // only the low byte, 0x02.
    opt.write = (mode & 0x03) != 0;
    opt.create = (mode & 0x100) != 0;
    opt.truncate = (mode & 0x200) != 0;
    opt.password = password;
    share::FileSharingSetup sharing(uint16_t(mode & 0xFF));
    opt.policy = sharing.policy();
    opt.recovery = sharing.recovery();
    EngineFile* f = nullptr;
    const Status opened = opener() ? opener()(path, opt, &f) : EngineFile::open(path, opt, &f);
    // Comes before the error return, so the sharing setup also hears of a failed open, as null.
    sharing.adopt(opened ? f : nullptr);
    if (!opened) return opened;
    auto& m = adapters();
    auto it = m.find(f);
    if (it != m.end()) {
        ++it->second->uses;
        *out = it->second;
    } else {
        // A new adapter starts with uses at 1, so only the shared branch counts up.
        auto* kv = new KvFile(f);
        m[f] = kv;
        *out = kv;
    }
    if (Status s = f->beginAccess(); !s) {
        // Takes back the use just counted: a new adapter is deleted, a shared one stays for its
        // other tables.
        releaseStoreFile(*out);
        *out = nullptr;
        return s;
    }
    return {};
}

// With two tables on one file, the first call leaves uses at 1 and the adapter in place; the
// second removes it. The EngineFile is released on both calls, once for each open.
void releaseStoreFile(StoreFile* sf) {
    auto* kv = static_cast<KvFile*>(sf);
    EngineFile* f = kv->engineFile();
    if (--kv->uses == 0) {
        adapters().erase(f);
        delete kv; // its cursor goes before the file
    }
    f->release();
}

// Affects later opens only; an empty function makes openStoreFile fall back to EngineFile::open.
void setFileOpener(FileOpener o) {
    opener() = std::move(o);
}

EngineFile* engineFileOf(StoreFile* sf) {
    return static_cast<KvFile*>(sf)->engineFile();
}

} // namespace twl
