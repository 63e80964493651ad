// EngineFile: one physical engine file open in this process: its header, its
// page cache, the placing of pages into size blocks, the commit of one file
// and the recovery at open. The file B-tree on top of it is keys/btree.h.
//
// States (asserted on entry of the calls that change them):
//
//   CLOSED --open()--> OPEN(no access) --beginAccess()--> ACCESS(reader|writer)
//   ACCESS --endAccess()--> OPEN        (commits first when dirty)
//   ACCESS(clean) --first change--> ACCESS(dirty) --commit()--> ACCESS(clean)
//   any --failed write/flush--> FAILED: no more writes; every call that would
//        write returns the recorded error until the file is released and
//        reopened (the reopen recovers whatever reached the disk).
//
// Invariants:
//  1. On disk the header at offset 0 either says "nothing pending" and the
//     blocks it names hold the committed tree, or it names a PendingArea
//     (flushed before that header was written) holding a complete newer
//     header and every page that differs from the committed ones.
//  2. Page images are built only after the last address change of a commit.
//  3. Dirty pages are never evicted; clean pages are trimmed by the age rule
//     (before a page is read, and after every commit). Pages a commit wrote
//     stay cached as clean pages: their content is what the disk holds.
//  4. Temporary addresses of new pages count down from -2 (-1 would read as
//     the empty root 0xFFFFFFFF); slots of emptied pages are freed at the
//     next commit, before placing.
//
// Typical use by the table layer, per operation:
//   beginAccess() [check] (beginWriteAccess() for writing ops); switchToWriter()
//   [check, writing ops];
//   beginSavepoint(); ... btreeInsert / btreeErase / nextNumber ...;
//   on failure rollbackSavepoint(), else releaseSavepoint(); endAccess()
//   [commits; its error becomes the operation's error when that succeeded].
//
// Commit of one file (commit() = phase1() + phase2()):
//   phase1: place + compact + build images; write pages beyond the old end
//   home and the others (and the new header) into the PendingArea; flush;
//   header at 0 with the pending range; flush.  -- commit point --
//   phase2: pages home; flush; header at 0 "nothing pending"; flush.
// A write error in phase 1 rolls the file back to its last commit (pages and
// header) and returns the error; a failed flush, or a failed write of the
// header at the commit point, leaves the file FAILED and returns the error
// (the next open finishes or drops the commit). A failure in phase 2 leaves
// the file FAILED too, but the commit has been made: it returns 0 and counts
// in unfinishedCommits(); the file reads the pages that did not get home
// from their pending copies.
//
// Errors returned (Status codes of tarnwell.h): 2 file missing (no create),
// 5 write refused / short write / failed flush / file in FAILED state / file
// beyond 4 GiB, 36 not an engine file or wrong password, 8 out of memory.
// A corrupt page or an impossible structure is an InternalError (fatal stop
// through the host), a failing read the fatal "disk read failure".
#pragma once

#include "file/format.h"
#include "file/io.h"
#include "keys/pagetree.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace twl {

class EngineFile;
class Cursor;

// ---- seams for the sharing layer --------------------------------------------

// Called by EngineFile around every access; the sharing layer implements it
// with region locks. The default (nullptr policy) takes no locks and treats
// the file as this process's alone.
class AccessPolicy {
public:
    virtual ~AccessPolicy() = default;
    // Before the first page access of an operation. `writer`: the operation
    // is going to write (beginWriteAccess), so the writer lock may be taken
    // at once; else the station's current mode decides. May wait. 0 or an error code.
    virtual Status beginAccess(EngineFile& f, bool writer) = 0;
    // After the operation's commit: release what beginAccess took.
    virtual void endAccess(EngineFile& f) = 0;
    // An access as the writer, only when that needs no waiting (the last
    // close cuts the file then); an error (32) otherwise. The default serves
    // files this process has alone.
    virtual Status tryBeginWriter(EngineFile& f) { return beginAccess(f, true); }
    // True when another station may change the file between accesses: the
    // header is then read again at every begin access (change counter test).
    virtual bool shared() const = 0;
    // Phase 2 in deny-write mode needs the writer lock for its home writes.
    virtual Status lockForHomeWrites(EngineFile&) { return {}; }
    virtual void unlockAfterHomeWrites(EngineFile&) {}
    // Every writing operation calls EngineFile::switchToWriter(), which asks
    // this (a reader-mode station ends its access here and takes the writer
    // lock at its next begin access). 0 or an error code.
    virtual Status switchToWriter(EngineFile&) { return {}; }
    // Whether this access may write the file now (recovery finishes or drops
    // an interrupted commit only then; a station that reads goes on through
    // the pending copies).
    virtual bool mayWrite(EngineFile&) { return true; }
    // The file is going away (its Io is still there): drop what refers to it.
    virtual void closing(EngineFile&) {}
    // The file's Io is about to be replaced by a writable one (a writer joins
    // a file opened for reading): locks on the old one go with it.
    virtual void ioReplacing(EngineFile&) {}
    // Recovery of a station that reads but may write: the writer's lock, if
    // it can be had without waiting (then true, and doneWritingNow() follows).
    virtual bool writeNowIfFree(EngineFile&) { return false; }
    virtual void doneWritingNow(EngineFile&) {}
    // The station is about to wait for another one (a hold, a table lock):
    // give back the access lock, also one a transaction keeps; the file has
    // nothing uncommitted.
    virtual void yieldAccess(EngineFile&) {}
};

