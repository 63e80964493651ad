// Page trees: weight-balanced on insert, plain unlink on delete.
#include "keys/pagetree.h"

#include <cstring>
#include <new>

namespace twl {

namespace {
// A node's lengths, child and bytes: the key, then the data.
Node* fill(Node* n, ByteSpan key, ByteSpan data, uint32_t child) {
    // Both callers have checked that the total is at most 0xFFFF, so neither cast can cut a
    // length.
    n->keyLen = uint16_t(key.size());
    n->totalLen = uint16_t(key.size() + data.size());
    n->child = child;
    // An empty span may carry a null pointer, which memcpy must not be given even for zero bytes.
    if (!key.empty()) std::memcpy(n->bytes(), key.data(), key.size());
    if (!data.empty()) std::memcpy(n->bytes() + key.size(), data.data(), data.size());
    return n;
}
} // namespace

// Allocates the node and its entry bytes as one block, with the bytes right behind the struct
// where bytes() looks for them. The arena stays null, which tells destroy to free this block by
// itself.
Node* Node::make(ByteSpan key, ByteSpan data, uint32_t child) {
    const size_t total = key.size() + data.size();
    if (total > 0xFFFF) internalError(__LINE__);
    void* mem = ::operator new(sizeof(Node) + total);
    Node* n = new (mem) Node;
    return fill(n, key, data, child);
}

void Node::destroy(Node* n) {
    if (!n) return;
    // Read before the destructor runs, because the node's fields may not be used after it.
    Arena* a = n->arena;
    n->~Node();
    // A node in an arena gives back no memory of its own. It only lowers live, and the node that
    // brings it to 0 frees the whole block.
    if (!a) {
        ::operator delete(n);
    } else if (--a->live == 0) {
        a->~Arena();
        ::operator delete(a);
    }
}

namespace {
// Rounds up to a multiple of 8: 13 becomes 20 & ~7 = 16, while 16 stays 16.
constexpr size_t align8(size_t n) {
    return (n + 7) & ~size_t(7);
}
} // namespace

// The extra 8 bytes per node cover the rounding in add, which costs at most 7. With a 48-byte Node
// and 13 entry bytes, add takes align8(61) = 64, and 48 + 8 + 13 = 69 was reserved.
Arena* Arena::make(size_t count, size_t bytes) {
    const size_t size = align8(sizeof(Arena)) + count * (align8(sizeof(Node)) + 8) + bytes;
    void* mem = ::operator new(size);
    Arena* a = new (mem) Arena;
    a->used = align8(sizeof(Arena));
    a->size = size;
    return a;
}

// Rebuilds a prefix-compressed entry. The shared bytes count from the start of prev and may run
// past its key into its data, so prev must hold at least that many. With prev "abcd", shared 3,
// own "xy" and keyLen 4, the bytes are "abcxy", the key "abcx" and the data "y".
Node* Arena::add(size_t shared, const Node* prev, ByteSpan own, uint16_t keyLen, uint32_t child) {
    const size_t total = shared + own.size();
    const size_t need = align8(sizeof(Node) + total);
    if (total > 0xFFFF || keyLen > total || used + need > size || (shared && !prev))
        internalError(__LINE__);
    Node* n = new (reinterpret_cast<uint8_t*>(this) + used) Node;
    // need is already rounded to 8 and used starts aligned, so the next node is aligned too.
    used += need;
    ++live;
    n->arena = this;
    n->keyLen = keyLen;
    n->totalLen = uint16_t(total);
    n->child = child;
    if (shared) std::memcpy(n->bytes(), prev->bytes(), shared);
    if (!own.empty()) std::memcpy(n->bytes() + shared, own.data(), own.size());
    return n;
}

Node* Arena::add(ByteSpan key, ByteSpan data, uint32_t child) {
    const size_t total = key.size() + data.size();
    const size_t need = align8(sizeof(Node) + total);
    if (total > 0xFFFF || used + need > size) internalError(__LINE__);
    Node* n = new (reinterpret_cast<uint8_t*>(this) + used) Node;
    used += need;
    ++live;
    n->arena = this;
    return fill(n, key, data, child);
}

namespace pagetree {
namespace {

// Correct only if both children already have correct counts, so callers work from the bottom up.
void recount(Node* n) {
    n->count = countOf(n->left) + countOf(n->right) + 1;
}

void setParent(Node* child, Node* parent) {
    if (child) child->parent = parent;
}

// The node becomes the right child of its left child.
void rotateRight(Node** link) {
    // link is the pointer that leads to the node, either *root or a child field of its parent, so
    // replacing *link reattaches the subtree. Keys between l and n sit in l->right and move to
    // n->left, which keeps the order.
    Node* n = *link;
    Node* l = n->left;
    n->left = l->right;
    setParent(n->left, n);
    l->right = n;
    l->parent = n->parent;
    n->parent = l;
    *link = l;
    // n now lies below l, so it has to be counted first.
    recount(n);
    recount(l);
}

void rotateLeft(Node** link) {
    Node* n = *link;
    Node* r = n->right;
    n->right = r->left;
    setParent(n->right, n);
    r->left = n;
    r->parent = n->parent;
    n->parent = r;
    *link = r;
    recount(n);
    recount(r);
}

// Descends to an empty link, then repairs counts and balance as the recursion unwinds. An equal
// key returns false before anything is written, so a refused insert leaves the tree untouched.
bool insertAt(Node** link, Node* parent, Node* n) {
    Node* at = *link;
    if (!at) {
        n->left = n->right = nullptr;
        n->parent = parent;
        n->count = 1;
        *link = n;
        return true;
    }
    const int c = compareKeys(n->key(), at->key());
    if (c == 0) return false;
    if (!insertAt(c < 0 ? &at->left : &at->right, at, n)) return false;
    const uint32_t nl = countOf(at->left), nr = countOf(at->right);
    // Rotates when the left side outweighs the right by more than the inner grandchild's count.
    // Adding 2 under a lone 3 gives nl 1, nr 0 and inner count 0; 1 > 0, so 2 becomes the root.
    // The larger side has a node, so reading its child is valid. The rotations recount for
    // themselves.
    if (nl > nr && nl - nr > countOf(at->left->right))
        rotateRight(link);
    else if (nr > nl && nr - nl > countOf(at->right->left))
        rotateLeft(link);
    else
        recount(at);
    return true;
}

Node** linkOf(Node** root, Node* n) {
    if (!n->parent) return root;
    return n->parent->left == n ? &n->parent->left : &n->parent->right;
}

} // namespace

bool insert(Node** root, Node* n) {
    return insertAt(root, nullptr, n);
}

// Puts the in-order neighbour from the heavier side in n's place, the right side on a tie. Nodes
// are relinked rather than their bytes copied, so pointers to other nodes stay valid.
void unlink(Node** root, Node* n) {
    Node** link = linkOf(root, n);
    Node* repl = nullptr;
    Node* fixFrom = n->parent; // lowest node whose count changed
    const uint32_t nl = countOf(n->left), nr = countOf(n->right);
    if (!n->left && !n->right) {
        repl = nullptr;
    } else if (nl > nr) {
        Node* m = last(n->left);
        // The neighbour is n's direct child: it keeps its own left subtree and only takes over n's
        // right one.
        if (m == n->left) {
            m->right = n->right;
            setParent(m->right, m);
            fixFrom = m;
        } else {
            Node* mp = m->parent;
            // m is the last node on this side and has no right child, so its left subtree can fill
            // the gap it leaves.
            mp->right = m->left;
            setParent(m->left, mp);
            m->left = n->left;
            m->right = n->right;
            setParent(m->left, m);
            setParent(m->right, m);
            fixFrom = mp;
        }
        repl = m;
    } else {
        Node* m = first(n->right);
        if (m == n->right) {
            m->left = n->left;
            setParent(m->left, m);
            fixFrom = m;
        } else {
            Node* mp = m->parent;
            mp->left = m->right;
            setParent(m->right, mp);
            m->left = n->left;
            m->right = n->right;
            setParent(m->left, m);
            setParent(m->right, m);
            fixFrom = mp;
        }
        repl = m;
    }
    *link = repl;
    // Must precede the loop below, which climbs through parent and passes repl on its way to the
    // root.
    if (repl) repl->parent = n->parent;
    for (Node* x = fixFrom; x; x = x->parent)
        recount(x);
    n->left = n->right = n->parent = nullptr;
    n->count = 1;
}

Node* find(Node* root, ByteSpan key) {
    Node* n = root;
    while (n) {
        const int c = compareKeys(key, n->key());
        if (c == 0) return n;
        n = c < 0 ? n->left : n->right;
    }
    return nullptr;
}

// A node that qualifies is remembered and the search goes right for a greater one; otherwise it
// goes left. With keys 10, 20, 30, asking for 20 gives 20, or 10 when strict.
Node* floor(Node* root, ByteSpan key, bool strict) {
    Node* best = nullptr;
    Node* n = root;
    while (n) {
        const int c = compareKeys(n->key(), key);
        if (c < 0 || (c == 0 && !strict)) {
            best = n;
            if (c == 0) return n;
            n = n->right;
        } else {
            n = n->left;
        }
    }
    return best;
}

Node* above(Node* root, ByteSpan key) {
    Node* best = nullptr;
    Node* n = root;
    while (n) {
        if (compareKeys(n->key(), key) > 0) {
            best = n;
            n = n->left;
        } else {
            n = n->right;
        }
    }
    return best;
}

Node* first(Node* n) {
    if (!n) return nullptr;
    while (n->left)
        n = n->left;
    return n;
}

Node* last(Node* n) {
    if (!n) return nullptr;
    while (n->right)
        n = n->right;
    return n;
}

// Without a right subtree, climbs until it leaves a left child; that parent is the successor. From
// the last node it climbs past the root and returns null.
Node* next(Node* n) {
    if (n->right) return first(n->right);
    while (n->parent && n->parent->right == n)
        n = n->parent;
    return n->parent;
}

Node* prev(Node* n) {
    if (n->left) return last(n->left);
    while (n->parent && n->parent->left == n)
        n = n->parent;
    return n->parent;
}

// Takes the half-open range [lo, hi) and makes its middle the root: for 0 to 4 that is index 2,
// with [0, 2) on the left and [3, 4) on the right.
Node* build(std::vector<Node*>& sorted, size_t lo, size_t hi, Node* parent) {
    if (lo >= hi) return nullptr;
    const size_t mid = lo + (hi - lo) / 2;
    Node* n = sorted[mid];
    n->parent = parent;
    n->left = build(sorted, lo, mid, n);
    n->right = build(sorted, mid + 1, hi, n);
    recount(n);
    return n;
}

void collect(Node* root, std::vector<Node*>* out) {
    for (Node* n = first(root); n; n = next(n))
        out->push_back(n);
}

void destroyAll(Node* root) {
    // Depth first with an explicit stack: every node is read once and never
    // written before it goes (pages leave the cache all the time; this is
    // their cost). The stack holds at most one pending sibling per level.
    Node* local[64];
    std::vector<Node*> more;
    size_t top = 0;
    auto push = [&](Node* n) {
        if (!n) return;
        __builtin_prefetch(n);
        if (top < 64)
            local[top++] = n;
        else
            more.push_back(n);
    };
    // more is filled only while local is full and is emptied first, so the two together behave as
    // one stack.
    auto pop = [&]() -> Node* {
        if (!more.empty()) {
            Node* n = more.back();
            more.pop_back();
            return n;
        }
        return top ? local[--top] : nullptr;
    };
    push(root);
    while (Node* n = pop()) {
        // The children must be read before destroy, which may free the node's memory.
        push(n->right);
        push(n->left);
        Node::destroy(n);
    }
}

// For a whole tree, parent is null, as the root's parent link must be.
bool checkCounts(const Node* root, const Node* parent) {
    if (!root) return true;
    if (root->parent != parent) return false;
    if (!checkCounts(root->left, root) || !checkCounts(root->right, root)) return false;
    return root->count == countOf(root->left) + countOf(root->right) + 1;
}

} // namespace pagetree
} // namespace twl
