// The frame: start-up over the master files and their reference data, the
// frame window itself, its clock, Exit and Deinstall. Runs on the in-memory
// driver of frame_fakefiles.h; frame_engine.cpp repeats the start-up on the engine.
#include "core/dict/files.h"
#include "core/frame/commands.h"
#include "core/frame/deinstall.h"
#include "core/frame/mainframe.h"
#include "core/resources.h"
#include "core/usecounts.h"
#include "frame_fakefiles.h"
#include "runtime/datetime.h"
#include "runtime/files.h"
#include "runtime/picture.h"
#include "runtime/testing/window_test.h"
#include "runtime/text.h"
#include "runtime/window/icons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <cstring>

using namespace vel;
using namespace vel::testing;
using Record = FakeFiles::Record;

namespace {

// Each test puts a FakeFiles in place, starts the program with h.open(MAIN) and then compares the
// recorded file calls, the stored records, the message boxes or the visible controls with what it
// expects. FrameTest pins the clock and clears the use counts beforehand, since both are shared by
// the whole process. The files must be set up, with any failure arranged, before MAIN runs,
// because start-up reads them at once. The order of this list matters: the tests expect the
// creates and the closes in exactly this sequence.
const char* const masters[] = {"CLIENT", "DURLIST", "GROUP", "RESOURCES", "USERPREF", "WEEKDAY"};

// Copies a stored record into its typed layout byte by byte. A wrong length is reported but does
// not stop the test, so the copy takes the shorter of the two sizes and never runs past either
// buffer.
template <class R> R decode(const Record& bytes) {
    R r;
    EXPECT_EQ(bytes.size(), sizeof(R));
    std::memcpy(r.bytes(), bytes.data(), std::min(bytes.size(), sizeof(R)));
    return r;
}

// The reverse of decode: fills the typed record and hands out its raw bytes, so that a test can
// put it into a file as if an earlier run had written it.
Record weekdayRecord(const char* name, int number) {
    dict::WEEKDAY_Record r;
    rt::assign(r.DAY, name);
    r.DAYNUMBER = static_cast<uint8_t>(number);
    return Record(r.bytes(), r.bytes() + sizeof r);
}

Record groupRecord(const char* name) {
    dict::GROUP_Record r;
    rt::assign(r.GROUP, name);
    return Record(r.bytes(), r.bytes() + sizeof r);
}

// Turns the WEEKDAY file into texts such as "Monday 1", in stored order, so one comparison covers
// names, numbers, order and count. The name is clipped because the field keeps its trailing
// blanks.
std::vector<std::string> weekdays(FakeFiles& files) {
    std::vector<std::string> out;
    for (const Record& rec : files.records("WEEKDAY")) {
        auto r = decode<dict::WEEKDAY_Record>(rec);
        out.push_back(std::string(rt::clip(rt::view(r.DAY))) + " " + std::to_string(r.DAYNUMBER));
    }
    return out;
}

// What start-up must leave in an empty or incomplete WEEKDAY file, in the form weekdays() gives.
// The week starts with Monday as 1.
const std::vector<std::string> standardWeek = {
    "Monday 1", "Tuesday 2", "Wednesday 3", "Thursday 4", "Friday 5", "Saturday 6", "Sunday 7"};

class FrameTest : public WindowTest {
protected:
    void SetUp() override {
        initAppResources();
        // The counts are global: left over from an earlier test they would add to the total of 6
        // that the first start expects.
        UseCount = FileUseCounts{};
        // A Thursday; the status bar tests rely on this day and time.
        rt::setFixedClock(rt::dateOf(12, 31, 2026), rt::timeOf(9, 41));
    }
    // The base class takes its windows down first, while the clock is still pinned; then the
    // pinned clock is removed so that it does not leak into later tests.
    void TearDown() override {
        WindowTest::TearDown();
        rt::setClock({});
    }
    // Looks the window up by title on every call instead of keeping a pointer, so a null result
    // tells that the frame never opened or has closed.
    Window* frame() { return h.window("Velmoran 1.0"); }
};

} // namespace

