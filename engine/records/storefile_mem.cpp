// The in-memory stand-in of an engine file: one ordered map per path, kept for
// the life of the process, with an undo log for savepoints.
#include "records/store_config.h"
#if !TWL_STORE_KV
#include "records/store.h"

#include <map>
#include <optional>

namespace twl {
namespace {

// Keeps the entries of one path in a MemTree and logs the inverse of each insert and erase, so
// that a rollback can play the log backwards to the savepoint's mark. The inherited update and
// edit come down to erase plus insert and are logged that way. files() owns the objects, so a path
// opened again finds its earlier entries.
class MemFile final : public StoreFile {
public:
    // The zero-length minimum entry goes straight into tree_, past the log, so no rollback removes
    // it.
    explicit MemFile(std::string path) : path_(std::move(path)) { tree_.insert({}, {}); }
    bool exact(std::string_view key, Entry* out) override { return tree_.exact(key, out); }
    bool next(std::string_view key, Entry* out) override { return tree_.next(key, out); }
    bool prev(std::string_view key, Entry* out) override { return tree_.prev(key, out); }
    void insert(std::string_view key, std::string_view data) override {
        tree_.insert(key, data);
        // An empty optional means the undo is an erase; erase() logs the old data instead.
        log({std::string(key), std::nullopt});
    }
    bool erase(std::string_view key) override {
        Entry e;
        if (!tree_.exact(key, &e)) return false;
        tree_.erase(key);
        log({std::string(key), std::string(e.data())});
        return true;
    }
    bool issueNumber(uint32_t* out) override {
        if (last_ >= 0x7FFFFFFFu) return false;
        // Only the first issue in a savepoint saves the counter. From 7, issuing 8 and 9 keeps 7
        // for the rollback.
        if (sp_) spLast_ = spLast_ ? spLast_ : std::optional<uint32_t>(last_);
        *out = ++last_;
        ++dirty_;
        return true;
    }
    uint32_t lastIssued() const override { return last_; }
    void setLastIssued(uint32_t n) override { last_ = n; }
    uint32_t dirtyPages() const override { return dirty_ / 8; }
    Status commit() override {
        dirty_ = 0;
        if (!sp_) undo_.clear();
        else spStart_ = 0, undo_.clear();
        spLast_.reset();
        return {};
    }
    void beginSavepoint() override {
        sp_ = true;
        spStart_ = undo_.size();
        spLast_.reset();
    }
    void rollbackSavepoint() override {
        // Newest first: an update logged erase, then insert, so the new entry must go before the
        // old one returns, or MemTree's duplicate check fails. Calling tree_ directly keeps the
        // undo out of the log.
        while (undo_.size() > spStart_) {
            auto& u = undo_.back();
            if (u.second) tree_.insert(u.first, *u.second);
            else tree_.erase(u.first);
            undo_.pop_back();
        }
        if (spLast_) last_ = *spLast_;
        sp_ = false;
        spLast_.reset();
    }
    // The log may keep its entries, because the next savepoint sets its mark at the log's current
    // end.
    void releaseSavepoint() override {
        sp_ = false;
        spLast_.reset();
    }
    bool inSavepoint() const override { return sp_; }
    Status beginWrite() override { return {}; }
    Status trimToCommittedEnd() override { return {}; }
    const std::string& path() const override { return path_; }
    int uses = 0;

private:
    void log(std::pair<std::string, std::optional<std::string>> u) {
        ++dirty_;
        undo_.push_back(std::move(u));
    }
    std::string path_;
    MemTree tree_;
    uint32_t last_ = 0;
    uint32_t dirty_ = 0;
    bool sp_ = false;
    size_t spStart_ = 0;
    std::optional<uint32_t> spLast_;
    std::vector<std::pair<std::string, std::optional<std::string>>> undo_;
};

std::map<std::string, std::unique_ptr<MemFile>>& files() {
    static std::map<std::string, std::unique_ptr<MemFile>> m;
    return m;
}

} // namespace

Status openStoreFile(const std::string& path, int mode, const std::string&, StoreFile** out) {
    auto& m = files();
    auto it = m.find(path);
    if (it == m.end()) {
        if (!(mode & 0x100)) return TWL_ENOTFOUND;
        it = m.emplace(path, std::make_unique<MemFile>(path)).first;
    }
    ++it->second->uses;
    *out = it->second.get();
    return {};
}

// Only the count drops; the entries stay in files() for the next open.
void releaseStoreFile(StoreFile* f) {
    auto* mf = static_cast<MemFile*>(f);
    --mf->uses;
}

} // namespace twl
#endif
