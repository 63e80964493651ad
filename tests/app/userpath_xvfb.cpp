// The master-data windows end to end, as a user drives them: the real program
// under its own X server and window manager, keys and clicks through xdotool,
// and the data files read back once the program has ended.
#include "core/dict/files.h"
#include "core/ri/ri.h"
#include "runtime/files.h"
#include "runtime/text.h"
#include "xvfb_session.h"

#include <QDir>
#include <functional>
#include <sstream>

using namespace vel;
using namespace vel::dict;
using namespace xvfb;

namespace {

// Works on the files of a data folder from this process (the program is not running).
void inFolder(const fs::path& dir, const std::function<void()>& work) {
    const QString previous = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(dir.string()));
    rt::installEngine();
    work();
    QDir::setCurrent(previous);
}

void opened(FileBlock& f) {
    rt::Open(f);
    if (rt::errorCode() == TWL_ENOTFOUND) {
        rt::Create(f);
        rt::Open(f);
    }
    ASSERT_EQ(rt::errorCode(), 0) << rt::errorText();
}

template <size_t N> void addOne(FileBlock& f, char (&field)[N], const char* value) {
    ri::clearBuffer(f);
    ri::clearMemos(f);
    rt::assign(field, value);
    rt::Add(f);
    ASSERT_EQ(rt::errorCode(), 0) << rt::errorText();
}

std::vector<std::string> keysOf(FileBlock& f, TwlKeyDesc& key,
                                const std::function<std::string()>& show) {
    std::vector<std::string> out;
    opened(f);
    rt::SetKeyStart(f, key);
    while (rt::Next(f), rt::errorCode() == 0)
        out.push_back(show());
    rt::Close(f);
    return out;
}

std::string text(std::string_view field) {
    return std::string(rt::clip(field));
}

// Resources with their "ALL" memberships.
void seedResources(const fs::path& dir, std::vector<const char*> names) {
    inFolder(dir, [&] {
        opened(RESOURCES);
        opened(GROUPRESOURCES);
        opened(GROUP);
        addOne(GROUP, GRO.GROUP, "ALL");
        for (const char* n : names) {
            addOne(RESOURCES, RES.RESOURCE, n);
            ri::clearBuffer(GROUPRESOURCES);
            rt::assign(GRP.GROUP, "ALL");
            rt::assign(GRP.RESOURCES, n);
            rt::Add(GROUPRESOURCES);
        }
        rt::Close(GROUP);
        rt::Close(GROUPRESOURCES);
        rt::Close(RESOURCES);
    });
}

class UserPathXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string missing = missingTools({"Xvfb", "openbox", "xdotool", "import"});
        if (!missing.empty()) GTEST_SKIP() << "needs " << missing << " (scripts/setup.sh installs them)";
        if (!fs::exists(programPath())) GTEST_SKIP() << "needs the built program";
    }
    // Ends the program through the frame's File > Exit and waits for it.
    void exitProgram(Session& s) {
        ASSERT_TRUE(s.activate("Velmoran 1.0"));
        s.keys("alt+f x");
        EXPECT_EQ(s.programEnd(), 0) << "the program did not end through File > Exit";
    }
};

// The y of each highlighted (selected) band along a vertical line through a window, from a
// screenshot: [top, bottom] pairs, top first.
std::vector<std::pair<int, int>> highlightedBands(const Session& s, const std::string& window,
                                                  int x) {
    const std::string id = s.output("xdotool search --onlyvisible --name '^" + window + "$'");
    std::istringstream ids(id);
    std::string wid;
    ids >> wid;
    if (wid.empty()) return {};
    const std::string base =
        fs::temp_directory_path() / ("velmoran-band-" + std::to_string(getpid()));
    const std::string shot = base + ".txt";
    s.sh("import -window " + wid + " " + base + ".png && convert " + base + ".png -crop 1x4000+" +
         std::to_string(x) + "+0 txt:" + shot);
    fs::remove(base + ".png");
    std::vector<std::pair<int, int>> bands;
    FILE* f = std::fopen(shot.c_str(), "r");
    if (!f) return bands;
    char line[256];
    int top = -1, last = -1;
    while (std::fgets(line, sizeof line, f)) {
        int px, py, r, g, b;
        if (std::sscanf(line, "%d,%d: (%d,%d,%d", &px, &py, &r, &g, &b) != 5) continue;
        const bool blue = b > 150 && r < 120 && b - r > 80; // the selection colour
        if (blue && top < 0) top = py;
        if (!blue && top >= 0) {
            bands.emplace_back(top, py - 1);
            top = -1;
        }
        last = py;
    }
    if (top >= 0) bands.emplace_back(top, last);
    std::fclose(f);
    fs::remove(shot);
    return bands;
}

} // namespace

