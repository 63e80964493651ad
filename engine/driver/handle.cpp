// TableHandle creation: the field table from the descriptor stream, the key
// table and the memo table, all checked before anything is kept.
#include "driver/handle.h"

#include "records/names.h"

#include <cstring>

namespace twl {
namespace {

constexpr uint16_t kMaxRecord = 64000;
constexpr int kMaxFields = 65535;

uint16_t rd16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

struct Parser {
    const uint8_t* p;
    uint16_t recordLength;
    std::vector<Field>* out;
    uint32_t covered = 0; // end of the bytes covered by fields so far

    // One group's items from *p up to and including its end byte 0. `base` is
    // the group's absolute offset.
    Status group(uint32_t base, uint32_t* groupEnd, int depth) {
        if (depth > 64) return TWL_EBADSTREAM;
        uint32_t end = 0;
        for (;;) {
            const uint8_t item = *p++;
            if (item == TWL_FD_END) break;
            if (item != TWL_FD_FIELD) return TWL_EBADSTREAM;
            if (out->size() >= size_t(kMaxFields)) return TWL_EBADDEF;
            Field f;
            const uint32_t rel = rd16(p);
            p += 2;
            const char* name = reinterpret_cast<const char*>(p);
            const size_t nlen = strnlen(name, 4096);
            if (nlen == 4096) return TWL_EBADSTREAM;
            f.name.assign(name, nlen);
            p += nlen + 1;
            uint32_t elements = 1;
            int dims = 0;
            while (*p == TWL_FD_DIM) {
                if (++dims > 4) return TWL_EBADDEF;
                const uint16_t n = rd16(p + 1);
                p += 3;
                elements *= n ? n : 1;
                if (elements > kMaxRecord) return TWL_EBADDEF;
            }
            f.type = *p++;
            f.elements = uint16_t(elements);
            f.offset = uint16_t(0);
            const uint32_t abs = base + rel;
            f.index = uint16_t(out->size());
            uint32_t esize = 0;
            bool overlayOnly = false;
            switch (f.type) {
            case TWL_T_BYTE:
                esize = 1;
                break;
            case TWL_T_SHORT:
            case TWL_T_USHORT:
                esize = 2;
                break;
            case TWL_T_LONG:
            case TWL_T_ULONG:
            case TWL_T_SREAL:
                esize = 4;
                break;
            case TWL_T_REAL:
                esize = 8;
                break;
            case 4:
            case 5:
            case 13:
                esize = 4;
                overlayOnly = true;
                break;
            case 14:
                esize = 8;
                overlayOnly = true;
                break;
            case 11:
                f.decSize = *p++;
                esize = f.decSize;
                overlayOnly = true;
                break;
            case TWL_T_DECIMAL:
                f.decSize = p[0];
                f.decPlaces = p[1];
                p += 2;
                esize = f.decSize;
                break;
            case TWL_T_STRING:
            case TWL_T_CSTRING:
            case TWL_T_PSTRING: {
                f.strSize = rd16(p);
                p += 2;
                const char* pic = reinterpret_cast<const char*>(p);
                const size_t plen = strnlen(pic, 4096);
                if (plen == 4096) return TWL_EBADSTREAM;
                f.picture.assign(pic, plen);
                p += plen + 1;
                esize = f.strSize;
                if (f.type != TWL_T_STRING && esize > kMaxRecord) return TWL_EBADDEF;
                break;
            }
            case TWL_T_GROUP:
                break;
            default:
                return TWL_EBADTYPE;
            }
            if (f.type == TWL_T_GROUP) {
                const size_t at = out->size();
                out->push_back(f);
                const uint32_t coveredBefore = covered;
                uint32_t subEnd = 0;
                if (Status s = group(abs, &subEnd, depth + 1); !s) return s;
                esize = subEnd > abs ? subEnd - abs : 0;
                const uint32_t total = esize * elements;
                Field& g = (*out)[at];
                g.offset = uint16_t(abs);
                if (total > kMaxRecord) return TWL_EBADDEF;
                g.size = uint16_t(total);
                g.overlay = (at > 0 && abs + total <= coveredBefore) ? 1 : 0;
                if (abs + total > recordLength) return TWL_EBADDEF;
                covered = std::max(covered, abs + total);
                end = std::max(end, abs + total);
                continue;
            }
            const uint32_t total = esize * elements;
            if (total > kMaxRecord) return TWL_EBADDEF;
            const bool overlay = !out->empty() && abs + total <= covered;
            if (overlayOnly && !overlay) return TWL_EBADTYPE;
            if (abs + total > recordLength) return TWL_EBADDEF;
            f.offset = uint16_t(abs);
            f.size = uint16_t(total);
            f.overlay = overlay ? 1 : 0;
            out->push_back(std::move(f));
            covered = std::max(covered, abs + total);
            end = std::max(end, abs + total);
        }
        *groupEnd = end;
        return {};
    }
};

std::string textOf(const char* p, uint16_t len) {
    return p && len ? std::string(p, len) : std::string();
}

} // namespace

Status parseLayout(const uint8_t* stream, uint16_t recordLength, std::vector<Field>* fields) {
    fields->clear();
    if (!stream || stream[0] != TWL_FD_GROUP) return TWL_EBADSTREAM;
    Parser ps{stream + 1, recordLength, fields};
    uint32_t end = 0;
    Status s = ps.group(0, &end, 0);
    if (!s) fields->clear();
    return s;
}

Status makeHandle(FileBlock* fb, TableHandle** out) {
    *out = nullptr;
    if (fb->recordLength > kMaxRecord) return TWL_EBADDEF;
    if (fb->keyCount > 240) return TWL_EBADDEF;
    auto h = std::make_unique<TableHandle>();
    h->fb = fb;
    const std::string given = textOf(fb->name, fb->nameLen);
    splitTableName(given, &h->fileName, &h->tableName);
    h->password = textOf(fb->ownerPassword, fb->ownerPasswordLen);
    h->driverText = textOf(fb->driverText, fb->driverTextLen);
    h->attributes = fb->attributes;
    h->record = fb->record;
    h->recordLength = fb->recordLength;
    if (fb->recordLength && !fb->record) return TWL_EBADDEF;
    if (fb->layout) {
        if (Status s = parseLayout(fb->layout, fb->recordLength, &h->fields); !s) return s;
    } else if (fb->recordLength) {
        return TWL_EBADSTREAM;
    }
    h->keys.resize(fb->keyCount);
    for (unsigned k = 0; k < fb->keyCount; ++k) {
        TwlKeyDesc* d = fb->keys ? fb->keys[k] : nullptr;
        if (!d) return TWL_EBADDEF;
        Key& key = h->keys[k];
        key.table = h.get();
        key.desc = d;
        key.number = uint16_t(k);
        key.name = textOf(d->name, d->nameLen);
        key.name2 = textOf(d->name2, d->name2Len);
        key.flags = d->attrA & 0x1F;
        if (d->attrB & TWL_KEYB_DEFERRED) {
            key.flags |= KF_DEFERRED;
            if (d->componentCount == 0) key.flags |= KF_DYNAMIC;
        }
        if (d->componentCount && !d->components) return TWL_EBADSTREAM;
        for (unsigned c = 0; c < d->componentCount; ++c) {
            const uint16_t v = d->components[c];
            KeyComp kc;
            if (v & 0x8000) {
                kc.field = uint16_t(~v);
                kc.descending = 1;
            } else {
                if (v == 0) return TWL_EBADSTREAM;
                kc.field = uint16_t(v - 1);
            }
            if (kc.field >= h->fields.size()) return TWL_EBADSTREAM;
            if (h->fields[kc.field].elements > 1) return TWL_EBADSTREAM;
            key.comps.push_back(kc);
        }
    }
    h->memos.resize(fb->memoCount);
    for (unsigned m = 0; m < fb->memoCount; ++m) {
        TwlMemoDesc* d = fb->memos ? fb->memos[m] : nullptr;
        if (!d) return TWL_EBADDEF;
        if (d->size > kMaxRecord) return TWL_EBADDEF;
        Memo& mo = h->memos[m];
        mo.desc = d;
        mo.name = textOf(d->name, d->nameLen);
        mo.name2 = textOf(d->name2, d->name2Len);
        mo.size = d->size;
        mo.attrs = d->attributes;
    }
    // Everything checked: hand the engine-owned parts to the descriptors.
    for (Key& k : h->keys)
        k.desc->engineRef = &k;
    for (Memo& mo : h->memos) {
        mo.buffer.assign(mo.size, ' ');
        mo.desc->buffer = mo.buffer.data();
        mo.desc->engineRef = &mo;
    }
    h->lastRead.assign(h->recordLength, 0);
    h->scratch.assign(h->recordLength, 0);
    *out = h.release();
    return {};
}

void freeHandle(TableHandle* h) {
    if (!h) return;
    for (Key& k : h->keys)
        if (k.desc && k.desc->engineRef == &k) k.desc->engineRef = nullptr;
    for (Memo& m : h->memos)
        if (m.desc && m.desc->engineRef == &m) {
            m.desc->engineRef = nullptr;
            m.desc->buffer = nullptr;
        }
    delete h;
}

} // namespace twl