// AccessPolicy::switchToWriter's answer when it had to give up the access lock
// to take the writer lock: EngineFile begins access again (reading the header,
// dropping the cache when another station committed meanwhile).
constexpr int kRelockAccess = -2;

// Asked at recovery when the pending commit wrote a transaction marker
// (TreeRecord key 0xFF; data = transaction id (4) + control file name,
// zero-terminated); a marker the committed tree already held as it is stays
// from an earlier transaction, and the commit rolls forward without asking.
// Return true when the transaction committed (roll forward), false to roll
// back. Without a hook, or without a marker, the commit is rolled forward.
class RecoveryHook {
public:
    virtual ~RecoveryHook() = default;
    virtual bool committed(EngineFile& f, ByteSpan marker) = 0;
    // 1 roll forward, 0 roll back, negative: undecidable (the open fails with 5
    // and the pending area stays for a later decision).
    virtual int verdict(EngineFile& f, ByteSpan marker) { return committed(f, marker) ? 1 : 0; }
};

struct OpenOptions {
    bool write = true;                // read/write (writer); false: reader mode, never writes
    bool create = false;              // create the file when it is missing
    bool truncate = false;            // empty the file at open
    std::string password;             // owner password; empty: no cipher
    AccessPolicy* policy = nullptr;   // not owned; outlives the file
    RecoveryHook* recovery = nullptr; // not owned
};

// ---- pages in memory ------------------------------------------------------------

// One entry of a page held flat: its bytes are flat[off, off + totalLen).
struct FlatEntry {
    uint32_t off;
    uint16_t keyLen;
    uint16_t totalLen;
    uint32_t child; // index pages: the child page address
    ByteSpan key(const uint8_t* flat) const { return {flat + off, keyLen}; }
    ByteSpan data(const uint8_t* flat) const {
        return {flat + off + keyLen, size_t(totalLen - keyLen)};
    }
};

struct Page {
    int32_t address = 0; // negative: new, not yet placed
    EngineFile* file = nullptr;
    Node* root = nullptr; // entries (null while the page is flat)
    // A page read from disk keeps its entries flat (expanded, in key order) and
    // is searched by halving until something needs the tree: most pages of a
    // large file are read once and dropped, and building the tree would cost
    // more than the look-up that read them.
    std::unique_ptr<uint8_t[]> flatMem; // flatCount FlatEntry, then the entry bytes
    const FlatEntry* flatEntries = nullptr;
    const uint8_t* flat = nullptr;
    uint32_t flatCount = 0;
    uint8_t level = 0;
    uint32_t estimate = kPageHead; // the size estimate (13 + per entry total+5, +4 above leaves)
    bool dirty = false;
    uint32_t pins = 0; // > 0: in use by a running operation, never evicted
    uint32_t lastUse = 0;
    uint32_t loadTime = 0;
    Page* hashNext = nullptr;
    Page* prev = nullptr; // clean or dirty list
    Page* next = nullptr;
    Cursor* cursors = nullptr; // cursors that point into this page
    bool saved = false;        // savepoint: state already recorded
    bool pristine = false;     // exactly the nodes of its load arena: freed in one go
    uint64_t areaGen = 0;      // commit whose entry area (areaIdx) this page has
    uint32_t areaIdx = 0;

    // A page read by a look-up that only reads keeps its slot image as read
    // (rawSize bytes in flatMem; not run-length coded) and is searched in its
    // coded form (EngineFile::rawFloor): its next use expands it, checking
    // the whole image. Most pages of a large file are read for one look-up.
    uint32_t rawSize = 0;
    uint16_t rawCount = 0;