// Escape in a changed client form asks message 33, and so does Alt+F4; No leaves the
// client as it was.
TEST_F(UserPathXvfb, EscapeInAChangedClientFormAsksFirst) {
    DataFolder data("xvfb-escape");
    inFolder(data.path, [] {
        opened(CLIENT);
        addOne(CLIENT, CLI.CLIENT, "Alpha");
        rt::Close(CLIENT);
    });
    Session s;
    ASSERT_TRUE(s.ok()) << "Xvfb or openbox did not start";
    ASSERT_TRUE(s.startProgram(data.path));
    ASSERT_TRUE(s.waitForWindow("Velmoran 1.0"));
    ASSERT_TRUE(s.activate("Velmoran 1.0"));
    s.keys("alt+c b"); // Clients > Browse Clients
    ASSERT_TRUE(s.waitForWindow("Browse Clients"));
    ASSERT_TRUE(s.activate("Browse Clients"));
    s.keys("ctrl+Return"); // Change
    ASSERT_TRUE(s.waitForWindow("Update Client")) << "Ctrl+Enter opened no form";
    s.type("xy");
    s.keys("Escape");
    EXPECT_TRUE(s.waitForWindow("Update Cancelled", 10)) << "Escape did not ask message 33";
    s.keys("n"); // No: close without saving
    EXPECT_TRUE(s.xdo("search --sync --onlyvisible --name '^Browse Clients$' windowactivate --sync"));
    // Alt+F4, which the window manager turns into a close request, asks the same; Cancel
    // keeps the form.
    s.keys("ctrl+Return");
    ASSERT_TRUE(s.waitForWindow("Update Client"));
    s.type("z");
    s.keys("alt+F4");
    EXPECT_TRUE(s.waitForWindow("Update Cancelled", 10)) << "Alt+F4 did not ask message 33";
    s.keys("c");
    EXPECT_TRUE(s.xdo("search --sync --onlyvisible --name '^Update Client$' windowactivate --sync"));
    s.keys("Escape");
    EXPECT_TRUE(s.waitForWindow("Update Cancelled", 10));
    s.keys("n");
    EXPECT_TRUE(s.xdo("search --sync --onlyvisible --name '^Browse Clients$' windowactivate --sync"));
    exitProgram(s);
    inFolder(data.path, [] {
        EXPECT_EQ(keysOf(CLIENT, CLI_t::CLIENT_KEY, [] { return text(rt::view(CLI.CLIENT)); }),
                  (std::vector<std::string>{"Alpha"}));
    });
}

// D on the highlighted resource asks to delete that resource, and O (the OK button's
// letter) deletes it: Room2, though "D" would find Delta.
TEST_F(UserPathXvfb, DOnAHighlightedResourceDeletesThatResource) {
    DataFolder data("xvfb-delete");
    seedResources(data.path, {"Cello", "Delta", "Room1", "Room2"});
    Session s;
    ASSERT_TRUE(s.ok()) << "Xvfb or openbox did not start";
    ASSERT_TRUE(s.startProgram(data.path));
    ASSERT_TRUE(s.waitForWindow("Velmoran 1.0"));
    ASSERT_TRUE(s.activate("Velmoran 1.0"));
    s.keys("alt+r b"); // Resources > Browse Resources
    ASSERT_TRUE(s.waitForWindow("Browse Resources"));
    ASSERT_TRUE(s.activate("Browse Resources"));
    s.keys("End"); // the last resource, Room2
    s.keys("d");
    ASSERT_TRUE(s.waitForWindow("Confirm Delete", 10)) << "D asked nothing";
    s.keys("o");
    EXPECT_TRUE(s.xdo("search --sync --onlyvisible --name '^Browse Resources$' windowactivate --sync"));
    s.keys("Escape"); // the list was called from the frame: closing it frees the frame
    exitProgram(s);
    inFolder(data.path, [] {
        EXPECT_EQ(keysOf(RESOURCES, RES_t::RESOURCE_KEY,
                         [] { return text(rt::view(RES.RESOURCE)); }),
                  (std::vector<std::string>{"Cello", "Delta", "Room1"}));
    });
}

