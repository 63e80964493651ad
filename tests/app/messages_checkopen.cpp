// CheckOpen's branches, on a scripted file driver: what it calls, which
// message it shows, and how the program ends.
#include "core/checkopen.h"
#include "core/dict/files.h"
#include "core/fileuse.h"
#include "core/usecounts.h"
#include "frame_fakefiles.h"
#include "runtime/files.h"
#include "runtime/testing/window_test.h"

using namespace vel;
using namespace vel::testing;

namespace {

// Outcome of openClient, kept outside the coroutine so the test can read it afterwards. Both flags
// are needed: opened == false alone cannot tell a refusal that came back to the caller from a call
// that never returned.
bool opened = false;
bool returned = false;

QCoro::Task<> openClient() {
    opened = co_await CheckOpen(dict::CLIENT);
    returned = true;
}

constexpr int R = Button::Retry, C = Button::Cancel;

// One path through CheckOpen. The script queues result codes per operation, used up in order:
// {TWL_Open, {2, 0}} makes the first open give 2 and the second 0. The three lists after it are
// compared or answered in order too, so a repeated call or message box has to appear as often as
// it happens.
struct Case {
    const char* name;
    std::vector<std::pair<int, std::deque<int>>> script; // op -> codes
    std::vector<int> answers;                            // message box answers
    std::vector<int> ops;                                // driver calls expected
    std::vector<const char*> titles;                     // message boxes expected
    const char* halt;                                    // closing text, or null
    bool gaveUp = false;                                 // not opened, and the program goes on
};

// Code 52 is no failure: at the open it counts as opened, and at the creation CheckOpen goes on to
// open the file that is now there. Retry after a locked creation leads to an open, not to a second
// creation, as the ops Open, Create, Open show. Giving up at a lock returns false without ending
// the program, whereas the other failures halt with a closing text.
const Case cases[] = {
    {"opens", {{TWL_Open, {0}}}, {}, {TWL_Open}, {}, nullptr},
    {"already open", {{TWL_Open, {52}}}, {}, {TWL_Open}, {}, nullptr},
    {"missing file is created",
     {{TWL_Open, {2, 0}}, {TWL_Create, {0}}},
     {},
     {TWL_Open, TWL_Create, TWL_Open},
     {},
     nullptr},
    {"another station created it first",
     {{TWL_Open, {2, 0}}, {TWL_Create, {52}}},
     {},
     {TWL_Open, TWL_Create, TWL_Open},
     {},
     nullptr},
    {"creation fails",
     {{TWL_Open, {2}}, {TWL_Create, {5}}},
     {},
     {TWL_Open, TWL_Create},
     {"File Creation Error"},
     "File Creation Error!"},
    {"created file does not open",
     {{TWL_Open, {2, 5}}, {TWL_Create, {0}}},
     {},
     {TWL_Open, TWL_Create, TWL_Open},
     {"File Creation Error"},
     "File Creation Error!"},
    {"keys rebuilt on yes",
     {{TWL_Open, {46, 0}}, {TWL_BuildAllKeys, {0}}},
     {Button::Yes},
     {TWL_Open, TWL_BuildAllKeys, TWL_Open},
     {"Invalid Key"},
     nullptr},
    {"no rebuild stops",
     {{TWL_Open, {46}}},
     {Button::No},
     {TWL_Open},
     {"Invalid Key"},
     "Invalid Key!"},
    {"rebuild fails",
     {{TWL_Open, {46}}, {TWL_BuildAllKeys, {5}}},
     {Button::Yes},
     {TWL_Open, TWL_BuildAllKeys},
     {"Invalid Key", "Key Rebuild Error"},
     "Error Rebuilding Key!"},
    {"reopen after rebuild fails",
     {{TWL_Open, {46, 5}}, {TWL_BuildAllKeys, {0}}},
     {Button::Yes},
     {TWL_Open, TWL_BuildAllKeys, TWL_Open},
     {"Invalid Key", "File Access Error"},
     "Disk Error"},
    {"layout differs", {{TWL_Open, {47}}}, {}, {TWL_Open}, {"Invalid File"}, "Invalid File!"},
    {"any other error", {{TWL_Open, {5}}}, {}, {TWL_Open}, {"File Access Error"}, "Disk Error"},
    // Another station keeps the file locked (32): a wait the user may go on with or give up.
    {"locked, retried",
     {{TWL_Open, {32, 0}}},
     {R},
     {TWL_Open, TWL_Open},
     {"File Access Error"},
     nullptr},
    {"locked, given up",
     {{TWL_Open, {32, 32}}},
     {R, C},
     {TWL_Open, TWL_Open},
     {"File Access Error", "File Access Error"},
     nullptr,
     true},
    {"create meets a lock, then finds the other station's file",
     {{TWL_Open, {2, 0}}, {TWL_Create, {32}}},
     {R},
     {TWL_Open, TWL_Create, TWL_Open},
     {"File Access Error"},
     nullptr},
    {"created file locked at its open",
     {{TWL_Open, {2, 32, 0}}, {TWL_Create, {0}}},
     {R},
     {TWL_Open, TWL_Create, TWL_Open, TWL_Open},
     {"File Access Error"},
     nullptr},
    {"rebuild meets a lock, given up",
     {{TWL_Open, {46}}, {TWL_BuildAllKeys, {32}}},
     {Button::Yes, C},
     {TWL_Open, TWL_BuildAllKeys},
     {"Invalid Key", "File Access Error"},
     nullptr,
     true},
    {"reopen after rebuild locked, retried",
     {{TWL_Open, {46, 32, 0}}, {TWL_BuildAllKeys, {0}}},
     {Button::Yes, R},
     {TWL_Open, TWL_BuildAllKeys, TWL_Open, TWL_Open},
     {"Invalid Key", "File Access Error"},
     nullptr},
};

class CheckOpenTest : public WindowTest {};

} // namespace

