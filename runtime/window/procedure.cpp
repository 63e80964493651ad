// call, start, the owner of every started procedure, halts and the close-down.
#include "runtime/window/procedure.h"

#include "runtime/halt.h"
#include "runtime/text.h"
#include "runtime/window/help.h"
#include "runtime/window/impl/dialogs_p.h"
#include "runtime/window/impl/scheduler_p.h"
#include "runtime/window/impl/window_impl_p.h"
#include "runtime/window/message.h"
#include "runtime/window/printer_setup.h"
#include "runtime/window/retry.h"

#include <QApplication>
#include <QDebug>
#include <QTimer>

namespace vel {

using detail::WindowImpl;

namespace {

int live = 0;
bool closing = false;
bool programRunning = false;
bool mainEnded = false;
int exitCode = 0;
HaltPresenter haltPresenter;
EscapeReporter escapeReporter;

QCoro::Task<> defaultHalt(QString text) {
    co_await Message(text, QCoreApplication::applicationName(), MessageIcon::Hand, Button::Ok);
}

void finishIfDone() {
    if (programRunning && mainEnded && live == 0) QCoreApplication::exit(exitCode);
}

// The one owner: awaits each started procedure, reports what escaped, starts the close-down
// after a halt.
QCoro::Task<> own(Procedure proc, bool isMain) {
    ++live;
    std::optional<ProgramHalted> halted;
    try {
        WindowImpl::currentSlot() = nullptr;
        co_await proc();
    } catch (const ProgramHalted& h) {
        halted = h;
    } catch (const rt::Halted& h) { // the services' own halt, when its thrower is installed
        halted.emplace(rt::fromAnsi(h.what()), 1);
    } catch (const std::exception& e) {
        const QString what = QString::fromLocal8Bit(e.what());
        if (escapeReporter)
            escapeReporter(what);
        else
            qCritical("A window procedure ended with an exception: %s", e.what());
    } catch (...) {
        if (escapeReporter)
            escapeReporter(QStringLiteral("unknown exception"));
        else
            qCritical("A window procedure ended with an unknown exception");
    }
    if (halted) {
        WindowImpl::currentSlot() = nullptr; // the closing text is for the whole program
        if (!closing) {
            exitCode = halted->exitCode;
            if (haltPresenter)
                co_await haltPresenter(halted->text);
            else
                co_await defaultHalt(halted->text);
        }
        closeDownAll();
    }
    if (isMain) {
        mainEnded = true;
        closeDownAll();
    }
    --live;
    finishIfDone();
}

} // namespace

QCoro::Task<> call(Procedure proc) {
    WindowImpl* caller = WindowImpl::currentSlot();
    co_await proc(); // the callee's windows take the caller's window as their parent
    WindowImpl::currentSlot() = WindowImpl::alive(caller) ? caller : nullptr;
}

void start(Procedure proc, int stackSize) {
    detail::addWork(1);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [proc, stackSize] {
            detail::addWork(-1);
            if (closing) return;
            WindowImpl* was = WindowImpl::currentSlot();
            WindowImpl::startingStack() = stackSize;
            own(proc, false); // runs until its first wait; the owner's frame frees itself
            WindowImpl::startingStack() = 0;
            WindowImpl::currentSlot() = WindowImpl::alive(was) ? was : nullptr;
        },
        Qt::QueuedConnection);
}

int startedStackSize() {
    WindowImpl* w = WindowImpl::currentSlot();
    return WindowImpl::alive(w) ? w->stackSize : 0;
}

int runProgram(Procedure main) {
    // A stop inside the runtime's services ends the program as a procedure's halt does.
    rt::HaltHook previous =
        rt::setHaltHook([](const std::string& text) { haltProgram(rt::fromAnsi(text)); });
    // The program ends when its main procedure and every window have ended, never because
    // the last window closed: a message box shown before the frame, or a halt's closing
    // text, must not end it with status 0.
    const bool quitOnLast = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    closing = false;
    programRunning = true;
    mainEnded = false;
    exitCode = 0;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [main] { own(main, true); }, Qt::QueuedConnection);
    const int code = QApplication::exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // closed boxes and help
    releasePrinter();
    programRunning = false;
    QGuiApplication::setQuitOnLastWindowClosed(quitOnLast);
    rt::setHaltHook(std::move(previous));
    return code;
}

void haltProgram(const QString& closingText, int code) {
    throw ProgramHalted(closingText, code);
}

void setHaltPresenter(HaltPresenter p) {
    haltPresenter = std::move(p);
}
void setEscapeReporter(EscapeReporter r) {
    escapeReporter = std::move(r);
}

QCoro::Task<bool> closeOtherWindows() {
    WindowImpl* self = WindowImpl::currentSlot();
    for (;;) {
        WindowImpl* next = nullptr;
        const auto& all = WindowImpl::registry();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (*it != self && (*it)->state != WindowImpl::State::Closed) {
                next = *it;
                break;
            }
        if (!next) break;
        next->closeVetoed = false;
        next->commitFocused();
        next->post({{EventCode::CloseWindow}, std::nullopt});
        // The window's procedure may ask its user first; its answer is awaited, not guessed.
        while (WindowImpl::alive(next) && next->state != WindowImpl::State::Closed &&
               !next->closeVetoed && !closing)
            co_await sleepFor(std::chrono::milliseconds(20));
        if (closing || (WindowImpl::alive(next) && next->closeVetoed)) {
            WindowImpl::currentSlot() = WindowImpl::alive(self) ? self : nullptr;
            co_return closing;
        }
    }
    WindowImpl::currentSlot() = WindowImpl::alive(self) ? self : nullptr;
    co_return true;
}

void closeDownAll() {
    if (!closing && programRunning) {
        // Every runtime wait ends at the close-down; a procedure stuck on anything else must
        // not keep the program alive for ever.
        QTimer::singleShot(5000, QCoreApplication::instance(), [] {
            if (!programRunning || live == 0) return;
            qWarning("%d window procedure(s) did not end at the close-down", live);
            QCoreApplication::exit(exitCode);
        });
    }
    closing = true;
    detail::dismissDialogs();
    closeHelp();
    for (WindowImpl* w : WindowImpl::registry())
        w->post({{EventCode::CloseDown}, std::nullopt});
    finishIfDone();
}

bool closingDown() {
    return closing;
}
int liveProcedures() {
    return live;
}

namespace detail {
void resetAfterCloseDown() {
    closing = false;
    mainEnded = false;
}
} // namespace detail

} // namespace vel
