// A window procedure's life: open, entries bound to a record field, accept, close.
#include "runtime/testing/window_test.h"

#include <cstring>

using namespace vel;
using vel::testing::WindowTest;

namespace {

// The controls of formWindow are bound to name and count, so these must live as long as a window
// is open. The name is blank-padded to 30 bytes with no terminating zero.
char name[30];
qint32 count;
std::vector<EventCode> seen;

const WindowDesc formWindow{
    .name = "TEST$FORM",
    .title = "Form",
    .at = {-1, -1, 200, 80},
    .controls = {
        {.number = 1, .kind = ControlKind::Prompt, .at = {4, 4}, .text = "&Name:"},
        {.number = 2,
         .kind = ControlKind::Entry,
         .at = {40, 4, 100, 12},
         .picture = "@s30",
         .use = Binding::text(name),
         .flags = ControlFlag::Required | ControlFlag::Upper},
        {.number = 3,
         .kind = ControlKind::Entry,
         .at = {40, 20, 40, 12},
         .picture = "@n5",
         .use = Binding::int32(&count)},
        {.number = 4,
         .kind = ControlKind::Button,
         .at = {40, 50, 40, 14},
         .text = "OK",
         .flags = ControlFlag::Default},
        {.number = 5,
         .kind = ControlKind::Button,
         .at = {90, 50, 40, 14},
         .text = "Cancel",
         .flags = ControlFlag::Cancel},
    }};

// Records each event before acting on it. OK closes the window when validateAll returns 0, meaning
// that no entry was refused, while Cancel closes it unchecked. Closing makes the next accept end
// the loop.
QCoro::Task<> FORM() {
    Window w(formWindow);
    while (auto e = co_await w.accept()) {
        seen.push_back(e.code);
        if (e.code != EventCode::Accepted) continue;
        if (e.control == 4 && w.validateAll() == 0) w.close();
        if (e.control == 5) w.close();
    }
}

// The variables outlive each test, so this must run before the window opens and reads them. The
// blanks go in first, as the copy of five letters leaves the other 25 bytes alone.
void reset() {
    std::memset(name, ' ', sizeof name);
    std::memcpy(name, "SMITH", 5);
    count = 7;
    seen.clear();
}

} // namespace

TEST_F(WindowTest, OpensShowingBoundVariables) {
    reset();
    h.open(FORM);
    ASSERT_EQ(h.windowCount(), 1);
    EXPECT_EQ(h.title(), "Form");
    EXPECT_EQ(h.text(2), "SMITH");
    EXPECT_EQ(h.text(3), "7");
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), EventCode::OpenWindow);
}

TEST_F(WindowTest, AcceptedEntryWritesItsFieldThroughThePicture) {
    reset();
    h.open(FORM);
    h.type(2, "jones");
    EXPECT_EQ(h.text(2), "JONES"); // upper-case entry
    EXPECT_EQ(std::string(name, 30), "JONES" + std::string(25, ' '));
    h.type(3, "42");
    EXPECT_EQ(count, 42);
}

TEST_F(WindowTest, RejectedEntryBeepsRedisplaysAndRaisesRejected) {
    reset();
    h.open(FORM);
    // "4x2" does not fit the number picture @n5, so count keeps its 7 and the entry shows it
    // again.
    h.type(3, "4x2");
    EXPECT_EQ(count, 7);
    EXPECT_EQ(h.text(3), "7");
    EXPECT_EQ(h.beeps(), 1);
    EXPECT_NE(std::find(seen.begin(), seen.end(), EventCode::Rejected), seen.end());
}

TEST_F(WindowTest, ValidateAllStopsAtABlankRequiredEntry) {
    reset();
    h.open(FORM);
    // The blank name is stored without closing anything; the refusal comes when OK runs
    // validateAll.
    h.type(2, "");
    h.click(4);
    EXPECT_EQ(h.windowCount(), 1); // still open: the name is required
    h.type(2, "Brown");
    h.click(4);
    EXPECT_EQ(h.windowCount(), 0);
}

TEST_F(WindowTest, EscapePressesCancelAndEnterTheDefaultButton) {
    reset();
    h.open(FORM);
    h.press(Qt::Key_Escape);
    EXPECT_EQ(h.windowCount(), 0);
    // No reset is needed: Escape changed nothing, so the name is still SMITH and OK passes the
    // check for the required entry.
    h.open(FORM);
    h.press(Qt::Key_Return);
    EXPECT_EQ(h.windowCount(), 0);
}

TEST_F(WindowTest, CloseBoxRaisesCloseWindowAndEndsTheLoop) {
    reset();
    h.open(FORM);
    h.closeBox();
    EXPECT_EQ(h.windowCount(), 0);
    // FORM does not handle CloseWindow itself. The loop ends after it, so it is the last event
    // recorded.
    EXPECT_EQ(seen.back(), EventCode::CloseWindow);
}
