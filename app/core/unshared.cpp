/*
 * Turns three engine notifications into message boxes. The installed hook runs inside an engine
 * call, so it records the file's name in a global and starts a procedure, which reads that global
 * and awaits the box. The in-use and unfinished names double as flags: while one is not empty, its
 * box is still unanswered and further notifications of that kind are dropped. The unshared warning
 * has a separate flag that stays set, so it comes once per run.
 */
#include "core/unshared.h"

#include "runtime/files.h"
#include "runtime/window/message.h"
#include "runtime/window/procedure.h"

#include <QString>
#include <string>

namespace vel {

namespace {

bool g_warned = false;
std::string g_file;
std::string g_inUse;
std::string g_unfinished;

// Started procedures: the notifications arrive inside an engine call, where
// no window may be awaited.
QCoro::Task<> UNSHAREDWARNING() {
    co_await Message(QString::fromStdString(
                         "The folder of " + g_file +
                         " does not support file locking, so Velmoran has opened its data "
                         "files for this workstation only.\n\nDo not open these files from "
                         "another workstation at the same time: their changes could "
                         "overwrite each other."),
                     "Folder Cannot Be Shared", MessageIcon::Error, Button::Ok);
}

QCoro::Task<> INUSEWARNING() {
    const std::string file = g_inUse;
    co_await Message(QString::fromStdString(
                         "Another workstation has " + file +
                         " open. Its folder does not support file locking, so only one "
                         "workstation at a time may open it; the lock file " +
                         file +
                         ".lck names the workstation that has it.\n\nClose Velmoran there and "
                         "try again. Remove the lock file only when that workstation is "
                         "surely not running Velmoran."),
                     "File In Use", MessageIcon::Error, Button::Ok);
    g_inUse.clear(); // answered: the next refusal says it again
}

QCoro::Task<> UNFINISHEDWARNING() {
    const std::string file = g_unfinished;
    co_await Message(
        QString::fromStdString("Your change to " + file +
                               " was saved, but could not be written into its place in the file "
                               "(the disk reported an error).\n\nThe file takes no more changes "
                               "until Velmoran is closed and started again, which finishes the "
                               "change. Check the disk first."),
        "Change Not Finished", MessageIcon::Error, Button::Ok);
    // Cleared after the answer, not before: an empty name is what lets the hook start another box
    // of this kind.
    g_unfinished.clear();
}

// A notification may come without a file block; the general wording then replaces the name and,
// not being empty, still marks the box as pending.
std::string nameOf(FileBlock* fb) {
    return fb ? std::string(fb->name, fb->nameLen) : std::string("the data files");
}

} // namespace

void installUnsharedFolderWarning() {
    auto previous = rt::engineHooks().notify;
    // The earlier hook is captured by value, since the local is gone by the time this one runs,
    // and is called first for every notification.
    rt::engineHooks().notify = [previous](int what, FileBlock* fb, int arg) {
        if (previous) previous(what, fb, arg);
        // One box at a time of each kind: a run of refused opens says it once.
        if (what == TWL_NOTE_IN_USE && g_inUse.empty()) {
            // Set before the start, because the procedure takes no arguments and finds the name
            // here.
            g_inUse = nameOf(fb);
            start(INUSEWARNING, 25000);
        }
        if (what == TWL_NOTE_UNFINISHED && g_unfinished.empty()) {
            g_unfinished = nameOf(fb);
            start(UNFINISHEDWARNING, 25000);
        }
        if (what != TWL_NOTE_UNSHARED || g_warned) return;
        g_warned = true;
        g_file = nameOf(fb);
        start(UNSHAREDWARNING, 25000);
    };
}

} // namespace vel
