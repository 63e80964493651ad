// Deinstall's deletion on the real engine: exactly Velmoran's own files go,
// never a file that is not Velmoran's, never a file another station has open,
// and the folder's delvel.bat is never run.
#include "core/dict/files.h"
#include "core/frame/deinstall.h"
#include "core/usecounts.h"
#include "runtime/files.h"

#include <gtest/gtest.h>

#include <QString>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;
namespace fs = std::filesystem;
using namespace vel;
using namespace std::chrono_literals;

namespace {

fs::path buildDir() {
    // build/<config>/tests/app_tests -> build/<config>
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path();
}

// A data folder whose name a shell would misread, holding every Velmoran file
// and files that are not Velmoran's, among them a delvel.bat that would leave a
// mark if anything ran it.
class Deinstall : public ::testing::Test {
protected:
    fs::path dir, previous;
    const std::set<std::string> foreign{"delvel.bat",     "notes.txt",        "OTHER.TXT",
                                        "CLIENT.TWL.bak", "tarnwell.tcf.old", "DATES.TWL"};

    void SetUp() override {
        rt::installEngine();
        UseCount = FileUseCounts{};
        previous = fs::current_path();
        dir = fs::temp_directory_path() /
              ("velmoran deinstall; $(touch PWNED) `x` " + std::to_string(::getpid()) + " " +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
        for (const dict::FileInfo& f : dict::engineFiles()) {
            if (std::string(f.label) == "DATES") continue; // a folder of that name below
            rt::Create(*f.block);
            ASSERT_EQ(rt::errorCode(), 0) << f.label << ": " << rt::errorText();
        }
        std::ofstream("delvel.bat") << "#!/bin/sh\ntouch PWNED\nrm -rf ./*\n";
        fs::permissions("delvel.bat", fs::perms::owner_all);
        for (const char* f : {"notes.txt", "OTHER.TXT", "CLIENT.TWL.bak", "tarnwell.tcf.old",
                              "ACTIVDB.dbf", "DATESDBF.dbf", "RESOURCESDBF.dbf", "GROUPDBF",
                              "GRPRESDBF.dbf", "Clientdb.dbf", "RESACTDB.dbf", "tarnwell.tcf"})
            std::ofstream(f) << "x";
        fs::create_directory("DATES.TWL"); // a folder is never removed
        std::ofstream(outside()) << "keep";
        fs::create_symlink(outside(), "RESACTDB.dbf.link");
        fs::rename("RESACTDB.dbf.link", "GROUPDBF.dbf"); // a link: it goes, its target stays
    }
    void TearDown() override {
        fs::current_path(previous);
        fs::remove_all(dir);
        fs::remove(outside());
    }
    // A file outside the folder, the target of a link inside it.
    fs::path outside() const { return dir.string() + ".outside.dbf"; }
    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(dir))
            out.insert(e.path().filename().string());
        return out;
    }
};

pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    std::vector<char*> argv, envp;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (char** e = environ; *e; ++e)
        envp.push_back(*e);
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

