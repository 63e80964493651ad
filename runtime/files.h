// File operations: every operation a program performs on a file, addressed by
// the file's FileBlock and dispatched to the driver that FileBlock names.
//
// FileBlock::entry points to the driver's name, zero-terminated ("TARNWELL",
// "DBASE3"); drivers are registered by that name. A driver has the entry
// signature of TARNWELL and reports failure through rt::setError (the engine
// does so through the host table that installEngineHost puts in place).
//
// After every operation errorCode() is 0 or the failure's code, errorFile()
// the FileBlock it concerns. Code 90 is a driver's own failure: its code and
// text are fileErrorCode() and fileError().
//
//   rt::installEngine();                      // once, at start-up
//   rt::Open(CLIENT);                         // mode 0x42: read/write, deny none
//   if (rt::errorCode() == TWL_ENOTFOUND) ...
//   rt::SetKeyStart(CLIENT, CLI.CLIENT_KEY);
//   while (rt::Next(CLIENT), rt::errorCode() == 0) ...
//
// Calls come from the GUI thread only, one at a time.
#pragma once

#include "twl/tarnwell.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vel::rt {

using DriverEntry = int32_t (*)(uint16_t op, FileBlock* fb, const TwlArg* args, TwlText* textOut);

inline constexpr char kEngineDriverName[] = "TARNWELL";
// The dBase III export driver registers itself under this name.
inline constexpr char kDBaseDriverName[] = "DBASE3";

// Registers (or replaces) a driver; a null entry removes it.
void registerDriver(std::string_view name, DriverEntry entry);
DriverEntry findDriver(std::string_view name);

// Installs the runtime's host table in the engine (clock, paths, file copies,
// filters through runtime/expr, errors, notifications, halt on a fatal stop).
void installEngineHost();
// installEngineHost() and registers TARNWELL.
void installEngine();
// The table installEngineHost() installs (tests call its members directly).
const TwlHost& engineHost();

// ---- the last error ----------------------------------------------------------
int errorCode();
std::string errorText();            // the catalogue's text of errorCode()
FileBlock* errorFile();             // the FileBlock of the last operation
std::string fileErrorCode();        // with code 90: the driver's own code
std::string fileError();            // with code 90: the driver's own text
std::string errorTextFor(int code); // "Record Not Found" for 35, ...
// For drivers: report a failure of the current call (0 clears it).
void setError(int code, FileBlock* fb);
void setDriverError(FileBlock* fb, std::string code, std::string text); // sets 90
void clearError();

// ---- hooks the window runtime fills -------------------------------------------
struct EngineHooks {
    // Import windows: 0, or 37 when cancelled (see TwlHost). Unset: cancelled.
    std::function<int(TwlImportDesc& desc)> pickFile;
    std::function<int(const char* title, const char* prompt, const char* items, std::string& out)>
        pickItem;
    // TWL_NOTE_* notifications of the engine.
    std::function<void(int what, FileBlock* fb, int arg)> notify;
};
EngineHooks& engineHooks();
// The message of the last filter the engine could not evaluate.
const std::string& lastFilterError();

// ---- operations ------------------------------------------------------------------
// The general form: one driver call; text results are copied into *text.
int32_t call(EngineOp op, FileBlock& fb, const TwlArg* args = nullptr, size_t argCount = 0,
             std::string* text = nullptr);
// Driver calls made so far, by anyone on any file: a reader that finds the
// count unchanged since its own last call knows that no file moved meanwhile.
uint64_t callCount();

void Open(FileBlock& fb, int16_t mode = TWL_MODE_APP);
void Share(FileBlock& fb, int16_t mode = TWL_MODE_APP);
void Create(FileBlock& fb);
void Close(FileBlock& fb);
void Remove(FileBlock& fb);
void CopyFile(FileBlock& fb, std::string_view newName);
void Rename(FileBlock& fb, std::string_view newName);
std::string FileName(FileBlock& fb);
std::string Send(FileBlock& fb, std::string_view command);
void Probe(FileBlock& fb);

