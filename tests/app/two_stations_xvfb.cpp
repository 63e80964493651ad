// Two real programs on one data folder under a real X server with a window
// manager, driven by xdotool as two users at two workstations would: station
// B opens "Update Client" on Echo, station A deletes Echo, B changes the phone
// and presses OK. B is told that the record was deleted, keeps its form (now
// adding), and cancels; Echo stays deleted. Files read back and checked.
#include "two_stations_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace mdtest;

namespace {

bool onPath(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            const fs::path& cwd = {}, int keepFd = -1) {
    std::vector<char*> argv, envp;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (char** e = environ; *e; ++e) {
        std::string_view entry(*e);
        bool replaced = false;
        for (const auto& own : env)
            if (entry.substr(0, entry.find('=')) == own.substr(0, own.find('='))) replaced = true;
        if (!replaced) envp.push_back(*e);
    }
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    if (keepFd >= 0) posix_spawn_file_actions_adddup2(&fa, keepFd, 3);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// The exit status once the process has ended within `limit`, else -1.
int waitEnd(pid_t pid, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    do {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        std::this_thread::sleep_for(20ms); // polling the process state
    } while (std::chrono::steady_clock::now() < until);
    return -1;
}

struct Ended {
    pid_t pid;
    ~Ended() {
        if (pid > 0 && waitEnd(pid, 0ms) < 0) {
            kill(pid, SIGTERM);
            if (waitEnd(pid, 5s) < 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    }
};

fs::path programPath() {
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "app" / "velmoran";
}

class SharedFolderXvfb : public twotest::SharedFolder {
protected:
    std::string display;
    // xdotool commands on this display; true when they all succeed in time.
    bool xdo(const std::string& commands) {
        const std::string cmd =
            "timeout 20 env DISPLAY=:" + display + " xdotool " + commands + " >/dev/null 2>&1";
        return std::system(cmd.c_str()) == 0;
    }
    // `search` for the visible window of station `pid` titled exactly `title`.
    static std::string find(pid_t pid, const std::string& title, bool sync = true) {
        return std::string("search ") + (sync ? "--sync " : "") + "--all --onlyvisible --pid " +
               std::to_string(pid) + " --name '^" + title + "$'";
    }
    bool shows(pid_t pid, const std::string& title) { return xdo(find(pid, title, false)); }
    // Waits up to `seconds` for the window to appear.
    bool appears(pid_t pid, const std::string& title, int seconds) {
        const std::string cmd = "timeout " + std::to_string(seconds) + " env DISPLAY=:" + display +
                                " xdotool " + find(pid, title) + " >/dev/null 2>&1";
        return std::system(cmd.c_str()) == 0;
    }
    // Keys to a window of station `pid` once it is active and has settled (a
    // window takes no keys before it has its focus), until `then` appears.
    // Only for keys that do no harm when they are given twice.
    bool keysUntil(pid_t pid, const std::string& window, const std::string& keys,
                   const std::string& then) {
        for (int attempt = 0; attempt < 4; ++attempt) {
            keysOnce(pid, window, keys);
            if (appears(pid, then, 4)) return true;
        }
        return false;
    }
    // Keys given once, to a window that has been open for a while. They go to
    // the focused window (a window that closes on a key press is no error).
    bool keysOnce(pid_t pid, const std::string& window, const std::string& keys) {
        return xdo(find(pid, window) + " windowactivate --sync") &&
               xdo("sleep 0.5 key --delay 200 " + keys);
    }
    // Keys to the message box of station `pid` titled `title`: a modal box is
    // active on top of its window once it is shown.
    bool keysToBox(pid_t pid, const std::string& title, const std::string& keys) {
        return xdo(find(pid, title)) && xdo("sleep 0.5 key --delay 200 " + keys);
    }
};

} // namespace

TEST_F(SharedFolderXvfb, DeletedWhileTheOtherStationChangesIt) {
    if (!onPath("Xvfb") || !onPath("xdotool") || !onPath("openbox") || !onPath("xprop") ||
        !fs::exists(programPath()))
        GTEST_SKIP() << "needs Xvfb, openbox, xdotool, xprop and the built program";
    client("Alpha", "111");
    client("Echo", "111");
    closeAll();

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t x = spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x900x24", "-nolisten", "tcp"},
                    {}, {}, fds[1]);
    close(fds[1]);
    ASSERT_GT(x, 0);
    Ended endX{x};
    char ch;
    while (read(fds[0], &ch, 1) == 1 && ch != '\n')
        display += ch;
    close(fds[0]);
    ASSERT_FALSE(display.empty());
    const std::string env = "DISPLAY=:" + display;
    pid_t wm = spawn({"openbox", "--sm-disable"}, {env});
    Ended endWm{wm};
    // A window mapped before the window manager runs stays unmanaged: wait
    // until openbox has announced itself on the root window.
    const std::string wmCheck =
        env + " xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'";
    bool managed = false;
    // A generous bound: on a loaded machine openbox can take long to start.
    for (auto until = std::chrono::steady_clock::now() + 90s;
         !managed && std::chrono::steady_clock::now() < until;) {
        managed = std::system(wmCheck.c_str()) == 0;
        if (!managed) std::this_thread::sleep_for(20ms); // polling the root window
    }
    ASSERT_TRUE(managed) << "openbox did not start";

    const fs::path source = fs::path(__FILE__).parent_path().parent_path().parent_path();
    const std::vector<std::string> programEnv{env, "QT_QPA_PLATFORM=xcb",
                                              "LSAN_OPTIONS=suppressions=" +
                                                  (source / "scripts/lsan.supp").string()};
    const fs::path data = dir.path().toStdString();
    pid_t a = spawn({programPath().string()}, programEnv, data);
    ASSERT_GT(a, 0);
    Ended endA{a};
    ASSERT_TRUE(xdo(find(a, "Velmoran 1.0"))) << "station A shows no frame";
    pid_t b = spawn({programPath().string()}, programEnv, data);
    Ended endB{b};
    ASSERT_TRUE(xdo(find(b, "Velmoran 1.0"))) << "station B shows no frame";

    // B: Clients > Browse Clients; "e" finds Echo; Alt+C is Change: Update Client.
    ASSERT_TRUE(keysUntil(b, "Velmoran 1.0", "alt+c b", "Browse Clients"));
    ASSERT_TRUE(keysUntil(b, "Browse Clients", "e alt+c", "Update Client")) << "B has no form";

    // A: Browse Clients, Echo, Delete; the confirmation's OK (Tab from Cancel).
    ASSERT_TRUE(keysUntil(a, "Velmoran 1.0", "alt+c b", "Browse Clients"));
    ASSERT_TRUE(keysUntil(a, "Browse Clients", "e Delete", "Confirm Delete"));
    ASSERT_TRUE(keysToBox(a, "Confirm Delete", "Tab space"));
    // A's delete is committed once Echo is gone from the file (read as a third station).
    bool deleted = false;
    for (auto until = std::chrono::steady_clock::now() + 15s;
         !deleted && std::chrono::steady_clock::now() < until;) {
        reopen();
        const Strings now = clients();
        closeAll();
        deleted = now == Strings{"Alpha"};
        if (!deleted) std::this_thread::sleep_for(20ms); // polling the file, not timing A
    }
    ASSERT_TRUE(deleted) << "A did not delete Echo";

    // B: the phone (two fields on from the name), then Enter: OK.
    ASSERT_TRUE(keysOnce(b, "Update Client", "Tab Tab ctrl+a 5 5 5 Return"));
    ASSERT_TRUE(appears(b, "Update Operation Error", 10)) << "B was not told";
    ASSERT_TRUE(keysToBox(b, "Update Operation Error", "Return"));
    if (appears(b, "Record Update Error", 2)) {
        // Where a retry is offered, the user of the issue said Yes and Echo came back.
        ADD_FAILURE() << "B was offered to save again";
        keysToBox(b, "Record Update Error", "alt+y");
    }
    EXPECT_TRUE(appears(b, "Update Client", 5)) << "the form stays open with what B typed";
    EXPECT_FALSE(shows(b, "Update Operation Error"));
    // Cancel: message 33 ("Do you want to save the changes?"), No (its default).
    ASSERT_TRUE(keysUntil(b, "Update Client", "Escape", "Update Cancelled"));
    ASSERT_TRUE(keysToBox(b, "Update Cancelled", "Return"));

    // Both end through File > Exit.
    for (pid_t p : {a, b})
        keysOnce(p, "Velmoran 1.0", "Escape alt+f x");
    const int endedA = waitEnd(a, 15s), endedB = waitEnd(b, 15s);
    EXPECT_EQ(endedA, 0);
    EXPECT_EQ(endedB, 0);
    if (endedA >= 0) endA.pid = 0;
    if (endedB >= 0) endB.pid = 0;

    reopen();
    EXPECT_EQ(clients(), (Strings{"Alpha"}));
    closeAll();
    EXPECT_EQ(twotest::checkFolder(dir.path()), "");
}
