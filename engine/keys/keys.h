// Key entries: encoding of a record's key value, the entry bytes of each key,
// key maintenance on record changes, and the TreeRecord kinds they live beside.
#pragma once

#include "driver/handle.h"

#include <string>

namespace twl {

// TreeRecord kind bytes (after the 4-byte TableId).
enum : uint8_t {
    TR_DATA = 0xF3,
    TR_STATS = 0xF6,
    TR_DEFINITION = 0xFA,
    TR_MEMO = 0xFC,
    TR_TABLENAME = 0xFE,
    TR_TRANSACTION = 0xFF
};

// Key part of the data record `recno` of table `tid`.
std::string dataKey(uint32_t tid, uint32_t recno);
// TableId (4 bytes BE) followed by a kind or key-number byte.
std::string kindPrefix(uint32_t tid, uint8_t kind);
// Whether a found entry belongs to the same table and kind as `prefix5`.
bool sameKind(std::string_view found, std::string_view prefix5);

// The encoded key value of `rec` (application form) under `key`; `empty` is set
// when every component field is empty (0 / blanks / leading zero byte).
std::string encodeKeyValue(const Key& key, const uint8_t* rec, bool* empty = nullptr);
// Encodes one component (exposed for the tests).
std::string encodeComponent(const TableHandle& h, const Field& f, bool descending, bool nocase,
                            const uint8_t* rec);

// The key entry of `rec` under `key`: its key part and data part. False when the
// key skips empty values and `rec`'s key fields are all empty.
bool keyEntry(const Key& key, const uint8_t* rec, uint32_t recno, std::string* keyPart,
              std::string* data);
// The record number an entry of `key` leads to (its last 4 bytes).
uint32_t entryRecNo(const Entry& e);

// The tree that holds a key's entries: the file's, or a dynamic index's own.
Tree& treeOf(Key& key);

// Statistics record of the table (subject 0xF3) or of a key.
struct Stats {
    uint32_t count = 0;
    uint32_t mark = 0;
};
bool readStats(TableHandle& h, uint8_t subject, Stats* out);
void writeStats(TableHandle& h, uint8_t subject, const Stats& s);
bool readKeyStats(Key& key, Stats* out);
void writeKeyStats(Key& key, const Stats& s);

// Key maintenance for one record change (old or new may be null): 0 or 40 (with
// every change of this call undone).
Status maintainKeys(TableHandle& h, const uint8_t* oldRec, const uint8_t* newRec, uint32_t recno,
                    bool append);

// KeyWouldDuplicate for one key against the record buffer.
bool keyWouldDuplicate(TableHandle& h, Key& key);

} // namespace twl
