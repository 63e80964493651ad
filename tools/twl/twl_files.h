// twl's whole-file and recovery commands:
//   twl import FILE[\!TABLE]          the stored definition, as the import reads it
//   twl copy FROM[\!TABLE] TO[\!TABLE]
//   twl rename FROM[\!TABLE] TO[\!TABLE]
//   twl remove FILE[\!TABLE]
//   twl compact FILE                  rewrite the file into fresh, packed pages
//   twl recover FILE [--forward|--back]
//                                     finish or drop an interrupted commit or
//                                     transaction and say which; the option
//                                     decides one whose control file is gone
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace twltool {

struct FileCommand {
    std::string command;            // import, copy, rename, remove, compact or recover
    std::vector<std::string> files; // two for copy and rename, else one
    std::string password;           // the owner password to open the (first) file with
    bool force = false;             // copy: replace an existing target
    int forced = -1;                // recover: 1 --forward, 0 --back, -1 ask the control file
};

bool isFileCommand(const std::string& command);

// Runs a command whose arguments run() has checked.
int runFileCommand(const FileCommand& c, std::ostream& out, std::ostream& err);

} // namespace twltool
