// Start-up as a user meets it: the command line, the data folder, and the exit
// status of a fatal stop before the frame opens.
#include "core/dict/files.h"
#include "core/dict/password.h"
#include "core/frame/mainframe.h"
#include "core/resources.h"
#include "core/startup.h"
#include "core/usecounts.h"
#include "frame_fakefiles.h"
#include "runtime/files.h"
#include "runtime/testing/window_test.h"
#include "runtime/window/message.h"
#include "runtime/window/procedure.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Tests start-up in three ways: it parses command lines directly, runs the built program as a
// child process, and starts the main procedure inside the test process. For a child run,
// runProgram collects both output streams and an exit status, and the test then looks at what the
// run left on disk. The in-process starts share the file use counts and the owner password with
// other tests, so the counts are zeroed before a start and the password is set back afterwards.
extern char** environ;
namespace fs = std::filesystem;
using namespace vel;
using namespace vel::testing;
using namespace std::chrono_literals;

namespace {

// The link names the running test binary, so the program is found whatever the current folder is.
// The first parent_path drops the binary's name and the second drops the tests folder.
fs::path programPath() {
    // build/<config>/tests/app_tests -> build/<config>/app/velmoran
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "app" / "velmoran";
}

struct Ran {
    // It stays -1 when the program could not be spawned, a value that neither an exit nor a signal
    // gives. A run ended by SIGTERM (15) gives 143.
    int status = -1; // exit status; 128 + signal when killed
    std::string out, err;
};

std::string slurp(const fs::path& p) {
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Runs the program under the offscreen platform in `cwd`; a run that is still
// going after `limit` (the frame is up and waits for its user) is ended.
Ran runProgram(const std::vector<std::string>& args, const fs::path& cwd,
               std::chrono::milliseconds limit = 20s, pid_t* pidOut = nullptr) {
    // The output files lie beside `cwd`, not in it: a run in /tmp/x writes /tmp/x.out. Tests check
    // what a run left in its folder, and these files would show up there.
    const fs::path out = cwd.string() + ".out", err = cwd.string() + ".err";
    std::vector<std::string> all{programPath().string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    // The pointers lead into the strings of `all`, so it must be complete by now: a later insert
    // could move the strings.
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string platform = "QT_QPA_PLATFORM=offscreen";
    std::string lsan = "LSAN_OPTIONS=suppressions=" VEL_TEST_SOURCE_DIR "/scripts/lsan.supp";
    // strncmp gives 0 on a match, so a variable is copied only if it has none of the three
    // prefixes. Two of them are set anew below. The owner password is left out, so that one set in
    // the tester's environment does not reach the program.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) && std::strncmp(*e, "LSAN_OPTIONS=", 13) &&
            std::strncmp(*e, "VELMORAN_OWNER_PASSWORD=", 24))
            envp.push_back(*e);
    envp.push_back(platform.data());
    envp.push_back(lsan.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Only the child changes folder; the test process stays where it is. The actions run in this
    // order, so a relative output path would be resolved from the new folder.
    posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    Ran r;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) return r;
    posix_spawn_file_actions_destroy(&fa);
    // Handed out before the wait begins, so that another thread can end the program while this one
    // is still waiting.
    if (pidOut) *pidOut = pid;
    int status = 0;
    auto until = std::chrono::steady_clock::now() + limit;
    // With WNOHANG, waitpid gives 0 while the child runs. Once it has ended, the same call
    // collects its status.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            kill(pid, SIGTERM);
            // This wait blocks until the child is gone, so `status` holds how it ended and no
            // zombie is left.
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(20ms);
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = slurp(out);
    r.err = slurp(err);
    // When `cwd` is the test's own Folder, these files lie outside it and its destructor would not
    // remove them.
    fs::remove(out);
    fs::remove(err);
    return r;
}

// An empty `part` is found in any text, so a table row with "" asks nothing of the output.
bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class Folder {
public:
    fs::path dir;
    Folder() {
        // The process id and the test name keep test runs going on at the same time apart. The
        // name comes from the current test, so a Folder can be made only while one is running.
        dir = fs::temp_directory_path() /
              ("velmoran-start-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Folder() { fs::remove_all(dir); }
};

} // namespace

TEST(StartupCommandLine, FolderHelpVersionAndWhatItRefuses) {
    struct Case {
        std::vector<QString> args;
        std::optional<int> exitNow;
        QString folder;
        const char* out; // part of what it prints (standard output, else standard error)
    };
    // No exit status means that the start goes on. After "--", an argument with a leading dash is
    // a folder name. An empty argument is refused, while no argument at all is accepted and leaves
    // the folder empty.
    const Case cases[] = {
        {{}, std::nullopt, "", ""},
        {{"/srv/velmoran"}, std::nullopt, "/srv/velmoran", ""},
        {{"--", "-odd name"}, std::nullopt, "-odd name", ""},
        {{"--help"}, 0, "", "default: the current folder"},
        {{"-h"}, 0, "", "usage: velmoran [--owner-password=TEXT] [DATAFOLDER]"},
        {{"--version"}, 0, "", "velmoran 1.0"},
        {{"--bogus"}, 2, "", "velmoran: Unknown option 'bogus'.\nusage: velmoran"},
        {{"-x", "folder"}, 2, "", "Unknown option 'x'"},
        {{"one", "two"}, 2, "", "one data folder only"},
        {{""}, 2, "", "empty name"},
    };
    for (const Case& c : cases) {
        std::ostringstream out, err;
        const StartRequest r = parseCommandLine(c.args, out, err);
        const std::string shown = out.str() + err.str();
        SCOPED_TRACE(shown);
        EXPECT_EQ(r.exitNow, c.exitNow);
        EXPECT_EQ(r.folder, c.folder);
        EXPECT_TRUE(has(shown, c.out));
        if (c.exitNow == 2) {
            EXPECT_TRUE(out.str().empty()); // errors go to standard error
        }
    }
}

TEST(StartupProgram, HelpVersionAndBadOptionsEndBeforeAnyWindow) {
    Folder f;
    Ran r = runProgram({"--help"}, f.dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(has(r.out, "DATAFOLDER")) << r.out;
    r = runProgram({"--version"}, f.dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "velmoran 1.0\n");
    for (const std::vector<std::string>& bad :
         std::vector<std::vector<std::string>>{{"--bogus"}, {"a", "b"}, {"--owner-password"}}) {
        r = runProgram(bad, f.dir);
        EXPECT_EQ(r.status, 2) << bad[0];
        EXPECT_TRUE(has(r.err, "usage: velmoran")) << r.err;
    }
    r = runProgram({(f.dir / "missing").string()}, f.dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(has(r.err, "missing: no such folder")) << r.err;
    EXPECT_FALSE(fs::exists(f.dir / "missing")); // never made: it may be a share not mounted
    std::ofstream(f.dir / "plain") << "x";
    r = runProgram({(f.dir / "plain").string()}, f.dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(has(r.err, "not a folder")) << r.err;
    // For a plain file is_empty looks at the size, so this shows that the refused run did not
    // truncate it.
    EXPECT_TRUE(fs::is_empty(f.dir / "plain") == false);
    for (const auto& e : fs::directory_iterator(f.dir))
        EXPECT_EQ(e.path().filename(), "plain"); // no data file made anywhere
}

// Started on a folder, the program makes its data files there and nowhere else.
TEST(StartupProgram, DataFilesGoToTheFolderNamed) {
    Folder f;
    fs::create_directories(f.dir / "here");
    fs::create_directories(f.dir / "data folder");
    pid_t pid = -1;
    std::thread watcher([&] {
        // Waits at most 400 times 50 ms, which is 20 s, and so gives up before the 30 s limit of
        // the run below.
        for (int i = 0; i < 400 && !fs::exists(f.dir / "data folder" / "WEEKDAY.TWL"); ++i)
            std::this_thread::sleep_for(50ms);
        std::this_thread::sleep_for(300ms);
        // The pid is still -1 if nothing was spawned, and kill with -1 would signal every process
        // the user may signal.
        if (pid > 0) kill(pid, SIGTERM);
    });
    runProgram({(f.dir / "data folder").string()}, f.dir / "here", 30s, &pid);
    // The thread uses `f` and `pid` by reference, so it must end before they go out of scope.
    watcher.join();
    for (const char* m : {"CLIENT", "DURLIST", "GROUP", "RESOURCES", "USERPREF", "WEEKDAY"})
        EXPECT_TRUE(fs::exists(f.dir / "data folder" / (std::string(m) + ".TWL"))) << m;
    EXPECT_TRUE(fs::is_empty(f.dir / "here"));
}

namespace {

// Answers every real message box (the platform's own, offscreen) with Return, as
// a user would, and records its text.
struct BoxAnswerer {
    QTimer timer;
    QStringList texts;
    BoxAnswerer() {
        // Timers go on firing in the event loop of a modal box, so it can be answered while the
        // code that opened it waits.
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    // A box still visible at the next tick is not recorded twice. Successive boxes
                    // are therefore told apart by their text alone.
                    if (!texts.isEmpty() && texts.back() == box->text()) continue;
                    texts << box->text();
                    QTest::keyClick(box, Qt::Key_Return);
                }
        });
        timer.start();
    }
};

} // namespace

// Before the frame exists, a fatal stop shows its boxes and ends the program
// with status 1, not with the 0 that the last window's closing would give.
TEST(StartupExit, AFatalStopBeforeTheFrameEndsWithStatusOne) {
    initAppResources();
    UseCount = FileUseCounts{};
    FakeFiles files;
    // The open reports a missing file, which leads to an attempt to create it. That is denied, so
    // the first box speaks of creating CLIENT.
    files.fail("CLIENT", TWL_Open, {TWL_ENOTFOUND});
    files.fail("CLIENT", TWL_Create, {TWL_EACCESS});
    BoxAnswerer boxes;
    // The qualified name picks the application's own function, which runs in this process, not the
    // helper above that spawns a child.
    EXPECT_EQ(vel::runProgram(MAIN), EXIT_STOPPED);
    ASSERT_EQ(boxes.texts.size(), 2) << boxes.texts.join(" | ").toStdString();
    EXPECT_EQ(boxes.texts[0],
              "Error: (Access Denied (5)) creating CLIENT.  Press OK to end this application.");
    EXPECT_EQ(boxes.texts[1], "File Creation Error!");
    detail::resetAfterCloseDown();
}

namespace {

class StartupEngine : public WindowTest {
protected:
    fs::path dir, previous;
    void SetUp() override {
        initAppResources();
        rt::installEngine();
        UseCount = FileUseCounts{};
        previous = fs::current_path();
        dir = fs::temp_directory_path() /
              ("velmoran-startup-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
    }
    void TearDown() override {
        WindowTest::TearDown();
        dict::setOwnerPassword("");
        // The process leaves the folder before it is deleted, so later tests do not start in one
        // that is gone.
        fs::current_path(previous);
        fs::remove_all(dir);
    }
};

} // namespace

// A folder made under one owner password and opened under another: the user is
// told which file could not be opened and that the password may be wrong.
TEST_F(StartupEngine, AWrongOwnerPasswordIsNamedAsTheLikelyCause) {
    // The first start creates the data files under the password in force now, and the second start
    // then meets them with another.
    h.open(MAIN);
    ASSERT_NE(h.window("Velmoran 1.0"), nullptr);
    h.closeDown();
    detail::resetAfterCloseDown();
    // Together with the reset above, this lets the second start in the same process open its files
    // from the beginning.
    UseCount = FileUseCounts{};

    dict::setOwnerPassword("not the one");
    h.open(MAIN);
    EXPECT_EQ(h.window("Velmoran 1.0"), nullptr);
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].title, "File Access Error");
    EXPECT_EQ(h.messages[0].text,
              "File (RESOURCES) could not be opened.  Error: Invalid Data File (36).");
    // Stops the test here if there was no halt, since the lines below dereference the optional.
    ASSERT_TRUE(h.haltText.has_value());
    EXPECT_TRUE(h.haltText->startsWith("Disk Error\n\n")) << h.haltText->toStdString();
    EXPECT_TRUE(h.haltText->contains("the owner password may be wrong"));
}
