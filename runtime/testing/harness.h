// harness.h: driving real windows from tests (offscreen).
//
//   vel::testing::Harness h;
//   h.open(UPDATECLIENT);             // starts the procedure, waits until it waits
//   h.type(1, "Smith");               // focus entry 1, type, complete it (Tab)
//   h.click(21);                      // press OK; the procedure handles it; settles
//   EXPECT_EQ(h.messages.back().title, "Duplicate Key Error");
//
// Every input acts on the target window (the newest open window unless target() names one)
// and returns when the program has settled: every procedure waits for its next event (or a
// message box, timer or called window) and nothing it scheduled is pending. Message boxes
// never appear: they are recorded in `messages` and answered from `answer()` (else with their
// default button). A halt (haltProgram, or the services' rt::halt) is recorded in `haltText`
// instead of showing its window, and closes every window as in the program.
#pragma once

#include "runtime/window/message.h"
#include "runtime/window/procedure.h"
#include "runtime/window/window.h"

#include <QPoint>
#include <QRect>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace vel::detail {
class Control;
}

namespace vel::testing {

class Harness {
public:
    Harness();
    ~Harness(); // closes down what is left and restores the real services
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // ---- procedures ---------------------------------------------------------------------
    void open(Procedure proc, int stackSize = 25000); // start it and settle
    bool settle(int timeoutMs = 5000); // false when the program did not settle in time
    void closeDown();                  // CloseDown to every window, settle
    void wait(int ms);                 // let timers run (clock tests)
    bool waitUntil(const std::function<bool()>& done, int timeoutMs = 3000); // fails on time-out

    // ---- windows ------------------------------------------------------------------------
    Window* top() const; // newest open window, nullptr when none
    Window* window(const QString& nameOrTitle) const;
    int windowCount() const;
    void target(Window* w) { target_ = w; } // nullptr: back to the newest
    Window* w() const;                      // the target, nullptr when none is open

    // ---- input (each settles afterwards) ------------------------------------------------
    void type(int control, const QString& text);     // replace the text and complete it
    void typeKeys(int control, const QString& text); // type characters only
    void click(int control);           // button, check, radio, region, menu item, toolbar button
    void choose(int control, int row); // list row, drop item or tab, as a user would
    void choose(int control, const QString& item);
    void doubleClick(int control, int row);
    void rightClick(int control, int row = 0);     // list: on that row (0: where the pointer is)
    void mark(int control, std::vector<int> rows); // Multi list: click the first, Ctrl+click more
    void clickRow(int control, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void press(int key, int control = 0);          // key to a control (0: the focused widget)
    void wheel(int control, int notches);          // positive: away from the user (up)
    void dragThumb(int control, int position);     // PageList thumb released at position
    void closeBox();                               // the target window's close box
    void resizeBy(int dx, int dy); // drag the target window's corner by so many pixels
    void focus(int control);

    // ---- reading back -------------------------------------------------------------------
    QString text(int control) const;
    bool visible(int control) const; // really on screen (hidden flags, tabs and parents)
    bool enabled(int control) const;
    int rows(int control) const;
    QString cell(int control, int row, int column = 1) const;
    int choice(int control) const;
    QRect geometry(int control) const; // the control's widget in the window's client area
    int focused() const;               // control of the target window that has the focus, 0 none
    QString status(int zone) const;
    QString title() const;
    int beeps() const; // beeps since the harness began

    // ---- message boxes, popups and halts ------------------------------------------------
    std::vector<MessageRecord> messages; // every box, oldest first
    void answer(int button);             // next box's answer (queue); unqueued: default
    // true: real boxes appear (window-modal, placed as in the program) and the test answers
    // them with keys or clicks; they are not recorded. false: recorded and answered again.
    void showMessageBoxes(bool on);
    std::vector<QString> popups;         // every popup menu's item text
    void answerPopup(int item);          // next popup's answer; unqueued: 0 (dismissed)
    std::optional<QString> haltText;
    std::vector<QString> fileChoices; // titles of file dialogs
    void answerFile(QString path);    // next file dialog's answer; unqueued: cancel
    std::vector<QString> escapes;     // exceptions that escaped procedures

    // ---- leaks --------------------------------------------------------------------------
    QStringList leakedTopLevels() const; // visible top-level widgets not there at the start

    // Input the user could not give (a blocked window, a hidden or disabled control, an
    // unknown number) is a test failure: reported here, and kept in `failures`.
    std::function<void(const QString&)> onFailure;
    QStringList failures;

    bool blocked(Window* w) const; // a modal window or box keeps input from w

private:
    detail::Control* usableControl(int control, bool needEnabled = true);
    void fail(const QString& why);
    bool activate(Window* w);
    void sendKey(QWidget* to, int key, const QString& text = {});
    bool clickWidget(QWidget* w, QPoint at, Qt::MouseButton button = Qt::LeftButton,
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool twice = false);
    bool clickRowOf(detail::Control* c, int row, Qt::MouseButton button = Qt::LeftButton,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool twice = false);
    Window* target_ = nullptr;
    std::deque<int> answers_, popupAnswers_;
    std::deque<QString> fileAnswers_;
    std::function<void(const std::string&)> previousHaltHook_;
    int beepsAtStart_ = 0;
    QStringList before_;
};

} // namespace vel::testing
