// Spin boxes and drop-down lists and combos.
#include "runtime/window/impl/controls_p.h"

#include "runtime/window/picture_format.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTreeView>

namespace vel::detail {
namespace {

// A spin box over any picture: the value is a number, the text is what the picture shows.
class PictureSpin : public QAbstractSpinBox {
public:
    // The control is kept as a plain pointer and its desc is read at each use, so later changes to
    // the picture, limits or step take effect without telling the spin box.
    PictureSpin(Control* c, QWidget* parent) : QAbstractSpinBox(parent), c_(c) {}
    // The number behind the text. Typing changes only the text, so the two can differ until
    // stepBy() parses it or Spin::apply() stores it.
    qint64 value = 0;
    std::function<void()> stepped;
    void showValue() { lineEdit()->setText(formatPicture(c_->desc.picture, Value(value))); }
    void stepBy(int steps) override {
        // Start from what the user typed, when the picture accepts it.
        if (auto v = parsePicture(c_->desc.picture, text(), true)) value = toInteger(*v);
        // With limits 1 to 10, step 4 and value 9, one step up gives 13 and is cut to 10.
        // std::clamp needs low <= high, which Spin::build() and setRange() see to.
        value = std::clamp(value + steps * c_->desc.step, c_->desc.low, c_->desc.high);
        showValue();
        // setText() has just cleared the modified flag. Setting it again makes a step count as an
        // edit, to be reported when editing finishes or in commitPending().
        lineEdit()->setModified(true);
        if (stepped) stepped();
    }
    StepEnabled stepEnabled() const override {
        StepEnabled e = StepNone;
        if (value > c_->desc.low) e |= StepDownEnabled;
        if (value < c_->desc.high) e |= StepUpEnabled;
        return e;
    }
    // Any text may stand while the user types; the picture and the limits are tested later, in
    // Spin::apply().
    QValidator::State validate(QString&, int&) const override { return QValidator::Acceptable; }
    void fixup(QString&) const override {}
    // lineEdit() is protected in QAbstractSpinBox, so Spin reaches the edit field through this.
    QLineEdit* edit() const { return lineEdit(); }

private:
    Control* c_;
};

// The edit field's modified flag says whether there is an edit still to report. Typing and
// stepping set it; the editingFinished handler and commitPending() clear it before they post, so
// whichever comes first reports the edit and the other does nothing. The bound variable is written
// in apply() alone.
class Spin : public Control {
public:
    using Control::Control;
    PictureSpin* spin = nullptr;
    void build() override {
        if (desc.high < desc.low) std::swap(desc.low, desc.high);
        // A zero step would leave the arrows without effect and a negative one would turn them
        // round.
        if (desc.step <= 0) desc.step = 1;
        spin = new PictureSpin(this, canvas());
        widget = spin;
        tag(spin);
        spin->stepped = [this] { post(EventCode::NewSelection); };
        spin->setKeyboardTracking(false);
        // editingFinished comes on Enter and again when the focus leaves, hence the test of the
        // flag.
        QObject::connect(spin, &QAbstractSpinBox::editingFinished, spin, [this] {
            if (!spin->edit()->isModified()) return;
            spin->edit()->setModified(false);
            postAccepted();
        });
        place();
    }
    // A value from the variable is shown even outside the limits, and is not an edit, so the flag
    // ends up cleared.
    void display() override {
        if (!desc.use.bound()) return;
        spin->value = toInteger(desc.use.get());
        spin->showValue();
        spin->edit()->setModified(false);
    }
    QString snapshot() const override { return spin->text(); }
    void commitPending() override {
        if (!spin->edit()->isModified()) return;
        spin->edit()->setModified(false);
        postAccepted();
    }
    bool apply(const QString& text) override {
        // As writeValue: a text that still shows the variable leaves it as it is.
        if (desc.use.bound() && text == formatPicture(desc.picture, desc.use.get())) return true;
        auto v = parsePicture(desc.picture, text, true);
        if (!v) return false;
        // A number outside the limits is refused here, not clamped as in stepBy(): with limits 1
        // to 10, "12" returns false and leaves both the stored number and the variable alone.
        const qint64 n = toInteger(*v);
        if (n < desc.low || n > desc.high) return false;
        spin->value = n;
        if (desc.use.bound()) desc.use.set(Value(n));
        return true;
    }
    bool validates() const override { return true; }
    QString shownText() const override { return spin->text(); }
    void setCaption(const QString& text) override { spin->edit()->setText(text); }
    // The limits may come in either order: setRange(10, 1, 0) gives 1 to 10 with step 1, and a
    // stored 15 becomes 10.
    void setRange(qint64 low, qint64 high, qint64 step) override {
        desc.low = std::min(low, high);
        desc.high = std::max(low, high);
        desc.step = step > 0 ? step : 1;
        spin->value = std::clamp(spin->value, desc.low, desc.high);
    }
};

class Drop : public Control {
public:
    using Control::Control;
    QComboBox* combo = nullptr;
    bool editable() const { return desc.kind == ControlKind::DropCombo; }
    void build() override {
        combo = new QComboBox(canvas());
        widget = combo;
        tag(combo);
        combo->setEditable(editable());
        // Otherwise Enter in an editable combo would add the typed text to the list.
        combo->setInsertPolicy(QComboBox::NoInsert);
        if (desc.lines > 0) combo->setMaxVisibleItems(desc.lines);
        if (!desc.items.isEmpty()) combo->addItems(desc.items.split('|'));
        // Adding items to an empty combo selects the first one; -1 leaves nothing chosen until a
        // value is displayed.
        combo->setCurrentIndex(-1);
        // activated comes from a user's choice, not from setCurrentIndex(), so display() and
        // selectRow() post nothing. Clearing the flag keeps editingFinished from reporting the
        // same choice again.
        QObject::connect(combo, &QComboBox::activated, combo, [this] {
            if (combo->lineEdit()) combo->lineEdit()->setModified(false);
            postAccepted();
        });
        if (QLineEdit* e = combo->lineEdit()) {
            tag(e);
            if (const int width = pictureWidth(desc.picture); width && !desc.use.numeric())
                e->setMaxLength(width);
            if (desc.flags & ControlFlag::Upper)
                QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
                    // setText() moves the cursor to the end and clears the modified flag, so both
                    // are put back. It does not emit textEdited, so this handler is not entered
                    // again.
                    if (t == t.toUpper()) return;
                    const int pos = e->cursorPosition();
                    e->setText(t.toUpper());
                    e->setCursorPosition(pos);
                    e->setModified(true);
                });
            QObject::connect(e, &QLineEdit::editingFinished, e, [this, e] {
                if (!e->isModified()) return;
                e->setModified(false);
                postAccepted();
            });
        }
        // A FORMAT gives the dropped list its column: width and caption ("hh:mm").
        if (!desc.format.isEmpty()) {
            const auto cols = parseListFormat(desc.format);
            auto* tree = new QTreeView;
            tree->setRootIsDecorated(false);
            tree->setUniformRowHeights(true);
            tree->setItemsExpandable(false);
            combo->setView(tree);
            if (!cols.empty()) {
                // Only the first column of the format is used. The header needs a model that can
                // hold its label, hence the cast.
                if (auto* model = qobject_cast<QStandardItemModel*>(combo->model()))
                    model->setHorizontalHeaderLabels({cols[0].heading});
                tree->header()->setVisible(!cols[0].heading.isEmpty());
                if (win.du && cols[0].width) tree->setMinimumWidth(win.du->x(cols[0].width));
            }
        }
        place();
        if (desc.at.h && win.du) {
            // The height in a description counts the dropped list; the closed box is one line.
            widget->resize(widget->width(), combo->sizeHint().height());
        }
    }
    // Control::place() applies the described height, so the one-line height is set again after it.
    // The test allows a call before build().
    void place() override {
        Control::place();
        if (combo) combo->resize(combo->width(), combo->sizeHint().height());
    }
    void display() override {
        if (!desc.use.bound()) return;
        const QString shown = shownValue(desc);
        // The match ignores case and outer blanks, so "RED  " finds "Red"; no match gives -1.
        const int i = combo->findText(shown.trimmed(), Qt::MatchFixedString);
        if (editable()) {
            // The order matters: choosing an item replaces the edit text, so the variable's own
            // text is put in afterwards, whether or not it is in the list.
            combo->setCurrentIndex(i);
            combo->setEditText(shown);
            combo->lineEdit()->setModified(false);
        } else {
            combo->setCurrentIndex(i);
        }
    }
    QString snapshot() const override { return combo->currentText(); }
    void commitPending() override {
        QLineEdit* e = combo->lineEdit();
        if (!e || !e->isModified()) return;
        e->setModified(false);
        postAccepted();
    }
    bool apply(const QString& text) override { return writeValue(desc, text); }
    bool validates() const override { return editable(); }
    bool requiredBlank() const override {
        return (desc.flags & ControlFlag::Required) && combo->currentText().trimmed().isEmpty();
    }
    QString shownText() const override { return combo->currentText(); }
    void setCaption(const QString& text) override {
        if (editable())
            combo->setEditText(text);
        else
            combo->setCurrentIndex(combo->findText(text));
    }
    // Rows count from 1, and Qt's -1 for no selection becomes 0.
    int choice() const override { return combo->currentIndex() + 1; }
    bool userChoose(int row) override {
        if (row < 1 || row > combo->count()) return false;
        combo->setCurrentIndex(row - 1);
        // setCurrentIndex() does not emit activated, so it is emitted here to run the same handler
        // as a real choice.
        emit combo->activated(row - 1);
        return true;
    }
    void selectRow(int row) override { combo->setCurrentIndex(row - 1); }
    // The choice is kept by text, not by row: if "Green" moves from row 2 to row 1 it stays
    // chosen. In a plain list a text that is gone leaves nothing chosen.
    void setItems(const QStringList& items) override {
        const QString keep = combo->currentText();
        combo->clear();
        combo->addItems(items);
        if (editable())
            combo->setEditText(keep);
        else
            combo->setCurrentIndex(combo->findText(keep));
    }
    QStringList items() const override {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i);
        return out;
    }
};

} // namespace

std::unique_ptr<Control> makeChoiceControl(WindowImpl& w, const ControlDesc& d) {
    if (d.kind == ControlKind::Spin) return std::make_unique<Spin>(w, d);
    return std::make_unique<Drop>(w, d);
}

} // namespace vel::detail
