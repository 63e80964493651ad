// The test harness: real windows, driven the way a user would, settled after each input.
#include "runtime/testing/harness.h"

#include "runtime/halt.h"
#include "runtime/text.h"
#include "runtime/window/file_dialog.h"
#include "runtime/window/help.h"
#include "runtime/window/impl/scheduler_p.h"
#include "runtime/window/impl/window_impl_p.h"
#include "runtime/window/popup.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QThread>
#include <QWidget>

namespace vel::testing {

using detail::Control;
using detail::WindowImpl;

namespace {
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

Harness::Harness() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) before_ << QString::number(quintptr(w));
    beepsAtStart_ = beepCount();
    setMessageResponder([this](const MessageRecord& r) {
        messages.push_back(r);
        if (answers_.empty()) return 0;
        const int a = answers_.front();
        answers_.pop_front();
        return a;
    });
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
    previousHaltHook_ =
        rt::setHaltHook([](const std::string& text) { haltProgram(rt::fromAnsi(text)); });
}

Harness::~Harness() {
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

void Harness::fail(const QString& why) {
    failures << why;
    if (onFailure)
        onFailure(why);
    else
        qWarning("harness: %s", qPrintable(why));
}

bool Harness::settle(int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    int quiet = 0;
    while (clock.elapsed() < timeoutMs) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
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
    while (!done()) {
        if (clock.elapsed() > timeoutMs) {
            fail(QString("the awaited state did not come within %1 ms").arg(timeoutMs));
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return settle();
}

void Harness::open(Procedure proc, int stackSize) {
    target_ = nullptr;
    start(proc, stackSize);
    settle();
}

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

Window* Harness::w() const {
    for (Window* x : Window::all())
        if (x == target_) return x;
    return top();
}

bool Harness::blocked(Window* win) const {
    if (!win || !win->widget()) return true;
    QWidget* mine = win->widget();
    for (QWidget* t : QApplication::topLevelWidgets()) {
        if (t == mine || !t->isVisible()) continue;
        if (t->windowModality() == Qt::ApplicationModal) return true;
        if (t->windowModality() == Qt::WindowModal)
            for (QWidget* p = t->parentWidget(); p; p = p->parentWidget())
                if (p == mine) return true;
    }
    return false;
}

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
    const QKeyCombination k = QKeyCombination::fromCombined(key);
    QKeyEvent press(QEvent::KeyPress, k.key(), k.keyboardModifiers(), text);
    QKeyEvent release(QEvent::KeyRelease, k.key(), k.keyboardModifiers(), text);
    QCoreApplication::sendEvent(to, &press);
    QCoreApplication::sendEvent(to, &release);
}

void Harness::focus(int control) {
    if (Control* c = usableControl(control)) {
        if (QWidget* f = c->focusWidget()) f->setFocus(Qt::TabFocusReason);
        settle();
    }
}

void Harness::typeKeys(int control, const QString& text) {
    Control* c = usableControl(control);
    if (!c) return;
    QWidget* f = c->focusWidget();
    if (auto* combo = qobject_cast<QComboBox*>(f); combo && combo->lineEdit())
        f = combo->lineEdit();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(f)) f = spin->findChild<QLineEdit*>();
    if (!f) return;
    f->setFocus(Qt::TabFocusReason);
    for (QChar ch : text) {
        if (ch == '\n') {
            sendKey(f, Qt::Key_Return, "\r");
            continue;
        }
        // Qt's key codes for ASCII are the upper-case characters; the text is what is typed.
        const int key = ch.unicode() < 0x7f ? ch.toUpper().unicode() : int(Qt::Key_unknown);
        sendKey(f, key, QString(ch));
    }
    settle();
}

void Harness::type(int control, const QString& text) {
    Control* c = usableControl(control);
    if (!c) return;
    QWidget* f = c->focusWidget();
    if (auto* combo = qobject_cast<QComboBox*>(f); combo && combo->lineEdit())
        f = combo->lineEdit();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(f)) f = spin->findChild<QLineEdit*>();
    if (!f) return;
    f->setFocus(Qt::TabFocusReason);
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
        if (!c->userClick()) fail(QString("control %1 cannot be clicked").arg(control));
        settle();
    }
}

void Harness::choose(int control, int row) {
    if (Control* c = usableControl(control)) {
        if (!c->userChoose(row)) fail(QString("control %1 has no row %2").arg(control).arg(row));
        settle();
    }
}

void Harness::choose(int control, const QString& item) {
    Window* win = w();
    if (!win) return fail("no window is open");
    Control* c = win->impl()->control(control);
    if (!c) return fail(QString("no control %1").arg(control));
    QStringList texts = c->items();
    if (texts.isEmpty())
        for (int r = 1; r <= c->rowCount(); ++r)
            texts << c->cell(r, 1);
    const int i = texts.indexOf(item);
    if (i < 0) return fail(QString("control %1 has no item \"%2\"").arg(control).arg(item));
    choose(control, i + 1);
}

void Harness::doubleClick(int control, int row) {
    if (Control* c = usableControl(control)) {
        if (!c->userDoubleClick(row))
            fail(QString("control %1 has no row %2").arg(control).arg(row));
        settle();
    }
}

void Harness::rightClick(int control, int row) {
    if (Control* c = usableControl(control)) {
        if (!c->userRightClick(row)) fail(QString("control %1 takes no right click").arg(control));
        settle();
    }
}

void Harness::mark(int control, std::vector<int> rows) {
    if (Control* c = usableControl(control)) {
        if (!c->userMark(rows)) fail(QString("control %1 cannot mark rows").arg(control));
        settle();
    }
}

void Harness::press(int key, int control) {
    QWidget* to = nullptr;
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
        if (!to || to->window() != win->widget()) to = win->widget();
    }
    if (!to) return;
    const QKeyCombination k = QKeyCombination::fromCombined(key);
    QString text;
    if (k.key() == Qt::Key_Return || k.key() == Qt::Key_Enter)
        text = "\r";
    else if (k.key() == Qt::Key_Escape)
        text = QString(QChar(27));
    else if (k.key() >= 0x20 && k.key() < 0x7f && !(k.keyboardModifiers() & Qt::ControlModifier))
        text = QString(QChar(int(k.key()))).toLower();
    sendKey(to, key, text);
    settle();
}

void Harness::wheel(int control, int notches) {
    if (Control* c = usableControl(control)) {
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
    win->widget()->close();
    settle();
}

void Harness::resizeBy(int dx, int dy) {
    Window* win = w();
    if (!win || !win->widget()) return fail("no window is open");
    if (blocked(win)) return fail("the window takes no input: a modal window is open");
    QWidget* top = win->widget();
    if (top->minimumSize() == top->maximumSize()) return fail("the window cannot be resized");
    top->resize(top->size() + QSize(dx, dy));
    settle();
}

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
    return beepCount() - beepsAtStart_;
}

void Harness::answer(int button) {
    answers_.push_back(button);
}
void Harness::answerFile(QString path) {
    fileAnswers_.push_back(std::move(path));
}
void Harness::answerPopup(int item) {
    popupAnswers_.push_back(item);
}

QStringList Harness::leakedTopLevels() const {
    QStringList out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !before_.contains(QString::number(quintptr(w)))) out << describe(w);
    return out;
}

} // namespace vel::testing