    bool isRaw() const { return rawSize != 0; }
    bool isFlat() const { return flatCount != 0 || rawSize != 0; } // no entry tree yet
    uint32_t count() const { return isRaw() ? rawCount : flatCount ? flatCount : countOf(root); }
    ~Page();
};

// Keeps a page from eviction while it is used.
class PageRef {
public:
    PageRef() = default;
    explicit PageRef(Page* p) : p_(p) {
        if (p_) ++p_->pins;
    }
    PageRef(const PageRef& o) : PageRef(o.p_) {}
    PageRef& operator=(PageRef o) {
        std::swap(p_, o.p_);
        return *this;
    }
    ~PageRef() {
        if (p_) --p_->pins;
    }
    Page* operator->() const { return p_; }
    Page* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    Page* p_ = nullptr;
};

struct CacheStats {
    uint32_t clean = 0;
    uint32_t dirty = 0;
    uint64_t loads = 0; // pages read from the file
    uint64_t evictions = 0;
};

// ---- the file ------------------------------------------------------------------------

class EngineFile {
public:
    // Opens (or shares) the physical file at `path`: one EngineFile per device
    // and inode in this process, counted by use (a forked child never shares
    // one its parent opened: it gets its own, with its own descriptor). The first opener's options
    // (password, mode, hooks) stay in force. Errors: 2, 5, 36, 45.
    static Status open(const std::string& path, const OpenOptions& opt, EngineFile** out);
    // The same over a given Io (tests: MemStore::open()); shared by identity.
    static Status open(std::unique_ptr<Io> io, const OpenOptions& opt, EngineFile** out);
    // Drops one use. The last one commits what is dirty, trims the file to its
    // committed end (opened for writing, the writer's lock had without
    // waiting, nothing pending, not failed) and closes it. The file object is
    // gone afterwards. Returns the commit's error, if any.
    Status release();
    uint32_t useCount() const { return uses_; }
    // A forked child's copy of a file its parent keeps open: it leaves this
    // process's files (a later open gets a file and locks of its own) and is
    // never used again; nothing of it is written, unlocked or closed.
    void disown();

    // ---- access (see AccessPolicy) ----
    // Implicit before any page access; explicit calls are fine. Reads the
    // header (again, when shared), drops the cache when another station
    // committed, and recovers an interrupted commit. Errors: 36, 5.
    Status beginAccess() { return begin(false); }
    // The same for an operation that will write (and call switchToWriter()):
    // the policy may lock for writing at once. Reader mode ignores it.
    Status beginWriteAccess() { return begin(opt_.write); }
    // Commits (when dirty) and releases the access lock. Returns the commit's error.
    Status endAccess();
    // Before a wait for another station: releases the access lock, even one a
    // transaction or a stream keeps, when nothing is uncommitted (else it
    // keeps it: its holder's changes would go). The next page access begins
    // access again.
    void yieldAccess();
    // Every writing operation first: a file opened read-only or FAILED refuses with 5.
    Status switchToWriter();
    // beginAccess() unless held; an implicit begin (from a page access) that
    // fails is an InternalError, so operations call beginAccess() first.
    void ensureAccess();
    bool accessHeld() const { return access_; }
    bool writable() const { return opt_.write; }

    // ---- header ----
    const FileHeader& header() const { return hdr_; }
    // The next TableId / RecordNumber (4 bytes big-endian in `out`, value in
    // *value); the header becomes dirty. Numbers stay below 2^31: the one
    // that would reach it is refused with 4 (TWL_ETOOMANY), nothing issued.
    Status nextNumber(uint8_t out[4], uint32_t* value = nullptr);
    uint32_t lastNumber() const { return hdr_.lastNumber; }
    // Raises the last issued number to `n` when it lies below (a damaged
    // header); the header becomes dirty. Numbers of 2^31 and above are ignored.
    void raiseLastNumber(uint32_t n);
    uint32_t changeCounter() const { return hdr_.changeCounter; }
    uint32_t rootAddress() const { return hdr_.root; }
    uint32_t dirtyPages() const { return dirtyCount_; }
    bool dirty() const { return dirtyCount_ > 0 || hdrDirty_; }
    bool failed() const { return failed_ != 0; }
    int failure() const { return failed_; }
    const std::string& name() const { return io_->name(); }
    Io& io() { return *io_; }

