// The real program under a real X server with a window manager, driven from the
// keyboard: a data folder it cannot write to, and Deinstall from the File menu.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

bool onPath(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

fs::path programPath() {
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "app" / "velmoran";
}

// Starts args with `env` added; standard error to errPath (or nowhere), and
// keepFd as descriptor 3.
pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            const std::string& errPath = "/dev/null", int keepFd = -1) {
    std::vector<char*> argv, envp;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        bool replaced = false;
        for (const auto& own : env)
            replaced = replaced || entry.substr(0, entry.find('=')) == own.substr(0, own.find('='));
        if (!replaced) envp.push_back(*e);
    }
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (keepFd >= 0) posix_spawn_file_actions_adddup2(&fa, keepFd, 3);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// The exit status once the process ends within `limit`, 128 + signal, or -1.
int waitEnd(pid_t pid, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(20ms);
    }
    return -1;
}

// A private X server with openbox, ended (with everything started on it) at the end.
class Desktop : public ::testing::Test {
protected:
    std::string display;
    std::vector<pid_t> started;
    fs::path dir;

    void SetUp() override {
        if (!onPath("Xvfb") || !onPath("xdotool") || !onPath("openbox") || !onPath("xprop") ||
            !fs::exists(programPath()))
            GTEST_SKIP() << "needs Xvfb, openbox, xdotool, xprop and the built program";
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t x =
            spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                  {}, "/dev/null", fds[1]);
        close(fds[1]);
        ASSERT_GT(x, 0);
        started.push_back(x);
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            display += c;
        close(fds[0]);
        ASSERT_FALSE(display.empty());
        started.push_back(spawn({"openbox"}, {env()}));
        // Windows mapped before the window manager runs are never activated.
        const std::string managed = "timeout 20 sh -c 'until env " + env() +
                                    " xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "
                                    "\"window id\"; do sleep 0.1; done'";
        ASSERT_EQ(std::system(managed.c_str()), 0) << "openbox did not start";
        dir = fs::temp_directory_path() /
              ("velmoran-xvfb-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        for (auto p = started.rbegin(); p != started.rend(); ++p)
            if (*p > 0 && waitEnd(*p, 0ms) < 0) {
                kill(*p, SIGTERM);
                waitEnd(*p, 5s);
            }
        if (!dir.empty()) {
            fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
            fs::remove_all(dir);
            fs::remove(dir.string() + ".err");
        }
    }
    std::string env() const { return "DISPLAY=:" + display; }

    // Runs xdotool with `args` (a shell word list) for at most 20 seconds.
    bool xdo(const std::string& args) {
        const std::string cmd = "timeout 20 env " + env() + " xdotool " + args + " >/dev/null 2>&1";
        return std::system(cmd.c_str()) == 0;
    }
    // Asks again until the window is there: a search meets windows that vanish under
    // it (the box just answered) and then gives up.
    bool waitWindow(const std::string& title) {
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < until) {
            if (xdo("search --onlyvisible --name '^" + title + "$'")) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
    // Gives the window the focus and presses `keys`, again while it is still there: a
    // key that reaches a box before its button has the focus is lost.
    bool answer(const std::string& title, const std::string& keys) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            xdo("search --onlyvisible --name '^" + title +
                "$' windowactivate --sync sleep 0.3 key " + keys);
            for (int i = 0; i < 20; ++i) {
                if (!xdo("search --onlyvisible --name '^" + title + "$'")) return true;
                std::this_thread::sleep_for(100ms);
            }
        }
        return false;
    }
    pid_t startProgram(const std::vector<std::string>& prefix,
                       const std::vector<std::string>& args) {
        std::vector<std::string> all = prefix;
        all.push_back(programPath().string());
        all.insert(all.end(), args.begin(), args.end());
        const std::string lsan =
            "LSAN_OPTIONS=suppressions=" VEL_TEST_SOURCE_DIR "/scripts/lsan.supp";
        pid_t p = spawn(all, {env(), "QT_QPA_PLATFORM=xcb", lsan}, dir.string() + ".err");
        started.push_back(p);
        return p;
    }
    std::string errors() const {
        std::ifstream f(dir.string() + ".err");
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
};

} // namespace

// A folder the user may not write to: the file-open check names the file and the
// error, the closing text follows, and the program ends with status 1.
TEST_F(Desktop, AFolderThatCannotBeWrittenEndsWithTheMessageAndStatusOne) {
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
    // root writes anywhere: the program then runs as nobody.
    std::vector<std::string> prefix;
    if (geteuid() == 0) prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    pid_t program = startProgram(prefix, {dir.string()});
    ASSERT_GT(program, 0);
    ASSERT_TRUE(waitWindow("File Creation Error")) << errors();
    EXPECT_TRUE(answer("File Creation Error", "Return"));
    ASSERT_TRUE(waitWindow("Velmoran")) << "no closing text";
    EXPECT_TRUE(answer("Velmoran", "Return"));
    EXPECT_EQ(waitEnd(program, 10s), 1);
    EXPECT_NE(errors().find("velmoran: File Creation Error!"), std::string::npos) << errors();
    EXPECT_TRUE(fs::is_empty(dir));
}

// File > Deinstall, Yes twice, OK: Velmoran's files are gone, the user's stay,
// and the delvel.bat someone left in the folder never ran.
TEST_F(Desktop, DeinstallFromTheFileMenuDeletesVelmoransFilesOnly) {
    std::ofstream(dir / "delvel.bat") << "#!/bin/sh\ntouch PWNED\n";
    fs::permissions(dir / "delvel.bat", fs::perms::owner_all);
    std::ofstream(dir / "notes.txt") << "mine";
    pid_t program = startProgram({}, {dir.string()});
    ASSERT_GT(program, 0);
    ASSERT_TRUE(waitWindow("Velmoran 1.0"));
    EXPECT_TRUE(fs::exists(dir / "CLIENT.TWL"));
    std::ofstream(dir / "ACTIVDB.dbf") << "an export";
    // Alt+F opens File; D is the mnemonic of "&Deinstall".
    EXPECT_TRUE(xdo("search --onlyvisible --name '^Velmoran 1.0$' windowactivate --sync sleep 0.3 "
                    "key --delay 200 alt+f d"));
    ASSERT_TRUE(waitWindow("Deinstallation"));
    ASSERT_TRUE(answer("Deinstallation", "alt+y"));
    // The second question has no title: the window manager gave it the focus. Yes
    // there brings the report, titled "Deinstallation" again.
    bool reported = false;
    for (int attempt = 0; attempt < 5 && !reported; ++attempt) {
        std::this_thread::sleep_for(500ms);
        xdo("key alt+y");
        for (int i = 0; i < 20 && !reported; ++i) {
            reported = xdo("search --onlyvisible --name '^Deinstallation$'");
            if (!reported) std::this_thread::sleep_for(100ms);
        }
    }
    ASSERT_TRUE(reported) << "no report";
    EXPECT_TRUE(answer("Deinstallation", "Return"));
    EXPECT_EQ(waitEnd(program, 10s), 0);
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(dir))
        left.insert(e.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"delvel.bat", "notes.txt"}));
}
