// EngineFile: header, page cache, placing, commit and recovery (see the header
// for states and invariants).
#include "file/engine_file.h"

#include "keys/btree.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace twl {
namespace {

std::vector<EngineFile*>& registry() {
    static std::vector<EngineFile*> files;
    return files;
}

uint32_t bucketOf(int32_t address) {
    return (uint32_t(address) & 0xFFFF) % 100;
}

uint32_t estimateOf(const Page* p) {
    uint32_t e = kPageHead;
    for (const Node* n = pagetree::first(p->root); n; n = pagetree::next(const_cast<Node*>(n)))
        e += n->totalLen + 5 + (p->level > 0 ? 4 : 0);
    return e;
}

} // namespace

Page::~Page() {
    // A page as loaded holds every node of its arena and nothing else.
    Arena* a = root ? root->arena : nullptr;
    if (pristine && a && a->live == countOf(root)) {
        a->~Arena();
        ::operator delete(a);
        return;
    }
    pagetree::destroyAll(root);
}

// ---- open / release ---------------------------------------------------------------

EngineFile::EngineFile(std::unique_ptr<Io> io, const OpenOptions& opt)
    : io_(std::move(io)), opt_(opt), owner_(getpid()) {
    id_ = io_->identity();
    if (!opt_.password.empty()) {
        hasCipher_ = true;
        key_ = deriveKey(
            ByteSpan(reinterpret_cast<const uint8_t*>(opt_.password.data()), opt_.password.size()));
    }
}