TEST_F(FrameTest, FirstStartCreatesTheMasterFilesAndWritesTheReferenceData) {
    FakeFiles files;
    h.open(MAIN);
    ASSERT_NE(frame(), nullptr);

    // The whole list of calls is compared, so a file created twice, left out or created out of
    // turn fails the test.
    std::vector<FakeFiles::Call> created;
    for (const char* f : masters)
        created.push_back({TWL_Create, f});
    EXPECT_EQ(files.callsOf(TWL_Create), created);
    for (const char* f : masters)
        EXPECT_TRUE(files.exists(f)) << f;
    // Six in total, one use for each master file.
    EXPECT_EQ(UseCount.CLIENT + UseCount.DURLIST + UseCount.GROUP + UseCount.RESOURCES +
                  UseCount.USERPREF + UseCount.WEEKDAY,
              6);

    // The size is asserted first because the next line reads element 0.
    ASSERT_EQ(files.records("USERPREF").size(), 1u);
    auto usp = decode<dict::USERPREF_Record>(files.records("USERPREF")[0]);
    EXPECT_EQ(usp.STARTTIME(), 4320401);
    EXPECT_EQ(usp.DURATION(), 180001);
    EXPECT_EQ(usp.BEGINDAY(), 2880001);
    EXPECT_EQ(usp.ENDDAY(), 6480001);
    EXPECT_EQ(usp.INTERVAL(), 90001);
    EXPECT_EQ(usp.WEEKEND, 0);
    // The view covers the whole field, trailing blanks included, so the expected text is padded to
    // the field's width. The same goes for "ALL" in the GROUP record below.
    EXPECT_EQ(rt::view(usp.SCANTEXT), "Client  ");
    EXPECT_EQ(usp.SCANSIZE(), 40);
    EXPECT_EQ(usp.HEIGHT, 8);
    EXPECT_TRUE(rt::isBlank(rt::view(usp.NAME)) && rt::isBlank(rt::view(usp.CLIENT)) &&
                rt::isBlank(rt::view(usp.RESOURCE)));
    EXPECT_EQ(usp.RESERVED1(), 0);
    EXPECT_EQ(usp.RESERVED2, 0);

    EXPECT_EQ(weekdays(files), standardWeek);

    // Compared in stored order. The default DURATION 180001 and INTERVAL 90001 of the preferences
    // both appear among these entries.
    std::vector<int32_t> durations;
    for (const Record& rec : files.records("DURLIST"))
        durations.push_back(decode<dict::DURLIST_Record>(rec).DURATION());
    EXPECT_EQ(durations, (std::vector<int32_t>{30001, 60001, 90001, 120001, 180001, 270001, 360001,
                                               540001, 720001, 1080001, 1440001}));

    ASSERT_EQ(files.records("GROUP").size(), 1u);
    EXPECT_EQ(rt::view(decode<dict::GROUP_Record>(files.records("GROUP")[0]).GROUP), "ALL       ");
    ASSERT_EQ(files.records("CLIENT").size(), 1u);
    auto cli = decode<dict::CLIENT_Record>(files.records("CLIENT")[0]);
    EXPECT_EQ(rt::clip(rt::view(cli.CLIENT)), "No Client");
    EXPECT_TRUE(rt::isBlank(rt::view(cli.CONTACT)) && rt::isBlank(rt::view(cli.PHONE)) &&
                rt::isBlank(rt::view(cli.FAX)));
    // The one master file that is created but gets no record of its own.
    EXPECT_TRUE(files.records("RESOURCES").empty());
}

