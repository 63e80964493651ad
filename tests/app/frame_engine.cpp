// Start-up on the real engine, in an empty data folder and in folders whose
// files hold some reference data already.
#include "core/dict/files.h"
#include "core/frame/mainframe.h"
#include "core/request.h"
#include "core/resources.h"
#include "core/usecounts.h"
#include "runtime/datetime.h"
#include "runtime/files.h"
#include "runtime/testing/window_test.h"
#include "runtime/text.h"

#include <QScreen>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace vel;
using namespace vel::dict;
using namespace vel::testing;

namespace {

// Runs the test inside an empty data folder of its own.
class FrameEngineTest : public WindowTest {
protected:
    fs::path dir, previous;
    void SetUp() override {
        initAppResources();
        rt::installEngine();
        // The use counts are global and outlive a test; they start from zero here so that no test
        // inherits another's open files.
        UseCount = FileUseCounts{};
        previous = fs::current_path();
        dir = fs::temp_directory_path() /
              ("velmoran-frame-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The program opens its files by bare name, so the current directory decides which data
        // folder it starts on. This has to come before a test makes files or opens MAIN.
        fs::current_path(dir);
    }
    void TearDown() override {
        // The base class finishes first, while the data folder still exists and is still the
        // current directory.
        WindowTest::TearDown();
        fs::current_path(previous);
        fs::remove_all(dir);
    }

    // Every record of an open file in record order, as the visit returns them.
    template <class F> int eachRecord(FileBlock& fb, F visit) {
        int n = 0;
        // Going back to the start lets a test walk the same file more than once.
        rt::SetFileStart(fb);
        // The comma runs Next first and then tests its error code, so any error ends the loop, not
        // just the end of the file. Next fills the file's global record buffer, which is why visit
        // takes no argument and reads WEE, GRO or the like itself.
        while (rt::Next(fb), rt::errorCode() == 0) {
            visit();
            ++n;
        }
        return n;
    }

    // Leaves the file open. A caller that goes on to start the frame closes it first, so that
    // start-up meets it as a file on disk. A failed ASSERT leaves only this helper, not the test
    // that called it.
    void makeFile(FileBlock& fb) {
        rt::Create(fb);
        ASSERT_EQ(rt::errorCode(), 0) << rt::errorText();
        rt::Open(fb);
        ASSERT_EQ(rt::errorCode(), 0) << rt::errorText();
    }

    // WEEKDAY must be open already, as makeFile leaves it.
    void addWeekday(const char* name, int number) {
        WEE.clear();
        rt::assign(WEE.DAY, name);
        WEE.DAYNUMBER = static_cast<uint8_t>(number);
        rt::Add(WEEKDAY);
        ASSERT_EQ(rt::errorCode(), 0) << rt::errorText();
    }

    // Gives one string per record, in record order, with the name's padding cut off: DAY "Monday"
    // with DAYNUMBER 1 becomes "Monday 1". WEEKDAY must be open, and its record buffer is
    // overwritten.
    std::vector<std::string> weekdays() {
        std::vector<std::string> out;
        eachRecord(WEEKDAY, [&] {
            out.push_back(std::string(rt::clip(rt::view(WEE.DAY))) + " " +
                          std::to_string(WEE.DAYNUMBER));
        });
        return out;
    }
};

const char* const masters[] = {"CLIENT", "DURLIST", "GROUP", "RESOURCES", "USERPREF", "WEEKDAY"};

} // namespace

TEST_F(FrameEngineTest, EmptyFolderGetsTheSixMasterFilesWithTheirReferenceData) {
    h.open(MAIN);
    ASSERT_NE(h.window("Velmoran 1.0"), nullptr);
    for (const char* f : masters)
        EXPECT_TRUE(fs::exists(dir / (std::string(f) + ".TWL"))) << f;
    EXPECT_FALSE(fs::exists(dir / "ACTIVITY.TWL")); // made by the windows that need it

    // The frame holds the files open: read what it wrote.
    ASSERT_EQ(eachRecord(USERPREF, [] {}), 1);
    // The checks sit inside the visit and would pass unnoticed on an empty file; the count of 1
    // asserted first rules that out.
    eachRecord(USERPREF, [] {
        EXPECT_EQ(USP.STARTTIME(), 4320401);
        EXPECT_EQ(USP.DURATION(), 180001);
        EXPECT_EQ(USP.BEGINDAY(), 2880001);
        EXPECT_EQ(USP.ENDDAY(), 6480001);
        EXPECT_EQ(USP.INTERVAL(), 90001);
        EXPECT_EQ(USP.WEEKEND, 0);
        // The view keeps the field's padding: "Client" is six characters, followed by two blanks.
        EXPECT_EQ(rt::view(USP.SCANTEXT), "Client  ");
        EXPECT_EQ(USP.SCANSIZE(), 40);
        EXPECT_EQ(USP.HEIGHT, 8);
        EXPECT_TRUE(rt::isBlank(rt::view(USP.NAME)));
    });
    EXPECT_EQ(weekdays(),
              (std::vector<std::string>{"Monday 1", "Tuesday 2", "Wednesday 3", "Thursday 4",
                                        "Friday 5", "Saturday 6", "Sunday 7"}));
    std::vector<int32_t> durations;
    // Reading by key gives the durations in ascending order, whatever order they were added in.
    rt::SetKeyStart(DURLIST, DUR.DURATION_KEY);
    while (rt::Next(DURLIST), rt::errorCode() == 0)
        durations.push_back(DUR.DURATION());
    EXPECT_EQ(durations, (std::vector<int32_t>{30001, 60001, 90001, 120001, 180001, 270001, 360001,
                                               540001, 720001, 1080001, 1440001}));
    std::vector<std::string> groups;
    // Each name is copied into a string of its own, because the next record overwrites the buffer
    // that the view points into.
    eachRecord(GROUP, [&] { groups.emplace_back(rt::clip(rt::view(GRO.GROUP))); });
    EXPECT_EQ(groups, std::vector<std::string>{"ALL"});
    std::vector<std::string> clients;
    eachRecord(CLIENT, [&] { clients.emplace_back(rt::clip(rt::view(CLI.CLIENT))); });
    EXPECT_EQ(clients, std::vector<std::string>{"No Client"});
    EXPECT_EQ(rt::RecordCount(RESOURCES), 0);
}

// Six records are too few for a week, so start-up replaces them: none of the short names is left
// among the seven. Eight records are kept exactly as they were.
TEST_F(FrameEngineTest, WeekdayFileWithSixRecordsIsRefilledWithEightLeftAlone) {
    for (int count : {6, 8}) {
        SCOPED_TRACE(count);
        // On the first pass there is no such file, and remove then just returns false. On the
        // second it deletes the file left by the first.
        fs::remove(dir / "WEEKDAY.TWL");
        makeFile(WEEKDAY);
        const char* names[] = {"Lun", "Mar", "Mer", "Jeu", "Ven", "Sam", "Dim", "Extra"};
        for (int i = 0; i < count; ++i)
            addWeekday(names[i], i + 1);
        // Must be read before the Close below, since weekdays() needs the file open.
        auto before = weekdays();
        rt::Close(WEEKDAY);

        h.open(MAIN);
        ASSERT_NE(h.window("Velmoran 1.0"), nullptr);
        if (count == 6)
            EXPECT_EQ(weekdays(), (std::vector<std::string>{"Monday 1", "Tuesday 2", "Wednesday 3",
                                                            "Thursday 4", "Friday 5", "Saturday 6",
                                                            "Sunday 7"}));
        else
            EXPECT_EQ(weekdays(), before);
        // The second pass starts the program again in the same process, so windows, runtime state
        // and use counts all have to be put back first.
        h.closeDown();
        vel::detail::resetAfterCloseDown();
        UseCount = FileUseCounts{};
    }
}

TEST_F(FrameEngineTest, GroupFileWithoutAllGetsItAndKeepsItsGroups) {
    makeFile(GROUP);
    for (const char* g : {"STAFF", "ROOMS"}) {
        GRO.clear();
        rt::assign(GRO.GROUP, g);
        rt::Add(GROUP);
        ASSERT_EQ(rt::errorCode(), 0);
    }
    rt::Close(GROUP);
    h.open(MAIN);
    ASSERT_NE(h.window("Velmoran 1.0"), nullptr);
    std::vector<std::string> groups;
    // Key order makes the result independent of the order of adding: STAFF and ROOMS went in first
    // and ALL came last, yet ALL is read first.
    rt::SetKeyStart(GROUP, GRO.GROUP_KEY);
    while (rt::Next(GROUP), rt::errorCode() == 0)
        groups.emplace_back(rt::clip(rt::view(GRO.GROUP)));
    EXPECT_EQ(groups, (std::vector<std::string>{"ALL", "ROOMS", "STAFF"}));
}

TEST_F(FrameEngineTest, ExitClosesTheFilesSoTheyReopen) {
    h.open(MAIN);
    ASSERT_NE(h.window("Velmoran 1.0"), nullptr);
    h.closeDown();
    EXPECT_EQ(UseCount.CLIENT, 0);
    rt::Open(CLIENT);
    EXPECT_EQ(rt::errorCode(), 0) << rt::errorText();
    // The one record is "No Client", which start-up adds to an empty client file.
    EXPECT_EQ(rt::RecordCount(CLIENT), 1);
    rt::Close(CLIENT);
}

TEST_F(FrameEngineTest, AddAClientCallsTheFormToInsertAndClearsTheCodesAfterwards) {
    h.open(MAIN);
    Window* frame = h.window("Velmoran 1.0");
    ASSERT_NE(frame, nullptr);
    // Clicks, texts and the close box act on the targeted window, so the target has to be set
    // again whenever the test moves to another one.
    h.target(frame);
    h.click(frameItemControl(4, 1)); // &Clients > &Add a Client
    Window* form = h.window("UPDATECLIENT$FORMWINDOW");
    ASSERT_NE(form, nullptr);
    // The frame is still the target here. The text comes back without the & that marks the
    // shortcut letter in the menu.
    EXPECT_EQ(h.text(frameItemControl(4, 1)), "Add a Client");
    // Centred on the frame, a strip at the top of the screen, the form still starts on it.
    const QRect screen = form->widget()->screen()->availableGeometry();
    EXPECT_GE(form->widget()->geometry().top(), screen.top());
    EXPECT_GE(form->widget()->geometry().left(), screen.left());
    h.target(form);
    h.closeBox(); // unchanged: it closes at once, answering "cancelled"
    EXPECT_EQ(h.window("UPDATECLIENT$FORMWINDOW"), nullptr);
    // Both codes are global; a value left behind by the form could be taken by the next procedure
    // for its own.
    EXPECT_EQ(RequestCode, 0);
    EXPECT_EQ(ResponseCode, 0);
    EXPECT_EQ(UseCount.CLIENT, 1); // the frame's own share again
}

TEST_F(FrameEngineTest, BrowseClientsStartsAnIndependentWindow) {
    h.open(MAIN);
    Window* frame = h.window("Velmoran 1.0");
    ASSERT_NE(frame, nullptr);
    h.target(frame);
    h.click(frameItemControl(4, 2)); // &Clients > &Browse Clients
    Window* list = h.window("BROWSECLIENT$BROWSEWINDOW");
    ASSERT_NE(list, nullptr);
    h.target(list);
    EXPECT_EQ(h.rows(1), 1); // "No Client"
    // The frame stays usable beside it: a second list opens from it.
    h.target(frame);
    h.click(frameItemControl(4, 2));
    // The frame and two lists: the second click opened a new window rather than returning to the
    // first.
    EXPECT_EQ(h.windowCount(), 3);
}

// Ending the program closes every window as its close box would: a client form with
// typed changes asks message 33 first, and Cancel keeps it and the program running. The
// frame's Exit and its close box take the same way.
TEST_F(FrameEngineTest, ExitAsksAChangedFormFirstAndCancelKeepsTheProgram) {
    for (bool byCloseBox : {false, true}) {
        SCOPED_TRACE(byCloseBox ? "close box" : "File > Exit");
        // Messages pile up across passes; without this the count of 1 below would fail the second
        // time round.
        h.messages.clear();
        h.open(MAIN);
        Window* frame = h.window("Velmoran 1.0");
        ASSERT_NE(frame, nullptr);
        h.target(frame);
        h.click(frameItemControl(4, 2)); // &Clients > &Browse Clients
        h.target(h.window("BROWSECLIENT$BROWSEWINDOW"));
        h.click(4); // Change "No Client"
        // If the form did not open, window() gives null, and the ASSERT on h.w() stops the test
        // before it types into nothing.
        h.target(h.window("UPDATECLIENT$FORMWINDOW"));
        ASSERT_NE(h.w(), nullptr);
        h.typeKeys(11, "s"); // still in the field
        // Used twice in each pass, first with Cancel and then with No as the reply. It targets the
        // frame again because the form was the last target.
        auto end = [&] {
            h.target(frame);
            if (byCloseBox)
                h.closeBox();
            else
                h.click(frameItemControl(1, 8)); // &File > E&xit
        };
        // The reply has to be lined up before end(), since the message comes up while the program
        // is closing.
        h.answer(Button::Cancel);
        end();
        ASSERT_EQ(h.messages.size(), 1u);
        EXPECT_EQ(h.messages[0].title, "Update Cancelled");
        EXPECT_NE(h.window("UPDATECLIENT$FORMWINDOW"), nullptr);
        ASSERT_NE(h.window("Velmoran 1.0"), nullptr) << "the program goes on";
        // No drops the typed change, so this time every window closes and no procedure is left
        // running.
        h.answer(Button::No);
        end();
        EXPECT_EQ(h.windowCount(), 0);
        EXPECT_EQ(liveProcedures(), 0);
        h.closeDown();
        UseCount = FileUseCounts{};
    }
    rt::Open(CLIENT);
    rt::SetKeyStart(CLIENT, CLI_t::CLIENT_KEY);
    // The typed "s" would show in this name if either pass had saved the form.
    rt::Next(CLIENT);
    EXPECT_EQ(std::string(rt::clip(rt::view(CLI.CLIENT))), "No Client") << "nothing was saved";
    rt::Close(CLIENT);
}

TEST_F(FrameEngineTest, MasterFileOfAnotherLayoutOrNoEngineFileEndsTheProgram) {
    // Each case pairs a kind of bad file with the title of the message shown and the text the
    // program halts with.
    struct Case {
        const char* what;
        const char* title;
        const char* halt;
    };
    for (Case c : {Case{"layout", "Invalid File", "Invalid File!"},
                   Case{"garbage", "File Access Error", "Disk Error"}}) {
        SCOPED_TRACE(c.what);
        fs::remove(dir / "CLIENT.TWL");
        if (std::string(c.what) == "layout") {
            // A real engine file whose table was declared as GROUP's.
            makeFile(GROUP);
            // The file must be closed before it is renamed to stand in for CLIENT.TWL.
            rt::Close(GROUP);
            fs::rename(dir / "GROUP.TWL", dir / "CLIENT.TWL");
        } else {
            // The temporary stream is closed at the end of the statement, so all 3000 bytes are
            // written before the program opens the file.
            std::ofstream(dir / "CLIENT.TWL") << std::string(3000, 'x');
        }
        h.messages.clear();
        // Forgets the halt text of the pass before, so that an old one cannot satisfy the check
        // below.
        h.haltText.reset();
        h.open(MAIN);
        EXPECT_EQ(h.window("Velmoran 1.0"), nullptr);
        ASSERT_EQ(h.messages.size(), 1u);
        EXPECT_EQ(h.messages[0].title, c.title);
        EXPECT_TRUE(h.messages[0].text.contains("CLIENT")) << h.messages[0].text.toStdString();
        EXPECT_EQ(h.haltText, QString(c.halt));
        h.closeDown();
        vel::detail::resetAfterCloseDown();
        UseCount = FileUseCounts{};
    }
}
