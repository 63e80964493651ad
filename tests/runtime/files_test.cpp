// The dispatch, tested with a fake driver until the engine answers.
#include "runtime/expr.h"
#include "runtime/files.h"
#include "runtime/halt.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace vel::rt;

namespace {

// One recorded driver call. Copying an argument copies a text's pointer and length but not its
// characters, so a test that looks at a text later must have passed one that still exists, such as
// a literal.
struct Seen {
    uint16_t op = 0;
    FileBlock* fb = nullptr;
    std::vector<TwlArg> args;
};
std::vector<Seen> seen;
// A nonzero value makes the fake fail with that code until it is set back; SetUp starts from 0.
int failWith = 0;

// Argument counts by operation, as the engine reads them.
size_t argCount(uint16_t op) {
    // The driver gets a bare pointer without a count, so this table decides how many arguments may
    // be read. An operation that is not listed has none recorded.
    switch (op) {
    case TWL_Open:
    case TWL_Share:
    case TWL_GetByKey:
    case TWL_GetByRecordNumber:
    case TWL_Send:
    case TWL_HoldFor:
    case TWL_Skip:
    case TWL_CopyFile:
    case TWL_KeyPosition:
        return 1;
    case TWL_SetKeyRecordNumber:
    case TWL_BuildDynamicIndex:
        return 2;
    case TWL_BuildFilteredIndex:
    case TWL_ReadBlobSlice:
        return 3;
    default:
        return 0;
    }
}

// Records the call before it decides on an answer, so that failing calls are seen as well.
int32_t fakeDriver(uint16_t op, FileBlock* fb, const TwlArg* args, TwlText* out) {
    Seen s{op, fb, {}};
    for (size_t i = 0; i < argCount(op); ++i)
        s.args.push_back(args[i]);
    seen.push_back(s);
    if (failWith) {
        // The failure travels through the error state; the returned 0 does not tell it from a
        // success.
        setError(failWith, fb);
        return 0;
    }
    // Static because the caller receives a pointer to these characters after the function has
    // returned. The next Send overwrites them.
    static std::string reply;
    if (op == TWL_Send && out) {
        reply = "answer to " + std::string(args[0].text.ptr, args[0].text.len);
        *out = TwlText{reply.data(), static_cast<uint32_t>(reply.size())};
    }
    // Fixed answers, which let a test see that the driver's result comes back through the wrapper.
    if (op == TWL_RecordCount) return 42;
    if (op == TWL_KeyWouldDuplicate) return 1;
    return 0;
}

// The same array is used to register the fake and as the default entry of the blocks, which is how
// a block finds it.
const char kFake[] = "FAKE";
uint8_t buffer[4];
TwlKeyDesc key{"TST:KEY", 7, "", 0, nullptr, 0, 0, 0, nullptr};

// A different entry, or null, gives a block without a registered driver.
FileBlock fakeBlock(const void* entry = kFake) {
    FileBlock fb{};
    fb.entry = entry;
    fb.name = "TEST";
    fb.nameLen = 4;
    fb.recordLength = 4;
    fb.record = buffer;
    return fb;
}

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerDriver(kFake, fakeDriver);
        seen.clear();
        failWith = 0;
    }
    // Registering null takes the fake away again, so that it does not stay behind for other tests.
    void TearDown() override { registerDriver(kFake, nullptr); }
};

} // namespace

TEST_F(FilesTest, OperationsReachTheNamedDriverWithTheirArguments) {
    FileBlock fb = fakeBlock();
    Open(fb);
    GetByKey(fb, key);
    Skip(fb, -3);
    SetKeyRecordNumber(fb, key, 77);
    BuildFilteredIndex(fb, key, "+TST:A", "TST:A > 1");
    const std::string answer = Send(fb, "FULLBUILD=on");
    EXPECT_EQ(RecordCount(fb), 42);
    EXPECT_TRUE(KeyWouldDuplicate(fb, key));
    // Eight calls must give eight records, one driver call for each wrapper. A wrong count has to
    // stop the test here, since the lines below index into the list.
    ASSERT_EQ(seen.size(), 8u);
    EXPECT_EQ(seen[0].op, TWL_Open);
    EXPECT_EQ(seen[0].fb, &fb);
    // Open was called without a mode, so this is the default that it passes on.
    EXPECT_EQ(seen[0].args[0].i16, 0x42);
    EXPECT_EQ(seen[1].op, TWL_GetByKey);
    EXPECT_EQ(seen[1].args[0].key, &key);
    EXPECT_EQ(seen[2].args[0].i16, -3);
    EXPECT_EQ(seen[3].args[0].key, &key);
    EXPECT_EQ(seen[3].args[1].i32, 77);
    EXPECT_EQ(std::string(seen[4].args[2].text.ptr, seen[4].args[2].text.len), "TST:A > 1");
    EXPECT_EQ(answer, "answer to FULLBUILD=on");
    EXPECT_EQ(errorCode(), 0);
    // The file is remembered even when the operation succeeded.
    EXPECT_EQ(errorFile(), &fb);
}

