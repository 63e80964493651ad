// The menu bar with its menus, items and separators, and toolbars.
#include "runtime/window/impl/controls_p.h"

#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <algorithm>

namespace vel::detail {
namespace {

// One bar or menu entry: a submenu, a separator or an item. The action is what shows on screen,
// and for a submenu it is the menu's own menuAction(). It stays null when build() finds no top
// window, so the methods below test it first.
class MenuEntry : public Control {
public:
    using Control::Control;
    // The first bar action that comes after this control in the window's table.
    QAction* barSuccessor(QMenuBar* bar) const {
        // Bar actions come in display order, so the first one whose control stands at or after
        // this one in the table is the insertion point. With a table of 10, 20, 30 and a bar
        // holding 10 and 30, item 20 gets the action of 30.
        const auto& all = win.desc.controls;
        auto self = std::find_if(all.begin(), all.end(),
                                 [this](const ControlDesc& c) { return c.number == desc.number; });
        for (QAction* a : bar->actions()) {
            const int n = a->property("velControl").toInt();
            if (std::find_if(self, all.end(),
                             [n](const ControlDesc& c) { return c.number == n; }) != all.end())
                return a;
        }
        // A null result makes insertAction() append at the end of the bar.
        return nullptr;
    }
    QPointer<QAction> action;
    QPointer<QMenu> menu; // Menu kind only
    // Deleting a menu also deletes its menuAction(), so only the other kinds delete their action
    // here. If a parent menu went first and took its children along, the guarded pointers are
    // already null and nothing is deleted twice.
    ~MenuEntry() override {
        delete menu.data();
        if (action && desc.kind != ControlKind::Menu) delete action.data();
    }
    void build() override {
        QMenu* parent = win.menuFor(desc.parent);
        QMenuBar* bar = win.top ? win.top->menuBar() : nullptr;
        if (!bar) return;
        switch (desc.kind) {
        case ControlKind::Menu:
            menu = parent ? parent->addMenu(desc.text) : bar->addMenu(desc.text);
            action = menu->menuAction();
            // Hovering an entry sets the hint, and closing the menu clears it; otherwise the last
            // entry's hint would stay.
            QObject::connect(menu, &QMenu::aboutToHide, menu, [this] { win.showStatusHint({}); });
            break;
        case ControlKind::Separator:
            action = parent ? parent->addSeparator() : bar->addSeparator();
            break;
        default:
            if (parent) {
                action = parent->addAction(desc.text);
            } else {
                // Menus are built before the other controls: an item on the bar itself
                // takes its place among them by the order of the table.
                action = new QAction(desc.text, bar);
                bar->insertAction(barSuccessor(bar), action);
            }
            if (desc.flags & ControlFlag::Checked) {
                action->setCheckable(true);
                action->setChecked(true);
            }
            // On a checkable item Qt flips the mark before it emits triggered, so choice() already
            // gives the new state when the event is posted.
            QObject::connect(action, &QAction::triggered, action, [this] { postAccepted(); });
            break;
        }
        // Ties the action back to its table row; barSuccessor() reads this number.
        action->setProperty("velControl", desc.number);
        action->setStatusTip({});
        QObject::connect(action, &QAction::hovered, action,
                         [this] { win.showStatusHint(desc.status); });
        if (!desc.tip.isEmpty()) action->setToolTip(desc.tip);
    }
    void place() override {}
    void applyColors() override {}
    void applyFont() override {}
    void setTip(const QString& tip) override {
        desc.tip = tip;
        if (action) action->setToolTip(tip);
    }
    void setVisibleState(bool visible) override {
        if (action) action->setVisible(visible);
    }
    void setEnabledState(bool enabled) override {
        if (action) action->setEnabled(enabled);
    }
    QString shownText() const override {
        return action ? withoutMnemonic(action->text()) : QString();
    }
    void setCaption(const QString& text) override {
        desc.text = text;
        if (action) action->setText(text);
    }
    void setChecked(bool on) override {
        if (!action) return;
        // A mark shows only on a checkable action, so items built without the Checked flag become
        // checkable on first use, and remain so when the mark is cleared.
        action->setCheckable(true);
        action->setChecked(on);
    }
    int choice() const override { return action && action->isChecked() ? 1 : 0; }
    // Takes the same path as a real click: trigger() emits triggered, which posts the accepted
    // event. Menus and separators report false.
    bool userClick() override {
        if (!action || desc.kind != ControlKind::Item) return false;
        action->trigger();
        return true;
    }
    bool onScreen() const override { return action && action->isVisible(); }
    bool usable() const override { return action && action->isEnabled(); }
};

// A fixed strip at the top of the window. The QToolBar holds a single plain widget, inner, which
// toolbarCanvas() hands out as the canvas for the controls that name this toolbar as parent.
class Toolbar : public Control {
public:
    using Control::Control;
    QPointer<QToolBar> bar;
    QWidget* inner = nullptr;
    std::optional<DialogUnits> own; // when the toolbar names a font of its own
    void build() override {
        // Either half of the font may be missing and then comes from the window: a toolbar that
        // gives only a size keeps the window's font name.
        if (!desc.font.isEmpty() || desc.fontSize)
            own.emplace(windowFont(desc.font.isEmpty() ? win.desc.font : desc.font,
                                   desc.fontSize ? desc.fontSize : win.desc.fontSize));
        if (!win.top) return;
        bar = new QToolBar(win.top);
        bar->setMovable(false);
        bar->setFloatable(false);
        bar->setContextMenuPolicy(Qt::PreventContextMenu);
        win.top->addToolBar(Qt::TopToolBarArea, bar);
        inner = new QWidget;
        tag(inner);
        // The strip itself is measured in the window's units even when own is set; own is what
        // unitsFor() returns for the toolbar's children.
        if (win.du) inner->setFixedSize(win.du->size(desc.at.w, desc.at.h));
        bar->addWidget(inner);
        widget = bar;
    }
    void place() override {
        if (inner && win.du) inner->setFixedSize(win.du->size(desc.at.w, desc.at.h));
    }
};

} // namespace

// Null means the entry goes straight on the bar: parent is 0, is not a menu entry, or is an entry
// without a menu, such as an item.
QMenu* WindowImpl::menuFor(int parent) {
    if (!parent) return nullptr;
    auto* m = dynamic_cast<MenuEntry*>(control(parent));
    return m ? m->menu.data() : nullptr;
}

// Falls back to the window's canvas when parent is not a toolbar or its strip was not built.
QWidget* WindowImpl::toolbarCanvas(int parent) {
    auto* t = dynamic_cast<Toolbar*>(control(parent));
    return t && t->inner ? t->inner : canvas;
}

// The reference points into the toolbar or the window, so it must not outlive them. The fallback
// dereferences du, which must be set by then.
const DialogUnits& WindowImpl::unitsFor(int parent) const {
    if (parent)
        if (auto* t = dynamic_cast<Toolbar*>(control(parent)); t && t->own) return *t->own;
    return *du;
}

QToolBar* WindowImpl::toolbarOf(int parent) {
    auto* t = dynamic_cast<Toolbar*>(control(parent));
    return t ? t->bar.data() : nullptr;
}

std::unique_ptr<Control> makeMenuControl(WindowImpl& w, const ControlDesc& d) {
    if (d.kind == ControlKind::Toolbar) return std::make_unique<Toolbar>(w, d);
    return std::make_unique<MenuEntry>(w, d);
}

} // namespace vel::detail
