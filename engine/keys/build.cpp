/*
 * Fills key trees from the table's stored data records and parses the component list of a dynamic
 * index. A build walks the records in record-number order, turns them into key entries, gathers a
 * batch in memory, sorts it and inserts it into the key's tree. The mark in a stored key's
 * statistics carries progress between runs: 0 means complete, another value is the record number
 * from which the next build starts. An entry already present for the same record is passed over,
 * so a build that stopped midway can resume from its mark.
 */
#include "keys/build.h"

#include "keys/keys.h"
#include "records/table.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace twl {
namespace {

constexpr uint32_t kBatchBytes = 1000000;
constexpr uint32_t kCommitPages = 40;

struct Pending {
    std::string key, data;
    uint32_t recno;
};

// The data records of the table from record number `from` on, in order.
class RecordWalk {
public:
    // The search returns the entry strictly after at_, so starting from `from` - 1 makes record
    // `from` the first candidate.
    RecordWalk(TableHandle& h, uint32_t from) : h_(h), prefix_(kindPrefix(h.tableId, TR_DATA)) {
        at_ = prefix_ + recNoBytes(from ? from - 1 : 0);
    }
    bool next(uint32_t* recno, Entry* e) {
        // A data key is 4 bytes of table id, the kind byte and 4 bytes of record number, hence the
        // 9 here and the substr(5) below.
        if (!h_.file->next(at_, e) || e->keyLen != 9 || !sameKind(e->key(), prefix_)) return false;
        at_ = std::string(e->key());
        *recno = recNoFrom(e->key().substr(5));
        return true;
    }

private:
    TableHandle& h_;
    std::string prefix_, at_;
};

bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(uint8_t(a[i])) != std::toupper(uint8_t(b[i]))) return false;
    return true;
}

} // namespace

// Collects into a local list and moves it into the key at the end, so a refused text leaves the
// old components in place.
Status setDynamicComponents(TableHandle& h, Key& k, std::string_view text) {
    std::vector<KeyComp> comps;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find(',', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view item = text.substr(at, end - at);
        at = end + 1;
        while (!item.empty() && item.front() == ' ')
            item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ')
            item.remove_suffix(1);
        bool desc = false;
        if (!item.empty() && (item.front() == '+' || item.front() == '-')) {
            desc = item.front() == '-';
            item.remove_prefix(1);
            while (!item.empty() && item.front() == ' ')
                item.remove_prefix(1);
        }
        if (item.empty()) {
            // A trailing comma is accepted once there is a component: "A," ends here with one,
            // while "A,,B" and an empty text are refused.
            if (end == text.size() && !comps.empty()) break;
            return TWL_ENOFIELD;
        }
        const Field* f = nullptr;
        for (const Field& cand : h.fields)
            if (equalNoCase(cand.name, item)) {
                f = &cand;
                break;
            }
        if (!f) return TWL_ENOFIELD;
        if (f->elements > 1) return TWL_EBADSTREAM;
        comps.push_back({f->index, uint16_t(desc)});
        if (end == text.size()) break;
    }
    k.comps = std::move(comps);
    return {};
}

