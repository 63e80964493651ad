// twlbt: the one B-tree of an engine file. Every TreeRecord of every table is
// an entry of it: a key part (compared bytewise unsigned, a proper prefix is
// smaller) and a data part. Key parts are unique in the tree. Whether a found
// entry belongs to the caller's table and kind is the caller's test.
//
// Entries go in as (key bytes, data bytes) spans, copied; they come out as
// spans into the Cursor's own copy, valid until the cursor moves or dies.
//
// The tree always holds the zero-length minimum entry (made with the first
// page); searches never return it.
//
// Writing calls need EngineFile::switchToWriter() first (that is the
// caller's job, so that a refused switch is seen before any change). None of
// them writes the disk: changes stay in the cache until EngineFile::commit().
// To undo a failed operation, wrap it in EngineFile::beginSavepoint() /
// rollbackSavepoint() (or releaseSavepoint() when it went through).
//
// Limits: key part at most kMaxTreeKey bytes, key + data at most
// kMaxTreeRecord bytes (format.h): callers refuse longer ones beforehand;
// a longer one here is an InternalError.
#pragma once

#include "file/engine_file.h"

#include <functional>

namespace twl {

enum class Seek {
    Exact,    // the entry whose key part equals the given one
    Previous, // the greatest entry smaller than the key (never the minimum)
    Next,     // the smallest entry greater than the key
    AtOrAfter // Exact, else Next
};

// A position in the tree that survives eviction and changes: it keeps a copy
// of its entry; while its page is cached it steps to in-page neighbours
// without a search, otherwise it searches from the root with its copy.
// A cursor belongs to one EngineFile and must not outlive it.
class Cursor {
public:
    explicit Cursor(EngineFile& f);
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    // Positions on the result of the search; false (cursor cleared) when there is none.
    bool seek(Seek how, ByteSpan key);
    // First entry after the minimum / last entry of the tree.
    bool first();
    bool last();
    // Step to the neighbour entry; false at the end (the cursor stays put).
    // Works from a cleared cursor too? No: false.
    bool next();
    bool previous();
    // Finds the cursor's entry again (exact); false when it is gone (cleared then).
    bool refresh();
    void clear();

    bool valid() const { return valid_; }
    ByteSpan key() const { return ByteSpan(copy_).first(keyLen_); }
    ByteSpan data() const { return ByteSpan(copy_).subspan(keyLen_); }
    EngineFile& file() const { return *file_; }

    // Internal: attachment to a page (EngineFile detaches on eviction/change).
    Page* page_ = nullptr;
    Node* node_ = nullptr;
    Cursor* nextInPage_ = nullptr;
    void detach();
    // Internal: copies its entry again from its node (after an in-place update).
    void reload();

private:
    void attach(Page* p, Node* n);
    void take(Page* p, Node* n);
    EngineFile* file_;
    Bytes copy_;
    uint16_t keyLen_ = 0;
    bool valid_ = false;
};

// Inserts a leaf entry. Returns false, changing nothing, when an entry with
// this key part exists. `hint`: a cursor on an entry just below the new key
// (e.g. a table's last data record); used only when its leaf provably is the
// right one, else the insert searches from the root.
bool btreeInsert(EngineFile& f, ByteSpan key, ByteSpan data, Cursor* hint = nullptr);
// Replaces the data part of the entry with this key part in place. Only for
// data of the entry's present length (the page's size stays the same); false,
// changing nothing, when there is no such entry or the length differs.
bool btreeUpdate(EngineFile& f, ByteSpan key, ByteSpan data);
// Read-modify-write of an entry's data in one search: `change` gets a copy of
// the data to edit and returns true when it changed it; only then is the page
// changed. False when there is no entry with this key part.
bool btreeEdit(EngineFile& f, ByteSpan key, const std::function<bool(std::span<uint8_t>)>& change);
// Deletes the leaf entry with this key part; false when there is none.
// Emptied pages leave the tree; the parents' index entries follow.
bool btreeErase(EngineFile& f, ByteSpan key);
// Exact look-up: copies the data part into *data when found (data may be null).
bool btreeGet(EngineFile& f, ByteSpan key, Bytes* data);
// Number of entries (leaf entries, the minimum included). Walks the whole tree.
uint64_t btreeCount(EngineFile& f);

} // namespace twl
