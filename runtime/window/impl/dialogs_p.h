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

// Where a box of this size goes (its top-left, screen coordinates): centred on the window that
// asked (`owner`), unless that hides `keep`, the row or field the question is about; then
// just below `keep`, else just above it, whichever lies wholly on the screen, else the one
// with more room. Always within `screen` as far as the box fits. An empty `owner` means the
// screen's centre.
QPoint placeBox(QSize box, QRect owner, QRect keep, QRect screen);

// What a box shown over `owner` must leave visible: the highlighted row of the focused list,
// or the focused one-line field (screen coordinates); empty when there is none.
QRect keepVisible(QWidget* owner);

// Moves a shown box by placeBox().
void placeOverOwner(QWidget* box, QWidget* owner);

} // namespace vel::detail
