// window_impl_p.h: the private side of Window: its widgets, controls and event queue.
#pragma once

#include "runtime/window/window.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <map>
#include <optional>

class QLabel;
class QMenu;
class QStatusBar;
class QToolBar;

namespace vel::detail {

class WindowImpl;

// One control of a window. Subclasses per kind build their widgets on the window's canvas.
class Control {
public:
    Control(WindowImpl& w, ControlDesc d) : win(w), desc(std::move(d)) {}
    virtual ~Control();

    WindowImpl& win;
    ControlDesc desc;
    QPointer<QWidget> widget; // main widget (nullptr for menu entries)
    bool hiddenFlag = false;
    bool disabledFlag = false;

    virtual void build() = 0;
    virtual void display() {}                       // show the bound variable
    virtual QString snapshot() const { return {}; } // the value a user action completes
    virtual bool apply(const QString& /*snapshot*/) { return true; } // into the variable
    virtual bool validates() const { return false; }                 // takes part in validateAll()
    // Typed text not yet completed (the field still has the focus) is completed now, as
    // leaving the field would: its Accepted goes ahead of whatever the user did next.
    virtual void commitPending() {}
    virtual bool requiredBlank() const { return false; }
    virtual QString shownText() const;
    virtual void setCaption(const QString& text);
    virtual void setVisibleState(bool visible);
    virtual void setEnabledState(bool enabled);
    virtual int choice() const { return 0; }
    virtual void selectRow(int /*row*/) {}
    virtual void place();        // geometry from desc.at, anchored in a resized window
    QRect describedRect() const; // desc.at in pixels, as the window was described
    bool stretches() const;      // lists and multi-line text grow with a resizable window
    virtual void applyColors();
    virtual void applyFont();
    virtual QWidget* focusWidget() const { return widget; }
    virtual void setTip(const QString& tip);
    virtual void setIcon(const QString&) {}
    virtual int tabIndex() const { return 0; } // Tab: its place on the sheet (1-based)
    virtual void setRows(std::vector<Row>) {}
    virtual int rowCount() const { return 0; }
    virtual QString cell(int, int) const { return {}; }
    virtual int rowsVisible() const { return 0; }
    virtual void setThumb(int) {}
    virtual int thumb() const { return 0; }
    virtual std::vector<int> marked() const { return {}; }
    virtual void setItems(const QStringList&) {}
    virtual QStringList items() const { return {}; }
    virtual void setProgress(int) {}
    virtual void setImage(const QImage&) {}
    virtual void setRange(qint64, qint64, qint64) {}
    virtual void setChecked(bool) {}
    virtual const std::vector<ListColumn>* columns() const { return nullptr; }

    // What the test harness does as the user would (false: not for this kind).
    virtual bool userClick() { return false; }
    virtual bool userChoose(int /*row*/) { return false; }
    virtual bool userDoubleClick(int /*row*/) { return false; }
    virtual bool userRightClick(int /*row*/) { return false; }
    virtual bool userMark(const std::vector<int>&) { return false; }
    virtual bool userWheel(int /*notches*/) { return false; }
    virtual bool userDrag(int /*position*/) { return false; }
    virtual bool onScreen() const { return widget && widget->isVisible(); }
    virtual bool usable() const { return widget && widget->isEnabled(); }

    QWidget* canvas() const;
    void tag(QWidget* w) const; // marks a widget as belonging to this control
    void post(EventCode code, int value = 0, std::optional<QString> snap = std::nullopt);
    void postAccepted() { post(EventCode::Accepted, 0, snapshot()); }
};

std::unique_ptr<Control> makeControl(WindowImpl& w, const ControlDesc& d);

class WindowWidget : public QMainWindow {
public:
    WindowWidget(WindowImpl* impl, QWidget* parent);
    WindowImpl* impl;

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;
};

struct QueuedEvent {
    Event event;
    std::optional<QString> snapshot; // Accepted / NewSelection: what the control held
};

class WindowImpl : public QObject {
public:
    WindowImpl(Window* owner, const WindowDesc& desc);
    ~WindowImpl() override;

    Window* owner;
    WindowDesc desc;
    WindowImpl* parent = nullptr;
    int stackSize = 0; // asked for by the started procedure this window belongs to
    QPointer<WindowWidget> top;
    QWidget* canvas = nullptr;
    QStatusBar* statusBar = nullptr;
    std::vector<QLabel*> zones;
    std::map<int, std::unique_ptr<Control>> controls;
    std::vector<int> order; // table order (validateAll, tab order)
    QFont font;
    std::optional<DialogUnits> du;

    // events
    std::deque<QueuedEvent> queue;
    std::coroutine_handle<> waiter;
    bool resumeScheduled = false;
    bool shown = false;
    bool everActive = false;
    enum class State { Open, ClosePending, Closed } state = State::Open;
    bool closeDownPosted = false;
    bool closeVetoed = false; // the procedure kept the window open (cancelClose)
    Event current;
    std::function<void()> beforeEventHook;
    QTimer timer;
    int timerHundredths = 0;
    std::map<int, std::vector<int>> alerts; // control (0: window) -> keys
    bool validating = false;
    bool tearingDown = false; // the window is being destroyed: no state refreshes

    Control* control(int n) const;
    Control* controlOf(QWidget* w) const;
    void post(const QueuedEvent& e);
    void scheduleResume();
    bool readyForAccept();
    Event takeEvent();
    void showFirst();
    void refreshStates(); // effective visibility and enabled state
    bool effectiveVisible(const Control& c,
                          bool anyTab = false) const; // anyTab: as if its tab were chosen
    bool effectiveEnabled(const Control& c) const;
    void setZone(int zone, const QString& text);
    void showStatusHint(const QString& text); // zone 1: hovered / focused control's text
    void addControl(const ControlDesc& d);
    void removeControl(int n);
    bool handleKey(QKeyEvent* e, QWidget* target); // alerts and F1; true when consumed
    void pressDefault(bool cancel);
    void commitFocused(); // completes the focused control's typing (commitPending)
    QMenu* menuFor(int parent); // menu of a Menu control, nullptr: menu bar
    QToolBar* toolbarOf(int parent);
    QWidget* toolbarCanvas(int parent);
    const DialogUnits& unitsFor(int parent) const; // a toolbar's own font measures its buttons
    // Where a control's described rectangle goes once the user has resized the window.
    QRect anchored(const Control& c, QRect r) const;
    void relayout(); // the canvas changed size: place every control again
    bool eventFilter(QObject* o, QEvent* e) override;
    void widgetsGone();

    static std::vector<WindowImpl*>& registry();
    static WindowImpl*& currentSlot();
    static bool alive(WindowImpl* w);
    static int& startingStack(); // set while a started procedure opens its first window
};

int lastKey();
void setLastKey(int key);

} // namespace vel::detail
