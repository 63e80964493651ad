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

// Runs the command when it is one of these (`*handled` true), else leaves it.
int runFileCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   bool* handled);

extern const char* kFileUsage;

} // namespace twltool
