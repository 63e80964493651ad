// popup.h: a popup menu at the pointer, awaited.
#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

namespace vel {

// items: "&Insert|&Change|&Delete|-|~&Select"; '-' is a separator (not counted), a leading
// '~' greys an item out. Returns the chosen item's number (1-based, separators not counted),
// 0 when dismissed. Tests answer popups through the message responder's sibling below.
QCoro::Task<int> Popup(QString items);

using PopupResponder = std::function<int(const QString& items)>;
void setPopupResponder(PopupResponder responder); // empty: real menus

} // namespace vel