int run(const std::vector<std::string>& args) {
    pid_t pid = spawn(args, {});
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// True once another process holds the file open: every opener holds the open-mode
// byte (engine/FORMAT.md, lock regions) shared. Only asks; takes no lock, so the
// other station's own opens are never disturbed.
bool heldElsewhere(const char* file) {
    const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    l.l_start = 0x180001002;
    l.l_len = 1;
    const bool held = fcntl(fd, F_OFD_GETLK, &l) == 0 && l.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

// The records of CLIENT, read beside the other station.
int clients() {
    rt::Open(dict::CLIENT);
    if (rt::errorCode() != 0) return -1;
    const int n = rt::RecordCount(dict::CLIENT);
    rt::Close(dict::CLIENT);
    return n;
}

} // namespace

TEST_F(Deinstall, RemovesExactlyVelmoransFilesAndRunsNothing) {
    const DeinstallReport r = removeDataFiles();
    EXPECT_EQ(names(), foreign);
    EXPECT_FALSE(fs::exists(dir / "PWNED"));
    EXPECT_TRUE(fs::exists(outside()));
    ASSERT_EQ(r.kept.size(), 1u);
    EXPECT_EQ(r.kept[0].file, "DATES.TWL");
    EXPECT_EQ(r.kept[0].why, "not a plain file");
    // 12 data files, the export files under the 8 names found (GROUPDBF twice), the control file.
    EXPECT_EQ(r.removed.size(), 12u + 8u + 1u);
    const QString text = deinstallReportText(r, QString::fromStdString(dir.string()));
    EXPECT_TRUE(text.startsWith("21 Velmoran files were deleted from ")) << text.toStdString();
    EXPECT_TRUE(text.contains("DATES.TWL: not a plain file")) << text.toStdString();
}

TEST_F(Deinstall, LeavesTheControlFileWhenOtherEngineFilesMayNeedIt) {
    fs::remove("DATES.TWL");
    std::ofstream("ARCHIVE.twl") << "x";
    const DeinstallReport r = removeDataFiles();
    EXPECT_TRUE(fs::exists("tarnwell.tcf"));
    EXPECT_TRUE(fs::exists("ARCHIVE.twl"));
    ASSERT_EQ(r.kept.size(), 1u);
    EXPECT_EQ(r.kept[0].file, "tarnwell.tcf");
}

// A station that runs Velmoran on the folder keeps its six master files; the
// files nobody has open go; the exports and the control file stay while
// Velmoran is in use there, and the other station's files stay sound.
TEST_F(Deinstall, KeepsWhatAnotherStationHasOpen) {
    const fs::path program = buildDir() / "app" / "velmoran";
    const fs::path twl = buildDir() / "tools" / "twl" / "twl";
    ASSERT_TRUE(fs::exists(program) && fs::exists(twl)) << "needs the built program and twl";
    fs::remove("DATES.TWL");
    const std::string lsan = "LSAN_OPTIONS=suppressions=" VEL_TEST_SOURCE_DIR "/scripts/lsan.supp";
    pid_t other = spawn({program.string(), dir.string()}, {"QT_QPA_PLATFORM=offscreen", lsan});
    ASSERT_GT(other, 0);
    // It holds its six files open and has written its reference data, the last of
    // which is the client "No Client": from then on it waits for input.
    bool held = false;
    for (auto until = std::chrono::steady_clock::now() + 30s;
         !held && std::chrono::steady_clock::now() < until;) {
        held = heldElsewhere("WEEKDAY.TWL") && clients() == 1;
        if (!held) std::this_thread::sleep_for(50ms);
    }
    // Stopped where it stands, the other station keeps its files open.
    kill(other, SIGSTOP);

    const DeinstallReport r = removeDataFiles();
    kill(other, SIGCONT);
    kill(other, SIGTERM);
    waitpid(other, nullptr, 0);
    ASSERT_TRUE(held) << "the other station never opened its files";

    const std::set<std::string> masters{"CLIENT.TWL",    "DURLIST.TWL",  "GROUP.TWL",
                                        "RESOURCES.TWL", "USERPREF.TWL", "WEEKDAY.TWL"};
    std::set<std::string> kept, expected = masters;
    for (const auto& k : r.kept)
        kept.insert(k.file);
    for (const char* f :
         {"ACTIVDB.dbf", "DATESDBF.dbf", "RESOURCESDBF.dbf", "GROUPDBF", "GROUPDBF.dbf",
          "GRPRESDBF.dbf", "Clientdb.dbf", "RESACTDB.dbf", "tarnwell.tcf"})
        expected.insert(f);
    EXPECT_EQ(kept, expected);
    for (const auto& k : r.kept)
        if (masters.count(k.file)) {
            EXPECT_EQ(k.why, "another station has it open") << k.file;
        }
    for (const char* gone : {"ACTIVITY.TWL", "CONTROL.TWL", "GROUPRESOURCES.TWL", "RESACT.TWL",
                             "ROUTINEACT.TWL", "SPECIAL.TWL"})
        EXPECT_FALSE(fs::exists(gone)) << gone;
    for (const std::string& f : masters) {
        EXPECT_TRUE(fs::exists(f)) << f;
        std::vector<std::string> check{twl.string(), "check", f};
        if (f == "RESOURCES.TWL" || f == "USERPREF.TWL") check.push_back("--password=Pemvor");
        EXPECT_EQ(run(check), 0) << "twl check " << f;
    }
    const QString text = deinstallReportText(r, QString::fromStdString(dir.string()));
    EXPECT_TRUE(text.contains("Close Velmoran at every station")) << text.toStdString();
    EXPECT_FALSE(fs::exists(dir / "PWNED"));

    // Once the other station has ended, a second Deinstall finds nothing in the way.
    const DeinstallReport again = removeDataFiles();
    EXPECT_TRUE(again.kept.empty());
    EXPECT_EQ(names(), (std::set<std::string>{"delvel.bat", "notes.txt", "OTHER.TXT",
                                              "CLIENT.TWL.bak", "tarnwell.tcf.old"}));
}

TEST(DeinstallNames, AreVelmoransOwnAndNothingElse) {
    const std::vector<std::string> names = deinstallFileNames();
    EXPECT_EQ(names.size(), 13u + 7u + 3u + 1u);
    EXPECT_EQ(names.front(), "RESACT.TWL");
    EXPECT_EQ(names.back(), "tarnwell.tcf");
    for (const std::string& n : names)
        EXPECT_EQ(n.find('/'), std::string::npos) << n;
}
