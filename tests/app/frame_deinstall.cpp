#include "core/frame/deinstall.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/wait.h>

namespace fs = std::filesystem;
using namespace vel;

namespace {

// The source tree: from the test environment, else from where this file lives.
fs::path sourceDir() {
    if (const char* d = std::getenv("VEL_SOURCE_DIR")) return d;
    return fs::path(__FILE__).parent_path().parent_path().parent_path();
}

// A data folder whose name a shell would misread, holding Velmoran's files and
// files that are not Velmoran's.
struct DataFolder {
    fs::path dir;
    DataFolder() {
        dir = fs::temp_directory_path() /
              ("velmoran deinstall; $(touch PWNED) `x` " + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy_file(sourceDir() / "app/resources/delvel.bat", dir / "delvel.bat");
        for (const char* f :
             {"CLIENT.TWL", "WEEKDAY.TWL", "GROUPRESOURCES.TWL", "ACTIVDB.dbf", "RESOURCESDBF.dbf",
              "Clientdb.dbf", "tarnwell.tcf", "notes.txt", "OTHER.TWL", "CLIENT.TWL.bak"})
            std::ofstream(dir / f) << "x";
        fs::create_directory(dir / "DATES.TWL"); // a folder is never removed
    }
    ~DataFolder() { fs::remove_all(dir); }
    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(dir))
            out.insert(e.path().filename().string());
        return out;
    }
};

int waitFor(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

} // namespace

TEST(FrameDeinstall, CommandRemovesOnlyVelmoransOwnFiles) {
    DataFolder data;
    pid_t pid = runDeinstallCommand(data.dir.string());
    ASSERT_GT(pid, 0);
    EXPECT_EQ(waitFor(pid), 0);
    EXPECT_EQ(data.names(), (std::set<std::string>{"delvel.bat", "notes.txt", "OTHER.TWL",
                                                   "CLIENT.TWL.bak", "DATES.TWL"}));
    EXPECT_FALSE(fs::exists(data.dir / "PWNED"));
}

TEST(FrameDeinstall, ScriptWithoutItsArgumentDoesNothing) {
    DataFolder data;
    auto before = data.names();
    for (const char* args : {"", " delvelok", " DELVELOK extra", " --"}) {
        std::string cmd = "cd '" + data.dir.string() + "' && /bin/sh ./delvel.bat" + args;
        EXPECT_EQ(std::system(cmd.c_str()), 0) << args;
        EXPECT_EQ(data.names(), before) << args;
    }
}
