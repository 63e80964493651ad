// Message boxes, popups, help, printer set-up and the program's end: awaited, never a nested
// loop, and closed by the close-down.
#include "runtime/testing/window_test.h"

#include "runtime/window/help.h"
#include "runtime/window/popup.h"
#include "runtime/window/printer_setup.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

using namespace vel;
using vel::testing::WindowTest;

namespace {

// Exercises services that a window procedure awaits (message box, popup and printer set-up), then
// the help window and the end of a whole program. ASKER waits for clicks on the buttons numbered
// here and stores the results in answered, pings and setupAccepted, which the tests read. Some
// tests queue an answer through h before the click; others work the real dialog while ASKER is
// suspended. PING shows whether a window still reacts.
enum { ASK = 1, POPUP = 2, SETUP = 3, PING = 4, HELP = 5 };
int answered;
int pings;
bool setupAccepted;

// The tilde in .help isn't part of the anchor: F1 shows UPCLIENTDIAL.
const WindowDesc askWindow{
    .name = "ASK",
    .title = "Ask",
    .at = {-1, -1, 160, 40},
    .help = "~UPCLIENTDIAL",
    .controls = {
        {.number = ASK, .kind = ControlKind::Button, .at = {4, 4, 35, 14}, .text = "Ask"},
        {.number = POPUP, .kind = ControlKind::Button, .at = {42, 4, 35, 14}, .text = "Menu"},
        {.number = SETUP, .kind = ControlKind::Button, .at = {80, 4, 35, 14}, .text = "Setup"},
        {.number = PING, .kind = ControlKind::Button, .at = {118, 4, 35, 14}, .text = "Ping"},
        {.number = HELP,
         .kind = ControlKind::Button,
         .at = {118, 20, 35, 14},
         .text = "Help",
         .flags = ControlFlag::HelpButton},
    }};

QCoro::Task<> ASKER() {
    Window w(askWindow);
    while (auto e = co_await w.accept()) {
        if (e.code != EventCode::Accepted) continue;
        // The await holds this loop, so answered changes after a choice is made and this procedure
        // takes no further event until then.
        if (e.control == ASK)
            answered = co_await Message("Do you want to save the changes to this record?",
                                        "Update Cancelled", MessageIcon::Question,
                                        Button::Yes | Button::No | Button::Cancel, Button::No);
        if (e.control == POPUP) answered = co_await Popup("&Insert|&Change|-|~&Select");
        if (e.control == SETUP) setupAccepted = co_await printerSetup();
        if (e.control == PING) ++pings;
    }
}

// Returns null if no box is visible, so it serves to check for presence and absence alike. Hidden
// widgets are also among the top-level ones, hence the isVisible test.
QMessageBox* openBox() {
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(t); b && b->isVisible()) return b;
    return nullptr;
}

} // namespace

TEST_F(WindowTest, ResponderRecordsEachBoxAndAnswersIt) {
    answered = 0;
    h.open(ASKER);
    // Queued first, because the box is answered during the click.
    h.answer(Button::Cancel);
    h.click(ASK);
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].text, "Do you want to save the changes to this record?");
    EXPECT_EQ(h.messages[0].title, "Update Cancelled");
    EXPECT_EQ(h.messages[0].icon, 0x7F03);
    // 70 is Yes, No and Cancel combined; the 4 in it is No, which is also the default below.
    EXPECT_EQ(h.messages[0].buttons, 70);
    EXPECT_EQ(h.messages[0].defaultButton, 4);
    EXPECT_EQ(answered, Button::Cancel);
    h.click(ASK); // nothing queued: the default button
    EXPECT_EQ(answered, Button::No);
}

TEST_F(WindowTest, RealBoxIsWindowModalToItsWindowAndLeavesStartedWindowsLive) {
    answered = 0;
    pings = 0;
    // Without a responder the real QMessageBox is shown and stays open until the test clicks it.
    setMessageResponder({});
    h.open(ASKER);
    Window* first = h.top();
    start(ASKER);
    // start only queues the window, so without this top would still be the first one.
    h.settle();
    Window* second = h.top();
    ASSERT_NE(first, second);
    h.target(first);
    h.click(ASK);
    QMessageBox* box = openBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->parentWidget(), first->widget());
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
    EXPECT_TRUE(h.blocked(first));
    h.target(second); // the other window works while the box waits
    h.click(PING);
    EXPECT_EQ(pings, 1);
    box->button(QMessageBox::Yes)->click();
    h.settle();
    EXPECT_EQ(answered, Button::Yes);
    EXPECT_FALSE(h.blocked(first));
}

