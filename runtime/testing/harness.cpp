// The test harness: real windows, driven the way a user would, settled after each input.
#include "runtime/testing/harness.h"

#include "runtime/halt.h"
#include "runtime/text.h"
#include "runtime/window/file_dialog.h"
#include "runtime/window/help.h"
#include "runtime/window/impl/scheduler_p.h"
#include "runtime/window/impl/window_impl_p.h"
#include "runtime/window/popup.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QThread>
#include <QTreeWidget>
#include <QWidget>

namespace vel::testing {

using detail::Control;
using detail::WindowImpl;

namespace {
// A function rather than a coroutine lambda: its parameters are copied into the coroutine's frame,
// while a lambda's captures stay in the lambda object and may be gone when the body runs.
QCoro::Task<> recordHalt(Harness* h, QString text) {
    h->haltText = text;
    co_return;
}

QString describe(QWidget* w) {
    QString s = w->metaObject()->className();
    if (!w->windowTitle().isEmpty()) s += " \"" + w->windowTitle() + "\"";
    if (!w->objectName().isEmpty()) s += " (" + w->objectName() + ")";
    return s;
}
} // namespace

// Takes over the places where the program would wait for a person: messages, popups, file choices
// and halts are recorded and answered from queues. The handlers capture this, so the destructor
// has to remove them.
Harness::Harness() {
    // Windows already on screen belong to someone else; leakedTopLevels() leaves them out by
    // comparing these addresses.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) before_ << QString::number(quintptr(w));
    beepsAtStart_ = beepCount();
    showMessageBoxes(false);
    // Answers are used in the order they were queued. With none left the popup gets 0, so a test
    // that forgot one goes on instead of hanging.
    setPopupResponder([this](const QString& items) {
        popups.push_back(items);
        if (popupAnswers_.empty()) return 0;
        const int a = popupAnswers_.front();
        popupAnswers_.pop_front();
        return a;
    });
    setFileResponder([this](const QString& title) {
        fileChoices.push_back(title);
        if (fileAnswers_.empty()) return QString();
        QString a = fileAnswers_.front();
        fileAnswers_.pop_front();
        return a;
    });
    setHaltPresenter([this](QString text) { return recordHalt(this, std::move(text)); });
    setEscapeReporter([this](const QString& what) { escapes.push_back(what); });
    // Halts raised in the runtime layer are passed to haltProgram(), so they end in haltText too.
    // The hook that was there before is kept for the destructor to put back.
    previousHaltHook_ =
        rt::setHaltHook([](const std::string& text) { haltProgram(rt::fromAnsi(text)); });
}

Harness::~Harness() {
    // Comes first, while the responders are still in place: a window that asks something as it
    // closes is then answered from the queues and does not open a real box.
    closeDown();
    // Answers queued for boxes that never came usually mean the test went another way.
    if (!answers_.empty() || !popupAnswers_.empty() || !fileAnswers_.empty())
        qWarning("harness: %d message, %d popup and %d file answers were never used",
                 int(answers_.size()), int(popupAnswers_.size()), int(fileAnswers_.size()));
    setMessageResponder({});
    setPopupResponder({});
    setFileResponder({});
    setHaltPresenter({});
    setEscapeReporter({});
    rt::setHaltHook(std::move(previousHaltHook_));
}

// Records the failure and returns; nothing is thrown. A caller that cannot go on has to return by
// itself after this.
void Harness::fail(const QString& why) {
    failures << why;
    if (onFailure)
        onFailure(why);
    else
        qWarning("harness: %s", qPrintable(why));
}

// Runs the event loop until the program has nothing left to do. One idle round proves little,
// since an event just handled may have started new work, so three in a row are asked for: after
// idle, idle, busy the count starts again from 0.
bool Harness::settle(int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    int quiet = 0;
    while (clock.elapsed() < timeoutMs) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // processEvents() leaves objects given to deleteLater() alone when called like this, so
        // their deletion is asked for explicitly; otherwise closed windows would linger.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (detail::pendingWork() == 0) {
            if (++quiet >= 3) return true;
        } else {
            quiet = 0;
            QThread::msleep(1); // a procedure sleeps on a timer: let it elapse
        }
    }
    fail(QString("the program did not settle within %1 ms").arg(timeoutMs));
    return false;
}

