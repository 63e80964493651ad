// window.h: a window built from its description, and the procedure's event loop over it.
//
//     QCoro::Task<> UPDATECLIENT() {
//         Window w(updateClientWindow);
//         while (auto e = co_await w.accept()) {
//             if (e.code == EventCode::Accepted && e.control == OK_BUTTON) w.close();
//         }
//     }
//
// Ownership: the Window lives in the procedure's coroutine frame and owns its widgets; they
// go when the procedure returns. A Window built while another procedure's window is current
// (inside call(), or a second window of the same procedure) is window-modal to it; a started
// procedure's first window is independent.
//
// The window appears at the first accept(), so the procedure can hide and fill controls first.
// accept() yields one event at a time; after CloseWindow (not vetoed by cancelClose()) or
// CloseDown the next accept() yields no event and the loop ends. Controls are addressed by
// their numbers; an unknown number is ignored (getters return empty values).
#pragma once

#include "runtime/window/event.h"
#include "runtime/window/list_rows.h"
#include "runtime/window/window_desc.h"

#include <QImage>
#include <QStringList>
#include <coroutine>
#include <functional>
#include <memory>

class QWidget;

namespace vel {

namespace detail {
class WindowImpl;
}

class Window {
public:
    explicit Window(const WindowDesc& desc);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // ---- the event loop -----------------------------------------------------------------
    class Awaiter {
    public:
        explicit Awaiter(detail::WindowImpl* w) : w_(w) {}
        bool await_ready() const;
        void await_suspend(std::coroutine_handle<> h);
        Event await_resume();

    private:
        detail::WindowImpl* w_;
    };
    [[nodiscard]] Awaiter accept(); // co_await: the next event, or none once closed

    const Event& event() const; // the event being handled (also after accept())
    void post(EventCode code, int control = 0, int value = 0); // queued behind waiting events
    void close();       // as the close box: raises CloseWindow
    void cancelClose(); // while handling CloseWindow: the window stays open
    bool closing() const;

    // Called before each event is handed out (before an entry's text is written into its
    // variable): a form puts its own copy of the record back into the shared buffer here.
    void beforeEvent(std::function<void()> hook);

    // ---- redisplay and validation -------------------------------------------------------
    void display(int control = 0); // show bound variables again (0: every control)
    int validateAll();             // writes every entry's text through its picture; returns
                                   // the first control that fails (focus moved there), or 0
    void update(int control = 0);  // write what the control shows into its variable now

    // ---- properties by control number ---------------------------------------------------
    bool has(int control) const;
    void hide(int control, int last = 0); // a range when last > control
    void unhide(int control, int last = 0);
    bool hidden(int control) const; // its own flag (not whether a tab hides it)
    void disable(int control, int last = 0);
    void enable(int control, int last = 0);
    bool enabled(int control) const;
    void setText(int control, const QString& text); // caption, prompt, item text, entry text
    QString text(int control) const;                // what the control shows now
    void setTip(int control, const QString& tip);
    void setStatusText(int control, const QString& text); // its zone 1 text (menu items too)
    QString statusText(int control) const;
    void setColor(int control, QColor fg, QColor bg = {});
    void setFont(int control, const QString& family, int size, bool bold);
    void setRect(int control, Rect at); // dialog units; zero w/h keep the size
    Rect rect(int control) const;
    void setIcon(int control, const QString& icon);
    void setImage(int control, const QImage& image);
    void setProgress(int control, int percent);
    void setRange(int control, qint64 low, qint64 high, qint64 step = 1); // Spin
    void check(int control, bool on);        // check box or menu item mark
    void create(const ControlDesc& desc);    // replaces a control of the same number
    void destroy(int control, int last = 0); // a range when last > control

    // ---- focus --------------------------------------------------------------------------
    void select(int control);             // move the focus
    void selectRow(int control, int row); // list row / drop item / tab (1-based), no event
    int focused() const;                  // control with the focus, 0 none
    int choice(int control) const;        // selected row, item or tab (1-based), 0 none

    // ---- lists --------------------------------------------------------------------------
    void setRows(int control, std::vector<Row> rows);
    int rowCount(int control) const;
    QString cell(int control, int row, int column) const; // 1-based
    const std::vector<ListColumn>& columns(int control) const;
    int rowsVisible(int control) const;       // rows a (page-)list shows without scrolling
    void setThumb(int control, int position); // PageList: 0..100
    int thumb(int control) const;
    std::vector<int> marked(int control) const;           // Multi lists: marked rows (1-based)
    void setItems(int control, const QStringList& items); // DropList / DropCombo
    QStringList items(int control) const;

    // ---- keys, status, timer ------------------------------------------------------------
    void alert(int key);                           // the key raises AlertKey wherever the focus is
    void alert(int control, int key);              // only while that control has the focus
    void setStatus(int zone, const QString& text); // 1-based zone
    QString status(int zone) const;
    void setTimer(int hundredths); // 0 stops it
    int timer() const;
    void setTitle(const QString& title);
    QString title() const;
    QString name() const;
    QString helpKeyword() const; // the focused control's keyword, else the window's

    QWidget* widget() const;            // the top-level widget (tests, Qt dialogs' parent)
    QWidget* widget(int control) const; // a control's main widget, nullptr for menu items
    detail::WindowImpl* impl() const { return d_.get(); }

    static Window* current();          // the window of the procedure running now
    static std::vector<Window*> all(); // every open window, oldest first
    static Window* find(const QString& nameOrTitle);

private:
    std::unique_ptr<detail::WindowImpl> d_;
};

// Rings the bell (tests count the beeps through beepCount()).
void beep();
int beepCount();

} // namespace vel
