// Velmoran: the program's entry. Performs the runtime's start-up, names the
// help file and runs MAIN, the application frame, for the program's whole life.
#include "core/calendarglobals.h"
#include "core/dict/password.h"
#include "core/frame/mainframe.h"
#include "core/import/importwindows.h"
#include "core/resources.h"
#include "core/unshared.h"
#include "runtime/dbase/dbase3.h"
#include "runtime/files.h"
#include "runtime/window/help.h"
#include "runtime/window/icons.h"
#include "runtime/window/procedure.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
    std::string error;
    if (!vel::dict::configureOwnerPassword(argc, argv, &error)) {
        std::fprintf(stderr, "velmoran: %s\n", error.c_str());
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("Velmoran");
    vel::initAppResources();
    vel::rt::installEngine();
    vel::rt::installDBaseDriver();
    vel::installImportWindows();
    vel::installUnsharedFolderWarning();
    vel::bindCalendarGlobals();
    QApplication::setWindowIcon(vel::iconNamed("WEEKLAND"));

    vel::setHelpFile("VELMORAN.HLP");
    return vel::runProgram(vel::MAIN);
}
