/*
 * Turns the command line into a StartRequest, moves the process into the data folder and sets how
 * a fatal stop is shown. Nothing here ends the program: parseCommandLine puts an exit status in
 * exitNow, and enterDataFolder returns one, with 0 meaning carry on. Output goes to the streams
 * the caller passes in, except for the halt text, which goes to stderr and a message box.
 */
#include "core/startup.h"

#include "runtime/window/message.h"
#include "runtime/window/procedure.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <unistd.h>

#ifndef VEL_VERSION
// Used only when the build does not define a version.
#define VEL_VERSION "1.0"
#endif

namespace vel {

const char* const usageLine = "usage: velmoran [--owner-password=TEXT] [DATAFOLDER]\n";

namespace {

constexpr const char* helpText =
    "Velmoran, a resource-booking scheduler.\n"
    "\n"
    "DATAFOLDER holds Velmoran's data files (*.TWL) and is the folder the\n"
    "program works in; default: the current folder. It must exist; the data\n"
    "files are made there when missing. Several workstations may work on one\n"
    "folder (a network share) at once.\n"
    "\n"
    "  --owner-password=TEXT  the owner password of USERPREF and RESOURCES\n"
    "                         (also the environment variable\n"
    "                         VELMORAN_OWNER_PASSWORD; default: the built-in\n"
    "                         one). Every station of one folder must use the\n"
    "                         same one.\n"
    "  -h, --help             show this text and end\n"
    "  --version              show the version and end\n"
    "\n"
    "Exit status: 0 after a normal end, 1 after a fatal stop (a data file that\n"
    "cannot be opened or made, a wrong owner password), 2 for a command line\n"
    "or data folder that is not understood.\n";

// The text is written to stderr before the box opens, so it is there even while the box waits for
// its answer. It is taken by value because the coroutine may outlive the caller's string.
QCoro::Task<> presentHalt(QString text) {
    std::fprintf(stderr, "velmoran: %s\n", text.toLocal8Bit().constData());
    co_await Message(text, QCoreApplication::applicationName(), MessageIcon::Hand, Button::Ok);
}

} // namespace

StartRequest parseCommandLine(const std::vector<QString>& args, std::ostream& out,
                              std::ostream& err) {
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{"h", "help"});
    const QCommandLineOption version("version");
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument("DATAFOLDER", "");
    // QCommandLineParser takes the first entry for the program's name and skips it, so one is put
    // in front of the real arguments.
    QStringList all{"velmoran"};
    for (const QString& a : args)
        all << a;
    StartRequest r;
    auto refuse = [&](const QString& why) {
        err << "velmoran: " << why.toStdString() << "\n" << usageLine;
        r.exitNow = EXIT_USAGE;
        return r;
    };
    // parse() only reports errors, where process() would print and end the program itself. An
    // unknown option is refused even when --help stands beside it.
    if (!parser.parse(all)) return refuse(parser.errorText());
    if (parser.isSet(help)) {
        out << usageLine << "\n" << helpText;
        r.exitNow = 0;
        return r;
    }
    if (parser.isSet(version)) {
        out << "velmoran " << VEL_VERSION << "\n";
        r.exitNow = 0;
        return r;
    }
    const QStringList folders = parser.positionalArguments();
    if (folders.size() > 1) return refuse("one data folder only, not " + folders.join(' '));
    if (!folders.isEmpty()) {
        // An empty argument is not the same as none: with none, r.folder keeps its default.
        if (folders[0].isEmpty()) return refuse("the data folder is an empty name");
        r.folder = folders[0];
    }
    return r;
}

int enterDataFolder(const QString& folder, std::ostream& err) {
    // No folder named means staying in the current one.
    if (folder.isEmpty()) return 0;
    const QFileInfo info(folder);
    const std::string name = folder.toLocal8Bit().toStdString();
    if (!info.exists()) {
        err << "velmoran: " << name << ": no such folder\n";
        return EXIT_USAGE;
    }
    if (!info.isDir()) {
        err << "velmoran: " << name << ": not a folder\n";
        return EXIT_USAGE;
    }
    // The change applies to the whole process, so relative file names resolve in the data folder
    // from here on. A folder that exists but cannot be entered gives EXIT_STOPPED, not EXIT_USAGE.
    if (::chdir(QFile::encodeName(folder).constData()) != 0) {
        err << "velmoran: " << name << ": " << std::strerror(errno) << "\n";
        return EXIT_STOPPED;
    }
    return 0;
}

void installHaltPresenter() {
    setHaltPresenter(&presentHalt);
}

} // namespace vel
