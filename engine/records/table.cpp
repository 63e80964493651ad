// Table definitions, table name records and the table operations.
#include "sharing/tableops.h"
#include "records/table.h"

#include "records/names.h"

#include <algorithm>
#include <cstring>

namespace twl {
namespace {

void w8(std::string& s, unsigned v) {
    s.push_back(char(v));
}
// Stores the low byte first: 0x0102 goes out as 02 01. Bits above the sixteenth are dropped, so
// callers must pass values up to 65535.
void w16(std::string& s, unsigned v) {
    s.push_back(char(v));
    s.push_back(char(v >> 8));
}
// Empty text takes two zero bytes because Reader::text reads one more byte after an empty string.
// With a single zero, it would swallow the first byte of the next item and shift the rest of the
// stream.
void wText(std::string& s, const std::string& t) {
    if (t.empty()) {
        w8(s, 0);
        w8(s, 0);
        return;
    }
    s += t;
    w8(s, 0);
}

// Reads the stream that the w functions write. Once a read runs past the end, ok stays false, so a
// caller can decode several items in a row and test ok once before using them.
struct Reader {
    std::string_view s;
    size_t at = 0;
    bool ok = true;
    unsigned r8() {
        if (at + 1 > s.size()) return ok = false, 0;
        return uint8_t(s[at++]);
    }
    unsigned r16() {
        // The two declarators are evaluated left to right, so the low byte is read first: 34 12
        // gives 0x1234. Both reads as arguments of one call would have no fixed order.
        const unsigned lo = r8(), hi = r8();
        return lo | hi << 8;
    }
    std::string text() {
        // The terminator must lie within the stream; text that runs to the end without one counts
        // as a failed read and leaves the position where it was.
        const size_t z = s.find('\0', at);
        if (z == std::string_view::npos) return ok = false, std::string();
        std::string t(s.substr(at, z - at));
        at = z + 1;
        if (t.empty()) r8(); // empty (0 0) or absent (0 1)
        return t;
    }
};

constexpr size_t kDefChunk = 512;

// The chunk number is stored low byte first, so chunks beyond 255 do not sort in number order in
// the tree. Readers therefore look up each number exactly instead of walking the prefix.
std::string defKey(uint32_t tid, unsigned chunk) {
    std::string k = kindPrefix(tid, TR_DEFINITION);
    w16(k, chunk);
    return k;
}

// The kind byte comes first here, whereas a table's own records start with the four bytes of its
// id. That keeps the name records together and out of reach of deleteTableRecords.
std::string nameKey(const std::string& name) {
    return std::string(1, char(TR_TABLENAME)) + name;
}

// Needs h.file and h.tableId set. A definition of 1200 bytes becomes chunks 0, 1 and 2 of 512, 512
// and 176 bytes. Old chunks are not removed here: the callers write under a new id or delete the
// table's records first.
void writeDefinitionChunks(TableHandle& h) {
    const std::string def = writeDefinition(h);
    unsigned chunk = 0;
    for (size_t at = 0; at < def.size(); at += kDefChunk, ++chunk)
        h.file->insert(defKey(h.tableId, chunk), std::string_view(def).substr(at, kDefChunk));
}

// Writes one statistics record for the data and one for each key, with the key's number as its
// subject. tableOpen refuses a table whose data statistics cannot be read, so this must go with
// every new or emptied table.
void writeFreshStats(TableHandle& h) {
    writeStats(h, TR_DATA, {});
    for (Key& k : h.keys)
        writeStats(h, uint8_t(k.number), {});
}

// An overlay is left out because the bytes it shares with another field would otherwise go through
// the conversion table twice.
bool textField(const Field& f) {
    return f.isText() && !f.overlay;
}

// Converts the text fields of `rec` in place through `table`.
void convertText(const TableHandle& h, uint8_t* rec, const uint8_t* table) {
    for (const Field& f : h.fields) {
        if (!textField(f)) continue;
        // f.size covers the whole array: 30 bytes with 3 elements gives elements of 10 bytes at
        // offsets 0, 10 and 20 from the field's start.
        const unsigned esize = f.elements ? f.size / f.elements : f.size;
        for (unsigned e = 0; e < f.elements; ++e) {
            uint8_t* p = rec + f.offset + e * esize;
            if (f.type == TWL_T_STRING) {
                // A string has neither terminator nor length byte, so its whole width is
                // converted, padding included.
                for (unsigned i = 0; i < esize; ++i)
                    p[i] = table[p[i]];
            } else if (f.type == TWL_T_CSTRING) {
                // Conversion ends at the terminator; whatever lies behind it stays as it was. Text
                // that fills the element without a terminator ends at the element's size.
                for (unsigned i = 0; i < esize && p[i]; ++i)
                    p[i] = table[p[i]];
            } else if (esize) {
                // The first byte holds the length and is not converted itself. It is capped so
                // that a wrong length cannot reach the next element: 200 in an element of 21 bytes
                // converts 20.
                const unsigned len = std::min<unsigned>(p[0], esize - 1);
                for (unsigned i = 1; i <= len; ++i)
                    p[i] = table[p[i]];
            }
        }
    }
}

} // namespace

// The order and widths written here are the file format: parseDefinition must read the same items
// in the same order, and a change to one needs the same change in the other. The five leading
// numbers let the reader size its loops before it meets the first field.
std::string writeDefinition(const TableHandle& h) {
    std::string s;
    bool blob = false;
    for (const Memo& m : h.memos)
        blob = blob || m.isBlob();
    // The version follows from the memos: 2 as soon as one is a blob, otherwise 1. sameDefinition
    // works it out by the same rule.
    w16(s, blob ? 2 : 1);
    w16(s, h.recordLength);
    w16(s, unsigned(h.fields.size()));
    w16(s, unsigned(h.memos.size()));
    w16(s, unsigned(h.keys.size()));
    for (const Field& f : h.fields) {
        w8(s, f.type);
        w16(s, f.offset);
        wText(s, f.name);
        w16(s, f.elements);
        w16(s, f.size);
        w16(s, f.overlay);
        w16(s, f.index);
        // The items from here on depend on the type. The reader can make the same choice because
        // the type was the field's first byte.
        if (f.isText()) {
            w16(s, f.strSize);
            wText(s, f.picture);
        } else if (f.type == TWL_T_DECIMAL || f.type == 11) {
            w8(s, f.decSize);
            w8(s, f.decPlaces);
        }
    }
    for (const Memo& m : h.memos) {
        wText(s, m.name);
        wText(s, m.name2);
        w16(s, m.size);
        w16(s, m.attrs);
    }
    for (const Key& k : h.keys) {
        wText(s, k.name);
        wText(s, k.name2);
        // A dynamic index keeps its declared (empty) component list on file.
        const bool dyn = k.dynamic();
        w8(s, k.flags);
        w16(s, dyn ? 0 : unsigned(k.comps.size()));
        if (!dyn)
            for (const KeyComp& c : k.comps) {
                w16(s, c.field);
                w16(s, c.descending);
            }
    }
    return s;
}

// Decodes into *d as it goes, so after a failure *d holds the part read before the fault and must
// not be used. Bytes left over behind the last key are not looked at.
bool parseDefinition(std::string_view s, Definition* d, std::string* why) {
    Reader r{s};
    *d = {};
    auto bad = [&](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    d->version = uint16_t(r.r16());
    d->recordLength = uint16_t(r.r16());
    const unsigned nf = r.r16(), nm = r.r16(), nk = r.r16();
    if (!r.ok) return bad("it ends within its counts");
    // A memo's number takes a single byte in the key of its chunks, so larger counts could not be
    // addressed.
    if (nm > 255) return bad(std::to_string(nm) + " memos");
    // A key's number serves as the one-byte kind in the tree keys of its entries, so the count has
    // to stay within a byte.
    if (nk > 240) return bad(std::to_string(nk) + " keys");
    // Testing r.ok in the loop ends it at the first short read; otherwise a wrong count of 65535
    // would go on adding empty fields.
    for (unsigned i = 0; i < nf && r.ok; ++i) {
        Field f;
        f.type = uint8_t(r.r8());
        f.offset = uint16_t(r.r16());
        f.name = r.text();
        f.elements = uint16_t(r.r16());
        f.size = uint16_t(r.r16());
        f.overlay = uint16_t(r.r16());
        f.index = uint16_t(r.r16());
        if (f.isText()) {
            f.strSize = uint16_t(r.r16());
            f.picture = r.text();
        } else if (f.type == TWL_T_DECIMAL || f.type == 11) {
            f.decSize = uint8_t(r.r8());
            f.decPlaces = uint8_t(r.r8());
        }
        // Leaves before the range test, so that a field cut short is reported as an early end and
        // not as one outside the record, which its zero values would suggest.
        if (!r.ok) break;
        // The sum is taken in 32 bits: offset 65000 with size 1000 gives 66000 and is refused,
        // where 16 bits would give 464 and pass. Zero elements are refused because convertText,
        // for one, splits a field's size by that number.
        if (uint32_t(f.offset) + f.size > d->recordLength || f.elements == 0)
            return bad("field " + f.name + " lies outside the record");
        d->fields.push_back(std::move(f));
    }
    for (unsigned i = 0; i < nm && r.ok; ++i) {
        Definition::MemoDef m;
        m.name = r.text();
        m.name2 = r.text();
        m.size = uint16_t(r.r16());
        m.attrs = uint16_t(r.r16());
        // What Create refuses is damage when read back.
        if (r.ok && !(m.attrs & TWL_MEMO_BLOB) && (m.size == 0 || m.size > kMaxMemo))
            return bad("memo " + m.name + " has a size of " + std::to_string(m.size));
        d->memos.push_back(std::move(m));
    }
    for (unsigned i = 0; i < nk && r.ok; ++i) {
        Definition::KeyDef k;
        k.name = r.text();
        k.name2 = r.text();
        k.flags = uint8_t(r.r8());
        const unsigned nc = r.r16();
        for (unsigned c = 0; c < nc && r.ok; ++c) {
            KeyComp kc;
            kc.field = uint16_t(r.r16());
            kc.descending = uint16_t(r.r16());
            if (!r.ok) break;
            // The component names the field whose stored index it gives.
            size_t at = d->fields.size(), found = 0;
            // Runs over all fields instead of stopping at the first match, so that an index held
            // by two fields is noticed. With stored indexes 1, 2 and 3, a component naming 2 ends
            // with found 1 and at 1, the second field.
            for (size_t p = 0; p < d->fields.size(); ++p)
                if (d->fields[p].index == kc.field) {
                    if (!found++) at = p;
                }
            if (found != 1)
                return bad("key " + k.name + " names field index " + std::to_string(kc.field) +
                           (found ? ", which several fields have" : ", which no field has"));
            // From here on the component holds a position in fields, which is what sameDefinition
            // and the handle's keys work with.
            kc.field = uint16_t(at);
            k.comps.push_back(kc);
        }
        d->keys.push_back(std::move(k));
    }
    // Catches the short reads that ended one of the loops above without a message of their own.
    if (!r.ok) return bad("it ends early");
    return true;
}

// Compares in stored order, so the same fields, memos or keys in another order do not match.
// Attributes that only some types store are compared for those types alone, since the stream holds
// no value for the others.
bool sameDefinition(const Definition& d, const TableHandle& h) {
    bool blob = false;
    for (const Memo& m : h.memos)
        blob = blob || m.isBlob();
    if (d.version != (blob ? 2 : 1) || d.recordLength != h.recordLength) return false;
    if (d.fields.size() != h.fields.size() || d.memos.size() != h.memos.size() ||
        d.keys.size() != h.keys.size())
        return false;
    for (size_t i = 0; i < d.fields.size(); ++i) {
        const Field &a = d.fields[i], &b = h.fields[i];
        if (a.type != b.type || a.offset != b.offset || a.elements != b.elements ||
            a.size != b.size || a.overlay != b.overlay || a.index != b.index)
            return false;
        if (a.isText() && (a.strSize != b.strSize || a.picture != b.picture)) return false;
        if ((a.type == TWL_T_DECIMAL || a.type == 11) &&
            (a.decSize != b.decSize || a.decPlaces != b.decPlaces))
            return false;
    }
    for (size_t i = 0; i < d.memos.size(); ++i)
        if (d.memos[i].size != h.memos[i].size || d.memos[i].attrs != h.memos[i].attrs)
            return false;
    for (size_t i = 0; i < d.keys.size(); ++i) {
        const Key& k = h.keys[i];
        // The flag is masked on both sides, so a handle may differ in it from the file and still
        // open the table.
        if ((d.keys[i].flags & ~KF_10) != (k.flags & ~KF_10)) return false;
        // A dynamic key was stored without components, so its stored list must be empty whatever
        // the handle holds at the moment.
        const size_t nc = k.dynamic() ? 0 : k.comps.size();
        if (d.keys[i].comps.size() != nc) return false;
        for (size_t c = 0; c < nc; ++c)
            if (d.keys[i].comps[c].field != k.comps[c].field ||
                d.keys[i].comps[c].descending != k.comps[c].descending)
                return false;
    }
    return true;
}

// Joins the chunks from number 0 up to the first one missing; without chunk 0 the result is false
// and *out is untouched. The bound matters because the key holds 16 bits of the number: 65536
// would look up chunk 0 again.
bool readDefinition(Tree& t, uint32_t tid, Definition* out) {
    std::string def;
    Entry e;
    for (unsigned chunk = 0; chunk < 65536 && t.exact(defKey(tid, chunk), &e); ++chunk)
        def += e.data();
    return !def.empty() && parseDefinition(def, out);
}

// The handle lives on the heap because each key points back to it, and h.record points into
// out->record. Moving the OwnedHandle keeps both pointers good; resizing out->record afterwards
// would not.
void handleFromDefinition(const Definition& d, OwnedHandle* out) {
    out->h = std::make_unique<TableHandle>();
    TableHandle& h = *out->h;
    out->record.assign(d.recordLength, 0);
    h.record = out->record.data();
    h.recordLength = d.recordLength;
    h.fields = d.fields;
    h.keys.resize(d.keys.size());
    for (size_t i = 0; i < d.keys.size(); ++i) {
        Key& k = h.keys[i];
        k.table = &h;
        k.name = d.keys[i].name;
        k.name2 = d.keys[i].name2;
        k.flags = d.keys[i].flags;
        k.comps = d.keys[i].comps;
        // The number is the key's place in the definition. Entries and statistics in the tree are
        // found by it, so the order of the keys must be kept.
        k.number = uint16_t(i);
    }
    h.memos.resize(d.memos.size());
    for (size_t i = 0; i < d.memos.size(); ++i) {
        Memo& m = h.memos[i];
        m.name = d.memos[i].name;
        m.name2 = d.memos[i].name2;
        m.size = d.memos[i].size;
        m.attrs = d.memos[i].attrs;
        m.buffer.assign(m.size, ' ');
    }
    h.lastRead.assign(h.recordLength, 0);
    h.scratch.assign(h.recordLength, 0);
}

// Returns 0 both for an unknown name and for a name record too short to hold an id, so 0 cannot
// serve as the id of a table.
uint32_t findTable(Tree& t, const std::string& name) {
    Entry e;
    if (!t.exact(nameKey(name), &e) || e.data().size() < 4) return 0;
    return recNoFrom(e.data());
}

// Steps from name record to name record and looks up just the last data record of each table. That
// is enough because record numbers sort by value within a table's data prefix. Tables without a
// name record are not seen.
uint32_t highestNumberInUse(Tree& t) {
    uint32_t high = 0;
    std::string at(1, char(TR_TABLENAME));
    Entry e;
    while (t.next(at, &e) && !e.key().empty() && uint8_t(e.key()[0]) == TR_TABLENAME) {
        at = std::string(e.key());
        const uint32_t tid = recNoFrom(e.data());
        high = std::max(high, tid);
        // The last entry below the next kind is the table's last data record, provided it has the
        // data prefix and a full key of 9 bytes: 4 of table id, 1 of kind, 4 of record number.
        Entry last;
        if (t.prev(kindPrefix(tid, TR_DATA + 1), &last) && last.keyLen == 9 &&
            sameKind(last.key(), kindPrefix(tid, TR_DATA)))
            high = std::max(high, recNoFrom(last.key().substr(5)));
    }
    return high;
}

// Raises the header's number when it lies too low and does not lower it. With 120 in the header
// and 500 in use, the header is set to 500 first, so the number issued is above 500.
Status issueNumberAbove(StoreFile& f, uint32_t inUse, uint32_t* out) {
    if (f.lastIssued() < inUse) f.setLastIssued(inUse);
    return f.issueNumber(out);
}

// Takes the definition, statistics, key entries, data and memos alike, as they share the id
// prefix. The name record stays and is the caller's concern. The search goes on from a copy of the
// erased key, which need not exist any more.
void deleteTableRecords(Tree& t, uint32_t tid) {
    const std::string prefix = recNoBytes(tid);
    std::string at = prefix;
    Entry e;
    while (t.next(at, &e) && e.key().substr(0, 4) == prefix) {
        at = std::string(e.key());
        t.erase(at);
    }
}

// Converts the copy in *out, so the application's buffer keeps its own character set. app must
// hold h.recordLength bytes.
void toStored(const TableHandle& h, const uint8_t* app, std::string* out) {
    out->assign(reinterpret_cast<const char*>(app), h.recordLength);
    if (h.oem()) convertText(h, reinterpret_cast<uint8_t*>(out->data()), host().ansiToOem);
}

void toApp(const TableHandle& h, std::string_view stored, uint8_t* out) {
    // copy_n / fill_n: a record of length 0 may have no buffer at all.
    const size_t n = std::min<size_t>(stored.size(), h.recordLength);
    // A stored record shorter than the record length is filled up with zeros, a longer one is cut:
    // 90 stored bytes for a length of 100 leave 10 zeros. out must have room for h.recordLength
    // bytes.
    std::copy_n(stored.data(), n, out);
    std::fill_n(out + n, h.recordLength - n, uint8_t(0));
    if (h.oem()) convertText(h, out, host().oemToAnsi);
}

namespace {
testing::CreateStepHook g_createStep = nullptr;
void createStep(const TableHandle& h, const char* step) {
    if (g_createStep) g_createStep(h.fileName, step);
}
} // namespace

void testing::setCreateStepHook(CreateStepHook hook) {
    g_createStep = hook;
}

// Creates the table and leaves the handle closed; a tableOpen has to follow before records can be
// used. The old table's removal and the new one's records lie in one savepoint, so a failure
// brings the old table back.
Status tableCreate(TableHandle& h) {
    if (!(h.attributes & TWL_ATTR_CREATE)) return TWL_ENOCREATE;
    // Found missing by this handle, then created by another station
    // meanwhile (two stations that both found the file missing).
    const bool keepExisting = h.missingAtOpen;
    // The mark counts for this call alone and is used up even if a check below refuses the
    // definition.
    h.missingAtOpen = false;
    // What one page cannot hold is refused here, before anything is written.
    if (9u + h.recordLength > kMaxEntryBytes) return TWL_EBADDEF;
    // A text memo holds at least one byte (its buffer is never empty).
    for (const Memo& m : h.memos)
        if (!m.isBlob() && m.size == 0) return TWL_EBADDEF;
    for (const Key& k : h.keys) {
        // The limit is 15076 / 4 = 3769 bytes. With the 13 counted here, the component fields may
        // add up to 3756 bytes; one more is refused.
        uint32_t len = 5 + 8;
        for (const KeyComp& c : k.comps)
            len += h.fields[c.field].size;
        if (len > kMaxEntryBytes / 4) return TWL_EBADDEF; // index pages repeat key parts
    }
    std::string path;
    if (Status s = fullPathOf(h.fileName, &path); !s) return s;
    createStep(h, "begin");
    StoreFile* f = nullptr;
    // The physical file is created exclusively (an existing one is opened).
    if (Status s =
            openStoreFile(path, TWL_ACCESS_READWRITE | TWL_SHARE_DENY_NONE | 0x100, h.password, &f);
        !s)
        return s;
    createStep(h, "file");
    h.file = f;
    // The lookup of the name and the issue of the id come after this, so both see the file as it
    // stands while other writers are kept out.
    Status s = f->beginWrite();
    if (s) {
        createStep(h, "locked");
        f->beginSavepoint();
        if (const uint32_t old = findTable(*f, h.tableName)) {
            // Another station created it since this one found it missing, or
            // has the file open and may be filling this very table: it is not
            // replaced under them (52).
            if (keepExisting || share::fileOpenElsewhere(f)) {
                s = TWL_EISOPEN;
            } else {
                // The name record does not start with the table id, so it has to be erased
                // separately from the table's other records.
                f->erase(nameKey(h.tableName));
                deleteTableRecords(*f, old);
            }
        }
        uint32_t tid = 0;
        if (s) s = issueNumberAbove(*f, highestNumberInUse(*f), &tid);
        // A damaged header may also lie below the id of records left without
        // a name: an id that any TreeRecord starts with is passed over.
        for (Entry e; s && f->next(recNoBytes(tid), &e) && e.key().substr(0, 4) == recNoBytes(tid);)
            s = f->issueNumber(&tid);
        if (s) {
            // Must come before the two writers below, which build their keys from h.tableId.
            h.tableId = tid;
            f->insert(nameKey(h.tableName), recNoBytes(tid));
            writeDefinitionChunks(h);
            writeFreshStats(h);
            s = f->commit();
        }
        if (s)
            f->releaseSavepoint();
        else
            f->rollbackSavepoint();
    }
    // Reached on success and failure alike, so the reference from openStoreFile is given back
    // exactly once.
    releaseStoreFile(f);
    h.file = nullptr;
    h.tableId = 0;
    createStep(h, "end");
    return s;
}

// Checks the file, the name, the definition, the data statistics and then the keys, and the first
// failure decides the status. The position and flags of the handle are set only after all of these
// have passed.
Status tableOpen(TableHandle& h, uint16_t mode, bool forBuild) {
    if (h.fileName.empty()) return TWL_EBADNAME;
    std::string path;
    if (Status s = fullPathOf(h.fileName, &path); !s) return s;
    StoreFile* f = nullptr;
    // Only the low byte of the mode goes to the file; the whole mode is kept in h.accessMode.
    if (Status s = openStoreFile(path, mode & 0xFF, h.password, &f); !s) return s;
    Status s;
    const uint32_t tid = findTable(*f, h.tableName);
    Definition def;
    Stats st;
    if (!tid) {
        s = TWL_ENOTFOUND;
    } else if (!readDefinition(*f, tid, &def) || !sameDefinition(def, h)) {
        s = TWL_EBADDEF;
    } else {
        // readStats works through the handle, so file and id are set before the checks are
        // complete and taken back below when one fails.
        h.file = f;
        h.tableId = tid;
        if (!readStats(h, TR_DATA, &st)) s = TWL_ENOTFOUND;
        for (Key& k : h.keys) {
            // An earlier error is kept by skipping the remaining keys. Dynamic, deferred and
            // component-less keys do not hinder opening.
            if (!s || forBuild || k.dynamic() || (k.flags & KF_DEFERRED) || k.comps.empty())
                continue;
            Stats ks;
            readStats(h, uint8_t(k.number), &ks);
            // A mark other than 0 means that the key may lack entries for records from that number
            // on, so ordinary use is refused until it has been built.
            if (ks.mark != 0) s = TWL_EREBUILD;
        }
    }
    if (!s) {
        releaseStoreFile(f);
        h.file = nullptr;
        h.tableId = 0;
        return s;
    }
    h.fullPath = path;
    h.accessMode = mode;
    h.flags = TF_OPEN;
    h.currentRecNo = 0;
    h.posKind = POS_RECORD;
    h.posKey = h.posKeyUsed = nullptr;
    h.posEntry.clear();
    Entry last;
    const std::string dataPrefix = kindPrefix(tid, TR_DATA);
    std::string lastKey;
    // Finds the table's last data record, or leaves lastKey empty for a table without records. The
    // same key serves the hint for Add and the number check below.
    if (f->prev(kindPrefix(tid, TR_DATA + 1), &last) && sameKind(last.key(), dataPrefix))
        lastKey = std::string(last.key());
    h.addHint = f->makeHint(lastKey);
    // Only a damaged header lies below a number in use: then every table's
    // numbers are looked at, so that Add issues above all of them.
    const uint32_t lastRecNo =
        lastKey.size() == 9 ? recNoFrom(std::string_view(lastKey).substr(5)) : 0;
    h.numbersInUse = std::max(tid, lastRecNo);
    // The scan over all tables is made only if the header lies below what this table shows: a
    // header of 80 against record 300 starts it, one of 300 does not.
    if (f->lastIssued() < h.numbersInUse) h.numbersInUse = highestNumberInUse(*f);
    return {};
}

// Also works on a handle without a file and then returns the default status. A failed commit is
// reported, but the handle ends up closed all the same.
Status tableClose(TableHandle& h) {
    Status s;
    share::releaseAllOf(h);
    // The hint was made by h.file, so it goes before the file is released.
    h.addHint.reset();
    if (h.file) {
        // The last release of the file trims it to its committed end (only as
        // a writer, after recovery, never below a pending area).
        s = h.file->commit();
        releaseStoreFile(h.file);
    }
    h.file = nullptr;
    h.flags = 0;
    h.currentRecNo = 0;
    // Dynamic indexes exist only in memory and have to be built anew after the next open.
    for (Key& k : h.keys) {
        k.dyn.reset();
        k.dynCount = 0;
        k.dynBuilt = false;
    }
    for (Memo& m : h.memos)
        m.blob.clear();
    return s;
}

// Keeps the table's id and name record. Deleting by id removes the definition and statistics too,
// so both are written again at once. Needs an open table; the change is not committed here.
Status tableEmpty(TableHandle& h) {
    if (Status s = h.file->beginWrite(); !s) return s;
    deleteTableRecords(*h.file, h.tableId);
    writeDefinitionChunks(h);
    writeFreshStats(h);
    for (Key& k : h.keys)
        if (k.dynamic()) {
            // The index counts as built still, now with no entries, which matches the empty table.
            if (k.dyn) k.dyn->clear();
            k.dynCount = 0;
        }
    // The former hint may name a record that has just been deleted, so a new one is made from an
    // empty key.
    h.addHint = h.file->makeHint({});
    h.currentRecNo = 0;
    return {};
}

// Takes the stored count and does not walk the records, so it is only as right as the statistics;
// checkTables compares the two.
uint32_t tableRecordCount(TableHandle& h) {
    Stats st;
    readStats(h, TR_DATA, &st);
    return st.count;
}

} // namespace twl
