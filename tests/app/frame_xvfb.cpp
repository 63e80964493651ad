// The real program under a real X server and window manager: started in an
// empty data folder it creates its master files and shows the frame
// "Velmoran 1.0"; F1 opens the help, the File menu opens from the keyboard and
// Exit ends the program.
#include "xvfb_session.h"

using namespace xvfb;

TEST(FrameXvfb, FrameIsFoundByItsTitleAndExitEndsTheProgram) {
    const std::string missing = missingTools({"Xvfb", "openbox", "xdotool"});
    if (!missing.empty()) GTEST_SKIP() << "needs " << missing << " (scripts/setup.sh installs them)";
    if (!fs::exists(programPath())) GTEST_SKIP() << "needs the built program";
    DataFolder data("xvfb-frame");
    Session s;
    ASSERT_TRUE(s.ok()) << "Xvfb or openbox did not start";
    ASSERT_TRUE(s.startProgram(data.path));

    EXPECT_TRUE(s.waitForWindow("Velmoran 1.0")) << "no window titled Velmoran 1.0";
    for (const char* f : {"CLIENT", "DURLIST", "GROUP", "RESOURCES", "USERPREF", "WEEKDAY"})
        EXPECT_TRUE(fs::exists(data.path / (std::string(f) + ".TWL"))) << f;

    // F1 opens the help window at the frame's section; Escape closes it again.
    ASSERT_TRUE(s.activate("Velmoran 1.0"));
    s.keys("F1");
    EXPECT_TRUE(s.waitForWindow("Velmoran Help")) << "F1 opened no help window";
    s.keys("Escape");
    EXPECT_TRUE(s.xdo("search --sync --onlyvisible --name '^Velmoran 1.0$' windowactivate --sync"));
    // A started window stays open beside the frame: Clients > Browse Clients.
    s.keys("alt+c b");
    EXPECT_TRUE(s.waitForWindow("Browse Clients")) << "Browse Clients did not open";
    // Alt+F opens the File menu; X is the mnemonic of "E&xit". The program closes the
    // list too and ends normally.
    ASSERT_TRUE(s.activate("Velmoran 1.0"));
    s.keys("alt+f x");
    EXPECT_EQ(s.programEnd(), 0) << "the program did not end through File > Exit";
}