TEST_F(FilesTest, LastErrorWithItsTextAndTheDriversOwn) {
    FileBlock fb = fakeBlock();
    failWith = TWL_ENOTFOUNDREC;
    Next(fb);
    EXPECT_EQ(errorCode(), 35);
    EXPECT_EQ(errorText(), "Record Not Found");
    EXPECT_EQ(errorFile(), &fb);
    // The fake returned 0, so the 1 is supplied by the dispatch because of the error.
    EXPECT_TRUE(IsAtEnd(fb)) << "a failed IsAtEnd answers 1";
    failWith = 0;
    Next(fb);
    EXPECT_EQ(errorCode(), 0) << "every operation starts with a clear error";

    // No driver is registered for this entry: the error is 90, the entry itself is given as the
    // driver's code, and a text explains it.
    FileBlock other = fakeBlock("DBASE3");
    Open(other);
    EXPECT_EQ(errorCode(), 90);
    EXPECT_EQ(fileErrorCode(), "DBASE3");
    EXPECT_EQ(fileError(), "File driver not available");
    EXPECT_EQ(errorFile(), &other);
    FileBlock none = fakeBlock(nullptr);
    Close(none);
    EXPECT_EQ(errorCode(), 90);

    // A driver's own error is reported as code 90, with its text kept as it is, trailing blanks
    // included.
    setDriverError(&fb, "2 ", "Cannot create file  ");
    EXPECT_EQ(errorCode(), 90);
    EXPECT_EQ(fileError(), "Cannot create file  ");
    setError(40, &fb);
    EXPECT_EQ(fileError(), "") << "the driver's text belongs to code 90 only";
    for (int code : {2,  3,  4,  5,  8,  32, 33, 35, 36, 37, 40, 43, 45,
                     46, 47, 52, 54, 56, 63, 75, 76, 79, 80, 81, 89, 90})
        EXPECT_NE(errorTextFor(code), "Unknown Error") << code;
    EXPECT_EQ(errorTextFor(12345), "Unknown Error");
}

TEST(EngineHost, PathsAndFileCopies) {
    const TwlHost& h = engineHost();
    // The process id keeps runs that overlap in time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("velrt-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto cwd = std::filesystem::current_path();
    // Relative names are resolved against the current folder, so it is changed here and put back
    // before the folder is deleted.
    std::filesystem::current_path(dir);
    char out[512];
    // The default extension is added only to a name without one: CLIENT becomes CLIENT.TWL, while
    // data.dat below stays as it is.
    ASSERT_EQ(h.fullPath(h.ctx, "CLIENT", ".TWL", out, sizeof out), 0);
    EXPECT_EQ(std::string(out), (dir / "CLIENT.TWL").string());
    ASSERT_EQ(h.fullPath(h.ctx, "sub\\data.dat", ".TWL", out, sizeof out), 0);
    EXPECT_EQ(std::string(out), (dir / "sub/data.dat").string());
    // A file in the root of a drive is placed in the current folder, without its drive letter.
    ASSERT_EQ(h.fullPath(h.ctx, "c:\\tarnwell.tcf", ".TWL", out, sizeof out), 0);
    EXPECT_EQ(std::string(out), (dir / "tarnwell.tcf").string());
    EXPECT_EQ(h.fullPath(h.ctx, "", ".TWL", out, sizeof out), TWL_EBADNAME);
    // A buffer that is too small is an error here, whereas a picked item further down is cut to
    // fit.
    EXPECT_EQ(h.fullPath(h.ctx, "x", ".TWL", out, 3), TWL_EBADNAME);

    std::ofstream(dir / "a.bin") << "data";
    EXPECT_EQ(h.copyFile(h.ctx, (dir / "a.bin").c_str(), (dir / "b.bin").c_str()), 0);
    EXPECT_EQ(h.moveFile(h.ctx, (dir / "b.bin").c_str(), (dir / "c.bin").c_str()), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "c.bin"));
    EXPECT_FALSE(std::filesystem::exists(dir / "b.bin"));
    EXPECT_EQ(h.copyFile(h.ctx, (dir / "none").c_str(), (dir / "d").c_str()), TWL_ENOTFOUND);
    std::filesystem::current_path(cwd);
    std::filesystem::remove_all(dir);
}