    // ---- commit ----
    Status commit();       // both phases; nothing to do when clean
    Status commitPhase1(); // for the multi-file commit
    // Past the commit point: a write or flush that fails here leaves the
    // change made (the pending area holds it); it returns success, the file
    // goes FAILED and unfinishedCommits() counts it, so that the host is told.
    Status commitPhase2();
    // Commits of this process that passed their commit point but could not
    // write their pages home.
    static uint32_t unfinishedCommits() { return unfinishedCommits_; }
    // Multi-file commit: a file whose phase 1 went through but whose
    // transaction failed: set the on-disk pending range back to empty and
    // roll the in-memory file back.
    Status resetPending();
    // Drop dirty pages and cache; the header as last committed.
    void discardChanges();
    // Drop every cached page (clean ones only when dirty pages exist is not
    // possible: dirty pages are dropped too, see discardChanges()).
    void dropCache();
    // Sets the file size to its committed end (never below a pending range);
    // only as a writer with access held, nothing pending, not failed.
    Status trimToCommittedEnd();

    // ---- savepoint: roll back a failed operation --------------------------
    // One level. beginSavepoint() records the header; every page changed
    // afterwards is recorded before its first change. rollbackSavepoint()
    // restores pages and header (cursors are detached and re-find their
    // entries); releaseSavepoint() keeps the changes. commit() while a
    // savepoint is active moves it to the committed state.
    void beginSavepoint();
    void releaseSavepoint();
    void rollbackSavepoint();
    bool inSavepoint() const { return sp_.active; }

    // ---- pages (for the B-tree; callers pin what they hold) ----
    // The root, or none while the file has no tree (create: make the first
    // page, holding the zero-length minimum entry).
    PageRef rootPage(bool create);
    PageRef loadPage(uint32_t address, uint8_t expectLevel); // checked level
    // The same for look-ups that only read: the page may stay flat (isFlat()).
    PageRef rootPageFlat();
    PageRef loadPageFlat(uint32_t address, uint8_t expectLevel);
    // Gives a flat page its entry tree (cursors and changes need one).
    void makeTree(Page* p);
    // In a raw page (isRaw()): the greatest entry whose key part is at most
    // `key`; false when there is none. Index pages: its child in *child;
    // leaves: *equal when its key part is `key`, and then its data in *data.
    // The entries walked are checked as a full load checks them.
    bool rawFloor(const Page* p, ByteSpan key, uint32_t* child, bool* equal, Bytes* data);
    PageRef newPage(uint8_t level); // temporary negative address, dirty
    // Before any change of p's entries: dirty it and record it for the savepoint.
    void touch(Page* p);
    // Whether touch(p) would record nothing more: p is a dirty tree already
    // recorded for the savepoint (if one is open). Then p may change first.
    bool touched(const Page* p) const {
        return p->dirty && !p->isFlat() && (!sp_.active || p->saved || committing_);
    }
    // Drop an emptied page (its slot is freed at the next commit); `p` is reset.
    void dropEmptied(PageRef& p);
    void setRoot(int32_t address);
    void detachCursors(Page* p);
    CacheStats cacheStats() const;
    uint32_t clock() const { return clock_; }
    void use(Page* p); // clock tick; a clean page becomes the most recent
    // Reads the raw slot of a committed page (checkFile); false when out of bounds.
    bool readSlot(uint32_t address, Bytes* image);

    ~EngineFile();

private:
    friend class Cursor;
    EngineFile(std::unique_ptr<Io> io, const OpenOptions& opt);
    Status openCheck();
    // `noWait`: as the writer, and only when the policy can grant that at once.
    Status begin(bool writer, bool noWait = false);
    // `known` (optional): set when the bytes equal the last header that begin()
    // decoded and checked; *h is that header then.
    Status readHeaderAt0(FileHeader* h, bool* empty, bool* known = nullptr);
    Status recover();
    // The transaction marker of the committed tree that `old` (the header at
    // offset 0) describes: 1 (and its data), 0 none, -1 unreadable.
    int committedMarker(const FileHeader& old, Bytes* out);
    Status settle(bool forward, bool mayWrite,
                  const std::unordered_map<uint32_t, uint32_t>& copies);
    Status writeHeaderAt0(const FileHeader& h);
    Status writeBytes(uint64_t pos, Bytes& buf); // enciphers, writes, deciphers
    Status writeBytes(uint64_t pos, uint8_t* buf, size_t n);
    Status phase1();
    // Pieces laid one after another from pos, as they are (already enciphered).
    Status writeSlices(uint64_t pos, const IoSlice* s, size_t n);
    struct HomeWrite {
        uint64_t home; // file position
        size_t off;    // image in commitBuf_
        uint32_t size;
    };
    // Images of commitBuf_ to their homes: sorted, one write per contiguous run.
    Status writeHome(std::vector<HomeWrite>& w);
    Status flushIo();
    void readBytes(uint64_t pos, uint8_t* buf, size_t n); // fatal on failure
    void fail(int code);

