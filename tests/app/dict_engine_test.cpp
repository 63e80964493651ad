// The dictionary's definitions as the engine takes them: every file is created
// and opened through the runtime's dispatch, and the key attributes behave as
// the files declare them.
#include "core/dict/files.h"
#include "core/dict/password.h"
#include "runtime/files.h"
#include "runtime/halt.h"
#include "runtime/text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace vel::dict;
namespace rt = vel::rt;

namespace {

// Each test runs in a fresh folder that is made the current directory, because Create and Open are
// given the file block alone and no path. SetUp leaves every file of engineFiles() open, so a test
// can add records at once.
class DictEngine : public ::testing::Test {
protected:
    void SetUp() override {
        rt::installEngine();
        // The process id keeps test programs that run side by side apart. Tests in one process
        // share the name, so remove_all clears what an earlier one may have left.
        dir_ = std::filesystem::temp_directory_path() / ("vel-dict-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        cwd_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        for (const FileInfo& f : engineFiles()) {
            rt::Create(*f.block);
            ASSERT_EQ(rt::errorCode(), 0) << f.label << ": " << rt::errorText();
            rt::Open(*f.block);
            ASSERT_EQ(rt::errorCode(), 0) << f.label << ": " << rt::errorText();
        }
    }
    void TearDown() override {
        // A failed ASSERT in SetUp skips the test body but not TearDown, so some files may never
        // have been opened; the handle tells which ones need closing.
        for (const FileInfo& f : engineFiles())
            if (f.block->handle) rt::Close(*f.block);
        setOwnerPassword("");
        std::filesystem::current_path(cwd_);
        std::filesystem::remove_all(dir_);
    }
    rt::HaltThrower halt_;
    std::filesystem::path dir_, cwd_;
};

} // namespace

TEST_F(DictEngine, KeysBehaveAsDeclared) {
    // RES:RESOURCE_KEY is case-sensitive: Room1 and ROOM1 are two resources.
    for (const char* r : {"Room1", "ROOM1"}) {
        RES.clear();
        rt::assign(RES.RESOURCE, r);
        rt::Add(RESOURCES);
        EXPECT_EQ(rt::errorCode(), 0) << r << ": " << rt::errorText();
    }
    // Groups and clients are not.
    GRO.clear();
    rt::assign(GRO.GROUP, "All");
    rt::Add(GROUP);
    EXPECT_EQ(rt::errorCode(), 0);
    // The record is not cleared in between, so it differs from the one just added only in the case
    // of GROUP.
    rt::assign(GRO.GROUP, "ALL");
    rt::Add(GROUP);
    EXPECT_EQ(rt::errorCode(), TWL_EDUPKEY);
    // The buffer still holds "ALL". The lookup ignores case, finds the stored record and
    // overwrites the buffer with it, so GROUP then reads "All".
    rt::GetByKey(GROUP, GRO.GROUP_KEY);
    EXPECT_EQ(rt::errorCode(), 0);
    EXPECT_EQ(rt::field(GRO.GROUP), "All");

    // Optional keys leave out blank values; WEE:DAYNUMBER_KEY is not optional.
    ACT.clear();
    // ACTNUMBER has a value and gets a key entry, while NAME stays blank and gets none: the counts
    // are 1 and 0.
    ACT.ACTNUMBER = 1;
    rt::Add(ACTIVITY);
    ASSERT_EQ(rt::errorCode(), 0) << rt::errorText();
    EXPECT_EQ(rt::KeyEntryCount(ACTIVITY, ACT.ACTNUMBER_KEY), 1);
    EXPECT_EQ(rt::KeyEntryCount(ACTIVITY, ACT.NAME_KEY), 0);
    WEE.clear();
    rt::Add(WEEKDAY);
    ASSERT_EQ(rt::errorCode(), 0) << rt::errorText();
    EXPECT_EQ(rt::KeyEntryCount(WEEKDAY, WEE.DAYNUMBER_KEY), 1);

    // One booking has at most one occurrence with a given date, start and end.
    DAT.clear();
    DAT.ACTNUMBER = 1;
    DAT.DATE = 82548;
    DAT.TIME = 2880001;
    rt::Add(DATES);
    EXPECT_EQ(rt::errorCode(), 0);
    // The buffer has not changed since the first Add, so date, start and end all match the stored
    // record.
    rt::Add(DATES);
    EXPECT_EQ(rt::errorCode(), TWL_EDUPKEY);
}

TEST_F(DictEngine, RecordsAndMemosComeBackByteForByte) {
    ACT.clear();
    ACT.ACTNUMBER = 42;
    rt::assign(ACT.NAME, "Board meeting");
    ACT.REPNUMBER = 3;
    ACT.SETDAY[6] = 1;
    ACT.REPEND = 82600;
    // A lone \xE9 byte is not valid UTF-8, so the memo comes back equal only if no step converts
    // its text.
    rt::assign(memoText(ACT.NOTES), "Bring the \xE9t\xE9 figures");
    const ACTIVITY_Record written = ACT;
    rt::Add(ACTIVITY);
    ASSERT_EQ(rt::errorCode(), 0) << rt::errorText();
    // Record and memo are emptied separately, so that what is compared below has to come from the
    // file.
    ACT.clear();
    rt::assign(memoText(ACT.NOTES), "");
    ACT.ACTNUMBER = 42;
    rt::GetByKey(ACTIVITY, ACT.ACTNUMBER_KEY);
    ASSERT_EQ(rt::errorCode(), 0) << rt::errorText();
    EXPECT_EQ(std::memcmp(ACT.bytes(), written.bytes(), sizeof written), 0);
    const auto notes = memoText(ACT.NOTES);
    EXPECT_EQ(rt::clip({notes.data(), notes.size()}), "Bring the \xE9t\xE9 figures");
}

TEST_F(DictEngine, TheOwnerPasswordGuardsItsFiles) {
    USP.clear();
    USP.STARTTIME = 4320401;
    rt::Add(USERPREF);
    ASSERT_EQ(rt::errorCode(), 0) << rt::errorText();
    // The password counts when a file is opened, so the file must be closed before another one is
    // tried.
    rt::Close(USERPREF);
    setOwnerPassword("Other1");
    rt::Open(USERPREF);
    EXPECT_EQ(rt::errorCode(), TWL_ENOTTWL) << "a wrong password does not open the file";
    if (USERPREF.handle) rt::Close(USERPREF);
    setOwnerPassword("");
    rt::Open(USERPREF);
    ASSERT_EQ(rt::errorCode(), 0) << rt::errorText();
    rt::SetFileStart(USERPREF);
    rt::Next(USERPREF);
    ASSERT_EQ(rt::errorCode(), 0);
    EXPECT_EQ(USP.STARTTIME(), 4320401);
}