TEST_F(WindowTest, CloseDownDismissesAnOpenBoxAndEndsItsProcedure) {
    setMessageResponder({});
    h.open(ASKER);
    h.click(ASK);
    // Makes sure the box was open, or its absence after the close-down would show nothing.
    ASSERT_NE(openBox(), nullptr);
    h.closeDown();
    EXPECT_EQ(openBox(), nullptr);
    EXPECT_EQ(h.windowCount(), 0);
    EXPECT_EQ(liveProcedures(), 0);
}

TEST_F(WindowTest, PopupAnswersTheChosenItemNumber) {
    answered = -1;
    h.open(ASKER);
    h.answerPopup(2);
    h.click(POPUP);
    ASSERT_EQ(h.popups.size(), 1u);
    EXPECT_EQ(h.popups[0], "&Insert|&Change|-|~&Select");
    EXPECT_EQ(answered, 2);
}

TEST_F(WindowTest, PrinterSetupIsAwaitedWithoutANestedLoop) {
    // Starts as true so that the rejected dialog has to change it.
    setupAccepted = true;
    pings = 0;
    h.open(ASKER);
    // Returns while the dialog is still open; a nested loop would hold the click until it closed.
    h.click(SETUP);
    QPrintDialog* dialog = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QPrintDialog*>(t); d && d->isVisible()) dialog = d;
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(h.blocked(h.top()));
    dialog->reject();
    h.settle();
    EXPECT_FALSE(setupAccepted);
    h.click(PING);
    EXPECT_EQ(pings, 1);
}

TEST_F(WindowTest, F1OpensTheHelpWindowAtTheWindowsKeyword) {
    QTemporaryDir dir;
    const QString path = dir.filePath("VELMORAN.HLP");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<html><body><a name=\"CONTENTS\"></a><h1>Contents</h1>"
            "<a name=\"UPCLIENTDIAL\"></a><h2>Update Client</h2></body></html>");
    // Flushes the page to disk before the help reads it.
    f.close();
    setHelpFile(path);
    EXPECT_EQ(helpFile(), path);
    h.open(ASKER);
    h.press(Qt::Key_F1);
    EXPECT_EQ(helpAnchorShown(), "UPCLIENTDIAL");
    showHelpIndex();
    // The page has no INDEX anchor, so this is the name asked for, not one found in the file.
    EXPECT_EQ(helpAnchorShown(), "INDEX");
    closeHelp();
    h.click(HELP); // a Help button opens it without the procedure's help
    EXPECT_EQ(helpAnchorShown(), "UPCLIENTDIAL");
    h.closeDown(); // closes the help window too
    EXPECT_EQ(helpAnchorShown(), "");
    // The file goes away with dir, so the path must not stay set.
    setHelpFile({});
}

namespace {
std::vector<QString> ends;

QCoro::Task<> BACKGROUND() {
    Window w(askWindow);
    while (auto e = co_await w.accept())
        if (e.code == EventCode::CloseDown) ends.push_back("background close down");
    ends.push_back("background ended");
}

const WindowDesc mainWindow{.title = "Main", .at = {-1, -1, 100, 20}, .timer = 1};

QCoro::Task<> MAINPROC() {
    Window w(mainWindow);
    while (auto e = co_await w.accept()) {
        if (e.code == EventCode::OpenWindow) start(BACKGROUND, 25000);
        // The background window opens after MAINPROC's OpenWindow event, so the timer checks until
        // both windows exist. Closing earlier could end the main window before there is another
        // one to close down.
        if (e.code == EventCode::Timer && Window::all().size() == 2) w.close();
    }
    ends.push_back("main ended");
}
} // namespace

TEST(Program, EndsByClosingEveryWindowStillOpenThroughCloseDown) {
    ends.clear();
    EXPECT_EQ(runProgram(MAINPROC), 0);
    // The main procedure ends first; the remaining window then gets CloseDown and ends after it.
    EXPECT_EQ(ends,
              (std::vector<QString>{"main ended", "background close down", "background ended"}));
    EXPECT_EQ(Window::all().size(), 0u);
    EXPECT_EQ(liveProcedures(), 0);
    detail::resetAfterCloseDown();
}
