/*
 * Runs a list window over one file as a BrowseLayout describes it. runBrowse takes the request
 * codes, claims the file, opens the window and turns its events into page movements or button
 * actions. Page movements end in Browse::moved, which redraws through show or, after a failed
 * read, warns and closes. On a redraw the highlighted row's key goes into the file's record
 * buffer, which is also how a record reaches the update form and comes back. The codes are kept in
 * OwnCodes meanwhile, because calling a form overwrites the global ones.
 */
#include "core/lists/browsewindow.h"

#include "core/fileuse.h"
#include "core/messages/standardwarning.h"
#include "core/request.h"
#include "core/resourceselection.h"
#include "core/ri/ri.h"
#include "runtime/browse/search.h"
#include "runtime/files.h"
#include "runtime/text.h"
#include "runtime/window/help.h"
#include "runtime/window/popup.h"
#include "runtime/window/window.h"

#include <QKeyCombination>
#include <algorithm>

namespace vel::lists {

namespace {

// Qt gives the main Enter key and the keypad's Enter different key codes, and the keypad one also
// carries KeypadModifier, so Ctrl+Enter needs two combinations to work on both.
constexpr int kCtrlEnter = QKeyCombination(Qt::ControlModifier, Qt::Key_Return).toCombined();
constexpr int kCtrlEnterPad =
    QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Enter).toCombined();

// KeypadModifier is inside the mask too, so a digit from the number pad is refused here just like
// a Ctrl or Alt combination. Such a digit can still arrive through the event's character value.
bool plainOrShift(int key) {
    int mods = key & static_cast<int>(Qt::KeyboardModifierMask);
    return mods == 0 || mods == static_cast<int>(Qt::ShiftModifier);
}

} // namespace

// Qt's letter codes are the capital letters, so an unshifted letter is moved down by hand: Key_C
// is 67, and 67 - 65 + 97 gives 99, 'c'. With Shift the code is used as it is.
char keyCharacter(int key) {
    if (!plainOrShift(key)) return 0;
    int base = key & ~static_cast<int>(Qt::KeyboardModifierMask);
    bool shift = key & Qt::ShiftModifier;
    if (base >= Qt::Key_A && base <= Qt::Key_Z)
        return static_cast<char>(shift ? base : base - Qt::Key_A + 'a');
    if (base >= Qt::Key_Space && base <= Qt::Key_AsciiTilde) return static_cast<char>(base);
    return 0;
}

char typedCharacter(const Event& e) {
    // Value 8 is the backspace character, not text. It falls through to the key code, which lies
    // above the printable range and so gives 0.
    if (e.value > 0 && e.value != 8) {
        // The character as typed, in the files' character set: accented letters locate too.
        const QString typed(QChar(char16_t(e.value)));
        const std::string ansi = rt::toAnsi(typed);
        // A '?' that was not typed as one is taken as the conversion's substitute for a character
        // without a byte in the set, so it must not be searched for.
        if (ansi.size() != 1 || (ansi[0] == '?' && typed != "?")) return 0;
        return ansi[0];
    }
    return keyCharacter(e.key);
}

// Rows keep the order of the page's entries, so list row n is entries()[n - 1]. doSelect relies on
// this when it turns marked rows back into keys.
std::vector<Row> pageRows(const browse::Page& page) {
    std::vector<Row> rows;
    for (const auto& e : page.entries()) {
        Row r;
        for (const auto& c : e.columns)
            r.push_back(Cell(rt::fromAnsi(c)));
        rows.push_back(std::move(r));
    }
    return rows;
}

namespace {

// One open list window.
struct Browse {
    // The three references are borrowed from runBrowse and must outlive this object.
    const BrowseLayout& layout;
    Window& w;
    OwnCodes& own;
    // Must stay declared before page: members are built in declaration order, and page is
    // constructed on this view.
    browse::FileView view;
    browse::Page page;
    browse::SearchText search{30};
    // Set together with w.close(). From then on the event loop drops everything but CloseWindow,
    // so no late key or click acts on a list that is going away.
    bool closing = false;

    Browse(const BrowseLayout& s, Window& win, OwnCodes& o)
        : layout(s), w(win), own(o), view(*s.file, *s.key, s.keyField, s.columns, s.filter),
          page(view, browse::PageOptions{1, s.thumb, s.thumbUpper}) {}

