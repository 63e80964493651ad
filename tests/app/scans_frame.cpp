// The scans from the frame: the Scan menu and the toolbar's scan buttons open
// them, and each scan's Help button opens its own section of the guide.
#include "core/frame/mainframe.h"
#include "core/resources.h"
#include "core/usecounts.h"
#include "runtime/datetime.h"
#include "runtime/files.h"
#include "runtime/testing/window_test.h"
#include "runtime/window/help.h"
#include "scans/scans.h"

#include <QFile>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace vel;
using namespace vel::testing;

namespace {

// The program in an empty data folder of its own, on the engine.
class ScanFrame : public WindowTest {
protected:
    fs::path dir, previous;
    void SetUp() override {
        initAppResources();
        setHelpFile(":/help/VELMORAN.HLP");
        rt::installEngine();
        rt::setFixedClock(rt::dateOf(1, 7, 2026), rt::timeOf(9, 0));
        UseCount = FileUseCounts{};
        previous = fs::current_path();
        dir = fs::temp_directory_path() /
              ("velmoran-scanframe-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
        h.open(MAIN);
        frame = h.window("Velmoran 1.0");
        ASSERT_NE(frame, nullptr);
    }
    void TearDown() override {
        closeHelp();
        WindowTest::TearDown();
        rt::setClock({});
        fs::current_path(previous);
        fs::remove_all(dir);
    }
    Window* frame = nullptr;
};

} // namespace

// Each item of the Scan menu opens its window, whose Help button opens the
// guide at the window's own section.
TEST_F(ScanFrame, TheScanMenuOpensEachScanWithItsHelp) {
    const int scanMenu = 5;
    struct Case {
        int item;
        const char* title;
        int help;
        const char* anchor;
    } cases[] = {
        {1, "Scan Single Resource", 9, "SCANRESDIAL"},
        {2, "Scan Group Bookings", 4, "SCANGRPDIAL"},
        {3, "Scan Available Time For Group", 8, "SCANFREEDIAL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        h.target(frame);
        EXPECT_TRUE(h.enabled(frameItemControl(scanMenu, c.item)));
        h.click(frameItemControl(scanMenu, c.item));
        Window* scan = h.window(c.title);
        ASSERT_NE(scan, nullptr);
        h.target(scan);
        h.click(c.help);
        EXPECT_EQ(helpAnchorShown(), c.anchor);
        closeHelp();
        h.settle();
        h.target(scan);
        h.closeBox();
        EXPECT_EQ(h.window(c.title), nullptr);
    }
    h.target(nullptr);
}

// The toolbar's three scan buttons are enabled and open their windows.
TEST_F(ScanFrame, TheToolbarOpensTheScans) {
    struct Case {
        int button;
        const char* title;
    } cases[] = {{3, "Scan Group Bookings"},
                 {4, "Scan Single Resource"},
                 {5, "Scan Available Time For Group"}};
    for (const Case& c : cases) {
        h.target(frame);
        EXPECT_TRUE(h.enabled(frameButtonControl(c.button))) << c.title;
        h.click(frameButtonControl(c.button));
        Window* scan = h.window(c.title);
        ASSERT_NE(scan, nullptr) << c.title;
        h.target(scan);
        h.closeBox();
    }
    h.target(nullptr);
}

// The guide has a section for every scan and for the printed scans.
TEST(ScanHelp, EveryScanHasItsSection) {
    initAppResources();
    QFile f(":/help/VELMORAN.HLP");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    for (const char* k : {"SCANFREEDIAL", "SCANRESDIAL", "SCANGRPDIAL", "SCANPRINT"})
        EXPECT_TRUE(html.contains(QString("name=\"%1\"").arg(k))) << k;
}
