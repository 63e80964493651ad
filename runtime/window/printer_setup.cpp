// Printer set-up through Qt's print dialog, opened with open() and awaited.
#include "runtime/window/printer_setup.h"

#include "runtime/window/impl/dialogs_p.h"
#include "runtime/window/impl/scheduler_p.h"
#include "runtime/window/impl/window_impl_p.h"

#include <QCoreApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <memory>

namespace vel {
namespace {
// The static inside a function delays the pointer's creation to first use, and the pointer lets
// releasePrinter() destroy the printer before the program's statics go.
std::unique_ptr<QPrinter>& printer() {
    static std::unique_ptr<QPrinter> p;
    return p;
}
} // namespace

QPrinter& programPrinter() {
    // Created on demand, so a program that never prints builds no printer. It needs an existing
    // application object for the connection below.
    if (!printer()) {
        printer() = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // The printer must not outlive the application it talks to the print system through.
        QObject::connect(QCoreApplication::instance(), &QObject::destroyed,
                         [] { releasePrinter(); });
    }
    return *printer();
}

// May be called repeatedly: runProgram() and the application's destroyed signal both lead here,
// and resetting an empty pointer does nothing.
void releasePrinter() {
    printer().reset();
}

QCoro::Task<bool> printerSetup() {
    detail::WindowImpl* was = detail::WindowImpl::currentSlot();
    // The dialog works directly on the program's printer, so nothing is copied back after
    // acceptance.
    QPointer<QPrintDialog> dialog = new QPrintDialog(&programPrinter(), detail::parentForDialogs());
    dialog->setObjectName("PrinterSetup");
    dialog->setWindowModality(dialog->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->setOption(QAbstractPrintDialog::PrintToFile, true);
    detail::trackDialog(dialog);
    detail::Trigger done;
    QObject::connect(dialog, &QDialog::finished, dialog, [&done] { done.fire(); });
    dialog->open();
    co_await done;
    // A dialog destroyed during the wait leaves the QPointer null and counts as not accepted.
    const bool accepted = dialog && dialog->result() == QDialog::Accepted;
    if (dialog) dialog->deleteLater();
    detail::WindowImpl::currentSlot() = detail::WindowImpl::alive(was) ? was : nullptr;
    co_return accepted;
}

} // namespace vel
