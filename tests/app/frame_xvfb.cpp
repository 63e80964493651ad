// The real program under a real X server: started in an empty data folder it
// creates its master files and shows the frame "Velmoran 1.0"; F1 opens the
// help, the File menu opens from the keyboard and Exit ends the program.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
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
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

bool onPath(const char* tool) {
    std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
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
int waitEnd(pid_t pid, std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        std::this_thread::sleep_for(20ms);
    }
    return -1;
}

// Ends a process this test started when the test leaves, however it leaves.
struct Ended {
    pid_t pid;
    ~Ended() {
        if (pid > 0 && waitEnd(pid, std::chrono::milliseconds(0)) < 0) {
            kill(pid, SIGTERM);
            waitEnd(pid, 5s);
        }
    }
};

fs::path programPath() {
    // build/<config>/tests/app_tests -> build/<config>/app/velmoran
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "app" / "velmoran";
}

} // namespace

TEST(FrameXvfb, FrameIsFoundByItsTitleAndExitEndsTheProgram) {
    if (!onPath("Xvfb") || !onPath("xdotool") || !fs::exists(programPath()))
        GTEST_SKIP() << "needs Xvfb, xdotool and the built program";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t x = spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                    {}, fds[1]);
    close(fds[1]);
    ASSERT_GT(x, 0);
    Ended endX{x};
    std::string display;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        display += c;
    close(fds[0]);
    ASSERT_FALSE(display.empty());
    const std::string env = "DISPLAY=:" + display;

    fs::path data = fs::temp_directory_path() / ("velmoran-xvfb-" + std::to_string(getpid()));
    fs::remove_all(data);
    fs::create_directories(data);
    fs::path previous = fs::current_path();
    fs::current_path(data);
    // Under the sanitizers the program's exit status counts leaks: Qt's known ones are
    // suppressed as in every other test.
    const fs::path source = fs::path(__FILE__).parent_path().parent_path().parent_path();
    const std::string lsan = "LSAN_OPTIONS=suppressions=" + (source / "scripts/lsan.supp").string();
    pid_t program = spawn({programPath().string()}, {env, "QT_QPA_PLATFORM=xcb", lsan});
    fs::current_path(previous);
    ASSERT_GT(program, 0);
    Ended endProgram{program};

    const std::string xdo = env + " xdotool ";
    std::string find = xdo + "search --sync --onlyvisible --name '^Velmoran 1.0$' >/dev/null";
    std::string runFind = "timeout 20 sh -c \"" + find + "\"";
    EXPECT_EQ(std::system(runFind.c_str()), 0) << "no window titled Velmoran 1.0";
    for (const char* f : {"CLIENT", "DURLIST", "GROUP", "RESOURCES", "USERPREF", "WEEKDAY"})
        EXPECT_TRUE(fs::exists(data / (std::string(f) + ".TWL"))) << f;

    // No window manager runs: give the frame the focus, then type as a user would.
    // F1 opens the help window at the frame's section.
    std::string help = xdo + "search --name '^Velmoran 1.0$' windowfocus sleep 0.5 key F1 " +
                       "sleep 0.2 search --sync --name '^Velmoran Help$' >/dev/null 2>&1";
    std::string runHelp = "timeout 20 sh -c \"" + help + "\"";
    EXPECT_EQ(std::system(runHelp.c_str()), 0) << "F1 opened no help window";
    // A started window stays open beside the frame: Clients > Browse Clients.
    std::string browse = xdo + "search --name '^Velmoran 1.0$' windowfocus sleep 0.5 key --delay "
                               "300 alt+c b sleep 0.5 search --sync --name '^Browse Clients$' "
                               ">/dev/null 2>&1";
    std::string runBrowse = "timeout 20 sh -c \"" + browse + "\"";
    EXPECT_EQ(std::system(runBrowse.c_str()), 0) << "Browse Clients did not open";
    // Alt+F opens the File menu; X is the mnemonic of "E&xit". The program closes the
    // list too and ends normally.
    std::string keys = xdo + "search --name '^Velmoran 1.0$' windowfocus sleep 0.5 key --delay 300 "
                             "Escape alt+f x >/dev/null 2>&1";
    std::system(keys.c_str());
    int status = waitEnd(program, 10s);
    EXPECT_EQ(status, 0) << "the program did not end through File > Exit";
    if (status >= 0) endProgram.pid = 0; // reaped
    fs::remove_all(data);
}
