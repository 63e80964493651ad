// Key value encoding: plain byte comparison of the encoded bytes gives the
// declared order (signed, unsigned, float, packed decimal, text with the
// collating table, descending and case-insensitive components).
#include "keys/keys.h"

#include <cstring>

namespace twl {

std::string kindPrefix(uint32_t tid, uint8_t kind) {
    std::string s = recNoBytes(tid);
    s.push_back(char(kind));
    return s;
}

// Table 7, record 258 gives 00 00 00 07 F3 00 00 01 02: big-endian numbers make bytewise order
// equal record order.
std::string dataKey(uint32_t tid, uint32_t recno) {
    return kindPrefix(tid, TR_DATA) + recNoBytes(recno);
}

// `prefix5` may be a longer key, as just its first 5 bytes count; a found key shorter than 5 bytes
// never matches.
bool sameKind(std::string_view found, std::string_view prefix5) {
    return found.size() >= 5 && found.substr(0, 5) == prefix5.substr(0, 5);
}

namespace {

bool fieldEmpty(const Field& f, const uint8_t* p) {
    switch (f.type) {
    case TWL_T_STRING:
    case TWL_T_GROUP:
        for (unsigned i = 0; i < f.size; ++i)
            if (p[i] != ' ') return false;
        return true;
    case TWL_T_CSTRING:
    case TWL_T_PSTRING:
        return f.size == 0 || p[0] == 0;
    default:
        for (unsigned i = 0; i < f.size; ++i)
            if (p[i]) return false;
        return true;
    }
}

} // namespace

// The result is f.size bytes long whatever the value, so later components of a key start at fixed
// offsets.
std::string encodeComponent(const TableHandle& h, const Field& f, bool descending, bool nocase,
                            const uint8_t* rec) {
    const uint8_t* p = rec + f.offset;
    const unsigned n = f.size;
    std::string out(n, '\0');
    auto* o = reinterpret_cast<uint8_t*>(out.data());
    bool complement = descending;
    switch (f.type) {
    case TWL_T_SHORT:
    case TWL_T_LONG:
        for (unsigned i = 0; i < n; ++i)
            o[i] = p[n - 1 - i];
        // Flipping the sign bit puts negatives below positives: as a SHORT, -1 becomes 7F FF and 1
        // becomes 80 01.
        if (n) o[0] ^= 0x80;
        break;
    case TWL_T_USHORT:
    case TWL_T_ULONG:
        for (unsigned i = 0; i < n; ++i)
            o[i] = p[n - 1 - i];
        break;
    case TWL_T_SREAL:
    case TWL_T_REAL:
        for (unsigned i = 0; i < n; ++i)
            o[i] = p[n - 1 - i];
        // Larger negative magnitudes must sort lower, so negatives are inverted whole: -2.0 as
        // SREAL gives 3F FF FF FF, -1.0 gives 40 7F FF FF, and 1.0 gives BF 80 00 00. Descending
        // toggles the same flag, so the two inversions cancel.
        if (n && (o[0] & 0x80))
            complement = !complement;
        else if (n)
            o[0] |= 0x80;
        break;
    case TWL_T_DECIMAL:
        std::memcpy(o, p, n);
        // A nonzero high nibble is the minus sign: F1 23 becomes 7E DC, below the 81 23 of 01 23.
        if (n && o[0] > 0x0F) {
            o[0] &= 0x0F;
            complement = !complement;
        }
        if (n) o[0] ^= 0x80;
        break;
    case TWL_T_STRING:
        std::memcpy(o, p, n);
        break;
    case TWL_T_CSTRING:
        // Bytes behind the terminator are left out, so equal strings encode equally whatever
        // follows them in the buffer.
        for (unsigned i = 0; i < n && p[i]; ++i)
            o[i] = p[i];
        break;
    case TWL_T_PSTRING: {
        // The clamp keeps a length byte larger than the field from reading past its end.
        const unsigned len = n ? std::min<unsigned>(p[0], n - 1) : 0;
        std::memcpy(o, p + 1, len);
        break;
    }
    default:
        std::memcpy(o, p, n);
        break;
    }
    if (f.isText()) {
        const TwlHost& hs = host();
        const bool oem = h.oem();
        const uint8_t* up = oem ? hs.upperOem : hs.upperAnsi;
        const uint8_t* col = oem ? hs.collateOem : hs.collateAnsi;
        for (unsigned i = 0; i < n; ++i) {
            uint8_t c = o[i];
            if (f.type != TWL_T_STRING && c == 0) continue; // padding stays lowest
            // Conversion comes first because the upper-case and collating tables chosen above are
            // indexed by OEM codes in this case.
            if (oem) c = hs.ansiToOem[c];
            if (nocase) c = up[c];
            o[i] = col[c];
        }
    }
    // Inverting last includes the padding, which turns into FF: descending, "AB" sorts after
    // "ABC".
    if (complement)
        for (unsigned i = 0; i < n; ++i)
            o[i] = uint8_t(~o[i]);
    return out;
}

std::string encodeKeyValue(const Key& key, const uint8_t* rec, bool* empty) {
    const TableHandle& h = *key.table;
    std::string out;
    bool allEmpty = true;
    for (const KeyComp& c : key.comps) {
        const Field& f = h.fields[c.field];
        if (allEmpty && !fieldEmpty(f, rec + f.offset)) allEmpty = false;
        out += encodeComponent(h, f, c.descending, key.flags & KF_NOCASE, rec);
    }
    if (empty) *empty = allEmpty;
    return out;
}

bool keyEntry(const Key& key, const uint8_t* rec, uint32_t recno, std::string* keyPart,
              std::string* data) {
    bool empty = false;
    std::string value = encodeKeyValue(key, rec, &empty);
    // Both outputs are untouched on this return; one non-empty component is enough to get an
    // entry.
    if ((key.flags & KF_OPTIONAL) && empty) return false;
    *keyPart = kindPrefix(key.table->tableId, uint8_t(key.number));
    *keyPart += value;
    // With the record number in the key part, equal values stay distinct and sort by record. In a
    // unique key it goes into the data, so equal values collide in the tree.
    if (key.dup()) {
        *keyPart += recNoBytes(recno);
        data->clear();
    } else {
        *data = recNoBytes(recno);
    }
    return true;
}

uint32_t entryRecNo(const Entry& e) {
    // Bytes end with the record number in both layouts, as the data part is empty when the key
    // part carries it; shorter entries yield 0.
    if (e.bytes.size() < 4) return 0;
    return recNoFrom(std::string_view(e.bytes).substr(e.bytes.size() - 4));
}

} // namespace twl
