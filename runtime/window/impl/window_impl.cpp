// The window's event queue, its first showing, status bar and keys.
#include "runtime/window/impl/window_impl_p.h"

#include "runtime/window/help.h"
#include "runtime/window/icons.h"
#include "runtime/window/impl/scheduler_p.h"
#include "runtime/window/procedure.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>

namespace vel::detail {
namespace {

int theLastKey = 0;

int combined(const QKeyEvent* e) {
    return QKeyCombination(e->modifiers() & ~Qt::KeypadModifier, Qt::Key(e->key())).toCombined();
}

WindowImpl* implOf(QObject* o) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w) return nullptr;
    auto* ww = dynamic_cast<WindowWidget*>(w->window());
    if (!ww || !WindowImpl::alive(ww->impl)) return nullptr;
    return ww->impl;
}

// One watcher for the whole program: the last key, alert keys, F1 and the focus.
class Watcher : public QObject {
public:
    Watcher() {
        qApp->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [](QWidget*, QWidget* now) {
            WindowImpl* w = implOf(now);
            if (!w) return;
            Control* c = w->controlOf(now);
            w->showStatusHint(c ? c->desc.status : QString());
            if (c && !w->validating) c->post(EventCode::Selected);
        });
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyRelease) seen_ = {};
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() == Qt::RightButton)
                setLastKey(MouseRight);
            else if (m->button() == Qt::LeftButton)
                setLastKey(e->type() == QEvent::MouseButtonDblClick ? MouseLeft2 : MouseLeft);
            return false;
        }
        // Under a real display a key press reaches the QWindow first and then, as the same
        // event, its widget: only widgets count, or the widget's turn is taken for a repeat.
        if (e->type() != QEvent::KeyPress || !o->isWidgetType()) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if (seen_.repeats(k, static_cast<QWidget*>(o))) return false;
        seen_ = {k, static_cast<QWidget*>(o), k->key(), k->modifiers()};
        setLastKey(combined(k));
        if (auto* menu = qobject_cast<QMenu*>(o)) return menuHelp(menu, k) || menuMnemonic(menu, k);
        WindowImpl* w = implOf(o);
        return w && w->handleKey(k, qobject_cast<QWidget*>(o));
    }

private:
    // A letter on an open menu of our windows: the items it marks that can be chosen. One
    // such item is chosen at once; several take the highlight in turn, the next after the
    // highlighted one first, and Enter chooses (greyed-out items never take a turn).
    static bool menuMnemonic(QMenu* menu, QKeyEvent* k) {
        if (k->modifiers() & ~(Qt::ShiftModifier | Qt::AltModifier | Qt::KeypadModifier))
            return false;
        if (k->text().size() != 1 || !k->text()[0].isLetterOrNumber()) return false;
        QWidget* from = menu;
        while (qobject_cast<QMenu*>(from) && from->parentWidget())
            from = from->parentWidget();
        if (!implOf(from)) return false;
        const QChar letter = k->text()[0].toUpper();
        std::vector<QAction*> marked, usable;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator() || !a->isVisible()) continue;
            const QKeySequence m = QKeySequence::mnemonic(a->text());
            if (m.isEmpty() || QChar(m[0].key()).toUpper() != letter) continue;
            marked.push_back(a);
            if (a->isEnabled()) usable.push_back(a);
        }
        if (marked.empty()) return false; // nothing of ours: the menu's own handling
        if (usable.empty()) return true;  // only greyed-out items: nothing happens
        if (usable.size() == 1) {
            menu->setActiveAction(usable.front());
            if (usable.front()->menu()) return false; // a submenu opens as Qt opens it
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(menu, &enter);
            return true;
        }
        auto at = std::find(usable.begin(), usable.end(), menu->activeAction());
        QAction* next = at == usable.end() || at + 1 == usable.end() ? usable.front() : *(at + 1);
        menu->setActiveAction(next);
        return true;
    }
    // F1 on an open menu: the menu's own keyword, else its window's.
    static bool menuHelp(QMenu* menu, QKeyEvent* k) {
        if (k->key() != Qt::Key_F1) return false;
        QWidget* from = menu;
        while (qobject_cast<QMenu*>(from) && from->parentWidget())
            from = from->parentWidget();
        WindowImpl* w = implOf(from);
        if (!w) return false;
        QString keyword = w->desc.help;
        for (auto& [n, c] : w->controls)
            if (c->desc.kind == ControlKind::Menu && w->menuFor(n) == menu &&
                !c->desc.help.isEmpty())
                keyword = c->desc.help;
        menu->close();
        showHelp(keyword);
        return true;
    }
    // The press last handled. An unaccepted press travels on to the receiver's parents as
    // the same event, and each delivery passes this filter again. A new press can sit at the
    // same address (a held Ctrl and then Return, both built on the stack), so the address
    // alone does not tell a delivery from a press: the key and the receiver's line do.
    struct Press {
        const QKeyEvent* event = nullptr;
        QPointer<QWidget> receiver;
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        bool repeats(const QKeyEvent* k, const QWidget* to) const {
            if (k != event || k->key() != key || k->modifiers() != modifiers || !receiver)
                return false;
            return to == receiver || to->isAncestorOf(receiver);
        }
    };
    Press seen_;
};

