// The program's command line and what happens before the frame opens:
//
//   velmoran [--owner-password=TEXT] [DATAFOLDER]
//   velmoran --help | --version
//
// The data folder is the program's current folder for its whole run (default:
// the folder it was started in). Exit statuses: 0 after a normal end, 1 after
// a fatal stop (a data file that cannot be opened or created, a wrong owner
// password, ...), 2 for a command line it does not understand.
#pragma once

#include <QString>
#include <iosfwd>
#include <optional>
#include <vector>

namespace vel {

inline constexpr int EXIT_STOPPED = 1;
inline constexpr int EXIT_USAGE = 2;

// "usage: velmoran [--owner-password=TEXT] [DATAFOLDER]" and a newline.
extern const char* const usageLine;

struct StartRequest {
    std::optional<int> exitNow; // --help, --version or a bad command line: end with this
    QString folder;             // the data folder as given; empty: the current folder
};

// The arguments after the program's name, the owner password already taken out.
// Prints the help, the version or what is wrong (with the usage line).
StartRequest parseCommandLine(const std::vector<QString>& args, std::ostream& out,
                              std::ostream& err);

// Makes `folder` the current folder (empty: stays). 0, or the exit status with
// the reason printed: EXIT_USAGE when it does not exist or is no folder (never
// made here: a share that is not mounted must not become an empty local
// folder), EXIT_STOPPED when it cannot be entered.
int enterDataFolder(const QString& folder, std::ostream& err);

// Fatal stops show their closing text in a window and on standard error.
void installHaltPresenter();

} // namespace vel