    // Brings the whole window in line with the page: rows, highlight, thumb, buttons and record
    // buffer. Call it after a change to the page or its selection, or the buttons and the buffer
    // go on describing the old row.
    void show() {
        w.setRows(layout.list, pageRows(page));
        if (page.selected() > 0) w.selectRow(layout.list, page.selected());
        w.setThumb(layout.list, page.thumb());
        ListButtons b = listButtons(layout.features, own.request, page.empty());
        // A control number of 0 means the window has no such button. Select is hidden when the
        // list was not opened for selecting, but only disabled when it was and there are no rows.
        if (layout.selectButton) {
            if (b.selectVisible)
                w.unhide(layout.selectButton);
            else
                w.hide(layout.selectButton);
            toggle(layout.selectButton, b.selectEnabled);
        }
        if (layout.changeButton) toggle(layout.changeButton, b.change);
        if (layout.deleteButton) toggle(layout.deleteButton, b.del);
        // The chosen row's key is the buffer's key, as the other windows expect.
        if (const browse::Entry* e = page.selectedEntry())
            rt::assign(
                std::span<char>(reinterpret_cast<char*>(layout.file->record) + layout.keyField.offset,
                                layout.keyField.size),
                e->key);
        else if (page.empty()) {
            // With no rows there is no current record, so fields and memos are emptied instead of
            // keeping those of the last record shown.
            ri::clearBuffer(*layout.file);
            ri::clearMemos(*layout.file);
        }
    }

    void toggle(int control, bool on) {
        if (on)
            w.enable(control);
        else
            w.disable(control);
    }

    // A read that failed while filling: message 35 and the window closes.
    QCoro::Task<> moved(int rc) {
        if (rc != 0) {
            co_await StandardWarning(35, ri::fileLabel(*layout.file));
            closing = true;
            w.close();
            co_return;
        }
        show();
    }

    // The chosen record read again through its position, watched, before a
    // button acts on it. False when it is gone (the page is read again).
    QCoro::Task<bool> rereadSelected() {
        const browse::Entry* e = page.selectedEntry();
        if (!e) co_return false;
        browse::Position pos = e->position;
        int rc = view.reread(pos, true);
        if (rc == 0) co_return true;
        // A row whose record another station deleted says so; one whose key
        // another station changed is simply shown as it is now.
        if (rc == TWL_ENOTFOUNDREC) {
            rt::GetByFilePosition(*layout.file, pos); // the position leads with the record number
            // The second read goes by position alone. If it fails too, the record itself is gone
            // and the user is told; if it succeeds, only the key had changed and no message is
            // needed.
            if (rt::errorCode() == TWL_ENOTFOUNDREC) co_await StandardWarning(37);
        }
        // Either way the page is read again and the action is dropped, so the user sees the
        // present state before choosing again.
        co_await moved(page.refresh());
        co_return false;
    }

    // Calls the update form and then repositions the list. The record travels in the file's
    // buffer: cleared for an insert, and for change or delete as rereadSelected has just read it.
    QCoro::Task<> callForm(int32_t request) {
        if (request == REQUEST_INSERT) {
            ri::clearBuffer(*layout.file);
            ri::clearMemos(*layout.file);
        }
        RequestCode = request;
        // The view stays closed while the form runs and must be open again before the page calls
        // below, which read through it.
        page.closeView();
        co_await call(layout.form);
        int32_t answer = ResponseCode;
        page.openView();
        // The last form's answer becomes the list's own, unless Select or the Close button sets
        // another before the window ends.
        own.response = answer;
        int rc = 0;
        if (answer == RESPONSE_COMPLETED) {
            if (request == REQUEST_DELETE)
                rc = page.removeSelected();
            else
                rc = page.locate(view.keyText());
        } else {
            rc = page.refresh();
        }
        co_await moved(rc);
        w.select(layout.list);
    }

    // Buttons, alerted keys, letters and the popup menu all meet here. Keys work even while a
    // button is disabled, so Change and Delete test listButtons again. rereadSelected comes last
    // in the condition because it can show a message, and it leaves the fresh record in the buffer
    // for the form.
    QCoro::Task<> act(ListAction a) {
        switch (a) {
        case ListAction::Select:
            co_await doSelect();
            break;
        case ListAction::Insert:
            if (layout.form) co_await callForm(REQUEST_INSERT);
            break;
        case ListAction::Change: {
            ListButtons b = listButtons(layout.features, own.request, page.empty());
            if (b.change && layout.form && co_await rereadSelected())
                co_await callForm(REQUEST_CHANGE);
            break;
        }
        case ListAction::Delete: {
            ListButtons b = listButtons(layout.features, own.request, page.empty());
            if (b.del && layout.form && co_await rereadSelected()) co_await callForm(REQUEST_DELETE);
            break;
        }
        case ListAction::None:
            break;
        }
    }