// A zone of the status bar: its width is the zone's, never its text's; a text too long for
// it ends in "..." (the whole text is its tool tip), so it never runs into the next zone.
class ZoneLabel : public QLabel {
public:
    ZoneLabel() {
        setFrameShape(QFrame::Panel);
        setFrameShadow(QFrame::Sunken);
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    QSize minimumSizeHint() const override {
        return {frameWidth() * 2 + 4, QLabel::minimumSizeHint().height()};
    }
    QSize sizeHint() const override { return {minimumSizeHint().width(), QLabel::sizeHint().height()}; }
    bool elided() const { return shownText() != text(); }
    void refreshTip() { setToolTip(elided() ? text() : QString()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        drawFrame(&p);
        const QRect r = contentsRect().adjusted(margin() + 2, 0, -(margin() + 2), 0);
        p.setPen(palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled,
                                 QPalette::WindowText));
        p.drawText(r, int(Qt::AlignLeft | Qt::AlignVCenter), shownText());
    }
    void resizeEvent(QResizeEvent* e) override {
        QLabel::resizeEvent(e);
        refreshTip();
    }
    void changeEvent(QEvent* e) override {
        QLabel::changeEvent(e);
        if (e->type() == QEvent::FontChange) refreshTip();
    }

private:
    QString shownText() const {
        const int room = contentsRect().width() - 2 * (margin() + 2);
        return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, room));
    }
};

void ensureWatcher() {
    static Watcher* watcher = nullptr;
    if (!watcher) watcher = new Watcher; // lives as long as the process
}

} // namespace

int lastKey() {
    return theLastKey;
}
void setLastKey(int key) {
    theLastKey = key;
}

std::vector<WindowImpl*>& WindowImpl::registry() {
    static std::vector<WindowImpl*> all;
    return all;
}
WindowImpl*& WindowImpl::currentSlot() {
    static WindowImpl* current = nullptr;
    return current;
}
int& WindowImpl::startingStack() {
    static int stack = 0;
    return stack;
}

bool WindowImpl::alive(WindowImpl* w) {
    if (!w) return false;
    auto& r = registry();
    return std::find(r.begin(), r.end(), w) != r.end();
}

WindowWidget::WindowWidget(WindowImpl* i, QWidget* parent)
    : QMainWindow(parent, Qt::Window), impl(i) {}

void WindowWidget::closeEvent(QCloseEvent* e) {
    e->ignore(); // the procedure decides; it closes by returning
    // What was typed into the field that still has the focus counts as typed: a form
    // compares it with the record it opened before it lets the change go.
    impl->commitFocused();
    impl->post({{EventCode::CloseWindow}, std::nullopt});
}

void WindowWidget::keyPressEvent(QKeyEvent* e) {
    const int k = e->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        if (impl->desc.flags & WindowFlag::EnterIsTab) {
            focusNextChild();
        } else {
            impl->pressDefault(false);
        }
        return;
    }
    if (k == Qt::Key_Escape) {
        impl->pressDefault(true);
        return;
    }
    QMainWindow::keyPressEvent(e);
}

void WindowWidget::changeEvent(QEvent* e) {
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) {
        if (impl->everActive) impl->post({{EventCode::GainFocus}, std::nullopt});
        impl->everActive = true;
    }
    QMainWindow::changeEvent(e);
}

