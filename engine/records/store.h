// What the table layer needs of an engine file: one ordered tree of
// TreeRecords, the issued-number counter, and the commit of the file. The
// table and key code talk only to this interface; storefile.cpp binds it to
// the file layer (engine/file), and MemTree serves the private in-memory
// trees of dynamic indexes.
#pragma once

#include "driver/common.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace twl {

// One TreeRecord: bytes [0, keyLen) are its key part, the rest its data.
struct Entry {
    std::string bytes;
    uint32_t keyLen = 0;
    std::string_view key() const { return std::string_view(bytes).substr(0, keyLen); }
    std::string_view data() const { return std::string_view(bytes).substr(keyLen); }
};

// Byte order of key parts: unsigned bytes, a prefix sorts first.
inline int compareKeys(std::string_view a, std::string_view b) {
    return a.compare(b);
}

// An ordered set of entries keyed by their key parts (each key part once).
class Tree {
public:
    virtual ~Tree() = default;
    // The entry whose key part equals `key`.
    virtual bool exact(std::string_view key, Entry* out) = 0;
    // The smallest entry whose key part is greater than `key`.
    virtual bool next(std::string_view key, Entry* out) = 0;
    // The greatest entry whose key part is smaller than `key`, never the
    // zero-length minimum entry.
    virtual bool prev(std::string_view key, Entry* out) = 0;
    // Inserts a new entry; a key part that is already there is an internal error.
    virtual void insert(std::string_view key, std::string_view data) = 0;
    // Inserts unless the key part is there already (then false, nothing changed).
    virtual bool insertIfAbsent(std::string_view key, std::string_view data) {
        Entry e;
        if (exact(key, &e)) return false;
        insert(key, data);
        return true;
    }
    // Replaces the data of an existing entry by data of the same length;
    // false (nothing changed) when there is no entry or the length differs.
    virtual bool update(std::string_view key, std::string_view data) {
        Entry e;
        if (!exact(key, &e) || e.data().size() != data.size()) return false;
        erase(key);
        insert(key, data);
        return true;
    }
    // Read-modify-write of an entry's data (its length stays): `change` edits
    // a copy and returns true when it changed it. False when there is no entry.
    virtual bool edit(std::string_view key,
                      const std::function<bool(char* data, size_t size)>& change) {
        Entry e;
        if (!exact(key, &e)) return false;
        std::string data(e.data());
        if (change(data.data(), data.size())) update(key, data);
        return true;
    }
    // Removes the entry with that key part; false when there is none.
    virtual bool erase(std::string_view key) = 0;
};

// The private in-memory tree of a dynamic index, and the stand-in file tree.
class MemTree final : public Tree {
public:
    bool exact(std::string_view key, Entry* out) override;
    bool next(std::string_view key, Entry* out) override;
    bool prev(std::string_view key, Entry* out) override;
    void insert(std::string_view key, std::string_view data) override;
    bool erase(std::string_view key) override;
    size_t size() const { return map_.size(); }
    void clear() { map_.clear(); }

private:
    std::map<std::string, std::string, std::less<>> map_;
};

// Where a table's additions go in: the file keeps a cursor on the table's last
// data record so that a run of Adds appends without a search.
class InsertHint {
public:
    virtual ~InsertHint() = default;
};

// One physical engine file as the table layer uses it. Shared by every table of
// the process that names the same file; openStoreFile/releaseStoreFile count uses.
class StoreFile : public Tree {
public:
    // The next TableId / RecordNumber (header's last issued number + 1).
    // Refuses numbers at or above 2^31 with 4 (nothing issued).
    virtual Status issueNumber(uint32_t* out) = 0;
    virtual uint32_t lastIssued() const = 0;
    // Raises the last issued number to `n` (never lowers it; below 2^31).
    virtual void setLastIssued(uint32_t n) = 0;
    // Pages changed since the last commit.
    virtual uint32_t dirtyPages() const = 0;
    // Commit of this file (both phases), ending the access: the access lock
    // goes. On failure the file's changes are gone.
    virtual Status commit() = 0;
    // The same keeping the access lock (a build's intermediate commits: it
    // stays the file's writer from its start to its end).
    virtual Status commitKeepingAccess() { return commit(); }
    // One level: changes after beginSavepoint() are undone by rollbackSavepoint()
    // or kept by releaseSavepoint(); a commit in between keeps them too.
    virtual void beginSavepoint() = 0;
    virtual void rollbackSavepoint() = 0;
    virtual void releaseSavepoint() = 0;
    virtual bool inSavepoint() const = 0;
    // Drops every change since the last commit.
    virtual void discardChanges() = 0;
    // Before waiting for another station: gives back the access lock, also
    // one a transaction or a stream keeps, unless changes are uncommitted.
    virtual void yieldAccess() {}
    // Writer mode for the operation that follows (Part of the access cycle).
    virtual Status beginWrite() = 0;
    // Cut the file to its committed end; only as a writer, after recovery,
    // never below a pending area. Called at Close and by RebuildAndTrim.
    virtual Status trimToCommittedEnd() = 0;
    // A hint for one table; it must be destroyed before the file is released.
    // `lastKey` is the key of the table's last data record (empty: none).
    virtual std::unique_ptr<InsertHint> makeHint(std::string_view lastKey) {
        (void)lastKey;
        return nullptr;
    }
    // Inserts through the hint (null: a plain insert); the hint then sits on
    // the new entry.
    virtual void insertAt(InsertHint* hint, std::string_view key, std::string_view data) {
        (void)hint;
        insert(key, data);
    }
    virtual const std::string& path() const = 0;
    // Before the first page access of an operation (reads the header again
    // when another station may have changed the file). 0, 36 or 5.
    virtual Status beginAccess() { return {}; }
    // The same for an operation that is going to write: a shared file is
    // locked for writing from the start.
    virtual Status beginWriteAccess() { return beginAccess(); }

    // Commits that failed and dropped uncommitted changes, and the error of the
    // last one. A table in stream mode compares the count with the one it last
    // saw: its streamed changes may have been among those lost.
    uint32_t lostCommits() const { return lostCommits_; }
    Status lostError() const { return lostError_; }
    void noteLostChanges(Status s) {
        ++lostCommits_;
        lostError_ = s;
    }

private:
    uint32_t lostCommits_ = 0;
    Status lostError_;
};

// Opens (or shares) the physical file `path`. `mode` is the access mode with the
// engine's 0x100 (create when missing) and 0x200 (truncate) bits. Errors: the
// system's open errors (2, 3, 5, ...), 36 not an engine file / wrong password.
class EngineFile;
// The engine file behind a store file (the structural check walks it).
EngineFile* engineFileOf(StoreFile* f);

Status openStoreFile(const std::string& path, int mode, const std::string& password,
                     StoreFile** out);
void releaseStoreFile(StoreFile* f);

} // namespace twl
