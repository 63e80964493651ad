// Velmoran: the program's entry. Reads the command line, enters the data
// folder, performs the runtime's start-up, names the help file and runs MAIN,
// the application frame, for the program's whole life.
#include "core/calendarglobals.h"
#include "core/dict/password.h"
#include "core/frame/mainframe.h"
#include "core/import/importwindows.h"
#include "core/resources.h"
#include "core/startup.h"
#include "core/unshared.h"
#include "runtime/dbase/dbase3.h"
#include "runtime/files.h"
#include "runtime/window/help.h"
#include "runtime/window/icons.h"
#include "runtime/window/procedure.h"

#include <QApplication>
#include <iostream>

int main(int argc, char** argv) {
    std::string error;
    if (!vel::dict::configureOwnerPassword(argc, argv, &error)) {
        std::cerr << "velmoran: " << error << "\n" << vel::usageLine;
        return vel::EXIT_USAGE;
    }
    // Before any window: --help and --version work without a display.
    std::vector<QString> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(QString::fromLocal8Bit(argv[i]));
    const vel::StartRequest request = vel::parseCommandLine(args, std::cout, std::cerr);
    if (request.exitNow) return *request.exitNow;
    if (int rc = vel::enterDataFolder(request.folder, std::cerr)) return rc;

    // Qt sees only the program's name: every argument is ours.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName("Velmoran");
    QGuiApplication::setDesktopFileName("velmoran"); // its menu entry, for the desktop's shell
    vel::initAppResources();
    vel::rt::installEngine();
    vel::rt::installDBaseDriver();
    vel::installImportWindows();
    vel::installUnsharedFolderWarning();
    vel::installHaltPresenter();
    vel::bindCalendarGlobals();
    QApplication::setWindowIcon(vel::iconNamed("WEEKLAND"));

    vel::setHelpFile("VELMORAN.HLP");
    return vel::runProgram(vel::MAIN);
}
