// The main path end to end in the real program, under a real X server with a
// window manager: Bookings > Add Booking, a name, the client from the list
// that opens, a resource from the resource list, a date and a start time,
// OK; then the files hold the booking.
#include "core/dict/files.h"
#include "core/ri/ri.h"
#include "runtime/datetime.h"
#include "runtime/files.h"
#include "runtime/text.h"

#include <QDir>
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
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace vel;
using namespace vel::dict;

namespace {

bool onPath(const char* tool) {
    std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            int keepFd = -1, const char* errors = "/dev/null") {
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
    posix_spawn_file_actions_addopen(&fa, 2, errors, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (keepFd >= 0) posix_spawn_file_actions_adddup2(&fa, keepFd, 3);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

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

struct Ended {
    pid_t pid;
    ~Ended() {
        if (pid > 0 && waitEnd(pid, 0ms) < 0) {
            kill(pid, SIGTERM);
            waitEnd(pid, 5s);
        }
    }
};

fs::path programPath() {
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "app" / "velmoran";
}

// One xdotool script: waits for each window it names (--sync), at most 20 s.
bool xdo(const std::string& display, const std::string& script) {
    const std::string cmd =
        "timeout 20 sh -c \"DISPLAY=:" + display + " xdotool " + script + " >/dev/null 2>&1\"";
    return std::system(cmd.c_str()) == 0;
}

// Sends `keys`, waits for the list window `title`, and double-clicks its
// first row (a double click selects in a list opened to pick a record).
bool pick(const std::string& display, const std::string& keys, const std::string& title) {
    return xdo(display, keys + " search --sync --onlyvisible --name '^" + title +
                            "$' windowactivate --sync sleep 0.4 mousemove --window %1 40 44 "
                            "click --repeat 2 --delay 80 1");
}

// The client size of the window titled `title`, in pixels (0, 0 when none).
std::pair<int, int> size(const std::string& display, const std::string& title) {
    const std::string cmd = "DISPLAY=:" + display + " xdotool search --onlyvisible --name '^" +
                            title + "$' getwindowgeometry --shell 2>/dev/null";
    int w = 0, h = 0;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char line[128];
        while (std::fgets(line, sizeof line, p)) {
            std::sscanf(line, "WIDTH=%d", &w);
            std::sscanf(line, "HEIGHT=%d", &h);
        }
        pclose(p);
    }
    return {w, h};
}

// Waits until no window is titled `title` (at most 10 s).
bool gone(const std::string& display, const std::string& title) {
    for (int i = 0; i < 100; ++i) {
        if (!xdo(display, "search --onlyvisible --name '^" + title + "$'")) return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

// The data folder with a client and two resources, written as the program would.
void prepare(const fs::path& data) {
    const QString home = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(data.string()));
    rt::installEngine();
    for (FileBlock* f : {&CLIENT, &RESOURCES}) {
        rt::Create(*f);
        rt::Open(*f);
        ASSERT_EQ(rt::errorCode(), 0);
    }
    ri::clearBuffer(CLIENT);
    ri::clearMemos(CLIENT);
    rt::assign(CLI.CLIENT, "Acme Ltd");
    rt::Add(CLIENT);
    for (const char* r : {"ANNA", "ROOM1"}) {
        ri::clearBuffer(RESOURCES);
        ri::clearMemos(RESOURCES);
        rt::assign(RES.RESOURCE, r);
        rt::Add(RESOURCES);
    }
    rt::Close(CLIENT);
    rt::Close(RESOURCES);
    QDir::setCurrent(home);
}

} // namespace

TEST(BookingXvfb, AddABookingThroughTheMenuWithKeysAndReadItBack) {
    if (!onPath("Xvfb") || !onPath("xdotool") || !onPath("openbox") || !fs::exists(programPath()))
        GTEST_SKIP() << "needs Xvfb, openbox, xdotool and the built program";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t x = spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x900x24", "-nolisten", "tcp"},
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
    pid_t wm = spawn({"openbox"}, {env});
    ASSERT_GT(wm, 0);
    Ended endWm{wm};

    fs::path data =
        fs::temp_directory_path() / ("velmoran-booking-xvfb-" + std::to_string(getpid()));
    fs::remove_all(data);
    fs::create_directories(data);
    prepare(data);
    fs::path previous = fs::current_path();
    fs::current_path(data);
    const fs::path source = fs::path(__FILE__).parent_path().parent_path().parent_path();
    const std::string lsan = "LSAN_OPTIONS=suppressions=" + (source / "scripts/lsan.supp").string();
    const std::string errors = (data / "program-errors.txt").string();
    pid_t program =
        spawn({programPath().string()}, {env, "QT_QPA_PLATFORM=xcb", lsan}, -1, errors.c_str());
    fs::current_path(previous);
    ASSERT_GT(program, 0);
    Ended endProgram{program};

    const std::string frame = "search --sync --onlyvisible --name '^Velmoran 1.0$'";
    if (!xdo(display, frame)) {
        if (const char* shot = getenv("VEL_XVFB_SHOT"))
            std::system(("DISPLAY=:" + display + " import -window root " + shot).c_str());
        std::system(("cat " + errors).c_str());
        FAIL() << "no frame";
    }
    // Bookings > Add Booking from the keyboard (Return on the first item: its
    // letter, pressed as the form opens, would repeat in the form under Xvfb).
    ASSERT_TRUE(xdo(display, frame +
                                 " windowactivate --sync sleep 0.3 key --delay 200 alt+b Return "
                                 "search --sync --onlyvisible --name '^Add or Update Booking$'"))
        << "the booking form did not open";
    // The name; Tab enters the client field, whose blank name opens the client
    // list. (xdotool's type takes every word after it: it ends each script.)
    const std::string form = "search --sync --onlyvisible --name '^Add or Update Booking$'";
    ASSERT_TRUE(xdo(display, "type --delay 60 'Staff meeting'"));
    ASSERT_TRUE(pick(display, "key Tab", "Browse Clients")) << "the client list did not open";
    if (!gone(display, "Browse Clients")) {
        if (const char* shot = getenv("VEL_XVFB_SHOT"))
            std::system(("DISPLAY=:" + display + " import -window root " + shot).c_str());
        FAIL() << "the client list stayed open";
    }
    // Date and start time through their prompts' mnemonics.
    ASSERT_TRUE(xdo(display, form + " windowactivate --sync key alt+d ctrl+a type --delay 60 "
                                    "'Jan 5,2026'"));
    ASSERT_TRUE(xdo(display, "key Tab alt+s ctrl+a type --delay 60 '10:00AM'"));
    ASSERT_TRUE(xdo(display, "key Tab"));
    // The Insert key: the resource list.
    if (!pick(display, "key Insert", "Browse Resources - Multiple Select")) {
        if (const char* shot = getenv("VEL_XVFB_SHOT"))
            std::system(("DISPLAY=:" + display + " import -window root " + shot).c_str());
        FAIL() << "the resource list did not open";
    }
    ASSERT_TRUE(gone(display, "Browse Resources - Multiple Select"));
    ASSERT_TRUE(xdo(display, form + " windowactivate --sync"));
    // A click on OK: its place in the form's 380 x 230 dialog units (206, 208,
    // 52 x 14), scaled to the window's size less its status bar (about 20 pixels).
    const auto [width, height] = size(display, "Add or Update Booking");
    ASSERT_GT(width, 0);
    const int okX = (206 + 26) * width / 380, okY = (208 + 7) * (height - 20) / 230;
    ASSERT_TRUE(xdo(display, form + " windowactivate --sync mousemove --window %1 " +
                                 std::to_string(okX) + " " + std::to_string(okY) + " click 1"));
    const bool closed = gone(display, "Add or Update Booking");
    if (!closed)
        if (const char* shot = getenv("VEL_XVFB_SHOT"))
            std::system(("DISPLAY=:" + display + " import -window root " + shot).c_str());
    EXPECT_TRUE(closed) << "the booking form is still open";
    xdo(display, frame + " windowactivate --sync sleep 0.3 key --delay 300 alt+f x");
    EXPECT_EQ(waitEnd(program, 10s), 0);
    endProgram.pid = 0;

    // What the files hold.
    const QString home = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(data.string()));
    for (FileBlock* f : {&ACTIVITY, &DATES, &RESACT}) {
        rt::Open(*f);
        ASSERT_EQ(rt::errorCode(), 0);
    }
    rt::SetFileStart(ACTIVITY);
    rt::Next(ACTIVITY);
    ASSERT_EQ(rt::errorCode(), 0) << "no booking was saved";
    EXPECT_EQ(std::string(rt::clip(rt::view(ACT.NAME))), "Staff meeting");
    EXPECT_EQ(std::string(rt::clip(rt::view(ACT.CLIENT))), "Acme Ltd");
    rt::SetFileStart(DATES);
    rt::Next(DATES);
    ASSERT_EQ(rt::errorCode(), 0);
    EXPECT_EQ(DAT.DATE(), rt::dateOf(1, 5, 2026));
    EXPECT_EQ(DAT.TIME(), rt::timeOf(10, 0) + 400);
    rt::SetFileStart(RESACT);
    rt::Next(RESACT);
    ASSERT_EQ(rt::errorCode(), 0);
    EXPECT_EQ(std::string(rt::clip(rt::view(RAC.RESOURCE))), "ANNA");
    for (FileBlock* f : {&ACTIVITY, &DATES, &RESACT})
        rt::Close(*f);
    QDir::setCurrent(home);
    fs::remove_all(data);
}
