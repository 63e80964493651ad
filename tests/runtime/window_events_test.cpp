// Bound variables, posted events, focus events, alert keys and the close veto.
#include "runtime/testing/window_test.h"

#include "runtime/window/cursor.h"
#include "runtime/window/file_dialog.h"

#include <cstring>

using namespace vel;
using vel::testing::WindowTest;

// Checks record bindings against raw bytes first, then drives coroutine windows through the
// fixture's h and inspects what they leave behind. FORM is the main subject: a hook copies ownCopy
// into buffer before an event, the loop records the event with a snapshot of buffer, then copies
// buffer back to ownCopy. The procedures report through globals, so a test calls reset before it
// opens FORM or PARENT. The later parts cover focus returning to a caller, an awaited file choice
// and nested wait cursors.
TEST(Binding, ReadsAndWritesRecordFieldsAtAnyOffset) {
    unsigned char rec[32];
    std::memset(rec, 0xAB, sizeof rec);
    // The fields lie back to back: bytes 1-6 text, 7-10 int32, 11-12 int16, 13 uint8, 14-18 C
    // string. Bytes 0 and 19 keep the 0xAB fill as guards.
    const Binding name = Binding::text(rec + 1, 6);
    const Binding number = Binding::int32(rec + 7); // odd offset
    const Binding shortField = Binding::int16(rec + 11);
    const Binding byteField = Binding::uint8(rec + 13);
    const Binding cstr = Binding::cstring(rec + 14, 5);
    name.set(QString("Café"));
    EXPECT_EQ(std::memcmp(rec + 1, "Caf\xE9  ", 6), 0); // Windows-1252, blank padded
    EXPECT_EQ(std::get<QString>(name.get()), "Café  ");
    name.set(QString("much too long"));
    EXPECT_EQ(std::memcmp(rec + 1, "much t", 6), 0);
    // 2880001 is 0x002BF201, stored low byte first: 01 F2 2B 00.
    number.set(qint64(2880001));
    EXPECT_EQ(rec[7], 0x01);
    EXPECT_EQ(rec[8], 0xF2);
    EXPECT_EQ(rec[9], 0x2B);
    EXPECT_EQ(rec[10], 0x00);
    EXPECT_EQ(std::get<qint64>(number.get()), 2880001);
    shortField.set(qint64(-2));
    EXPECT_EQ(std::get<qint64>(shortField.get()), -2);
    // 200 needs the unsigned reading; as a signed byte it would come back as -56.
    byteField.set(qint64(200));
    EXPECT_EQ(std::get<qint64>(byteField.get()), 200);
    // Five bytes hold at most four characters, since the last one is kept for the terminator.
    cstr.set(QString("abcdefg"));
    EXPECT_EQ(std::memcmp(rec + 14, "abcd\0", 5), 0);
    EXPECT_EQ(rec[0], 0xAB); // neighbours untouched
    EXPECT_EQ(rec[19], 0xAB);
    EXPECT_TRUE(number.numeric());
    EXPECT_FALSE(name.numeric());
}

namespace {

char buffer[10];  // a shared record buffer
char ownCopy[10]; // the form's own copy
QString memo;
std::vector<Event> events;
std::vector<std::string> bufferAtEvent;
bool veto;

const WindowDesc formWindow{
    .name = "FORM",
    .title = "Form",
    .at = {-1, -1, 200, 90},
    .controls = {
        {.number = 1,
         .kind = ControlKind::Entry,
         .at = {4, 4, 80, 12},
         .picture = "@s10",
         .use = Binding::text(buffer)},
        {.number = 2, .kind = ControlKind::Text, .at = {4, 20, 150, 40}, .use = Binding(&memo)},
        {.number = 3, .kind = ControlKind::Button, .at = {4, 66, 40, 14}, .text = "OK"},
    }};

QCoro::Task<> FORM() {
    Window w(formWindow);
    w.alert(QKeyCombination(Qt::Key_F5).toCombined());
    // The form's copy goes back into the shared buffer before each event.
    w.beforeEvent([] { std::memcpy(buffer, ownCopy, sizeof buffer); });
    while (auto e = co_await w.accept()) {
        events.push_back(e);
        // buffer has no terminator, so the length is passed. Both vectors grow together, which
        // lets an index into events find its snapshot.
        bufferAtEvent.emplace_back(buffer, sizeof buffer);
        // Without this copy the hook would overwrite a newly typed value with the old ownCopy
        // before the next event.
        std::memcpy(ownCopy, buffer, sizeof buffer);
        if (e.code == EventCode::CloseWindow && veto) {
            // The veto works once, so a second close request goes through.
            veto = false;
            w.cancelClose();
        }
        if (e.code == EventCode::Posted) w.display();
    }
}

// The two buffers start with different text, so a snapshot shows which one it came from. Both
// literals are exactly ten characters long, and their terminator isn't copied.
void reset() {
    std::memcpy(buffer, "SHARED    ", 10);
    std::memcpy(ownCopy, "MINE      ", 10);
    memo = "line one\r\nline two";
    events.clear();
    bufferAtEvent.clear();
    veto = false;
}

std::vector<Event> of(EventCode code) {
    std::vector<Event> out;
    for (const Event& e : events)
        if (e.code == code) out.push_back(e);
    return out;
}

} // namespace

