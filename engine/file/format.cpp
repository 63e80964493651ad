// Header, page image, run-length and cipher coding: bytes in, bytes out.
#include "file/format.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace twl {

uint64_t FileHeader::committedEnd() const {
    for (int k = kClasses; k >= 1; --k)
        if (end[k] > first[k]) return homeOf(end[k]);
    return kHeaderSize;
}

int FileHeader::blockOf(uint32_t address) const {
    for (int k = 1; k <= kClasses; ++k)
        if (first[k] <= address && address < end[k]) return k;
    return 0;
}

void encodeHeader(const FileHeader& h, uint8_t out[kHeaderSize]) {
    std::memset(out, 0, kHeaderSize);
    putLe32(out + 0, 0);
    putLe16(out + 4, kHeaderSize);
    putLe32(out + 6, h.pendingStart);
    putLe32(out + 10, h.pendingEnd);
    std::memcpy(out + 14, kSignature, 4);
    putBe32(out + 20, h.lastNumber);
    putLe32(out + 24, h.changeCounter);
    putLe32(out + 28, h.root);
    for (int k = 0; k < 60; ++k) {
        putLe32(out + 32 + 4 * k, h.first[k]);
        putLe32(out + 272 + 4 * k, h.end[k]);
    }
}

bool hasSignature(const uint8_t in[kHeaderSize]) {
    return std::memcmp(in + 14, kSignature, 4) == 0;
}

bool decodeHeader(const uint8_t in[kHeaderSize], FileHeader* h) {
    if (!hasSignature(in)) return false;
    if (getLe32(in) != 0 || getLe16(in + 4) != kHeaderSize) return false;
    FileHeader r;
    r.pendingStart = getLe32(in + 6);
    r.pendingEnd = getLe32(in + 10);
    r.lastNumber = getBe32(in + 20);
    r.changeCounter = getLe32(in + 24);
    r.root = getLe32(in + 28);
    for (int k = 0; k < 60; ++k) {
        r.first[k] = getLe32(in + 32 + 4 * k);
        r.end[k] = getLe32(in + 272 + 4 * k);
    }
    if (r.first[0] != 0 || r.end[0] != 0) return false;
    // Slots must stay addressable by 32-bit byte positions.
    constexpr uint32_t maxUnits = (0xFFFFFFFFu - kHeaderSize) / kUnit;
    uint32_t prevEnd = 0;
    for (int k = 1; k <= kClasses; ++k) {
        if (r.first[k] > r.end[k] || r.end[k] > maxUnits) return false;
        if ((r.end[k] - r.first[k]) % uint32_t(k) != 0) return false;
        if (r.first[k] < prevEnd) return false;
        prevEnd = r.end[k];
    }
    if (r.pendingStart > r.pendingEnd) return false;
    if (r.pending() && (r.pendingStart < kHeaderSize ||
                        (r.pendingEnd - r.pendingStart) % kUnit != 0 || r.pendingStart % 64 != 0))
        return false;
    if (r.root != kNoRoot) {
        const int k = r.blockOf(r.root);
        if (k == 0 || (r.root - r.first[k]) % uint32_t(k) != 0) return false;
    }
    *h = r;
    return true;
}

// ---- run-length coding ---------------------------------------------------------

namespace {
bool getVarint(ByteSpan s, size_t* pos, size_t* v) {
    size_t r = 0;
    for (int shift = 0; shift < 28; shift += 7) {
        if (*pos >= s.size()) return false;
        const uint8_t b = s[(*pos)++];
        r |= size_t(b & 0x7F) << shift;
        if (!(b & 0x80)) {
            *v = r;
            return true;
        }
    }
    return false;
}
} // namespace

namespace {
// Little-endian word loads: byte k of the word is d[k].
uint64_t load64(const uint8_t* d) {
    uint64_t v;
    std::memcpy(&v, d, 8);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}

// 0x80 in every byte of x that is zero, 0 elsewhere (no carries between bytes).
uint64_t zeroBytes(uint64_t x) {
    constexpr uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
    return ~(((x & low7) + low7) | x | low7);
}

// Start of the first run of 4 or more equal bytes at or after i (n: none).
// The first such start after the end of a run is where a maximal run begins,
// so this finds the same runs as a byte-by-byte walk over the runs.
size_t findRun(const uint8_t* d, size_t i, size_t n) {
    // Eight positions at a time: byte k of a ^ b is zero when d[i+k] == d[i+k+1];
    // three zero bytes in a row from k mean a run of 4 from i+k (k = 0..5).
    while (i + 9 <= n) {
        const uint64_t z = zeroBytes(load64(d + i) ^ load64(d + i + 1));
        const uint64_t m = z & (z >> 8) & (z >> 16) & 0x0000808080808080ULL;
        if (m) return i + size_t(__builtin_ctzll(m) >> 3);
        i += 6;
    }
    for (; i + 4 <= n; ++i)
        if (d[i] == d[i + 1] && d[i] == d[i + 2] && d[i] == d[i + 3]) return i;
    return n;
}

// End of the run of d[i] that starts at i.
size_t runEnd(const uint8_t* d, size_t i, size_t n) {
    const uint8_t b = d[i];
    size_t j = i + 1;
    const uint64_t all = 0x0101010101010101ULL * b;
    while (j + 8 <= n) {
        const uint64_t x = load64(d + j) ^ all;
        if (x) return j + size_t(__builtin_ctzll(x) >> 3);
        j += 8;
    }
    while (j < n && d[j] == b)
        ++j;
    return j;
}

uint8_t* putVarintAt(uint8_t* o, size_t v) {
    while (v >= 0x80) {
        *o++ = uint8_t(v | 0x80);
        v >>= 7;
    }
    *o++ = uint8_t(v);
    return o;
}
} // namespace