TEST(EngineHost, CallbacksReachErrorsHooksFiltersAndHalt) {
    const TwlHost& h = engineHost();
    FileBlock fb = fakeBlock();
    h.setError(h.ctx, TWL_EDUPKEY, &fb);
    EXPECT_EQ(errorCode(), 40);
    EXPECT_EQ(errorFile(), &fb);

    int notes = 0;
    // The hook holds references to locals of this test, so it must be cleared before they go out
    // of scope.
    engineHooks().notify = [&](int what, FileBlock* f, int) {
        notes += (what == TWL_NOTE_OPENED && f == &fb);
    };
    h.notify(h.ctx, TWL_NOTE_OPENED, &fb, 0x42);
    EXPECT_EQ(notes, 1);
    engineHooks().notify = nullptr;

    TwlImportDesc desc{};
    EXPECT_EQ(h.importPickFile(h.ctx, &desc), TWL_ENOTOPEN) << "no window: cancelled";
    engineHooks().pickItem = [](const char*, const char*, const char* items, std::string& o) {
        o = std::string(items).substr(0, std::string(items).find('|'));
        return 0;
    };
    // Eight bytes hold seven characters and the terminator, so "First table" becomes "First t".
    char choice[8];
    EXPECT_EQ(h.importPickItem(h.ctx, "t", "p", "First table|Second", choice, sizeof choice), 0);
    EXPECT_STREQ(choice, "First t") << "cut to the caller's buffer";
    engineHooks().pickItem = nullptr;

    // The callback is given no bindings, so names in an engine filter are looked up in the global
    // ones.
    Bindings::global().bindValue("TestLimit", [] { return Value::of(5.0); });
    EXPECT_EQ(h.evalFilter(h.ctx, &fb, "TestLimit > 4"), 1);
    EXPECT_EQ(h.evalFilter(h.ctx, &fb, "TestLimit > 6"), 0);
    Bindings::global().bindValue("TestLimit", [] { return Value::of(3.0); });
    EXPECT_EQ(h.evalFilter(h.ctx, &fb, "TestLimit > 4"), 0) << "a rebound name is read anew";
    // The answer has three values: 1 admits the record, 0 rejects it and -1 means the filter did
    // not compile, with the reason in lastFilterError().
    EXPECT_EQ(h.evalFilter(h.ctx, &fb, "TestLimit >"), -1);
    EXPECT_NE(lastFilterError().find("Missing operand"), std::string::npos);
    Bindings::global().unbind("TestLimit");

    EXPECT_NE(h.timeCount(h.ctx) + 1, 0u);
    // While this object lives a halt arrives as a Halted exception, which lets the test go on
    // after a fatal error.
    HaltThrower catcher;
    try {
        h.fatal(h.ctx, TWL_FATAL_INTERNAL, "Internal error : twlbt line 12");
        FAIL() << "fatal returned";
    } catch (const Halted& e) {
        EXPECT_STREQ(e.what(), "Internal error : twlbt line 12");
    }
}

TEST(Halt, HookSeesTheTextAndDefaultEndsTheProgram) {
    std::string shown;
    auto previous = setHaltHook([&](const std::string& t) {
        shown = t;
        throw Halted(t);
    });
    EXPECT_THROW(halt("Disk Error"), Halted);
    EXPECT_EQ(shown, "Disk Error");
    // The earlier hook has to be back before the exit check. That check runs halt in a child
    // process, so ending the program with code 1 does not end the suite.
    setHaltHook(std::move(previous));
    EXPECT_EXIT(halt("Invalid File!"), ::testing::ExitedWithCode(1), "Invalid File!");
}