// In the multiple-select list a click and a Ctrl+click mark two resources, and Select
// returns both: the group form adds exactly those two members.
TEST_F(UserPathXvfb, CtrlClickMarksTwoResourcesAndSelectReturnsBoth) {
    DataFolder data("xvfb-multi");
    seedResources(data.path, {"R1", "R2", "R3", "R4"});
    Session s;
    ASSERT_TRUE(s.ok()) << "Xvfb or openbox did not start";
    ASSERT_TRUE(s.startProgram(data.path));
    ASSERT_TRUE(s.waitForWindow("Velmoran 1.0"));
    ASSERT_TRUE(s.activate("Velmoran 1.0"));
    s.keys("alt+r g"); // Resources > Group Lists
    ASSERT_TRUE(s.waitForWindow("Browse Group Lists"));
    ASSERT_TRUE(s.activate("Browse Group Lists"));
    s.keys("Insert");
    ASSERT_TRUE(s.waitForWindow("Update Group Lists"));
    s.type("TEAM");
    s.keys("Tab"); // the group is added; the focus moves to the member Insert button
    s.keys("space");
    const std::string multi = "Browse Resources - Multiple Select";
    ASSERT_TRUE(s.waitForWindow(multi));
    ASSERT_TRUE(s.activate(multi));
    // Where the rows are: the first row is highlighted when the list opens.
    const std::string geometry = s.output("xdotool search --onlyvisible --name '^" + multi +
                                          "$' getwindowgeometry --shell");
    int width = 0;
    if (auto at = geometry.find("WIDTH="); at != std::string::npos)
        width = std::atoi(geometry.c_str() + at + 6);
    ASSERT_GT(width, 0) << geometry;
    const int x = width / 5; // inside the list's first column
    auto bands = highlightedBands(s, multi, x);
    ASSERT_EQ(bands.size(), 1u) << "one highlighted row";
    const int rowHeight = bands[0].second - bands[0].first + 1;
    const int firstRow = (bands[0].first + bands[0].second) / 2;
    auto rowY = [&](int row) { return firstRow + (row - 1) * rowHeight; };
    const std::string wid = "$(xdotool search --onlyvisible --name '^" + multi + "$' | head -1)";
    s.sh("xdotool mousemove --window " + wid + " " + std::to_string(x) + " " +
         std::to_string(rowY(2)) + " click 1");
    s.sh("xdotool mousemove --window " + wid + " " + std::to_string(x) + " " +
         std::to_string(rowY(4)) + " keydown ctrl click 1 keyup ctrl");
    EXPECT_EQ(highlightedBands(s, multi, x).size(), 2u) << "two rows marked";
    s.keys("Return"); // Select
    EXPECT_TRUE(s.xdo("search --sync --onlyvisible --name '^Update Group Lists$' windowactivate --sync"));
    exitProgram(s);
    inFolder(data.path, [] {
        std::vector<std::string> team;
        for (const std::string& m :
             keysOf(GROUPRESOURCES, GRP_t::GROUP_KEY, [] {
                 return text(rt::view(GRP.GROUP)) + ":" + text(rt::view(GRP.RESOURCES));
             }))
            if (m.rfind("TEAM:", 0) == 0) team.push_back(m);
        EXPECT_EQ(team, (std::vector<std::string>{"TEAM:R2", "TEAM:R4"}));
    });
}