WindowImpl::WindowImpl(Window* o, const WindowDesc& d) : owner(o), desc(d) {
    ensureWatcher();
    font = windowFont(desc.font, desc.fontSize);
    du.emplace(font);
    if (alive(currentSlot())) parent = currentSlot();
    stackSize = parent ? parent->stackSize : startingStack();
    top = new WindowWidget(this, parent ? parent->top.data() : nullptr);
    top->setAttribute(Qt::WA_DeleteOnClose, false);
    if (parent) top->setWindowModality(Qt::WindowModal);
    top->setFont(font);
    top->setWindowTitle(desc.title);
    if (!desc.icon.isEmpty()) top->setWindowIcon(iconNamed(desc.icon));
    if (!desc.name.isEmpty()) top->setObjectName(desc.name);
    connect(top, &QObject::destroyed, this, [this] { widgetsGone(); });

    canvas = new QWidget;
    const QSize size = du->size(desc.at.w, desc.at.h);
    if (desc.flags & WindowFlag::Scrollable) {
        auto* area = new QScrollArea;
        // The described size is the view's; the contents grow with the controls (addControl)
        // and fill the view when smaller. Without a frame, contents that fit never scroll.
        area->setFrameShape(QFrame::NoFrame);
        area->setWidget(canvas);
        area->setWidgetResizable(true);
        area->setMinimumSize(size); // the described size; larger contents scroll
        top->setCentralWidget(area);
    } else {
        if (desc.flags & WindowFlag::Resizable)
            canvas->setMinimumSize(size);
        else
            canvas->setFixedSize(size);
        top->setCentralWidget(canvas);
    }
    if ((desc.flags & WindowFlag::Resizable) && !(desc.flags & WindowFlag::Scrollable))
        canvas->installEventFilter(this);

    // A control's status text is shown in zone 1 while it has the focus or the pointer: a
    // window whose controls have them has a status bar, even without a text of its own.
    std::vector<int> zonesWanted = desc.statusZones;
    const bool controlStatus = std::any_of(desc.controls.begin(), desc.controls.end(),
                                           [](const ControlDesc& c) { return !c.status.isEmpty(); });
    if (zonesWanted.empty() && (!desc.status.isEmpty() || controlStatus)) zonesWanted.push_back(-1);
    if (!zonesWanted.empty()) {
        statusBar = top->statusBar();
        statusBar->setSizeGripEnabled(false);
        for (int width : zonesWanted) {
            QLabel* label = new ZoneLabel;
            if (width >= 0) {
                // A zone of its own width: the window is at least as wide as its zones.
                label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
                label->setFixedWidth(du->x(width));
                statusBar->addWidget(label);
            } else {
                statusBar->addWidget(label, 1);
            }
            zones.push_back(label);
        }
        // Qt lets a main window ignore its status bar's width: zones wider than the window
        // would lie over one another. The zones' own widths are the bar's least width.
        if (QLayout* l = statusBar->layout()) statusBar->setMinimumWidth(l->minimumSize().width());
        setZone(1, desc.status);
    }

    // Containers first, so that their members find them whatever the table's order.
    auto container = [](ControlKind k) {
        return k == ControlKind::Menu || k == ControlKind::Toolbar || k == ControlKind::Sheet ||
               k == ControlKind::Tab || k == ControlKind::Option;
    };
    for (const ControlDesc& c : desc.controls)
        if (container(c.kind)) addControl(c);
    for (const ControlDesc& c : desc.controls)
        if (!container(c.kind)) addControl(c);
    order.clear();
    for (const ControlDesc& c : desc.controls)
        order.push_back(c.number);

    timer.setTimerType(Qt::CoarseTimer);
    connect(&timer, &QTimer::timeout, this, [this] { post({{EventCode::Timer}, std::nullopt}); });
    timerHundredths = desc.timer;

    registry().push_back(this);
    currentSlot() = this;
    post({{EventCode::OpenWindow}, std::nullopt});
    // A window opened while the program closes down (say, by a close-down handler) closes too.
    if (closingDown()) post({{EventCode::CloseDown}, std::nullopt});
}

WindowImpl::~WindowImpl() {
    if (resumeScheduled) addWork(-1);
    auto& r = registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
    if (currentSlot() == this) currentSlot() = alive(parent) ? parent : nullptr;
    timer.stop();
    tearingDown = true;
    QWidget* t = top.data();
    if (t) disconnect(t, &QObject::destroyed, this, nullptr);
    controls.clear();
    const bool wasActive = t && t->isActiveWindow();
    delete t;
    // The caller's window takes the focus back, whatever the window manager does.
    if (wasActive && alive(parent) && parent->top) parent->top->activateWindow();
}

