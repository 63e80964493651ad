// File choice through QFileDialog opened with open() and awaited; resumed by a queued call.
#include "runtime/window/file_dialog.h"

#include "runtime/window/impl/dialogs_p.h"
#include "runtime/window/impl/scheduler_p.h"
#include "runtime/window/impl/window_impl_p.h"

#include <QFileDialog>

namespace vel {
namespace {
// While this holds no function, chooseFile() shows a real dialog; setting an empty responder
// brings that back.
FileResponder responder;
}

void setFileResponder(FileResponder r) {
    responder = std::move(r);
}

QCoro::Task<QString> chooseFile(QString title, QString filter, QString directory, FileChoice mode) {
    // The current window is noted before any suspension, because other windows may run and take
    // the slot before this coroutine resumes.
    detail::WindowImpl* was = detail::WindowImpl::currentSlot();
    QString chosen;
    if (responder) {
        chosen = responder(title);
        // The answer is already known here, but the caller is still suspended once, as it would be
        // with a real dialog.
        co_await detail::NextTurn{};
    } else {
        // The dialog may be destroyed with its parent while the coroutine waits. The guarded
        // pointer then reads null, and chosen stays empty as after a cancel.
        QPointer<QFileDialog> dialog =
            new QFileDialog(detail::parentForDialogs(), title, directory, filter);
        dialog->setWindowModality(dialog->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
        dialog->setAcceptMode(mode == FileChoice::Open ? QFileDialog::AcceptOpen
                                                       : QFileDialog::AcceptSave);
        dialog->setFileMode(mode == FileChoice::Open ? QFileDialog::ExistingFile
                                                     : QFileDialog::AnyFile);
        dialog->setOption(QFileDialog::DontUseNativeDialog, true);
        detail::trackDialog(dialog);
        detail::Trigger done;
        QObject::connect(dialog, &QDialog::finished, dialog, [&done] { done.fire(); });
        dialog->open();
        co_await done;
        if (dialog) {
            if (dialog->result() == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
                chosen = dialog->selectedFiles().front();
            dialog->deleteLater();
        }
    }
    // The noted window may have gone during the wait, so the slot gets it back only if it is still
    // alive and null otherwise.
    detail::WindowImpl::currentSlot() = detail::WindowImpl::alive(was) ? was : nullptr;
    co_return chosen;
}

} // namespace vel