TEST_F(FrameTest, ExistingReferenceDataIsKeptAndOnlyWhatIsMissingAdded) {
    struct Case {
        int weekdayRecords;
        bool replaced;
    };
    // Six records are less than a week, so "Mon" to "Sat" are expected to give way to the full
    // standard week rather than gain a seventh day. Eight records are enough and stay, although
    // their short names differ from the standard ones. An empty file is filled.
    for (Case c : {Case{6, true}, Case{8, false}, Case{0, true}}) {
        SCOPED_TRACE(c.weekdayRecords);
        FakeFiles files;
        for (const char* f : masters)
            files.addExisting(f);
        const char* names[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun", "Extra"};
        for (int i = 0; i < c.weekdayRecords; ++i)
            files.records("WEEKDAY").push_back(weekdayRecord(names[i], i + 1));
        auto before = weekdays(files);
        files.records("GROUP") = {groupRecord("STAFF"), groupRecord("ROOMS")};
        // Raw bytes instead of a typed record: the test only needs to see them come back
        // unchanged, so any rewrite of CLIENT by start-up would show. The preferences below work
        // the same way, with one byte marked.
        Record client(100, ' ');
        std::memcpy(client.data(), "Acme", 4);
        files.records("CLIENT") = {client};
        Record prefs(125, 0);
        prefs[2] = 'X';
        files.records("USERPREF") = {prefs};
        files.records("DURLIST") = {Record{0x51, 0x46, 0, 0}};

        h.open(MAIN);
        ASSERT_NE(frame(), nullptr);
        EXPECT_EQ(weekdays(files), c.replaced ? standardWeek : before);
        // A GROUP file without "ALL" gets it; its other groups stay.
        std::vector<std::string> groups;
        for (const Record& r : files.records("GROUP"))
            groups.push_back(std::string(rt::clip(rt::view(decode<dict::GROUP_Record>(r).GROUP))));
        EXPECT_EQ(groups, (std::vector<std::string>{"STAFF", "ROOMS", "ALL"}));
        EXPECT_EQ(files.records("CLIENT"), std::vector<Record>{client});
        EXPECT_EQ(files.records("USERPREF"), std::vector<Record>{prefs});
        EXPECT_EQ(files.records("DURLIST").size(), 1u);
        // All six files were there already, so nothing may be created, not even for the WEEKDAY
        // file whose records are replaced.
        EXPECT_TRUE(files.callsOf(TWL_Create).empty());
        // The three cases run inside one test, without SetUp or TearDown between them, so the
        // program has to be closed and its state reset here before the next MAIN.
        h.closeDown();
        vel::detail::resetAfterCloseDown();
    }
}

TEST_F(FrameTest, GroupAllIsFoundInAnyLetterCase) {
    FakeFiles files;
    for (const char* f : masters)
        files.addExisting(f);
    // The lower-case "all" must count as the group "ALL"; otherwise start-up would add a second
    // record and the size would be 2.
    files.records("GROUP") = {groupRecord("all")};
    h.open(MAIN);
    EXPECT_EQ(files.records("GROUP").size(), 1u);
}

TEST_F(FrameTest, MasterFileThatCannotBeOpenedEndsTheProgramBeforeTheFrame) {
    FakeFiles files;
    for (const char* f : masters)
        files.addExisting(f);
    // GROUP is third in the order of opening, so the failure comes after two files are open and
    // with three still to go.
    files.fail("GROUP", TWL_Open, {5});
    h.open(MAIN);
    EXPECT_EQ(frame(), nullptr);
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].title, "File Access Error");
    EXPECT_EQ(h.messages[0].text.toStdString(),
              "File (GROUP) could not be opened.  Error: " + rt::errorTextFor(5) + " (5).");
    // Start-up ends through a halt with its own text, apart from the message box checked above.
    ASSERT_TRUE(h.haltText.has_value());
    EXPECT_EQ(*h.haltText, "Disk Error");
    // CLIENT and DURLIST were opened before; nothing after GROUP was tried.
    std::vector<FakeFiles::Call> opens = {
        {TWL_Open, "CLIENT"}, {TWL_Open, "DURLIST"}, {TWL_Open, "GROUP"}};
    EXPECT_EQ(files.callsOf(TWL_Open), opens);
}

TEST_F(FrameTest, MasterFileThatCannotBeCreatedEndsTheProgram) {
    FakeFiles files;
    // No file exists here, so start-up takes the path that creates them, and CLIENT is the first
    // one it tries.
    files.fail("CLIENT", TWL_Create, {5});
    h.open(MAIN);
    EXPECT_EQ(frame(), nullptr);
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].text.toStdString(), "Error: (" + rt::errorTextFor(5) +
                                                    " (5)) creating CLIENT.  Press OK to end "
                                                    "this application.");
    EXPECT_EQ(h.haltText, QString("File Creation Error!"));
}

