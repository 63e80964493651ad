// Positioning. A position is a kind, the key it uses and a search entry (a key
// part); a step searches from the search entry and, on success, the search
// entry becomes the entry found and the kind continues as record (0) or key (1)
// order.
#include "keys/position.h"

#include "keys/keys.h"
#include "records/table.h"

namespace twl {
namespace {

// The result of one step, kept apart from the handle. posRead and posSkip copy kind and search
// into the handle only on success, while posAtEnd throws the result away, so a failed or trial
// step does not move the position.
struct Step {
    uint32_t recno = 0;
    Entry data;
    std::string search;
    uint16_t kind = POS_RECORD;
};

// A data key is 9 bytes long: 5 bytes of prefix, then the 4-byte record number that recStep reads
// with substr(5).
bool isData(const TableHandle& h, const Entry& e) {
    return e.keyLen == 9 && sameKind(e.key(), kindPrefix(h.tableId, TR_DATA));
}

// Record order: the data record after / before `from` (a key part).
bool recStep(TableHandle& h, const std::string& from, int dir, Step* out) {
    Entry e;
    const bool found = dir > 0 ? h.file->next(from, &e) : h.file->prev(from, &e);
    // The neighbouring entry may belong to another kind or table, which means this table's records
    // have ended.
    if (!found || !isData(h, e)) return false;
    // Number and search entry are taken from e before it is moved into out->data.
    out->recno = recNoFrom(e.key().substr(5));
    out->search = std::string(e.key());
    out->data = std::move(e);
    out->kind = POS_RECORD;
    return true;
}

bool recExact(TableHandle& h, uint32_t recno, Step* out) {
    Entry e;
    const std::string k = dataKey(h.tableId, recno);
    if (!h.file->exact(k, &e)) return false;
    out->recno = recno;
    out->search = k;
    out->data = std::move(e);
    out->kind = POS_RECORD;
    return true;
}

// Resolves a key entry to its data record; false when the record is missing.
bool resolve(TableHandle& h, const Entry& ke, Step* out) {
    const uint32_t recno = entryRecNo(ke);
    Entry d;
    if (!h.file->exact(dataKey(h.tableId, recno), &d)) return false;
    out->recno = recno;
    out->data = std::move(d);
    // The search entry is the key's own entry, not the data key, so the following step continues
    // in key order.
    out->search = std::string(ke.key());
    out->kind = POS_KEY;
    return true;
}

// Key order: the entry of `k` after / before `from` whose record exists
// (entries whose data record is missing are passed over).
bool keyStep(TableHandle& h, Key& k, std::string from, int dir, Step* out) {
    Tree& t = treeOf(k);
    const std::string prefix = kindPrefix(h.tableId, uint8_t(k.number));
    Entry e;
    // Passes over at most 1 << 20 (1048576) entries without a record, then reports that nothing
    // was found.
    for (int guard = 0; guard < 1 << 20; ++guard) {
        const bool found = dir > 0 ? t.next(from, &e) : t.prev(from, &e);
        // Leaving the prefix of this table and key number ends the walk.
        if (!found || !sameKind(e.key(), prefix)) return false;
        if (resolve(h, e, out)) return true;
        from = std::string(e.key());
    }
    return false;
}

// False both when the entry is absent and when its data record is, so callers can fall back to
// keyStep in either case.
bool keyExact(TableHandle& h, Key& k, const std::string& keyPart, Step* out) {
    Entry e;
    if (!treeOf(k).exact(keyPart, &e)) return false;
    return resolve(h, e, out);
}

std::string keyPrefix(const TableHandle& h, const Key& k) {
    return kindPrefix(h.tableId, uint8_t(k.number));
}

// Encodes the value from the fields now in h.record, so callers must have filled those first.
std::string valuePart(TableHandle& h, Key& k) {
    return keyPrefix(h, k) + encodeKeyValue(k, h.record);
}

// Kinds 4 and 7: the entry with the value (exact for a unique key), else the
// next / previous one.
bool valueStep(TableHandle& h, Key& k, int dir, Step* out) {
    const std::string& v = h.posEntry;
    if (!k.dup() && keyExact(h, k, v, out)) return true;
    std::string from = v;
    // Entries of a key with duplicates end in the record number. Four zero bytes therefore start
    // before the entries of this value and four 0xFF bytes after them. With records 3 and 7 under
    // one value, forward finds 3 and backward finds 7.
    if (k.dup()) from += dir > 0 ? std::string(4, '\0') : std::string(4, '\xFF');
    if (!k.dup() && dir > 0) {
        // next after the value itself finds the greater values
    }
    return keyStep(h, k, from, dir, out);
}

// Picks the search by the kind of position and fills out. It does not change the position itself,
// though POS_KEY_RECNO overwrites h.scratch.
bool findStep(TableHandle& h, int dir, Step* out) {
    Key* k = h.posKey;
    switch (h.posKind) {
    case POS_RECORD:
        return recStep(h, h.posEntry, dir, out);
    case POS_KEY:
        return k && keyStep(h, *k, h.posEntry, dir, out);
    case POS_FILESTART:
        // Going backward from the file start begins just past the data entries, so it yields the
        // last record.
        return dir > 0 ? recStep(h, kindPrefix(h.tableId, TR_DATA), 1, out)
                       : recStep(h, kindPrefix(h.tableId, TR_DATA + 1), -1, out);
    case POS_RECNO: {
        // The first step returns the chosen record itself if it exists, else its neighbour in the
        // direction of travel. With records 2 and 5 and number 3, forward gives 5 and backward
        // gives 2.
        if (recExact(h, recNoFrom(h.posEntry.substr(5)), out)) return true;
        if (recStep(h, h.posEntry, dir, out)) return true;
        // Beyond the last record, reading forward finds the last one.
        return dir > 0 && recStep(h, kindPrefix(h.tableId, TR_DATA + 1), -1, out);
    }
    case POS_VALUE_RECORD:
        if (!k || !valueStep(h, *k, dir, out)) return false;
        // The key only served to find the starting record. Replacing search and kind makes later
        // steps follow record order.
        out->search = dataKey(h.tableId, out->recno);
        out->kind = POS_RECORD;
        return true;
    case POS_KEYSTART:
        if (!k) return false;
        // As with the file start, going backward begins at the prefix of the next key number and
        // so finds this key's last entry.
        return dir > 0 ? keyStep(h, *k, keyPrefix(h, *k), 1, out)
                       : keyStep(h, *k, kindPrefix(h.tableId, uint8_t(k->number + 1)), -1, out);
    case POS_KEYVALUE_RECNO:
        if (!k) return false;
        return keyExact(h, *k, h.posEntry, out) || keyStep(h, *k, h.posEntry, dir, out);
    case POS_KEYVALUE:
        return k && valueStep(h, *k, dir, out);
    case POS_KEY_RECNO: {
        if (!k) return false;
        // For this kind posEntry holds a data key, set by posSetKeyRecordNumber, so the number
        // starts at byte 5.
        const uint32_t n = recNoFrom(h.posEntry.substr(5));
        if (recExact(h, n, out)) {
            toApp(h, out->data.data(), h.scratch.data());
            std::string kp, d;
            // The key part has to be worked out from the record, as only its number is known. If
            // keyEntry yields none, the same layout is built by hand, so later steps continue from
            // where such an entry would sort.
            if (!keyEntry(*k, h.scratch.data(), n, &kp, &d)) {
                kp = keyPrefix(h, *k) + encodeKeyValue(*k, h.scratch.data());
                if (k->dup()) kp += recNoBytes(n);
            }
            out->search = kp;
            out->kind = POS_KEY;
            return true;
        }
        // If the record is missing, the key's last entry is taken, whichever way the step goes.
        return keyStep(h, *k, kindPrefix(h.tableId, uint8_t(k->number + 1)), -1, out);
    }
    }
    return false;
}

void setPos(TableHandle& h, uint16_t kind, Key* k, std::string entry, bool keyOrder) {
    h.posKind = kind;
    h.posKey = k;
    // posKey may be set without key order: POS_VALUE_RECORD needs the key for its first step only,
    // and posKeyUsed is then null.
    h.posKeyUsed = keyOrder ? k : nullptr;
    h.posEntry = std::move(entry);
}

} // namespace

Status posSetFileStart(TableHandle& h) {
    setPos(h, POS_FILESTART, nullptr, {}, false);
    return {};
}

Status posSetRecordNumber(TableHandle& h, int32_t n) {
    if (n <= 0) return posSetFileStart(h);
    setPos(h, POS_RECNO, nullptr, dataKey(h.tableId, uint32_t(n)), false);
    return {};
}

Status posSetByKeyValueInRecordOrder(TableHandle& h, Key& k) {
    // The value is encoded now, so later changes to the record's fields do not move the position.
    setPos(h, POS_VALUE_RECORD, &k, valuePart(h, k), false);
    return {};
}

Status posSetKeyStart(TableHandle& h, Key& k) {
    setPos(h, POS_KEYSTART, &k, {}, true);
    return {};
}

Status posSetKeyValue(TableHandle& h, Key& k) {
    setPos(h, POS_KEYVALUE, &k, valuePart(h, k), true);
    return {};
}

Status posSetKeyRecordNumber(TableHandle& h, Key& k, int32_t n) {
    if (n <= 0) return posSetKeyStart(h, k);
    setPos(h, POS_KEY_RECNO, &k, dataKey(h.tableId, uint32_t(n)), true);
    return {};
}

Status posSetKeyValueRecordNumber(TableHandle& h, Key& k, int32_t n) {
    std::string e = valuePart(h, k);
    // A unique key has no record number in its key part, so n plays no role there.
    if (k.dup()) e += recNoBytes(uint32_t(n));
    setPos(h, POS_KEYVALUE_RECNO, &k, std::move(e), true);
    return {};
}

Status posSetFilePosition(TableHandle& h, std::string_view text) {
    std::string t(text.substr(0, 4));
    t.resize(4, '\0');
    const uint32_t n = recNoFrom(t);
    // A number of 0x80000000 or more would not fit int32_t; it becomes 0, which means the file
    // start.
    return posSetRecordNumber(h, n >= 0x80000000u ? 0 : int32_t(n));
}

Status posSetKeyPosition(TableHandle& h, Key& k, std::string_view text) {
    std::string t(text);
    if (t.size() < 4) t.resize(4, '\0');
    // The text has the record number first and the value after it, while a key part has them the
    // other way round. The text "NNNNvalue" becomes prefix + "value" + "NNNN" for a key with
    // duplicates.
    std::string e = keyPrefix(h, k) + t.substr(4);
    if (k.dup()) e += t.substr(0, 4);
    setPos(h, POS_KEYVALUE_RECNO, &k, std::move(e), true);
    return {};
}

Status posRead(TableHandle& h, int dir) {
    Step st;
    if (!findStep(h, dir, &st)) return TWL_ENORECORD;
    // The position advances before the record is loaded, and a failing loadRecord does not set it
    // back.
    h.posKind = st.kind;
    h.posEntry = std::move(st.search);
    return loadRecord(h, st.recno, st.data);
}

int32_t posSkip(TableHandle& h, int32_t n) {
    const int dir = n < 0 ? -1 : 1;
    int32_t moved = 0;
    for (int32_t i = 0; i < (n < 0 ? -n : n); ++i) {
        Step st;
        if (!findStep(h, dir, &st)) break;
        h.posKind = st.kind;
        h.posEntry = std::move(st.search);
        moved += dir;
    }
    // No record was loaded on the way, so none counts as current, even if no step was made.
    h.currentRecNo = 0;
    return moved;
}

bool posAtEnd(TableHandle& h, int dir) {
    Step st;
    return !findStep(h, dir, &st);
}

Status getByKey(TableHandle& h, Key& k) {
    const std::string v = valuePart(h, k);
    Tree& t = treeOf(k);
    Entry e;
    bool found;
    if (k.dup()) {
        // next starts after the given key, so this finds the lowest record number above 0 for the
        // value. The length test rejects a longer value that merely begins with v.
        found = t.next(v + std::string(4, '\0'), &e) && e.keyLen == v.size() + 4 &&
                e.key().substr(0, v.size()) == v;
        // Covers an entry with record number 0, which next has just skipped because it equals the
        // start key.
        if (!found && t.exact(v + std::string(4, '\0'), &e)) found = true;
    } else {
        found = t.exact(v, &e);
    }
    if (!found) return TWL_ENOTFOUNDREC;
    Step st;
    if (!resolve(h, e, &st)) return TWL_ENOTFOUNDREC;
    return loadRecord(h, st.recno, st.data);
}

Status getByKeyPosition(TableHandle& h, Key& k, std::string_view text) {
    std::string t(text);
    if (t.size() < 4) return TWL_ENOTFOUNDREC;
    std::string kp = keyPrefix(h, k) + t.substr(4);
    if (k.dup()) kp += t.substr(0, 4);
    Entry e;
    // With a unique key the value alone finds the entry, so the record number is compared too. A
    // value that now belongs to another record is reported as not found.
    if (!treeOf(k).exact(kp, &e) || entryRecNo(e) != recNoFrom(t)) return TWL_ENOTFOUNDREC;
    Step st;
    if (!resolve(h, e, &st)) return TWL_ENOTFOUNDREC;
    return loadRecord(h, st.recno, st.data);
}

Status getByFilePosition(TableHandle& h, std::string_view text) {
    std::string t(text.substr(0, 4));
    t.resize(4, '\0');
    return recordGetByNumber(h, recNoFrom(t));
}

std::string keyPosition(TableHandle& h, Key& k) {
    // Uses h.lastRead, not h.record as valuePart does. The result has the layout that
    // posSetKeyPosition and getByKeyPosition take apart.
    return recNoBytes(h.currentRecNo) + encodeKeyValue(k, h.lastRead.data());
}

} // namespace twl
