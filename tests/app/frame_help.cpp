// The help guide: every keyword the frame names has its section, the Help
// menu opens contents, index and the guide to help, and no link is dead.
#include "core/frame/mainframe.h"
#include "core/resources.h"
#include "frame_fakefiles.h"
#include "runtime/testing/window_test.h"
#include "runtime/window/help.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>
#include <QTest>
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
    keywords << "CALOPTDIAL" << "BRWDATEDIAL" << "BRWACTNAME";
    // The booking windows of the Bookings menu and of the bookings lists.
    keywords << "DELBATDIAL" << "CHANGEACT" << "DELACT";
    for (const QString& k : keywords)
        EXPECT_TRUE(names.contains(k)) << k.toStdString();

    static const QRegularExpression link(R"re(href="#([^"]+)")re");
    for (auto it = link.globalMatch(html); it.hasNext();) {
        QString target = it.next().captured(1);
        EXPECT_TRUE(names.contains(target)) << "dead link to " << target.toStdString();
    }
    // The index and the search name subjects a user understands, never the program's
    // keywords; every window keyword's section is a topic by its title.
    int index = html.indexOf(R"re(name="INDEX")re");
    ASSERT_GE(index, 0);
    EXPECT_LT(html.indexOf("~", index), 0);
    setHelpFile(":/help/VELMORAN.HLP");
    const std::vector<HelpTopic> topics = helpTopics();
    QSet<QString> topicAnchors;
    for (const HelpTopic& t : topics) {
        EXPECT_FALSE(t.title.contains('~')) << t.title.toStdString();
        topicAnchors.insert(t.anchor);
    }
    for (const QString& k : keywords)
        EXPECT_TRUE(topicAnchors.contains(k)) << k.toStdString();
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
    h.click(frameItemControl(help, 2)); // the index, with the search beside it
    EXPECT_EQ(helpAnchorShown(), "INDEX");
    h.click(frameItemControl(help, 3));
    EXPECT_EQ(helpAnchorShown(), "HOW_TO_USE_HELP");
    closeHelp();
    h.settle();
    h.press(Qt::Key_F1); // F1 in the frame: its own section
    EXPECT_EQ(helpAnchorShown(), "TABCONT");
    closeHelp();
}

// The help window as a user drives it: Alt+Left and Alt+Right retrace the steps,
// the search lists topics by their titles and Enter opens the one chosen, Escape
// closes the window.
TEST_F(FrameHelpMenu, HelpWindowGoesBackAndForwardSearchesTitlesAndClosesOnEscape) {
    initAppResources();
    setHelpFile("VELMORAN.HLP");
    showHelpContents();
    showHelp("~BRWSCLIENTS");
    showHelp("~UPCLIENTDIAL");
    h.settle();
    QWidget* help = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "VelmoranHelp" && w->isVisible()) help = w;
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->windowTitle(), "Velmoran Help");
    auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : help, k, m);
        h.settle();
    };
    help->activateWindow();
    h.settle();
    key(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(helpAnchorShown(), "BRWSCLIENTS");
    key(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(helpAnchorShown(), "CONTENTS");
    key(Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(helpAnchorShown(), "BRWSCLIENTS");
    auto* status = help->findChild<QStatusBar*>();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->currentMessage(), "Browse Clients");

    showHelpSearch();
    h.settle();
    auto* text = help->findChild<QLineEdit*>("HelpSearchText");
    auto* found = help->findChild<QListWidget*>("HelpSearchTopics");
    ASSERT_NE(text, nullptr);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), text);
    QTest::keyClicks(text, "reso");
    h.settle();
    QStringList titles;
    for (int i = 0; i < found->count(); ++i)
        titles << found->item(i)->text();
    EXPECT_TRUE(titles.contains("Browse Resources")) << titles.join(", ").toStdString();
    EXPECT_TRUE(titles.contains("Update Resource Entry"));
    EXPECT_FALSE(titles.join("").contains('~'));
    for (const QString& t : titles)
        EXPECT_TRUE(t.contains("reso", Qt::CaseInsensitive)) << t.toStdString();
    found->setCurrentRow(int(titles.indexOf("Update Resource Entry")));
    key(Qt::Key_Return);
    EXPECT_EQ(helpAnchorShown(), "UPPERSDIAL");
    key(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(helpAnchorShown(), "INDEX");

    key(Qt::Key_Escape);
    EXPECT_EQ(helpAnchorShown(), "");
}

// The search takes the start of any word of a title, in any letter case, and
// every word typed must be found.
TEST(HelpSearch, WordsBeginWordsOfTheTitle) {
    const std::vector<HelpTopic> topics = {{"Update Client", "A"},
                                           {"Browse Clients", "B"},
                                           {"Clients, list of", "C"},
                                           {"Look-up calendar", "D"}};
    auto titles = [&](const char* words) {
        QStringList out;
        for (const HelpTopic& t : searchHelpTopics(topics, words))
            out << t.title;
        return out;
    };
    EXPECT_EQ(titles("cli"), (QStringList{"Browse Clients", "Clients, list of", "Update Client"}));
    EXPECT_EQ(titles("CLIENTS list"), (QStringList{"Clients, list of"}));
    EXPECT_EQ(titles("up"), (QStringList{"Look-up calendar", "Update Client"}));
    EXPECT_EQ(titles("lient"), QStringList{});
    EXPECT_EQ(titles("").size(), 4);
}
