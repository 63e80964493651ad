// What every control shares: geometry, colours, fonts, visibility, tagging and posting.
#include "runtime/window/impl/window_impl_p.h"

#include <QWidget>

#include <algorithm>

namespace vel::detail {

Control::~Control() {
    if (!widget) return;
    // A dying widget still emits (current row, current tab): nobody must hear it, this
    // control is half destroyed already.
    widget->blockSignals(true);
    // Blocking the widget's signals does not silence its children, so each of them is blocked
    // separately before the deletion below.
    for (QObject* o : widget->findChildren<QObject*>())
        o->blockSignals(true);
    delete widget.data();
}

QWidget* Control::canvas() const {
    return win.canvas;
}

void Control::tag(QWidget* w) const {
    // The number on the widget lets code that holds only the widget find the control it belongs
    // to.
    w->setProperty("velControl", desc.number);
}

void Control::post(EventCode code, int value, std::optional<QString> snap) {
    // The key is left at 0 here. The snapshot, if there is one, travels with the event in the
    // queue.
    win.post({{code, desc.number, 0, value}, std::move(snap)});
}

QString Control::shownText() const {
    return desc.text;
}

void Control::setCaption(const QString& text) {
    desc.text = text;
}

void Control::setVisibleState(bool visible) {
    if (widget) widget->setVisible(visible);
}

void Control::setEnabledState(bool enabled) {
    if (widget) widget->setEnabled(enabled);
}

// A described size of 0 takes the widget's own size hint. For the kinds that must not clip, the
// width is a minimum: 40 pixels described and 55 needed give 55. Without a widget or measured
// units the result is an empty rectangle.
QRect Control::describedRect() const {
    if (!widget || !win.du) return {};
    const DialogUnits& du = win.unitsFor(desc.parent);
    QSize natural = widget->sizeHint();
    int w = desc.at.w ? du.x(desc.at.w) : natural.width();
    const int h = desc.at.h ? du.y(desc.at.h) : natural.height();
    // A caption never clips: a prompt, check box or radio grows to its text.
    if (desc.kind == ControlKind::Prompt || desc.kind == ControlKind::Check ||
        desc.kind == ControlKind::Radio)
        w = std::max(w, natural.width());
    return QRect(du.x(desc.at.x), du.y(desc.at.y), w, h);
}

bool Control::stretches() const {
    return desc.kind == ControlKind::List || desc.kind == ControlKind::PageList ||
           desc.kind == ControlKind::Text;
}

void Control::place() {
    if (!widget || !win.du) return;
    // The described rectangle is only the starting point; the window may adjust it before it is
    // applied.
    widget->setGeometry(win.anchored(*this, describedRect()));
}

void Control::applyColors() {
    if (!widget) return;
    QPalette p = widget->palette();
    // A colour that is not valid leaves its palette roles as they were.
    if (desc.fg.isValid()) {
        p.setColor(QPalette::WindowText, desc.fg);
        p.setColor(QPalette::Text, desc.fg);
        p.setColor(QPalette::ButtonText, desc.fg);
    }
    if (desc.bg.isValid()) {
        p.setColor(QPalette::Window, desc.bg);
        p.setColor(QPalette::Base, desc.bg);
        p.setColor(QPalette::Button, desc.bg);
        // A plain widget does not paint its own background unless told to, and the colour would
        // not show.
        widget->setAutoFillBackground(true);
    }
    widget->setPalette(p);
}

void Control::applyFont() {
    if (!widget) return;
    // With no font, size or bold asked for, the widget goes on inheriting its font.
    if (desc.font.isEmpty() && !desc.fontSize && !(desc.flags & ControlFlag::Bold)) return;
    // Bold alone builds on the window's font. Otherwise a missing family or size is taken from the
    // window's description.
    QFont f = desc.font.isEmpty() && !desc.fontSize
                  ? win.font
                  : windowFont(desc.font.isEmpty() ? win.desc.font : desc.font,
                               desc.fontSize ? desc.fontSize : win.desc.fontSize);
    if (desc.flags & ControlFlag::Bold) f.setBold(true);
    widget->setFont(f);
}

void Control::setTip(const QString& tip) {
    desc.tip = tip;
    if (widget) widget->setToolTip(tip);
}

} // namespace vel::detail
