#include "runtime/files.h"

#include "runtime/expr.h"
#include "runtime/halt.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <system_error>
#include <unordered_map>

namespace vel::rt {
namespace {

struct ErrorState {
    int code = 0;
    FileBlock* file = nullptr;
    std::string driverCode, driverText;
};
ErrorState& err() {
    static ErrorState e;
    return e;
}

std::map<std::string, DriverEntry, std::less<>>& drivers() {
    static std::map<std::string, DriverEntry, std::less<>> d;
    return d;
}

TwlArg key(TwlKeyDesc& k) {
    TwlArg a{};
    a.key = &k;
    return a;
}
TwlArg i16(int16_t v) {
    TwlArg a{};
    a.i16 = v;
    return a;
}
TwlArg i32(int32_t v) {
    TwlArg a{};
    a.i32 = v;
    return a;
}
TwlArg text(std::string_view t) {
    TwlArg a{};
    a.text = TwlText{t.data(), static_cast<uint32_t>(t.size())};
    return a;
}

template <size_t N>
int32_t run(EngineOp op, FileBlock& fb, const TwlArg (&args)[N], std::string* out = nullptr) {
    return call(op, fb, args, N, out);
}
int32_t run(EngineOp op, FileBlock& fb, std::string* out = nullptr) {
    return call(op, fb, nullptr, 0, out);
}

// ---- the host table -------------------------------------------------------------

uint32_t hostTimeCount(void*) {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() / 10);
}

// DOS-style names are taken as the program writes them: backslashes are
// separators, and a drive letter addresses the current folder.
int hostFullPath(void*, const char* name, const char* defaultExt, char* out, size_t outSize) {
    if (!name || !*name || !out || !outSize) return TWL_EBADNAME;
    std::string n = name;
    for (char& c : n)
        if (c == '\\') c = '/';
    if (n.size() >= 2 && std::isalpha(static_cast<unsigned char>(n[0])) && n[1] == ':') {
        n.erase(0, 2);
        while (!n.empty() && n[0] == '/')
            n.erase(0, 1);
    }
    if (n.empty() || n.back() == '/') return TWL_EBADNAME;
    std::filesystem::path p(n);
    if (defaultExt && *defaultExt && !p.has_extension()) p += defaultExt;
    std::error_code ec;
    p = std::filesystem::absolute(p, ec).lexically_normal();
    if (ec) return TWL_EBADNAME;
    const std::string s = p.string();
    if (s.size() + 1 > outSize) return TWL_EBADNAME;
    std::memcpy(out, s.c_str(), s.size() + 1);
    return 0;
}

int errnoCode(const std::error_code& ec) {
    switch (ec.value()) {
    case ENOENT:
        return TWL_ENOTFOUND;
    case ENOTDIR:
        return TWL_EPATH;
    case EMFILE:
    case ENFILE:
        return TWL_ETOOMANY;
    case ENOMEM:
        return TWL_ENOMEM;
    default:
        return TWL_EACCESS;
    }
}

int hostCopyFile(void*, const char* from, const char* to) {
    std::error_code ec;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
    return ec ? errnoCode(ec) : 0;
}

int hostMoveFile(void*, const char* from, const char* to) {
    std::error_code ec;
    std::filesystem::rename(from, to, ec);
    if (ec.value() == EXDEV) {
        ec.clear();
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
        if (!ec) std::filesystem::remove(from, ec);
    }
    return ec ? errnoCode(ec) : 0;
}

std::string& filterError() {
    static std::string e;
    return e;
}

int hostEvalFilter(void*, FileBlock* fb, const char* filter) {
    // The filter names the fields of the file it runs over: make sure they are
    // bound. Compiled filters are kept while the bindings stay as they were.
    static std::map<const FileBlock*, const uint8_t*> bound;
    static std::unordered_map<std::string, Expression> cache;
    static uint64_t cachedGeneration = 0;
    if (!fb || !filter) return -1;
    Bindings& names = Bindings::global();
    if (auto [it, fresh] = bound.try_emplace(fb, fb->layout); fresh || it->second != fb->layout) {
        it->second = fb->layout;
        names.bindFile(*fb);
    }
    if (names.generation() != cachedGeneration || cache.size() > 64) {
        cache.clear();
        cachedGeneration = names.generation();
    }
    auto it = cache.find(filter);
    if (it == cache.end()) it = cache.emplace(filter, Expression::compile(filter, names)).first;
    if (!it->second.ok()) {
        filterError() = it->second.error();
        return -1;
    }
    return it->second.test() ? 1 : 0;
}

int hostPickFile(void*, TwlImportDesc* desc) {
    auto& h = engineHooks().pickFile;
    return h && desc ? h(*desc) : TWL_ENOTOPEN;
}

int hostPickItem(void*, const char* title, const char* prompt, const char* items, char* out,
                 size_t outSize) {
    auto& h = engineHooks().pickItem;
    if (!h || !out || !outSize) return TWL_ENOTOPEN;
    std::string choice;
    const int rc = h(title ? title : "", prompt ? prompt : "", items ? items : "", choice);
    if (rc == 0) {
        const size_t n = std::min(choice.size(), outSize - 1);
        std::memcpy(out, choice.data(), n);
        out[n] = 0;
    }
    return rc;
}

void hostSetError(void*, int code, FileBlock* fb) {
    setError(code, fb);
}

void hostNotify(void*, int what, FileBlock* fb, int arg) {
    if (engineHooks().notify) engineHooks().notify(what, fb, arg);
}

uint32_t hostSeed(void*) {
    static std::random_device rd;
    return rd();
}

[[noreturn]] void hostFatal(void*, int, const char* text) {
    halt(text ? text : "Fatal error");
}

} // namespace