TEST_F(FrameTest, FrameShowsItsTitleMenusToolbarAndStatusBar) {
    FakeFiles files;
    h.open(MAIN);
    ASSERT_NE(frame(), nullptr);
    // The harness calls that follow, such as h.title() and h.click(), act on the window targeted
    // here.
    h.target(frame());
    EXPECT_EQ(h.title(), "Velmoran 1.0");
    EXPECT_FALSE(frame()->widget()->windowIcon().isNull()); // WEEKLAND

    auto menus = frameMenus();
    ASSERT_EQ(menus.size(), 7u);
    const char* menuTexts[] = {"&File", "&Bookings",  "&Resources", "&Clients",
                               "&Scan", "Ca&lendars", "&Help"};
    for (int m = 1; m <= 7; ++m) {
        // What the control shows: the mnemonic marker is not drawn as a character.
        EXPECT_EQ(h.text(frameMenuControl(m)), QString(menuTexts[m - 1]).remove('&'));
        const auto& items = menus[static_cast<size_t>(m - 1)].items;
        // Control numbers count from 1 and include separators: a separator is not checked but
        // still uses up its position. That is why the numbers used below for the File menu have
        // gaps and Exit is item 8.
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].action != FrameAction::Separator) {
                EXPECT_EQ(h.text(frameItemControl(m, static_cast<int>(i + 1))),
                          QString(items[i].text).remove('&'));
            }
        }
    }
    // The menu bar in its order, "Calendars" (an item on the bar itself) among the menus.
    auto* main = qobject_cast<QMainWindow*>(frame()->widget());
    ASSERT_NE(main, nullptr);
    // The actions of the menu bar keep the "&" in their text, unlike h.text(), so here the texts
    // are compared with their markers.
    QStringList bar;
    for (QAction* a : main->menuBar()->actions())
        bar << a->text();
    EXPECT_EQ(bar, (QStringList{"&File", "&Bookings", "&Resources", "&Clients", "&Scan",
                                "Ca&lendars", "&Help"}));

    // What is built can be chosen; windows still to come are listed but grey.
    EXPECT_TRUE(h.enabled(frameItemControl(1, 1)));  // Print Setup...
    EXPECT_TRUE(h.enabled(frameItemControl(1, 2)));  // User Preferences
    EXPECT_TRUE(h.enabled(frameItemControl(1, 3)));  // Export to dBase
    EXPECT_TRUE(h.enabled(frameItemControl(1, 4)));  // Rebuild File Keys
    EXPECT_TRUE(h.enabled(frameItemControl(1, 6)));  // Deinstall
    EXPECT_TRUE(h.enabled(frameItemControl(1, 8)));  // Exit
    EXPECT_TRUE(h.enabled(frameItemControl(2, 1)));  // Add Booking
    EXPECT_TRUE(h.enabled(frameItemControl(2, 6)));  // Delete by Batch
    EXPECT_TRUE(h.enabled(frameButtonControl(8)));   // its toolbar button
    EXPECT_TRUE(h.enabled(frameItemControl(7, 1)));  // Help Contents

    const char* icons[] = {"ADDASS",   "BRWSBOOK", "BRWSRES", "SCAN1RES",
                           "SCANFREE", "CALDAY",   "CALWEEK", "DELBATCH"};
    // Starts below zero so that a first button at x = 0 passes; after that each button must stand
    // to the right of the one before.
    int lastX = -1;
    for (int b = 1; b <= 8; ++b) {
        SCOPED_TRACE(icons[b - 1]);
        EXPECT_TRUE(h.visible(frameButtonControl(b)));
        EXPECT_FALSE(iconNamed(icons[b - 1]).isNull());
        auto* button = qobject_cast<QAbstractButton*>(frame()->widget(frameButtonControl(b)));
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->icon().isNull());
        EXPECT_EQ(button->toolTip(), frameToolbar()[static_cast<size_t>(b - 1)].tip);
        EXPECT_GT(button->x(), lastX);
        lastX = button->x();
    }

    // The same date that SetUp pinned. The day name is put in front separately, as the picture D4
    // gives only the date.
    rt::Date today = rt::dateOf(12, 31, 2026);
    EXPECT_EQ(h.status(3), "Thursday, " + rt::Picture::parse("D4")->format(today));
    EXPECT_EQ(h.status(4), rt::Picture::parse("T3")->format(rt::timeOf(9, 41)));
    EXPECT_TRUE(h.status(2).isEmpty());
}

