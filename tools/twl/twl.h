// twl: a command-line tool over engine files for the people who keep the data.
// Its usage text (twl --help) lists every command; twl_files.h has the whole-file
// ones. Every command takes --password=TEXT (or --password TEXT); without it the
// password is $VELMORAN_OWNER_PASSWORD, else the program's own, and it is used
// only for a file that is enciphered.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace twltool {

// Runs one command; returns the exit status (0 fine, 1 faults found or the
// command failed, 2 bad usage or a file that cannot be read).
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace twltool
