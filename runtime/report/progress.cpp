/*
 * Prints a list of pages from within a window's event loop while showing progress and offering
 * Cancel. printPages settles a target first, asking for a PDF file when the set-up printer cannot
 * be used, then opens a PrintJob and feeds it pages in short slices on timer events. The window
 * passed in must have the controls that progressWindow describes, because showProgress and the
 * Cancel check address them by number.
 */
#include "runtime/report/progress.h"

#include "runtime/report/print.h"
#include "runtime/window/file_dialog.h"
#include "runtime/window/message.h"
#include "runtime/window/printer_setup.h"
#include "runtime/window/procedure.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPrinter>

namespace vel::report {

WindowDesc progressWindow(const QString& name, const QString& help) {
    WindowDesc d;
    d.name = name;
    d.title = QStringLiteral("Progress...");
    d.at = {-1, -1, 142, 59};
    d.help = help;
    d.flags = WindowFlag::Centered;
    d.controls = {
        {.number = PROGRESS_BAR, .kind = ControlKind::Progress, .at = {15, 15, 111, 12}},
        {.number = PROGRESS_ABOVE,
         .kind = ControlKind::String,
         .at = {0, 3, 141, 10},
         .flags = ControlFlag::Center},
        {.number = PROGRESS_BELOW,
         .kind = ControlKind::String,
         .at = {0, 30, 141, 10},
         .flags = ControlFlag::Center},
        {.number = PROGRESS_CANCEL,
         .kind = ControlKind::Button,
         .at = {45, 42, 50, 15},
         .text = QStringLiteral("Cancel"),
         .flags = ControlFlag::Cancel},
    };
    return d;
}

void showProgress(Window& w, int percent, const QString& above, const QString& below) {
    w.setProgress(PROGRESS_BAR, percent);
    // An empty text leaves the control as it is, which is how "Printing Report" stays below the
    // bar while later calls pass only the percentage.
    if (!above.isEmpty()) w.setText(PROGRESS_ABOVE, above);
    if (!below.isEmpty()) w.setText(PROGRESS_BELOW, below);
}

namespace {

const QString kTitle = QStringLiteral("Printing");

// The target the set-up names; null (and why) when it cannot be used.
std::optional<PrintTarget> usableTarget(QString* why) {
    PrintTarget t = PrintTarget::fromPrinter(programPrinter());
    // A file target needs only a name here; whether it can be written shows when the job begins.
    if (t.kind == PrintTarget::Kind::PdfFile && !t.name.isEmpty()) return t;
    if (t.kind == PrintTarget::Kind::Queue && !t.name.isEmpty() &&
        availableQueues().contains(t.name))
        return t;
    *why = t.name.isEmpty() ? QStringLiteral("There is no printer to print on.")
                            : QStringLiteral("The printer \"%1\" is not available.").arg(t.name);
    return std::nullopt;
}

// A PDF file the user names instead. Null: the user chose not to print.
QCoro::Task<std::optional<PrintTarget>> askForPdf(QString why) {
    const int b =
        co_await Message(why + QStringLiteral(" Save the report as a PDF file instead?"), kTitle,
                         MessageIcon::Question, Button::Yes | Button::No, Button::Yes);
    // Null also comes back when the path is left empty, and the caller tells a refusal from a
    // shutdown by asking closingDown.
    if (b != Button::Yes) co_return std::nullopt;
    QString path = co_await chooseFile(QStringLiteral("Save the Report as PDF"),
                                       QStringLiteral("PDF files (*.pdf)"), {}, FileChoice::Save);
    if (path.isEmpty()) co_return std::nullopt;
    // "week" becomes "week.pdf", while a name that has a suffix, such as "week.txt", is kept as
    // typed.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".pdf");
    co_return PrintTarget::pdf(path);
}

} // namespace

// Both arguments are references used across suspensions, so the window and the pages must outlive
// the returned task.
QCoro::Task<PrintOutcome> printPages(Window& w, const std::vector<PageModel>& pages) {
    QString why;
    std::optional<PrintTarget> target = usableTarget(&why);
    if (!target) {
        if (closingDown()) co_return PrintOutcome::Closed;
        target = co_await askForPdf(why);
        if (!target) {
            if (closingDown()) co_return PrintOutcome::Closed;
            co_await Message(QStringLiteral("The report was not printed."), kTitle,
                             MessageIcon::Information);
            co_return PrintOutcome::NotPrinted;
        }
    }
    // The job lives in the coroutine's frame: if the task is destroyed while suspended, the job's
    // destructor aborts it.
    PrintJob job(*target);
    // The first page sets the paper size for the whole job; an empty list falls back to Letter.
    const int paperW = pages.empty() ? kLetterWidth : pages.front().width;
    const int paperH = pages.empty() ? kLetterHeight : pages.front().height;
    if (QString failed = job.begin(paperW, paperH); !failed.isEmpty()) {
        co_await Message(failed + QStringLiteral(" The report was not printed."), kTitle,
                         MessageIcon::Error);
        co_return PrintOutcome::Failed;
    }
    const int n = int(pages.size());
    showProgress(w, 0, QStringLiteral("0% Completed"), QStringLiteral("Printing Report"));
    // The window's own timer setting is put back after the loop; the returns above come before it
    // is changed.
    const int timerWas = w.timer();
    w.setTimer(1);
    size_t next = 0;
    // Closed stands unless the loop sets another outcome, so it covers both CloseDown and accept
    // ending without an event.
    PrintOutcome outcome = PrintOutcome::Closed;
    while (auto e = co_await w.accept()) {
        if (e.code == EventCode::CloseDown) break;
        if ((e.code == EventCode::Accepted && e.control == PROGRESS_CANCEL) ||
            e.code == EventCode::CloseWindow) {
            job.abort();
            outcome = PrintOutcome::Cancelled;
            break;
        }
        if (e.code != EventCode::Timer) continue;
        QElapsedTimer slice;
        slice.start();
        // The time is checked before each page, so a slow page can overrun the slice, but control
        // goes back to accept between slices and Cancel gets its turn.
        while (next < pages.size() && slice.elapsed() < kSlice.count())
            job.add(pages[next++]);
        // Integer division rounds down: 3 of 8 pages give 37, and 100 appears only when every page
        // is added. An empty list counts as 100 and goes straight on to finish.
        const int percent = n ? int(next * 100 / size_t(n)) : 100;
        showProgress(w, percent, QStringLiteral("%1% Completed").arg(percent));
        if (next < pages.size()) continue;
        const QString failed = job.finish();
        if (!failed.isEmpty()) {
            co_await Message(failed, kTitle, MessageIcon::Error);
            outcome = PrintOutcome::Failed;
        } else {
            outcome = PrintOutcome::Printed;
        }
        break;
    }
    // The other outcomes have already finished or aborted the job; only a closed window leaves it
    // open here.
    if (outcome == PrintOutcome::Closed) job.abort();
    w.setTimer(timerWas);
    co_return outcome;
}

} // namespace vel::report
