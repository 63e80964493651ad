// DBASEEXPORT: seven files copied into dBase III files for other programs.
#include "core/fileuse.h"
#include "core/messages/standardwarning.h"
#include "core/ri/ri.h"
#include "maintenance/exportmap.h"
#include "maintenance/maintenance.h"
#include "maintenance/testhooks.h"
#include "runtime/files.h"
#include "runtime/window/cursor.h"
#include "runtime/window/message.h"
#include "runtime/window/procedure.h"
#include "runtime/window/retry.h"
#include "runtime/window/window.h"

#include <QDir>
#include <QFileInfo>
#include <chrono>

namespace vel {

namespace {

using maintenance::ExportStep;
using namespace std::chrono_literals;

enum : int { STATUS = 1, PROGRESS = 2 };

constexpr char kTitle[] = "Exporting data files to dBase III";

WindowDesc window() {
    WindowDesc d;
    d.name = "DBASEEXPORT$WINDOW";
    d.title = kTitle;
    d.at = {-1, -1, 160, 40};
    d.help = "~DBASEEXPORT";
    d.flags = WindowFlag::Centered;
    ControlDesc status;
    status.number = STATUS, status.kind = ControlKind::String, status.at = {8, 6, 144, 10};
    ControlDesc progress;
    progress.number = PROGRESS, progress.kind = ControlKind::Progress;
    progress.at = {8, 22, 144, 10};
    d.controls = {status, progress};
    return d;
}

// One export at a time in this program: a second one would remove the files
// the first is writing.
bool g_running = false;

// The export's own text of the runtime's last error ("No space left on device (28)").
QString lastError() {
    if (rt::errorCode() == 90 && !rt::fileError().empty())
        return QString::fromStdString(rt::fileError() + " (" + rt::fileErrorCode() + ")");
    return QString::fromStdString(rt::errorText()) + QString(" (%1)").arg(rt::errorCode());
}

QString exportName(const FileBlock& f) {
    const QString path = QString::fromStdString(rt::FileName(const_cast<FileBlock&>(f)));
    return QFileInfo(path).fileName();
}

enum class Outcome { Done, Failed, Stopped };

struct FileResult {
    Outcome outcome = Outcome::Done;
    long records = 0;
    QString why; // Failed: what the user is told
};

// Copies one source file, in record order, into its export file, written
// under a temporary name that becomes the file only once it is complete.
QCoro::Task<FileResult> exportOne(Window& w, const ExportStep& step) {
    FileResult r;
    FileBlock& src = *step.source;
    FileBlock& out = *step.target;
    const QString name = exportName(out);
    rt::Create(out);
    if (rt::errorCode() == 0) rt::Open(out);
    if (rt::errorCode() != 0) {
        r.outcome = Outcome::Failed;
        r.why = name + " could not be created: " + lastError() + ".";
        rt::Rollback(out);
        co_return r;
    }
    auto giveUp = [&](QString why) {
        rt::Rollback(out);
        rt::EndStream(src);
        r.outcome = why.isEmpty() ? Outcome::Stopped : Outcome::Failed;
        r.why = std::move(why);
    };
    const int32_t total = std::max(1, rt::RecordCount(src));
    w.setProgress(PROGRESS, 0);
    rt::BeginStream(src);
    rt::BeginStream(out);
    rt::SetFileStart(src);
    auto lap = std::chrono::steady_clock::now();
    bool readAhead = false; // the record in the buffer is the next one to copy
    for (;;) {
        if (!readAhead) rt::Next(src);
        readAhead = false;
        const int rc = rt::errorCode();
        if (rc == TWL_ENORECORD) break;
        if (rc != 0) {
            giveUp(name + " was not written: " + QString(ri::fileLabel(src)) +
                   " could not be read.");
            co_await StandardWarning(35, ri::fileLabel(src));
            co_return r;
        }
        step.fill();
        rt::Append(out);
        if (rt::errorCode() != 0) {
            giveUp(name + " could not be written: " + lastError() + ".");
            co_return r;
        }
        ++r.records;
        const int every = maintenance::testing::pauseEvery;
        if (every > 0 ? r.records % every == 0
                      : (r.records & 255) == 0 && std::chrono::steady_clock::now() - lap > 40ms) {
            // Let the window show how far it is and the other windows go on;
            // the source's lock is given up meanwhile, so that other stations
            // can write between the pieces.
            const int32_t last = rt::CurrentRecordNumber(src);
            rt::EndStream(src);
            w.setProgress(PROGRESS, static_cast<int>(std::min<long>(100, r.records * 100 / total)));
            if (maintenance::testing::onExportPause) maintenance::testing::onExportPause(step);
            co_await sleepFor(0ms);
            if (closingDown()) {
                giveUp({});
                co_return r;
            }
            // Another window may have read the file meanwhile: go on after the
            // last record copied. Placed on it, the file reads it again (or, when
            // it was deleted, the one after it; past the end, the last one).
            rt::BeginStream(src);
            rt::SetRecordNumber(src, last);
            rt::Next(src);
            if (rt::errorCode() == 0) {
                const int32_t at = rt::CurrentRecordNumber(src);
                if (at > last)
                    readAhead = true;
                else if (at < last)
                    rt::setError(TWL_ENORECORD, &src); // nothing after it any more
            }
            readAhead = readAhead || rt::errorCode() != 0;
            lap = std::chrono::steady_clock::now();
        }
    }
    rt::EndStream(src);
    rt::EndStream(out);
    if (rt::errorCode() == 0) rt::Close(out); // complete: renamed into place
    if (rt::errorCode() != 0) {
        r.outcome = Outcome::Failed;
        r.why = name + " could not be written: " + lastError() + ".";
        rt::Rollback(out);
        co_return r;
    }
    w.setProgress(PROGRESS, 100);
    co_return r;
}

// What the user is told at the end; empty when the export was stopped by the
// program's close-down.
struct Report {
    QString text;
    int icon = MessageIcon::Information;
};

QCoro::Task<Report> runExport(Window& w) {
    WaitCursor wait;
    const auto steps = maintenance::exportSteps();
    const QString folder = QDir::toNativeSeparators(QDir::currentPath());
    // An earlier export is discarded first, so that no file of it is taken for
    // part of this one.
    for (const ExportStep& s : steps) {
        rt::Rollback(*s.target); // one left open is given up
        rt::Remove(*s.target);
        if (rt::errorCode() != 0 && rt::errorCode() != TWL_ENOTFOUND) {
            const QString error = lastError();
            co_return Report{"The export to dBase III did not begin: " + exportName(*s.target) +
                                 " of an earlier export could not be removed: " + error + ".",
                             MessageIcon::Error};
        }
    }
    std::vector<FileBlock*> sources;
    for (const ExportStep& s : steps)
        sources.push_back(s.source);
    // The user gave up waiting for a file another station keeps locked.
    const bool opened = co_await useFiles(sources);
    if (!opened) co_return Report{};

    QStringList done;
    FileResult failed;
    size_t at = 0;
    for (; at < steps.size(); ++at) {
        const ExportStep& s = steps[at];
        w.setText(STATUS, s.status);
        co_await sleepFor(0ms); // the status is shown before the file is read
        if (maintenance::testing::onExportStep) maintenance::testing::onExportStep(s, true);
        FileResult r = co_await exportOne(w, s);
        if (maintenance::testing::onExportStep) maintenance::testing::onExportStep(s, false);
        if (r.outcome != Outcome::Done) {
            failed = r;
            break;
        }
        done << QString("%1 (%2 %3)")
                    .arg(exportName(*s.target))
                    .arg(r.records)
                    .arg(r.records == 1 ? "record" : "records");
    }
    for (const ExportStep& s : steps)
        releaseFile(*s.source);
    if (failed.outcome == Outcome::Stopped) co_return Report{};
    if (at == steps.size())
        co_return Report{"The export to dBase III is complete. In " + folder + ":\n" +
                         done.join("\n")};
    QStringList missing;
    for (size_t i = at; i < steps.size(); ++i)
        missing << exportName(*steps[i].target);
    QString text = "The export to dBase III stopped. " + failed.why + "\n\n";
    if (!done.isEmpty()) text += "Exported to " + folder + ": " + done.join(", ") + ".\n";
    text += "Not exported (no such file is left in the folder): " + missing.join(", ") + ".";
    co_return Report{text, MessageIcon::Error};
}

} // namespace

QCoro::Task<> DBASEEXPORT() {
    if (g_running) {
        co_await Message("An export to dBase III is already running.", kTitle, MessageIcon::Error,
                         Button::Ok);
        co_return;
    }
    g_running = true;
    struct Done {
        ~Done() { g_running = false; }
    } done;
    Window w(window());
    while (auto e = co_await w.accept()) {
        if (e.code == EventCode::OpenWindow) {
            const Report r = co_await runExport(w);
            if (!r.text.isEmpty()) co_await Message(r.text, kTitle, r.icon, Button::Ok);
            w.close();
        }
    }
}

} // namespace vel
