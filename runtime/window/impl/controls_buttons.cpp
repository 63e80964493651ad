// Buttons, check boxes, option groups with radio buttons, and clickable regions.
#include "runtime/window/impl/controls_p.h"

#include "runtime/window/help.h"
#include "runtime/window/icons.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace vel::detail {
namespace {

// Status text of a control under the pointer (toolbar buttons show theirs in zone 1).
class HoverStatus : public QObject {
public:
    // The filter is a child of the widget it watches and goes when the widget goes; it does not
    // own the control.
    HoverStatus(Control* c, QObject* parent) : QObject(parent), c_(c) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Enter) c_->win.showStatusHint(c_->desc.status);
        if (e->type() == QEvent::Leave) c_->win.showStatusHint({});
        // The event is only observed, so the widget still handles it.
        return false;
    }

private:
    Control* c_;
};

// One class serves push buttons and toolbar buttons. build() picks the widget, and the other
// methods use only the common base QAbstractButton.
class Button : public Control {
public:
    using Control::Control;
    QAbstractButton* button = nullptr;
    void build() override {
        QWidget* host = canvas();
        // The parent has to exist already for its kind to be seen; if it cannot be found, an
        // ordinary push button on the canvas is made.
        const bool onToolbar = desc.parent && win.control(desc.parent) &&
                               win.control(desc.parent)->desc.kind == ControlKind::Toolbar;
        if (onToolbar) {
            host = win.toolbarCanvas(desc.parent);
            auto* tb = new QToolButton(host);
            tb->setAutoRaise(true);
            tb->setFocusPolicy(Qt::NoFocus); // toolbar buttons leave the focus where it is
            tb->setToolButtonStyle(desc.text.isEmpty() ? Qt::ToolButtonIconOnly
                                                       : Qt::ToolButtonTextBesideIcon);
            button = tb;
        } else {
            auto* pb = new QPushButton(host);
            pb->setFlat(desc.flags & ControlFlag::Flat);
            // Qt makes push buttons in a dialog automatic defaults, so Enter would press whichever
            // has the focus. Turning that off leaves the choice to the Default flag.
            pb->setAutoDefault(false);
            pb->setDefault(desc.flags & ControlFlag::Default);
            button = pb;
        }
        // The base class works through widget, so it is set before place() is called.
        widget = button;
        tag(button);
        button->setText(desc.text);
        if (!desc.icon.isEmpty()) setIcon(desc.icon);
        // Focus by click only takes the button out of the Tab order.
        if (desc.flags & ControlFlag::Skip) button->setFocusPolicy(Qt::ClickFocus);
        button->installEventFilter(new HoverStatus(this, button));
        QObject::connect(button, &QAbstractButton::clicked, button, [this] {
            // A help button opens the help at the owner's keyword and posts no event, so the
            // window procedure does not see the press.
            if (desc.flags & ControlFlag::HelpButton)
                showHelp(win.owner->helpKeyword());
            else
                postAccepted();
        });
        place();
    }
    void setIcon(const QString& name) override {
        desc.icon = name;
        const QIcon icon = iconNamed(name);
        button->setIcon(icon);
        if (win.du && desc.at.w && desc.at.h) {
            const DialogUnits& du = win.unitsFor(desc.parent);
            // The icon is 4 pixels smaller than the described button each way, so 32 by 28 pixels
            // give an icon of 28 by 24. Without both sizes described, the style's own icon size
            // stays.
            button->setIconSize(QSize(du.x(desc.at.w), du.y(desc.at.h)) - QSize(4, 4));
        }
    }
    QString shownText() const override { return withoutMnemonic(button->text()); }
    bool userClick() override {
        // Going through click() takes the same path as the mouse, including the signal connected
        // in build().
        button->click();
        return true;
    }
    void setCaption(const QString& text) override {
        desc.text = text;
        button->setText(text);
    }
};

