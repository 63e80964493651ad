// The last step of Deinstall: run "delvel.bat DELVELOK" from the data folder
// through /bin/sh, detached and not waited for.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>

namespace vel {

// Starts /bin/sh ./delvel.bat DELVELOK in `folder` (the data folder) as a
// process of its own session, with no input and only its standard output and
// error inherited: the argument vector is fixed, so nothing typed or stored
// reaches the command line. Returns the child's process id, or -1 when it
// could not be started (the caller ends the program in either case).
pid_t runDeinstallCommand(const std::string& folder);

// What the frame's Deinstall runs: runDeinstallCommand, unless a test put a
// recorder in its place.
using DeinstallRunner = std::function<void(const std::string& folder)>;
const DeinstallRunner& deinstallRunner();
void setDeinstallRunner(DeinstallRunner runner); // empty: the real command

} // namespace vel
