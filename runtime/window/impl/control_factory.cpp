/*
 * Chooses the builder for a control from its kind and converts between bound variables and the
 * text that shows them. shownValue() formats a variable through its picture, and writeValue()
 * parses text back the same way, calling shownValue() first to see whether anything changed. Both
 * accept a control with no variable.
 */
#include "runtime/window/impl/controls_p.h"

#include "runtime/window/picture_format.h"

namespace vel::detail {

std::unique_ptr<Control> makeControl(WindowImpl& w, const ControlDesc& d) {
    switch (d.kind) {
    case ControlKind::Prompt:
    case ControlKind::String:
    case ControlKind::Entry:
    case ControlKind::Text:
        return makeTextControl(w, d);
    case ControlKind::Button:
    case ControlKind::Check:
    case ControlKind::Option:
    case ControlKind::Radio:
    case ControlKind::Region:
        return makeButtonControl(w, d);
    case ControlKind::Spin:
    case ControlKind::DropList:
    case ControlKind::DropCombo:
        return makeChoiceControl(w, d);
    case ControlKind::List:
    case ControlKind::PageList:
        return makeListControl(w, d);
    case ControlKind::Sheet:
    case ControlKind::Tab:
    case ControlKind::Group:
    case ControlKind::Box:
    case ControlKind::Line:
    case ControlKind::Image:
    case ControlKind::Progress:
        return makeLayoutControl(w, d);
    case ControlKind::Menu:
    case ControlKind::Item:
    case ControlKind::Separator:
    case ControlKind::Toolbar:
        return makeMenuControl(w, d);
    }
    // Reached only by a kind outside the cases above. The switch has no default, so a compiler can
    // warn when a new kind is not handled.
    return makeTextControl(w, d);
}

QString shownValue(const ControlDesc& d) {
    if (!d.use.bound()) return {};
    return formatPicture(d.picture, d.use.get());
}

bool writeValue(const ControlDesc& d, const QString& text) {
    if (!d.use.bound()) return true;
    // Text that still shows the variable leaves it alone: a picture that drops
    // part of a number (the seconds of a time in T3) must not change it.
    if (d.use.numeric() && text == shownValue(d)) return true;
    auto v = parsePicture(d.picture, text, d.use.numeric());
    // Text that does not parse is refused before the variable is touched, so it keeps its old
    // value.
    if (!v) return false;
    d.use.set(*v);
    return true;
}

QString withoutMnemonic(QString text) {
    // A doubled "&" stands for a real one and is parked as a control character while single marks
    // are removed: "R&&D &List" becomes "R&D List".
    text.replace("&&", QChar(0x1));
    text.remove('&');
    text.replace(QChar(0x1), "&");
    return text;
}

} // namespace vel::detail
