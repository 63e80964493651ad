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

// A started procedure: the notification arrives inside an engine call, where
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

} // namespace

void installUnsharedFolderWarning() {
    auto previous = rt::engineHooks().notify;
    rt::engineHooks().notify = [previous](int what, FileBlock* fb, int arg) {
        if (previous) previous(what, fb, arg);
        if (what != TWL_NOTE_UNSHARED || g_warned) return;
        g_warned = true;
        g_file = fb ? std::string(fb->name, fb->nameLen) : std::string("the data files");
        start(UNSHAREDWARNING, 25000);
    };
}

} // namespace vel
