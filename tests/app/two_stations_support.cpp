/*
 * Runs a second copy of the test program as a child process and steers it with stop and continue
 * signals, so that a test can act while the child is held. pid_ carries the child's state:
 * positive while there is a process to signal or reap, -1 once it is reaped or failed to start.
 * waitStopped() sees a stop or the end, and finish() alternates it with resume() until no process
 * is left. The fixture records message boxes and answers them from what the test prepared.
 */
#include "two_stations_support.h"

#include "core/dict/password.h"
#include "runtime/window/message.h"
#include "sharing/access.h"

#include <QDir>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace twotest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A station that neither stops nor ends within this long is stuck: the test fails.
constexpr auto kStuck = 60s;

// The process id separates test programs running in parallel, the counter separates stations
// within one of them.
std::string logPath() {
    static std::atomic<int> n{0};
    return (fs::temp_directory_path() /
            ("velstation-" + std::to_string(getpid()) + "-" + std::to_string(n++) + ".log"))
        .string();
}

// Matches by prefix. Inherited entries of these names are dropped, so the child's environment
// doesn't hold them twice.
bool ownVariable(std::string_view entry) {
    return entry.rfind("VEL_STATION_", 0) == 0 || entry.rfind("QT_QPA_PLATFORM=", 0) == 0;
}

} // namespace

Station::Station(const QString& folder, const std::string& test, const std::string& stops,
                 const std::vector<std::string>& args)
    : log_(logPath()) {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string filter = "--gtest_filter=StationA." + test;
    // {"a", "b"} travels as "a|b", so an argument must not contain "|" itself.
    std::string joined;
    for (const std::string& a : args)
        joined += (joined.empty() ? "" : "|") + a;
    std::vector<std::string> own{"VEL_STATION_DIR=" + folder.toStdString(),
                                 "VEL_STATION_STOP=" + stops, "VEL_STATION_ARGS=" + joined,
                                 "QT_QPA_PLATFORM=offscreen"};
    // Holds bare pointers into `environ` and `own`: neither may change before posix_spawn has
    // returned.
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e)
        if (!ownVariable(*e)) envp.push_back(*e);
    for (std::string& e : own)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv{const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()),
                            nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Order matters: descriptor 1 must be the log before 2 is duplicated from it. Sharing one open
    // file keeps both streams from overwriting each other.
    posix_spawn_file_actions_addopen(&fa, 1, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    if (posix_spawn(&pid_, self.c_str(), &fa, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
}

Station::~Station() {
    if (pid_ > 0) {
        // SIGKILL also ends a stopped process, and the waitpid after it leaves no zombie.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    fs::remove(log_, ec);
}

bool Station::waitStopped() {
    if (pid_ <= 0) return false;
    const auto until = std::chrono::steady_clock::now() + kStuck;
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        // WUNTRACED makes waitpid report stops as well as ends; WNOHANG returns 0 while nothing
        // has changed.
        const pid_t got = waitpid(pid_, &status, WNOHANG | WUNTRACED);
        if (got == pid_ && WIFSTOPPED(status)) return true;
        if (got == pid_) {
            // Death by a signal becomes 128 plus its number: SIGKILL (9) gives 137.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            // A reaped id may be reused by the system, so it must not be signalled again.
            pid_ = -1;
            return false;
        }
        if (got < 0 && errno != EINTR) break;
        std::this_thread::sleep_for(2ms); // polling the process state, not timing it
    }
    ADD_FAILURE() << "station A neither stopped nor ended:\n" << log();
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    status_ = -1;
    return false;
}

void Station::resume() {
    if (pid_ > 0) kill(pid_, SIGCONT);
}

int Station::finish() {
    // Ends because waitStopped() sets pid_ to -1 whenever it returns false. kStuck applies afresh
    // to each stop, not to the whole run.
    while (pid_ > 0) {
        resume();
        waitStopped();
    }
    if (status_ != 0) ADD_FAILURE() << "station A failed (" << status_ << "):\n" << log();
    return status_;
}

std::string Station::log() const {
    std::ifstream in(log_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string checkFolder(const QString& folder) {
    const std::string twl = std::string(VEL_TEST_BINARY_DIR) + "/tools/twl/twl";
    std::string faults;
    for (const auto& e : fs::directory_iterator(folder.toStdString())) {
        if (e.path().extension() != ".TWL") continue;
        const std::string stem = e.path().stem().string();
        const bool ciphered = stem == "RESOURCES" || stem == "USERPREF";
        const std::string cmd =
            twl + " check" + (ciphered ? " --password '" + vel::dict::ownerPassword() + "'" : "") +
            " '" + e.path().string() + "' 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return "cannot run " + twl;
        std::string out;
        char buf[512];
        // Reads to end of file before pclose, so the checker can't block on a full pipe.
        while (size_t n = fread(buf, 1, sizeof buf, p))
            out.append(buf, n);
        if (pclose(p) != 0) faults += out;
    }
    return faults;
}

void SharedFolder::SetUp() {
    DataTest::SetUp();
    // A lock of the other station gives up within a moment (the program's
    // default is 5 s): the cases wait for the other station, not for the clock.
    twl::share::setAccessWait(300ms);
    vel::setMessageResponder([this](const vel::MessageRecord& r) {
        h.messages.push_back(r);
        // A non-zero result here leaves the queue untouched. With answers {2, 1} and onMessage
        // giving 0, three boxes get 2, 1 and 0.
        if (onMessage)
            if (int a = onMessage(r)) return a;
        if (answers.empty()) return 0;
        const int a = answers.front();
        answers.pop_front();
        return a;
    });
    group("ALL");
}

void SharedFolder::TearDown() {
    // The wait outlives the fixture, so it is put back for later tests in this process.
    twl::share::setAccessWait(5000ms);
    DataTest::TearDown();
}

void SharedFolder::fresh() {
    closeAll();
    for (const auto& e : fs::directory_iterator(dir.path().toStdString()))
        fs::remove(e.path());
    openAll();
    group("ALL");
    // Cleared after the refill, so messages raised while resetting don't count for the next case.
    h.messages.clear();
    answers.clear();
    onMessage = nullptr;
}

std::vector<std::string> SharedFolder::titles() const {
    std::vector<std::string> out;
    for (const auto& m : h.messages)
        out.push_back(m.title.toStdString());
    return out;
}

int SharedFolder::rowOf(int list, const QString& text) {
    // Rows count from 1, which leaves 0 free for "none"; the first match wins.
    for (int r = 1; r <= h.rows(list); ++r)
        if (h.cell(list, r).trimmed() == text) return r;
    return 0;
}

} // namespace twotest
