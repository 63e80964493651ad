// procedure.h: calling and starting window procedures, and the program's life.
//
// A procedure is a free function without parameters returning QCoro::Task<> (no capturing
// lambdas: their captures dangle once the lambda is gone).
//
//   co_await call(UPDATECLIENT);   // window-modal to the caller; returns when it has ended
//   start(BROWSEBYDATE, 50000);    // independent; begins after the current event is handled
//
// Every started procedure is awaited by one owner; whatever escapes it (an exception) is
// reported through the escape reporter, and a halt (haltProgram) ends the whole program.
#pragma once

#include <QString>
#include <QtGlobal>
#include <exception>
#include <functional>
#include <qcoro/qcorotask.h>

namespace vel {

using Procedure = QCoro::Task<> (*)();

// Runs proc as a procedure called by the current one: its windows are window-modal to the
// caller's window (the caller takes no input meanwhile; started windows stay usable), and a
// halt or an exception inside it reaches the caller through this co_await.
QCoro::Task<> call(Procedure proc);

// Starts proc as an independent window procedure through a queued call, so the caller first
// finishes its own event. stackSize is kept (startedStackSize()) and has no other effect.
void start(Procedure proc, int stackSize = 25000);

// The stack size asked for by the started procedure that owns the current window (windows of
// called procedures count as their caller's); 0 for the program's main or no window.
int startedStackSize();

// The program: runs main as the first procedure in QApplication::exec(); when it returns the
// runtime closes every window still open (CloseDown), waits for every procedure to end and
// returns the exit code (0, or the halt's). Needs a QApplication.
int runProgram(Procedure main);

// Ends the program from inside a procedure: shows closingText (through the halt presenter),
// closes every window through CloseDown and ends exec. Never returns: throws ProgramHalted,
// which unwinds the procedure and every caller (closing their windows and files) up to the
// owner. Code after a halt does not run.
struct ProgramHalted : std::exception {
    QString text;
    int exitCode;
    ProgramHalted(QString t, int code) : text(std::move(t)), exitCode(code) {}
    const char* what() const noexcept override { return "program halted"; }
};
[[noreturn]] void haltProgram(const QString& closingText, int exitCode = 1);

// Shows a halt's closing text; the default opens a window with the text and an OK button.
// Tests install a recorder. The presenter is awaited before the close-down begins.
using HaltPresenter = std::function<QCoro::Task<>(QString text)>;
void setHaltPresenter(HaltPresenter presenter); // empty: the default window

// Receives what escaped a procedure (its name is not known: the text is what()).
using EscapeReporter = std::function<void(const QString& what)>;
void setEscapeReporter(EscapeReporter reporter); // empty: qCritical

// Asks every other open window, the newest first, to close as its close box would: what was
// typed is completed and the window gets CloseWindow, so a form can ask whether to save and
// keep itself open (cancelClose). Returns false as soon as one stays open; true once only the
// current window is left. The program's main window awaits it before it lets the program end.
QCoro::Task<bool> closeOtherWindows();

// Closes every open window through CloseDown (used by runProgram and the test harness).
// While closing down, waiting file operations give up and message boxes answer at once.
void closeDownAll();
bool closingDown();
int liveProcedures(); // started procedures (and main) that have not ended

namespace detail {
void resetAfterCloseDown(); // tests: start afresh after closeDownAll() and settling
}

} // namespace vel
