// call is window-modal to the caller and returns when the callee has ended; start runs an
// independent window after the caller's event; one owner awaits both and sees what escapes.
#include "runtime/testing/window_test.h"

#include "runtime/halt.h"
#include "runtime/window/cursor.h"
#include "runtime/window/retry.h"

#include <QWidget>

#include "runtime/window/impl/window_impl_p.h"

using namespace vel;
using vel::testing::WindowTest;

namespace {

// Runs small window procedures whose steps go into trail, then compares that record with what
// call, start, a close-down, an exception or a halt should produce. The numbers here are the
// controls of the windows built by buttons, and what a number does depends on the procedure:
// PARENT acts on CALL and START, while CHILD acts on CALL, THROW and HALT. Tests that read trail
// clear it before opening a window. The last part drives retryWhileRefused from inside a window
// and passes its settings and results through globals.
enum { CALL = 1, START = 2, THROW = 3, HALT = 4 };
std::vector<QString> trail;

WindowDesc buttons(QString title) {
    return {
        .name = title,
        .title = title,
        .at = {-1, -1, 160, 40},
        .controls = {
            {.number = CALL, .kind = ControlKind::Button, .at = {4, 4, 35, 14}, .text = "Call"},
            {.number = START, .kind = ControlKind::Button, .at = {42, 4, 35, 14}, .text = "Start"},
            {.number = THROW, .kind = ControlKind::Button, .at = {80, 4, 35, 14}, .text = "Throw"},
            {.number = HALT, .kind = ControlKind::Button, .at = {118, 4, 35, 14}, .text = "Halt"},
        }};
}

QCoro::Task<> LAST() {
    Window w(buttons("Last words"));
    // Ignores its events and ends when accept yields a false event, which here comes from the
    // close-down.
    while (auto e = co_await w.accept()) {
    }
    trail.push_back("last words ended");
}

QCoro::Task<> CHILD() {
    Window w(buttons("Child"));
    trail.push_back("child opened");
    while (auto e = co_await w.accept()) {
        // Has to come before the filter below, which skips whatever isn't Accepted.
        if (e.code == EventCode::CloseDown) {
            trail.push_back("child close down");
            co_await call(LAST); // a window opened while closing down closes as well
        }
        if (e.code != EventCode::Accepted) continue;
        // Leaves the coroutine at once, so "child ended" isn't recorded. With no caller awaiting
        // CHILD, the exception ends up in h.escapes.
        if (e.control == THROW) throw std::runtime_error("child failed");
        if (e.control == HALT) haltProgram("Invalid File!");
        if (e.control == CALL) rt::halt("Disk Error"); // the services' own stop
    }
    trail.push_back("child ended");
}

QCoro::Task<> PARENT() {
    Window w(buttons("Parent"));
    while (auto e = co_await w.accept()) {
        if (e.code != EventCode::Accepted) continue;
        if (e.control == CALL) {
            trail.push_back("calling");
            // If CHILD halts, the await doesn't resume normally and the next line isn't reached.
            co_await call(CHILD);
            trail.push_back("called returned");
        }
        if (e.control == START) {
            // Not awaited: PARENT goes on to its next event while the child lives. 50000 is the
            // stack size that the child's window then reports.
            start(CHILD, 50000);
            trail.push_back("started"); // before the child opens: start is queued
        }
    }
    trail.push_back("parent ended");
}

} // namespace

TEST_F(WindowTest, CallIsModalToTheCallerAndResumesItWhenTheCalleeEnds) {
    trail.clear();
    h.open(PARENT);
    h.click(CALL);
    ASSERT_EQ(h.windowCount(), 2);
    Window* parent = h.window("Parent");
    Window* child = h.window("Child");
    EXPECT_TRUE(h.blocked(parent));
    EXPECT_FALSE(h.blocked(child));
    EXPECT_EQ(child->widget()->parentWidget(), parent->widget());
    h.closeBox(); // the child's
    EXPECT_EQ(h.windowCount(), 1);
    EXPECT_FALSE(h.blocked(parent));
    // There is no "parent ended" here, because the parent window is still open.
    EXPECT_EQ(trail,
              (std::vector<QString>{"calling", "child opened", "child ended", "called returned"}));
}

TEST_F(WindowTest, StartedWindowIsIndependentAndOpensAfterTheCallersEvent) {
    trail.clear();
    h.open(PARENT);
    h.click(START);
    ASSERT_EQ(h.windowCount(), 2);
    EXPECT_EQ(trail, (std::vector<QString>{"started", "child opened"}));
    EXPECT_EQ(h.window("Child")->impl()->stackSize, 50000);
    EXPECT_EQ(h.window("Parent")->impl()->stackSize, 25000);
    Window* parent = h.window("Parent");
    EXPECT_FALSE(h.blocked(parent));
    EXPECT_EQ(h.window("Child")->widget()->parentWidget(), nullptr);
    // Both windows have a START button but CHILD ignores it, so the click must go to the parent.
    h.target(parent);
    h.click(START); // the parent stays usable: a second independent child
    EXPECT_EQ(h.windowCount(), 3);
}

