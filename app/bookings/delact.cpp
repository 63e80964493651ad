// DELACT: deletes the occurrence a bookings list highlights (left in the DATES
// buffer), after the question how far the deletion reaches when the booking
// has several dates. The deletion is one transaction: the booking is whole or
// gone afterwards, and goes with its resources once it has no date left.
#include "bookings/controls.h"
#include "bookings/deletes.h"
#include "bookings/windows.h"
#include "core/dict/files.h"
#include "core/fileuse.h"
#include "core/lists/rules.h"
#include "core/messages/standardwarning.h"
#include "core/request.h"
#include "core/ri/ops.h"
#include "core/ri/ri.h"
#include "runtime/files.h"
#include "runtime/picture.h"
#include "runtime/text.h"
#include "runtime/window/cursor.h"
#include "runtime/window/window.h"

#include <QApplication>
#include <QStyle>
#include <array>

namespace vel {

using namespace bookings;
using namespace dict;

namespace {

// Asks for confirmation and deletes one occurrence of a booking, all of them, or this one and the
// later ones. The occurrence is copied from the DATES buffer first; then the files are opened and
// the booking's dates are counted, which decides between a warning, a plain question and one with
// the scope choice. Yes passes the occurrence and the scope to deleteBooking, whose outcome closes
// the window or leaves it open for another try. Once open, the files are released on the single
// way out at the end.
enum : int {
    SCOPE_GROUP = 1,
    SCOPE_TEXT = 2,
    SCOPE = 3,
    JUST_THIS_ONE = 4,
    ALL = 5,
    THIS_AND_FUTURE = 6, // the last control of the scope group
    CONFIRM = 10,
    QUESTION = 11,
    WHAT = 12,
    WARNING = 13,
    NO = 14,
    YES = 15,
};

const char* const kTitle = "Delete Bookings";

// The window; the scope group takes the top when the booking repeats, and is
// hidden (the rest moved up) when it has one date.
WindowDesc window(std::array<char, kRepeatScopeSize>& scope, bool repeated) {
    WindowDesc d;
    d.name = "DELACT$WINDOW";
    d.title = kTitle;
    // The scope group ends at 66, so 70 leaves a small gap below it; the window is 132 high with
    // the group and 62 without.
    const int top = repeated ? 70 : 0;
    d.at = {-1, -1, 290, top + 62};
    d.help = "~DELACT";
    d.status = "Delete the highlighted booking";
    // The scope controls exist in both forms of the window, so their numbers and the binding of
    // the choice stay valid when they are hidden.
    const unsigned hidden = repeated ? 0u : ControlFlag::Hidden;
    d.controls.push_back(group(SCOPE_GROUP, {6, 4, 278, 62}, "", hidden));
    ControlDesc text = prompt(SCOPE_TEXT, {12, 12, 266, 10},
                              "This is a repeated booking.  Which occurrences do you want to "
                              "delete? ");
    text.flags |= hidden;
    d.controls.push_back(text);
    ControlDesc option = control(ControlKind::Option, SCOPE, {12, 22, 200, 42}, "", hidden);
    // Bound to the caller's array, which must therefore outlive the window.
    option.use = Binding::text(scope.data(), scope.size());
    d.controls.push_back(option);
    struct Radio {
        int number;
        const char* text;
        std::string_view value;
        const char* tip;
    };
    // Label and value are separate here because the label carries the shortcut mark, while the
    // value must be the plain text that scopeFromText reads.
    const Radio radios[] = {
        {JUST_THIS_ONE, "Just This &One", kJustThisOne,
         "Delete just this one occurrence of the booking"},
        {ALL, "&All", kAll, "Delete all occurrences of the booking"},
        {THIS_AND_FUTURE, "This One and &Future", kThisAndFuture,
         "Delete this occurrence of the booking and all occurrences of it that are scheduled "
         "after it"},
    };
    // The tops fall at 24, 37 and 50; the last radio ends at 62, inside the option, which ends at
    // 64.
    int y = 24;
    for (const Radio& r : radios) {
        ControlDesc c = control(ControlKind::Radio, r.number, {20, y, 180, 12}, r.text, hidden);
        c.value = QString::fromLatin1(r.value.data(), static_cast<int>(r.value.size()));
        c.parent = SCOPE, c.tip = r.tip;
        d.controls.push_back(c);
        y += 13;
    }
    ControlDesc image = control(ControlKind::Image, WARNING, {10, top + 8, 24, 24});
    d.controls.push_back(image);
    ControlDesc confirm = prompt(CONFIRM, {40, top + 8, 60, 10}, "CONFIRM:");
    confirm.flags |= ControlFlag::Bold;
    d.controls.push_back(confirm);
    d.controls.push_back(
        prompt(QUESTION, {40, top + 20, 140, 10}, "Delete the Highlighted Booking?"));
    d.controls.push_back(shown(WHAT, {40, top + 34, 244, 10}));
    d.controls.push_back(button(NO, {178, top + 6, 50, 14}, "&No", "Delete nothing",
                                ControlFlag::Cancel, Qt::Key_N));
    d.controls.push_back(
        button(YES, {234, top + 6, 50, 14}, "&Yes", "Delete as chosen", 0, Qt::Key_Y));
    return d;
}

// "Staff meeting, Mon Jan  5,2026 10:00AM": the booking and the date the list highlighted.
QString describe(const Occurrence& o, std::string_view name) {
    // Indexed by weekdayOf, so Sunday must stay first.
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    QString out = rt::fromAnsi(rt::clip(name));
    // A booking without a name gets no comma: the text then starts with the weekday.
    if (!out.isEmpty()) out += ", ";
    return out + days[rt::weekdayOf(o.date)] + " " + rt::formatPicture("D3", o.date) + " " +
           rt::formatPicture("T3", o.start);
}

} // namespace

QCoro::Task<> DELACT() {
    lists::OwnCodes own = lists::takeRequest();
    // Stays cancelled unless a deletion succeeds, so a failure and a No give the caller the same
    // answer.
    own.response = RESPONSE_CANCELLED;
    // The highlighted occurrence, before any read replaces the buffer.
    const Occurrence o{DAT.ACTNUMBER, DAT.DATE, DAT.TIME, DAT.ENDTIME};
    std::vector<FileBlock*> files{&ACTIVITY, &DATES, &RESACT};
    const bool opened = co_await useFiles(files);
    if (!opened) {
        lists::giveResponse(own);
        co_return;
    }
    int count = 0;
    // Without a booking number nothing is looked up and the count stays 0, which leads to the same
    // warning as an occurrence already deleted.
    int rc = o.act > 0 ? countDates(o.act, 2, count) : 0;
    std::string name;
    if (rc == 0 && count > 0) {
        // The buffer is cleared before the number is set, so that nothing of an earlier record
        // stays beside the key.
        ri::clearBuffer(ACTIVITY);
        ACT.ACTNUMBER = o.act;
        rt::GetByKey(ACTIVITY, ACT.ACTNUMBER_KEY);
        // A failed read is not reported: the name stays empty and the question shows only the date
        // and time.
        if (rt::errorCode() == 0) name = rt::clip(rt::view(ACT.NAME));
    }
    if (rc != 0) {
        // The code is stored before the warning, since the call itself is given only the file's
        // name.
        ri::setLastError(rc);
        co_await StandardWarning(35, "DATES");
    } else if (count == 0) {
        co_await StandardWarning(37); // deleted meanwhile: nothing to ask about
    } else {
        // Declared before the window, which is bound to it, so that it is destroyed after it.
        std::array<char, kRepeatScopeSize> scope{};
        // Several dates start with the narrowest scope. A single date takes "all", which is the
        // same occurrence, so the booking goes as a whole without the user seeing the choice.
        rt::assign(std::span<char>(scope), count >= 2 ? kJustThisOne : kAll);
        Window w(window(scope, count >= 2));
        w.setText(WHAT, describe(o, name));
        const QIcon warning = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        w.setImage(WARNING, warning.pixmap(64, 64).toImage());
        w.display();
        // The focus starts on the choice that deletes least: this occurrence alone, or No when
        // there is no scope to choose.
        w.select(count >= 2 ? JUST_THIS_ONE : NO);
        while (auto e = co_await w.accept()) {
            if (e.code == EventCode::OpenWindow) w.display();
            if (e.code != EventCode::Accepted) continue;
            if (e.control == NO) w.close();
            if (e.control != YES) continue;
            // Read only when Yes is pressed, so the last radio chosen counts.
            const Scope chosen =
                scopeFromText(std::string_view(scope.data(), scope.size())).value_or(Scope::All);
            // Declared outside the block, so that the result remains while the wait cursor ends
            // before a warning can appear.
            DeleteResult r;
            {
                WaitCursor wait;
                r = co_await deleteBooking(o, chosen);
            }
            if (r.outcome == DeleteResult::Deleted) {
                // The only place where the response becomes completed.
                own.response = RESPONSE_COMPLETED;
                w.close();
                continue;
            }
            ri::setLastError(r.error);
            // Three failures are told apart: the occurrence is gone, the transaction could not
            // begin, or a file failed within it, which failedFile names.
            if (r.outcome == DeleteResult::Gone)
                co_await StandardWarning(37);
            else if (r.beginFailed)
                co_await StandardWarning(34, "Delete", "ACTIVITY");
            else
                co_await StandardWarning(17, r.failedFile);
            // Nothing was deleted: the question stays, for another try or No.
            if (r.outcome == DeleteResult::Gone) w.close();
        }
    }
    // Reached from the warnings as well as from the window, so the files are released whether or
    // not a question was asked.
    for (FileBlock* f : files)
        releaseFile(*f);
    lists::giveResponse(own);
}

} // namespace vel