// The longest day and date ("Wednesday, September 27, 2000") and a long menu status text
// each stay inside their zone, whatever the font: nothing runs into the next zone.
TEST_F(FrameTest, StatusZonesHoldTheLongestDateAndElideLongStatusTexts) {
    FakeFiles files;
    // Set before MAIN, so the frame lays out its zones with the long date from the start.
    rt::setFixedClock(rt::dateOf(9, 27, 2000), rt::timeOf(12, 59));
    h.open(MAIN);
    ASSERT_NE(frame(), nullptr);
    h.target(frame());
    EXPECT_EQ(h.status(3), "Wednesday, September 27, 2000");
    frame()->setStatus(1, "Displays any time that All Resources in a Group are Available (Week)");
    h.settle();
    QList<QLabel*> zones =
        frame()->widget()->findChild<QStatusBar*>()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    // findChildren gives the labels in the order of the object tree, not of the screen. Sorted by
    // x, zones[0] is status zone 1 and zones[3] is zone 4.
    std::sort(zones.begin(), zones.end(),
              [](QLabel* a, QLabel* b) { return a->x() < b->x(); });
    ASSERT_EQ(zones.size(), 4);
    for (int i = 0; i + 1 < zones.size(); ++i)
        EXPECT_LE(zones[i]->geometry().right(), zones[i + 1]->geometry().left()) << i + 1;
    EXPECT_LE(zones.back()->geometry().right(), frame()->widget()->width());
    // The tooltip serves as the sign that a text was cut: zone 1 must have one, while the date and
    // the time must not.
    EXPECT_FALSE(zones[0]->toolTip().isEmpty()) << "the long text is cut in its zone";
    EXPECT_TRUE(zones[2]->toolTip().isEmpty()) << "the date fits";
    EXPECT_TRUE(zones[3]->toolTip().isEmpty()) << "the time fits";
}

TEST_F(FrameTest, ClockAndDateFollowTheRuntimeClock) {
    FakeFiles files;
    h.open(MAIN);
    ASSERT_NE(frame(), nullptr);
    h.target(frame());
    QString before = h.status(4);
    // Midnight passes: Sunday 3 January 2027.
    rt::Date sunday = rt::dateOf(1, 3, 2027);
    rt::setFixedClock(sunday, rt::timeOf(0, 0, 5));
    // The test only waits and the frame has to pick up the new time by itself. The pinned clock
    // stands still meanwhile, so the exact time can be compared afterwards.
    h.wait(1200);
    EXPECT_NE(h.status(4), before);
    EXPECT_EQ(h.status(4), rt::Picture::parse("T3")->format(rt::timeOf(0, 0, 5)));
    EXPECT_TRUE(h.status(3).startsWith("Sunday, "));
}

TEST_F(FrameTest, ExitReleasesTheMasterFilesInOrder) {
    FakeFiles files;
    h.open(MAIN);
    ASSERT_NE(frame(), nullptr);
    h.target(frame());
    h.click(frameItemControl(1, 8)); // E&xit
    EXPECT_EQ(h.window("Velmoran 1.0"), nullptr);
    // The files are closed in the same order in which they were created, not in reverse.
    std::vector<FakeFiles::Call> closes;
    for (const char* f : masters)
        closes.push_back({TWL_Close, f});
    EXPECT_EQ(files.callsOf(TWL_Close), closes);
    EXPECT_EQ(UseCount.CLIENT + UseCount.WEEKDAY + UseCount.GROUP, 0);
}

