// The help guide: every keyword the frame names has its section, the Help
// menu opens contents, index and the guide to help, and no link is dead.
#include "core/frame/mainframe.h"
#include "core/resources.h"
#include "frame_fakefiles.h"
#include "runtime/testing/window_test.h"
#include "runtime/window/help.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <filesystem>

using namespace vel;
using namespace vel::testing;

namespace {

QString guide() {
    initAppResources();
    QFile f(":/help/VELMORAN.HLP");
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromUtf8(f.readAll());
}

QSet<QString> anchors(const QString& html) {
    QSet<QString> out;
    static const QRegularExpression re(R"re((?:name|id)="([^"]+)")re");
    for (auto it = re.globalMatch(html); it.hasNext();)
        out.insert(it.next().captured(1));
    return out;
}

} // namespace

TEST(FrameHelp, EveryKeywordOfTheFrameAndEveryLinkHasItsAnchor) {
    const QString html = guide();
    const QSet<QString> names = anchors(html);
    QStringList keywords{"CONTENTS", "INDEX", "HOW_TO_USE_HELP"};
    WindowDesc frame = frameWindowDesc();
    keywords << frame.help.mid(1);
    for (const ControlDesc& c : frame.controls)
        if (!c.help.isEmpty()) keywords << c.help.mid(1);
    // The windows the frame's menus open.
    keywords << "CALOPTDIAL";
    for (const QString& k : keywords)
        EXPECT_TRUE(names.contains(k)) << k.toStdString();

    static const QRegularExpression link(R"re(href="#([^"]+)")re");
    for (auto it = link.globalMatch(html); it.hasNext();) {
        QString target = it.next().captured(1);
        EXPECT_TRUE(names.contains(target)) << "dead link to " << target.toStdString();
    }
    // The index lists the window keywords for "Search for Help On...".
    int index = html.indexOf(R"re(name="INDEX")re");
    ASSERT_GE(index, 0);
    EXPECT_GE(html.indexOf("~TABCONT", index), 0);
    EXPECT_GE(html.indexOf("~MENUS_AND_TOOLBAR", index), 0);
}

// Every window names its help keyword in its source as a "~KEYWORD" literal; each
// one needs its section in the guide, or F1 in that window opens nothing useful.
TEST(FrameHelp, EveryKeywordNamedByAWindowHasItsSection) {
    const QSet<QString> names = anchors(guide());
    const std::filesystem::path app =
        std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "app";
    static const QRegularExpression keyword(R"re("~([A-Z0-9_]+)")re");
    int seen = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(app)) {
        if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h") continue;
        QFile f(QString::fromStdString(entry.path().string()));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        for (auto it = keyword.globalMatch(text); it.hasNext();) {
            const QString k = it.next().captured(1);
            ++seen;
            EXPECT_TRUE(names.contains(k))
                << "~" << k.toStdString() << " (" << entry.path().filename().string()
                << ") has no section in VELMORAN.HLP";
        }
    }
    EXPECT_GT(seen, 2);
}

class FrameHelpMenu : public WindowTest {};

TEST_F(FrameHelpMenu, HelpMenuOpensContentsIndexAndTheGuideToHelp) {
    initAppResources();
    setHelpFile("VELMORAN.HLP");
    ASSERT_FALSE(helpFile().isEmpty());
    FakeFiles files;
    h.open(MAIN);
    h.target(h.window("Velmoran 1.0"));
    const int help = 7;
    h.click(frameItemControl(help, 1));
    EXPECT_EQ(helpAnchorShown(), "CONTENTS");
    h.click(frameItemControl(help, 2));
    EXPECT_EQ(helpAnchorShown(), "INDEX");
    h.click(frameItemControl(help, 3));
    EXPECT_EQ(helpAnchorShown(), "HOW_TO_USE_HELP");
    closeHelp();
    h.settle();
    h.press(Qt::Key_F1); // F1 in the frame: its own section
    EXPECT_EQ(helpAnchorShown(), "TABCONT");
    closeHelp();
}
