// Popup menus at the pointer, awaited.
#include "runtime/window/popup.h"

#include "runtime/window/impl/dialogs_p.h"
#include "runtime/window/impl/scheduler_p.h"
#include "runtime/window/impl/window_impl_p.h"

#include <QCursor>
#include <QMenu>

namespace vel {
namespace {
PopupResponder responder;
}

void setPopupResponder(PopupResponder r) {
    responder = std::move(r);
}

QCoro::Task<int> Popup(QString items) {
    // Kept because other procedures may change the current window while the menu is awaited.
    detail::WindowImpl* was = detail::WindowImpl::currentSlot();
    int chosen = 0;
    if (responder) {
        chosen = responder(items);
        co_await detail::NextTurn{};
    } else {
        QPointer<QMenu> menu = new QMenu(detail::parentForDialogs());
        // Counts greyed items but not separators, so in "&Insert|-|~&Select" Insert is 1 and
        // Select is 2. The number travels in the action's data.
        int number = 0;
        for (QString item : items.split('|')) {
            if (item == "-") {
                menu->addSeparator();
                continue;
            }
            const bool grey = item.startsWith('~');
            if (grey) item.remove(0, 1);
            QAction* a = menu->addAction(item);
            a->setEnabled(!grey);
            a->setData(++number);
        }
        detail::trackDialog(menu);
        detail::Trigger done;
        // Without a triggered action, chosen keeps its 0, the answer for a dismissed menu.
        QObject::connect(menu, &QMenu::triggered, menu,
                         [&chosen](QAction* a) { chosen = a->data().toInt(); });
        QObject::connect(menu, &QMenu::aboutToHide, menu, [&done] { done.fire(); });
        // popup() returns at once, where exec() would run a nested loop; the coroutine waits on
        // done instead.
        menu->popup(QCursor::pos());
        co_await done;
        if (menu) menu->deleteLater();
    }
    // A window that ended during the wait must not become current again, so the slot is then
    // cleared.
    detail::WindowImpl::currentSlot() = detail::WindowImpl::alive(was) ? was : nullptr;
    co_return chosen;
}

} // namespace vel