    // Answers the caller with the chosen row, or in a multi-select list with an entry in
    // ResourceSelection for each marked row, then closes. In a single-select list the window stays
    // open when the record can no longer be read.
    QCoro::Task<> doSelect() {
        ListButtons b = listButtons(layout.features, own.request, page.empty());
        if (!b.selectEnabled) co_return;
        if (layout.multiSelect) {
            std::vector<int> marked = w.marked(layout.list);
            std::sort(marked.begin(), marked.end()); // in page order
            for (int row : marked) {
                if (row < 1 || row > page.size()) continue;
                std::string entry(20, ' ');
                const std::string& key = page.entries()[static_cast<std::size_t>(row - 1)].key;
                // An entry is always 20 characters with the key in the first 10: "ABC" is followed
                // by 17 blanks, and a key of 12 characters is cut to 10.
                entry.replace(0, std::min<std::size_t>(key.size(), 10), key.substr(0, 10));
                ResourceSelection.add(entry);
            }
            // The buffer holds the chosen row, as after a single selection.
            if (page.selectedEntry()) view.reread(page.selectedEntry()->position, false);
        } else if (!co_await rereadSelected()) {
            co_return;
        }
        own.response = RESPONSE_COMPLETED;
        closing = true;
        w.close();
    }

    QCoro::Task<> typed(char c) {
        if (layout.incrementalSearch) {
            if (!search.type(c)) {
                beep();
                co_return;
            }
            // This calls moved directly, so the collected search text survives. The event loop
            // clears it only when the user scrolls or picks another row.
            co_await moved(page.locate(search.text()));
            co_return;
        }
        std::string v = browse::locatorValue(c);
        if (v.empty()) co_return;
        co_await moved(page.locate(v));
    }

    // Builds one menu string with items parted by '|', '~' before a disabled item and "-" for the
    // separator. A selecting list with rows, where change and delete are switched off for
    // selecting, gives "&Insert|~&Change|~&Delete|-|&Select".
    QCoro::Task<> popup() {
        std::vector<PopupItem> items =
            popupItems(layout.features, own.request, page.empty(), layout.popupMnemonics);
        if (layout.multiSelect && items.back().enabled) items.back().enabled = !page.empty();
        QString text;
        for (const auto& i : items) {
            if (!text.isEmpty()) text += '|';
            text += i.text.empty()
                        ? QString("-")
                        : (i.enabled ? QString() : QString("~")) + QString::fromStdString(i.text);
        }
        QString menu = text;
        int chosen = co_await Popup(menu);
        co_await act(popupAction(layout.features, chosen));
    }
};

} // namespace

