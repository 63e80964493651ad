// A private X display for end-to-end tests: its own Xvfb (the display number it
// picks is read through -displayfd, so parallel runs never collide), its own
// openbox, the real program started in a data folder, and xdotool to type and
// click as a user does. Everything started is ended when the session goes.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace xvfb {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline bool onPath(const char* tool) {
    std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// The tools a session needs that are missing ("" when none is).
inline std::string missingTools(std::vector<const char*> tools) {
    std::string out;
    for (const char* t : tools)
        if (!onPath(t)) out += std::string(out.empty() ? "" : ", ") + t;
    return out;
}

inline pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
                   int keepFd = -1) {
    std::vector<char*> argv, envp;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Our own settings replace inherited ones (the tests run with QT_QPA_PLATFORM=offscreen).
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
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// Waits up to `limit` for the process to end; its exit status, or -1.
inline int waitEnd(pid_t pid, std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    do {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < until);
    return -1;
}

// Ends a process this test started when the test leaves, however it leaves.
struct Ended {
    pid_t pid = -1;
    ~Ended() { end(); }
    void end() {
        if (pid > 0 && waitEnd(pid, 0ms) < 0) {
            kill(pid, SIGTERM);
            if (waitEnd(pid, 5s) < 0) {
                kill(pid, SIGKILL);
                waitEnd(pid, 5s);
            }
        }
        pid = -1;
    }
};

inline fs::path programPath() {
    // build/<config>/tests/app_tests -> build/<config>/app/velmoran
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "app" / "velmoran";
}

class Session {
public:
    // Starts Xvfb and, unless told not to, openbox; ok() tells whether both run.
    explicit Session(bool windowManager = true) {
        int fds[2];
        if (pipe(fds) != 0) return;
        x_.pid = spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x900x24", "-nolisten",
                        "tcp"},
                       {}, fds[1]);
        close(fds[1]);
        std::string number;
        char c;
        while (x_.pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty()) return;
        display_ = "DISPLAY=:" + number;
        if (windowManager) {
            // openbox runs its start-up command once it manages the screen.
            ready_ = fs::temp_directory_path() /
                     ("velmoran-openbox-" + std::to_string(getpid()) + "-" + number);
            fs::remove(ready_);
            wm_.pid = spawn({"openbox", "--sm-disable", "--startup", "touch " + ready_.string()},
                            {display_});
            // A generous bound: on a loaded machine openbox can take long to start.
            auto until = std::chrono::steady_clock::now() + 90s;
            while (!fs::exists(ready_) && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(20ms);
            if (!fs::exists(ready_)) return;
        }
        ok_ = true;
    }
    ~Session() {
        program_.end();
        wm_.end();
        x_.end();
        if (!ready_.empty()) fs::remove(ready_);
    }
    bool ok() const { return ok_; }
    const std::string& display() const { return display_; }

    // Starts the program in `data`; false when it could not be started.
    bool startProgram(const fs::path& data) {
        const fs::path previous = fs::current_path();
        fs::current_path(data);
        // Under the sanitizers the exit status counts leaks: Qt's known ones are suppressed
        // as in every other test.
        const fs::path source = fs::path(__FILE__).parent_path().parent_path().parent_path();
        const std::string lsan =
            "LSAN_OPTIONS=suppressions=" + (source / "scripts/lsan.supp").string();
        program_.pid = spawn({programPath().string()}, {display_, "QT_QPA_PLATFORM=xcb", lsan});
        fs::current_path(previous);
        return program_.pid > 0;
    }
    // The program's exit status once it ends within `limit`, else -1.
    int programEnd(std::chrono::milliseconds limit = 15s) {
        const int status = waitEnd(program_.pid, limit);
        if (status >= 0) program_.pid = -1; // reaped
        return status;
    }

    // Runs an xdotool command line (arguments as for xdotool) within `seconds`; true on
    // success.
    bool xdo(const std::string& args, int seconds = 20) const {
        return sh("xdotool " + args, seconds);
    }
    // Runs a shell command on the display within `seconds`.
    bool sh(const std::string& command, int seconds = 20) const {
        std::string quoted;
        for (char ch : command) {
            if (ch == '\'')
                quoted += "'\\''";
            else
                quoted += ch;
        }
        const std::string cmd = display_ + " timeout " + std::to_string(seconds) + " sh -c '" +
                                quoted + "' >/dev/null 2>&1";
        return std::system(cmd.c_str()) == 0;
    }
    // The output of a shell command on the display (empty on failure).
    std::string output(const std::string& command) const {
        std::string out;
        FILE* p = popen((display_ + " " + command + " 2>/dev/null").c_str(), "r");
        if (!p) return out;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
        return out;
    }
    // Waits until a visible window has exactly this title; true when it came.
    bool waitForWindow(const std::string& title, int seconds = 20) const {
        return xdo("search --sync --onlyvisible --name '^" + title + "$'", seconds);
    }
    // Gives the window of this title the focus (through the window manager) and waits for it.
    bool activate(const std::string& title) const {
        return xdo("search --sync --onlyvisible --name '^" + title +
                   "$' windowactivate --sync");
    }
    // Keys to the focused window, a short pause after each as a user's typing has.
    bool keys(const std::string& keys) const { return xdo("key --delay 150 " + keys); }
    bool type(const std::string& text) const { return xdo("type --delay 100 '" + text + "'"); }

private:
    Ended x_, wm_, program_;
    std::string display_;
    fs::path ready_;
    bool ok_ = false;
};

// A fresh data folder for one test, removed afterwards.
struct DataFolder {
    fs::path path;
    explicit DataFolder(const std::string& name) {
        path = fs::temp_directory_path() / ("velmoran-" + name + "-" + std::to_string(getpid()));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~DataFolder() { fs::remove_all(path); }
};

} // namespace xvfb
