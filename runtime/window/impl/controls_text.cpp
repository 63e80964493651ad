// Prompts, strings, entries and multi-line texts.
#include "runtime/window/impl/controls_p.h"

#include "runtime/window/picture_format.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace vel::detail {
namespace {

// Shows fixed text or, for a bound String, the value of its variable. A Prompt also passes its
// mnemonic on to the next control that can take the focus.
class Label : public Control {
public:
    using Control::Control;
    QLabel* label = nullptr;
    void build() override {
        label = new QLabel(canvas());
        widget = label;
        tag(label);
        // Texts take no clicks: a text over a clickable frame (a booking block) lets it through.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setText(desc.text);
        // Keeps Qt from reading a value that looks like markup as rich text.
        if (desc.kind == ControlKind::String) label->setTextFormat(Qt::PlainText);
        if (desc.flags & ControlFlag::Center) label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        place();
    }
    // A bound String is refreshed on each call. A Prompt looks for its buddy only until it has
    // one, and the search needs the widgets of the later controls to exist already.
    void display() override {
        if (desc.kind == ControlKind::String && desc.use.bound()) {
            label->setText(shownValue(desc));
            return;
        }
        if (desc.kind == ControlKind::Prompt && !label->buddy()) {
            // The mnemonic focuses the control that follows the prompt in the table.
            auto& order = win.order;
            // The search starts at the prompt itself, hence the test against this below. If the
            // number is not in the order, the loop does not run and the prompt gets no buddy.
            auto it = std::find(order.begin(), order.end(), desc.number);
            for (; it != order.end(); ++it) {
                Control* c = win.control(*it);
                // Only controls reached with Tab qualify. An Entry with the Skip flag has
                // ClickFocus, which lacks the TabFocus bit, so the search moves on to the next
                // control.
                if (c && c != this && c->focusWidget() &&
                    (c->focusWidget()->focusPolicy() & Qt::TabFocus)) {
                    label->setBuddy(c->focusWidget());
                    break;
                }
            }
            // Without a control to focus the '&' would show as it is.
            if (!label->buddy()) label->setText(withoutMnemonic(desc.text));
        }
    }
    QString shownText() const override {
        // Only a Prompt treats '&' as a mnemonic mark; in other labels it is part of the text and
        // is kept.
        return desc.kind == ControlKind::Prompt ? withoutMnemonic(label->text()) : label->text();
    }
    void setCaption(const QString& text) override {
        desc.text = text;
        label->setText(text);
    }
};

// A one-line field. The line edit's modified flag marks input not yet posted: typing sets it, and
// display(), setCaption() and both commit paths clear it, so text set by the program posts no
// accepted event.
class Entry : public Control {
public:
    using Control::Control;
    QLineEdit* edit = nullptr;
    void build() override {
        edit = new QLineEdit(canvas());
        widget = edit;
        tag(edit);
        // The picture's width wins over the variable's length for non-numeric values: with a width
        // of 10 and a length of 30, typing stops at 10. Numeric variables, and pictures of width
        // 0, fall through to the variable's length, if it has one.
        if (const int width = pictureWidth(desc.picture); width && !desc.use.numeric())
            edit->setMaxLength(width);
        else if (desc.use.textLength())
            edit->setMaxLength(desc.use.textLength());
        edit->setReadOnly(desc.flags & ControlFlag::ReadOnly);
        if (desc.flags & ControlFlag::Password) edit->setEchoMode(QLineEdit::Password);
        // The field can still be clicked but is left out of the Tab order.
        if (desc.flags & ControlFlag::Skip) edit->setFocusPolicy(Qt::ClickFocus);
        if (desc.flags & ControlFlag::Upper)
            QObject::connect(edit, &QLineEdit::textEdited, edit, [this](const QString& t) {
                // textEdited comes only from user input, so the setText() below does not call this
                // handler again. setText() does move the cursor to the end and clear the modified
                // flag, so both are put back; without the flag the input would never be posted.
                const QString upper = t.toUpper();
                if (upper == t) return;
                const int pos = edit->cursorPosition();
                edit->setText(upper);
                edit->setCursorPosition(pos);
                edit->setModified(true);
            });
        // Connected after the Upper handler, and Qt calls slots in the order of connection, so the
        // field is already in capitals when this event is posted on each edit.
        if (desc.flags & ControlFlag::Immediate)
            QObject::connect(edit, &QLineEdit::textEdited, edit,
                             [this] { post(EventCode::NewSelection); });
        QObject::connect(edit, &QLineEdit::editingFinished, edit, [this] {
            // editingFinished can come more than once for the same input, on Enter and again on
            // loss of focus; only the first finds the flag set. It is cleared before posting so
            // that a focus change caused by the event does not post again.
            if (!edit->isModified()) return;
            edit->setModified(false);
            postAccepted();
        });
        if (!desc.use.bound()) edit->setText(desc.text);
        place();
    }
    void display() override {
        if (!desc.use.bound()) return;
        edit->setText(shownValue(desc));
        edit->setModified(false);
    }
    QString snapshot() const override { return edit->text(); }
    // Does the work of editingFinished for input that is still being typed when the caller needs
    // it posted.
    void commitPending() override {
        if (!edit->isModified()) return;
        edit->setModified(false);
        postAccepted();
    }
    // A read-only field counts as accepted without writing anything; otherwise false means the
    // picture rejected the text.
    bool apply(const QString& text) override {
        if (desc.flags & ControlFlag::ReadOnly) return true;
        return writeValue(desc, text);
    }
    bool validates() const override { return !(desc.flags & ControlFlag::ReadOnly); }
    bool requiredBlank() const override {
        // A field holding only spaces counts as blank.
        return (desc.flags & ControlFlag::Required) && edit->text().trimmed().isEmpty();
    }
    QString shownText() const override { return edit->text(); }
    void setCaption(const QString& text) override {
        edit->setText(text);
        edit->setModified(false);
    }
};

// Memo text: CR LF in the variable, plain new lines in the widget.
class Text : public Control {
public:
    using Control::Control;
    QPlainTextEdit* edit = nullptr;
    QObject* watch = nullptr;
    ~Text() override { delete watch; }
    // QPlainTextEdit has no editingFinished signal, so this filter posts the accepted event when
    // the focus leaves with changes pending. It returns false so that the widget still handles the
    // event itself.
    struct FocusOut : QObject {
        Text* t;
        explicit FocusOut(Text* x) : t(x) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::FocusOut && t->edit->document()->isModified()) {
                t->edit->document()->setModified(false);
                t->postAccepted();
            }
            return false;
        }
    };
    void build() override {
        edit = new QPlainTextEdit(canvas());
        widget = edit;
        tag(edit);
        edit->setReadOnly(desc.flags & ControlFlag::ReadOnly);
        edit->setTabChangesFocus(true);
        watch = new FocusOut(this);
        watch->setParent(edit);
        edit->installEventFilter(watch);
        edit->setVerticalScrollBarPolicy(
            (desc.flags & ControlFlag::VScroll) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAsNeeded);
        if (desc.maxLength > 0)
            QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [this] {
                // Cuts typed or pasted text back to the limit. setPlainText() fires textChanged
                // again, but that nested call finds the length within the limit and returns. It
                // also resets the cursor, so the position is saved first and capped: with a limit
                // of 5, "abcdef" and the cursor at 6 become "abcde" and 5.
                const QString t = edit->toPlainText();
                if (t.size() <= desc.maxLength) return;
                beep();
                QTextCursor c = edit->textCursor();
                const int pos = std::min<int>(c.position(), desc.maxLength);
                edit->setPlainText(t.left(desc.maxLength));
                c = edit->textCursor();
                c.setPosition(pos);
                edit->setTextCursor(c);
            });
        place();
    }
    void display() override {
        if (!desc.use.bound()) return;
        QString t = toText(desc.use.get());
        // Trailing spaces are dropped for display, so the cursor can reach the real end of the
        // text.
        while (t.endsWith(' '))
            t.chop(1);
        t.replace("\r\n", "\n");
        edit->setPlainText(t);
        edit->document()->setModified(false);
    }
    QString snapshot() const override { return edit->toPlainText(); }
    void commitPending() override {
        if (!edit->document()->isModified()) return;
        edit->document()->setModified(false);
        postAccepted();
    }
    // Reverses the line-end change made in display(). It expects the plain new lines that
    // snapshot() gives; text that already had CR LF would end up with two CRs. Unbound and
    // read-only texts report success and write nothing.
    bool apply(const QString& text) override {
        if (!desc.use.bound() || (desc.flags & ControlFlag::ReadOnly)) return true;
        QString t = text;
        t.replace("\n", "\r\n");
        desc.use.set(t);
        return true;
    }
    bool validates() const override { return !(desc.flags & ControlFlag::ReadOnly); }
    QString shownText() const override { return edit->toPlainText(); }
    void setCaption(const QString& text) override { edit->setPlainText(text); }
};

} // namespace

std::unique_ptr<Control> makeTextControl(WindowImpl& w, const ControlDesc& d) {
    switch (d.kind) {
    case ControlKind::Entry:
        return std::make_unique<Entry>(w, d);
    case ControlKind::Text:
        return std::make_unique<Text>(w, d);
    // Any other kind sent here becomes a Label, Prompt and String among them.
    default:
        return std::make_unique<Label>(w, d);
    }
}

} // namespace vel::detail
