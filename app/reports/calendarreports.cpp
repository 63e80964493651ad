// DAYPORT, DAYPEO, WEEKPORT and FLEXPER: a progress window over a calendar being built,
// then the preview and the printer.
#include "reports/calendarreports.h"

#include "core/calendarglobals.h"
#include "core/dict/files.h"
#include "core/fileuse.h"
#include "core/messages/standardwarning.h"
#include "core/request.h"
#include "core/ri/ri.h"
#include "reports/calendarbuilder.h"
#include "reports/reportpreview.h"
#include "runtime/files.h"
#include "runtime/report/progress.h"
#include "runtime/window/message.h"

namespace vel {

namespace {

using namespace vel::dict;
using reports::CalendarBuilder;
using reports::CalendarChoice;
using reports::CalendarKind;

// The name becomes the first part of the progress window's name, as in DAYPORT$PROGRESSWINDOW.
const char* procedureName(CalendarKind kind) {
    switch (kind) {
    case CalendarKind::Day:
        return "DAYPORT";
    case CalendarKind::Week:
        return "WEEKPORT";
    case CalendarKind::Period:
        return "FLEXPER";
    case CalendarKind::ByResource:
        return "DAYPEO";
    }
    return "";
}

// Day and ByResource both cover one day and share its wording.
QString nothingToPrint(CalendarKind kind) {
    const char* what = kind == CalendarKind::Week     ? "this week"
                       : kind == CalendarKind::Period ? "this period"
                                                      : "this day";
    return QStringLiteral("There are no bookings for %1, so there is nothing to print.")
        .arg(QLatin1String(what));
}

std::vector<FileBlock*> filesOf(CalendarKind kind) {
    if (kind == CalendarKind::ByResource) return {&ACTIVITY, &DATES, &GROUPRESOURCES, &RESACT};
    return {&ACTIVITY, &DATES, &GROUPRESOURCES, &RESACT, &GROUP};
}

// The engine ignores these; other drivers may read a view faster for them.
void quickScan(CalendarKind kind, bool on) {
    if (kind == CalendarKind::ByResource) return;
    // Sending to the files may change the current error code, so it is kept and put back for
    // whoever looks at it next.
    const int keep = rt::errorCode();
    for (FileBlock* f : {&DATES, &ACTIVITY})
        rt::Send(*f, on ? "QUICKSCAN=on" : "QUICKSCAN=off");
    rt::setError(keep, nullptr);
}

// One run: build the pages in slices on the progress window's timer, then preview and
// print them (DAYPEO: print them).
QCoro::Task<> runCalendar(CalendarKind kind, CalendarChoice choice) {
    // The choice is a parameter by value, so the coroutine holds its own copy across every
    // co_await; a reference to WEEKPORT's local would dangle once that function returns. The list
    // is kept as well, so that the files released at the end are the ones taken here.
    const std::vector<FileBlock*> files = filesOf(kind);
    // The user gave up waiting for a file another station keeps locked.
    const bool haveFiles = co_await useFiles(files);
    if (!haveFiles) {
        // Only DAYPEO answers through ResponseCode; the other three leave it alone on every path.
        if (kind == CalendarKind::ByResource) ResponseCode = RESPONSE_CANCELLED;
        co_return;
    }
    quickScan(kind, true);
    const bool direct = kind == CalendarKind::ByResource;
    const QString name = QLatin1String(procedureName(kind));
    CalendarBuilder builder(kind, std::move(choice));
    Window w(report::progressWindow(name + QStringLiteral("$PROGRESSWINDOW"),
                                    QStringLiteral("~CALREPORTS")));
    report::showProgress(
        w, 0, direct ? QStringLiteral("0.0% Completed") : QStringLiteral("0% Completed"),
        direct ? QStringLiteral("Printing Report") : QStringLiteral("Generating Report"));
    bool opened = false;
    int shown = 0;
    // Starts as cancelled, so closing the window, a failed read or a failed print needs no code of
    // its own. Only a finished print or the message about an empty calendar changes it.
    int32_t response = RESPONSE_CANCELLED;
    while (auto e = co_await w.accept()) {
        // All building happens on timer events, which leaves the window free to handle Cancel
        // between two slices.
        if (e.code == EventCode::OpenWindow) w.setTimer(1);
        if (e.code == EventCode::Accepted && e.control == report::PROGRESS_CANCEL) w.close();
        if (e.code != EventCode::Timer) continue;

        CalendarBuilder::Status s = CalendarBuilder::Status::More;
        // The first tick opens the reader and, if there is more to do, also runs the first slice.
        // Later ticks skip straight to step, since s starts as More.
        if (!opened) {
            opened = true;
            s = builder.open();
            // Only a warning: the run goes on with the status that open returned.
            if (builder.filterFailed()) co_await StandardWarning(36);
        }
        if (s == CalendarBuilder::Status::More) s = builder.step(report::kSlice);
        if (s == CalendarBuilder::Status::Failed) {
            // The timer stops before the message is awaited, so no tick steps a failed builder.
            // The failed file may be null, and the label then falls back to DATES.
            w.setTimer(0);
            FileBlock* f = builder.failedFile();
            co_await StandardWarning(35, f ? ri::fileLabel(*f) : "DATES");
            w.close();
            continue;
        }
        // Redraws only when the whole percentage changes, not on every tick.
        if (const int p = builder.percent(); p != shown) {
            shown = p;
            report::showProgress(w, p, QStringLiteral("%1% Completed").arg(p));
        }
        if (s == CalendarBuilder::Status::More) continue;

        // Stop the timer first: a later tick would call step and finish again on a builder that is
        // done.
        w.setTimer(0);
        report::showProgress(w, 100, QStringLiteral("100% Completed"));
        // The pages live in this frame until the preview and the printing have both ended.
        const std::vector<report::PageModel> pages = builder.finish();
        bool print = direct;
        if (!direct) print = co_await REPORTPREVIEW(pages) == PreviewAnswer::Print;
        if (print && builder.lines() == 0) {
            // An empty calendar is shown, never sent to the printer as blank sheets.
            co_await Message(nothingToPrint(kind), QStringLiteral("Nothing to Print"),
                             MessageIcon::Information);
            response = RESPONSE_COMPLETED;
        } else if (print) {
            const report::PrintOutcome o = co_await report::printPages(w, pages);
            if (o == report::PrintOutcome::Printed) response = RESPONSE_COMPLETED;
        }
        // The window may already be closing after the waits above.
        if (!w.closing()) w.close();
    }
    // Cancel, failure and success all leave through the end of the loop, so the files are released
    // here in each case.
    quickScan(kind, false);
    for (FileBlock* f : files)
        releaseFile(*f);
    if (direct) ResponseCode = response;
}

} // namespace

QCoro::Task<> DAYPORT() {
    // This is a plain function that returns the task, so the globals are read during the call
    // itself, before any of the run's waits.
    return runCalendar(CalendarKind::Day, reports::takeCalendarChoice());
}

QCoro::Task<> DAYPEO() {
    return runCalendar(CalendarKind::ByResource, reports::takeCalendarChoice());
}

QCoro::Task<> WEEKPORT() {
    CalendarChoice c = reports::takeCalendarChoice();
    // The week that holds the chosen day, Monday to Sunday; the globals say so afterwards.
    c.start = reports::mondayOf(c.start);
    // Six days on from Monday is Sunday: a chosen day 10 gives 8 to 14.
    c.end = c.start + 6;
    Calstart = c.start;
    CalEnd = c.end;
    return runCalendar(CalendarKind::Week, std::move(c));
}

QCoro::Task<> FLEXPER() {
    return runCalendar(CalendarKind::Period, reports::takeCalendarChoice());
}

} // namespace vel