// ---- registry and errors ---------------------------------------------------------

namespace {
uint64_t g_registryChanges = 0;
uint64_t registryChanges() {
    return g_registryChanges;
}
} // namespace

void registerDriver(std::string_view name, DriverEntry entry) {
    ++g_registryChanges;
    if (entry)
        drivers()[std::string(name)] = entry;
    else if (auto it = drivers().find(name); it != drivers().end())
        drivers().erase(it);
}

DriverEntry findDriver(std::string_view name) {
    auto it = drivers().find(name);
    return it == drivers().end() ? nullptr : it->second;
}

namespace {
TwlHost makeHost() {
    const TwlTables* t = twl_default_tables();
    TwlHost h{};
    h.size = sizeof h;
    h.timeCount = hostTimeCount;
    h.fullPath = hostFullPath;
    h.copyFile = hostCopyFile;
    h.moveFile = hostMoveFile;
    h.evalFilter = hostEvalFilter;
    h.importPickFile = hostPickFile;
    h.importPickItem = hostPickItem;
    h.setError = hostSetError;
    h.notify = hostNotify;
    h.transactionSeed = hostSeed;
    h.fatal = hostFatal;
    h.collateAnsi = t->collateAnsi;
    h.collateOem = t->collateOem;
    h.upperAnsi = t->upperAnsi;
    h.upperOem = t->upperOem;
    h.ansiToOem = t->ansiToOem;
    h.oemToAnsi = t->oemToAnsi;
    return h;
}
} // namespace

const TwlHost& engineHost() {
    static const TwlHost h = makeHost();
    return h;
}

void installEngineHost() {
    twl_set_host(&engineHost());
}

EngineHooks& engineHooks() {
    static EngineHooks h;
    return h;
}

const std::string& lastFilterError() {
    return filterError();
}

int errorCode() {
    return err().code;
}
FileBlock* errorFile() {
    return err().file;
}
std::string errorText() {
    return errorTextFor(err().code);
}
std::string fileErrorCode() {
    return err().code == 90 ? err().driverCode : std::string();
}
std::string fileError() {
    return err().code == 90 ? err().driverText : std::string();
}

void setError(int code, FileBlock* fb) {
    err().code = code;
    if (fb) err().file = fb;
    if (code != 90) {
        err().driverCode.clear();
        err().driverText.clear();
    }
}

void setDriverError(FileBlock* fb, std::string code, std::string text) {
    err().code = 90;
    if (fb) err().file = fb;
    err().driverCode = std::move(code);
    err().driverText = std::move(text);
}

void clearError() {
    err() = ErrorState{};
}