void WindowImpl::widgetsGone() {
    // The parent window's widget went first and took ours with it.
    for (auto& [n, c] : controls)
        c->widget = nullptr;
    controls.clear();
    canvas = nullptr;
    statusBar = nullptr;
    zones.clear();
    // The procedure must not wait for events that can no longer come: its accept() ends.
    if (state == State::Open) state = State::ClosePending;
    scheduleResume();
}

Control* WindowImpl::control(int n) const {
    auto it = controls.find(n);
    return it == controls.end() ? nullptr : it->second.get();
}

Control* WindowImpl::controlOf(QWidget* w) const {
    for (; w && w != top; w = w->parentWidget()) {
        const QVariant v = w->property("velControl");
        if (v.isValid()) return control(v.toInt());
    }
    return nullptr;
}

void WindowImpl::addControl(const ControlDesc& d) {
    removeControl(d.number);
    auto c = makeControl(*this, d);
    Control* raw = c.get();
    controls[d.number] = std::move(c);
    raw->hiddenFlag = d.flags & ControlFlag::Hidden;
    raw->disabledFlag = d.flags & ControlFlag::Disabled;
    raw->build();
    raw->applyFont();
    raw->applyColors();
    if ((desc.flags & WindowFlag::Scrollable) && raw->widget &&
        raw->widget->parentWidget() == canvas) {
        // The contents of a scrollable window grow with its controls; the window scrolls.
        const QRect g = raw->widget->geometry();
        canvas->setMinimumSize(
            canvas->minimumSize().expandedTo(QSize(g.right() + 1, g.bottom() + 1)));
    }
    if (!d.tip.isEmpty()) raw->setTip(d.tip);
    if (shown) { // created at run time: only this control's state is new
        raw->display();
        raw->setVisibleState(effectiveVisible(*raw));
        raw->setEnabledState(effectiveEnabled(*raw));
    }
}

void WindowImpl::removeControl(int n) {
    auto it = controls.find(n);
    if (it == controls.end()) return;
    // Out of the table first: destroying a widget can emit signals that walk the table.
    std::unique_ptr<Control> gone = std::move(it->second);
    controls.erase(it);
    gone.reset();
    // Queued events of a destroyed control are dropped: nothing can answer for it.
    std::erase_if(queue, [n](const QueuedEvent& q) { return q.event.control == n; });
}

void WindowImpl::post(const QueuedEvent& in) {
    if (state == State::Closed) return;
    QueuedEvent e = in;
    const EventCode code = e.event.code;
    auto queued = [this](EventCode c) {
        return std::any_of(queue.begin(), queue.end(),
                           [c](const QueuedEvent& q) { return q.event.code == c; });
    };
    if ((code == EventCode::Timer || code == EventCode::GainFocus) && queued(code)) return;
    if (code == EventCode::CloseWindow && (queued(code) || state == State::ClosePending)) return;
    if (code == EventCode::CloseDown) {
        if (closeDownPosted) return;
        closeDownPosted = true;
    }
    if (code == EventCode::RowsVisibleChanged) {
        // A drag of the window's edge: only the last row count matters.
        for (QueuedEvent& q : queue)
            if (q.event.code == code && q.event.control == e.event.control) {
                q.event.value = e.event.value;
                return;
            }
    }
    if (!e.event.key) e.event.key = lastKey();
    queue.push_back(std::move(e));
    scheduleResume();
}

// Anchoring in a window the user has made larger than described: lists and multi-line
// text take the extra room; what lies at the right or bottom (a button column, the buttons
// under a list) keeps its distance to that edge; the rest stays where it was described.
QRect WindowImpl::anchored(const Control& c, QRect r) const {
    if (!canvas || !du || !c.widget || c.widget->parentWidget() != canvas ||
        !(desc.flags & WindowFlag::Resizable) || (desc.flags & WindowFlag::Scrollable))
        return r;
    const QSize base = du->size(desc.at.w, desc.at.h);
    const int dx = std::max(0, canvas->width() - base.width());
    const int dy = std::max(0, canvas->height() - base.height());
    if (!dx && !dy) return r;
    if (c.stretches()) return r.adjusted(0, 0, dx, dy);
    const int w = base.width(), h = base.height();
    // A control spanning the window (a group frame, a rule) has nothing to keep a distance to.
    bool right = r.right() >= w * 2 / 3 && r.left() >= w / 3;
    bool down = r.bottom() >= h * 2 / 3 && r.top() >= h / 3;
    // Beside or under a growing list: move out of its way.
    for (const auto& [n, o] : controls) {
        if (!o->stretches() || !o->widget || o->widget->parentWidget() != canvas) continue;
        const QRect l = o->describedRect();
        if (r.left() > l.right() && r.top() <= l.bottom() && r.bottom() >= l.top()) right = true;
        if (r.top() > l.bottom() && r.left() <= l.right() && r.right() >= l.left()) down = true;
    }
    return r.translated(right ? dx : 0, down ? dy : 0);
}