TEST_F(FrameTest, DeinstallAsksTwiceAndDeletesOnlyAfterTwoYes) {
    FakeFiles files;
    h.open(MAIN);
    ASSERT_NE(frame(), nullptr);
    h.target(frame());
    const int deinstall = frameItemControl(1, 6);

    // Answers are queued before the click that needs them and used up in order, while h.messages
    // keeps growing: one box in this round, two in the next and three in the last, which makes 1,
    // 3 and 6.
    h.answer(Button::No);
    h.click(deinstall);
    ASSERT_EQ(h.messages.size(), 1u);
    const QString folder = QDir::toNativeSeparators(QDir::currentPath());
    EXPECT_EQ(h.messages[0].title, "Deinstallation");
    EXPECT_TRUE(h.messages[0].text.startsWith(
        "Are you ABSOLUTELY certain you want to erase Velmoran from your computer?\n\n"));
    // It says plainly what goes: the data of every station, in this folder.
    EXPECT_TRUE(h.messages[0].text.contains("every booking and all master data"));
    EXPECT_TRUE(h.messages[0].text.contains(folder));
    EXPECT_TRUE(h.messages[0].text.contains("for every station that shares this folder"));
    EXPECT_EQ(h.messages[0].icon, 0x7F04);
    EXPECT_EQ(h.messages[0].buttons, Button::Yes | Button::No);
    // No is the default in both questions, so pressing Enter without reading erases nothing.
    EXPECT_EQ(h.messages[0].defaultButton, Button::No);
    EXPECT_NE(frame(), nullptr);

    h.answer(Button::Yes);
    h.answer(Button::No);
    h.click(deinstall);
    ASSERT_EQ(h.messages.size(), 3u);
    EXPECT_EQ(h.messages[2].title, "");
    EXPECT_TRUE(h.messages[2].text.startsWith("Double confirmation. Erase all Velmoran?\n\n"));
    EXPECT_TRUE(h.messages[2].text.contains("for every station that shares it"));
    EXPECT_EQ(h.messages[2].defaultButton, Button::No);
    // After one Yes and one No the master files must still be open and the frame still there.
    EXPECT_TRUE(files.callsOf(TWL_Close).empty());
    EXPECT_NE(frame(), nullptr);

    h.answer(Button::Yes);
    h.answer(Button::Yes);
    h.click(deinstall);
    h.settle();
    // The frame closes its six files, so that they can go, and says what went.
    EXPECT_EQ(files.callsOf(TWL_Close).size(), 6u);
    // The sixth box is the closing report; it comes after the two questions and has no answer
    // queued.
    ASSERT_EQ(h.messages.size(), 6u);
    EXPECT_EQ(h.messages[5].title, "Deinstallation");
    EXPECT_TRUE(h.messages[5].text.contains("Velmoran ends now."))
        << h.messages[5].text.toStdString();
    EXPECT_EQ(frame(), nullptr);
}

TEST_F(FrameTest, DeinstallWaitsUntilTheOtherWindowsAreClosed) {
    FakeFiles files;
    h.open(MAIN);
    ASSERT_NE(frame(), nullptr);
    h.target(frame());
    h.click(frameItemControl(4, 2)); // Clients > Browse Clients, started beside the frame
    ASSERT_EQ(h.windowCount(), 2);
    // The Browse Clients window is open now, so the frame is targeted again before its menu is
    // used.
    h.target(frame());
    h.click(frameItemControl(1, 6));
    // A single box, the refusal: neither of the two questions may appear while another window is
    // open.
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].text,
              "Close the other Velmoran windows first, then choose Deinstall again.");
    EXPECT_EQ(h.windowCount(), 2);
    EXPECT_TRUE(files.callsOf(TWL_Close).empty());
}

TEST_F(FrameTest, PrintSetupOpensThePrinterDialogWithoutStoppingTheFrame) {
    FakeFiles files;
    h.open(MAIN);
    ASSERT_NE(frame(), nullptr);
    h.target(frame());
    h.click(frameItemControl(1, 1)); // P&rint Setup...
    QDialog* dialog = nullptr;
    // The dialog is not a window of the harness, so it is looked for among Qt's own top-level
    // widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) dialog = d;
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dialog->windowModality(), Qt::NonModal);
    // The frame waits for the dialog as for a called window, then goes on: its clock runs.
    dialog->reject();
    h.settle();
    ASSERT_NE(frame(), nullptr);
    // A new time that shows up in the status bar proves that the frame is running again after the
    // dialog was dismissed.
    rt::setFixedClock(rt::dateOf(12, 31, 2026), rt::timeOf(10, 15));
    h.wait(1200);
    EXPECT_EQ(h.status(4), rt::Picture::parse("T3")->format(rt::timeOf(10, 15)));
}