std::string errorTextFor(int code) {
    switch (code) {
    case 0:
        return "No Error";
    case TWL_ENOTFOUND:
        return "File Not Found";
    case TWL_EPATH:
        return "Path Not Found";
    case TWL_ETOOMANY:
        return "Too Many Open Files";
    case TWL_EACCESS:
        return "Access Denied";
    case TWL_ENOMEM:
        return "Insufficient Memory";
    case TWL_ELOCKED:
        return "File Is Locked";
    case TWL_ENORECORD:
        return "Record Not Available";
    case TWL_ENOTFOUNDREC:
        return "Record Not Found";
    case TWL_ENOTTWL:
        return "Invalid Data File";
    case TWL_ENOTOPEN:
        return "File Not Open";
    case TWL_EDUPKEY:
        return "Creates Duplicate Key";
    case TWL_EHELD:
        return "Record Is Already Held";
    case TWL_EBADNAME:
        return "Invalid Filename";
    case TWL_EREBUILD:
        return "Key File Must Be Rebuilt";
    case TWL_EBADDEF:
        return "Invalid Record Declaration";
    case TWL_EISOPEN:
        return "File Already Open";
    case TWL_ENOCREATE:
        return "Create Not Allowed";
    case TWL_EINTRANS:
        return "Not Allowed In A Transaction";
    case TWL_EEXCLUSIVE:
        return "Exclusive Access Required";
    case TWL_EBADSTREAM:
        return "Invalid Field Descriptor";
    case TWL_ENOFIELD:
        return "Invalid Index Component";
    case TWL_EBADTYPE:
        return "Unsupported Field Type";
    case TWL_EUNSUPPORTED:
        return "Operation Not Supported";
    case TWL_EDIALOG:
        return "File Dialog Failed";
    case TWL_ECHANGED:
        return "Record Changed By Another Station";
    case 90:
        return "File Driver Error";
    default:
        return "Unknown Error";
    }
}

// ---- dispatch ---------------------------------------------------------------------

namespace {
uint64_t g_calls = 0;

// The driver of the last call, by the name it was found under: most calls
// name the same driver, and a map search per call is not needed for that.
struct LastDriver {
    const char* name = nullptr;
    std::string copy; // the name's text when it was found (the pointer may be reused)
    DriverEntry entry = nullptr;
    uint64_t registry = 0; // registryChanges() then
};
LastDriver g_last;
} // namespace

uint64_t callCount() {
    return g_calls;
}

int32_t call(EngineOp op, FileBlock& fb, const TwlArg* args, size_t argCount, std::string* out) {
    ++g_calls;
    ErrorState& e = err();
    e.code = 0;
    e.file = &fb;
    if (!e.driverCode.empty()) e.driverCode.clear();
    if (!e.driverText.empty()) e.driverText.clear();
    if (out) out->clear();
    const char* name = static_cast<const char*>(fb.entry);
    if (!name) {
        setDriverError(&fb, "", "No driver named for the file");
        return 0;
    }
    DriverEntry d;
    if (name == g_last.name && g_last.registry == registryChanges() && g_last.copy == name) {
        d = g_last.entry;
    } else {
        d = findDriver(name);
        if (d) g_last = {name, name, d, registryChanges()};
    }
    if (!d) {
        setDriverError(&fb, name, "File driver not available");
        return 0;
    }
    (void)argCount;
    TwlText result{nullptr, 0};
    const int32_t r = d(static_cast<uint16_t>(op), &fb, args, out ? &result : nullptr);
    if (out && result.ptr) out->assign(result.ptr, result.len);
    return r;
}

void Open(FileBlock& fb, int16_t mode) {
    run(TWL_Open, fb, {i16(mode)});
}
void Share(FileBlock& fb, int16_t mode) {
    run(TWL_Share, fb, {i16(mode)});
}
void Create(FileBlock& fb) {
    run(TWL_Create, fb);
}
void Close(FileBlock& fb) {
    run(TWL_Close, fb);
}
void Remove(FileBlock& fb) {
    run(TWL_Remove, fb);
}
void CopyFile(FileBlock& fb, std::string_view n) {
    run(TWL_CopyFile, fb, {text(n)});
}
void Rename(FileBlock& fb, std::string_view n) {
    run(TWL_Rename, fb, {text(n)});
}
std::string FileName(FileBlock& fb) {
    std::string s;
    run(TWL_FileName, fb, &s);
    return s;
}
std::string Send(FileBlock& fb, std::string_view command) {
    std::string s;
    run(TWL_Send, fb, {text(command)}, &s);
    return s;
}
void Probe(FileBlock& fb) {
    run(TWL_Probe, fb);
}