Status buildKey(TableHandle& h, Key& k, const char* filter) {
    Stats st;
    uint32_t from;
    if (k.dynamic()) {
        k.dyn = std::make_unique<MemTree>();
        k.dynCount = 0;
        st = {};
        from = 1;
    } else {
        // A build writes from its first batch to its last: it is the file's
        // writer throughout (its intermediate commits keep the lock), or it
        // waits for that as any writer does (32 when the wait expires).
        if (Status s = h.file->beginWrite(); !s) return s;
        readKeyStats(k, &st);
        if (st.mark == 0) return {};
        from = st.mark;
    }
    Tree& t = treeOf(k);
    const std::string prefix = kindPrefix(h.tableId, uint8_t(k.number));
    // Record changes merely lower a deferred key's mark and leave its entries alone, so entries at
    // or above the mark may hold outdated values.
    if (!k.dynamic() && (k.flags & KF_DEFERRED)) {
        // Entries at or above the mark are rebuilt; the others are counted.
        st.count = 0;
        std::string at = prefix;
        Entry e;
        while (t.next(at, &e) && sameKind(e.key(), prefix)) {
            at = std::string(e.key());
            if (entryRecNo(e) >= from)
                t.erase(at);
            else
                ++st.count;
        }
    }
    uint32_t compBytes = 0;
    for (const KeyComp& c : k.comps)
        compBytes += h.fields[c.field].size;
    // The 36 is added to the component bytes of each record: with 14 component bytes a batch is
    // 1000000 / 50 = 20000 records. The max keeps the loop below from running with a batch of 0.
    const uint32_t batch = std::max<uint32_t>(1, kBatchBytes / (compBytes + 36));
    const TwlHost& hs = host();
    uint32_t lowestDup = 0;
    RecordWalk walk(h, from);
    std::vector<Pending> pending;
    bool more = true;
    while (more) {
        pending.clear();
        uint32_t batchStart = 0;
        uint32_t recno;
        Entry e;
        while (pending.size() < batch) {
            if (!walk.next(&recno, &e)) {
                more = false;
                break;
            }
            if (!batchStart) batchStart = recno;
            // keyEntry reads the application form from h.record, so a build overwrites what the
            // caller had in that buffer.
            toApp(h, e.data(), h.record);
            if (filter) {
                const int pass = hs.evalFilter ? hs.evalFilter(hs.ctx, h.fb, filter) : -1;
                if (pass < 0) return TWL_EUNSUPPORTED;
                if (pass == 0) continue;
            }
            Pending p;
            p.recno = recno;
            if (keyEntry(k, h.record, recno, &p.key, &p.data)) pending.push_back(std::move(p));
        }
        // Equal keys end up side by side, so a duplicate within the batch shows by comparing with
        // the previous element, without a tree search.
        std::sort(pending.begin(), pending.end(),
                  [](const Pending& a, const Pending& b) { return a.key < b.key; });
        for (size_t i = 0; i < pending.size(); ++i) {
            const Pending& p = pending[i];
            Entry found;
            const bool present = (i > 0 && pending[i - 1].key == p.key) || t.exact(p.key, &found);
            if (present) {
                const uint32_t other = (i > 0 && pending[i - 1].key == p.key) ? pending[i - 1].recno
                                                                              : entryRecNo(found);
                // An entry with this record's own number is left from an earlier run and is no
                // duplicate; it is not counted again either.
                if (other != p.recno && (!lowestDup || p.recno < lowestDup)) lowestDup = p.recno;
                continue;
            }
            t.insert(p.key, p.data);
            ++st.count;
            if (!k.dynamic() && h.file->dirtyPages() >= kCommitPages) {
                // Inside a batch the inserts follow key order, so no single record number
                // separates done from undone. The committed mark therefore goes back to the
                // batch's first record, or to an earlier duplicate: with a batch from 20001 and a
                // duplicate at 150 it is 150.
                Stats mid = st;
                mid.mark = batchStart;
                if (lowestDup && lowestDup < mid.mark) mid.mark = lowestDup;
                writeKeyStats(k, mid);
                // A failed commit loses this batch's entries: stop here, so that
                // nothing later can mark the key complete.
                if (Status s = h.file->commitKeepingAccess(); !s) return s;
            }
        }
    }
    // Without duplicates this stores 0, complete; otherwise the next build starts again at the
    // lowest record left out.
    st.mark = lowestDup;
    writeKeyStats(k, st);
    if (k.dynamic()) k.dynBuilt = true;
    if (h.file->dirtyPages() > 0)
        if (Status s = h.file->commitKeepingAccess(); !s) return s;
    return lowestDup ? Status(TWL_EDUPKEY) : Status();
}

Status rebuildKeysFully(TableHandle& h) {
    Status first;
    if (Status s = h.file->beginWrite(); !s) return s;
    for (Key& k : h.keys) {
        if (k.dynamic() || k.comps.empty()) continue;
        const std::string prefix = kindPrefix(h.tableId, uint8_t(k.number));
        std::string at = prefix;
        Entry e;
        while (h.file->next(at, &e) && sameKind(e.key(), prefix)) {
            at = std::string(e.key());
            h.file->erase(at);
        }
        // Mark 1 makes buildKey start at the first record; with 0 it would return at once. It is
        // set before the commit below, so dropped entries never reach the disk under a mark that
        // says complete.
        writeKeyStats(k, {0, 1});
        if (h.file->dirtyPages() >= kCommitPages)
            if (Status s = h.file->commitKeepingAccess(); !s) return s;
        Status s = buildKey(h, k);
        if (s.code == TWL_EDUPKEY) {
            // A Status tests true while it is ok, so this keeps the first duplicate error and the
            // remaining keys still get built.
            if (first) first = s;
            continue;
        }
        if (!s) return s;
    }
    return first;
}

Status buildAllKeys(TableHandle& h) {
    Status first;
    for (Key& k : h.keys) {
        // Keys that are already complete need no test here: buildKey returns early on their mark
        // of 0.
        if ((k.flags & KF_DEFERRED) || k.dynamic() || k.comps.empty()) continue;
        Status s = buildKey(h, k);
        if (s.code == TWL_EDUPKEY) {
            if (first) first = s;
            continue;
        }
        if (!s) return s;
    }
    return first;
}

} // namespace twl
