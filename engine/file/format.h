// Bytes on disk: the 512-byte file header, page images (prefix-compressed
// entries, run-length coding of the entry area, 0xB0 filler) and the limits
// that follow from them. Pure functions: no I/O, no cache.
#pragma once

#include "driver/common.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace twl {

using Bytes = std::vector<uint8_t>;
using ByteSpan = std::span<const uint8_t>;

constexpr uint32_t kHeaderSize = 512;
constexpr uint32_t kUnit = 256;
constexpr int kClasses = 59;               // size classes 1..59 (units per page slot)
constexpr uint32_t kMaxImage = 59 * kUnit; // 15104: the largest page image
constexpr uint32_t kPageHead = 13;         // image header before the child array
constexpr uint32_t kMaxEntry = 15093;      // longest entry a page image may hold
constexpr uint32_t kSplitLimit = 15094;    // size estimate above which a page splits
constexpr uint32_t kSmallSplit = 4096;     // ... or above this with more than 20 entries
constexpr uint32_t kSmallSplitCount = 20;
// The longest TreeRecord (key + data) the tree can hold: a leaf with this one
// entry stays at the split limit. Its key part must also fit an index page alone.
constexpr uint32_t kMaxTreeRecord = kSplitLimit - kPageHead - 5;  // 15076
constexpr uint32_t kMaxTreeKey = kSplitLimit - kPageHead - 5 - 4; // 15072
constexpr uint32_t kNoRoot = 0xFFFFFFFFu;
constexpr uint8_t kMaxLevel = 24; // deeper trees cannot exist below 4 GiB; deeper = corrupt
constexpr uint32_t kFillByte = 0xB0;

// File position of a page address.
constexpr uint64_t homeOf(uint32_t address) {
    return uint64_t(address) * kUnit + kHeaderSize;
}

struct FileHeader {
    uint32_t pendingStart = kHeaderSize;
    uint32_t pendingEnd = kHeaderSize;
    uint32_t lastNumber = 0; // numeric value (stored big-endian)
    uint32_t changeCounter = 0;
    uint32_t root = kNoRoot;
    std::array<uint32_t, 60> first{}; // first unit of SizeBlock k (index 0 unused)
    std::array<uint32_t, 60> end{};   // unit after the last of SizeBlock k

    bool pending() const { return pendingStart != pendingEnd; }
    // Byte position after the highest non-empty block (512 when all are empty).
    uint64_t committedEnd() const;
    // The block k whose range holds `address` (0 when none).
    int blockOf(uint32_t address) const;
    bool operator==(const FileHeader&) const = default;
};

constexpr char kSignature[4] = {'t', 'A', 'r', 'N'};

// The 512 header bytes (position 0, size 512, signature, ...).
void encodeHeader(const FileHeader& h, uint8_t out[kHeaderSize]);
// Checks position, size, signature and the block arrays (ascending, whole
// slots, below 4 GiB) and the root address; false: not an engine file (36).
bool decodeHeader(const uint8_t in[kHeaderSize], FileHeader* h);
// Just the signature test (bytes 14..17).
bool hasSignature(const uint8_t in[kHeaderSize]);

// ---- run-length coding of the entry area ---------------------------------

// The compressed stream, or an empty vector when `data` holds no run of 4 or
// more equal bytes (then the area is stored plain).
Bytes rleCompress(ByteSpan data);
// The same into *out (reusing its storage); false, *out unspecified, when not coded.
bool rleCompressInto(ByteSpan data, Bytes* out);
// Decodes exactly `outSize` bytes; false when the stream is malformed (bad
// number, literal or repeat past the end, stream left over or too short).
bool rleDecompress(ByteSpan stream, size_t outSize, Bytes* out);
// The same into `out`, which holds outSize bytes.
bool rleDecompress(ByteSpan stream, size_t outSize, uint8_t* out);

// ---- entries of a page image ----------------------------------------------

// One entry as it is laid out in a page: key part then data part.
struct EntryView {
    ByteSpan bytes; // key + data
    uint16_t keyLen;
    ByteSpan key() const { return bytes.first(keyLen); }
    ByteSpan data() const { return bytes.subspan(keyLen); }
};

// Parsed page: entries in order (views into `store`) and child addresses.
struct ParsedPage {
    uint32_t home = 0; // image offset 0
    uint16_t storedSize = 0;
    uint16_t uncompressedSize = 0;
    uint16_t estimate = 0;
    uint8_t level = 0;
    std::vector<uint32_t> children; // level > 0
    std::vector<EntryView> entries;
    Bytes store; // decompressed entry area
};