bool rleCompressInto(ByteSpan data, Bytes* out) {
    const uint8_t* d = data.data();
    const size_t n = data.size();
    size_t i = findRun(d, 0, n);
    if (i == n) return false;
    // A coded run of 4 or more costs no more than it saves while its literal
    // count fits two bytes; longer literals add at most one byte per 16 KiB.
    out->resize(n + n / 16384 + 16);
    uint8_t* const start = out->data();
    uint8_t* o = start;
    size_t lit = 0; // start of the literal not yet written
    while (i < n) {
        const size_t j = runEnd(d, i, n);
        const size_t len = i - lit + 1;
        o = putVarintAt(o, len);
        std::memcpy(o, d + lit, len);
        o += len;
        o = putVarintAt(o, j - i - 1);
        lit = j;
        i = findRun(d, j, n);
    }
    o = putVarintAt(o, n - lit);
    if (n > lit) std::memcpy(o, d + lit, n - lit);
    o += n - lit;
    out->resize(size_t(o - start));
    return true;
}

Bytes rleCompress(ByteSpan d) {
    Bytes out;
    if (!rleCompressInto(d, &out)) out.clear();
    return out;
}

bool rleDecompress(ByteSpan s, size_t outSize, Bytes* out) {
    out->resize(outSize);
    return rleDecompress(s, outSize, out->data());
}

bool rleDecompress(ByteSpan s, size_t outSize, uint8_t* const o) {
    // Filled by block copies: this runs for every compressed page read.
    size_t have = 0, pos = 0;
    while (true) {
        size_t lit = 0;
        if (!getVarint(s, &pos, &lit)) return false;
        if (lit > outSize - have || lit > s.size() - pos) return false;
        if (lit) std::memcpy(o + have, s.data() + pos, lit);
        have += lit;
        pos += lit;
        if (have == outSize) break;
        if (lit == 0) return false; // a repeat needs a byte to repeat
        size_t rep = 0;
        if (!getVarint(s, &pos, &rep)) return false;
        if (rep == 0 || rep > outSize - have) return false;
        std::memset(o + have, o[have - 1], rep);
        have += rep;
        if (have == outSize) {
            // The encoder ends a trailing run with a literal count of 0.
            if (pos < s.size()) {
                size_t last = 0;
                if (!getVarint(s, &pos, &last) || last != 0) return false;
            }
            break;
        }
    }
    return pos == s.size();
}

// ---- entries and images --------------------------------------------------------

