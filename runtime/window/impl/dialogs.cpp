/*
 * Keeps a list of open dialogs so that they can all be dismissed together, and works out where a
 * box goes on the screen. The list holds guarded pointers and owns nothing: a destroyed dialog
 * turns null and is dropped at the next trackDialog(). For placement, placeOverOwner() gathers the
 * owner's frame, the area from keepVisible() and the usable screen, and placeBox() does the
 * arithmetic on plain rectangles.
 */
#include "runtime/window/impl/dialogs_p.h"

#include "runtime/window/impl/window_impl_p.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>

namespace vel::detail {
namespace {
std::vector<QPointer<QWidget>>& open() {
    static std::vector<QPointer<QWidget>> all;
    return all;
}
} // namespace

void trackDialog(QWidget* d) {
    auto& all = open();
    std::erase_if(all, [](const QPointer<QWidget>& p) { return p.isNull(); });
    all.emplace_back(d);
}

void dismissDialogs() {
    auto all = open(); // dismissing may open nothing new, but keep a copy to iterate
    for (auto& p : all) {
        // Dismissing one dialog may destroy another in the list, so each pointer is tested just
        // before use.
        if (!p) continue;
        if (auto* d = qobject_cast<QDialog*>(p.data()))
            d->reject();
        else
            p->close();
    }
}

QWidget* parentForDialogs() {
    WindowImpl* w = WindowImpl::currentSlot();
    return WindowImpl::alive(w) ? w->top.data() : nullptr;
}

QPoint placeBox(QSize box, QRect owner, QRect keep, QRect screen) {
    const QRect around = owner.isEmpty() ? screen : owner;
    QRect r(QPoint(0, 0), box);
    r.moveCenter(around.center());
    auto onScreen = [&](QRect x) {
        // QRect::right() is the last pixel inside, hence the + 1: on a screen from 0 to 1919, a
        // box 400 wide starts at 1520 at most. The outer max wins for a box wider than the screen,
        // so its left edge stays visible.
        x.moveLeft(std::max(screen.left(), std::min(x.left(), screen.right() + 1 - x.width())));
        x.moveTop(std::max(screen.top(), std::min(x.top(), screen.bottom() + 1 - x.height())));
        return x;
    };
    r = onScreen(r);
    if (keep.isEmpty() || !r.intersects(keep)) return r.topLeft();
    const int gap = 4;
    QRect below = r, above = r;
    // With keep covering rows 300 to 319, the box below starts at 324 and the one above ends at
    // 295, leaving four rows free either way.
    below.moveTop(keep.bottom() + 1 + gap);
    above.moveBottom(keep.top() - 1 - gap);
    if (below.bottom() <= screen.bottom()) return onScreen(below).topLeft();
    if (above.top() >= screen.top()) return onScreen(above).topLeft();
    // Neither fits whole: the side with more room, as far as the screen allows.
    const bool down = screen.bottom() - keep.bottom() >= keep.top() - screen.top();
    return onScreen(down ? below : above).topLeft();
}

QRect keepVisible(QWidget* owner) {
    QWidget* f = QApplication::focusWidget();
    // Focus in some other window says nothing about this owner, so nothing is kept clear.
    if (!owner || !f || f->window() != owner->window()) return {};
    if (auto* view = qobject_cast<QAbstractItemView*>(f)) {
        const QModelIndex i = view->currentIndex();
        if (!i.isValid()) return {};
        QRect row = view->visualRect(i);
        // visualRect() covers one cell; the whole row is wanted. Clipping to the viewport then
        // leaves nothing for a row scrolled out of view.
        row.setLeft(0);
        row.setRight(view->viewport()->width() - 1);
        row &= view->viewport()->rect();
        if (row.isEmpty()) return {};
        return QRect(view->viewport()->mapToGlobal(row.topLeft()), row.size());
    }
    if (qobject_cast<QLineEdit*>(f)) return QRect(f->mapToGlobal(QPoint(0, 0)), f->size());
    return {};
}

void placeOverOwner(QWidget* box, QWidget* owner) {
    QScreen* s = owner ? owner->screen() : box->screen();
    if (!s) return;
    const QRect ownerRect = owner ? owner->frameGeometry() : QRect();
    box->move(placeBox(box->frameGeometry().size(), ownerRect, keepVisible(owner),
                       s->availableGeometry()));
}

} // namespace vel::detail
