/*
 * Builds engine tables in memory for tests and drives them through TARNWELL under a host that
 * records errors, throws on fatal stops and forwards filters and notifications to replaceable
 * hooks. Constructing a Table installs that host and points a FileBlock at buffers the object
 * owns; op() then makes one call and gathers its value, error and text. The last error and both
 * hooks are shared by the whole process, so a hook stays in force until it is replaced.
 */
#include "table_fixture.h"

#include "file/engine_file.h"
#include "records/names.h"
#include "records/tablecheck.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace twltest {

namespace {
int g_error = 0;
void setError(void*, int code, FileBlock*) {
    g_error = code;
}
[[noreturn]] void fatal(void*, int, const char* text) {
    throw std::runtime_error(text);
}
} // namespace

int lastError() {
    return g_error;
}

namespace {
FilterFn g_filter = nullptr;
int evalFilter(void*, FileBlock* fb, const char* filter) {
    return g_filter ? g_filter(fb, filter) : -1;
}
} // namespace

void setTestFilter(FilterFn fn) {
    g_filter = fn;
}

namespace {
NoteFn g_note = nullptr;
void notify(void*, int what, FileBlock* fb, int arg) {
    if (g_note) g_note(what, fb, arg);
}
} // namespace

void setTestNotify(NoteFn fn) {
    g_note = fn;
}

void installTestHost() {
    TwlHost h{};
    h.size = sizeof h;
    h.setError = setError;
    h.fatal = fatal;
    h.evalFilter = evalFilter;
    h.notify = notify;
    twl_set_host(&h);
}

std::string testPath(const std::string& stem) {
    // The counter is shared by all stems, so asking twice for "send" gives two different paths.
    static std::atomic<int> n{0};
    namespace fs = std::filesystem;
    fs::path dir = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    // The process id keeps test programs running at the same time out of each other's folders.
    dir /= "twl-tests-" + std::to_string(getpid());
    // A static initializer runs once, so later calls do not wipe the folder that earlier tests are
    // using.
    static const bool fresh = [&] {
        // A folder left by an earlier process with the same id goes first.
        std::error_code ec;
        fs::remove_all(dir, ec);
        fs::create_directories(dir);
        // An atexit handler cannot capture, so the path is held in a static. It is built before
        // the handler is registered and is therefore destroyed after the handler has run.
        static const fs::path made = dir;
        std::atexit([] {
            std::error_code e;
            fs::remove_all(made, e);
        });
        return true;
    }();
    (void)fresh;
    return (dir / (stem + std::to_string(++n))).string();
}

// A failed ASSERT only leaves this function; the calling test goes on unless it checks for the
// failure.
void checkTablesClean(const std::string& path) {
    std::string full;
    ASSERT_TRUE(twl::fullPathOf(path, &full).ok());
    twl::OpenOptions opt;
    opt.write = false;
    twl::EngineFile* f = nullptr;
    ASSERT_TRUE(twl::EngineFile::open(full, opt, &f).ok()) << full;
    const twl::TableCheckReport r = twl::checkTables(*f);
    f->release();
    EXPECT_TRUE(r.file.ok()) << full << ": " << r.file.text();
    for (const std::string& fault : r.faults)
        ADD_FAILURE() << full << ": " << fault;
}

