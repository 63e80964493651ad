// REBUILDKEYS: every key of eight files built afresh from their records.
#include "core/checkopen.h"
#include "core/dict/files.h"
#include "core/fileuse.h"
#include "core/masterfiles.h"
#include "core/ri/ri.h"
#include "maintenance/maintenance.h"
#include "runtime/files.h"
#include "runtime/window/cursor.h"
#include "runtime/window/message.h"
#include "runtime/window/procedure.h"
#include "runtime/window/retry.h"
#include "runtime/window/window.h"

#include <QStringList>
#include <chrono>

namespace vel {

namespace {

using namespace std::chrono_literals;

enum : int { STATUS = 1 };

constexpr char kTitle[] = "Rebuild File Keys";

WindowDesc window() {
    WindowDesc d;
    d.name = "REBUILDKEYS$WINDOW";
    d.title = kTitle;
    d.at = {-1, -1, 130, 24};
    d.help = "~REBUILDKEYS";
    d.flags = WindowFlag::Centered;
    ControlDesc status;
    status.number = STATUS, status.kind = ControlKind::String, status.at = {8, 7, 114, 10};
    d.controls = {status};
    return d;
}

struct Group {
    const char* status;
    std::vector<FileBlock*> files;
};

// The eight files whose keys are rebuilt, in order. USERPREF, DURLIST,
// ROUTINEACT, SPECIAL and WEEKDAY are left to the file-open check.
const std::vector<Group>& groups() {
    using namespace dict;
    static const std::vector<Group> g = {
        {"Rebuilding: Bookings", {&CONTROL, &ACTIVITY}},
        {"Rebuilding: Dates", {&DATES}},
        {"Rebuilding: Resources", {&RESOURCES}},
        {"Rebuilding: Groups", {&GROUP, &GROUPRESOURCES}},
        {"Rebuilding: Res/Booking", {&RESACT}},
        {"Rebuilding: Clients", {&CLIENT}},
    };
    return g;
}

bool g_running = false;

QString errorWords(int code) {
    return QString::fromStdString(rt::errorTextFor(code)) + QString(" (%1)").arg(code);
}

enum class Result { Rebuilt, Missing, Skipped };

struct Outcome {
    Result result = Result::Rebuilt;
    QString why;
};

// Opened for this station alone (read/write, deny all): no other station can
// read or write the file while its keys are built.
constexpr int16_t kAlone = TWL_ACCESS_READWRITE | TWL_SHARE_DENY_ALL;

// Builds the keys with the file to itself. The file is closed in this program.
Outcome buildAlone(FileBlock& f) {
    rt::Open(f, kAlone);
    int rc = rt::errorCode();
    if (rc == TWL_ENOTFOUND) return {Result::Missing, {}};
    if (rc == TWL_EREBUILD) {
        // Keys left incomplete: the build opens the file itself, refusing
        // while another station has it open for writing.
        rt::BuildAllKeys(f);
        rc = rt::errorCode();
    } else if (rc == 0) {
        rt::BuildAllKeys(f);
        rc = rt::errorCode();
        rt::Close(f);
        if (rc == 0) rc = rt::errorCode();
    }
    if (rc == 0) return {};
    if (rc == TWL_ELOCKED || rc == TWL_EEXCLUSIVE)
        return {Result::Skipped, "another station has the file open"};
    return {Result::Skipped, errorWords(rc)};
}

QCoro::Task<Outcome> rebuild(FileBlock& f) {
    int32_t& count = useCountOf(f);
    const int frame = frameShareOf(f);
    if (count > frame) co_return Outcome{Result::Skipped, "it is open in another Velmoran window"};
    if (count == 0) co_return buildAlone(f);

    // Only the frame has it open: closed around the build and opened again.
    rt::Close(f);
    if (const int rc = rt::errorCode(); rc != 0) {
        co_return Outcome{Result::Skipped, rc == TWL_EINTRANS
                                               ? QString("a change to it is not finished")
                                               : errorWords(rc)};
    }
    Outcome o = buildAlone(f);
    // Another station rebuilding the same file has it to itself for a while.
    std::function<int()> reopen = [&f] {
        rt::Open(f, TWL_MODE_APP);
        return rt::errorCode();
    };
    RetryPolicy wait{60s, 200ms, {TWL_ELOCKED}};
    const int rc = co_await retryWhileRefused(reopen, wait);
    if (rc != 0 && rc != TWL_EISOPEN) co_await CheckOpen(f); // opens it, or stops the program
    co_return o;
}

QCoro::Task<QString> runRebuild(Window& w, int* icon) {
    WaitCursor wait;
    QStringList rebuilt, missing, skipped;
    for (const Group& g : groups()) {
        w.setText(STATUS, g.status);
        co_await sleepFor(0ms); // the status is shown before the build holds the program
        for (FileBlock* f : g.files) {
            const Outcome o = co_await rebuild(*f);
            const QString label = ri::fileLabel(*f);
            if (o.result == Result::Rebuilt) rebuilt << label;
            if (o.result == Result::Missing) missing << label;
            if (o.result == Result::Skipped) skipped << label + ": " + o.why + ".";
        }
    }
    QString text;
    // The engine builds a key from where it is marked incomplete: a complete
    // key is left as it is.
    if (!rebuilt.isEmpty()) text += "Keys rebuilt where needed: " + rebuilt.join(", ") + ".";
    if (!missing.isEmpty())
        text += QString(text.isEmpty() ? "" : "\n") +
                "No file yet, nothing to rebuild: " + missing.join(", ") + ".";
    if (!skipped.isEmpty())
        text += QString(text.isEmpty() ? "" : "\n\n") + "Not rebuilt:\n" + skipped.join("\n") +
                "\nClose the file everywhere else and rebuild the keys again.";
    *icon = skipped.isEmpty() ? MessageIcon::Information : MessageIcon::Error;
    co_return text;
}

} // namespace

QCoro::Task<> REBUILDKEYS() {
    if (g_running) {
        co_await Message("The keys are already being rebuilt.", kTitle, MessageIcon::Error,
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
            int icon = MessageIcon::Information;
            const QString text = co_await runRebuild(w, &icon);
            co_await Message(text, kTitle, icon, Button::Ok);
            w.close();
        }
    }
}

} // namespace vel
