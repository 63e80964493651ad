// Window: the procedure's face of WindowImpl.
#include "runtime/window/window.h"

#include "runtime/window/impl/window_impl_p.h"

#include <QApplication>
#include <QLabel>
#include <QToolTip>
#include <QWidget>

namespace vel {

using detail::Control;
using detail::WindowImpl;

namespace {
int beeps = 0;

// Calls f on the existing controls numbered first to last. A last at or below first, such as the
// default 0, means first alone. The map is sorted by number, so lower_bound starts at the first
// existing control and gaps in the numbering do no harm.
template <typename F> void forRange(WindowImpl* d, int first, int last, F f) {
    if (last <= first) last = first;
    for (auto it = d->controls.lower_bound(first); it != d->controls.end() && it->first <= last;
         ++it)
        f(*it->second);
}
} // namespace

void beep() {
    ++beeps;
    QApplication::beep();
}
int beepCount() {
    return beeps;
}

// The implementation gets this Window's address, which current(), all() and find() hand out again
// as owner. The Window must therefore stay where it was built, and copying is deleted.
Window::Window(const WindowDesc& desc) : d_(std::make_unique<WindowImpl>(this, desc)) {}
// Defaulted here and not in the header, because unique_ptr needs the complete WindowImpl to delete
// it.
Window::~Window() = default;

// When this is true, co_await goes straight to await_resume() without suspending the procedure.
bool Window::Awaiter::await_ready() const {
    return w_->readyForAccept();
}
// Runs only when nothing was ready. The handle is left in waiter, through which the procedure can
// be resumed; await_resume() then takes the event.
void Window::Awaiter::await_suspend(std::coroutine_handle<> h) {
    w_->waiter = h;
}
Event Window::Awaiter::await_resume() {
    return w_->takeEvent();
}
Window::Awaiter Window::accept() {
    return Awaiter(d_.get());
}

const Event& Window::event() const {
    return d_->current;
}

void Window::post(EventCode code, int control, int value) {
    d_->post({{code, control, 0, value}, std::nullopt});
}
// Only queues the event. The window is still open when this returns, and the procedure can veto
// the close when it receives CloseWindow.
void Window::close() {
    d_->post({{EventCode::CloseWindow}, std::nullopt});
}
void Window::cancelClose() {
    // Both tests must hold, so a call during another event, CloseDown included, changes nothing.
    if (d_->state == WindowImpl::State::ClosePending && d_->current.code == EventCode::CloseWindow) {
        d_->state = WindowImpl::State::Open;
        d_->closeVetoed = true;
    }
}
// Already true while a close is pending, and false again after cancelClose() has put the state
// back to Open.
bool Window::closing() const {
    return d_->state != WindowImpl::State::Open;
}
// There is one hook; a second call replaces the first.
void Window::beforeEvent(std::function<void()> hook) {
    d_->beforeEventHook = std::move(hook);
}

void Window::display(int control) {
    if (control) {
        if (Control* c = d_->control(control)) c->display();
        return;
    }
    for (auto& [n, c] : d_->controls)
        c->display();
}

namespace {

// What the user knows a field by: the prompt just before it in the table (without
// its mnemonic mark, up to its colon: "Client: (Required)" is "Client"), else its tip.
QString fieldName(const std::vector<int>& order, int field,
                  const std::function<detail::Control*(int)>& control) {
    // The field must be in order: validateAll() passes a number it took from there. The first
    // control in the table has no predecessor and so no prompt.
    auto at = std::find(order.begin(), order.end(), field);
    detail::Control* before = at != order.begin() ? control(*std::prev(at)) : nullptr;
    if (before && before->desc.kind == ControlKind::Prompt) {
        QString name = before->desc.text;
        // A doubled ampersand stands for a real one, so it is parked as \x01 while the single
        // marks are removed: "R&&D &Name:" becomes "R&D Name:".
        name.replace("&&", "\x01").remove('&').replace('\x01', '&');
        // Without a colon indexOf() gives -1, and left(-1) keeps the whole text.
        name = name.left(name.indexOf(':')).trimmed();
        if (!name.isEmpty()) return name;
    }
    detail::Control* self = control(field);
    return self && !self->desc.tip.isEmpty() ? self->desc.tip : QString();
}

} // namespace

// Stops at the first failure, so the entries before it have already been written to their
// variables and those after it have not been looked at. The number 0 means that nothing failed,
// which is why failed serves as both flag and result.
int Window::validateAll() {
    d_->validating = true;
    int failed = 0;
    bool blank = false;
    // Runs in table order, not in number order as the controls map would, so the first failure is
    // the first one in the table.
    for (int n : d_->order) {
        Control* c = d_->control(n);
        // Fields on tabs not chosen are checked too; the failing one's tab is shown.
        if (!c || !c->validates() || !d_->effectiveVisible(*c, true) || !d_->effectiveEnabled(*c))
            continue;
        // Text is applied first and tested for a missing value second. A refusal by apply() leaves
        // blank false, so the user gets the beep and the focus but not the message about a
        // required field.
        if (!c->apply(c->snapshot())) {
            failed = n;
            break;
        }
        if (c->requiredBlank()) {
            failed = n;
            blank = true;
            break;
        }
    }
    if (failed) {
        beep();
        Control* c = d_->control(failed);
        c->display();
        // Show the tab that holds the failing field before giving it the focus.
        for (Control* p = c; p && p->desc.parent; p = d_->control(p->desc.parent)) {
            // The climb goes on to the outermost parent, so with a sheet inside a tab of another
            // sheet, both sheets turn to the right tab. A Tab's parent is the sheet, whose row is
            // the tab's index.
            Control* up = d_->control(p->desc.parent);
            if (up && up->desc.kind == ControlKind::Tab)
                if (Control* sheet = d_->control(up->desc.parent)) sheet->selectRow(up->tabIndex());
        }
        // Must come before setFocus(): the field may have been on a tab not chosen until now, and
        // Qt does not give a hidden widget the focus at once.
        d_->refreshStates();
        QWidget* f = c->focusWidget();
        if (f) f->setFocus(Qt::OtherFocusReason);
        // A required field left empty says so where the cursor now stands.
        if (blank && f) {
            // The point below is the field's lower left corner, so the message does not cover the
            // field. When neither prompt nor tip gives a name, a general sentence is shown.
            const QString name =
                fieldName(d_->order, failed, [this](int n) { return d_->control(n); });
            // Shown a few seconds, or until the focus moves or the window closes.
            QToolTip::showText(f->mapToGlobal(QPoint(0, f->height())),
                               name.isEmpty() ? QStringLiteral("This field is required.")
                                              : name + QStringLiteral(" is required."),
                               f, QRect(), 5000);
        }
    }
    d_->validating = false;
    return failed;
}

// Unlike validateAll(), this ignores the result of apply(), moves no focus and does not stop at a
// refusal. With 0 it also goes through hidden and disabled controls.
void Window::update(int control) {
    if (control) {
        if (Control* c = d_->control(control)) c->apply(c->snapshot());
        return;
    }
    for (auto& [n, c] : d_->controls)
        c->apply(c->snapshot());
}

bool Window::has(int control) const {
    return d_->control(control) != nullptr;
}
void Window::hide(int control, int last) {
    // Only flags are set in the range; one refreshStates() afterwards brings the window into line
    // with them. The same holds for unhide(), disable() and enable().
    forRange(d_.get(), control, last, [](Control& c) { c.hiddenFlag = true; });
    d_->refreshStates();
}
void Window::unhide(int control, int last) {
    forRange(d_.get(), control, last, [](Control& c) { c.hiddenFlag = false; });
    d_->refreshStates();
}
bool Window::hidden(int control) const {
    Control* c = d_->control(control);
    return c && c->hiddenFlag;
}
void Window::disable(int control, int last) {
    forRange(d_.get(), control, last, [](Control& c) { c.disabledFlag = true; });
    d_->refreshStates();
}
void Window::enable(int control, int last) {
    forRange(d_.get(), control, last, [](Control& c) { c.disabledFlag = false; });
    d_->refreshStates();
}
// An unknown number counts as not enabled, while hidden() also answers false for it, so neither
// can stand in for has().
bool Window::enabled(int control) const {
    Control* c = d_->control(control);
    return c && !c->disabledFlag;
}
void Window::setText(int control, const QString& text) {
    if (Control* c = d_->control(control)) c->setCaption(text);
}
QString Window::text(int control) const {
    Control* c = d_->control(control);
    return c ? c->shownText() : QString();
}
void Window::setTip(int control, const QString& tip) {
    if (Control* c = d_->control(control)) c->setTip(tip);
}
void Window::setStatusText(int control, const QString& text) {
    if (Control* c = d_->control(control)) c->desc.status = text;
}
QString Window::statusText(int control) const {
    Control* c = d_->control(control);
    return c ? c->desc.status : QString();
}
void Window::setColor(int control, QColor fg, QColor bg) {
    if (Control* c = d_->control(control)) {
        c->desc.fg = fg;
        c->desc.bg = bg;
        c->applyColors();
    }
}
void Window::setFont(int control, const QString& family, int size, bool bold) {
    if (Control* c = d_->control(control)) {
        c->desc.font = family;
        c->desc.fontSize = size;
        // Only the Bold bit changes; the control's other flags must survive.
        if (bold)
            c->desc.flags |= ControlFlag::Bold;
        else
            c->desc.flags &= ~unsigned(ControlFlag::Bold);
        c->applyFont();
    }
}
void Window::setRect(int control, Rect at) {
    if (Control* c = d_->control(control)) {
        // The kept size must be read before desc.at is overwritten. On a control 60 by 12, {10,
        // 20, 0, 0} becomes {10, 20, 60, 12}. x and y are taken as given, zero included.
        if (!at.w) at.w = c->desc.at.w;
        if (!at.h) at.h = c->desc.at.h;
        c->desc.at = at;
        c->place();
    }
}
Rect Window::rect(int control) const {
    Control* c = d_->control(control);
    return c ? c->desc.at : Rect{};
}
void Window::setIcon(int control, const QString& icon) {
    if (Control* c = d_->control(control)) c->setIcon(icon);
}
void Window::setImage(int control, const QImage& image) {
    if (Control* c = d_->control(control)) c->setImage(image);
}
void Window::setProgress(int control, int percent) {
    if (Control* c = d_->control(control)) c->setProgress(percent);
}
void Window::setRange(int control, qint64 low, qint64 high, qint64 step) {
    if (Control* c = d_->control(control)) c->setRange(low, high, step);
}
void Window::check(int control, bool on) {
    if (Control* c = d_->control(control)) c->setChecked(on);
}
void Window::create(const ControlDesc& desc) {
    d_->addControl(desc);
    // The number is removed before it is added, so it stands in order once. A replaced control
    // thus moves to the end: validateAll() checks it last, and a prompt for it must be created
    // just before it.
    d_->order.erase(std::remove(d_->order.begin(), d_->order.end(), desc.number), d_->order.end());
    d_->order.push_back(desc.number);
}
void Window::destroy(int control, int last) {
    if (last <= control) last = control;
    // Numbers are collected first, so that no iterator into controls is held while removeControl()
    // runs.
    std::vector<int> gone;
    for (auto it = d_->controls.lower_bound(control); it != d_->controls.end() && it->first <= last;
         ++it)
        gone.push_back(it->first);
    for (int n : gone) {
        d_->removeControl(n);
        d_->order.erase(std::remove(d_->order.begin(), d_->order.end(), n), d_->order.end());
    }
}

void Window::select(int control) {
    Control* c = d_->control(control);
    if (!c) return;
    // The same climb as in validateAll(): each enclosing tab is chosen and the states refreshed
    // before the focus is set.
    for (Control* p = c; p && p->desc.parent; p = d_->control(p->desc.parent)) {
        Control* up = d_->control(p->desc.parent);
        if (up && up->desc.kind == ControlKind::Tab)
            if (Control* sheet = d_->control(up->desc.parent)) sheet->selectRow(up->tabIndex());
    }
    d_->refreshStates();
    if (QWidget* f = c->focusWidget()) f->setFocus(Qt::OtherFocusReason);
}
void Window::selectRow(int control, int row) {
    if (Control* c = d_->control(control)) c->selectRow(row);
}
int Window::focused() const {
    // The focus widget is application-wide, so its top-level window is compared too; focus in
    // another window gives 0.
    Control* c = d_->controlOf(QApplication::focusWidget());
    return c && QApplication::focusWidget() && QApplication::focusWidget()->window() == d_->top
               ? c->desc.number
               : 0;
}
int Window::choice(int control) const {
    Control* c = d_->control(control);
    return c ? c->choice() : 0;
}

void Window::setRows(int control, std::vector<Row> rows) {
    if (Control* c = d_->control(control)) c->setRows(std::move(rows));
}
int Window::rowCount(int control) const {
    Control* c = d_->control(control);
    return c ? c->rowCount() : 0;
}
QString Window::cell(int control, int row, int column) const {
    Control* c = d_->control(control);
    return c ? c->cell(row, column) : QString();
}
const std::vector<ListColumn>& Window::columns(int control) const {
    // The method returns a reference, so the empty answer needs an object that outlives the call.
    static const std::vector<ListColumn> none;
    Control* c = d_->control(control);
    const std::vector<ListColumn>* cols = c ? c->columns() : nullptr;
    return cols ? *cols : none;
}
int Window::rowsVisible(int control) const {
    Control* c = d_->control(control);
    return c ? c->rowsVisible() : 0;
}
void Window::setThumb(int control, int position) {
    if (Control* c = d_->control(control)) c->setThumb(position);
}
int Window::thumb(int control) const {
    Control* c = d_->control(control);
    return c ? c->thumb() : 0;
}
std::vector<int> Window::marked(int control) const {
    Control* c = d_->control(control);
    return c ? c->marked() : std::vector<int>{};
}
void Window::setItems(int control, const QStringList& items) {
    if (Control* c = d_->control(control)) c->setItems(items);
}
QStringList Window::items(int control) const {
    Control* c = d_->control(control);
    return c ? c->items() : QStringList{};
}

void Window::alert(int key) {
    // Keys for the whole window are kept under control number 0, so alert(0, key) does the same as
    // this.
    d_->alerts[0].push_back(key);
}
void Window::alert(int control, int key) {
    d_->alerts[control].push_back(key);
}
void Window::setStatus(int zone, const QString& text) {
    // Zone 1 text is also stored in the description, as the window's own status text.
    if (zone == 1) d_->desc.status = text;
    d_->setZone(zone, text);
}
QString Window::status(int zone) const {
    // Zones count from 1 and the vector from 0: zone 3 reads zones[2]. Numbers outside the bar
    // give empty text.
    if (zone < 1 || zone > int(d_->zones.size())) return {};
    return d_->zones[zone - 1]->text();
}
void Window::setTimer(int hundredths) {
    // The interval is remembered even when the window is not yet shown; in that case the timer is
    // not started here.
    d_->timerHundredths = hundredths;
    d_->timer.stop();
    // Hundredths become milliseconds: 250 runs every 2500 ms. Zero or a negative value leaves the
    // timer stopped.
    if (hundredths > 0 && d_->shown) d_->timer.start(hundredths * 10);
}
int Window::timer() const {
    return d_->timerHundredths;
}
void Window::setTitle(const QString& title) {
    // Stored first, so title() and find() know the new title even while there is no top-level
    // widget.
    d_->desc.title = title;
    if (d_->top) d_->top->setWindowTitle(title);
}
QString Window::title() const {
    return d_->desc.title;
}
QString Window::name() const {
    return d_->desc.name;
}
QString Window::helpKeyword() const {
    Control* c = d_->controlOf(QApplication::focusWidget());
    if (c && !c->desc.help.isEmpty() && QApplication::focusWidget()->window() == d_->top)
        return c->desc.help;
    return d_->desc.help;
}

QWidget* Window::widget() const {
    return d_->top;
}
QWidget* Window::widget(int control) const {
    Control* c = d_->control(control);
    return c ? c->widget.data() : nullptr;
}

Window* Window::current() {
    // The slot may still point to a window that is gone, so alive() is asked before owner is read.
    WindowImpl* w = WindowImpl::currentSlot();
    return WindowImpl::alive(w) ? w->owner : nullptr;
}
std::vector<Window*> Window::all() {
    std::vector<Window*> out;
    for (WindowImpl* w : WindowImpl::registry())
        out.push_back(w->owner);
    return out;
}
Window* Window::find(const QString& nameOrTitle) {
    auto& r = WindowImpl::registry();
    // Searched from the newest window back, so of two windows with the same name or title the one
    // opened last is found.
    for (auto it = r.rbegin(); it != r.rend(); ++it)
        if ((*it)->desc.name == nameOrTitle || (*it)->desc.title == nameOrTitle)
            return (*it)->owner;
    return nullptr;
}

QString eventName(EventCode code) {
    switch (code) {
    case EventCode::None:
        return "None";
    case EventCode::Accepted:
        return "Accepted";
    case EventCode::Selected:
        return "Selected";
    case EventCode::NewSelection:
        return "NewSelection";
    case EventCode::ScrollUp:
        return "ScrollUp";
    case EventCode::ScrollDown:
        return "ScrollDown";
    case EventCode::PageUp:
        return "PageUp";
    case EventCode::PageDown:
        return "PageDown";
    case EventCode::ScrollTop:
        return "ScrollTop";
    case EventCode::ScrollBottom:
        return "ScrollBottom";
    case EventCode::ScrollDrag:
        return "ScrollDrag";
    case EventCode::Timer:
        return "Timer";
    case EventCode::OpenWindow:
        return "OpenWindow";
    case EventCode::GainFocus:
        return "GainFocus";
    case EventCode::CloseWindow:
        return "CloseWindow";
    case EventCode::CloseDown:
        return "CloseDown";
    case EventCode::Rejected:
        return "Rejected";
    case EventCode::AlertKey:
        return "AlertKey";
    case EventCode::RowsVisibleChanged:
        return "RowsVisibleChanged";
    case EventCode::Posted:
        // Leaves the switch to share the numbering below with the codes above Posted, which have
        // no case of their own: Posted itself gives "Posted+0", three above it "Posted+3".
        break;
    }
    return QString("Posted+%1").arg(int(code) - int(EventCode::Posted));
}

} // namespace vel
