// BATCHDELETE: every booking date before a chosen day (today at the latest)
// goes, and with them every booking left without dates; then DATES, RESACT
// and ACTIVITY are compacted. At the end the window says what was deleted and
// which files could not be compacted, and why.
#include "bookings/controls.h"
#include "bookings/deletes.h"
#include "bookings/windows.h"
#include "core/dict/files.h"
#include "core/fileuse.h"
#include "core/lists/rules.h"
#include "core/request.h"
#include "core/ri/ops.h"
#include "runtime/datetime.h"
#include "runtime/files.h"
#include "runtime/picture.h"
#include "runtime/text.h"
#include "runtime/window/cursor.h"
#include "runtime/window/message.h"
#include "runtime/window/procedure.h"
#include "runtime/window/retry.h"
#include "runtime/window/window.h"

#include <QLocale>
#include <QStringList>
#include <chrono>

namespace vel {

using namespace bookings;
using namespace dict;
using namespace std::chrono_literals;

namespace {

// Runs the batch delete as one coroutine: it takes the caller's request, opens the three files,
// then handles window events until OK or Cancel closes the window. An OK that passes the date
// checks leads to the deleting, the release of the files, the compacting and the closing message,
// in that order. The entry field writes straight into a local of the coroutine, so the window and
// the checks share one value. Each way out hands the response back through giveResponse.
enum : int {
    DATE_PROMPT = 1,
    DATE = 2,
    STATUS_LINE = 3,
    PROGRESS = 4,
    OK = 5,
    CANCEL = 6,
    HELP = 7,
};

const char* const kTitle = "Batch Delete Old Bookings";

// The entry is bound to `before` by address, so the variable must outlive the window made from
// this description.
WindowDesc window(qint32* before) {
    WindowDesc d;
    d.name = "BATCHDELETE$WINDOW";
    d.title = kTitle;
    d.at = {-1, -1, 236, 74};
    d.help = "~DELBATDIAL";
    d.status = "Deletes all Bookings scheduled BEFORE the specified date.";
    // Starts hidden and is shown only once an OK has passed the date checks.
    ControlDesc progress =
        control(ControlKind::Progress, PROGRESS, {8, 40, 220, 8}, "", ControlFlag::Hidden);
    d.controls = {
        prompt(DATE_PROMPT, {8, 10, 100, 10}, "&Delete bookings before:"),
        entry(DATE, {110, 8, 64, 12}, "@D3", Binding(before),
              "Deletes all Bookings scheduled BEFORE the specified date.",
              "Delete activitities before this date"),
        shown(STATUS_LINE, {8, 26, 220, 10}),
        progress,
        button(OK, {56, 54, 54, 14}, "OK", "", ControlFlag::Default),
        button(CANCEL, {116, 54, 54, 14}, "Cancel", "", ControlFlag::Cancel),
        button(HELP, {176, 54, 54, 14}, "Help", "", ControlFlag::HelpButton),
    };
    return d;
}

// The English locale groups digits whatever the machine's settings are, so 12345 reads as 12,345.
QString number(long n) {
    return QLocale(QLocale::English).toString(static_cast<qlonglong>(n));
}

// What the batch did, in words.
QString summary(const BatchResult& r, Date cutoff, const std::vector<Compaction>& compacted) {
    // One date and no emptied booking gives "Deleted 1 booking date before ..., and 0 bookings
    // left without dates."
    QString text = "Deleted " + number(r.dates) +
                   (r.dates == 1 ? " booking date" : " booking dates") + " before " +
                   rt::formatPicture("D3", cutoff) + ", and " + number(r.bookings) +
                   (r.bookings == 1 ? " booking" : " bookings") + " left without dates.";
    // An early end returns from this branch without looking at `compacted`, which the caller
    // leaves empty in that case.
    if (r.error || r.stopped) {
        text += "\n\nThe batch delete stopped before its end";
        // A stop without an error code has no cause to name, so the sentence goes from "before its
        // end" straight to its full stop.
        if (r.error)
            text += QString(": %1 (%2) in %3")
                        .arg(QString::fromStdString(rt::errorTextFor(r.error)))
                        .arg(r.error)
                        .arg(QString::fromStdString(r.failedFile));
        text += ". No booking was left without its dates, nor dates without their booking; "
                "run the batch delete again to delete the rest. The files were not compacted.";
        return text;
    }
    // The two lists are independent: one message can name DATES as compacted and give the reason
    // why another file was not.
    QStringList done, skipped;
    for (const Compaction& c : compacted) {
        if (c.done)
            done << c.label;
        else
            skipped << QString(c.label) + ": " + QString::fromStdString(c.why) + ".";
    }
    if (!done.isEmpty()) text += "\n\nCompacted: " + done.join(", ") + ".";
    if (!skipped.isEmpty())
        text += "\n\nNot compacted (the deletions are done):\n" + skipped.join("\n") +
                "\nClose the file everywhere else and run the batch delete again to compact it.";
    return text;
}

} // namespace

namespace {
bool g_running = false; // one batch delete at a time in this program
}

QCoro::Task<> BATCHDELETE() {
    // The request is taken before anything can suspend, and the response starts as cancelled, so
    // the early exits need only give it back.
    lists::OwnCodes own = lists::takeRequest();
    own.response = RESPONSE_CANCELLED;
    // When the flag is clear, nothing suspends between this test and the setting of it, so a
    // second call cannot slip in between.
    if (g_running) {
        co_await Message("The batch delete is already open in another window.", kTitle,
                         MessageIcon::Error, Button::Ok);
        lists::giveResponse(own);
        co_return;
    }
    g_running = true;
    // Clears the flag on every way out from here, an exception included. It is declared after the
    // refusal above, because a refused call must not clear the flag of the one that is running.
    struct Done {
        ~Done() { g_running = false; }
    } done;
    std::vector<FileBlock*> files{&ACTIVITY, &DATES, &RESACT};
    const bool opened = co_await useFiles(files);
    if (!opened) {
        lists::giveResponse(own);
        co_return;
    }
    // Turns false once an OK has released the files; without it they would be released a second
    // time at the end.
    bool held = true; // the files are in this window's use
    // Today is the latest date accepted, so the proposed value passes the check as it stands.
    qint32 before = rt::today();
    Window w(window(&before));
    w.display();
    w.select(DATE);
    // A date after today is refused: today's and later bookings always stay.
    auto refuseFuture = [&] {
        // Today is read at each call, so a window left open past midnight goes by the new day.
        if (before <= rt::today()) return false;
        // Falling back to today gives a value that passes this same test at the next try.
        before = rt::today();
        w.display(DATE);
        w.setText(STATUS_LINE, "Sorry, future dates are not allowed.");
        w.select(DATE);
        return true;
    };
    while (auto e = co_await w.accept()) {
        if (e.code == EventCode::OpenWindow) w.display();
        if (e.code != EventCode::Accepted) continue;
        if (e.control == DATE) {
            // A good date wipes an earlier refusal; a refused one keeps the text that refuseFuture
            // has just set.
            if (!refuseFuture()) w.setText(STATUS_LINE, "");
            continue;
        }
        if (e.control == CANCEL) {
            w.close();
            continue;
        }
        if (e.control != OK) continue;
        // refuseFuture runs only when validateAll reports nothing, so its status text appears only
        // for a date that is otherwise valid.
        if (w.validateAll() != 0 || refuseFuture()) {
            w.select(DATE);
            continue;
        }
        // A zero date is not after today, so refuseFuture lets it through and it has to be caught
        // here.
        if (before <= 0) {
            w.setText(STATUS_LINE, "Type the date before which bookings are deleted.");
            w.select(DATE);
            continue;
        }
        // Read once and given to both calls, so that the cutoff shown and the deletion go by the
        // same day even if midnight passes meanwhile.
        const Date today = rt::today();
        const Date cutoff = batchCutoff(before, today);
        // The date and the buttons go off before the first suspension below, so they cannot be
        // used while the batch waits.
        w.disable(DATE);
        w.disable(OK, CANCEL);
        w.unhide(PROGRESS);
        w.setProgress(PROGRESS, 0);
        w.setText(STATUS_LINE,
                  "Deleting bookings before " + rt::formatPicture("D3", cutoff) + "...");
        BatchResult r;
        {
            WaitCursor wait;
            co_await sleepFor(0ms); // the status is shown before the work holds the program
            // The callback holds the window by reference, which is sound because the batch is
            // awaited here while `w` is alive.
            std::function<void(int)> progress = [&w](int p) { w.setProgress(PROGRESS, p); };
            r = co_await batchDelete(before, today, progress);
        }
        // The files are closed here before they are opened again for this station alone.
        for (FileBlock* f : files)
            releaseFile(*f);
        held = false;
        std::vector<Compaction> compacted;
        // Compacting follows only a batch that ran to its end; otherwise the list stays empty and
        // the message says the files were not compacted.
        if (!r.error && !r.stopped) {
            w.setText(STATUS_LINE, "Compacting the booking files...");
            WaitCursor wait;
            co_await sleepFor(0ms);
            compacted = compactBookingFiles();
        }
        w.setProgress(PROGRESS, 100);
        w.setText(STATUS_LINE, "");
        // One file left uncompacted is enough for the error icon, even though the deletions are
        // done.
        bool trouble = r.error || r.stopped;
        for (const Compaction& c : compacted)
            trouble = trouble || !c.done;
        // While the program is closing down no message is put up, but the response is still given.
        if (!closingDown())
            co_await Message(summary(r, cutoff, compacted), kTitle,
                             trouble ? MessageIcon::Error : MessageIcon::Information, Button::Ok);
        // Completed means that the batch ran: it is also the answer after an error or a stop, when
        // some dates may already be gone.
        own.response = RESPONSE_COMPLETED;
        w.close();
    }
    if (held)
        for (FileBlock* f : files)
            releaseFile(*f);
    lists::giveResponse(own);
}

} // namespace vel