void WindowImpl::relayout() {
    std::map<int, int> fitted; // page lists: rows that fitted before
    for (auto& [n, c] : controls)
        if (c->desc.kind == ControlKind::PageList) fitted[n] = c->rowsVisible();
    for (auto& [n, c] : controls)
        c->place();
    if (!shown) return;
    for (auto [n, rows] : fitted)
        if (Control* c = control(n); c && c->rowsVisible() != rows)
            post({{EventCode::RowsVisibleChanged, n, 0, c->rowsVisible()}, std::nullopt});
}

bool WindowImpl::eventFilter(QObject* o, QEvent* e) {
    if (o == canvas && e->type() == QEvent::Resize && !tearingDown) relayout();
    return QObject::eventFilter(o, e);
}

void WindowImpl::scheduleResume() {
    if (!waiter || resumeScheduled) return;
    resumeScheduled = true;
    addWork(1);
    // The application, not this window, receives the call: the procedure may destroy this
    // window while it runs.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, guard = QPointer<WindowImpl>(this)] {
            if (!guard) return; // gone meanwhile (its destructor settled the count)
            resumeScheduled = false;
            addWork(-1);
            if (!waiter) return;
            auto h = waiter;
            waiter = {};
            h.resume();
        },
        Qt::QueuedConnection);
}

bool WindowImpl::readyForAccept() {
    if (!shown) showFirst();
    return state != State::Open || !queue.empty();
}

Event WindowImpl::takeEvent() {
    currentSlot() = this;
    if (state != State::Open) {
        state = State::Closed;
        timer.stop();
        current = {};
        return current;
    }
    QueuedEvent q = std::move(queue.front());
    queue.pop_front();
    if (beforeEventHook) beforeEventHook();
    Event e = q.event;
    if (q.snapshot && (e.code == EventCode::Accepted || e.code == EventCode::NewSelection)) {
        if (Control* c = control(e.control); c && !c->apply(*q.snapshot)) {
            beep();
            c->display();
            e.code = EventCode::Rejected;
        }
    }
    if (e.code == EventCode::CloseWindow || e.code == EventCode::CloseDown)
        state = State::ClosePending;
    current = e;
    return e;
}

void WindowImpl::showFirst() {
    shown = true;
    if (!top) return;
    for (auto& [n, c] : controls)
        c->display();
    refreshStates();
    top->adjustSize();
    if (!(desc.flags & (WindowFlag::Resizable | WindowFlag::Scrollable)))
        top->setFixedSize(top->sizeHint().expandedTo(top->minimumSizeHint()));
    if (desc.at.x >= 0 && desc.at.y >= 0) {
        QPoint p(du->x(desc.at.x), du->y(desc.at.y));
        if (parent && parent->top) p += parent->top->geometry().topLeft();
        top->move(p);
    } else if (parent && parent->top) {
        const QRect pr = parent->top->geometry();
        top->move(pr.center() - QPoint(top->width() / 2, top->height() / 2));
    } else if (desc.flags & WindowFlag::Centered) {
        if (QScreen* s = top->screen())
            top->move(s->availableGeometry().center() -
                      QPoint(top->width() / 2, top->height() / 2));
    }
    // A window centred on a small parent (the frame is a strip at the top of the screen)
    // or placed by its description must still be on the screen, its top-left first.
    if (QScreen* s = top->screen()) {
        const QRect avail = s->availableGeometry();
        QPoint p = top->pos();
        p.setX(std::max(avail.left(), std::min(p.x(), avail.right() + 1 - top->width())));
        p.setY(std::max(avail.top(), std::min(p.y(), avail.bottom() + 1 - top->height())));
        if (p != top->pos()) top->move(p);
    }
    top->show();
    top->activateWindow();
    top->raise();
    if (timerHundredths > 0) timer.start(timerHundredths * 10);
    // The first control that takes the focus gets it, as in any dialog.
    for (int n : order) {
        Control* c = control(n);
        QWidget* f = c ? c->focusWidget() : nullptr;
        if (f && f->isVisibleTo(top) && f->isEnabled() && f->focusPolicy() & Qt::TabFocus) {
            f->setFocus(Qt::TabFocusReason);
            break;
        }
    }
}