void Add(FileBlock& fb) {
    run(TWL_Add, fb);
}
void Append(FileBlock& fb) {
    run(TWL_Append, fb);
}
void Put(FileBlock& fb) {
    run(TWL_Put, fb);
}
void PutRecordNumber(FileBlock& fb, int32_t n) {
    run(TWL_PutRecordNumber, fb, {i32(n)});
}
void Delete(FileBlock& fb) {
    run(TWL_Delete, fb);
}
void Empty(FileBlock& fb) {
    run(TWL_Empty, fb);
}

void Next(FileBlock& fb) {
    run(TWL_Next, fb);
}
void Previous(FileBlock& fb) {
    run(TWL_Previous, fb);
}
void Skip(FileBlock& fb, int16_t count) {
    run(TWL_Skip, fb, {i16(count)});
}
void GetByKey(FileBlock& fb, TwlKeyDesc& k) {
    run(TWL_GetByKey, fb, {key(k)});
}
void GetByRecordNumber(FileBlock& fb, int32_t n) {
    run(TWL_GetByRecordNumber, fb, {i32(n)});
}
void GetByFilePosition(FileBlock& fb, std::string_view p) {
    run(TWL_GetByFilePosition, fb, {text(p)});
}
void GetByKeyPosition(FileBlock& fb, TwlKeyDesc& k, std::string_view p) {
    run(TWL_GetByKeyPosition, fb, {key(k), text(p)});
}
void NoMemo(FileBlock& fb) {
    run(TWL_NoMemo, fb);
}

void SetFileStart(FileBlock& fb) {
    run(TWL_SetFileStart, fb);
}
void SetRecordNumber(FileBlock& fb, int32_t n) {
    run(TWL_SetRecordNumber, fb, {i32(n)});
}
void SetByKeyValueInRecordOrder(FileBlock& fb, TwlKeyDesc& k) {
    run(TWL_SetByKeyValueInRecordOrder, fb, {key(k)});
}
void SetKeyStart(FileBlock& fb, TwlKeyDesc& k) {
    run(TWL_SetKeyStart, fb, {key(k)});
}
void SetKeyValue(FileBlock& fb, TwlKeyDesc& k) {
    run(TWL_SetKeyValue, fb, {key(k)});
}
void SetKeyRecordNumber(FileBlock& fb, TwlKeyDesc& k, int32_t n) {
    run(TWL_SetKeyRecordNumber, fb, {key(k), i32(n)});
}
void SetKeyValueRecordNumber(FileBlock& fb, TwlKeyDesc& k, int32_t n) {
    run(TWL_SetKeyValueRecordNumber, fb, {key(k), i32(n)});
}
void SetFilePosition(FileBlock& fb, std::string_view p) {
    run(TWL_SetFilePosition, fb, {text(p)});
}
void SetKeyPosition(FileBlock& fb, TwlKeyDesc& k, std::string_view p) {
    run(TWL_SetKeyPosition, fb, {key(k), text(p)});
}
std::string FilePosition(FileBlock& fb) {
    std::string s;
    run(TWL_FilePosition, fb, &s);
    return s;
}
std::string KeyPosition(FileBlock& fb, TwlKeyDesc& k) {
    std::string s;
    run(TWL_KeyPosition, fb, {key(k)}, &s);
    return s;
}
void KeyPosition(FileBlock& fb, TwlKeyDesc& k, std::string& out) {
    run(TWL_KeyPosition, fb, {key(k)}, &out);
}

