// dialogs_p.h: Qt dialogs the runtime has open (message boxes, print set-up, popups), so the
// close-down can dismiss them and no procedure stays suspended on one.
#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

namespace vel::detail {

void trackDialog(QWidget* dialog);
void dismissDialogs();       // rejects / closes every tracked dialog that is still open
QWidget* parentForDialogs(); // the current window's widget, nullptr when none

} // namespace vel::detail
