// The engine's object for one FileBlock (TableHandle) with its field, key and
// memo tables, made from the FileBlock on the first call. Owned by the engine,
// stored in FileBlock::handle, freed by the free post-action of the entry.
#pragma once

#include "driver/common.h"
#include "records/store.h"

#include <memory>
#include <string>
#include <vector>

namespace twl {

// FileState bits.
enum : uint16_t {
    ST_OPEN = 0x01,       // O
    ST_RECORD = 0x02,     // R: a current record is loaded
    ST_TRANS = 0x04,      // T
    ST_STREAM = 0x08,     // S
    ST_LOCKED = 0x10,     // L
    ST_POSITIONED = 0x20, // P
    ST_WRITABLE = 0x40,   // W
    ST_EXCLUSIVE = 0x80   // X
};

// Per-table flags.
enum : uint8_t {
    TF_OPEN = 0x01,
    TF_HOLD_NEXT = 0x02,
    TF_HELD = 0x04,
    TF_WATCH_NEXT = 0x08,
    TF_WATCHED = 0x10,
    TF_SKIP_MEMOS = 0x20,
    TF_MEMOS_UNREAD = 0x40
};

// Key flags of the key table.
enum : uint8_t {
    KF_DUP = 0x01,
    KF_OPTIONAL = 0x02,
    KF_NOCASE = 0x04,
    KF_08 = 0x08,
    KF_10 = 0x10,
    KF_DEFERRED = 0x20,
    KF_DYNAMIC = 0x40
};

struct Field {
    uint8_t type = 0;
    uint16_t offset = 0; // absolute, in the record
    std::string name;
    uint16_t elements = 1; // product of the dimensions
    uint16_t size = 0;     // total size
    uint16_t overlay = 0;
    uint16_t index = 0;                 // 0-based position in the field table
    uint8_t decSize = 0, decPlaces = 0; // types 10, 11
    uint16_t strSize = 0;               // types 18..20
    std::string picture;
    bool isText() const {
        return type == TWL_T_STRING || type == TWL_T_CSTRING || type == TWL_T_PSTRING;
    }
};

struct KeyComp {
    uint16_t field = 0; // index into the field table
    uint16_t descending = 0;
};

struct TableHandle;

struct Key {
    TableHandle* table = nullptr;
    std::string name, name2;
    std::vector<KeyComp> comps;
    uint8_t flags = 0;
    TwlKeyDesc* desc = nullptr;
    uint16_t number = 0;
    // Dynamic index: its private tree and entry count (the key's statistics).
    std::unique_ptr<MemTree> dyn;
    uint32_t dynCount = 0;
    bool dynBuilt = false;
    bool dup() const { return flags & KF_DUP; }
    bool dynamic() const { return flags & KF_DYNAMIC; }
};

struct Memo {
    std::string name, name2;
    std::vector<uint8_t> buffer; // text memo buffer, `size` bytes (desc->buffer)
    uint16_t size = 0;
    uint16_t attrs = 0;
    TwlMemoDesc* desc = nullptr;
    std::vector<uint8_t> blob; // blob content, its current length
    bool isBlob() const { return attrs & TWL_MEMO_BLOB; }
    bool binary() const { return attrs & TWL_MEMO_BINARY; }
};

// Position kinds (see keys/position.cpp).
enum PosKind : uint16_t {
    POS_RECORD = 0,
    POS_KEY = 1,
    POS_FILESTART = 2,
    POS_RECNO = 3,
    POS_VALUE_RECORD = 4,
    POS_KEYSTART = 5,
    POS_KEYVALUE_RECNO = 6,
    POS_KEYVALUE = 7,
    POS_KEY_RECNO = 8
};

struct TableHandle {
    std::string fileName;  // file part of the name, as given
    std::string tableName; // table part ("UNNAMED" when none)
    std::string fullPath;  // once open
    std::string password;
    std::string driverText;
    uint8_t attributes = 0;    // FileBlock attributes
    uint8_t* record = nullptr; // the host's record buffer
    uint16_t recordLength = 0;
    std::vector<Memo> memos;
    std::vector<Key> keys;
    std::vector<Field> fields;
    uint16_t accessMode = 0;
    uint16_t lastOp = 0;
    uint16_t state = 0;
    uint16_t postActions = 0;
    FileBlock* fb = nullptr;
    Key* posKeyUsed = nullptr; // key of the last positioning; null = record order
    uint8_t flags = 0;
    uint32_t tableId = 0;
    uint16_t posKind = POS_RECORD;
    Key* posKey = nullptr;
    std::string posEntry;      // the position search entry (a key part)
    uint32_t currentRecNo = 0; // 0: none
    std::string posText;
    int16_t holdTimeout = -1;
    std::vector<uint8_t> lastRead; // the record as last read (application form)
    std::vector<uint8_t> scratch;
    StoreFile* file = nullptr;
    // In stream mode: the file's count of lost commits already reported to
    // this table (StoreFile::lostCommits).
    uint32_t lostSeen = 0;
    // The highest TableId or RecordNumber the file held when the table was
    // opened: a header whose last issued number lies below it is damaged, and
    // Add issues above it instead (records/record.cpp).
    uint32_t numbersInUse = 0;
    std::unique_ptr<InsertHint> addHint; // on the table's last data record (Add)
    // The last Open found no such table (2): the Create that follows keeps a
    // table another station created meanwhile instead of replacing it (52).
    bool missingAtOpen = false;
    bool oem() const { return attributes & TWL_ATTR_OEM; }
};

// Makes the handle from the FileBlock: 47, 75, 79 or 8 on failure (nothing kept).
Status makeHandle(FileBlock* fb, TableHandle** out);
// Parses a field descriptor stream into `fields` (exposed for the tests and twl).
Status parseLayout(const uint8_t* stream, uint16_t recordLength, std::vector<Field>* fields);
// Frees the handle and everything it owns; the memo descriptors lose their buffers.
void freeHandle(TableHandle* h);

// Stored bytes of a record number: big-endian.
inline std::string recNoBytes(uint32_t n) {
    std::string s(4, '\0');
    s[0] = char(n >> 24);
    s[1] = char(n >> 16);
    s[2] = char(n >> 8);
    s[3] = char(n);
    return s;
}
inline uint32_t recNoFrom(std::string_view s) {
    if (s.size() < 4) return 0;
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

} // namespace twl
