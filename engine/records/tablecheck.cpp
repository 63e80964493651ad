/*
 * Compares each named table of a file with its own records, and finds out whether a table's text
 * is stored in OEM form. checkTables first gathers the tree's records in memory, sorted by table
 * id, while checkFile walks the file. For each name it then decodes the definition, makes a handle
 * from it and holds statistics, key entries and memo chains against the data records. Key entries
 * are judged by computing them afresh from the records, so the text form has to be settled before
 * that. Faults go into the report and the check carries on with the next item.
 */
#include "records/tablecheck.h"

#include "keys/keys.h"

#include <algorithm>
#include <map>
#include <set>

namespace twl {
namespace {

// std::string compares its bytes as unsigned, so the map runs in plain byte order and all entries
// with one prefix lie side by side. The lower_bound loops below rely on this.
struct Collected {
    std::map<std::string, std::string> entries; // key part -> data, of one table
};

std::string str(ByteSpan s) {
    return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

// Reads the low byte first: 2C 01 00 00 gives 300. Returns 0 if fewer than four bytes are left at
// that place, so a short record reads as zeros.
uint32_t le32(std::string_view s, size_t at) {
    if (s.size() < at + 4) return 0;
    const auto* p = reinterpret_cast<const uint8_t*>(s.data()) + at;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Expected entries of every maintained key for the table's records.
void expectedEntries(TableHandle& h, const std::map<std::string, std::string>& all,
                     std::map<std::string, std::pair<std::string, uint32_t>>* out) {
    // Each record is loaded into h.record, which overwrites what the caller had there. The text
    // conversion in toApp follows h.attributes, so the result depends on the OEM flag set at the
    // time.
    const std::string dataPrefix = kindPrefix(h.tableId, TR_DATA);
    for (auto it = all.lower_bound(dataPrefix);
         it != all.end() && it->first.compare(0, 5, dataPrefix) == 0; ++it) {
        // A data key has 4 bytes of table id, 1 of kind and 4 of record number; for another length
        // no record number can be read.
        if (it->first.size() != 9) continue;
        const uint32_t recno = recNoFrom(std::string_view(it->first).substr(5));
        toApp(h, it->second, h.record);
        for (Key& k : h.keys) {
            // Dynamic keys have no entries in the file, so none are expected for them.
            if (k.dynamic() || k.comps.empty()) continue;
            std::string kp, d;
            // When keyEntry returns false, the record has no entry in this key, and its absence is
            // not counted as a fault later.
            if (keyEntry(k, h.record, recno, &kp, &d)) (*out)[kp] = {d, recno};
        }
    }
}

// Scores how well the stored entries fit the current text form: one up for each expected entry
// that is stored, one down for each that is not. With 10 expected and 7 found the score is 4. It
// is 0 for a table without records or maintained keys.
int matches(TableHandle& h, const std::map<std::string, std::string>& all) {
    std::map<std::string, std::pair<std::string, uint32_t>> exp;
    expectedEntries(h, all, &exp);
    int n = 0;
    for (const auto& [k, v] : exp)
        n += all.count(k) ? 1 : -1;
    return n;
}

} // namespace

// Computes the sample's key entries once with and once without the OEM flag and compares the
// scores. A tie, as in a table without text keys, gives false. h.record is overwritten on the way.
bool detectOem(Tree& t, TableHandle& h) {
    // A sample of the table's records and entries decides.
    std::map<std::string, std::string> all;
    const std::string prefix = recNoBytes(h.tableId);
    std::string at = prefix;
    Entry e;
    size_t data = 0;
    // Only data records count towards the 200; key entries and other records met before that are
    // all kept, since they are what the expected entries are compared with.
    while (t.next(at, &e) && e.key().substr(0, 4) == prefix && data < 200) {
        at = std::string(e.key());
        if (e.keyLen == 9 && uint8_t(e.bytes[4]) == TR_DATA) ++data;
        all[std::string(e.key())] = std::string(e.data());
    }
    const uint8_t saved = h.attributes;
    h.attributes &= uint8_t(~TWL_ATTR_OEM);
    const int ansi = matches(h, all);
    h.attributes |= TWL_ATTR_OEM;
    const int oem = matches(h, all);
    // The caller's attributes come back whatever the result; setting the flag is left to the
    // caller.
    h.attributes = saved;
    return oem > ansi;
}

// Works on the copies gathered in the first step, so the memory needed grows with the whole file.
TableCheckReport checkTables(EngineFile& f) {
    TableCheckReport r;
    std::map<uint32_t, Collected> tables;
    std::map<std::string, uint32_t> names;
    r.file = checkFile(f, [&](ByteSpan key, ByteSpan data) {
        if (key.empty()) return;
        // Name and transaction records are told by their first byte, and this has to happen before
        // the first four bytes of a key are taken for a table id.
        if (key[0] == TR_TABLENAME) {
            // A name record too short for an id is kept with id 0, so that the name still turns up
            // in the report.
            names[str(key.subspan(1))] = data.size() >= 4 ? recNoFrom(str(data)) : 0;
            return;
        }
        if (key[0] == TR_TRANSACTION || key.size() < 5) return;
        tables[recNoFrom(str(key.first(4)))].entries[str(key)] = str(data);
    });
    std::set<uint32_t> named;
    for (const auto& named_ : names) {
        // Plain names, not a structured binding: clang 14 cannot capture those.
        const auto& name = named_.first;
        const auto& tid = named_.second;
        auto fault = [&](const std::string& what) {
            r.faults.push_back("table " + name + ": " + what);
        };
        // Noted before any check, so that a damaged table is not reported a second time at the end
        // as records without a name.
        named.insert(tid);
        auto it = tables.find(tid);
        if (it == tables.end()) {
            fault("no definition (table id " + std::to_string(tid) + ")");
            r.tables.push_back({name, tid, 0, 0, 0, false});
            continue;
        }
        auto& all = it->second.entries;
        std::string def;
        // Looks up the chunks by number with the key layout of defKey and ends at the first one
        // missing. A gap therefore shows as a definition that is too short.
        for (unsigned chunk = 0;; ++chunk) {
            std::string k = kindPrefix(tid, TR_DEFINITION);
            k.push_back(char(chunk));
            k.push_back(char(chunk >> 8));
            auto d = all.find(k);
            if (d == all.end()) break;
            def += d->second;
        }
        Definition d;
        std::string why;
        if (def.empty()) {
            fault("no definition (table id " + std::to_string(tid) + ")");
        } else if (!parseDefinition(def, &d, &why)) {
            fault("definition unreadable: " + why);
        }
        // parseDefinition gives a reason with every failure, so an empty why means that the
        // definition was decoded. Without one there are no keys or memos to check.
        if (def.empty() || !why.empty()) {
            // Still a table of the file: counted, with the records it holds.
            TableSummary sum{name, tid, 0, 0, 0, false};
            const std::string dataPrefix = kindPrefix(tid, TR_DATA);
            for (auto e = all.lower_bound(dataPrefix);
                 e != all.end() && e->first.compare(0, 5, dataPrefix) == 0; ++e)
                sum.records += e->first.size() == 9;
            r.tables.push_back(sum);
            continue;
        }
        // This handle has no file behind it, so only functions that work on its buffers and
        // definition may be used with it.
        OwnedHandle oh;
        handleFromDefinition(d, &oh);
        TableHandle& h = *oh.h;
        h.tableId = tid;
        h.tableName = name;
        TableSummary sum{name, tid, 0, uint32_t(d.keys.size()), uint32_t(d.memos.size()), false};
        // The unconverted form is tried first and kept unless more entries are missing than found:
        // 4 of 10 found gives -2. OEM is then taken if its score is not negative; if both fail,
        // the unconverted form is used for the checks below.
        if (matches(h, all) < 0) {
            h.attributes |= TWL_ATTR_OEM;
            if (matches(h, all) >= 0)
                sum.oem = true;
            else
                h.attributes = 0;
        }
        // Statistics.
        auto stats = [&](uint8_t subject, Stats* s) {
            // The subject is TR_DATA or a key's number. The record holds the count in bytes 0 to 3
            // and the mark in bytes 4 to 7.
            std::string k = kindPrefix(tid, TR_STATS);
            k.push_back(char(subject));
            auto e = all.find(k);
            if (e == all.end()) return false;
            s->count = le32(e->second, 0);
            s->mark = le32(e->second, 4);
            return true;
        };
        // The record numbers that really exist. Key entries and memo chunks are tested against
        // this set further down.
        std::set<uint32_t> recnos;
        const std::string dataPrefix = kindPrefix(tid, TR_DATA);
        for (auto e = all.lower_bound(dataPrefix);
             e != all.end() && e->first.compare(0, 5, dataPrefix) == 0; ++e) {
            if (e->first.size() != 9) {
                fault("data record with a key of " + std::to_string(e->first.size()) + " bytes");
                continue;
            }
            // A record of the wrong length is reported but still counts as present, so its key
            // entries and memos are not reported as belonging to nothing.
            if (e->second.size() != h.recordLength)
                fault("record " + std::to_string(recNoFrom(e->first.substr(5))) + " has " +
                      std::to_string(e->second.size()) + " bytes, not " +
                      std::to_string(h.recordLength));
            recnos.insert(recNoFrom(e->first.substr(5)));
        }
        sum.records = uint32_t(recnos.size());
        Stats ts;
        if (!stats(TR_DATA, &ts))
            fault("no statistics record");
        else if (ts.count != recnos.size())
            fault("record count " + std::to_string(ts.count) + " but " +
                  std::to_string(recnos.size()) + " records");
        // Keys.
        std::map<std::string, std::pair<std::string, uint32_t>> exp;
        // Computed once for all keys; the loop below picks out each key's share by its prefix.
        expectedEntries(h, all, &exp);
        for (Key& k : h.keys) {
            if (k.dynamic() || k.comps.empty()) continue;
            const std::string kn =
                "key " + (k.name.empty() ? std::to_string(k.number + 1) : k.name);
            Stats ks;
            if (!stats(uint8_t(k.number), &ks)) {
                fault(kn + ": no statistics record");
                continue;
            }
            const std::string prefix = kindPrefix(tid, uint8_t(k.number));
            uint32_t count = 0;
            for (auto e = all.lower_bound(prefix);
                 e != all.end() && e->first.compare(0, 5, prefix) == 0; ++e) {
                ++count;
                // entryRecNo expects an Entry, so key and data are joined again with the key's
                // length marking where the data starts.
                Entry en{e->first + e->second, uint32_t(e->first.size())};
                const uint32_t recno = entryRecNo(en);
                auto x = exp.find(e->first);
                // Existence is tested first, so that an entry for a missing record gives this one
                // fault and not a mismatch as well.
                if (!recnos.count(recno))
                    fault(kn + ": entry for record " + std::to_string(recno) +
                          ", which does not exist");
                else if (x == exp.end() || x->second.second != recno)
                    fault(kn + ": entry for record " + std::to_string(recno) +
                          " does not match the record");
            }
            if (count != ks.count)
                fault(kn + ": entry count " + std::to_string(ks.count) + " but " +
                      std::to_string(count) + " entries");
            // The opposite direction: the loop above started from the stored entries, this one
            // finds records whose entry is not there.
            for (const auto& [kp, v] : exp) {
                if (kp.compare(0, 5, prefix) != 0 || all.count(kp)) continue;
                // A key being rebuilt may lack entries from its mark on.
                if (ks.mark != 0 && v.second >= ks.mark) continue;
                fault(kn + ": record " + std::to_string(v.second) + " has no entry");
            }
        }
        // Memo chains.
        const std::string memoPrefix = kindPrefix(tid, TR_MEMO);
        // Grouped by record number and memo. The chunks of a chain arrive in sequence because the
        // sequence number stands high byte first at the end of the key.
        std::map<std::pair<uint32_t, unsigned>, std::vector<std::pair<unsigned, size_t>>> chains;
        std::map<std::pair<uint32_t, unsigned>, uint32_t> blobLen;
        for (auto e = all.lower_bound(memoPrefix);
             e != all.end() && e->first.compare(0, 5, memoPrefix) == 0; ++e) {
            // The length is made up of 5 bytes of prefix, 4 of record number, 1 of memo number and
            // 2 of sequence.
            if (e->first.size() != 12) {
                fault("memo chunk with a key of " + std::to_string(e->first.size()) + " bytes");
                continue;
            }
            const uint32_t recno = recNoFrom(e->first.substr(5));
            const unsigned memo = uint8_t(e->first[9]);
            const unsigned seq = unsigned(uint8_t(e->first[10])) << 8 | uint8_t(e->first[11]);
            if (!recnos.count(recno)) {
                fault("memo chunk of record " + std::to_string(recno) + ", which does not exist");
                continue;
            }
            if (memo >= h.memos.size()) {
                fault("memo chunk of memo " + std::to_string(memo + 1) + ", which is not declared");
                continue;
            }
            chains[{recno, memo}].push_back({seq, e->second.size()});
            // A blob's first chunk starts with the blob's length in 4 bytes, kept here for
            // comparison with the bytes found.
            if (seq == 0 && h.memos[memo].isBlob()) blobLen[{recno, memo}] = le32(e->second, 0);
        }
        for (const auto& [at, chunks] : chains) {
            const Memo& m = h.memos[at.second];
            const std::string mn = "memo " +
                                   (m.name.empty() ? std::to_string(at.second + 1) : m.name) +
                                   " of record " + std::to_string(at.first);
            size_t total = 0;
            bool gap = false;
            for (size_t i = 0; i < chunks.size(); ++i) {
                // Chunk i has to carry number i, so a missing first chunk shows as well as a hole
                // further on.
                if (chunks[i].first != i) gap = true;
                size_t n = chunks[i].second;
                // The length in front of a blob's first chunk is not part of its contents: 260
                // stored bytes count as 256.
                if (i == 0 && m.isBlob()) n = n >= 4 ? n - 4 : 0;
                // Each chunk but the last must hold exactly 256 bytes, and the last 1 to 256. A
                // memo of 600 bytes is thus 256, 256 and 88.
                if (n > 256 || n == 0 || (i + 1 < chunks.size() && n != 256)) gap = true;
                total += n;
            }
            // Tested first, because a total taken over a broken chain says nothing about the
            // length.
            if (gap)
                fault(mn + ": chunks missing or of the wrong size");
            else if (m.isBlob() && total != blobLen[at])
                fault(mn + ": blob length " + std::to_string(blobLen[at]) + " but " +
                      std::to_string(total) + " bytes");
            else if (!m.isBlob() && total > m.size)
                fault(mn + ": " + std::to_string(total) + " bytes in a memo of " +
                      std::to_string(m.size));
        }
        r.tables.push_back(sum);
    }
    // Every new table and record takes the header's last issued number + 1:
    // one below a number in use would hand that number out again.
    uint32_t highest = 0;
    // Goes over every id found in the tree, named or not, whereas highestNumberInUse sees named
    // tables only.
    for (const auto& [tid, c] : tables) {
        highest = std::max(highest, tid);
        const std::string dataPrefix = kindPrefix(tid, TR_DATA);
        auto last = c.entries.lower_bound(kindPrefix(tid, TR_DATA + 1));
        // Steps back from the end of the data range, past keys of an odd length, to the last one
        // that holds a record number, and stops on leaving the table's data.
        while (last != c.entries.begin()) {
            --last;
            if (last->first.compare(0, 5, dataPrefix) != 0) break;
            if (last->first.size() == 9) {
                highest = std::max(highest, recNoFrom(std::string_view(last->first).substr(5)));
                break;
            }
        }
    }
    // Adds the ids of tables that have a name but no records, which the loop above cannot see.
    for (const auto& name : names)
        highest = std::max(highest, name.second);
    if (highest > f.header().lastNumber)
        r.faults.push_back("header: last issued number " + std::to_string(f.header().lastNumber) +
                           " lies below number " + std::to_string(highest) + ", which is in use");
    for (const auto& [tid, c] : tables)
        if (!named.count(tid))
            r.faults.push_back("table id " + std::to_string(tid) + ": " +
                               std::to_string(c.entries.size()) + " records without a table name");
    return r;
}

} // namespace twl