// The fixed part of a slot image and its entry area (decompressed into
// `scratch` when coded, else a view into the image); false when a size,
// count or level is out of bounds or the run-length stream is malformed.
struct PageHead {
    uint32_t home = 0;
    uint16_t storedSize = 0;
    uint16_t uncompressedSize = 0;
    uint16_t estimate = 0;
    uint16_t count = 0;
    uint8_t level = 0;
    const uint8_t* children = nullptr; // count little-endian addresses when level > 0
};
// `scratch` holds kMaxArea bytes.
constexpr size_t kMaxArea = 0x10000; // an uncompressed size is 16 bits
bool parsePageHead(ByteSpan image, PageHead* h, ByteSpan* area, uint8_t* scratch);

// Walks `count` prefix-compressed entries of an area. For each entry calls
// emit(shared, own, keyLen): the entry is the first `shared` bytes of the
// previous entry followed by `own`. False when a length or shared count is out
// of bounds or the area does not end with the last entry.
template <class Emit> bool walkEntries(ByteSpan a, uint32_t count, Emit&& emit) {
    if (count > a.size()) return false; // every entry takes at least its flags byte
    size_t pos = 0, prevTotal = 0, prevKey = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (pos >= a.size()) return false;
        const uint8_t flags = a[pos++];
        const size_t shared = flags & 0x3F;
        size_t total = prevTotal, keyLen = prevKey;
        if (i == 0 && (flags & 0xC0) != 0xC0) return false;
        if (flags & 0x80) {
            if (a.size() - pos < 2) return false;
            total = size_t(a[pos]) | size_t(a[pos + 1]) << 8;
            pos += 2;
        }
        if (flags & 0x40) {
            if (a.size() - pos < 2) return false;
            keyLen = size_t(a[pos]) | size_t(a[pos + 1]) << 8;
            pos += 2;
        }
        if (total > kMaxEntry || keyLen > total) return false;
        if (shared > total || shared > 63 || (i > 0 ? shared > prevTotal : shared != 0))
            return false;
        const size_t own = total - shared;
        if (a.size() - pos < own) return false;
        emit(shared, a.subspan(pos, own), uint16_t(keyLen));
        pos += own;
        prevTotal = total;
        prevKey = keyLen;
    }
    return pos == a.size();
}

// Parses one slot image of `slotSize` bytes; false when any length, count,
// shared prefix or run-length step is out of bounds, when the parse does not
// end at the uncompressed size, or the stored size does not fit the slot.
bool parsePageImage(ByteSpan image, ParsedPage* out);

// Serializes entries (prefix compression) into `area` (appended).
void encodeEntries(std::span<const EntryView> entries, Bytes* area);

// Units needed by a page whose entry area encodes to `area` (after the
// run-length choice): 1..59; returns the final entry area (compressed or not)
// in `stored`. `headLen` = 13 + 4 x children.
struct AreaChoice {
    Bytes stored; // what follows the child array
    bool compressed = false;
    uint32_t storedSize = 0; // header + child array + stored area
    uint32_t uncompressedSize = 0;
    uint32_t units = 0;
};
AreaChoice chooseArea(const Bytes& area, uint32_t headLen);
AreaChoice chooseArea(Bytes&& area, uint32_t headLen); // takes the area over
// The choice alone: true when the coded form (left in *z) is stored, i.e. it
// saves at least one 256-byte unit over the plain area.
bool keepCoded(const Bytes& area, uint32_t headLen, Bytes* z);

// Builds the full slot image (units x 256 bytes, 0xB0 filler).
Bytes buildImage(uint32_t home, uint16_t estimate, uint8_t level, uint16_t count,
                 std::span<const uint32_t> children, const AreaChoice& area);
// The same into img[0, units x 256): `stored` holds storedSize - head bytes
// (head = 13 + 4 x count above the leaves), `children` count addresses.
void buildImageInto(uint8_t* img, uint32_t home, uint16_t estimate, uint8_t level, uint16_t count,
                    const uint32_t* children, const uint8_t* stored, uint32_t storedSize,
                    uint32_t uncompressedSize, uint32_t units);

// Comparison of key parts: unsigned bytes, a proper prefix is smaller.
int compareKeys(ByteSpan a, ByteSpan b);

inline uint32_t getLe32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t getLe16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
inline void putLe32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline void putLe16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline uint32_t getBe32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
inline void putBe32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// ---- page cipher --------------------------------------------------------------

struct CipherKey {
    std::array<uint32_t, 16> words{};
};
// Key schedule from the owner password (non-empty).
CipherKey deriveKey(std::span<const uint8_t> password);
// In place, per 64-byte block; n is a multiple of 64.
void encipher(const CipherKey& k, uint8_t* buf, size_t n);
void decipher(const CipherKey& k, uint8_t* buf, size_t n);

} // namespace twl
