// The entries of one page in memory: a binary tree ordered by key part, each
// node carrying the size of its subtree. Insert rebalances by the weight
// rotations of the format; delete does not rebalance. Empty links are null
// (they play the shared empty sentinel with count 0).
#pragma once

#include "file/format.h"

#include <cstdint>
#include <vector>

namespace twl {

struct Node {
    Node* left = nullptr;
    Node* right = nullptr;
    Node* parent = nullptr;
    uint32_t count = 1; // nodes in this subtree
    uint32_t child = 0; // index pages: the child page address
    uint16_t keyLen = 0;
    uint16_t totalLen = 0;         // key + data
    struct Arena* arena = nullptr; // set for the nodes of a loaded page, allocated together

    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(this + 1); }
    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(this + 1); }
    ByteSpan key() const { return {bytes(), keyLen}; }
    ByteSpan data() const { return {bytes() + keyLen, size_t(totalLen - keyLen)}; }
    ByteSpan all() const { return {bytes(), totalLen}; }

    static Node* make(ByteSpan key, ByteSpan data, uint32_t child = 0);
    static void destroy(Node* n);
};

// One allocation for all nodes of a page read from disk (they may later move
// to other pages by splits): freed when its last node goes.
struct Arena {
    uint32_t live = 0;
    size_t used = 0;
    size_t size = 0;
    // Room for nodes of these total entry lengths; `count` nodes.
    static Arena* make(size_t count, size_t bytes);
    Node* add(ByteSpan key, ByteSpan data, uint32_t child);
    // An entry of a page image: the first `shared` bytes of `prev`, then `own`.
    Node* add(size_t shared, const Node* prev, ByteSpan own, uint16_t keyLen, uint32_t child);
};

inline uint32_t countOf(const Node* n) {
    return n ? n->count : 0;
}

namespace pagetree {

// Inserts n under *root; false (nothing changed) when an equal key part exists.
bool insert(Node** root, Node* n);
// Unlinks n (which must be in the tree under *root); the caller owns it afterwards.
void unlink(Node** root, Node* n);
// Node with exactly this key part, or null.
Node* find(Node* root, ByteSpan key);
// Greatest node with key <= `key` (or < when strict), or null.
Node* floor(Node* root, ByteSpan key, bool strict);
// Smallest node with key > `key`, or null.
Node* above(Node* root, ByteSpan key);
Node* first(Node* root);
Node* last(Node* root);
Node* next(Node* n);
Node* prev(Node* n);
// Balanced tree from nodes in key order (parents and counts set).
Node* build(std::vector<Node*>& sorted, size_t lo, size_t hi, Node* parent);
// Appends all nodes in order.
void collect(Node* root, std::vector<Node*>* out);
void destroyAll(Node* root);
// Nodes of a subtree, for structure checks: true when parents and counts agree.
bool checkCounts(const Node* root, const Node* parent);

} // namespace pagetree
} // namespace twl
