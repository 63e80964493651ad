// Statistics records and key maintenance on record changes.
#include "keys/keys.h"

#include <cstring>
#include <functional>

namespace twl {
namespace {

uint32_t rdLE(std::string_view s, size_t at) {
    if (s.size() < at + 4) return 0;
    const auto* p = reinterpret_cast<const uint8_t*>(s.data()) + at;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void wrLE(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s.push_back(char(v >> (8 * i)));
}

void putLE(char* at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        at[i] = char(v >> (8 * i));
}

// Read-modify-write of a key's statistics record in one search of the tree;
// `change` returns true when it changed the values. A missing record reads as
// zeros and is written when changed, as a separate read and write would.
void adjustKeyStats(Key& key, const std::function<bool(Stats&)>& change) {
    if (!key.dynamic()) {
        std::string k = kindPrefix(key.table->tableId, TR_STATS);
        k.push_back(char(uint8_t(key.number)));
        bool odd = false; // not 8 data bytes: rewritten whole below
        const bool found = key.table->file->edit(k, [&](char* d, size_t n) {
            if (n != 8) {
                odd = true;
                return false;
            }
            const std::string_view v(d, n);
            Stats st{rdLE(v, 0), rdLE(v, 4)};
            if (!change(st)) return false;
            putLE(d, st.count);
            putLE(d + 4, st.mark);
            return true;
        });
        if (found && !odd) return;
    }
    Stats st;
    readKeyStats(key, &st);
    if (change(st)) writeKeyStats(key, st);
}

// One key's step of maintenance; `oldRec`/`newRec` may be null.
Status maintainOne(Key& key, const uint8_t* oldRec, const uint8_t* newRec, uint32_t recno,
                   bool append) {
    std::string oldK, oldD, newK, newD;
    const bool hasOld = oldRec && keyEntry(key, oldRec, recno, &oldK, &oldD);
    const bool hasNew = newRec && keyEntry(key, newRec, recno, &newK, &newD);
    if ((key.flags & KF_DEFERRED) || append) {
        const bool changed = hasOld != hasNew || oldK != newK;
        if (changed)
            adjustKeyStats(key, [&](Stats& st) {
                if (st.mark != 0 && recno >= st.mark) return false;
                st.mark = recno;
                return true;
            });
        return {};
    }
    if (hasOld && hasNew && oldK == newK && oldD == newD) return {};
    Tree& t = treeOf(key);
    bool inserted = false, deleted = false;
    if (hasNew && key.dup()) {
        // The record number is part of the key: only this record's own entry
        // (left by a build) can be there already.
        inserted = t.insertIfAbsent(newK, newD);
    } else if (hasNew) {
        // One descent: the insert itself finds an entry that is there already,
        // and only then is it read (a duplicate, or our own from a rebuild).
        if (t.insertIfAbsent(newK, newD)) {
            inserted = true;
        } else {
            Entry found;
            if (!t.exact(newK, &found)) internalError(__LINE__);
            if (entryRecNo(found) != recno) return TWL_EDUPKEY;
        }
    }
    if (hasOld && (!hasNew || oldK != newK)) {
        Entry found;
        if (t.exact(oldK, &found) && entryRecNo(found) == recno) {
            t.erase(oldK);
            deleted = true;
        }
    }
    if (inserted != deleted)
        adjustKeyStats(key, [&](Stats& st) {
            if (inserted)
                ++st.count;
            else if (st.count)
                --st.count;
            return true;
        });
    return {};
}

} // namespace

Tree& treeOf(Key& key) {
    if (key.dynamic()) {
        if (!key.dyn) key.dyn = std::make_unique<MemTree>();
        return *key.dyn;
    }
    return *key.table->file;
}

bool readStats(TableHandle& h, uint8_t subject, Stats* out) {
    std::string k = kindPrefix(h.tableId, TR_STATS);
    k.push_back(char(subject));
    Entry e;
    if (!h.file->exact(k, &e)) {
        *out = {};
        return false;
    }
    out->count = rdLE(e.data(), 0);
    out->mark = rdLE(e.data(), 4);
    return true;
}

void writeStats(TableHandle& h, uint8_t subject, const Stats& s) {
    std::string k = kindPrefix(h.tableId, TR_STATS);
    k.push_back(char(subject));
    std::string d;
    wrLE(d, s.count);
    wrLE(d, s.mark);
    // A statistics record keeps its length: its data changes in place.
    if (h.file->update(k, d)) return;
    h.file->erase(k);
    h.file->insert(k, d);
}

bool readKeyStats(Key& key, Stats* out) {
    if (key.dynamic()) {
        *out = {key.dynCount, 0};
        return true;
    }
    return readStats(*key.table, uint8_t(key.number), out);
}

void writeKeyStats(Key& key, const Stats& s) {
    if (key.dynamic()) {
        key.dynCount = s.count;
        return;
    }
    writeStats(*key.table, uint8_t(key.number), s);
}

Status maintainKeys(TableHandle& h, const uint8_t* oldRec, const uint8_t* newRec, uint32_t recno,
                    bool append) {
    for (size_t k = 0; k < h.keys.size(); ++k) {
        Key& key = h.keys[k];
        if (key.dynamic() || key.comps.empty()) continue;
        Status s = maintainOne(key, oldRec, newRec, recno, append);
        if (s.ok()) continue;
        // Undo the keys already changed, newest first, by the same steps swapped.
        for (size_t j = k; j-- > 0;) {
            Key& back = h.keys[j];
            if (back.dynamic() || back.comps.empty()) continue;
            if ((back.flags & KF_DEFERRED) || append) continue; // marks only go down
            maintainOne(back, newRec, oldRec, recno, false);
        }
        return s;
    }
    return {};
}

bool keyWouldDuplicate(TableHandle& h, Key& key) {
    if (key.dup() || key.comps.empty()) return false;
    std::string k, d;
    if (!keyEntry(key, h.record, 0, &k, &d)) return false;
    Entry found;
    if (!treeOf(key).exact(k, &found)) return false;
    const uint32_t current = (h.state & ST_RECORD) ? h.currentRecNo : 0;
    return entryRecNo(found) != current;
}

} // namespace twl