// Value of a check box: numbers 1 / 0, text variables the "on|off" texts of its value.
class Check : public Control {
public:
    using Control::Control;
    QCheckBox* box = nullptr;
    void build() override {
        box = new QCheckBox(desc.text, canvas());
        widget = box;
        tag(box);
        // clicked() is raised by the user or by click(), not by setChecked(), so display() can
        // update the box without posting an event.
        QObject::connect(box, &QCheckBox::clicked, box, [this] { postAccepted(); });
        place();
    }
    QString onText() const { return desc.value.section('|', 0, 0); }
    // For the value "Yes|No" the on text is "Yes" and the off text "No". Without a "|" the off
    // text is empty.
    QString offText() const { return desc.value.section('|', 1, 1); }
    void display() override {
        if (!desc.use.bound()) return;
        const Value v = desc.use.get();
        // Any number other than 0 checks the box. A text variable without on and off texts is read
        // as a number too.
        if (desc.use.numeric() || desc.value.isEmpty())
            box->setChecked(toInteger(v) != 0);
        else
            box->setChecked(toText(v).trimmed() == onText().trimmed());
    }
    QString snapshot() const override { return box->isChecked() ? "1" : "0"; }
    // Takes the form that snapshot() produces, "1" or "0", and writes it as a number or as one of
    // the two texts, by the same test as display().
    bool apply(const QString& s) override {
        if (!desc.use.bound()) return true;
        const bool on = s == "1";
        if (desc.use.numeric() || desc.value.isEmpty())
            desc.use.set(qint64(on ? 1 : 0));
        else
            desc.use.set(on ? onText() : offText());
        return true;
    }
    int choice() const override { return box->isChecked() ? 1 : 0; }
    bool userClick() override {
        box->click();
        return true;
    }
    void setChecked(bool on) override { box->setChecked(on); }
    QString shownText() const override { return withoutMnemonic(box->text()); }
    void setCaption(const QString& text) override { box->setText(text); }
};

class Radio;

// An option group takes the value of the radio chosen in it.
class Option : public Control {
public:
    using Control::Control;
    QGroupBox* frame = nullptr;
    QButtonGroup* group = nullptr;
    void build() override {
        frame = new QGroupBox(desc.text, canvas());
        if (desc.text.isEmpty()) frame->setFlat(true);
        widget = frame;
        tag(frame);
        // The button group belongs to the frame and is destroyed with it. It must exist before the
        // radios are built, because each adds itself to it.
        group = new QButtonGroup(frame);
        group->setExclusive(true);
        place();
        // The radios are siblings of the frame on the same canvas, not its children. The frame
        // goes to the bottom so that it does not cover them and take their clicks.
        frame->lower();
    }
    // The order matters, because a radio's place in this list is its number in choice(),
    // selectRow() and numeric groups. Those in the window's order come first, then the ones
    // created later.
    std::vector<Control*> radios() const {
        std::vector<Control*> out;
        for (int n : win.order)
            if (Control* c = win.control(n);
                c && c->desc.kind == ControlKind::Radio && c->desc.parent == desc.number)
                out.push_back(c);
        for (auto& [n, c] : win.controls) // created at run time, not yet in the order
            if (c->desc.kind == ControlKind::Radio && c->desc.parent == desc.number &&
                std::find(out.begin(), out.end(), c.get()) == out.end())
                out.push_back(c.get());
        return out;
    }
    static QString valueOf(const Control* r) {
        // A radio without a value of its own stands for its caption without the mnemonic mark:
        // "&Large" gives "Large".
        return r->desc.value.isEmpty() ? withoutMnemonic(r->desc.text) : r->desc.value;
    }
    void display() override;
    QString snapshot() const override;
    bool apply(const QString& s) override {
        if (!desc.use.bound()) return true;
        // The text from snapshot() is matched to a radio here. With "10" and "20" as values,
        // choosing the second stores 20; with the captions "Small" and "Large" and no values, it
        // stores the place, 2.
        if (desc.use.numeric() && desc.value.isEmpty()) {
            // Numeric groups hold the radio's place (1-based) unless radios carry values.
            const auto rs = radios();
            for (size_t i = 0; i < rs.size(); ++i)
                if (valueOf(rs[i]) == s) {
                    bool number = false;
                    const qint64 v = s.toLongLong(&number);
                    desc.use.set(number ? v : qint64(i + 1));
                    return true;
                }
            // If no radio has this value, the variable keeps what it had.
            return true;
        }
        desc.use.set(s);
        return true;
    }
    int choice() const override;
    void selectRow(int row) override;
    bool userChoose(int row) override;
    // Listed in the order of radios(), so item n belongs to choice n.
    QStringList items() const override {
        QStringList out;
        for (Control* r : radios())
            out << r->shownText();
        return out;
    }
};

