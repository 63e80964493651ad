/*
 * Keeps one wait cursor on the application for as long as anybody needs it: scoped objects and the
 * program-wide code share a count, and only its steps from and to zero touch Qt's override cursor.
 */
#include "runtime/window/cursor.h"

#include <QApplication>

namespace vel {
namespace {
int waiting = 0;
// True while setCursor holds its single share of the count, so repeated Wait codes need just one
// Normal.
bool byCode = false;
} // namespace

WaitCursor::WaitCursor() {
    if (waiting++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
}
WaitCursor::~WaitCursor() {
    if (--waiting == 0) QApplication::restoreOverrideCursor();
}
bool waitCursorShown() {
    return waiting > 0;
}

void setCursor(int code) {
    // One program-wide cursor code; the scoped cursors count under it.
    if (code == CursorCode::Wait && !byCode) {
        byCode = true;
        if (waiting++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (code != CursorCode::Wait && byCode) {
        byCode = false;
        if (--waiting == 0) QApplication::restoreOverrideCursor();
    }
}

} // namespace vel
