/*
 * Runs a printed scan from opening the booking files to setting the response code. The work hangs
 * on the progress window's first timer event: readScan reads the bookings in one go, printedPages
 * turns them into pages and report::printPages prints them. A blank code, a failed read or an
 * empty group stops the run with a message. Such a stop closes the window and lets the event loop
 * end by itself, so that the files are released and ResponseCode is set in one place.
 */
#include "scans/printrun.h"

#include "core/dict/files.h"
#include "core/fileuse.h"
#include "core/messages/standardwarning.h"
#include "core/request.h"
#include "runtime/files.h"
#include "runtime/report/progress.h"
#include "runtime/text.h"
#include "runtime/window/cursor.h"
#include "runtime/window/message.h"
#include "scans/printpages.h"
#include "scans/scanwindow.h"

namespace vel::scans {

using namespace dict;

namespace {

const QString kTitle = QStringLiteral("Printed Scan");

// What one read brings back. A nonzero error means the bookings may be partial, so the caller
// tests it before using the rest.
struct Read {
    PrintedScan scan;
    int error = 0;
    const char* failedFile = "DATES";
    std::vector<int32_t> unread; // bookings without their ACTIVITY record
};

// Nothing here waits: files lives until the return, so the streams are ended and the record
// buffers put back before the caller shows a message or prints.
Read readScan(bool group, const reports::CalendarChoice& c, ScanText how) {
    Read out;
    out.scan.group = group;
    out.scan.first = c.start;
    out.scan.today = c.today;
    out.scan.code = rt::fromAnsi(group ? c.group : c.resource);
    EngineScanFiles files;
    std::vector<Block> blocks;
    if (group) {
        std::vector<std::string> members;
        out.error = readGroupDay(files, c.group, c.start, members, blocks);
        for (const std::string& m : members)
            out.scan.members.push_back(rt::fromAnsi(m));
    } else {
        out.error = readResourceWeek(files, c.resource, c.start, blocks);
    }
    // The name is a string literal, so it stays valid after files is gone.
    if (out.error) out.failedFile = files.failedFile();
    for (const Block& b : blocks) {
        if (!b.found) out.unread.push_back(b.at.row.act);
        out.scan.bookings.push_back(
            {b.at.column, b.at.row.start, b.at.row.end, printedText(how, b.name, b.client)});
    }
    return out;
}

} // namespace

QCoro::Task<> runPrintedScan(bool group, reports::CalendarChoice choice) {
    RequestCode = REQUEST_NONE;
    ResponseCode = 0;
    std::vector<FileBlock*> files{&ACTIVITY, &DATES, &RESACT, &USERPREF};
    if (group) files.push_back(&GROUPRESOURCES);
    const bool haveFiles = co_await useFiles(files);
    if (!haveFiles) {
        ResponseCode = RESPONSE_CANCELLED;
        co_return;
    }
    const ScanSetup setup = readScanSetup(0, 0);
    const QString name = group ? QStringLiteral("SCANGROUPRPT") : QStringLiteral("SCANRESRPT");
    Window w(report::progressWindow(name + QStringLiteral("$PROGRESSWINDOW"),
                                    QStringLiteral("~SCANPRINT")));
    report::showProgress(w, 0, QStringLiteral("0% Completed"), QStringLiteral("Printing Report"));
    WaitCursor busy;
    // Stays cancelled unless the pages are printed or the chosen group turns out to have no
    // members.
    int32_t response = RESPONSE_CANCELLED;
    bool done = false;
    while (auto e = co_await w.accept()) {
        if (e.code == EventCode::OpenWindow) w.setTimer(1);
        if (e.code == EventCode::Accepted && e.control == report::PROGRESS_CANCEL) w.close();
        // A timer event that was already waiting when the timer is stopped must not start a second
        // print; done catches it.
        if (e.code != EventCode::Timer || done) continue;
        done = true;
        w.setTimer(0);
        const std::string& code = group ? choice.group : choice.resource;
        if (rt::isBlank(code)) {
            co_await Message(
                group ? QStringLiteral("No group was chosen, so there is nothing to print.")
                      : QStringLiteral("No resource was chosen, so there is nothing to print."),
                kTitle, MessageIcon::Information);
            w.close();
            continue;
        }
        const Read read = readScan(group, choice, setup.text);
        // Tested before the check for an empty group, since a failed read can also leave the
        // member list empty.
        if (read.error) {
            co_await StandardWarning(35, read.failedFile);
            w.close();
            continue;
        }
        if (!read.unread.empty()) {
            QStringList numbers;
            for (int32_t act : read.unread)
                numbers << QString::number(act);
            // arg fills only the literal after the plus, so a percent sign in the error text is
            // left alone. The run goes on to print afterwards.
            co_await Message(QString::fromStdString(rt::errorTextFor(TWL_ENOTFOUNDREC)) +
                                 QStringLiteral(": the booking record of booking %1 could not be "
                                                "read. Its times are printed without its name "
                                                "and client.")
                                     .arg(numbers.join(", ")),
                             kTitle, MessageIcon::Error);
        }
        if (group && read.scan.members.empty()) {
            co_await Message(QStringLiteral("The group %1 has no members, so there is nothing "
                                            "to print.")
                                 .arg(read.scan.code),
                             kTitle, MessageIcon::Information);
            response = RESPONSE_COMPLETED;
            w.close();
            continue;
        }
        const std::vector<report::PageModel> pages = printedPages(setup.day, read.scan);
        report::showProgress(w, 50, QStringLiteral("50% Completed"));
        const report::PrintOutcome o = co_await report::printPages(w, pages);
        if (o == report::PrintOutcome::Printed) response = RESPONSE_COMPLETED;
        if (!w.closing()) w.close();
    }
    for (FileBlock* f : files)
        releaseFile(*f);
    ResponseCode = response;
}

} // namespace vel::scans