TEST_F(WindowTest, CloseDownClosesEveryWindowThroughItsCloseDownEvent) {
    trail.clear();
    h.open(PARENT);
    h.click(START);
    h.target(h.window("Parent"));
    h.click(CALL);
    EXPECT_EQ(h.windowCount(), 3);
    h.closeDown();
    EXPECT_EQ(h.windowCount(), 0);
    // One child was started and one called; both get CloseDown and call LAST, which makes two of
    // either entry.
    EXPECT_EQ(std::count(trail.begin(), trail.end(), "child close down"), 2);
    EXPECT_EQ(std::count(trail.begin(), trail.end(), "last words ended"), 2);
    // No procedure may stay suspended once its window is gone.
    EXPECT_EQ(liveProcedures(), 0);
}

TEST_F(WindowTest, ExceptionEscapingAStartedProcedureIsReportedByTheOwner) {
    trail.clear();
    h.open(CHILD);
    h.click(THROW);
    EXPECT_EQ(h.windowCount(), 0);
    ASSERT_EQ(h.escapes.size(), 1u);
    EXPECT_EQ(h.escapes[0], "child failed");
    h.escapes.clear();
}

TEST_F(WindowTest, HaltInACalledProcedureShowsItsTextAndClosesEverything) {
    trail.clear();
    h.open(PARENT);
    h.click(CALL);
    h.click(HALT);
    ASSERT_TRUE(h.haltText.has_value());
    EXPECT_EQ(*h.haltText, "Invalid File!");
    EXPECT_EQ(h.windowCount(), 0);
    // Nothing after the halt ran in the caller.
    EXPECT_EQ(std::count(trail.begin(), trail.end(), "called returned"), 0);
}

TEST_F(WindowTest, ServicesHaltEndsTheProgramLikeAProceduresHalt) {
    trail.clear();
    h.open(PARENT);
    h.click(START);
    h.target(h.window("Child"));
    h.click(CALL); // the child stops the program through rt::halt
    ASSERT_TRUE(h.haltText.has_value());
    EXPECT_EQ(*h.haltText, "Disk Error");
    EXPECT_EQ(h.windowCount(), 0);
}

TEST_F(WindowTest, TheDefaultHaltShowsItsClosingTextInAMessageBox) {
    // Takes away the presenter, so the halt text arrives in h.messages as an ordinary box.
    setHaltPresenter({});
    trail.clear();
    h.open(CHILD);
    h.click(HALT);
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].text, "Invalid File!");
    EXPECT_EQ(h.messages[0].buttons, Button::Ok);
    EXPECT_EQ(h.windowCount(), 0);
}

namespace {
int attempts;
int freeAfter;
int tick;
int retryResult;
int limitMs;

const WindowDesc retryWindow{.title = "Retry", .at = {-1, -1, 80, 20}, .timer = 1};

QCoro::Task<> RETRIER() {
    Window w(retryWindow);
    std::function<int()> op = [] {
        // Counts the call first: with freeAfter at 4, calls 1 to 4 return 43 and the fifth returns
        // 0.
        ++attempts;
        return attempts > freeAfter ? 0 : 43;
    };
    while (auto e = co_await w.accept()) {
        if (e.code == EventCode::Timer) ++tick;
        if (e.code == EventCode::OpenWindow) {
            RetryPolicy policy;
            policy.limit = std::chrono::milliseconds(limitMs);
            policy.pause = std::chrono::milliseconds(20);
            // Gives 0 once the operation succeeds, or its refusal code 43 when the limit runs out.
            retryResult = co_await retryWhileRefused(op, policy);
            w.close();
        }
    }
}
} // namespace

TEST_F(WindowTest, RefusedOperationIsRetriedOnATimerWhileWindowsStayLive) {
    attempts = 0;
    tick = 0;
    freeAfter = 4;
    limitMs = 5000; // far more than four pauses need, even on a loaded machine
    // Neither 0 nor 43, so an unchanged value shows that the retry didn't finish. The settings
    // come before the open because the attempts run in the OpenWindow event.
    retryResult = -1;
    h.open(RETRIER);
    EXPECT_EQ(retryResult, 0);
    EXPECT_EQ(attempts, 5);
    EXPECT_GT(tick, 0); // the window's own timer kept running meanwhile
    EXPECT_FALSE(waitCursorShown());
}

TEST_F(WindowTest, RefusedOperationGivesUpAtTheLimit) {
    attempts = 0;
    // Out of reach: 300 ms with pauses of 20 ms leaves room for 15 pauses, so 16 attempts counting
    // the first one.
    freeAfter = 1000;
    limitMs = 300;
    retryResult = -1;
    h.open(RETRIER);
    EXPECT_EQ(retryResult, 43);
    EXPECT_GE(attempts, 2);  // tried again after a pause ...
    EXPECT_LE(attempts, 16); // ... but no more often than the pause allows (no spinning)
}