TEST_F(WindowTest, AnAcceptedEntryLandsInTheBufferAfterTheFormRestoredItsCopy) {
    reset();
    h.open(FORM);
    // Another window replaces the shared buffer meanwhile.
    std::memcpy(buffer, "OTHER     ", 10);
    h.type(1, "Typed");
    const auto accepted = of(EventCode::Accepted);
    // With no Accepted event the search below would give an index past the end of bufferAtEvent.
    ASSERT_EQ(accepted.size(), 1u);
    EXPECT_EQ(
        bufferAtEvent[std::find_if(events.begin(), events.end(),
                                   [](const Event& e) { return e.code == EventCode::Accepted; }) -
                      events.begin()],
        "Typed     ");
}

TEST_F(WindowTest, MemoTextKeepsItsLineBreaksAsCarriageReturnLineFeed) {
    reset();
    h.open(FORM);
    EXPECT_EQ(h.text(2), "line one\nline two");
    h.type(2, "a\nb");
    EXPECT_EQ(memo, "a\r\nb");
}

TEST_F(WindowTest, FocusAlertKeysAndPostedEvents) {
    reset();
    h.open(FORM);
    h.focus(3);
    ASSERT_FALSE(of(EventCode::Selected).empty());
    EXPECT_EQ(of(EventCode::Selected).back().control, 3);
    h.press(Qt::Key_F5);
    ASSERT_EQ(of(EventCode::AlertKey).size(), 1u);
    EXPECT_EQ(of(EventCode::AlertKey)[0].key, int(Qt::Key_F5));
    // Another part of the program posts to the window by its name.
    std::memcpy(ownCopy, "REFRESHED ", 10);
    Window::find("FORM")->post(EventCode::Posted, 1, 7);
    h.settle();
    ASSERT_EQ(of(EventCode::Posted).size(), 1u);
    EXPECT_EQ(of(EventCode::Posted)[0].control, 1);
    EXPECT_EQ(of(EventCode::Posted)[0].value, 7);
    // The hook moved REFRESHED from ownCopy to buffer before the Posted event, and display then
    // showed it in control 1.
    EXPECT_EQ(h.text(1), "REFRESHED");
}

TEST_F(WindowTest, CancelCloseKeepsTheWindowOpen) {
    reset();
    // Set after reset, which clears it.
    veto = true;
    h.open(FORM);
    h.closeBox();
    EXPECT_EQ(h.windowCount(), 1);
    h.closeBox();
    EXPECT_EQ(h.windowCount(), 0);
}

namespace {
const WindowDesc parentWindow{
    .title = "Parent",
    .at = {-1, -1, 100, 30},
    .controls = {{.number = 1, .kind = ControlKind::Button, .at = {4, 4, 40, 14}, .text = "Call"}}};
QCoro::Task<> CHILD() {
    Window w(parentWindow);
    while (auto e = co_await w.accept())
        if (e.code == EventCode::Accepted) w.close();
}
QCoro::Task<> PARENT() {
    Window w(parentWindow);
    while (auto e = co_await w.accept()) {
        events.push_back(e);
        // The loop stands still here until CHILD ends, so PARENT records a GainFocus event after
        // the call has returned.
        if (e.code == EventCode::Accepted) co_await call(CHILD);
    }
}
} // namespace

TEST_F(WindowTest, TheCallerGainsTheFocusBackWhenACalledWindowCloses) {
    reset();
    h.open(PARENT);
    h.click(1);
    EXPECT_EQ(h.windowCount(), 2);
    // Drops the events from before the child's close, so an earlier GainFocus can't satisfy the
    // check.
    events.clear();
    h.click(1); // the child's button closes it
    EXPECT_EQ(h.windowCount(), 1);
    EXPECT_FALSE(of(EventCode::GainFocus).empty());
}

namespace {
QString chosenFile;
QCoro::Task<> CHOOSER() {
    Window w({.title = "Chooser", .at = {-1, -1, 60, 20}});
    while (auto e = co_await w.accept())
        if (e.code == EventCode::OpenWindow) {
            chosenFile = co_await chooseFile("Open Tarnwell File", "Tarnwell files (*.TWL)");
            w.close();
        }
}
} // namespace

TEST_F(WindowTest, FileChoiceIsAwaitedAndAnsweredInTests) {
    // Queued before the open, because CHOOSER asks for the file in its OpenWindow event.
    h.answerFile("/data/CLIENT.TWL");
    h.open(CHOOSER);
    EXPECT_EQ(chosenFile, "/data/CLIENT.TWL");
    ASSERT_EQ(h.fileChoices.size(), 1u);
    EXPECT_EQ(h.fileChoices[0], "Open Tarnwell File");
}

TEST(Cursor, WaitCursorCodesNestWithScopedCursors) {
    EXPECT_FALSE(waitCursorShown());
    setCursor(CursorCode::Wait);
    {
        // The end of this scope must not take away the wait cursor set by setCursor.
        WaitCursor busy;
        EXPECT_TRUE(waitCursorShown());
    }
    EXPECT_TRUE(waitCursorShown());
    setCursor(CursorCode::Normal);
    EXPECT_FALSE(waitCursorShown());
}
