#include "core/frame/deinstall.h"

#include <fcntl.h>
#include <spawn.h>

extern char** environ;

namespace vel {

namespace {
DeinstallRunner& runnerSlot() {
    static DeinstallRunner runner;
    return runner;
}
} // namespace

const DeinstallRunner& deinstallRunner() {
    static const DeinstallRunner real = [](const std::string& folder) {
        runDeinstallCommand(folder);
    };
    return runnerSlot() ? runnerSlot() : real;
}

void setDeinstallRunner(DeinstallRunner runner) {
    runnerSlot() = std::move(runner);
}

pid_t runDeinstallCommand(const std::string& folder) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (posix_spawn_file_actions_init(&actions) != 0) return -1;
    if (posix_spawnattr_init(&attr) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    // A session of its own, so the script outlives us; stdin from /dev/null;
    // every other descriptor closed, so that the data files' handles and locks
    // stay ours and go when we end.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    char sh[] = "/bin/sh";
    char script[] = "./delvel.bat"; // the folder's own script, never one found on PATH
    char argument[] = "DELVELOK";
    char* argv[] = {sh, script, argument, nullptr};
    pid_t pid = -1;
    int rc = posix_spawn(&pid, sh, &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return rc == 0 ? pid : -1;
}

} // namespace vel
