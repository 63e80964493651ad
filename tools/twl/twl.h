// twl: a command-line tool over engine files for the people who keep the data.
//   twl tables FILE
//   twl dump FILE [--table NAME] [--keys] [--json]     (also "FILE\!TABLE")
//   twl check FILE
//   twl rebuild FILE
// Options for every command: --password TEXT (a file with an owner password).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace twltool {

// Runs one command; returns the exit status (0 fine, 1 faults found or the
// command failed, 2 bad usage or a file that cannot be read).
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace twltool
