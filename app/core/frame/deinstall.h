// Deinstall's deletion of Velmoran's files from the data folder. The program
// does it itself: it never runs a script found in the (possibly shared) folder.
#pragma once

#include <QString>
#include <string>
#include <vector>

namespace vel {

struct DeinstallReport {
    struct Kept {
        std::string file;
        std::string why;
    };
    std::vector<std::string> removed; // file names, in the order removed
    std::vector<Kept> kept;           // Velmoran's files that are there and stay
};

// The names Deinstall may delete: the thirteen data files, the seven dBase
// export files (under each name the export may have given them) and the
// transaction control file.
std::vector<std::string> deinstallFileNames();

// Deletes from the current folder (the data folder) Velmoran's thirteen data
// files, each through the engine, which refuses a file that another station
// has open. Then, only when no other station has one of them open (none is
// running Velmoran here), the dBase export files and tarnwell.tcf, the latter
// only when no other engine file in the folder may still need it. Only plain
// files and links are deleted; nothing else in the folder is touched. The
// program must have closed every data file first.
DeinstallReport removeDataFiles();

// What the user is told afterwards.
QString deinstallReportText(const DeinstallReport& report, const QString& folder);

} // namespace vel
