// The message box service: window-modal boxes awaited without a nested loop.
#include "runtime/window/message.h"

#include "runtime/window/impl/dialogs_p.h"
#include "runtime/window/impl/scheduler_p.h"
#include "runtime/window/impl/window_impl_p.h"
#include "runtime/window/procedure.h"

#include <QMessageBox>
#include <QPushButton>

namespace vel {

using detail::WindowImpl;

namespace {

MessageResponder responder;

// Every button has its mnemonic: a box answers its letter as well (Y, N, C, O, ...).
const struct {
    int code;
    QMessageBox::StandardButton qt;
    const char* text;
} buttonMap[] = {{Button::Ok, QMessageBox::Ok, "&OK"},
                 {Button::Yes, QMessageBox::Yes, "&Yes"},
                 {Button::No, QMessageBox::No, "&No"},
                 {Button::Abort, QMessageBox::Abort, "&Abort"},
                 {Button::Retry, QMessageBox::Retry, "&Retry"},
                 {Button::Ignore, QMessageBox::Ignore, "&Ignore"},
                 {Button::Cancel, QMessageBox::Cancel, "&Cancel"},
                 {Button::Help, QMessageBox::Help, "&Help"}};

// Goes by table order: Yes | No | Cancel (2 + 4 + 64 = 70) gives Yes. A set with no known button
// gives Ok.
int firstButton(int buttons) {
    for (const auto& b : buttonMap)
        if (buttons & b.code) return b.code;
    return Button::Ok;
}

// Escape and the close box: Cancel, else No, else the only (first) button.
int escapeAnswer(int buttons) {
    if (buttons & Button::Cancel) return Button::Cancel;
    if (buttons & Button::No) return Button::No;
    return firstButton(buttons);
}

// Error shows Qt's warning icon, because it serves for warnings too; only Hand shows the critical
// one. An unknown code shows no icon.
QMessageBox::Icon qtIcon(int icon) {
    switch (icon) {
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::Error:
        return QMessageBox::Warning;
    case MessageIcon::Hand:
        return QMessageBox::Critical;
    case MessageIcon::Information:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

void setMessageResponder(MessageResponder r) {
    responder = std::move(r);
}

QCoro::Task<int> Message(QString text, QString title, int icon, int buttons, int defaultButton) {
    if (!buttons) buttons = Button::Ok;
    // A default outside the set, 0 included, becomes the set's first button. This must come before
    // the close-down test, which returns defaultButton.
    if (!(buttons & defaultButton)) defaultButton = firstButton(buttons);
    // Other procedures can run during the wait and change the current window, so it is remembered
    // here and put back at the end if it is still alive.
    WindowImpl* caller = WindowImpl::currentSlot();
    if (closingDown()) co_return defaultButton;

    int answer = 0;
    if (responder) {
        answer = responder(MessageRecord{text, title, icon, buttons, defaultButton});
        // 0, or a button the box does not offer, counts as the default.
        if (!(answer & buttons)) answer = defaultButton;
        // Answered through a queued call, as a real box would be.
        co_await detail::NextTurn{};
    } else {
        // The QPointer turns null if the box is destroyed during the wait, for instance together
        // with its parent; it is tested again after co_await.
        QPointer<QMessageBox> box = new QMessageBox(detail::parentForDialogs());
        box->setWindowModality(box->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
        box->setText(text);
        box->setWindowTitle(title);
        box->setIcon(qtIcon(icon));
        // Pairs each button with its code, so that the clicked button can be turned back into the
        // caller's bit.
        std::vector<std::pair<QAbstractButton*, int>> made;
        for (const auto& b : buttonMap)
            if (buttons & b.code) {
                QAbstractButton* button = box->addButton(b.qt);
                // Replaces Qt's own button text, which can vary with platform and language, so the
                // mnemonics stay fixed.
                button->setText(QString::fromLatin1(b.text));
                made.emplace_back(button, b.code);
            }
        for (auto& [button, code] : made) {
            if (code == defaultButton) box->setDefaultButton(static_cast<QPushButton*>(button));
            if (code == escapeAnswer(buttons)) box->setEscapeButton(button);
        }
        detail::trackDialog(box);
        detail::Trigger done;
        // Connected before open() so that the end of the box cannot be missed. The lambda refers
        // to done in this coroutine's frame.
        QObject::connect(box, &QMessageBox::finished, box, [&done] { done.fire(); });
        box->open();
        // Centred on the window that asked, but never over the row or field it asks about.
        detail::placeOverOwner(box, box->parentWidget());
        co_await done;
        // Holds when the box is gone or none of its buttons was clicked: a Yes | No box dismissed
        // by the program answers No.
        answer = escapeAnswer(buttons);
        if (box) {
            for (auto& [button, code] : made)
                if (box->clickedButton() == button) answer = code;
            // Deleted later, not at once, because the box may still be emitting finished.
            box->deleteLater();
        }
    }
    WindowImpl::currentSlot() = WindowImpl::alive(caller) ? caller : nullptr;
    co_return answer;
}

} // namespace vel