Table::Table(std::string name, uint16_t recordLength, Stream layout, std::vector<KeySpec> keys,
             std::vector<MemoSpec> memos, uint8_t attributes)
    : name_(std::move(name)), layout_(std::move(layout)) {
    installTestHost();
    record.assign(recordLength, 0);
    // Names and components are all stored before any pointer is taken. Growing these vectors later
    // could move short strings and leave the descriptors pointing at old memory.
    for (const KeySpec& ks : keys) {
        keyNames_.push_back(ks.name);
        comps_.push_back(ks.comps);
    }
    for (size_t i = 0; i < keys.size(); ++i) {
        auto d = std::make_unique<TwlKeyDesc>();
        d->name = keyNames_[i].c_str();
        d->nameLen = uint16_t(keyNames_[i].size());
        d->name2 = "";
        d->attrA = keys[i].attrA;
        d->attrB = keys[i].attrB;
        d->componentCount = uint8_t(comps_[i].size());
        d->components = comps_[i].data();
        // The block needs a plain array of descriptor pointers, so keyPtrs_ supplies that while
        // keyDescs_ owns the objects.
        keyPtrs_.push_back(d.get());
        keyDescs_.push_back(std::move(d));
    }
    for (const MemoSpec& ms : memos)
        memoNames_.push_back(ms.name);
    for (size_t i = 0; i < memos.size(); ++i) {
        auto d = std::make_unique<TwlMemoDesc>();
        d->name = memoNames_[i].c_str();
        d->nameLen = uint16_t(memoNames_[i].size());
        d->name2 = "";
        d->attributes = memos[i].attrs;
        d->size = memos[i].size;
        memoPtrs_.push_back(d.get());
        memoDescs_.push_back(std::move(d));
    }
    fb.entry = nullptr;
    fb.name = name_.c_str();
    fb.nameLen = uint16_t(name_.size());
    fb.driverText = "";
    fb.ownerPassword = "";
    fb.attributes = attributes;
    fb.keyCount = uint8_t(keys.size());
    fb.memoCount = uint8_t(memos.size());
    fb.recordLength = recordLength;
    // Points into the member copy of the stream, not the constructor's argument, so it stays valid
    // as long as the Table.
    fb.layout = layout_.bytes().data();
    fb.keys = keyPtrs_.data();
    fb.memos = memoPtrs_.data();
    fb.record = record.data();
    fb.handle = nullptr;
}

Table::~Table() {
    if (fb.handle) TARNWELL(TWL_Close, &fb, nullptr, nullptr);
    // Close can leave a handle behind, and FREEFILE then gives it up.
    if (fb.handle) {
        const std::string cmd = "FREEFILE";
        // The argument only points at the characters of cmd, so cmd must outlive the call.
        const TwlArg a = t(cmd);
        TARNWELL(TWL_Send, &fb, &a, nullptr);
    }
}

CallResult Table::op(uint16_t code, std::vector<TwlArg> args) {
    // The marker tells whether the host's setError ran. If it did not, the result is 0 and not the
    // error of an earlier call.
    g_error = -12345;
    TwlText text{};
    CallResult r;
    r.value = TARNWELL(code, &fb, args.empty() ? nullptr : args.data(), &text);
    r.error = g_error == -12345 ? 0 : g_error;
    if (text.ptr) r.text.assign(text.ptr, text.len);
    return r;
}

std::unique_ptr<Table> peopleTable(const std::string& path, uint8_t attributes) {
    Stream s;
    // The fields fill the record without gaps: the last starts at 38 and takes 10 bytes, which
    // gives kPeopleLength, 48.
    s.field(0, "P:NUM", TWL_T_LONG)
        .text(4, "P:NAME", TWL_T_STRING, 20, "@s20")
        .field(24, "P:CODE", TWL_T_SHORT)
        .field(26, "P:AMOUNT", TWL_T_REAL)
        .field(34, "P:DATE", TWL_T_LONG)
        .text(38, "P:NOTE", TWL_T_CSTRING, 10, "@s10")
        .end();
    // In the date key, ~4 is the zero-based index of P:DATE, descending, and 2 is the one-based
    // number of P:NAME.
    std::vector<KeySpec> keys = {
        {"P:NUM_KEY", 0, 0, {1}},
        {"P:NAME_KEY", TWL_KEY_DUPLICATES | TWL_KEY_NOCASE, 0, {2}},
        {"P:DATE_KEY", TWL_KEY_DUPLICATES, 0, {uint16_t(~4), 2}},
        {"P:CODE_KEY", TWL_KEY_OPTIONAL, 0, {3}},
    };
    std::vector<MemoSpec> memos = {{"P:NOTES", 300, 0}, {"P:BLOB", 1000, TWL_MEMO_BLOB}};
    return std::make_unique<Table>(path, kPeopleLength, s, keys, memos, attributes);
}

void Table::setPerson(int32_t num, const std::string& name, int16_t code, double amount,
                      int32_t date) {
    // Cleared in place because fb.record holds the buffer's address, which a reallocation would
    // invalidate.
    std::fill(record.begin(), record.end(), 0);
    setLong(0, num);
    setText(4, 20, name);
    // The default code 0 counts as empty, so the optional unique code key admits many people
    // without a code.
    setShort(24, code);
    setDouble(26, amount);
    setLong(34, date);
}

} // namespace twltest
