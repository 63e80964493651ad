// twlbt: search, insert with splits, delete with removal of emptied pages,
// and cursors over the file's one tree.
#include "keys/btree.h"

#include <algorithm>

namespace twl {
namespace {

bool needsSplit(const Page* p) {
    return p->estimate > kSplitLimit ||
           (p->estimate > kSmallSplit && p->count() > kSmallSplitCount);
}

uint32_t entryCost(const Node* n, uint8_t level) {
    return n->totalLen + 5u + (level > 0 ? 4u : 0u);
}

uint32_t estimateOf(const Page* p) {
    uint32_t e = kPageHead;
    for (Node* n = pagetree::first(p->root); n; n = pagetree::next(n))
        e += entryCost(n, p->level);
    return e;
}

PageRef childOf(EngineFile& f, const Page* p, const Node* e) {
    return f.loadPage(e->child, uint8_t(p->level - 1));
}

struct Hit {
    PageRef page;
    Node* node = nullptr;
};

// The leaf where `key` belongs.
PageRef leafFor(EngineFile& f, ByteSpan key) {
    PageRef p = f.rootPage(false);
    while (p && p->level > 0) {
        Node* e = pagetree::floor(p->root, key, false);
        if (!e) internalError(__LINE__); // every index page starts with the minimum key
        p = childOf(f, p.get(), e);
    }
    return p;
}

bool firstIn(EngineFile& f, PageRef p, Hit* out) {
    while (p->level > 0)
        p = childOf(f, p.get(), pagetree::first(p->root));
    Node* n = pagetree::first(p->root);
    if (!n) return false;
    *out = {p, n};
    return true;
}

bool nextIn(EngineFile& f, PageRef p, ByteSpan key, Hit* out) {
    if (p->level == 0) {
        Node* n = pagetree::above(p->root, key);
        if (!n) return false;
        *out = {p, n};
        return true;
    }
    Node* e = pagetree::floor(p->root, key, false);
    if (!e) internalError(__LINE__);
    if (nextIn(f, childOf(f, p.get(), e), key, out)) return true;
    // Every entry of a later child is at least its index key, which is above `key`.
    Node* n = pagetree::next(e);
    if (!n) return false;
    return firstIn(f, childOf(f, p.get(), n), out);
}

bool search(EngineFile& f, Seek how, ByteSpan key, Hit* out) {
    PageRef root = f.rootPage(false);
    if (!root) return false;
    switch (how) {
    case Seek::Exact: {
        PageRef leaf = leafFor(f, key);
        Node* n = pagetree::find(leaf->root, key);
        if (!n || n->keyLen == 0) return false;
        *out = {leaf, n};
        return true;
    }
    case Seek::AtOrAfter:
        if (search(f, Seek::Exact, key, out)) return true;
        [[fallthrough]];
    case Seek::Next:
        if (!nextIn(f, root, key, out)) return false;
        // A damaged page whose keys sort below its place in the tree would
        // hand back an entry that is not above the key, and a walk along the
        // tree would never end: that is an inconsistency of the file.
        if (compareKeys(out->node->key(), key) <= 0) internalError(__LINE__);
        return true;
    case Seek::Previous: {
        // The child of the greatest index entry below the key holds the answer.
        PageRef p = root;
        while (p->level > 0) {
            Node* e = pagetree::floor(p->root, key, true);
            if (!e) return false;
            p = childOf(f, p.get(), e);
        }
        Node* n = pagetree::floor(p->root, key, true);
        if (!n || n->keyLen == 0) return false; // never the minimum
        *out = {p, n};
        return true;
    }
    }
    return false;
}

// ---- insert / split -------------------------------------------------------------------

void splitPage(EngineFile& f, PageRef page);
bool insertAtLevel(EngineFile& f, ByteSpan key, ByteSpan data, uint8_t level, uint32_t child);

bool insertInto(EngineFile& f, const PageRef& page, ByteSpan key, ByteSpan data, uint32_t child) {
    Node* n;
    if (f.touched(page.get())) {
        // Nothing left to record before the change: the insert itself tells
        // whether the key part is there already, without a search first.
        n = Node::make(key, data, child);
        if (!pagetree::insert(&page->root, n)) {
            Node::destroy(n);
            return false;
        }
        f.touch(page.get());
    } else {
        if (pagetree::find(page->root, key)) return false;
        f.touch(page.get());
        n = Node::make(key, data, child);
        if (!pagetree::insert(&page->root, n)) internalError(__LINE__);
    }
    page->estimate += entryCost(n, page->level);
    if (needsSplit(page.get())) splitPage(f, page);
    return true;
}

bool insertAtLevel(EngineFile& f, ByteSpan key, ByteSpan data, uint8_t level, uint32_t child) {
    PageRef p = f.rootPage(true);
    if (p->level < level) internalError(__LINE__);
    while (p->level > level) {
        Node* e = pagetree::floor(p->root, key, false);
        if (!e) internalError(__LINE__);
        p = childOf(f, p.get(), e);
    }
    return insertInto(f, p, key, data, child);
}

void insertIndexFor(EngineFile& f, const Page* child) {
    const Node* first = pagetree::first(child->root);
    const Bytes key(first->key().begin(), first->key().end());
    if (!insertAtLevel(f, key, {}, uint8_t(child->level + 1), uint32_t(child->address)))
        internalError(__LINE__);
}

void splitPage(EngineFile& f, PageRef page) {
    while (needsSplit(page.get())) {
        if (page->count() <= 1) internalError(__LINE__); // one entry too large for a page
        f.detachCursors(page.get());
        if (f.header().root == uint32_t(page->address)) {
            // The root keeps its address: its tree moves to a new page below it.
            PageRef below = f.newPage(page->level);
            below->root = page->root;
            below->estimate = page->estimate;
            page->root = nullptr;
            page->level = uint8_t(page->level + 1);
            page->estimate = kPageHead;
            if (page->level > kMaxLevel) internalError(__LINE__);
            const Node* first = pagetree::first(below->root);
            Node* idx = Node::make(first->key(), {}, uint32_t(below->address));
            pagetree::insert(&page->root, idx);
            page->estimate += entryCost(idx, page->level);
            page = below;
        }
        Node* m = page->root;
        PageRef right = f.newPage(page->level);
        page->root = m->left;
        right->root = m->right;
        if (page->root) page->root->parent = nullptr;
        if (right->root) right->root->parent = nullptr;
        m->left = m->right = m->parent = nullptr;
        m->count = 1;
        // The middle entry joins the smaller side (the left one on a tie).
        if (countOf(page->root) <= countOf(right->root))
            pagetree::insert(&page->root, m);
        else
            pagetree::insert(&right->root, m);
        page->estimate = estimateOf(page.get());
        right->estimate = estimateOf(right.get());
        insertIndexFor(f, right.get());
        if (needsSplit(right.get())) splitPage(f, right);
    }
}

// ---- delete ---------------------------------------------------------------------------

bool eraseIn(EngineFile& f, PageRef page, ByteSpan key, std::vector<PageRef>* resplit) {
    if (page->level == 0) {
        Node* n = pagetree::find(page->root, key);
        if (!n) return false;
        f.touch(page.get());
        f.detachCursors(page.get());
        pagetree::unlink(&page->root, n);
        page->estimate -= entryCost(n, 0);
        Node::destroy(n);
        return true;
    }
    Node* e = pagetree::floor(page->root, key, false);
    if (!e) return false;
    PageRef child = childOf(f, page.get(), e);
    if (!eraseIn(f, child, key, resplit)) return false;
    if (child->count() == 0) {
        f.touch(page.get());
        f.detachCursors(page.get());
        pagetree::unlink(&page->root, e);
        page->estimate -= entryCost(e, page->level);
        Node::destroy(e);
        f.dropEmptied(child);
        return true;
    }
    const Node* first = pagetree::first(child->root);
    if (compareKeys(first->key(), e->key()) > 0) {
        // The child's first entry went: its index entry follows it.
        f.touch(page.get());
        f.detachCursors(page.get());
        const uint32_t addr = e->child;
        pagetree::unlink(&page->root, e);
        page->estimate -= entryCost(e, page->level);
        Node::destroy(e);
        Node* idx = Node::make(first->key(), {}, addr);
        if (!pagetree::insert(&page->root, idx)) internalError(__LINE__);
        page->estimate += entryCost(idx, page->level);
        if (needsSplit(page.get())) resplit->push_back(page);
    }
    return true;
}

} // namespace

// ---- public operations ------------------------------------------------------------------

bool btreeInsert(EngineFile& f, ByteSpan key, ByteSpan data, Cursor* hint) {
    if (key.size() > kMaxTreeKey || key.size() + data.size() > kMaxTreeRecord || key.empty())
        internalError(__LINE__);
    f.ensureAccess();
    if (hint && hint->valid()) {
        // The hint's leaf is the right one when the key falls between the
        // hint's entry and its in-page successor.
        Page* p = hint->page_;
        Node* n = hint->node_;
        if (p && n && p->level == 0 && compareKeys(key, n->key()) > 0) {
            Node* nx = pagetree::next(n);
            if (nx && compareKeys(key, nx->key()) < 0) {
                f.use(p);
                return insertInto(f, PageRef(p), key, data, 0);
            }
        }
    }
    return insertAtLevel(f, key, data, 0, 0);
}

namespace {

// The leaf entry with this key part (never the minimum), or null.
Node* leafEntry(EngineFile& f, ByteSpan key, PageRef* leaf) {
    if (key.empty()) return nullptr; // the minimum entry stays as it is
    f.ensureAccess();
    if (!f.rootPage(false)) return nullptr;
    *leaf = leafFor(f, key);
    return pagetree::find((*leaf)->root, key);
}

void replaceData(EngineFile& f, Page* leaf, Node* n, ByteSpan data) {
    f.touch(leaf); // a loaded leaf is a tree already: n stays valid
    std::copy(data.begin(), data.end(), n->bytes() + n->keyLen);
    // Cursors on this entry keep a copy of it: bring theirs up to date.
    for (Cursor* c = leaf->cursors; c; c = c->nextInPage_)
        if (c->node_ == n) c->reload();
}

} // namespace

bool btreeUpdate(EngineFile& f, ByteSpan key, ByteSpan data) {
    PageRef leaf;
    Node* n = leafEntry(f, key, &leaf);
    if (!n || n->data().size() != data.size()) return false;
    replaceData(f, leaf.get(), n, data);
    return true;
}

bool btreeEdit(EngineFile& f, ByteSpan key, const std::function<bool(std::span<uint8_t>)>& change) {
    PageRef leaf;
    Node* n = leafEntry(f, key, &leaf);
    if (!n) return false;
    uint8_t small[32]; // statistics records and the like: no allocation
    Bytes large;
    const ByteSpan now = n->data();
    uint8_t* copy = small;
    if (now.size() > sizeof small) {
        large.resize(now.size());
        copy = large.data();
    }
    std::copy(now.begin(), now.end(), copy);
    if (change(std::span<uint8_t>(copy, now.size())))
        replaceData(f, leaf.get(), n, ByteSpan(copy, now.size()));
    return true;
}

bool btreeErase(EngineFile& f, ByteSpan key) {
    if (key.empty()) return false; // the minimum entry stays
    PageRef root = f.rootPage(false);
    if (!root) return false;
    std::vector<PageRef> resplit;
    if (!eraseIn(f, root, key, &resplit)) return false;
    for (PageRef& p : resplit)
        if (needsSplit(p.get())) splitPage(f, p);
    return true;
}

namespace {

// Index of the greatest flat entry with key <= `key`, or -1.
long flatFloor(const Page* p, ByteSpan key) {
    long lo = 0, hi = long(p->flatCount); // answer in [lo - 1, hi)
    while (lo < hi) {
        const long mid = lo + (hi - lo) / 2;
        if (compareKeys(p->flatEntries[size_t(mid)].key(p->flat), key) <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo - 1;
}

} // namespace

bool btreeGet(EngineFile& f, ByteSpan key, Bytes* data) {
    // Reads only: pages may stay flat, so a page read for this look-up alone
    // is never turned into a tree.
    PageRef p = f.rootPageFlat();
    if (!p) return false;
    while (true) {
        if (p->isRaw()) {
            uint32_t child = 0;
            bool equal = false;
            if (!f.rawFloor(p.get(), key, &child, &equal, p->level > 0 ? nullptr : data)) {
                if (p->level > 0) internalError(__LINE__); // index pages start with the minimum key
                return false;
            }
            if (p->level > 0) {
                p = f.loadPageFlat(child, uint8_t(p->level - 1));
                continue;
            }
            return equal && !key.empty(); // never the minimum entry
        }
        if (p->isFlat()) {
            const long i = flatFloor(p.get(), key);
            if (i < 0) {
                if (p->level > 0) internalError(__LINE__); // index pages start with the minimum key
                return false;
            }
            const FlatEntry& e = p->flatEntries[size_t(i)];
            if (p->level > 0) {
                p = f.loadPageFlat(e.child, uint8_t(p->level - 1));
                continue;
            }
            if (e.keyLen == 0 || compareKeys(e.key(p->flat), key) != 0) return false;
            if (data) {
                const ByteSpan d = e.data(p->flat);
                data->assign(d.begin(), d.end());
            }
            return true;
        }
        if (p->level > 0) {
            Node* e = pagetree::floor(p->root, key, false);
            if (!e) internalError(__LINE__);
            p = f.loadPageFlat(e->child, uint8_t(p->level - 1));
            continue;
        }
        Node* n = pagetree::find(p->root, key);
        if (!n || n->keyLen == 0) return false;
        if (data) data->assign(n->data().begin(), n->data().end());
        return true;
    }
}

uint64_t btreeCount(EngineFile& f) {
    PageRef root = f.rootPage(false);
    if (!root) return 0;
    uint64_t n = 0;
    std::vector<std::pair<uint32_t, uint8_t>> todo{{uint32_t(root->address), root->level}};
    while (!todo.empty()) {
        auto [a, lvl] = todo.back();
        todo.pop_back();
        PageRef p = f.loadPage(a, lvl);
        if (p->level == 0) {
            n += p->count();
            continue;
        }
        for (Node* e = pagetree::first(p->root); e; e = pagetree::next(e))
            todo.emplace_back(e->child, uint8_t(p->level - 1));
    }
    return n;
}

// ---- cursors ----------------------------------------------------------------------------

Cursor::Cursor(EngineFile& f) : file_(&f) {}

Cursor::~Cursor() {
    detach();
}

void Cursor::detach() {
    if (!page_) return;
    for (Cursor** link = &page_->cursors; *link; link = &(*link)->nextInPage_) {
        if (*link == this) {
            *link = nextInPage_;
            break;
        }
    }
    page_ = nullptr;
    node_ = nullptr;
    nextInPage_ = nullptr;
}

void Cursor::reload() {
    if (node_) copy_.assign(node_->bytes(), node_->bytes() + node_->totalLen);
}

void Cursor::attach(Page* p, Node* n) {
    if (page_ != p) {
        detach();
        page_ = p;
        nextInPage_ = p->cursors;
        p->cursors = this;
    }
    node_ = n;
}

void Cursor::take(Page* p, Node* n) {
    attach(p, n);
    copy_.assign(n->bytes(), n->bytes() + n->totalLen);
    keyLen_ = n->keyLen;
    valid_ = true;
}

void Cursor::clear() {
    detach();
    copy_.clear();
    keyLen_ = 0;
    valid_ = false;
}

bool Cursor::seek(Seek how, ByteSpan key) {
    const Bytes k(key.begin(), key.end()); // key may point into this cursor's copy
    Hit h;
    if (!search(*file_, how, k, &h)) {
        clear();
        return false;
    }
    take(h.page.get(), h.node);
    return true;
}

bool Cursor::first() {
    return seek(Seek::Next, {});
}

bool Cursor::last() {
    PageRef p = file_->rootPage(false);
    if (!p) {
        clear();
        return false;
    }
    while (p->level > 0)
        p = childOf(*file_, p.get(), pagetree::last(p->root));
    Node* n = pagetree::last(p->root);
    if (!n || n->keyLen == 0) {
        clear();
        return false;
    }
    take(p.get(), n);
    return true;
}

bool Cursor::next() {
    if (!valid_) return false;
    file_->ensureAccess();
    if (page_) {
        if (Node* n = pagetree::next(node_)) {
            file_->use(page_);
            take(page_, n);
            return true;
        }
    }
    Hit h;
    if (!search(*file_, Seek::Next, key(), &h)) return false;
    take(h.page.get(), h.node);
    return true;
}

bool Cursor::previous() {
    if (!valid_) return false;
    file_->ensureAccess();
    if (page_) {
        Node* n = pagetree::prev(node_);
        if (n && n->keyLen > 0) {
            file_->use(page_);
            take(page_, n);
            return true;
        }
        if (n) return false; // the minimum: nothing before
    }
    const Bytes k(key().begin(), key().end());
    Hit h;
    if (!search(*file_, Seek::Previous, k, &h)) return false;
    take(h.page.get(), h.node);
    return true;
}

bool Cursor::refresh() {
    if (!valid_) return false;
    file_->ensureAccess();
    if (page_) return true;
    const Bytes k(key().begin(), key().end());
    Hit h;
    if (!search(*file_, Seek::Exact, k, &h)) {
        clear();
        return false;
    }
    take(h.page.get(), h.node);
    return true;
}

} // namespace twl