void Add(FileBlock& fb);
void Append(FileBlock& fb);
void Put(FileBlock& fb);
void PutRecordNumber(FileBlock& fb, int32_t recordNumber);
void Delete(FileBlock& fb);
void Empty(FileBlock& fb);

void Next(FileBlock& fb);
void Previous(FileBlock& fb);
void Skip(FileBlock& fb, int16_t count);
void GetByKey(FileBlock& fb, TwlKeyDesc& key);
void GetByRecordNumber(FileBlock& fb, int32_t recordNumber);
void GetByFilePosition(FileBlock& fb, std::string_view position);
void GetByKeyPosition(FileBlock& fb, TwlKeyDesc& key, std::string_view position);
void NoMemo(FileBlock& fb);

void SetFileStart(FileBlock& fb);
void SetRecordNumber(FileBlock& fb, int32_t recordNumber);
void SetByKeyValueInRecordOrder(FileBlock& fb, TwlKeyDesc& key);
void SetKeyStart(FileBlock& fb, TwlKeyDesc& key);
void SetKeyValue(FileBlock& fb, TwlKeyDesc& key);
void SetKeyRecordNumber(FileBlock& fb, TwlKeyDesc& key, int32_t recordNumber);
void SetKeyValueRecordNumber(FileBlock& fb, TwlKeyDesc& key, int32_t recordNumber);
void SetFilePosition(FileBlock& fb, std::string_view position);
void SetKeyPosition(FileBlock& fb, TwlKeyDesc& key, std::string_view position);
std::string FilePosition(FileBlock& fb);
std::string KeyPosition(FileBlock& fb, TwlKeyDesc& key);
void KeyPosition(FileBlock& fb, TwlKeyDesc& key, std::string& out); // into out's storage

bool IsAtStart(FileBlock& fb);
bool IsAtEnd(FileBlock& fb);
int32_t RecordCount(FileBlock& fb);
int32_t KeyEntryCount(FileBlock& fb, TwlKeyDesc& key);
int32_t CurrentRecordNumber(FileBlock& fb);
int32_t CurrentRecordNumberForKey(FileBlock& fb, TwlKeyDesc& key);
int32_t CurrentKeyNumber(FileBlock& fb);
int32_t ByteSize(FileBlock& fb);
bool KeyWouldDuplicate(FileBlock& fb, TwlKeyDesc& key);
bool AnyKeyWouldDuplicate(FileBlock& fb);

void Hold(FileBlock& fb);
void HoldFor(FileBlock& fb, int16_t seconds);
void Watch(FileBlock& fb);
void Release(FileBlock& fb);
void LockFile(FileBlock& fb);
void LockFileFor(FileBlock& fb, int16_t seconds);
void UnlockFile(FileBlock& fb);
void BeginTransaction(FileBlock& fb);
void Commit(FileBlock& fb);
void Rollback(FileBlock& fb);
void BeginStream(FileBlock& fb);
void EndStream(FileBlock& fb);

void BuildKey(FileBlock& fb, TwlKeyDesc& key);
void BuildAllKeys(FileBlock& fb);
void RebuildAndTrim(FileBlock& fb);
void BuildDynamicIndex(FileBlock& fb, TwlKeyDesc& key, std::string_view components);
void BuildFilteredIndex(FileBlock& fb, TwlKeyDesc& key, std::string_view components,
                        std::string_view filter);

std::string ReadBlobSlice(FileBlock& fb, int16_t memo, int32_t start, int32_t end);
void WriteBlobSlice(FileBlock& fb, int16_t memo, int32_t start, int32_t end, std::string_view data);
int32_t BlobSize(FileBlock& fb, int16_t memo);
void SetBlobProperty(FileBlock& fb, int16_t memo, std::string_view property,
                     std::string_view value);
std::string GetBlobProperty(FileBlock& fb, int16_t memo, std::string_view property);

} // namespace vel::rt
