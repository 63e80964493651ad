// Tables, records and memos of an engine file: the operations behind the
// entry's Create, Open, Close, Empty, Add, Append, Put, Delete and Get codes.
#pragma once

#include "driver/handle.h"
#include "keys/keys.h"

#include <string>
#include <vector>

namespace twl {

// Largest TreeRecord that one page can hold on its own (a page of 59 units
// less its header, entry flags and lengths, with the split rule's margin).
constexpr uint32_t kMaxEntryBytes = 15076;
// Largest text memo a FileBlock may declare.
constexpr uint16_t kMaxMemo = 64000;

// A stored table definition, decoded (twl reads tables through it).
struct Definition {
    uint16_t version = 1;
    uint16_t recordLength = 0;
    std::vector<Field> fields;
    struct MemoDef {
        std::string name, name2;
        uint16_t size = 0, attrs = 0;
    };
    std::vector<MemoDef> memos;
    struct KeyDef {
        std::string name, name2;
        uint8_t flags = 0;
        std::vector<KeyComp> comps;
    };
    std::vector<KeyDef> keys;
};

std::string writeDefinition(const TableHandle& h);
// Decodes a stored definition. Key components name fields by their stored
// field index; they come out as positions in `fields`. False (with the
// reason in *why, when given) for a stream that is not whole or not sound.
bool parseDefinition(std::string_view s, Definition* out, std::string* why = nullptr);
// Whether the stored definition matches the handle's (names are not compared,
// nor key flag 0x10).
bool sameDefinition(const Definition& d, const TableHandle& h);
// Reads the definition chunks of table `tid` from `t`.
bool readDefinition(Tree& t, uint32_t tid, Definition* out);
// A handle made from a stored definition (twl and the import): it owns its
// record buffer and memo buffers (no FileBlock).
struct OwnedHandle {
    std::unique_ptr<TableHandle> h;
    std::vector<uint8_t> record;
};
void handleFromDefinition(const Definition& d, OwnedHandle* out);

// Looks up a table name record: its TableId, or 0.
uint32_t findTable(Tree& t, const std::string& name);
// The highest TableId or RecordNumber in use in the file (named tables and
// their data records), 0 for a file without tables.
uint32_t highestNumberInUse(Tree& t);
// The next number for a new table or record: above the header's last issued
// number and above every number in use (`inUse`), so that a damaged header
// whose number lies below them cannot hand out one of theirs.
Status issueNumberAbove(StoreFile& f, uint32_t inUse, uint32_t* out);
// Deletes every TreeRecord whose key starts with the 4 bytes of `tid`.
void deleteTableRecords(Tree& t, uint32_t tid);

// Create a table; an existing one of that name is replaced, except when
// another station has its file open or the handle's last Open found it missing
// (then it is another station's new table: 52, and it is kept).
Status tableCreate(TableHandle& h);
// Opens the table: `forBuild` leaves out the incomplete-key check (error 46).
Status tableOpen(TableHandle& h, uint16_t mode, bool forBuild);
Status tableClose(TableHandle& h);
Status tableEmpty(TableHandle& h);
uint32_t tableRecordCount(TableHandle& h);

// Record forms: stored bytes have text converted to OEM when the table asks.
void toStored(const TableHandle& h, const uint8_t* app, std::string* out);
void toApp(const TableHandle& h, std::string_view stored, uint8_t* out);

Status recordAdd(TableHandle& h, bool append);
Status recordPut(TableHandle& h);
Status recordPutNumber(TableHandle& h, uint32_t recno);
Status recordDelete(TableHandle& h);
Status recordGetByNumber(TableHandle& h, uint32_t recno);
// Loads the data record `recno` (its entry already found) into the buffer as
// the current record, with its memos unless skipped.
Status loadRecord(TableHandle& h, uint32_t recno, const Entry& data);
// Reads the data record `recno` into the buffer without making it current
// (builds); false when it is missing.
bool peekRecord(TableHandle& h, uint32_t recno, uint8_t* out);

Status readMemos(TableHandle& h, uint32_t recno);
Status writeMemos(TableHandle& h, uint32_t recno, bool fresh);
void deleteMemos(TableHandle& h, uint32_t recno);
// Blob operations; `memo` is 1-based.
Status blobRead(TableHandle& h, int memo, int32_t start, int32_t end, std::string* out);
Status blobWrite(TableHandle& h, int memo, int32_t start, int32_t end, std::string_view text);
Status blobSize(TableHandle& h, int memo, int32_t* out);
Status blobGetProperty(TableHandle& h, int memo, std::string_view prop, std::string* out);
Status blobSetProperty(TableHandle& h, int memo, std::string_view prop, std::string_view value);

namespace testing {
// Called at each step of Create ("begin", "file" once the physical file exists,
// "locked" while the writer lock is held, "end") with the table's file name, so
// that a test can stop one station there.
using CreateStepHook = void (*)(const std::string& fileName, const char* step);
void setCreateStepHook(CreateStepHook hook);
} // namespace testing

} // namespace twl