    // cache
    std::unique_ptr<uint8_t[]> readBuf_; // one page image as read (kMaxImage)
    std::unique_ptr<uint8_t[]> areaBuf_; // its entry area, when run-length coded (kMaxArea)
    Page* lookup(int32_t address) const;
    void hashInsert(Page* p);
    void hashRemove(Page* p);
    void listRemove(Page* p);
    void pushClean(Page* p);
    void pushDirty(Page* p);
    void trim();
    void evict(Page* p);
    void destroyPage(Page* p);
    // `mayStayRaw`: for a look-up that only reads (see Page::rawSize).
    Page* loadFromDisk(uint32_t address, bool mayStayRaw = false);
    void decodeFlat(Page* p, const PageHead& h, ByteSpan area);
    void expand(Page* p);               // a raw page becomes flat
    std::unique_ptr<uint8_t[]> rawKey_; // rawFloor's entry bytes (kMaxEntry + 64)

    // placing
    void placeAll();
    void placePage(Page* p, uint32_t units);
    void freeSlot(uint32_t address, int g);
    void readdress(Page* p, int32_t to);
    void readdressAt(uint32_t from, uint32_t to);
    Page* parentOf(Page* p, int32_t from, Node** entry);
    void destroyAllPages();
    void rebaseSavepoint();
    void makeRoomBehind(int d, uint32_t c);
    bool makeRoomInFront(int c, uint32_t d);
    void compact();
    uint32_t unitsOf(Page* p);

    std::unique_ptr<Io> io_;
    OpenOptions opt_;
    bool hasCipher_ = false;
    CipherKey key_{};
    uint32_t uses_ = 1;
    FileIdentity id_{};
    int owner_ = 0; // the process that opened it (a forked child's copies are not its own)

    FileHeader hdr_{};       // working header
    FileHeader committed_{}; // as on disk (nothing pending)
    bool hdrDirty_ = false;
    bool haveHeader_ = false;
    uint8_t rawHeader_[kHeaderSize] = {}; // the last header bytes read (as on disk)
    uint8_t knownRaw_[kHeaderSize] = {};  // a header already decoded and size-checked
    FileHeader knownHdr_{};
    bool knownValid_ = false;
    bool diskEmpty_ = false; // the file holds no header yet (0 bytes)
    bool access_ = false;
    int failed_ = 0;

    int32_t nextTemp_ = -2; // -1 would read as the empty root 0xFFFFFFFF
    Page* buckets_[100] = {};
    Page* cleanHead_ = nullptr; // most recent
    Page* cleanTail_ = nullptr; // least recent
    uint32_t cleanCount_ = 0;
    Page* dirtyHead_ = nullptr;
    uint32_t dirtyCount_ = 0;
    uint32_t clock_ = 0;
    uint64_t loads_ = 0, evictions_ = 0;
    std::vector<uint32_t> freed_; // slots of emptied pages, freed at commit
    std::unordered_map<uint32_t, uint32_t> pendingCopies_; // home -> position (reader)

    struct SavedPage {
        int32_t address;
        bool wasDirty;
        uint8_t level;
        std::vector<std::pair<Bytes, std::pair<uint16_t, uint32_t>>>
            entries; // bytes, keyLen, child
    };
    struct Savepoint {
        bool active = false;
        FileHeader hdr{};
        bool hdrDirty = false;
        int32_t nextTemp = -2;
        size_t freed = 0;
        std::vector<SavedPage> pages;
    } sp_;
    void savePage(Page* p);

    // commit scratch, kept from commit to commit so that its storage is reused
    struct AreaRec {
        uint32_t units, storedSize, uncompressedSize;
        size_t off; // in areaBytes_
    };
    uint64_t commitGen_ = 0;        // Page::areaGen of this commit's entry areas
    std::vector<AreaRec> areaRecs_; // by Page::areaIdx
    Bytes areaBytes_;               // the stored entry areas, one after another
    Bytes encodeScratch_, rleScratch_;
    std::vector<EntryView> views_;
    std::vector<uint32_t> children_;
    std::vector<IoSlice> slices_;
    // This commit's images: those of the pending area in its order, the new
    // header, then those written home at once; phase 2 writes the pending ones home.
    Bytes commitBuf_;
    std::vector<HomeWrite> homeNow_, homeLater_;
    void clearCommitScratch();
    void extendAhead(uint64_t end);
    static uint32_t unfinishedCommits_;
    bool phase1Done_ = false;
    bool committing_ = false; // placing: no savepoint records
    Status writeErr_{};
};

} // namespace twl