bool WindowImpl::effectiveVisible(const Control& c, bool anyTab) const {
    if (c.hiddenFlag) return false;
    if (!c.desc.parent) return true;
    const Control* p = control(c.desc.parent);
    if (!p) return true;
    if (p->desc.kind == ControlKind::Tab && !anyTab) {
        const Control* sheet = control(p->desc.parent);
        if (sheet && sheet->choice() != p->tabIndex()) return false;
    }
    return effectiveVisible(*p, anyTab);
}

bool WindowImpl::effectiveEnabled(const Control& c) const {
    if (c.disabledFlag) return false;
    const Control* p = c.desc.parent ? control(c.desc.parent) : nullptr;
    return p ? effectiveEnabled(*p) : true;
}

void WindowImpl::refreshStates() {
    if (tearingDown) return;
    for (auto& [n, c] : controls) {
        c->setVisibleState(effectiveVisible(*c));
        c->setEnabledState(effectiveEnabled(*c));
    }
}

void WindowImpl::setZone(int zone, const QString& text) {
    if (zone < 1 || zone > int(zones.size())) return;
    zones[zone - 1]->setText(text);
    static_cast<ZoneLabel*>(zones[zone - 1])->refreshTip();
}

void WindowImpl::showStatusHint(const QString& text) {
    setZone(1, text.isEmpty() ? desc.status : text);
}

bool WindowImpl::handleKey(QKeyEvent* e, QWidget* target) {
    const int key = combined(e);
    if (e->key() == Qt::Key_F1 && e->modifiers() == Qt::NoModifier) {
        showHelp(owner->helpKeyword());
        return true;
    }
    Control* c = controlOf(target);
    auto alerted = [&](int n) {
        auto it = alerts.find(n);
        return it != alerts.end() &&
               std::find(it->second.begin(), it->second.end(), key) != it->second.end();
    };
    // An alerted key that types a character carries it, as a list's typed keys do.
    const QString t = e->text();
    const int typed = e->key() == Qt::Key_Backspace             ? 8
                      : t.size() == 1 && t[0].isPrint()           ? int(t[0].unicode())
                                                                  : 0;
    if (c && alerted(c->desc.number)) {
        post({{EventCode::AlertKey, c->desc.number, key, typed}, std::nullopt});
        return true;
    }
    if (alerted(0)) {
        post({{EventCode::AlertKey, c ? c->desc.number : 0, key, typed}, std::nullopt});
        return true;
    }
    for (int n : order) {
        Control* b = control(n);
        if (b && b->desc.key == key &&
            (b->desc.kind == ControlKind::Button || b->desc.kind == ControlKind::Item)) {
            if (effectiveVisible(*b) && effectiveEnabled(*b)) {
                commitFocused();
                b->postAccepted();
            }
            return true;
        }
    }
    return false;
}

void WindowImpl::commitFocused() {
    QWidget* f = QApplication::focusWidget();
    if (!f || !top || f->window() != top) return;
    if (Control* c = controlOf(f)) c->commitPending();
}

void WindowImpl::pressDefault(bool cancel) {
    const unsigned flag = cancel ? ControlFlag::Cancel : ControlFlag::Default;
    for (int n : order) {
        Control* b = control(n);
        if (b && b->desc.kind == ControlKind::Button && (b->desc.flags & flag)) {
            if (effectiveVisible(*b) && effectiveEnabled(*b)) {
                // As a click on the button would: the field being typed in is left first.
                commitFocused();
                b->postAccepted();
            }
            return;
        }
    }
    // Escape closes a dialog without a Cancel button, never a window with a menu bar (the
    // frame would end the program on a stray key).
    const bool hasMenu = std::any_of(controls.begin(), controls.end(), [](const auto& c) {
        return c.second->desc.kind == ControlKind::Menu || c.second->desc.kind == ControlKind::Item;
    });
    if (cancel && !hasMenu && !(desc.flags & WindowFlag::NoCloseBox)) {
        commitFocused();
        post({{EventCode::CloseWindow}, std::nullopt});
    }
}

} // namespace vel::detail