// A failed IsAtStart / IsAtEnd answers 1, as the engine does.
bool IsAtStart(FileBlock& fb) {
    return run(TWL_IsAtStart, fb) != 0 || errorCode() != 0;
}
bool IsAtEnd(FileBlock& fb) {
    return run(TWL_IsAtEnd, fb) != 0 || errorCode() != 0;
}
int32_t RecordCount(FileBlock& fb) {
    return run(TWL_RecordCount, fb);
}
int32_t KeyEntryCount(FileBlock& fb, TwlKeyDesc& k) {
    return run(TWL_KeyEntryCount, fb, {key(k)});
}
int32_t CurrentRecordNumber(FileBlock& fb) {
    return run(TWL_CurrentRecordNumber, fb);
}
int32_t CurrentRecordNumberForKey(FileBlock& fb, TwlKeyDesc& k) {
    return run(TWL_CurrentRecordNumberForKey, fb, {key(k)});
}
int32_t CurrentKeyNumber(FileBlock& fb) {
    return run(TWL_CurrentKeyNumber, fb);
}
int32_t ByteSize(FileBlock& fb) {
    return run(TWL_ByteSize, fb);
}
bool KeyWouldDuplicate(FileBlock& fb, TwlKeyDesc& k) {
    return run(TWL_KeyWouldDuplicate, fb, {key(k)}) == 1;
}
bool AnyKeyWouldDuplicate(FileBlock& fb) {
    return run(TWL_AnyKeyWouldDuplicate, fb) == 1;
}

void Hold(FileBlock& fb) {
    run(TWL_Hold, fb);
}
void HoldFor(FileBlock& fb, int16_t s) {
    run(TWL_HoldFor, fb, {i16(s)});
}
void Watch(FileBlock& fb) {
    run(TWL_Watch, fb);
}
void Release(FileBlock& fb) {
    run(TWL_Release, fb);
}
void LockFile(FileBlock& fb) {
    run(TWL_LockFile, fb);
}
void LockFileFor(FileBlock& fb, int16_t s) {
    run(TWL_LockFileFor, fb, {i16(s)});
}
void UnlockFile(FileBlock& fb) {
    run(TWL_UnlockFile, fb);
}
void BeginTransaction(FileBlock& fb) {
    run(TWL_BeginTransaction, fb);
}
void Commit(FileBlock& fb) {
    run(TWL_Commit, fb);
}
void Rollback(FileBlock& fb) {
    run(TWL_Rollback, fb);
}
void BeginStream(FileBlock& fb) {
    run(TWL_BeginStream, fb);
}
void EndStream(FileBlock& fb) {
    run(TWL_EndStream, fb);
}

void BuildKey(FileBlock& fb, TwlKeyDesc& k) {
    run(TWL_BuildKey, fb, {key(k)});
}
void BuildAllKeys(FileBlock& fb) {
    run(TWL_BuildAllKeys, fb);
}
void RebuildAndTrim(FileBlock& fb) {
    run(TWL_RebuildAndTrim, fb);
}
void BuildDynamicIndex(FileBlock& fb, TwlKeyDesc& k, std::string_view c) {
    run(TWL_BuildDynamicIndex, fb, {key(k), text(c)});
}
void BuildFilteredIndex(FileBlock& fb, TwlKeyDesc& k, std::string_view c, std::string_view f) {
    run(TWL_BuildFilteredIndex, fb, {key(k), text(c), text(f)});
}

std::string ReadBlobSlice(FileBlock& fb, int16_t memo, int32_t start, int32_t end) {
    std::string s;
    run(TWL_ReadBlobSlice, fb, {i16(memo), i32(start), i32(end)}, &s);
    return s;
}
void WriteBlobSlice(FileBlock& fb, int16_t memo, int32_t start, int32_t end, std::string_view d) {
    run(TWL_WriteBlobSlice, fb, {i16(memo), i32(start), i32(end), text(d)});
}
int32_t BlobSize(FileBlock& fb, int16_t memo) {
    return run(TWL_BlobSize, fb, {i16(memo)});
}
void SetBlobProperty(FileBlock& fb, int16_t memo, std::string_view p, std::string_view v) {
    run(TWL_SetBlobProperty, fb, {i16(memo), text(p), text(v)});
}
std::string GetBlobProperty(FileBlock& fb, int16_t memo, std::string_view p) {
    std::string s;
    run(TWL_GetBlobProperty, fb, {i16(memo), text(p)}, &s);
    return s;
}

} // namespace vel::rt
