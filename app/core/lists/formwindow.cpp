/*
 * Runs an update form on one record. runForm takes the request, copies the record out of the
 * file's shared buffer into st.rec and either confirms and deletes it without a window or runs the
 * event loop that edits and saves it. The buffer is only a staging place: input is captured from
 * it into st.rec.record, and that copy is restored before the buffer is used again. save reports
 * through Saved whether the window stays open, and st.entry decides whether closing must ask
 * first.
 */
#include "core/lists/formwindow.h"

#include "core/fileuse.h"
#include "core/messages/catalogue.h"
#include "core/messages/standardwarning.h"
#include "core/request.h"
#include "core/ri/ops.h"
#include "runtime/window/cursor.h"
#include "runtime/window/help.h"
#include "runtime/window/message.h"

namespace vel::lists {

namespace {

// Yes: the record is stored. No: the form stays open for correction. Close: the user gave up the
// save, so the form closes without reporting completion.
enum class Saved { Yes, No, Close };

void showStatus(FormState& st, const std::string& text) {
    if (st.layout.statusLine) st.w->setText(st.layout.statusLine, QString::fromStdString(text));
}

// Put the form's own record into the shared buffer and show it.
void redisplay(FormState& st) {
    ri::restore(*st.layout.file, st.rec.record);
    st.w->display();
}

// Stores st.rec by insert or update, depending on the request. Only a failed update can go round
// the loop again, and only when the user answers Yes to message 16; the other failures return to
// the form at once.
QCoro::Task<Saved> save(FormState& st) {
    const FormLayout& layout = st.layout;
    if (layout.beforeSave && !co_await layout.beforeSave(st)) co_return Saved::No;
    for (;;) {
        ri::RiResult r;
        {
            // The block ends the wait cursor before any message is shown.
            WaitCursor wait;
            if (st.own.request == REQUEST_INSERT)
                r = co_await ri::RIAdd(st.rec);
            else
                r = co_await ri::RIUpdate(st.rec);
        }
        ri::restore(*layout.file, st.rec.record);
        if (r.code == 0) {
            if (layout.afterSave) co_await layout.afterSave(st, r);
            co_return Saved::Yes;
        }
        if (r.recordGone) {
            // Another station deleted the record (message 37 said so): no
            // retry brings it back. The form keeps what was typed as a new
            // record, which only a deliberate OK adds.
            ri::asNewRecord(st.rec);
            // The next OK now goes to RIAdd instead of updating a record that no longer exists.
            st.own.request = REQUEST_INSERT;
            showStatus(st, layout.texts.insert);
            redisplay(st);
            st.w->select(layout.firstField);
            co_return Saved::No;
        }
        ri::setLastError(r.error);
        if (r.error == TWL_EDUPKEY) {
            // A duplicate name is the same mistake on insert and on change.
            co_await StandardWarning(24, layout.keyDescription);
            st.w->select(layout.firstField);
            co_return Saved::No;
        }
        if (st.own.request == REQUEST_INSERT) {
            co_await StandardWarning(14);
            st.w->select(layout.firstField);
            co_return Saved::No;
        }
        if (r.error == TWL_ECHANGED) {
            // Show the other station's record with this form's changes on top,
            // so that a retry keeps both and the user sees what they save.
            ri::mergeAfterConflict(st.rec, r);
            redisplay(st);
        }
        int b = co_await StandardWarning(16);
        ri::restore(*layout.file, st.rec.record);
        if (b == Button::Yes) continue;
        // No gives up the changes, while any answer other than Yes or No returns to the form with
        // them intact.
        if (b == Button::No) co_return Saved::Close;
        redisplay(st);
        st.w->select(layout.firstField);
        co_return Saved::No;
    }
}

// Declining either question leaves the response as takeRequest set it, cancelled. After a failed
// delete, Yes to message 18 tries again.
QCoro::Task<> deleteOnly(FormState& st) {
    if (co_await StandardWarning(32) != Button::Ok) co_return;
    for (;;) {
        ri::RiResult r;
        {
            WaitCursor wait;
            r = co_await ri::RIDelete(st.rec);
        }
        if (r.code == 0) {
            st.own.response = RESPONSE_COMPLETED;
            if (st.layout.afterSave) co_await st.layout.afterSave(st, r);
            co_return;
        }
        ri::setLastError(r.error);
        if (co_await StandardWarning(18) != Button::Yes) co_return;
    }
}

// Turns the open form into an insert of a fresh record, even if it began as a change. The copy is
// captured after onOpen has set its defaults, and asRead and entry are set equal to it, so an
// untouched new record closes without a question.
void startInsertAgain(FormState& st) {
    st.rec = ri::editNew(*st.layout.file);
    st.own.request = REQUEST_INSERT;
    st.addedNew = true;
    if (st.layout.onOpen) st.layout.onOpen(st);
    st.rec.record = ri::capture(*st.layout.file);
    st.rec.asRead = st.rec.record;
    st.entry = st.rec.record;
    showStatus(st, st.layout.texts.afterAddNew);
    redisplay(st);
    st.w->select(st.layout.firstField);
}

} // namespace

QCoro::Task<> runForm(const FormLayout* layoutPtr) {
    const FormLayout& layout = *layoutPtr;
    FormState st{layout, nullptr, {}, {}, {}, false, {}};
    st.own = takeRequest();
    std::vector<FileBlock*> files{layout.file};
    files.insert(files.end(), layout.alsoUses.begin(), layout.alsoUses.end());
    if (!co_await useFiles(files)) {
        giveResponse(st.own); // the user gave up waiting for a file: no form
        co_return;
    }
    // For change and delete the caller must have left the wanted record in the file's buffer.
    st.rec =
        st.own.request == REQUEST_INSERT ? ri::editNew(*layout.file) : ri::editCurrent(*layout.file);
    if (layout.onOpen) layout.onOpen(st);
    st.rec.record = ri::capture(*layout.file);
    // On an insert the defaults from onOpen belong to the starting state. On a change, asRead
    // stays as editCurrent took it.
    if (st.own.request == REQUEST_INSERT) st.rec.asRead = st.rec.record;
    st.entry = st.rec.record;

    if (st.own.request == REQUEST_DELETE) {
        co_await deleteOnly(st);
    } else {
        Window w(layout.window());
        st.w = &w;
        FormState* sp = &st;
        // Other windows may have read another record into the buffer since the last event, so the
        // form's copy goes back before new input lands there. The captured pointer stays valid
        // because st outlives w.
        w.beforeEvent([sp] { ri::restore(*sp->layout.file, sp->rec.record); });
        showStatus(st, st.own.request == REQUEST_INSERT ? layout.texts.insert : layout.texts.change);
        redisplay(st);
        if (layout.firstField) w.select(layout.firstField);
        bool saved = false;
        while (auto e = co_await w.accept()) {
            // The buffer now holds the form's record with what was just typed.
            st.rec.record = ri::capture(*layout.file);
            // Whatever the hook answers, the buffer is next overwritten from st.rec.record, so a
            // hook must put its changes there; a change made only in the buffer is lost.
            if (layout.onEvent && co_await layout.onEvent(st, e)) {
                redisplay(st);
                continue;
            }
            ri::restore(*layout.file, st.rec.record);
            switch (e.code) {
            case EventCode::Accepted:
                if (e.control == layout.okButton || e.control == layout.addNewButton) {
                    if (w.validateAll() != 0) break;
                    // Captured again because checking the fields can still change the buffer.
                    st.rec.record = ri::capture(*layout.file);
                    Saved s = co_await save(st);
                    if (s == Saved::Close) {
                        saved = true;
                        w.close();
                    } else if (s == Saved::Yes) {
                        // Stays set for the rest of the form: when one record was added with Add
                        // New and the next is cancelled, the caller still hears of a completed
                        // request.
                        st.own.response = RESPONSE_COMPLETED;
                        if (e.control == layout.addNewButton) {
                            startInsertAgain(st);
                        } else {
                            saved = true;
                            w.close();
                        }
                    }
                } else if (e.control == layout.cancelButton) {
                    // Only asks to close; the question about unsaved changes belongs to the
                    // CloseWindow case.
                    w.close();
                } else if (e.control == layout.helpButton) {
                    showHelp(w.helpKeyword());
                }
                break;
            case EventCode::CloseWindow:
                if (saved || !mustAskBeforeClose(st.own.request, st.rec.record, st.entry)) break;
                switch (co_await StandardWarning(33)) {
                case Button::Yes: {
                    // As OK: the fields are checked first.
                    ri::restore(*layout.file, st.rec.record);
                    if (w.validateAll() != 0) {
                        w.cancelClose();
                        break;
                    }
                    st.rec.record = ri::capture(*layout.file);
                    Saved s = co_await save(st);
                    if (s == Saved::Yes) st.own.response = RESPONSE_COMPLETED;
                    // A save that needs correction calls off the closing; both other results let
                    // it go on.
                    if (s == Saved::No)
                        w.cancelClose();
                    else
                        saved = true;
                    break;
                }
                case Button::No:
                    break;
                default:
                    w.cancelClose();
                    w.select(layout.firstField);
                    break;
                }
                break;
            default:
                break;
            }
            ri::restore(*layout.file, st.rec.record);
        }
        st.w = nullptr;
    }
    // The buffer is left with the form's record: the list re-positions on it.
    ri::restore(*layout.file, st.rec.record);
    for (FileBlock* f : layout.alsoUses)
        releaseFile(*f);
    releaseFile(*layout.file);
    giveResponse(st.own);
}

} // namespace vel::lists
