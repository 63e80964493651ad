// DOS-style names: drive letters to folders, backslashes to slashes.
#include "commands/dosname.h"
#include "driver/common.h"
#include "records/names.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>

using twl::controlPathFromMarker;
using twl::folderOf;
using twl::mapDosName;
using twl::markerControlName;

namespace {

const char* driveD(void*, char letter) {
    return letter == 'D' ? "/mnt/share/" : nullptr;
}

struct HostWithDrives {
    HostWithDrives() {
        TwlHost h{};
        h.size = sizeof h;
        h.driveFolder = driveD;
        twl_set_host(&h);
    }
    ~HostWithDrives() { twl_set_host(nullptr); }
};

} // namespace

TEST(ShareNames, MapsDrivesAndBackslashes) {
    struct Case {
        const char* in;
        const char* defaultFolder;
        const char* out;
    } cases[] = {
        {"c:\\tarnwell.tcf", "/data/velmoran", "/data/velmoran/tarnwell.tcf"},
        {"C:tarnwell.tcf", "/data", "/data/tarnwell.tcf"},
        {"c:\\sub\\x.twl", "/", "/sub/x.twl"},
        {"d:\\x\\y.tcf", "/data", "/mnt/share/x/y.tcf"}, // the host maps D
        {"d:", "/data", "/mnt/share/"},
        {"sub\\file.twl", "/data", "sub/file.twl"}, // no drive: form kept
        {"/abs/file.twl", "/data", "/abs/file.twl"},
        {"1:\\x", "/data", "1:/x"}, // not a drive letter
        {"c:\\x", "", "./x"},
    };
    HostWithDrives host;
    for (const Case& c : cases)
        EXPECT_EQ(mapDosName(c.in, c.defaultFolder), c.out) << c.in;
}

TEST(ShareNames, ControlFileNameInMarkers) {
    EXPECT_EQ(folderOf("/a/b.twl"), "/a");
    EXPECT_EQ(folderOf("b.twl"), ".");
    // Beside the data file: the bare name, so that every mount point agrees.
    EXPECT_EQ(markerControlName("/data/tarnwell.tcf", "/data/ACTIVITY.TWL"), "tarnwell.tcf");
    EXPECT_EQ(markerControlName("/other/t.tcf", "/data/ACTIVITY.TWL"), "/other/t.tcf");
    EXPECT_EQ(controlPathFromMarker("tarnwell.tcf", "/mnt/x/ACTIVITY.TWL"), "/mnt/x/tarnwell.tcf");
    EXPECT_EQ(controlPathFromMarker("/other/t.tcf", "/data/A.TWL"), "/other/t.tcf");
    // Markers written by older stations hold the DOS name itself.
    EXPECT_EQ(controlPathFromMarker("c:\\tarnwell.tcf", "/data/A.TWL"), "/data/tarnwell.tcf");
}

// Data file names take the same mapping as the control file: a drive letter is
// its folder (or the current one), backslashes are separators.
TEST(ShareNames, DataFileNamesAreMappedToo) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    std::string out;
    ASSERT_TRUE(twl::fullPathOf("c:\\sub\\DATA", &out).ok());
    EXPECT_EQ(out, std::string(cwd) + "/sub/DATA.TWL");
    HostWithDrives drives;
    ASSERT_TRUE(twl::fullPathOf("D:\\CLIENT", &out).ok());
    EXPECT_EQ(out, "/mnt/share/CLIENT.TWL");
}
