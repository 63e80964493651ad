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

enum class Saved { Yes, No, Close };

void showStatus(FormState& st, const std::string& text) {
    if (st.spec.statusLine) st.w->setText(st.spec.statusLine, QString::fromStdString(text));
}

// Put the form's own record into the shared buffer and show it.
void redisplay(FormState& st) {
    ri::restore(*st.spec.file, st.rec.record);
    st.w->display();
}

QCoro::Task<Saved> save(FormState& st) {
    const FormSpec& spec = st.spec;
    if (spec.beforeSave && !co_await spec.beforeSave(st)) co_return Saved::No;
    for (;;) {
        ri::RiResult r;
        {
            WaitCursor wait;
            if (st.own.request == REQUEST_INSERT)
                r = co_await ri::RIAdd(st.rec);
            else
                r = co_await ri::RIUpdate(st.rec);
        }
        ri::restore(*spec.file, st.rec.record);
        if (r.code == 0) {
            if (spec.afterSave) co_await spec.afterSave(st, r);
            co_return Saved::Yes;
        }
        ri::setLastError(r.error);
        if (r.error == TWL_EDUPKEY) {
            // A duplicate name is the same mistake on insert and on change.
            co_await StandardWarning(24, spec.keyDescription);
            st.w->select(spec.firstField);
            co_return Saved::No;
        }
        if (st.own.request == REQUEST_INSERT) {
            co_await StandardWarning(14);
            st.w->select(spec.firstField);
            co_return Saved::No;
        }
        if (r.error == TWL_ECHANGED) {
            // Show the other station's record with this form's changes on top,
            // so that a retry keeps both and the user sees what they save.
            ri::mergeAfterConflict(st.rec, r);
            redisplay(st);
        }
        int b = co_await StandardWarning(16);
        ri::restore(*spec.file, st.rec.record);
        if (b == Button::Yes) continue;
        if (b == Button::No) co_return Saved::Close;
        redisplay(st);
        co_return Saved::No;
    }
}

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
            if (st.spec.afterSave) co_await st.spec.afterSave(st, r);
            co_return;
        }
        ri::setLastError(r.error);
        if (co_await StandardWarning(18) != Button::Yes) co_return;
    }
}

void startInsertAgain(FormState& st) {
    st.rec = ri::editNew(*st.spec.file);
    st.own.request = REQUEST_INSERT;
    st.addedNew = true;
    if (st.spec.onOpen) st.spec.onOpen(st);
    st.rec.record = ri::capture(*st.spec.file);
    st.rec.asRead = st.rec.record;
    st.entry = st.rec.record;
    showStatus(st, st.spec.texts.afterAddNew);
    redisplay(st);
    st.w->select(st.spec.firstField);
}

} // namespace

QCoro::Task<> runForm(const FormSpec* specPtr) {
    const FormSpec& spec = *specPtr;
    FormState st{spec, nullptr, {}, {}, {}, false};
    st.own = takeRequest();
    co_await useFile(*spec.file);
    for (FileBlock* f : spec.alsoUses)
        co_await useFile(*f);
    st.rec =
        st.own.request == REQUEST_INSERT ? ri::editNew(*spec.file) : ri::editCurrent(*spec.file);
    if (spec.onOpen) spec.onOpen(st);
    st.rec.record = ri::capture(*spec.file);
    if (st.own.request == REQUEST_INSERT) st.rec.asRead = st.rec.record;
    st.entry = st.rec.record;

    if (st.own.request == REQUEST_DELETE) {
        co_await deleteOnly(st);
    } else {
        Window w(spec.window());
        st.w = &w;
        FormState* sp = &st;
        w.beforeEvent([sp] { ri::restore(*sp->spec.file, sp->rec.record); });
        showStatus(st, st.own.request == REQUEST_INSERT ? spec.texts.insert : spec.texts.change);
        redisplay(st);
        if (spec.firstField) w.select(spec.firstField);
        bool saved = false;
        while (auto e = co_await w.accept()) {
            // The buffer now holds the form's record with what was just typed.
            st.rec.record = ri::capture(*spec.file);
            if (spec.onEvent && co_await spec.onEvent(st, e)) {
                redisplay(st);
                continue;
            }
            ri::restore(*spec.file, st.rec.record);
            switch (e.code) {
            case EventCode::Accepted:
                if (e.control == spec.okButton || e.control == spec.addNewButton) {
                    if (w.validateAll() != 0) break;
                    st.rec.record = ri::capture(*spec.file);
                    Saved s = co_await save(st);
                    if (s == Saved::Close) {
                        saved = true;
                        w.close();
                    } else if (s == Saved::Yes) {
                        st.own.response = RESPONSE_COMPLETED;
                        if (e.control == spec.addNewButton) {
                            startInsertAgain(st);
                        } else {
                            saved = true;
                            w.close();
                        }
                    }
                } else if (e.control == spec.cancelButton) {
                    w.close();
                } else if (e.control == spec.helpButton) {
                    showHelp(w.helpKeyword());
                }
                break;
            case EventCode::CloseWindow:
                if (saved || !mustAskBeforeClose(st.own.request, st.rec.record, st.entry)) break;
                switch (co_await StandardWarning(33)) {
                case Button::Yes: {
                    // As OK: the fields are checked first.
                    ri::restore(*spec.file, st.rec.record);
                    if (w.validateAll() != 0) {
                        w.cancelClose();
                        break;
                    }
                    st.rec.record = ri::capture(*spec.file);
                    Saved s = co_await save(st);
                    if (s == Saved::Yes) st.own.response = RESPONSE_COMPLETED;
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
                    w.select(spec.firstField);
                    break;
                }
                break;
            default:
                break;
            }
            ri::restore(*spec.file, st.rec.record);
        }
        st.w = nullptr;
    }
    // The buffer is left with the form's record: the list re-positions on it.
    ri::restore(*spec.file, st.rec.record);
    for (FileBlock* f : spec.alsoUses)
        releaseFile(*f);
    releaseFile(*spec.file);
    giveResponse(st.own);
}

} // namespace vel::lists