TEST_F(CheckOpenTest, EveryBranch) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew for each case, so recorded calls and unused codes do not leak into the next
        // one.
        FakeFiles files;
        // Registered even for the cases where the file is missing; there the scripted code 2 plays
        // the missing file.
        files.addExisting("CLIENT");
        for (const auto& [op, codes] : c.script)
            files.fail("CLIENT", op, codes);
        // Answers are queued before the procedure starts, in the order the boxes will appear:
        // "rebuild meets a lock, given up" needs Yes for the key question, then Cancel for the
        // lock.
        for (int a : c.answers)
            h.answer(a);
        // The harness h serves all cases of this test, so what the previous case left in it is
        // cleared first.
        h.messages.clear();
        h.haltText.reset();
        opened = returned = false;
        h.open(openClient);
        h.settle();

        // The whole call sequence is compared, which also catches an extra open or a creation that
        // should not have been tried.
        std::vector<int> ops;
        for (const auto& call : files.calls)
            ops.push_back(call.op);
        EXPECT_EQ(ops, c.ops);
        std::vector<std::string> titles;
        for (const auto& m : h.messages)
            titles.push_back(m.title.toStdString());
        EXPECT_EQ(titles, std::vector<std::string>(c.titles.begin(), c.titles.end()));
        // A halting case must not report the file as opened. The ASSERT guards the dereference of
        // haltText.
        if (c.halt) {
            ASSERT_TRUE(h.haltText.has_value());
            EXPECT_EQ(h.haltText->toStdString(), c.halt);
            EXPECT_FALSE(opened);
        } else {
            // Without a halt, control must come back to the caller even when the user gave up, and
            // only then does opened tell the two endings apart.
            EXPECT_FALSE(h.haltText.has_value());
            EXPECT_TRUE(returned);
            EXPECT_EQ(opened, !c.gaveUp);
        }
        // Each case ends the run completely, halted or not, before the next one opens the
        // procedure again.
        h.closeDown();
        vel::detail::resetAfterCloseDown();
    }
}

// At 32 the message names the file and the lock, and offers Retry (the default) and Cancel.
TEST_F(CheckOpenTest, LockedFileOffersRetryOrCancel) {
    FakeFiles files;
    files.addExisting("CLIENT");
    files.fail("CLIENT", TWL_Open, {32});
    // A single Cancel is queued, so exactly one box is expected; Retry would have led to another
    // open.
    h.answer(Button::Cancel);
    h.open(openClient);
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].text.toStdString(),
              "File (CLIENT) could not be opened.  Error: " + rt::errorTextFor(32) + " (32).");
    EXPECT_EQ(h.messages[0].buttons, Button::Retry | Button::Cancel);
    EXPECT_EQ(h.messages[0].defaultButton, Button::Retry);
    EXPECT_FALSE(opened);
    EXPECT_FALSE(h.haltText.has_value());
}

TEST_F(CheckOpenTest, MessageNamesTheFileAndTheErrorWithTheDriversOwnText) {
    FakeFiles files;
    files.addExisting("CLIENT");
    // Code 5 is not a lock, so the box has just OK and there is no choice to make.
    files.fail("CLIENT", TWL_Open, {5});
    h.open(openClient);
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].text.toStdString(),
              "File (CLIENT) could not be opened.  Error: " + rt::errorTextFor(5) + " (5).");
    EXPECT_EQ(h.messages[0].icon, 0x7F04);
    EXPECT_EQ(h.messages[0].buttons, Button::Ok);
    h.closeDown();
    vel::detail::resetAfterCloseDown();

    h.messages.clear();
    // The same fake driver is used again, now with 90. The message must then show the driver's own
    // text and code, "Driver says no (77)", and not the number 90.
    files.fail("CLIENT", TWL_Open, {90});
    h.open(openClient);
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].text,
              "File (CLIENT) could not be opened.  Error: Driver says no (77).");
}

namespace {
// Stands for two users of one file; useFile is awaited because opening may have to show a message.
QCoro::Task<> useClientTwice() {
    co_await useFile(dict::CLIENT);
    co_await useFile(dict::CLIENT);
}
} // namespace

// A file is opened only by its first user and closed only by its last.
TEST_F(CheckOpenTest, UseCountsOpenOnceAndCloseAtZero) {
    FakeFiles files;
    files.addExisting("CLIENT");
    // The counts are global, so they are set to zero here to make the expected 2 independent of
    // earlier tests.
    UseCount = FileUseCounts{};
    h.open(useClientTwice);
    EXPECT_EQ(UseCount.CLIENT, 2);
    EXPECT_EQ(files.callsOf(TWL_Open).size(), 1u);
    // The count goes from 2 to 1: one user is left, so the file must stay open.
    releaseFile(dict::CLIENT);
    EXPECT_TRUE(files.callsOf(TWL_Close).empty());
    releaseFile(dict::CLIENT);
    EXPECT_EQ(files.callsOf(TWL_Close).size(), 1u);
    releaseFile(dict::CLIENT); // one release too many closes nothing more
    EXPECT_EQ(files.callsOf(TWL_Close).size(), 1u);
    // The surplus release leaves the count at 0 and not at -1, which would throw off the count for
    // the next user.
    EXPECT_EQ(UseCount.CLIENT, 0);
}