QCoro::Task<> runBrowse(const BrowseLayout* layoutPtr) {
    const BrowseLayout& layout = *layoutPtr;
    // Taken before anything is awaited, since another procedure run meanwhile could replace the
    // global codes.
    OwnCodes own = takeRequest();
    if (!co_await useFile(*layout.file)) {
        giveResponse(own); // the user gave up waiting for the file: no window
        co_return;
    }
    {
        // The inner block ends the window and the page before the file is released and the
        // response given.
        Window w(layout.window());
        Browse b(layout, w, own);
        // show would hide it too, but only after a good read, and a failed first read never gets
        // that far.
        if (own.request != REQUEST_SELECT && layout.selectButton) w.hide(layout.selectButton);
        w.alert(layout.list, Qt::Key_Insert);
        w.alert(layout.list, Qt::Key_Delete);
        w.alert(layout.list, kCtrlEnter);
        w.alert(layout.list, kCtrlEnterPad);
        w.alert(layout.list, MouseLeft2);
        w.alert(layout.list, MouseRight);
        // Typed characters reach the program as the list's own AlertKey, with the character.
        w.alert(layout.list, Qt::Key_Backspace);
        // The page must know its size before top() fills it. It gets at least one row, however
        // small the window is.
        b.page.setRows(std::max(1, w.rowsVisible(layout.list)));
        if (b.page.openView() != 0) co_await StandardWarning(36);
        co_await b.moved(b.page.top());
        if (!b.closing) w.select(layout.list);

        while (auto e = co_await w.accept()) {
            if (b.closing && e.code != EventCode::CloseWindow) continue;
            bool move = false;
            int rc = 0;
            switch (e.code) {
            case EventCode::ScrollUp:
                // The scrolling cases only note the result and set move; the code after the switch
                // then clears the search text and redraws for all of them.
                rc = b.page.lineUp(), move = true;
                break;
            case EventCode::ScrollDown:
                rc = b.page.lineDown(), move = true;
                break;
            case EventCode::PageUp:
                rc = b.page.pageUp(), move = true;
                break;
            case EventCode::PageDown:
                rc = b.page.pageDown(), move = true;
                break;
            case EventCode::ScrollTop:
                rc = b.page.top(), move = true;
                break;
            case EventCode::ScrollBottom:
                rc = b.page.bottom(), move = true;
                break;
            case EventCode::ScrollDrag:
                rc = b.page.thumbTo(e.value), move = true;
                break;
            case EventCode::RowsVisibleChanged:
                // The window was resized: the page holds as many rows as now fit.
                if (e.control == layout.list) {
                    b.page.setRows(std::max(1, e.value));
                    co_await b.moved(b.page.refresh());
                }
                break;
            case EventCode::NewSelection:
                if (e.control == layout.list) {
                    // The highlight moved within the page (arrow key or click): a line
                    // movement like any other, so the search starts afresh.
                    b.search.clear();
                    // A positive value is the new row itself; otherwise the list control is asked
                    // for its choice.
                    b.page.select(e.value > 0 ? e.value : w.choice(layout.list));
                    b.show();
                }
                break;
            case EventCode::AlertKey: {
                // An alert without a control number is treated as the list's own; one from another
                // control is left alone.
                if (e.control != 0 && e.control != layout.list) break;
                if (e.key == Qt::Key_Insert) {
                    co_await b.act(ListAction::Insert);
                } else if (e.key == Qt::Key_Delete) {
                    co_await b.act(layout.features.del ? ListAction::Delete : ListAction::None);
                } else if (e.key == kCtrlEnter || e.key == kCtrlEnterPad) {
                    co_await b.act(layout.features.change ? ListAction::Change : ListAction::None);
                } else if (e.key == MouseLeft2) {
                    co_await b.act(doubleClickAction(layout.features, own.request));
                } else if (e.key == MouseRight) {
                    co_await b.popup();
                } else if (e.key == Qt::Key_Backspace) {
                    if (layout.incrementalSearch && b.search.backspace())
                        co_await b.moved(b.page.locate(b.search.text()));
                } else if (char c = typedCharacter(e)) {
                    // letterAction knows small letters only: where letter buttons are on, 'i'
                    // inserts, while 'I' with Shift goes straight to the search.
                    ListAction a = layout.letterButtons ? letterAction(layout.features, c, false)
                                                      : ListAction::None;
                    // A letter that is a button acts on the highlighted row first; only then
                    // does it go into the search text like any other key.
                    if (a != ListAction::None) co_await b.act(a);
                    if (!b.closing) co_await b.typed(c);
                } else if (e.value > 0 && e.value != 8) {
                    beep(); // a character the files cannot hold
                }
                break;
            }
            case EventCode::Accepted:
                if (e.control == layout.selectButton)
                    co_await b.act(ListAction::Select);
                else if (e.control == layout.insertButton)
                    co_await b.act(ListAction::Insert);
                else if (e.control == layout.changeButton)
                    co_await b.act(ListAction::Change);
                else if (e.control == layout.deleteButton)
                    co_await b.act(ListAction::Delete);
                else if (e.control == layout.closeButton) {
                    // Replaces the answer of a form completed earlier, so leaving by this button
                    // counts as cancelled.
                    own.response = RESPONSE_CANCELLED;
                    b.closing = true;
                    w.close();
                } else if (e.control == layout.helpButton)
                    showHelp(w.helpKeyword());
                break;
            default:
                break;
            }
            if (move) {
                b.search.clear();
                co_await b.moved(rc);
            }
        }
        b.page.closeView();
    }
    // Pairs with the successful useFile above. The response is written last so that nothing run in
    // between can overwrite the global code.
    releaseFile(*layout.file);
    giveResponse(own);
}

} // namespace vel::lists
