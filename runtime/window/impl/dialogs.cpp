#include "runtime/window/impl/dialogs_p.h"

#include "runtime/window/impl/window_impl_p.h"

#include <QDialog>
#include <QMenu>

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

} // namespace vel::detail