class Radio : public Control {
public:
    using Control::Control;
    QRadioButton* radio = nullptr;
    void build() override {
        radio = new QRadioButton(desc.text, canvas());
        widget = radio;
        tag(radio);
        // The group must have been built before its radios; a radio whose parent is not an option
        // group joins none.
        if (auto* opt = dynamic_cast<Option*>(win.control(desc.parent)))
            opt->group->addButton(radio);
        QObject::connect(radio, &QRadioButton::clicked, radio, [this] {
            // The radio's own event first; then the group takes the new value.
            postAccepted();
            // The group is looked up at the time of the click, so no pointer to it is kept that
            // could outlive it.
            if (Control* opt = win.control(desc.parent)) opt->postAccepted();
        });
        place();
    }
    QString shownText() const override { return withoutMnemonic(radio->text()); }
    void setCaption(const QString& text) override {
        desc.text = text;
        radio->setText(text);
    }
    int choice() const override { return radio->isChecked() ? 1 : 0; }
    bool userClick() override {
        radio->click();
        return true;
    }
    void setChecked(bool on) override { radio->setChecked(on); }
};

void Option::display() {
    if (!desc.use.bound()) return;
    const Value v = desc.use.get();
    const QString want = toText(v).trimmed();
    const auto rs = radios();
    // An exclusive group does not let its checked button be unchecked. Without this, a value that
    // matches no radio would leave the old choice showing.
    group->setExclusive(false);
    for (size_t i = 0; i < rs.size(); ++i) {
        auto* r = static_cast<Radio*>(rs[i]);
        bool on = valueOf(r).trimmed().compare(want, Qt::CaseInsensitive) == 0;
        // In a numeric group a radio without a value is matched by place alone: the variable 2
        // checks the second radio, whatever its caption says.
        if (desc.use.numeric() && r->desc.value.isEmpty()) on = toInteger(v) == qint64(i + 1);
        r->radio->setChecked(on);
    }
    group->setExclusive(true);
}

QString Option::snapshot() const {
    for (Control* r : radios())
        if (static_cast<Radio*>(r)->radio->isChecked()) return valueOf(r);
    // Empty when no radio is checked.
    return {};
}

int Option::choice() const {
    const auto rs = radios();
    for (size_t i = 0; i < rs.size(); ++i)
        if (static_cast<Radio*>(rs[i])->radio->isChecked()) return int(i + 1);
    // Places count from 1, so 0 is free to mean that nothing is chosen.
    return 0;
}

bool Option::userChoose(int row) {
    const auto rs = radios();
    if (row < 1 || row > int(rs.size())) return false;
    // The choice is made as a click, so it posts the radio's event and then the group's, unlike
    // selectRow().
    return rs[row - 1]->userClick();
}

void Option::selectRow(int row) {
    const auto rs = radios();
    if (row >= 1 && row <= int(rs.size()))
        static_cast<Radio*>(rs[row - 1])->radio->setChecked(true);
}

// A clickable area; framed or filled only when it has colours.
class RegionWidget : public QWidget {
public:
    RegionWidget(Control* c, QWidget* parent) : QWidget(parent), c_(c) {
        // Nothing is erased before painting, so what lies behind shows through wherever
        // paintEvent() draws nothing.
        setAttribute(Qt::WA_NoSystemBackground);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (c_->desc.bg.isValid()) p.fillRect(rect(), c_->desc.bg);
        if (c_->desc.fg.isValid()) {
            p.setPen(c_->desc.fg);
            // A one-pixel outline reaches one pixel beyond the rectangle's width and height. In a
            // region 100 pixels wide, the reduced width of 99 puts the right edge in column 99,
            // still inside.
            p.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        // The event is posted on the press, not on the release, and other buttons are ignored.
        if (e->button() == Qt::LeftButton) c_->postAccepted();
    }

private:
    Control* c_;
};

class Region : public Control {
public:
    using Control::Control;
    void build() override {
        widget = new RegionWidget(this, canvas());
        tag(widget);
        // The filter is installed only when there is a status text, so passing over other regions
        // leaves the current hint alone.
        if (!desc.status.isEmpty()) widget->installEventFilter(new HoverStatus(this, widget));
        place();
    }
    void applyColors() override {
        // The colours are not put in a palette as for other controls; paintEvent() reads them from
        // the description, so a repaint is enough.
        if (widget) widget->update();
    }
    bool userClick() override {
        // Posts directly, since a plain widget has no click() to go through.
        postAccepted();
        return true;
    }
};

} // namespace

std::unique_ptr<Control> makeButtonControl(WindowImpl& w, const ControlDesc& d) {
    switch (d.kind) {
    case ControlKind::Check:
        return std::make_unique<Check>(w, d);
    case ControlKind::Option:
        return std::make_unique<Option>(w, d);
    case ControlKind::Radio:
        return std::make_unique<Radio>(w, d);
    case ControlKind::Region:
        return std::make_unique<Region>(w, d);
    // makeControl() sends only five kinds here, so what remains for this branch is Button.
    default:
        return std::make_unique<Button>(w, d);
    }
}

} // namespace vel::detail