// Lets real time pass for timers that pendingWork() may not count. The settle() at the end can
// make the call last longer than ms.
void Harness::wait(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    settle();
}

bool Harness::waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    // The state is tested before the clock, so one that is already reached passes even with a
    // timeout of 0.
    while (!done()) {
        if (clock.elapsed() > timeoutMs) {
            fail(QString("the awaited state did not come within %1 ms").arg(timeoutMs));
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    // The awaited state may come in the middle of some work. The result is that of settle(), so it
    // can be false although done() was met.
    return settle();
}

void Harness::open(Procedure proc, int stackSize) {
    // Forgets the chosen window, so that w() falls back to the top one, normally the window this
    // procedure opens.
    target_ = nullptr;
    start(proc, stackSize);
    settle();
}

// The order matters: the procedures get time to end after closeDownAll(), then help is closed, and
// the shared state is reset once nothing runs any more. The destructor calls this again after a
// test that closed down by itself.
void Harness::closeDown() {
    closeDownAll();
    settle();
    closeHelp();
    settle();
    detail::resetAfterCloseDown();
    target_ = nullptr;
}

Window* Harness::top() const {
    auto all = Window::all();
    return all.empty() ? nullptr : all.back();
}
Window* Harness::window(const QString& nameOrTitle) const {
    return Window::find(nameOrTitle);
}
int Harness::windowCount() const {
    return int(Window::all().size());
}

// target_ is compared with the open windows and not followed, because its window may have been
// closed since. If it is gone, the top window takes its place.
Window* Harness::w() const {
    for (Window* x : Window::all())
        if (x == target_) return x;
    return top();
}

// Tells whether a modal window keeps the user away from this one. No window, or one without a
// widget, counts as blocked.
bool Harness::blocked(Window* win) const {
    if (!win || !win->widget()) return true;
    QWidget* mine = win->widget();
    for (QWidget* t : QApplication::topLevelWidgets()) {
        if (t == mine || !t->isVisible()) continue;
        if (t->windowModality() == Qt::ApplicationModal) return true;
        // A window-modal dialog blocks the windows it descends from: a dialog whose parent is A
        // blocks A, but not an unrelated window B.
        if (t->windowModality() == Qt::WindowModal)
            for (QWidget* p = t->parentWidget(); p; p = p->parentWidget())
                if (p == mine) return true;
    }
    return false;
}

// The window system grants activation some time after it is asked, so events are handled for up to
// a second until it arrives. The result tells whether it did.
bool Harness::activate(Window* win) {
    QWidget* t = win->widget();
    if (!t) return false;
    if (!t->isActiveWindow()) {
        t->activateWindow();
        QElapsedTimer clock;
        clock.start();
        while (!t->isActiveWindow() && clock.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return t->isActiveWindow();
}

// The gate in front of simulated input: it finds the control in w() and refuses what a user could
// not reach. On null the failure is already recorded, so callers just return. The window is
// activated last, so a refused input leaves the active window as it was.
Control* Harness::usableControl(int control, bool needEnabled) {
    Window* win = w();
    if (!win) {
        fail(QString("no window is open (control %1)").arg(control));
        return nullptr;
    }
    Control* c = win->impl()->control(control);
    if (!c) {
        fail(QString("window \"%1\" has no control %2").arg(win->title()).arg(control));
        return nullptr;
    }
    if (blocked(win)) {
        fail(QString("window \"%1\" takes no input: a modal window is open").arg(win->title()));
        return nullptr;
    }
    if (!c->onScreen()) {
        fail(QString("control %1 of \"%2\" is not visible").arg(control).arg(win->title()));
        return nullptr;
    }
    if (needEnabled && !c->usable()) {
        fail(QString("control %1 of \"%2\" is disabled").arg(control).arg(win->title()));
        return nullptr;
    }
    activate(win);
    return c;
}

void Harness::sendKey(QWidget* to, int key, const QString& text) {
    // As the keyboard does: a held modifier is pressed first (QTest sends it to the same
    // widget), then the key, then both are let go.
    const QKeyCombination k = QKeyCombination::fromCombined(key);
    // key carries its modifiers in the same int, as in Ctrl | A, and is split here into the key
    // and the modifiers QTest wants.
    QTest::sendKeyEvent(QTest::Click, to, k.key(), text, k.keyboardModifiers());
}

namespace {
// The key a keyboard reports for a character: Qt's codes are the upper-case characters (also
// for Latin-1 letters such as É, Key_Eacute); an upper-case letter is typed with Shift.
int keyFor(QChar ch) {
    // Tab lies below 0x20 and would otherwise become an unknown key. For the rest, 'a' gives 0x41,
    // 'A' gives 0x41 with Shift and '5' gives 0x35.
    if (ch == '\t') return Qt::Key_Tab;
    const QChar up = ch.toUpper();
    int key = up.unicode() >= 0x20 ? int(up.unicode()) : int(Qt::Key_unknown);
    if (ch.isLetter() && ch.isUpper()) key |= int(Qt::ShiftModifier);
    return key;
}
} // namespace

bool Harness::clickWidget(QWidget* w, QPoint at, Qt::MouseButton button,
                          Qt::KeyboardModifiers modifiers, bool twice) {
    // The click lands on whatever the user would hit at that point of the window: a control
    // covered by another one does not get it.
    QWidget* top = w->window();
    // The point is given in the widget's own coordinates, while childAt() searches the whole
    // window and needs it in the window's.
    const QPoint inTop = w->mapTo(top, at);
    QWidget* hit = top->childAt(inTop);
    // childAt() finds nothing where the window's bare surface lies, so the window itself is hit.
    if (!hit) hit = top;
    // A child of the intended widget is accepted, since composite controls take their clicks
    // through inner widgets.
    if (hit != w && !w->isAncestorOf(hit)) {
        fail(QString("the click meant for %1 lands on %2").arg(describe(w), describe(hit)));
        return false;
    }
    // The event goes to the widget that was hit, so the point has to be in that widget's
    // coordinates.
    const QPoint local = hit->mapFrom(top, inTop);
    QTest::mouseClick(hit, button, modifiers, local);
    if (twice) { // the second press arrives as the window system reports it: a double click
        QTest::mouseDClick(hit, button, modifiers, local);
        QTest::mouseRelease(hit, button, modifiers, local);
    }
    return true;
}

// A list's row as the user sees it: the tree, and the row scrolled into view.
static QTreeWidget* treeOf(Control* c) {
    // Null for a control without a tree inside. Callers use this to choose between real mouse
    // clicks on rows and the control's own user...() methods.
    return c && c->widget ? c->widget->findChild<QTreeWidget*>() : nullptr;
}

bool Harness::clickRowOf(Control* c, int row, Qt::MouseButton button,
                         Qt::KeyboardModifiers modifiers, bool twice) {
    QTreeWidget* tree = treeOf(c);
    // Rows count from 1 and tree items from 0, so row 1 is item 0; row 0 and rows past the end
    // find no item and give false.
    QTreeWidgetItem* it = tree ? tree->topLevelItem(row - 1) : nullptr;
    if (!it) return false;
    // Must come before visualItemRect(), whose result depends on how far the list is scrolled.
    tree->scrollToItem(it);
    const QRect r = tree->visualItemRect(it);
    return clickWidget(tree->viewport(), QPoint(r.left() + 4, r.center().y()), button, modifiers,
                       twice);
}

void Harness::focus(int control) {
    if (Control* c = usableControl(control)) {
        // The Tab reason makes the field behave as if reached by keyboard; a plain QLineEdit, for
        // example, selects its content.
        if (QWidget* f = c->focusWidget()) f->setFocus(Qt::TabFocusReason);
        settle();
    }
}

// Types into the control without clearing it on purpose and without leaving it afterwards; type()
// does both. A plain QLineEdit that gains the focus here has its content selected, so the first
// key replaces it, while one that already has the focus is typed into at the cursor.
void Harness::typeKeys(int control, const QString& text) {
    Control* c = usableControl(control);
    if (!c) return;
    QWidget* f = c->focusWidget();
    // An editable combo box takes its text in an inner line edit; one without it gets the keys
    // itself.
    if (auto* combo = qobject_cast<QComboBox*>(f); combo && combo->lineEdit())
        f = combo->lineEdit();
    // The spin box's lineEdit() is protected in Qt, so the editor is looked up among its children.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(f)) f = spin->findChild<QLineEdit*>();
    if (!f) return;
    f->setFocus(Qt::TabFocusReason);
    for (QChar ch : text) {
        if (ch == '\n') {
            sendKey(f, Qt::Key_Return, "\r");
            continue;
        }
        // Each key goes where the focus is now, as typing does (a key may move the focus).
        QWidget* to = QApplication::focusWidget();
        // Without a focus widget, or with the focus in another window, the key goes to the
        // original field.
        sendKey(to && to->window() == f->window() ? to : f, keyFor(ch), QString(ch));
    }
    settle();
}

// Replaces the content: for "12" the keys are Ctrl+A, Backspace, 1, 2 and Tab, so an empty text
// just clears the field.
void Harness::type(int control, const QString& text) {
    Control* c = usableControl(control);
    if (!c) return;
    QWidget* f = c->focusWidget();
    if (auto* combo = qobject_cast<QComboBox*>(f); combo && combo->lineEdit())
        f = combo->lineEdit();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(f)) f = spin->findChild<QLineEdit*>();
    if (!f) return;
    f->setFocus(Qt::TabFocusReason);
    // Taking the focus may start work in the program, for instance in the field being left; it has
    // to finish before the keys arrive.
    settle();
    sendKey(f, QKeyCombination(Qt::ControlModifier, Qt::Key_A).toCombined());
    sendKey(f, Qt::Key_Backspace);
    typeKeys(control, text);
    // Complete the entry as a user would: Tab leaves it.
    if (QWidget* now = QApplication::focusWidget()) sendKey(now, Qt::Key_Tab, "\t");
    settle();
}

void Harness::click(int control) {
    if (Control* c = usableControl(control)) {
        // Buttons, check boxes, radios and regions take a real mouse click (which also moves
        // the focus, so a field being typed in is left first); menu items, tabs and toolbar
        // items without a widget of their own are chosen as their menu or tab bar would.
        QWidget* w = c->widget;
        const bool clickable = w && (qobject_cast<QAbstractButton*>(w) ||
                                     c->desc.kind == ControlKind::Region);
        if (clickable) {
            // A check box or radio is clicked on its box, where its click counts.
            QPoint at = w->rect().center();
            if (auto* b = qobject_cast<QAbstractButton*>(w);
                b && (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b))) {
                // Where the indicator lies depends on the style, so the style is asked, with an
                // option that carries the button's current size and state.
                QStyleOptionButton o;
                o.initFrom(b);
                at = b->style()
                         ->subElementRect(qobject_cast<QCheckBox*>(b) ? QStyle::SE_CheckBoxIndicator
                                                                     : QStyle::SE_RadioButtonIndicator,
                                          &o, b)
                         .center();
            }
            // clickWidget() has already recorded why the click failed.
            if (!clickWidget(w, at)) return;
            settle();
            return;
        }
        // There is no widget to hit here, so the control performs the choice itself and tells
        // whether it could.
        if (!c->userClick()) fail(QString("control %1 cannot be clicked").arg(control));
        settle();
    }
}

void Harness::choose(int control, int row) {
    if (Control* c = usableControl(control)) {
        // A tree's row gets a real click at its place on screen; other lists are asked to take the
        // choice as from the user.
        if (treeOf(c)) {
            if (!clickRowOf(c, row))
                fail(QString("control %1 has no row %2").arg(control).arg(row));
            settle();
            return;
        }
        if (!c->userChoose(row)) fail(QString("control %1 has no row %2").arg(control).arg(row));
        settle();
    }
}

// Unlike choose() this has no other way than the mouse, so a control without a tree fails here.
void Harness::clickRow(int control, int row, Qt::KeyboardModifiers modifiers) {
    if (Control* c = usableControl(control)) {
        if (!clickRowOf(c, row, Qt::LeftButton, modifiers))
            fail(QString("control %1 has no row %2").arg(control).arg(row));
        settle();
    }
}

// Finds the item by its exact text and leaves the choice, with the checks of usableControl(), to
// the other choose(). Where a text occurs twice the first one is taken.
void Harness::choose(int control, const QString& item) {
    Window* win = w();
    if (!win) return fail("no window is open");
    Control* c = win->impl()->control(control);
    if (!c) return fail(QString("no control %1").arg(control));
    QStringList texts = c->items();
    // A control that lists no items is searched by the first column of its rows.
    if (texts.isEmpty())
        for (int r = 1; r <= c->rowCount(); ++r)
            texts << c->cell(r, 1);
    const int i = texts.indexOf(item);
    if (i < 0) return fail(QString("control %1 has no item \"%2\"").arg(control).arg(item));
    // indexOf() counts from 0 and rows from 1: "Green" in Red, Green is found at 1 and chosen as
    // row 2.
    choose(control, i + 1);
}

void Harness::doubleClick(int control, int row) {
    if (Control* c = usableControl(control)) {
        const bool done = treeOf(c) ? clickRowOf(c, row, Qt::LeftButton, {}, true)
                                    : c->userDoubleClick(row);
        if (!done) fail(QString("control %1 has no row %2").arg(control).arg(row));
        settle();
    }
}

void Harness::rightClick(int control, int row) {
    Control* c = usableControl(control);
    if (!c) return;
    QTreeWidget* tree = treeOf(c);
    if (!tree) {
        if (!c->userRightClick(row)) fail(QString("control %1 takes no right click").arg(control));
        settle();
        return;
    }
    // The right button is pressed and let go on the row; the window system then asks for the
    // context menu at that point.
    QPoint at(4, 4);
    // Row 0 needs no row to exist: the click stays at the fixed point near the list's corner,
    // which also works in an empty list.
    if (row > 0) {
        QTreeWidgetItem* it = tree->topLevelItem(row - 1);
        if (!it) return fail(QString("control %1 has no row %2").arg(control).arg(row));
        tree->scrollToItem(it);
        at = QPoint(tree->visualItemRect(it).left() + 4, tree->visualItemRect(it).center().y());
    }
    if (!clickWidget(tree->viewport(), at, Qt::RightButton)) return;
    // QTest's mouse events do not bring a context menu event with them, so it is sent by hand,
    // with the screen position a menu would open at.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(tree->viewport(), &menu);
    settle();
}

void Harness::mark(int control, std::vector<int> rows) {
    // A click on the first row, Ctrl+click on each further one.
    Control* c = usableControl(control);
    if (!c) return;
    if (rows.empty() || !treeOf(c)) return fail(QString("control %1 cannot mark rows").arg(control));
    for (size_t i = 0; i < rows.size(); ++i) {
        // In a list with Qt's extended selection the plain first click drops earlier marks, and
        // Ctrl+click toggles a row. A row named twice therefore ends unmarked, so rows should hold
        // each one once.
        if (!clickRowOf(c, rows[i], Qt::LeftButton,
                        i == 0 ? Qt::NoModifier : Qt::ControlModifier))
            return fail(QString("control %1 has no row %2").arg(control).arg(rows[i]));
        settle();
    }
}

void Harness::press(int key, int control) {
    QWidget* to = nullptr;
    // Control 0 means wherever the focus is. The checks usableControl() would make for the window
    // are then repeated here.
    if (control) {
        Control* c = usableControl(control);
        if (!c) return;
        to = c->focusWidget();
        if (to) to->setFocus(Qt::TabFocusReason);
    } else {
        Window* win = w();
        if (!win) return fail("no window is open");
        if (blocked(win)) return fail("the window takes no input: a modal window is open");
        activate(win);
        to = QApplication::focusWidget();
        // The focus may be nowhere or in another window; the window itself then takes the key.
        if (!to || to->window() != win->widget()) to = win->widget();
    }
    if (!to) return;
    const QKeyCombination k = QKeyCombination::fromCombined(key);
    const Qt::KeyboardModifiers mods = k.keyboardModifiers();
    // Editors insert the event's text, not its key code, so the text has to match: A gives "a",
    // Shift+A gives "A", and Ctrl+A gives none, so that it acts as a command. Function keys lie
    // above 0xff and get no text either.
    QString text;
    if (k.key() == Qt::Key_Return || k.key() == Qt::Key_Enter)
        text = "\r";
    else if (k.key() == Qt::Key_Escape)
        text = QString(QChar(27));
    else if (k.key() == Qt::Key_Backspace)
        text = QString(QChar(8));
    else if (k.key() >= 0x20 && k.key() <= 0xff && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
        const QChar ch(int(k.key()));
        text = (mods & Qt::ShiftModifier) ? QString(ch) : QString(ch.toLower());
    }
    sendKey(to, key, text);
    settle();
}

void Harness::wheel(int control, int notches) {
    if (Control* c = usableControl(control)) {
        // The outcome is not looked at, so a control that ignores the wheel causes no failure.
        c->userWheel(notches);
        settle();
    }
}

void Harness::dragThumb(int control, int position) {
    if (Control* c = usableControl(control)) {
        if (!c->userDrag(position)) fail(QString("control %1 has no thumb").arg(control));
        settle();
    }
}

void Harness::closeBox() {
    Window* win = w();
    if (!win || !win->widget()) return fail("no window is open");
    if (blocked(win)) return fail("the window takes no input: a modal window is open");
    // Sends a close event, as the title bar's button does. The window may refuse it and stay open,
    // which is not counted as a failure.
    win->widget()->close();
    settle();
}

void Harness::resizeBy(int dx, int dy) {
    Window* win = w();
    if (!win || !win->widget()) return fail("no window is open");
    if (blocked(win)) return fail("the window takes no input: a modal window is open");
    QWidget* top = win->widget();
    // Equal limits are how a fixed size shows in Qt; resize() would be held to them and the test
    // would go on with nothing changed.
    if (top->minimumSize() == top->maximumSize()) return fail("the window cannot be resized");
    // A window of 300 x 200 resized by (50, -20) becomes 350 x 180, within its size limits.
    top->resize(top->size() + QSize(dx, dy));
    settle();
}

// The rectangle is relative to the control's parent widget. Like the readers below it records no
// failure: without a window or control the result is empty, 0 or false.
QRect Harness::geometry(int control) const {
    Window* win = w();
    QWidget* c = win ? win->widget(control) : nullptr;
    return c ? c->geometry() : QRect();
}

QString Harness::text(int control) const {
    Window* win = w();
    return win ? win->text(control) : QString();
}
bool Harness::visible(int control) const {
    Window* win = w();
    // Asks the control for its state without the gate of usableControl(), so it also works while a
    // modal window blocks the input.
    Control* c = win ? win->impl()->control(control) : nullptr;
    return c && c->onScreen();
}
bool Harness::enabled(int control) const {
    Window* win = w();
    Control* c = win ? win->impl()->control(control) : nullptr;
    return c && c->usable();
}
int Harness::rows(int control) const {
    Window* win = w();
    return win ? win->rowCount(control) : 0;
}
QString Harness::cell(int control, int row, int column) const {
    Window* win = w();
    return win ? win->cell(control, row, column) : QString();
}
int Harness::choice(int control) const {
    Window* win = w();
    return win ? win->choice(control) : 0;
}
int Harness::focused() const {
    Window* win = w();
    return win ? win->focused() : 0;
}
QString Harness::status(int zone) const {
    Window* win = w();
    return win ? win->status(zone) : QString();
}
QString Harness::title() const {
    Window* win = w();
    return win ? win->title() : QString();
}
int Harness::beeps() const {
    // The counter runs on from earlier tests, so the value at the start is taken off: 7 now and 5
    // then gives 2.
    return beepCount() - beepsAtStart_;
}

void Harness::showMessageBoxes(bool on) {
    // Without a responder nothing is recorded in messages and queued answers stay unused.
    if (on) {
        setMessageResponder({});
        return;
    }
    setMessageResponder([this](const MessageRecord& r) {
        messages.push_back(r);
        // Without a queued answer the box gets 0; the record in messages still shows that it came.
        if (answers_.empty()) return 0;
        const int a = answers_.front();
        answers_.pop_front();
        return a;
    });
}

// Has to be called before the input that brings up the box, because the input methods settle
// before they return and the box is answered by then.
void Harness::answer(int button) {
    answers_.push_back(button);
}
void Harness::answerFile(QString path) {
    fileAnswers_.push_back(std::move(path));
}
void Harness::answerPopup(int item) {
    popupAnswers_.push_back(item);
}

// Names windows still on screen that were not there when the harness began. Hidden ones are left
// out, so it tells most after closeDown().
QStringList Harness::leakedTopLevels() const {
    QStringList out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !before_.contains(QString::number(quintptr(w)))) out << describe(w);
    return out;
}

} // namespace vel::testing
