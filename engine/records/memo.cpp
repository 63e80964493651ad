// Text memos and blobs, stored in chunks of at most 256 bytes. Put keeps every
// chunk whose bytes are unchanged and replaces only the others.
#include "records/table.h"

#include <charconv>
#include <cstring>
#include <map>

namespace twl {
namespace {

constexpr size_t kChunk = 256;
constexpr size_t kMaxChunks = 65535;
// A blob's length is limited by the 16-bit chunk sequence.
constexpr size_t kMaxBlob = kMaxChunks * kChunk - 4;

// The memo number in the key counts from 0, unlike the one-based number the blob functions take.
std::string memoPrefix(const TableHandle& h, uint32_t recno, unsigned memo) {
    std::string k = kindPrefix(h.tableId, TR_MEMO) + recNoBytes(recno);
    k.push_back(char(memo));
    return k;
}

// The high byte comes first so that byte order equals sequence order: chunk 255 ends in 00 FF and
// sorts before chunk 256 with 01 00.
std::string chunkKey(const std::string& prefix, unsigned seq) {
    std::string k = prefix;
    k.push_back(char(seq >> 8));
    k.push_back(char(seq));
    return k;
}

bool converts(const TableHandle& h, const Memo& m) {
    return h.oem() && !m.binary();
}

// The stored chunks of one memo, in sequence order.
// The chunks of one memo as stored: a text memo without its trailing blanks,
// a blob with its length (4 bytes LE) before the first chunk's content.
std::vector<std::string> chunksOf(const TableHandle& h, const Memo& m) {
    // Empty content gives no chunks at all, so an empty memo takes no entries and is read back as
    // blanks or as a blob of size 0.
    std::vector<std::string> out;
    std::string content;
    if (m.isBlob()) {
        content.assign(reinterpret_cast<const char*>(m.blob.data()), m.blob.size());
    } else {
        size_t n = m.buffer.size();
        while (n && m.buffer[n - 1] == ' ')
            --n;
        content.assign(reinterpret_cast<const char*>(m.buffer.data()), n);
    }
    // Conversion maps byte to byte, so it changes neither the length nor the chunk borders.
    if (converts(h, m)) {
        const uint8_t* t = host().ansiToOem;
        for (char& c : content)
            c = char(t[uint8_t(c)]);
    }
    // 600 bytes become chunks of 256, 256 and 88.
    for (size_t at = 0; at < content.size(); at += kChunk)
        out.push_back(content.substr(at, kChunk));
    if (m.isBlob() && !out.empty()) {
        // The length goes in front of the finished first chunk, which can therefore reach 260
        // bytes, and the other chunk borders stay where they were. A length of 600 is stored as 58
        // 02 00 00.
        std::string len(4, '\0');
        const uint32_t n = uint32_t(content.size());
        for (int i = 0; i < 4; ++i)
            len[i] = char(n >> (8 * i));
        out[0] = len + out[0];
    }
    return out;
}

// Memo numbers start at 1 here. Null is returned for a number out of range and for a text memo,
// which the callers answer with TWL_EUNSUPPORTED.
Memo* blobOf(TableHandle& h, int memo) {
    if (memo < 1 || size_t(memo) > h.memos.size()) return nullptr;
    Memo& m = h.memos[size_t(memo) - 1];
    return m.isBlob() ? &m : nullptr;
}

// A process-wide table standing in for movable global memory handles.
std::map<uint32_t, std::vector<uint8_t>>& handles() {
    static std::map<uint32_t, std::vector<uint8_t>> m;
    return m;
}

} // namespace

Status readMemos(TableHandle& h, uint32_t recno) {
    for (unsigned i = 0; i < h.memos.size(); ++i) {
        Memo& m = h.memos[i];
        const std::string prefix = memoPrefix(h, recno, i);
        std::string content;
        // The number of content bytes to collect: the declared size for a text memo, and for a
        // blob 0 until its first chunk supplies the length.
        size_t want = m.isBlob() ? 0 : m.size;
        Entry e;
        // The bare prefix sorts before each chunk key that extends it, so the first next finds
        // chunk 0.
        std::string at = prefix;
        unsigned seq = 0;
        while (h.file->next(at, &e) && e.key().size() == prefix.size() + 2 &&
               e.key().substr(0, prefix.size()) == prefix) {
            at = std::string(e.key());
            std::string_view d = e.data();
            if (seq == 0 && m.isBlob()) {
                // Too short to hold the length: want stays 0 and the blob ends up empty.
                if (d.size() < 4) break;
                const auto* p = reinterpret_cast<const uint8_t*>(d.data());
                want = size_t(p[0]) | size_t(p[1]) << 8 | size_t(p[2]) << 16 | size_t(p[3]) << 24;
                // Limits the resize below, whatever length is stored.
                if (want > kMaxBlob) want = kMaxBlob;
                d.remove_prefix(4);
            }
            ++seq;
            // Content never grows past want, so a text memo never yields more than m.size bytes
            // for the copy into its buffer.
            const size_t room = want > content.size() ? want - content.size() : 0;
            content.append(d.substr(0, room));
            if (content.size() >= want) break;
        }
        if (converts(h, m)) {
            const uint8_t* t = host().oemToAnsi;
            for (char& c : content)
                c = char(t[uint8_t(c)]);
        }
        if (m.isBlob()) {
            m.blob.assign(content.begin(), content.end());
            // If the chunks hold less than the stored length, the rest becomes zeros.
            m.blob.resize(want, 0);
        } else {
            // std::copy / std::fill: an empty buffer (a declaration of size 0
            // that slipped through) has no data pointer to hand a byte copy.
            std::copy(content.begin(), content.end(), m.buffer.begin());
            // Puts back the trailing blanks that chunksOf removed before storing.
            std::fill(m.buffer.begin() + ptrdiff_t(content.size()), m.buffer.end(), uint8_t(' '));
        }
    }
    return {};
}

Status writeMemos(TableHandle& h, uint32_t recno, bool fresh) {
    for (unsigned i = 0; i < h.memos.size(); ++i) {
        Memo& m = h.memos[i];
        if (m.isBlob() && m.blob.size() > kMaxBlob) return TWL_EBADDEF;
        const std::vector<std::string> chunks = chunksOf(h, m);
        const std::string prefix = memoPrefix(h, recno, i);
        for (unsigned seq = 0; seq < chunks.size(); ++seq) {
            const std::string key = chunkKey(prefix, seq);
            // A fresh record is taken to have no stored chunks, so both the comparison and the
            // clean-up after the loop are skipped.
            if (!fresh) {
                Entry e;
                if (h.file->exact(key, &e)) {
                    if (e.data() == chunks[seq]) continue; // unchanged: kept
                    h.file->erase(key);
                }
            }
            h.file->insert(key, chunks[seq]);
        }
        if (fresh) continue;
        // Chunks beyond the new end go.
        Entry e;
        std::string at = chunkKey(prefix, unsigned(chunks.size()));
        // next starts after its key, so the first surplus chunk needs an exact lookup of its own.
        // When 5 chunks shrink to 2, this removes chunk 2 and the loop removes 3 and 4. The prefix
        // includes the memo number, so other memos are not reached.
        if (h.file->exact(at, &e)) h.file->erase(at);
        while (h.file->next(at, &e) && e.key().substr(0, prefix.size()) == prefix) {
            at = std::string(e.key());
            h.file->erase(at);
        }
    }
    return {};
}

void deleteMemos(TableHandle& h, uint32_t recno) {
    if (h.memos.empty()) return;
    // Without a memo number the prefix covers all memos of the record, so one pass removes them.
    const std::string prefix = kindPrefix(h.tableId, TR_MEMO) + recNoBytes(recno);
    std::string at = prefix;
    Entry e;
    while (h.file->next(at, &e) && e.key().substr(0, prefix.size()) == prefix) {
        // The key is copied before the erase, and the search then goes on from it although its
        // entry is gone.
        at = std::string(e.key());
        h.file->erase(at);
    }
}

// Offsets count from 0 and end is inclusive: 2 to 5 gives 4 bytes, or 2 bytes if the blob has only
// 4. A range that is reversed or starts past the end succeeds with an empty result.
Status blobRead(TableHandle& h, int memo, int32_t start, int32_t end, std::string* out) {
    out->clear();
    Memo* m = blobOf(h, memo);
    if (!m) return TWL_EUNSUPPORTED;
    if (start < 0) start = 0;
    if (end < start || size_t(start) >= m->blob.size()) return {};
    size_t last = std::min<size_t>(size_t(end), m->blob.size() - 1);
    // One read returns at most 65535 bytes.
    last = std::min<size_t>(last, size_t(start) + 65534);
    out->assign(reinterpret_cast<const char*>(m->blob.data()) + start, last - size_t(start) + 1);
    return {};
}

// Fills the whole inclusive range in memory; writeMemos is what stores it. Text that is too long
// is cut and text that is too short is followed by zeros: 10 to 19 with "abc" writes 3 letters and
// 7 zeros.
Status blobWrite(TableHandle& h, int memo, int32_t start, int32_t end, std::string_view text) {
    Memo* m = blobOf(h, memo);
    if (!m) return TWL_EUNSUPPORTED;
    if (start < 0 || end < start) return {};
    const size_t len = std::min<size_t>(size_t(end) - size_t(start) + 1, 65535);
    if (size_t(start) + len > kMaxBlob) return TWL_EBADDEF;
    // Growing also zeroes any gap between the old end and start. A blob that is already longer
    // keeps its tail.
    if (m->blob.size() < size_t(start) + len) m->blob.resize(size_t(start) + len, 0);
    const size_t n = std::min(len, text.size());
    std::memcpy(m->blob.data() + start, text.data(), n);
    std::memset(m->blob.data() + start + n, 0, len - n);
    return {};
}

Status blobSize(TableHandle& h, int memo, int32_t* out) {
    Memo* m = blobOf(h, memo);
    if (!m) return TWL_EUNSUPPORTED;
    *out = int32_t(m->blob.size());
    return {};
}

namespace {
// Ignores the case of p only, so name has to be given in capitals.
bool isProp(std::string_view p, const char* name) {
    if (p.size() != std::strlen(name)) return false;
    for (size_t i = 0; i < p.size(); ++i)
        if (std::toupper(uint8_t(p[i])) != name[i]) return false;
    return true;
}
} // namespace

Status blobGetProperty(TableHandle& h, int memo, std::string_view prop, std::string* out) {
    Memo* m = blobOf(h, memo);
    if (!m) return TWL_EUNSUPPORTED;
    if (isProp(prop, "SIZE")) {
        *out = std::to_string(m->blob.size());
    } else if (isProp(prop, "HANDLE")) {
        // A copy of the content under a fresh handle number.
        static uint32_t next = 0;
        // Numbers start at 1, because blobSetProperty takes 0 as a request to clear the blob.
        const uint32_t id = ++next;
        handles()[id] = m->blob;
        *out = std::to_string(id);
    } else {
        out->assign(1, '0'); // not = "0": g++ 12 -O3 sees a false -Wrestrict there
    }
    return {};
}

Status blobSetProperty(TableHandle& h, int memo, std::string_view prop, std::string_view value) {
    Memo* m = blobOf(h, memo);
    if (!m) return TWL_EUNSUPPORTED;
    uint64_t v = 0;
    // Text that does not start with a number leaves v at 0, so SIZE then empties the blob and
    // HANDLE clears it.
    std::from_chars(value.data(), value.data() + value.size(), v);
    if (isProp(prop, "SIZE")) {
        if (v > kMaxBlob) return TWL_EBADDEF;
        // Growing adds zeros and shrinking cuts off the end.
        m->blob.resize(size_t(v), 0);
    } else if (isProp(prop, "HANDLE")) {
        if (v == 0) {
            m->blob.clear();
            return {};
        }
        auto it = handles().find(uint32_t(v));
        if (it == handles().end()) return TWL_ENOMEM;
        m->blob = it->second;
        // A handle can be used once: its content is dropped here, and giving the same number again
        // returns TWL_ENOMEM.
        handles().erase(it);
    }
    return {};
}

} // namespace twl