EngineFile::~EngineFile() {
    if (opt_.policy) opt_.policy->closing(*this); // while the Io still exists
    destroyAllPages();
    auto& r = registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

Status EngineFile::open(const std::string& path, const OpenOptions& opt, EngineFile** out) {
    *out = nullptr;
    if (path.empty()) return TWL_EBADNAME;
    std::unique_ptr<Io> io;
    PosixOpen how;
    how.write = opt.write;
    how.create = opt.create;
    how.truncate = opt.truncate;
    if (opt.create && opt.write) {
        // A file this engine creates has its empty header (as the first
        // commit would write it) before it has its name: a header of zeros is
        // then never one of ours, and is refused as damage.
        FileHeader empty;
        empty.changeCounter = 1;
        how.initial.assign(kHeaderSize, 0);
        encodeHeader(empty, how.initial.data());
        if (!opt.password.empty()) {
            const CipherKey k = deriveKey(ByteSpan(
                reinterpret_cast<const uint8_t*>(opt.password.data()), opt.password.size()));
            encipher(k, how.initial.data(), kHeaderSize);
        }
    }
    if (const int e = openPosixIo(path, how, &io)) return statusFromErrno(e);
    return open(std::move(io), opt, out);
}

Status EngineFile::open(std::unique_ptr<Io> io, const OpenOptions& opt, EngineFile** out) {
    *out = nullptr;
    const FileIdentity id = io->identity();
    // A forked child inherits its parent's files with their open file
    // descriptions (and so their locks): it must open the file on its own.
    const pid_t self = getpid();
    for (EngineFile* f : std::vector<EngineFile*>(registry()))
        if (f->owner_ != self) f->disown();
    for (EngineFile* f : registry()) {
        if (f->id_ == id) {
            // One file, one owner password: a different one is refused as a
            // wrong password would be, instead of silently using the first.
            if (opt.password != f->opt_.password) return TWL_ENOTTWL;
            // A writer joining a file opened for reading brings its writable
            // handle; nothing is cached that the swap could invalidate.
            if (opt.write && !f->opt_.write && !f->access_) {
                // The region locks live on the old handle: the policy moves them.
                if (f->opt_.policy) f->opt_.policy->ioReplacing(*f);
                f->io_ = std::move(io);
                f->opt_.write = true;
            }
            ++f->uses_;
            *out = f;
            return {};
        }
    }
    if (opt.truncate && opt.write) {
        if (const int e = io->truncate(0)) return statusFromErrno(e);
        if (const int e = io->flush()) return statusFromErrno(e);
    }
    std::unique_ptr<EngineFile> f(new EngineFile(std::move(io), opt));
    registry().push_back(f.get());
    if (Status st = f->openCheck(); !st) return st; // ~EngineFile leaves the registry
    *out = f.release();
    return {};
}

Status EngineFile::openCheck() {
    Status st = beginAccess();
    if (!st) return st;
    access_ = false;
    if (opt_.policy) opt_.policy->endAccess(*this);
    return {};
}

void EngineFile::disown() {
    auto& r = registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

Status EngineFile::release() {
    if (uses_ > 1) {
        --uses_;
        return {};
    }
    Status st = endAccess();
    if (st && opt_.write && !failed_) {
        // Only as the writer, and only when nobody has to be waited for: a
        // station that reads or writes now keeps the file as it is.
        if (Status b = begin(true, true); b) {
            st = trimToCommittedEnd();
            access_ = false;
            if (opt_.policy) opt_.policy->endAccess(*this);
        }
    }
    delete this;
    return st;
}

// ---- raw I/O ------------------------------------------------------------------------

void EngineFile::readBytes(uint64_t pos, uint8_t* buf, size_t n) {
    TWL_CHECK(n % 64 == 0);
    size_t got = 0;
    if (!io_->read(pos, buf, n, &got)) diskReadFailure();
    if (got != n) internalError(__LINE__);
    if (hasCipher_) decipher(key_, buf, n);
}

Status EngineFile::writeBytes(uint64_t pos, Bytes& buf) {
    return writeBytes(pos, buf.data(), buf.size());
}

Status EngineFile::writeBytes(uint64_t pos, uint8_t* buf, size_t n) {
    TWL_CHECK(n % 64 == 0);
    if (!writeErr_.ok()) return writeErr_; // the commit is already lost
    if (failed_) return failed_;
    if (pos + n > 0xFFFFFFFFull) return writeErr_ = TWL_EACCESS;
    if (hasCipher_) encipher(key_, buf, n);
    const int e = io_->write(pos, buf, n);
    if (hasCipher_) decipher(key_, buf, n);
    if (e) writeErr_ = TWL_EACCESS;
    return writeErr_;
}

Status EngineFile::writeSlices(uint64_t pos, const IoSlice* s, size_t n) {
    if (!writeErr_.ok()) return writeErr_;
    if (failed_) return failed_;
    uint64_t total = 0;
    for (size_t i = 0; i < n; ++i) {
        TWL_CHECK(s[i].size % 64 == 0);
        total += s[i].size;
    }
    if (pos + total > 0xFFFFFFFFull) return writeErr_ = TWL_EACCESS;
    if (io_->writev(pos, s, n)) writeErr_ = TWL_EACCESS;
    return writeErr_;
}

Status EngineFile::writeHome(std::vector<HomeWrite>& w) {
    std::sort(w.begin(), w.end(),
              [](const HomeWrite& a, const HomeWrite& b) { return a.home < b.home; });
    for (size_t i = 0; i < w.size();) {
        slices_.clear();
        size_t j = i;
        uint64_t next = w[i].home;
        for (; j < w.size() && w[j].home == next; ++j) {
            slices_.push_back({commitBuf_.data() + w[j].off, w[j].size});
            next += w[j].size;
        }
        if (Status st = writeSlices(w[i].home, slices_.data(), slices_.size()); !st) return st;
        i = j;
    }
    return {};
}

// A flush whose writes all fall on blocks the file already has, written,
// leaves its size and block map alone, so the file system need not commit its
// journal as well: on ext4 that is about a third of what flushing the pending
// area of a growing file costs. So when a commit passes the file's end, zeros
// are written ahead of it (an eighth of the file, 64 KiB to 1 MiB), flushed
// with the commit. Bytes past the committed end are never read, and the last
// close cuts them off again. The zeros only save time: on a nearly full disk
// none are written, and a write of them that fails is let go.
void EngineFile::extendAhead(uint64_t end) {
    static const uint8_t zeros[64 * 1024] = {};
    const uint64_t chunk = std::clamp<uint64_t>(end / 8, sizeof zeros, 16 * sizeof zeros);
    uint64_t target = (end + chunk + sizeof zeros - 1) / sizeof zeros * sizeof zeros;
    target = std::min<uint64_t>(target, 0xFFFFFF00ull);
    if (target <= end || !writeErr_.ok() || failed_ || !io_->roomFor(target - end)) return;
    slices_.clear();
    for (uint64_t pos = end; pos < target; pos += sizeof zeros)
        slices_.push_back({zeros, size_t(std::min<uint64_t>(sizeof zeros, target - pos))});
    // Past the committed end: a part written before a failure is never read.
    (void)io_->writev(end, slices_.data(), slices_.size());
}

void EngineFile::clearCommitScratch() {
    areaRecs_.clear();
    areaBytes_.clear();
    homeNow_.clear();
    homeLater_.clear();
    ++commitGen_;
    // A large commit (a key build, a bulk change) does not keep its buffers.
    constexpr size_t keep = size_t(4) << 20;
    if (commitBuf_.capacity() > keep) Bytes().swap(commitBuf_);
    if (areaBytes_.capacity() > keep) Bytes().swap(areaBytes_);
    if (areaRecs_.capacity() > keep / sizeof(AreaRec)) std::vector<AreaRec>().swap(areaRecs_);
}

Status EngineFile::flushIo() {
    if (failed_) return failed_;
    if (io_->flush() != 0) {
        fail(TWL_EACCESS);
        return failed_;
    }
    return {};
}

void EngineFile::fail(int code) {
    if (!failed_) failed_ = code;
}

Status EngineFile::readHeaderAt0(FileHeader* h, bool* empty, bool* known) {
    // The read alone tells the length apart (a short read is a short file);
    // the size is asked only for a header of zeros. One call per access.
    uint8_t* const buf = rawHeader_;
    size_t got = 0;
    if (!io_->read(0, buf, kHeaderSize, &got)) diskReadFailure();
    *empty = got == 0;
    if (known) {
        // The same bytes as a header already decoded and checked against the
        // file's size: nothing to decode or check again.
        *known = knownValid_ && got == kHeaderSize && std::memcmp(buf, knownRaw_, kHeaderSize) == 0;
        if (*known) {
            *h = knownHdr_;
            return {};
        }
    }
    auto fresh = [&] {
        FileHeader n;
        n.pendingStart = n.pendingEnd = 0;
        n.changeCounter = 1;
        n.root = kNoRoot;
        *h = n;
        return Status{};
    };
    // A file of 0 bytes is a new, empty engine file. A header of zeros is
    // not (its signature is missing): the files this engine creates hold
    // their empty header before they have their name (EngineFile::open).
    if (got == 0) return fresh();
    if (got != kHeaderSize) return TWL_ENOTTWL;
    uint8_t plain[kHeaderSize];
    std::memcpy(plain, buf, kHeaderSize); // buf stays as on disk, for the comparison
    if (hasCipher_) decipher(key_, plain, kHeaderSize);
    if (!decodeHeader(plain, h)) return TWL_ENOTTWL;
    return {};
}

Status EngineFile::writeHeaderAt0(const FileHeader& h) {
    uint8_t buf[kHeaderSize]; // no allocation: it writes the commit point
    encodeHeader(h, buf);
    return writeBytes(0, buf, kHeaderSize);
}

// ---- access ---------------------------------------------------------------------------

Status EngineFile::begin(bool writer, bool noWait) {
    if (access_) return {};
    if (opt_.policy) {
        Status st = noWait ? opt_.policy->tryBeginWriter(*this)
                           : opt_.policy->beginAccess(*this, writer);
        if (!st) return st;
    }
    access_ = true;
    if (haveHeader_ && !(opt_.policy && opt_.policy->shared())) return {};
    FileHeader h;
    bool empty = false, known = false;
    Status st = readHeaderAt0(&h, &empty, &known);
    if (!st) {
        access_ = false;
        if (opt_.policy) opt_.policy->endAccess(*this);
        return st;
    }
    // The header this station already knows needs no second look at the
    // size (the file never shrinks below a committed end): bytes it decoded
    // and checked before (`known`: not even decoded again), or its own last
    // commit. One syscall less per operation of a shared file.
    const bool ours = haveHeader_ && !h.pending() && h.changeCounter == committed_.changeCounter &&
                      h.committedEnd() == committed_.committedEnd();
    if (!empty && !h.pending() && !known && !ours) {
        // Every committed slot was written before the header named it.
        uint64_t size = 0;
        if (!io_->size(&size)) diskReadFailure();
        if (h.committedEnd() > size) st = TWL_ENOTTWL;
    }
    if (st && !empty && !h.pending() && !known) {
        std::memcpy(knownRaw_, rawHeader_, kHeaderSize);
        knownHdr_ = h;
        knownValid_ = true;
    }
    if (!st) {
        access_ = false;
        if (opt_.policy) opt_.policy->endAccess(*this);
        return st;
    }
    if (haveHeader_ && !h.pending() && h.changeCounter <= committed_.changeCounter) {
        pendingCopies_.clear(); // a commit read through its copies is home now
        return {};
    }
    // Another station committed (or this is the first access): start afresh.
    destroyAllPages();
    pendingCopies_.clear();
    hdr_ = committed_ = h;
    hdrDirty_ = false;
    haveHeader_ = true;
    diskEmpty_ = empty;
    if (h.pending()) {
        st = recover();
        if (!st) {
            access_ = false;
            haveHeader_ = false;
            if (opt_.policy) opt_.policy->endAccess(*this);
            return st;
        }
    }
    return {};
}

void EngineFile::ensureAccess() {
    if (access_) return;
    if (!beginAccess()) internalError(__LINE__);
}

Status EngineFile::endAccess() {
    if (!access_) return {};
    Status st = commit();
    access_ = false;
    if (opt_.policy) opt_.policy->endAccess(*this);
    return st;
}

void EngineFile::yieldAccess() {
    if (!access_ || dirty() || phase1Done_) return;
    access_ = false;
    if (opt_.policy) opt_.policy->yieldAccess(*this);
}

Status EngineFile::switchToWriter() {
    if (!opt_.write) return TWL_EACCESS;
    if (failed_) return failed_;
    if (opt_.policy) {
        const Status st = opt_.policy->switchToWriter(*this);
        if (st.code != kRelockAccess) return st;
        access_ = false;
        return beginAccess();
    }
    return {};
}

// Walks the PendingArea of hdr_, decides the commit's fate and finishes or
// drops it. Called with access held and an empty cache.
Status EngineFile::recover() {
    const uint32_t start = hdr_.pendingStart, stop = hdr_.pendingEnd;
    uint64_t size = 0;
    if (!io_->size(&size)) diskReadFailure();
    // The area was flushed before it was named, behind the committed tree.
    // One that is not whole, or overlaps that tree, is damage: refused (36),
    // never rolled either way (past its commit point the change was reported
    // as done, and dropping it would lose that without a word).
    if (stop > size || start > stop || start < hdr_.committedEnd()) return TWL_ENOTTWL;
    std::unordered_map<uint32_t, uint32_t> copies;
    FileHeader fresh;
    bool haveFresh = false;
    uint8_t head[64];
    for (uint64_t pos = start; pos < stop;) {
        readBytes(pos, head, 64);
        const uint32_t home = getLe32(head);
        const uint32_t stored = getLe16(head + 4);
        uint32_t slot;
        if (home == 0) {
            if (haveFresh || stored != kHeaderSize || stop - pos < kHeaderSize) return TWL_ENOTTWL;
            uint8_t h[kHeaderSize];
            readBytes(pos, h, kHeaderSize);
            // The new tree lies below the area that holds it.
            if (!decodeHeader(h, &fresh) || fresh.committedEnd() > start) return TWL_ENOTTWL;
            haveFresh = true;
            slot = kHeaderSize;
        } else {
            if (home < kHeaderSize || (home - kHeaderSize) % kUnit != 0) return TWL_ENOTTWL;
            if (stored < kPageHead || stored > kMaxImage) return TWL_ENOTTWL;
            slot = (stored + kUnit - 1) / kUnit * kUnit;
            if (stop - pos < slot || uint64_t(home) + slot > start) return TWL_ENOTTWL;
            copies[home] = uint32_t(pos);
        }
        pos += slot;
    }
    // Every commit writes its new header into the area: without one the
    // pages it holds belong to no tree that could be rolled forward.
    if (!haveFresh) return TWL_ENOTTWL;
    const FileHeader old = hdr_;
    hdr_ = fresh;
    pendingCopies_ = copies; // page reads now see the new tree

    bool forward = true;
    if (opt_.recovery) {
        Bytes marker, before;
        const uint8_t key = 0xFF;
        // A marker the committed tree holds as it is was not written by this
        // commit (every transaction writes a marker of its own): the commit
        // is the file's own, and rolls forward without asking.
        if (btreeGet(*this, ByteSpan(&key, 1), &marker) &&
            !(committedMarker(old, &before) == 1 && before == marker)) {
            const int v = opt_.recovery->verdict(*this, marker);
            if (v < 0) {
                destroyAllPages();
                pendingCopies_.clear();
                return TWL_EACCESS;
            }
            forward = v > 0;
        }
    }
    destroyAllPages();
    bool mayWrite = opt_.write && !failed_ && (!opt_.policy || opt_.policy->mayWrite(*this));
    // A station that reads now but may write finishes the commit at once when
    // nobody else reads or writes: else every read goes through the pending
    // copies until its first write.
    const bool borrowed =
        !mayWrite && opt_.write && !failed_ && opt_.policy && opt_.policy->writeNowIfFree(*this);
    if (borrowed) mayWrite = true;
    const Status st = settle(forward, mayWrite, copies);
    if (borrowed) opt_.policy->doneWritingNow(*this);
    return st;
}

// Finishes (forward) or drops the pending commit of hdr_ found by recover();
// a station that may not write just takes the decision in memory.
Status EngineFile::settle(bool forward, bool mayWrite,
                          const std::unordered_map<uint32_t, uint32_t>& copies) {
    if (forward && !mayWrite) {
        // A reader goes on through the pending copies; a writer finishes later.
        committed_ = hdr_;
        return {};
    }
    if (!forward) {
        pendingCopies_.clear();
        FileHeader old;
        bool empty = false;
        if (Status st = readHeaderAt0(&old, &empty); !st) return st;
        old.pendingStart = old.pendingEnd = uint32_t(old.committedEnd());
        if (mayWrite) {
            if (Status st = writeHeaderAt0(old); !st) {
                fail(st.code);
                return st;
            }
            if (Status st = flushIo(); !st) return st;
        }
        hdr_ = committed_ = old;
        return {};
    }
    // Roll forward: every page home, flush, then the header that says nothing is pending.
    if (opt_.policy) {
        if (Status st = opt_.policy->lockForHomeWrites(*this); !st) return st;
    }
    Status st;
    for (const auto& [home, pos] : copies) {
        uint8_t h[64];
        readBytes(pos, h, 64);
        const uint32_t slot = (getLe16(h + 4) + kUnit - 1) / kUnit * kUnit;
        Bytes img(slot);
        readBytes(pos, img.data(), slot);
        if (st = writeBytes(home, img); !st) break;
    }
    if (st) st = flushIo();
    if (st) {
        hdr_.pendingStart = hdr_.pendingEnd = uint32_t(hdr_.committedEnd());
        st = writeHeaderAt0(hdr_);
        if (st) st = flushIo();
    }
    if (opt_.policy) opt_.policy->unlockAfterHomeWrites(*this);
    writeErr_ = {};
    pendingCopies_.clear();
    if (!st) {
        fail(st.code);
        return st;
    }
    committed_ = hdr_;
    return {};
}

int EngineFile::committedMarker(const FileHeader& old, Bytes* out) {
    // Read from the home slots, past the cache and the pending copies, with
    // every step checked: a commit that had begun writing pages home leaves
    // a mix of old and new pages there, and then this says -1.
    uint32_t address = old.root;
    if (address == kNoRoot) return 0;
    const uint8_t key[1] = {0xFF};
    int level = -1;
    for (int depth = 0; depth <= kMaxLevel; ++depth) {
        const int k = old.blockOf(address);
        if (k == 0 || (address - old.first[k]) % uint32_t(k) != 0) return -1;
        Bytes image(size_t(k) * kUnit);
        size_t got = 0;
        if (!io_->read(homeOf(address), image.data(), image.size(), &got) || got != image.size())
            return -1;
        if (hasCipher_) decipher(key_, image.data(), image.size());
        ParsedPage page;
        if (!parsePageImage(image, &page) || page.home != homeOf(address) || page.entries.empty())
            return -1;
        if (level >= 0 && page.level != level - 1) return -1;
        level = page.level;
        // The greatest entry at or below the marker's key (the last of the tree).
        size_t at = page.entries.size();
        while (at > 0 && compareKeys(page.entries[at - 1].key(), ByteSpan(key, 1)) > 0)
            --at;
        if (at == 0) return -1;
        const EntryView& e = page.entries[at - 1];
        if (page.level == 0) {
            if (compareKeys(e.key(), ByteSpan(key, 1)) != 0) return 0;
            out->assign(e.data().begin(), e.data().end());
            return 1;
        }
        if (page.children.size() != page.entries.size()) return -1;
        address = page.children[at - 1];
    }
    return -1;
}

// ---- header values --------------------------------------------------------------------

Status EngineFile::nextNumber(uint8_t out[4], uint32_t* value) {
    ensureAccess();
    const uint32_t v = hdr_.lastNumber + 1;
    if (v >= 0x80000000u) return TWL_ETOOMANY;
    TWL_CHECK((v >> 24) <= 253);
    hdr_.lastNumber = v;
    hdrDirty_ = true;
    putBe32(out, v);
    if (value) *value = v;
    return {};
}

void EngineFile::raiseLastNumber(uint32_t n) {
    ensureAccess();
    if (n <= hdr_.lastNumber || n >= 0x80000000u) return;
    hdr_.lastNumber = n;
    hdrDirty_ = true;
}

void EngineFile::setRoot(int32_t address) {
    hdr_.root = uint32_t(address);
    hdrDirty_ = true;
}

// ---- cache ------------------------------------------------------------------------------

Page* EngineFile::lookup(int32_t address) const {
    for (Page* p = buckets_[bucketOf(address)]; p; p = p->hashNext)
        if (p->address == address) return p;
    return nullptr;
}

void EngineFile::hashInsert(Page* p) {
    Page*& head = buckets_[bucketOf(p->address)];
    p->hashNext = head;
    head = p;
}

void EngineFile::hashRemove(Page* p) {
    for (Page** link = &buckets_[bucketOf(p->address)]; *link; link = &(*link)->hashNext) {
        if (*link == p) {
            *link = p->hashNext;
            p->hashNext = nullptr;
            return;
        }
    }
}

void EngineFile::listRemove(Page* p) {
    if (p->dirty) {
        if (p->prev)
            p->prev->next = p->next;
        else
            dirtyHead_ = p->next;
        if (p->next) p->next->prev = p->prev;
        --dirtyCount_;
    } else {
        if (p->prev)
            p->prev->next = p->next;
        else
            cleanHead_ = p->next;
        if (p->next)
            p->next->prev = p->prev;
        else
            cleanTail_ = p->prev;
        --cleanCount_;
    }
    p->prev = p->next = nullptr;
}

void EngineFile::pushClean(Page* p) {
    p->dirty = false;
    p->prev = nullptr;
    p->next = cleanHead_;
    if (cleanHead_)
        cleanHead_->prev = p;
    else
        cleanTail_ = p;
    cleanHead_ = p;
    ++cleanCount_;
}

void EngineFile::pushDirty(Page* p) {
    p->dirty = true;
    p->prev = nullptr;
    p->next = dirtyHead_;
    if (dirtyHead_) dirtyHead_->prev = p;
    dirtyHead_ = p;
    ++dirtyCount_;
}

void EngineFile::use(Page* p) {
    p->lastUse = ++clock_;
    if (!p->dirty && cleanHead_ != p) {
        listRemove(p);
        pushClean(p);
    }
}

void EngineFile::detachCursors(Page* p) {
    for (Cursor* c = p->cursors; c;) {
        Cursor* n = c->nextInPage_;
        c->page_ = nullptr;
        c->node_ = nullptr;
        c->nextInPage_ = nullptr;
        c = n;
    }
    p->cursors = nullptr;
}

void EngineFile::destroyPage(Page* p) {
    detachCursors(p);
    hashRemove(p);
    listRemove(p);
    delete p;
}

void EngineFile::destroyAllPages() {
    for (Page*& head : buckets_) {
        while (head)
            destroyPage(head);
    }
    areaRecs_.clear();
    areaBytes_.clear();
    ++commitGen_;
}

void EngineFile::evict(Page* p) {
    destroyPage(p);
    ++evictions_;
}

// Clean pages are kept between 20 and 100: above 100 the least recent goes;
// below, a page goes when it has been idle four times its average use interval.
void EngineFile::trim() {
    while (cleanCount_ >= 20) {
        Page* v = cleanTail_;
        while (v && v->pins)
            v = v->prev;
        if (!v) return;
        if (cleanCount_ >= 100) {
            evict(v);
            continue;
        }
        if (v != cleanTail_) return; // a pinned page is the oldest: it does not qualify
        const uint32_t age = clock_ - v->lastUse;
        const uint32_t life = clock_ - v->loadTime;
        if (age >= (life / cleanCount_) * 4) {
            evict(v);
            continue;
        }
        return;
    }
}

namespace {

// Whether entry E (its first `shared` bytes those of P, then `own`) sorts
// after P, whose key part is p[0, prevKey): from the bytes both share on.
[[gnu::always_inline]] inline bool follows(const uint8_t* p, size_t prevKey, size_t shared,
                                           const uint8_t* own, size_t keyLen) {
    if (shared < prevKey && shared < keyLen) {
        if (p[shared] != own[0]) return p[shared] < own[0];
        const size_t pr = prevKey - shared, er = keyLen - shared;
        const int c = std::memcmp(p + shared, own, std::min(pr, er));
        return c < 0 || (c == 0 && pr < er);
    }
    // One key part lies within the shared bytes: it is a prefix of the other.
    return keyLen > prevKey;
}

// Reads the head of entry i at *pos (its flags and lengths, checked as
// walkEntries() does) and returns its shared count; *pos then points at its
// own bytes, of which the area holds all. *total and *keyLen come in as the
// previous entry's.
[[gnu::always_inline]] inline size_t nextEntry(const uint8_t* a, size_t n, uint32_t i,
                                               size_t prevTotal, size_t* pos, size_t* total,
                                               size_t* keyLen) {
    size_t at = *pos;
    if (at >= n) internalError(__LINE__);
    const uint8_t flags = a[at++];
    const size_t shared = flags & 0x3F;
    if (i == 0 && (flags & 0xC0) != 0xC0) internalError(__LINE__);
    if (flags & 0x80) {
        if (n - at < 2) internalError(__LINE__);
        *total = getLe16(a + at);
        at += 2;
    }
    if (flags & 0x40) {
        if (n - at < 2) internalError(__LINE__);
        *keyLen = getLe16(a + at);
        at += 2;
    }
    if (*total > kMaxEntry || *keyLen > *total || shared > *total ||
        (i > 0 ? shared > prevTotal : shared != 0) || n - at < *total - shared)
        internalError(__LINE__);
    *pos = at;
    return shared;
}

} // namespace

void EngineFile::decodeFlat(Page* page, const PageHead& h, ByteSpan area) {
    // Entries are expanded one after the other into one buffer, in key order,
    // behind the array that describes them (one allocation).
    const uint32_t count = h.count;
    const size_t head = size_t(count) * sizeof(FlatEntry);
    // An entry repeats at most 63 bytes of the one before: that bounds the buffer.
    const size_t bound = area.size() + 63 * size_t(count);
    page->flatMem = std::make_unique_for_overwrite<uint8_t[]>(head + bound);
    auto* const entries = reinterpret_cast<FlatEntry*>(page->flatMem.get());
    uint8_t* const flat = page->flatMem.get() + head;
    // The entry coding (flags byte: 0x80 new total length, 0x40 new key length,
    // low 6 bits the bytes shared with the entry before), walked with the
    // bounds of walkEntries() and each entry checked against the one before.
    const uint8_t* const a = area.data();
    const size_t n = area.size();
    const uint32_t perEntry = 5 + (h.level > 0 ? 4 : 0);
    uint32_t estimate = kPageHead + perEntry * count;
    size_t pos = 0, used = 0, prevOff = 0, prevTotal = 0, prevKey = 0;
    bool ok = count <= n;
    for (uint32_t i = 0; ok && i < count; ++i) {
        size_t total = prevTotal, keyLen = prevKey;
        const size_t shared = nextEntry(a, n, i, prevTotal, &pos, &total, &keyLen);
        const size_t own = total - shared;
        if (i > 0) ok = follows(flat + prevOff, prevKey, shared, a + pos, keyLen);
        uint8_t* const e = flat + used;
        if (shared) std::memcpy(e, flat + prevOff, shared);
        std::memcpy(e + shared, a + pos, own);
        new (entries + i) FlatEntry{uint32_t(used), uint16_t(keyLen), uint16_t(total),
                                    h.children ? getLe32(h.children + 4 * i) : 0};
        estimate += uint32_t(total);
        prevOff = used;
        used += total;
        pos += own;
        prevTotal = total;
        prevKey = keyLen;
    }
    if (!ok || pos != n) internalError(__LINE__);
    page->flatEntries = entries;
    page->flat = flat;
    page->flatCount = count;
    page->estimate = estimate;
}

Page* EngineFile::loadFromDisk(uint32_t address, bool mayStayRaw) {
    trim();
    const int k = hdr_.blockOf(address);
    if (k == 0 || (address - hdr_.first[k]) % uint32_t(k) != 0) internalError(__LINE__);
    const uint64_t home = homeOf(address);
    uint64_t from = home;
    if (!pendingCopies_.empty()) {
        auto it = pendingCopies_.find(uint32_t(home));
        if (it != pendingCopies_.end()) from = it->second;
    }
    const size_t imgSize = size_t(k) * kUnit;
    if (!readBuf_) {
        readBuf_ = std::make_unique_for_overwrite<uint8_t[]>(kMaxImage);
        areaBuf_ = std::make_unique_for_overwrite<uint8_t[]>(kMaxArea);
    }
    auto page = std::make_unique<Page>();
    // A page that may stay raw keeps the image it is read into; else the
    // file's own buffers serve (the image is expanded into the page).
    std::unique_ptr<uint8_t[]> image;
    uint8_t* img = readBuf_.get();
    if (mayStayRaw) {
        image = std::make_unique_for_overwrite<uint8_t[]>(imgSize);
        img = image.get();
    }
    readBytes(from, img, imgSize);
    PageHead h;
    ByteSpan area;
    if (!parsePageHead(ByteSpan(img, imgSize), &h, &area, areaBuf_.get())) internalError(__LINE__);
    if (h.home != home || h.count == 0) internalError(__LINE__);
    page->level = h.level;
    if (mayStayRaw && h.storedSize == h.uncompressedSize) {
        page->flatMem = std::move(image);
        page->rawSize = uint32_t(imgSize);
        page->rawCount = h.count;
    } else {
        decodeFlat(page.get(), h, area);
    }
    page->address = int32_t(address);
    page->file = this;
    page->loadTime = page->lastUse = ++clock_;
    Page* p = page.release();
    hashInsert(p);
    pushClean(p);
    ++loads_;
    return p;
}

void EngineFile::expand(Page* p) {
    if (!p->isRaw()) return;
    const std::unique_ptr<uint8_t[]> image = std::move(p->flatMem);
    PageHead h;
    ByteSpan area;
    if (!parsePageHead(ByteSpan(image.get(), p->rawSize), &h, &area, areaBuf_.get()))
        internalError(__LINE__);
    p->rawSize = 0;
    p->rawCount = 0;
    decodeFlat(p, h, area);
}

bool EngineFile::rawFloor(const Page* p, ByteSpan key, uint32_t* child, bool* equal, Bytes* data) {
    TWL_CHECK(p->isRaw());
    const uint8_t* const img = p->flatMem.get();
    const uint32_t count = p->rawCount;
    const size_t head = kPageHead + (p->level > 0 ? 4 * size_t(count) : 0);
    const uint8_t* const a = img + head;
    const size_t n = size_t(getLe16(img + 4)) - head; // checked at load
    // buf: the bytes of P, the last entry at or below the key, as far as they
    // are known: its key part at once, more as the next entry shares them.
    if (!rawKey_) rawKey_ = std::make_unique_for_overwrite<uint8_t[]>(kMaxEntry + 64);
    uint8_t* const buf = rawKey_.get();
    const uint8_t* const k = key.data();
    const size_t kn = key.size();
    size_t pos = 0, prevTotal = 0, prevKey = 0, total = 0, keyLen = 0;
    size_t have = 0; // bytes of P in buf
    size_t m = 0;    // bytes the key shares with P
    size_t pShared = 0;
    const uint8_t* pOwn = nullptr;
    long found = -1;
    bool exact = false;
    uint32_t i = 0;
    for (; i < count; ++i) {
        const size_t shared = nextEntry(a, n, i, prevTotal, &pos, &total, &keyLen);
        const uint8_t* const own = a + pos;
        if (shared > have) {
            std::memcpy(buf + have, pOwn + (have - pShared), shared - have);
            have = shared;
        }
        if (i > 0 && !follows(buf, prevKey, shared, own, keyLen)) internalError(__LINE__);
        // E against the key. E's first `sk` bytes are P's, which agree with
        // the key's first m: when sk > m, E differs from the key where P
        // does, and is below it as P is. Else compare on from min(sk, m).
        const size_t sk = std::min({shared, keyLen, prevKey});
        int c = -1;
        size_t j = m;
        if (i == 0 || sk <= m) {
            j = i == 0 ? 0 : sk;
            const size_t inBuf = std::min(shared, keyLen); // E's key bytes held in buf
            while (true) {
                if (j == keyLen || j == kn) {
                    c = keyLen < kn ? -1 : keyLen > kn ? 1 : 0;
                    break;
                }
                const uint8_t eb = j < inBuf ? buf[j] : own[j - shared];
                if (eb != k[j]) {
                    c = eb < k[j] ? -1 : 1;
                    break;
                }
                ++j;
            }
        }
        if (c > 0) break; // the one before is the floor
        // E is the floor so far: its key part into buf.
        if (keyLen > shared) std::memcpy(buf + shared, own, keyLen - shared);
        have = std::max(shared, keyLen);
        pShared = shared;
        pOwn = own;
        m = j;
        found = long(i);
        exact = c == 0;
        pos += total - shared;
        prevTotal = total;
        prevKey = keyLen;
        if (exact) break; // strictly ascending: nothing later is at or below
    }
    if (i == count && pos != n) internalError(__LINE__);
    if (found < 0) return false;
    if (child) *child = p->level > 0 ? getLe32(img + kPageHead + 4 * size_t(found)) : 0;
    if (equal) *equal = exact;
    if (data && exact) {
        // Its data: bytes held in buf first, then its own ones.
        data->resize(prevTotal - prevKey);
        uint8_t* out = data->data();
        size_t q = prevKey;
        if (q < have) {
            std::memcpy(out, buf + q, have - q);
            out += have - q;
            q = have;
        }
        if (q < prevTotal) std::memcpy(out, pOwn + (q - pShared), prevTotal - q);
    }
    return true;
}

PageRef EngineFile::loadPage(uint32_t address, uint8_t expectLevel) {
    PageRef p = loadPageFlat(address, expectLevel);
    if (p->isFlat()) makeTree(p.get());
    return p;
}

PageRef EngineFile::loadPageFlat(uint32_t address, uint8_t expectLevel) {
    ensureAccess();
    Page* p = lookup(int32_t(address));
    if (p) {
        use(p);
        expand(p); // used again: it is expanded, and checked whole
    } else {
        if (int32_t(address) < 0) internalError(__LINE__); // a new page is never evicted
        p = loadFromDisk(address, true);
    }
    if (p->level != expectLevel) internalError(__LINE__);
    return PageRef(p);
}

PageRef EngineFile::rootPageFlat() {
    ensureAccess();
    if (hdr_.root == kNoRoot) return {};
    Page* p = lookup(int32_t(hdr_.root));
    if (p) {
        use(p);
        expand(p);
        return PageRef(p);
    }
    if (int32_t(hdr_.root) < 0) internalError(__LINE__);
    p = loadFromDisk(hdr_.root, true);
    if (p->level > kMaxLevel) internalError(__LINE__);
    return PageRef(p);
}

void EngineFile::makeTree(Page* p) {
    if (!p->isFlat()) return;
    expand(p);
    std::vector<Node*> nodes;
    nodes.reserve(p->flatCount);
    size_t bytes = 0;
    for (uint32_t i = 0; i < p->flatCount; ++i)
        bytes += p->flatEntries[i].totalLen;
    Arena* arena = Arena::make(p->flatCount, bytes);
    for (uint32_t i = 0; i < p->flatCount; ++i) {
        const FlatEntry& e = p->flatEntries[i];
        nodes.push_back(arena->add(e.key(p->flat), e.data(p->flat), e.child));
    }
    p->root = pagetree::build(nodes, 0, nodes.size(), nullptr);
    p->pristine = true;
    p->flatMem.reset();
    p->flatEntries = nullptr;
    p->flat = nullptr;
    p->flatCount = 0;
}

PageRef EngineFile::rootPage(bool create) {
    ensureAccess();
    if (hdr_.root != kNoRoot) {
        PageRef r = rootPageFlat();
        if (r->isFlat()) makeTree(r.get());
        return r;
    }
    if (!create) return {};
    PageRef p = newPage(0);
    Node* min = Node::make({}, {});
    pagetree::insert(&p->root, min);
    p->estimate = kPageHead + 5;
    setRoot(p->address);
    return p;
}

PageRef EngineFile::newPage(uint8_t level) {
    auto* p = new Page;
    p->address = nextTemp_--;
    p->file = this;
    p->level = level;
    p->loadTime = p->lastUse = ++clock_;
    p->saved = true; // new since any savepoint: rollback simply drops it
    hashInsert(p);
    pushDirty(p);
    return PageRef(p);
}

void EngineFile::touch(Page* p) {
    makeTree(p);
    p->pristine = false;
    if (sp_.active && !p->saved && !committing_) savePage(p);
    if (!p->dirty) {
        listRemove(p);
        pushDirty(p);
    }
}

void EngineFile::dropEmptied(PageRef& ref) {
    Page* p = ref.get();
    ref = PageRef();
    TWL_CHECK(p->root == nullptr && p->pins == 0);
    if (p->address >= 0) freed_.push_back(uint32_t(p->address));
    destroyPage(p);
}

CacheStats EngineFile::cacheStats() const {
    return {cleanCount_, dirtyCount_, loads_, evictions_};
}

bool EngineFile::readSlot(uint32_t address, Bytes* image) {
    const int k = hdr_.blockOf(address);
    if (k == 0 || (address - hdr_.first[k]) % uint32_t(k) != 0) return false;
    image->assign(size_t(k) * kUnit, 0);
    size_t got = 0;
    uint64_t from = homeOf(address);
    auto it = pendingCopies_.find(uint32_t(from));
    if (it != pendingCopies_.end()) from = it->second;
    if (!io_->read(from, image->data(), image->size(), &got) || got != image->size()) return false;
    if (hasCipher_) decipher(key_, image->data(), image->size());
    return true;
}

void EngineFile::dropCache() {
    destroyAllPages();
    pendingCopies_.clear();
    freed_.clear();
}

void EngineFile::discardChanges() {
    destroyAllPages();
    freed_.clear();
    homeLater_.clear();
    phase1Done_ = false;
    hdr_ = committed_;
    hdrDirty_ = false;
    nextTemp_ = -2;
    writeErr_ = {};
    if (sp_.active) rebaseSavepoint();
}

// ---- savepoint ------------------------------------------------------------------------

void EngineFile::rebaseSavepoint() {
    sp_.hdr = hdr_;
    sp_.hdrDirty = hdrDirty_;
    sp_.nextTemp = nextTemp_;
    sp_.freed = freed_.size();
    sp_.pages.clear();
    for (Page* head : buckets_)
        for (Page* p = head; p; p = p->hashNext)
            p->saved = false;
}

void EngineFile::beginSavepoint() {
    TWL_CHECK(!sp_.active);
    sp_.active = true;
    rebaseSavepoint();
}

void EngineFile::releaseSavepoint() {
    if (!sp_.active) return;
    sp_.pages.clear();
    sp_.active = false;
    for (Page* head : buckets_)
        for (Page* p = head; p; p = p->hashNext)
            p->saved = false;
}

void EngineFile::savePage(Page* p) {
    if (p->address <= sp_.nextTemp) { // made after the savepoint
        p->saved = true;
        return;
    }
    // Marked saved only once its copy is kept: out of memory here leaves the
    // page unchanged and unmarked, and the rollback restores what it was.
    SavedPage s;
    s.address = p->address;
    s.wasDirty = p->dirty;
    s.level = p->level;
    if (p->dirty) {
        for (Node* n = pagetree::first(p->root); n; n = pagetree::next(n))
            s.entries.push_back(
                {Bytes(n->bytes(), n->bytes() + n->totalLen), {n->keyLen, n->child}});
    }
    sp_.pages.push_back(std::move(s));
    p->saved = true;
}

void EngineFile::rollbackSavepoint() {
    if (!sp_.active) return;
    // Pages changed or made since the savepoint go; those that were dirty then come back.
    std::vector<Page*> drop;
    for (Page* head : buckets_)
        for (Page* p = head; p; p = p->hashNext)
            if (p->saved || p->address <= sp_.nextTemp) drop.push_back(p);
    for (Page* p : drop) {
        TWL_CHECK(p->pins == 0);
        destroyPage(p);
    }
    for (SavedPage& s : sp_.pages) {
        if (!s.wasDirty) continue;
        auto* p = new Page;
        p->address = s.address;
        p->file = this;
        p->level = s.level;
        std::vector<Node*> nodes;
        for (auto& [bytes, kc] : s.entries) {
            ByteSpan b(bytes);
            nodes.push_back(Node::make(b.first(kc.first), b.subspan(kc.first), kc.second));
        }
        p->root = pagetree::build(nodes, 0, nodes.size(), nullptr);
        p->estimate = estimateOf(p);
        p->loadTime = p->lastUse = ++clock_;
        hashInsert(p);
        pushDirty(p);
    }
    hdr_ = sp_.hdr;
    hdrDirty_ = sp_.hdrDirty;
    nextTemp_ = sp_.nextTemp;
    freed_.resize(std::min(freed_.size(), sp_.freed));
    sp_.pages.clear();
    sp_.active = false;
    for (Page* head : buckets_)
        for (Page* p = head; p; p = p->hashNext)
            p->saved = false;
}

// ---- placing --------------------------------------------------------------------------

uint32_t EngineFile::unitsOf(Page* p) {
    if (p->areaGen == commitGen_) return areaRecs_[p->areaIdx].units;
    views_.clear();
    views_.reserve(p->count());
    for (Node* n = pagetree::first(p->root); n; n = pagetree::next(n))
        views_.push_back({n->all(), n->keyLen});
    encodeScratch_.clear();
    encodeEntries(views_, &encodeScratch_);
    const uint32_t head = kPageHead + (p->level > 0 ? 4 * p->count() : 0);
    const bool coded = keepCoded(encodeScratch_, head, &rleScratch_);
    const Bytes& stored = coded ? rleScratch_ : encodeScratch_;
    AreaRec r;
    r.uncompressedSize = head + uint32_t(encodeScratch_.size());
    r.storedSize = head + uint32_t(stored.size());
    r.units = (r.storedSize + kUnit - 1) / kUnit;
    if (r.uncompressedSize > p->estimate || r.units > uint32_t(kClasses)) internalError(__LINE__);
    r.off = areaBytes_.size();
    areaBytes_.insert(areaBytes_.end(), stored.begin(), stored.end());
    p->areaGen = commitGen_;
    p->areaIdx = uint32_t(areaRecs_.size());
    areaRecs_.push_back(r);
    return r.units;
}

// The index page entry that points at p (whose address is `from`).
Page* EngineFile::parentOf(Page* p, int32_t from, Node** entry) {
    Node* f = pagetree::first(p->root);
    TWL_CHECK(f != nullptr);
    const Bytes key(f->key().begin(), f->key().end());
    PageRef at = rootPage(false);
    TWL_CHECK(at && at->level > p->level);
    while (true) {
        Node* e = pagetree::floor(at->root, key, false);
        TWL_CHECK(e != nullptr);
        if (at->level == p->level + 1) {
            TWL_CHECK(e->child == uint32_t(from));
            *entry = e;
            return at.get();
        }
        at = loadPage(e->child, uint8_t(at->level - 1));
    }
}

void EngineFile::readdress(Page* p, int32_t to) {
    const int32_t from = p->address;
    if (from == to) return;
    TWL_CHECK(lookup(to) == nullptr);
    PageRef hold(p);
    touch(p);
    if (hdr_.root == uint32_t(from)) {
        hdr_.root = uint32_t(to);
    } else {
        Node* e = nullptr;
        Page* parent = parentOf(p, from, &e);
        touch(parent);
        e->child = uint32_t(to);
    }
    hashRemove(p);
    p->address = to;
    hashInsert(p);
    hdrDirty_ = true;
}

void EngineFile::readdressAt(uint32_t from, uint32_t to) {
    Page* p = lookup(int32_t(from));
    if (!p) p = loadFromDisk(from);
    readdress(p, int32_t(to));
}

void EngineFile::freeSlot(uint32_t address, int g) {
    const uint32_t last = hdr_.end[g] - uint32_t(g);
    if (last != address) readdressAt(last, address);
    hdr_.end[g] -= uint32_t(g);
    hdrDirty_ = true;
}

void EngineFile::makeRoomBehind(int d, uint32_t c) {
    if (d == kClasses) return;
    auto& first = hdr_.first;
    auto& end = hdr_.end;
    const uint32_t gap = first[d + 1] - end[d];
    if (gap >= c) return;
    const uint32_t e = uint32_t(d + 1);
    if (end[d + 1] - first[d + 1] <= e) {
        const uint32_t need = c - gap;
        makeRoomBehind(d + 1, need);
        if (end[d + 1] > first[d + 1]) readdressAt(first[d + 1], first[d + 1] + need);
        first[d + 1] += need;
        end[d + 1] += need;
    } else {
        makeRoomBehind(d + 1, e);
        readdressAt(first[d + 1], end[d + 1]);
        first[d + 1] += e;
        end[d + 1] += e;
    }
}

bool EngineFile::makeRoomInFront(int c, uint32_t d) {
    if (c == 0) return false;
    auto& first = hdr_.first;
    auto& end = hdr_.end;
    const uint32_t gap = first[c + 1] - end[c];
    if (gap >= d) return true;
    const uint32_t k = uint32_t(c);
    const uint32_t units = k * ((d - gap + k - 1) / k);
    if (!makeRoomInFront(c - 1, units)) return false;
    while (first[c + 1] - end[c] < d) {
        if (end[c] > first[c]) readdressAt(end[c] - k, first[c] - k);
        first[c] -= k;
        end[c] -= k;
    }
    return true;
}

void EngineFile::placePage(Page* p, uint32_t k) {
    const int g = p->address < 0 ? 0 : hdr_.blockOf(uint32_t(p->address));
    if (g != 0) {
        const uint32_t old = uint32_t(p->address);
        readdress(p, nextTemp_--);
        freeSlot(old, g);
    }
    uint32_t slot;
    if (makeRoomInFront(int(k) - 1, k)) {
        hdr_.first[k] -= k;
        slot = hdr_.first[k];
    } else {
        makeRoomBehind(int(k), k);
        slot = hdr_.end[k];
        hdr_.end[k] += k;
    }
    readdress(p, int32_t(slot));
}

void EngineFile::placeAll() {
    // Slots of emptied pages first, highest first, so that the last slot of a
    // block is always a live page or the one being freed.
    std::sort(freed_.begin(), freed_.end(), std::greater<>());
    for (uint32_t a : freed_) {
        const int g = hdr_.blockOf(a);
        TWL_CHECK(g != 0);
        freeSlot(a, g);
    }
    freed_.clear();
    while (true) {
        std::vector<Page*> dirty;
        for (Page* p = dirtyHead_; p; p = p->next)
            dirty.push_back(p);
        bool moved = false;
        for (Page* p : dirty) {
            const uint32_t k = unitsOf(p);
            const int g = p->address < 0 ? 0 : hdr_.blockOf(uint32_t(p->address));
            if (uint32_t(g) == k) continue;
            placePage(p, k);
            moved = true;
        }
        if (!moved && dirty.size() == dirtyCount_) break;
    }
}

void EngineFile::compact() {
    auto& first = hdr_.first;
    auto& end = hdr_.end;
    for (uint32_t k = 2; k <= uint32_t(kClasses); ++k) {
        const uint32_t size = end[k] - first[k];
        if (size > k) {
            while (first[k] - end[k - 1] >= k) {
                readdressAt(end[k] - k, first[k] - k);
                first[k] -= k;
                end[k] -= k;
            }
        } else if (first[k] > end[k - 1]) {
            if (size > 0) readdressAt(first[k], end[k - 1]);
            first[k] = end[k - 1];
            end[k] = end[k - 1] + size;
        }
    }
}

// ---- commit ---------------------------------------------------------------------------

Status EngineFile::commit() {
    Status st = commitPhase1();
    if (!st) return st;
    return commitPhase2();
}

Status EngineFile::commitPhase1() {
    // Out of memory before the commit point (nothing allocates after the
    // header that names the pending area is written): the changes go, as
    // for a failed write.
    try {
        return phase1();
    } catch (const std::bad_alloc&) {
        committing_ = false;
        discardChanges();
        return TWL_ENOMEM;
    }
}

Status EngineFile::phase1() {
    // Nothing to write is no failure, also for a FAILED file: its readers
    // and its Close go on.
    if (!dirty()) return {};
    if (failed_) return failed_;
    if (!opt_.write) return TWL_EACCESS;
    ensureAccess();
    TWL_CHECK(!phase1Done_);
    if (diskEmpty_) {
        // A new file gets its empty header first, so that a first commit cut
        // off anywhere leaves an engine file (the empty one) behind.
        FileHeader empty = committed_;
        empty.pendingStart = empty.pendingEnd = kHeaderSize;
        Status st = writeHeaderAt0(empty);
        if (st) st = flushIo();
        if (!st) {
            writeErr_ = {};
            discardChanges();
            return st;
        }
        committed_.pendingStart = committed_.pendingEnd = kHeaderSize;
        diskEmpty_ = false;
    }
    const uint64_t oldEnd = committed_.committedEnd();
    clearCommitScratch();
    committing_ = true;
    // Compaction can dirty pages it moves; one written by another program may
    // then code to another class and need placing again.
    for (bool settled = false; !settled;) {
        placeAll();
        compact();
        settled = true;
        for (Page* p = dirtyHead_; p && settled; p = p->next)
            settled = p->address >= 0 && hdr_.blockOf(uint32_t(p->address)) == int(unitsOf(p));
    }
    committing_ = false;
    // Images only now: every address of this commit is final. They go into
    // one buffer: the pending ones in the pending area's order, then the new
    // header, then those written home at once (beyond the committed file).
    size_t pendingBytes = 0, homeBytes = 0;
    for (Page* p = dirtyHead_; p; p = p->next) {
        TWL_CHECK(p->address >= 0 && p->areaGen == commitGen_);
        const size_t size = size_t(areaRecs_[p->areaIdx].units) * kUnit;
        (homeOf(uint32_t(p->address)) >= oldEnd ? homeBytes : pendingBytes) += size;
    }
    const uint64_t newEnd = hdr_.committedEnd();
    const uint64_t pendingStart = std::max(oldEnd, newEnd);
    const uint64_t pendingEnd = pendingStart + pendingBytes;
    if (pendingEnd + kHeaderSize > 0xFFFFFF00ull) {
        discardChanges();
        return TWL_EACCESS; // the file would pass 4 GiB
    }
    commitBuf_.resize(pendingBytes + kHeaderSize + homeBytes);
    size_t pendingAt = 0, homeAt = pendingBytes + kHeaderSize;
    for (Page* p = dirtyHead_; p; p = p->next) {
        const AreaRec& r = areaRecs_[p->areaIdx];
        TWL_CHECK(hdr_.blockOf(uint32_t(p->address)) == int(r.units));
        children_.clear();
        if (p->level > 0)
            for (Node* n = pagetree::first(p->root); n; n = pagetree::next(n)) {
                TWL_CHECK(int32_t(n->child) >= 0);
                children_.push_back(n->child);
            }
        TWL_CHECK(p->estimate <= 0xFFFF);
        const uint64_t home = homeOf(uint32_t(p->address));
        const uint32_t size = r.units * kUnit;
        const bool now = home >= oldEnd;
        size_t& at = now ? homeAt : pendingAt;
        buildImageInto(commitBuf_.data() + at, uint32_t(home), uint16_t(p->estimate), p->level,
                       uint16_t(p->count()), children_.data(), areaBytes_.data() + r.off,
                       r.storedSize, r.uncompressedSize, r.units);
        (now ? homeNow_ : homeLater_).push_back({home, at, size});
        at += size;
    }
    ++hdr_.changeCounter;
    hdr_.pendingStart = hdr_.pendingEnd = uint32_t(pendingStart);
    encodeHeader(hdr_, commitBuf_.data() + pendingBytes);
    // Enciphered once: the pending copy and the home write are the same bytes.
    if (hasCipher_) encipher(key_, commitBuf_.data(), commitBuf_.size());
    writeErr_ = {};
    uint64_t sizeBefore = 0;
    if (!io_->size(&sizeBefore)) sizeBefore = UINT64_MAX; // size unknown: no zeros ahead
    // Beyond the committed file: straight home.
    Status st = writeHome(homeNow_);
    if (st) {
        // The pending area and the new header in one go.
        slices_.clear();
        for (const HomeWrite& w : homeLater_)
            slices_.push_back({commitBuf_.data() + w.off, w.size});
        slices_.push_back({commitBuf_.data() + pendingBytes, kHeaderSize});
        st = writeSlices(pendingStart, slices_.data(), slices_.size());
    }
    const uint64_t at = pendingEnd + kHeaderSize;
    if (st && sizeBefore < at) extendAhead(at);
    if (!st) {
        discardChanges();
        return st;
    }
    if (st = flushIo(); !st) {
        discardChanges();
        return st;
    }
    // The commit point: the old header, naming the pending area.
    FileHeader mark = committed_;
    mark.pendingStart = uint32_t(pendingStart);
    mark.pendingEnd = uint32_t(at);
    st = writeHeaderAt0(mark);
    if (st) st = flushIo();
    if (!st) {
        // Whether the header reached the disk is unknown: only a reopen can tell.
        fail(st.code);
        discardChanges();
        return failed_;
    }
    // Pages stay cached as clean: their content is what the disk now holds.
    while (dirtyHead_) {
        Page* p = dirtyHead_;
        listRemove(p);
        pushClean(p);
    }
    phase1Done_ = true;
    return {};
}

Status EngineFile::commitPhase2() {
    if (!phase1Done_) return {}; // nothing was written
    phase1Done_ = false;
    const uint64_t area = hdr_.pendingStart; // where phase 1 put the pending images
    Status st;
    bool locked = false;
    if (opt_.policy) {
        st = opt_.policy->lockForHomeWrites(*this);
        locked = st.ok();
    }
    try {
        if (st) st = writeHome(homeLater_);
    } catch (const std::bad_alloc&) {
        st = TWL_ENOMEM;
    }
    if (st) st = flushIo();
    hdr_.pendingStart = hdr_.pendingEnd = uint32_t(hdr_.committedEnd());
    if (st) st = writeHeaderAt0(hdr_);
    if (st) st = flushIo();
    if (locked) opt_.policy->unlockAfterHomeWrites(*this);
    if (!st) {
        // Past the commit point the change is made: the pending area holds it
        // durably and the next open rolls it forward. The operation has
        // succeeded; the file takes no more writes until it is reopened, and
        // reads the pages this commit did not get home from their copies.
        fail(st.code);
        ++unfinishedCommits_;
        try {
            for (const HomeWrite& w : homeLater_)
                pendingCopies_[uint32_t(w.home)] = uint32_t(area + w.off);
        } catch (const std::bad_alloc&) {
            // Not even that: what is cached is right; the next access reads
            // the header again and reads through the pending area from there.
            pendingCopies_.clear();
            haveHeader_ = false;
        }
    }
    clearCommitScratch();
    writeErr_ = {};
    committed_ = hdr_;
    hdrDirty_ = false;
    nextTemp_ = -2;
    if (sp_.active) rebaseSavepoint();
    // The written pages stay cached as clean ones, within the cache's bounds.
    trim();
    return {};
}

uint32_t EngineFile::unfinishedCommits_ = 0;

Status EngineFile::resetPending() {
    if (!phase1Done_) return {};
    phase1Done_ = false;
    homeLater_.clear();
    discardChanges();
    FileHeader h = committed_;
    h.pendingStart = h.pendingEnd = uint32_t(h.committedEnd());
    Status st = writeHeaderAt0(h);
    if (st) st = flushIo();
    writeErr_ = {};
    if (!st) {
        fail(st.code);
        return failed_;
    }
    hdr_ = committed_ = h;
    return {};
}

Status EngineFile::trimToCommittedEnd() {
    // Only a writer with nothing outstanding, and never while a pending area
    // is being read through (its copies are not home yet).
    if (!opt_.write || failed_ || !access_ || dirty() || phase1Done_ || !pendingCopies_.empty())
        return {};
    if (opt_.policy && !opt_.policy->mayWrite(*this)) return {};
    FileHeader disk;
    bool empty = false;
    if (!readHeaderAt0(&disk, &empty).ok() || empty || disk.pending()) return {};
    const uint64_t target = std::max<uint64_t>(
        {disk.committedEnd(), disk.pendingEnd, committed_.committedEnd(), kHeaderSize});
    uint64_t size = 0;
    if (!io_->size(&size)) return TWL_EACCESS;
    if (size <= target) return {};
    if (io_->truncate(target) != 0) return TWL_EACCESS;
    return {};
}

} // namespace twl
