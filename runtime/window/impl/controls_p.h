// controls_p.h: the factories of each family of controls.
#pragma once

#include "runtime/window/impl/window_impl_p.h"

namespace vel::detail {

std::unique_ptr<Control> makeTextControl(WindowImpl& w, const ControlDesc& d);   // Prompt..Text
std::unique_ptr<Control> makeButtonControl(WindowImpl& w, const ControlDesc& d); // Button..Radio
std::unique_ptr<Control> makeChoiceControl(WindowImpl& w, const ControlDesc& d); // Spin, drops
std::unique_ptr<Control> makeListControl(WindowImpl& w, const ControlDesc& d);   // List, PageList
std::unique_ptr<Control> makeLayoutControl(WindowImpl& w, const ControlDesc& d); // Sheet..Progress
std::unique_ptr<Control> makeMenuControl(WindowImpl& w, const ControlDesc& d);   // menus, toolbar

// Text that the picture shows for the control's variable (empty when unbound).
QString shownValue(const ControlDesc& d);
// Writes text into the control's variable through its picture; false when rejected.
bool writeValue(const ControlDesc& d, const QString& text);
QString withoutMnemonic(QString text);

} // namespace vel::detail