int compareKeys(ByteSpan a, ByteSpan b) {
    const size_t n = std::min(a.size(), b.size());
    if (n) {
        const int c = std::memcmp(a.data(), b.data(), n);
        if (c) return c < 0 ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

namespace {
// Length of the common prefix of a and b, at most lim bytes (both have lim).
size_t commonPrefix(const uint8_t* a, const uint8_t* b, size_t lim) {
    size_t i = 0;
    while (i + 8 <= lim) {
        const uint64_t x = load64(a + i) ^ load64(b + i);
        if (x) return i + size_t(__builtin_ctzll(x) >> 3);
        i += 8;
    }
    while (i < lim && a[i] == b[i])
        ++i;
    return i;
}
} // namespace

void encodeEntries(std::span<const EntryView> entries, Bytes* area) {
    // Sized once for the worst case (5 bytes of flags and lengths per entry),
    // written through a pointer, cut to size at the end.
    size_t bound = 0;
    for (const EntryView& e : entries)
        bound += e.bytes.size() + 5;
    const size_t base = area->size();
    area->resize(base + bound);
    uint8_t* o = area->data() + base;
    const EntryView* prev = nullptr;
    for (const EntryView& e : entries) {
        const size_t total = e.bytes.size();
        size_t shared = 0;
        uint8_t flags = 0;
        if (!prev) {
            flags = 0xC0;
        } else {
            const size_t lim = std::min<size_t>({63, total, prev->bytes.size()});
            shared = commonPrefix(e.bytes.data(), prev->bytes.data(), lim);
            if (total != prev->bytes.size()) flags |= 0x80;
            if (e.keyLen != prev->keyLen) flags |= 0x40;
        }
        *o++ = uint8_t(flags | shared);
        if (flags & 0x80) {
            putLe16(o, uint16_t(total));
            o += 2;
        }
        if (flags & 0x40) {
            putLe16(o, e.keyLen);
            o += 2;
        }
        if (total > shared) std::memcpy(o, e.bytes.data() + shared, total - shared);
        o += total - shared;
        prev = &e;
    }
    area->resize(size_t(o - area->data()));
}

AreaChoice chooseArea(const Bytes& area, uint32_t headLen) {
    return chooseArea(Bytes(area), headLen);
}

bool keepCoded(const Bytes& area, uint32_t headLen, Bytes* z) {
    const auto up = [](size_t v) { return (v + kUnit - 1) / kUnit; };
    return rleCompressInto(area, z) && up(headLen + z->size()) < up(headLen + area.size());
}

AreaChoice chooseArea(Bytes&& area, uint32_t headLen) {
    AreaChoice c;
    c.uncompressedSize = headLen + uint32_t(area.size());
    const auto up = [](uint32_t v) { return (v + kUnit - 1) / kUnit * kUnit; };
    Bytes z;
    if (keepCoded(area, headLen, &z)) {
        c.compressed = true;
        c.storedSize = headLen + uint32_t(z.size());
        c.stored = std::move(z);
    } else {
        c.storedSize = c.uncompressedSize;
        c.stored = std::move(area);
    }
    c.units = up(c.storedSize) / kUnit;
    return c;
}

void buildImageInto(uint8_t* img, uint32_t home, uint16_t estimate, uint8_t level, uint16_t count,
                    const uint32_t* children, const uint8_t* stored, uint32_t storedSize,
                    uint32_t uncompressedSize, uint32_t units) {
    if (units < 1 || units > uint32_t(kClasses) || uncompressedSize > 0xFFFF ||
        storedSize > units * kUnit)
        internalError(__LINE__);
    const size_t head = kPageHead + (level > 0 ? 4 * size_t(count) : 0);
    if (head > storedSize) internalError(__LINE__);
    putLe32(img, home);
    putLe16(img + 4, uint16_t(storedSize));
    putLe16(img + 6, uint16_t(uncompressedSize));
    putLe16(img + 8, estimate);
    putLe16(img + 10, count);
    img[12] = level;
    if (level > 0)
        for (size_t i = 0; i < count; ++i)
            putLe32(img + kPageHead + 4 * i, children[i]);
    std::memcpy(img + head, stored, storedSize - head);
    std::memset(img + storedSize, int(kFillByte), size_t(units) * kUnit - storedSize);
}

Bytes buildImage(uint32_t home, uint16_t estimate, uint8_t level, uint16_t count,
                 std::span<const uint32_t> children, const AreaChoice& area) {
    if (area.units < 1 || area.units > uint32_t(kClasses) || area.uncompressedSize > 0xFFFF)
        internalError(__LINE__);
    if (level > 0 && children.size() != count) internalError(__LINE__);
    Bytes img(size_t(area.units) * kUnit);
    buildImageInto(img.data(), home, estimate, level, level > 0 ? uint16_t(children.size()) : count,
                   children.data(), area.stored.data(), area.storedSize, area.uncompressedSize,
                   area.units);
    return img;
}

bool parsePageHead(ByteSpan img, PageHead* h, ByteSpan* area, uint8_t* scratch) {
    if (img.size() < kUnit || img.size() > kMaxImage || img.size() % kUnit) return false;
    h->home = getLe32(img.data());
    h->storedSize = getLe16(img.data() + 4);
    h->uncompressedSize = getLe16(img.data() + 6);
    h->estimate = getLe16(img.data() + 8);
    h->count = getLe16(img.data() + 10);
    h->level = img[12];
    if (h->level > kMaxLevel) return false;
    if (h->storedSize < kPageHead || h->storedSize > img.size()) return false;
    // The slot is the smallest class that holds the stored image.
    if ((h->storedSize + kUnit - 1) / kUnit != img.size() / kUnit) return false;
    if (h->uncompressedSize < h->storedSize) return false;
    const uint32_t head = kPageHead + (h->level > 0 ? 4u * h->count : 0u);
    if (head > h->storedSize) return false;
    h->children = h->level > 0 ? img.data() + kPageHead : nullptr;
    const size_t areaLen = h->uncompressedSize - head;
    ByteSpan stored = img.subspan(head, h->storedSize - head);
    if (h->storedSize == h->uncompressedSize) {
        *area = stored;
        return true;
    }
    if (!rleDecompress(stored, areaLen, scratch)) return false;
    *area = ByteSpan(scratch, areaLen);
    return true;
}

bool parsePageImage(ByteSpan img, ParsedPage* out) {
    ParsedPage& p = *out;
    PageHead h;
    ByteSpan area;
    Bytes scratch(kMaxArea);
    if (!parsePageHead(img, &h, &area, scratch.data())) return false;
    p.home = h.home;
    p.storedSize = h.storedSize;
    p.uncompressedSize = h.uncompressedSize;
    p.estimate = h.estimate;
    p.level = h.level;
    p.children.clear();
    if (h.level > 0)
        for (uint32_t i = 0; i < h.count; ++i)
            p.children.push_back(getLe32(h.children + 4 * i));
    // Entries are expanded one after the other, so that each is one span.
    Bytes& flat = p.store;
    flat.clear();
    flat.reserve(area.size() + size_t(h.count) * 8);
    std::vector<std::pair<size_t, uint16_t>> spans; // offset, key length
    std::vector<size_t> totals;
    size_t prevOff = 0;
    const bool ok = walkEntries(area, h.count, [&](size_t shared, ByteSpan own, uint16_t keyLen) {
        const size_t off = flat.size();
        flat.resize(off + shared + own.size());
        if (shared) std::memmove(flat.data() + off, flat.data() + prevOff, shared);
        if (!own.empty()) std::memcpy(flat.data() + off + shared, own.data(), own.size());
        spans.emplace_back(off, keyLen);
        totals.push_back(shared + own.size());
        prevOff = off;
    });
    if (!ok) return false;
    p.entries.clear();
    p.entries.reserve(h.count);
    for (size_t i = 0; i < spans.size(); ++i)
        p.entries.push_back({ByteSpan(flat).subspan(spans[i].first, totals[i]), spans[i].second});
    return true;
}

// ---- cipher ---------------------------------------------------------------------------

namespace {
// The key schedule's fixed permutation of 0..63 (engine/FORMAT.md).
constexpr int permute(int i) {
    return (i * 37 + 11) & 63;
}

void loadWords(const uint8_t* p, uint32_t w[16]) {
    for (int i = 0; i < 16; ++i)
        w[i] = getLe32(p + 4 * i);
}
void storeWords(const uint32_t w[16], uint8_t* p) {
    for (int i = 0; i < 16; ++i)
        putLe32(p + 4 * i, w[i]);
}
void encBlock(const uint32_t* k, uint32_t* b) {
    for (int i = 0; i < 16; ++i) {
        const uint32_t K = k[i], X = b[i], j = K % 16, Y = b[j];
        b[j] = K + ((K & Y) | (X & ~K));
        b[i] = K + ((K & X) | (Y & ~K));
    }
}
void decBlock(const uint32_t* k, uint32_t* b) {
    for (int i = 15; i >= 0; --i) {
        const uint32_t K = k[i], j = K % 16, X = b[i], Y = b[j];
        b[i] = (K & (X - K)) | ((Y - K) & ~K);
        b[j] = (K & (Y - K)) | ((X - K) & ~K);
    }
}
} // namespace

CipherKey deriveKey(std::span<const uint8_t> password) {
    // The password with its terminating zero, walked cyclically from its second byte.
    Bytes seq(password.begin(), password.end());
    seq.push_back(0);
    uint8_t key[64] = {};
    size_t at = seq.size() > 1 ? 1 : 0;
    for (int i = 0; i < 64; ++i) {
        key[permute(i)] = uint8_t(i + seq[at]);
        at = (at + 1) % seq.size();
    }
    CipherKey k;
    for (int round = 0; round < 2; ++round) {
        uint32_t w[16], kw[16];
        loadWords(key, w);
        std::memcpy(kw, w, sizeof kw);
        encBlock(kw, w);
        storeWords(w, key);
    }
    loadWords(key, k.words.data());
    return k;
}

void encipher(const CipherKey& k, uint8_t* buf, size_t n) {
    for (size_t off = 0; off + 64 <= n; off += 64) {
        uint32_t w[16];
        loadWords(buf + off, w);
        encBlock(k.words.data(), w);
        storeWords(w, buf + off);
    }
}

void decipher(const CipherKey& k, uint8_t* buf, size_t n) {
    for (size_t off = 0; off + 64 <= n; off += 64) {
        uint32_t w[16];
        loadWords(buf + off, w);
        decBlock(k.words.data(), w);
        storeWords(w, buf + off);
    }
}

} // namespace twl
