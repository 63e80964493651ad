// The user preferences window: its ranges and refusals, its save rules, the
// special days kept from it, and a saved change seen by the next reader.
#include "dbf_readers.h"
#include "masterdata_fixture.h"

#include "core/preferences.h"
#include "core/request.h"
#include "masterdata/userpref.h"
#include "runtime/datetime.h"
#include "runtime/picture.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

using namespace mdtest;

namespace {

enum {
    START = 4,
    DURATION = 5,
    NAME = 10,
    CLIENT_ENTRY = 13,
    CLIENT_LOOKUP = 14,
    RESOURCE_ENTRY = 16,
    WEEKEND = 18,
    SPECIAL_DAYS = 20,
    INSERT = 21,
    CHANGE = 22,
    DELETE = 23,
    BEGIN_DAY = 25,
    END_DAY = 26,
    INTERVAL = 27,
    SCAN_TEXT = 32,
    SCAN_WIDTH = 33,
    SCAN_HEIGHT = 34,
    OK = 38,
    CANCEL = 39,
};
// The special-day form and the client list.
enum { SPE_DESCRIPTION = 11, SPE_START = 13, SPE_END = 16, SPE_OK = 30 };
enum { LIST_CLOSE = 6, LIST_SELECT = 2 };

class Preferences : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        rt::setFixedClock(rt::dateOf(3, 2, 2026), rt::timeOf(9, 0));
        rt::Open(dict::USERPREF);
        if (rt::errorCode() == TWL_ENOTFOUND) {
            rt::Create(dict::USERPREF);
            rt::Open(dict::USERPREF);
        }
        ASSERT_EQ(rt::errorCode(), 0);
        ++useCountOf(dict::USERPREF);
        USP = defaultPreferences();
        added(dict::USERPREF);
        for (int32_t d : {90001, 180001, 360001}) {
            DUR.clear();
            DUR.DURATION = d;
            added(DURLIST);
        }
        ROU.clear();
        rt::assign(ROU.NAME, "Staff meeting");
        added(ROUTINEACT);
        client("Acme");
        resource("Room1");
    }
    void TearDown() override {
        if (useCountOf(dict::USERPREF) > 0) {
            useCountOf(dict::USERPREF) = 0;
            rt::Close(dict::USERPREF);
        }
        rt::setClock({});
        DataTest::TearDown();
    }
    void open() {
        h.open(vel::USERPREF);
        ASSERT_NE(h.window("User Preferences"), nullptr);
    }
    static dict::USERPREF_Record stored() { return readPreferences(); }
    std::vector<std::string> periods() {
        return all(SPECIAL, SPE_t::DATE_KEY, [] {
            return text(rt::view(SPE.DESCRIPTION)) + ":" + std::to_string(SPE.STARTDATE()) + "-" +
                   std::to_string(SPE.ENDDATE());
        });
    }
};

} // namespace

// Values outside a control's range are refused as they are typed (a beep, the
// value stays); the edges are taken.
TEST_F(Preferences, RangesRefuseValuesOutsideThem) {
    open();
    const struct {
        int control;
        const char* typed;
        bool taken;
        const char* shown;
    } cases[] = {
        {BEGIN_DAY, "11:40PM", false, "08:00AM"}, // Begin Day ends at 23:30
        {BEGIN_DAY, "11:30PM", true, "11:30PM"},  // the last one taken
        {BEGIN_DAY, "11:31PM", false, "11:30PM"}, {BEGIN_DAY, "08:00AM", true, "08:00AM"},
        {END_DAY, "11:59PM", true, "11:59PM"},    {START, "11:59PM", true, "11:59PM"},
        {SCAN_WIDTH, "0", false, "40"},           {SCAN_WIDTH, "101", false, "40"},
        {SCAN_WIDTH, "100", true, "100"},         {SCAN_HEIGHT, "5", false, "8"},
        {SCAN_HEIGHT, "21", false, "8"},          {SCAN_HEIGHT, "20", true, "20"},
    };
    for (const auto& c : cases) {
        const int beeps = h.beeps();
        h.type(c.control, c.typed);
        EXPECT_EQ(h.beeps() > beeps, !c.taken) << c.control << " " << c.typed;
        EXPECT_EQ(h.text(c.control), c.shown) << c.control << " " << c.typed;
    }
    EXPECT_TRUE(h.messages.empty());
}

// A day the scans and the booking form's times cannot use is refused at OK,
// with its reason, the focus on the field to mend, and nothing saved.
TEST_F(Preferences, WorkingDaysThatDoNotDivideAreRefusedAtOk) {
    const struct {
        const char* end;
        const char* interval;
        const char* message; // empty: saved
        int focus;
    } cases[] = {
        {"07:00AM", "00:15", "End Day must be later than Begin Day.", END_DAY},
        {"08:00AM", "00:15", "End Day must be later than Begin Day.", END_DAY},
        {"06:00PM", "00:00", "The interval must be longer than 00:00.", INTERVAL},
        {"06:00PM", "10:01",
         "The interval is longer than the day from Begin Day to End Day. Choose a shorter interval "
         "or a longer day.",
         INTERVAL},
        {"06:00PM", "00:05",
         "The interval is too short for this day: the scans show at most 96 time rows a day. "
         "Choose a longer interval or a shorter day.",
         INTERVAL},
        {"06:00PM", "10:00", "", 0},
        {"11:59PM", "00:10", "", 0}, // 98 rows: a scan day holds 99
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.end) + " " + c.interval);
        open();
        h.type(END_DAY, c.end);
        h.type(INTERVAL, c.interval);
        const size_t before = h.messages.size();
        h.click(OK);
        if (*c.message) {
            ASSERT_EQ(h.messages.size(), before + 1);
            EXPECT_EQ(h.messages.back().text, c.message);
            EXPECT_EQ(h.messages.back().title, "User Preferences");
            EXPECT_EQ(h.focused(), c.focus);
            EXPECT_EQ(stored().ENDDAY(), 6480001);
            EXPECT_EQ(stored().INTERVAL(), 90001);
            h.answer(Button::No); // message 33: leave without saving
            h.click(CANCEL);
        } else {
            EXPECT_EQ(h.messages.size(), before);
            EXPECT_EQ(stored().INTERVAL(),
                      rt::Picture::parse("T1")->parseValue(c.interval).value_or(-1));
            // Back to the defaults for the next case.
            readPreferences();
            USP = defaultPreferences();
            rt::Put(dict::USERPREF);
            ASSERT_EQ(rt::errorCode(), 0);
        }
        EXPECT_EQ(h.window("User Preferences"), nullptr);
    }
}

// A saved change is what the next reader sees: the preferences as the
// booking form and the scans read them, and a preferences window opened after.
// The whole 50-character booking name is shown and kept.
TEST_F(Preferences, SavedChangeIsSeenByTheNextReader) {
    const std::string longName(50, 'x');
    open();
    h.type(NAME, QString::fromStdString("Quarterly review " + std::string(33, 'x')));
    h.type(DURATION, "01:00");
    h.type(CLIENT_ENTRY, "acme"); // known (in any case): the stored spelling is taken
    h.type(RESOURCE_ENTRY, "Room1");
    h.click(WEEKEND);
    h.type(INTERVAL, "00:30");
    h.choose(SCAN_TEXT, "Booking");
    h.type(SCAN_HEIGHT, "12");
    EXPECT_EQ(h.text(CLIENT_ENTRY), "Acme");
    h.click(OK);
    EXPECT_EQ(h.window("User Preferences"), nullptr);
    EXPECT_TRUE(h.messages.empty()) << h.messages.front().text.toStdString();

    const dict::USERPREF_Record p = stored();
    EXPECT_EQ(rt::view(p.NAME), "Quarterly review " + std::string(33, 'x'));
    EXPECT_EQ(p.DURATION(), 360001);
    EXPECT_EQ(rt::clip(rt::view(p.CLIENT)), "Acme");
    EXPECT_EQ(rt::clip(rt::view(p.RESOURCE)), "Room1");
    EXPECT_EQ(p.WEEKEND, 1);
    EXPECT_EQ(p.INTERVAL(), 180001);
    EXPECT_EQ(rt::clip(rt::view(p.SCANTEXT)), "Booking");
    EXPECT_EQ(p.HEIGHT, 12);
    EXPECT_EQ(p.STARTTIME(), 4320401);                // untouched fields as they were
    EXPECT_EQ(dayTimes(workingDayOf(p)).size(), 20u); // 08:00 to 17:30 every 30 minutes

    open(); // the next window that reads them
    EXPECT_EQ(h.text(INTERVAL), "00:30");
    EXPECT_EQ(h.text(NAME), QString::fromStdString("Quarterly review " + std::string(33, 'x')));
    EXPECT_EQ(h.text(SCAN_TEXT), "Booking");
    h.click(CANCEL);
    EXPECT_TRUE(h.messages.empty()); // nothing changed: no question
}

// Leaving with a change asks message 33: No drops it, Cancel stays in the form.
TEST_F(Preferences, LeavingWithAChangeAsks) {
    open();
    h.type(SCAN_WIDTH, "44");
    h.answer(Button::Cancel);
    h.click(CANCEL);
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].text, "Do you want to save the changes to this record?");
    EXPECT_NE(h.window("User Preferences"), nullptr);
    EXPECT_EQ(h.focused(), START);
    h.answer(Button::No);
    h.closeBox();
    EXPECT_EQ(h.window("User Preferences"), nullptr);
    EXPECT_EQ(stored().SCANSIZE(), 40);
}

// Opened to insert or delete, the window refuses with message 19 or 21.
TEST_F(Preferences, InsertAndDeleteRequestsAreRefused) {
    static int32_t answered = 0;
    for (int32_t request : {REQUEST_INSERT, REQUEST_DELETE}) {
        RequestCode = request;
        h.open([]() -> QCoro::Task<> {
            co_await call(vel::USERPREF);
            answered = ResponseCode;
        });
        EXPECT_EQ(h.messages.back().title, "Invalid Request");
        EXPECT_TRUE(h.messages.back().text.startsWith(request == REQUEST_INSERT
                                                          ? "This procedure was called to insert"
                                                          : "This procedure was called to delete"));
        EXPECT_EQ(answered, RESPONSE_CANCELLED);
    }
}

// Special days are added, changed and deleted from the preferences window,
// by its buttons and by the list's keys; the list shows what is stored.
TEST_F(Preferences, SpecialDaysAreKeptFromTheWindow) {
    open();
    EXPECT_FALSE(h.enabled(CHANGE));
    h.click(INSERT);
    ASSERT_NE(h.window("Update Special Days"), nullptr);
    h.type(SPE_DESCRIPTION, "Carnival");
    h.type(SPE_START, "Feb 16,2026");
    h.type(SPE_END, "Feb 17,2026");
    h.click(SPE_OK);
    h.target(nullptr);
    ASSERT_EQ(h.rows(SPECIAL_DAYS), 1);
    EXPECT_EQ(h.cell(SPECIAL_DAYS, 1, 1), "Carnival");
    EXPECT_EQ(h.cell(SPECIAL_DAYS, 1, 2), "Feb 16,2026");
    EXPECT_EQ(h.cell(SPECIAL_DAYS, 1, 3), "Feb 17,2026");

    h.press(Qt::Key_Insert, SPECIAL_DAYS);
    ASSERT_NE(h.window("Update Special Days"), nullptr);
    h.type(SPE_DESCRIPTION, "New Year");
    h.type(SPE_START, "Jan 1,2026");
    h.type(SPE_END, "Jan 1,2026");
    h.click(SPE_OK);
    ASSERT_EQ(h.rows(SPECIAL_DAYS), 2);
    EXPECT_EQ(h.cell(SPECIAL_DAYS, 1, 1), "New Year"); // in date order
    EXPECT_EQ(h.choice(SPECIAL_DAYS), 1);              // the new one is chosen

    h.choose(SPECIAL_DAYS, 2);
    h.press(QKeyCombination(Qt::ControlModifier, Qt::Key_Return).toCombined(), SPECIAL_DAYS);
    ASSERT_NE(h.window("Update Special Days"), nullptr);
    EXPECT_EQ(h.text(SPE_DESCRIPTION), "Carnival");
    h.type(SPE_DESCRIPTION, "Carnival days");
    h.click(SPE_OK);
    EXPECT_EQ(h.cell(SPECIAL_DAYS, 2, 1), "Carnival days");

    h.choose(SPECIAL_DAYS, 1);
    h.answer(Button::Ok); // message 32
    h.click(DELETE);
    EXPECT_EQ(h.messages.back().title, "Confirm Delete");
    ASSERT_EQ(h.rows(SPECIAL_DAYS), 1);
    const int32_t carnival = rt::dateOf(2, 16, 2026);
    EXPECT_EQ(periods(), (Strings{"Carnival days:" + std::to_string(carnival) + "-" +
                                  std::to_string(carnival + 1)}));
    h.answer(Button::Ok);
    h.press(Qt::Key_Delete, SPECIAL_DAYS);
    EXPECT_EQ(h.rows(SPECIAL_DAYS), 0);
    EXPECT_TRUE(periods().empty());
    EXPECT_FALSE(h.enabled(DELETE));
    h.click(CANCEL);
    EXPECT_EQ(h.window("User Preferences"), nullptr);
}

// A client that does not exist opens the client list; cancelling it leaves
// the focus in the entry; the "..." button takes a pick.
TEST_F(Preferences, UnknownClientOpensTheList) {
    open();
    h.type(CLIENT_ENTRY, "Nobody");
    ASSERT_NE(h.window("Browse Clients"), nullptr);
    h.click(LIST_CLOSE);
    h.target(nullptr);
    EXPECT_EQ(h.window("Browse Clients"), nullptr);
    EXPECT_EQ(h.focused(), CLIENT_ENTRY);
    h.click(CLIENT_LOOKUP);
    ASSERT_NE(h.window("Browse Clients"), nullptr);
    h.choose(1, 1);
    h.click(LIST_SELECT);
    h.target(nullptr);
    EXPECT_EQ(h.text(CLIENT_ENTRY), "Acme");
    h.click(OK);
    EXPECT_EQ(rt::clip(rt::view(stored().CLIENT)), "Acme");
}

// ---- two stations ------------------------------------------------------------

namespace {

class PreferencesStation : public Preferences {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("VEL_STATION_DIR"))
            GTEST_SKIP() << "run only as the other station of PreferencesTwoStations";
        dir.remove();
        vel::testing::WindowTest::SetUp();
        QDir::setCurrent(qEnvironmentVariable("VEL_STATION_DIR"));
        rt::installEngine();
        rt::Open(dict::USERPREF);
        ASSERT_EQ(rt::errorCode(), 0);
        ++useCountOf(dict::USERPREF);
        openAll();
    }
    void TearDown() override {
        if (qEnvironmentVariableIsEmpty("VEL_STATION_DIR")) return;
        useCountOf(dict::USERPREF) = 0;
        rt::Close(dict::USERPREF);
        closeAll();
        QDir::setCurrent(home);
        vel::testing::WindowTest::TearDown();
    }
};

} // namespace

// The other station changes the scan width in its own preferences window.
TEST_F(PreferencesStation, ChangesTheScanWidth) {
    open();
    h.type(SCAN_WIDTH, "64");
    h.click(OK);
    EXPECT_EQ(h.window("User Preferences"), nullptr);
    EXPECT_TRUE(h.messages.empty());
}

// Two stations change the preferences at once: the second to save is told,
// saves again, and both changes are kept; the file checks clean.
TEST_F(Preferences, TwoStationsKeepBothChanges) {
    open();
    h.type(SCAN_HEIGHT, "10");
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VEL_STATION_DIR", dir.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    other.setProcessEnvironment(env);
    other.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=PreferencesStation.ChangesTheScanWidth"});
    ASSERT_TRUE(other.waitForFinished(30000));
    ASSERT_EQ(other.exitCode(), 0) << other.readAllStandardOutput().toStdString();

    h.answer(Button::Ok);  // message 15
    h.answer(Button::Yes); // message 16: save again
    h.click(OK);
    ASSERT_GE(h.messages.size(), 2u);
    EXPECT_EQ(h.messages[0].text, "This record was changed by another station.");
    EXPECT_EQ(h.messages[1].title, "Record Update Error");
    EXPECT_EQ(h.window("User Preferences"), nullptr);
    const dict::USERPREF_Record p = stored();
    EXPECT_EQ(p.HEIGHT, 10);
    EXPECT_EQ(p.SCANSIZE(), 64);
    useCountOf(dict::USERPREF) = 0;
    rt::Close(dict::USERPREF);
    const auto r = dbftest::twlCheck(
        dir.filePath("USERPREF.TWL"),
        QString::fromLatin1(dict::USERPREF.ownerPassword, dict::USERPREF.ownerPasswordLen));
    EXPECT_EQ(r.exit, 0) << r.out.toStdString();
}

// Enter completes a field and moves on; the lists of durations and names are
// read again when the window has the focus again (here after a list it called).
TEST_F(Preferences, EnterMovesOnAndTheListsFollowTheFiles) {
    open();
    h.press(Qt::Key_Return, START);
    EXPECT_EQ(h.focused(), DURATION);
    EXPECT_EQ(h.window("User Preferences")->items(INTERVAL),
              (QStringList{"00:15", "00:30", "01:00"}));
    DUR.clear();
    DUR.DURATION = 2700001; // 7:30, added while the window is open
    added(DURLIST);
    h.click(CLIENT_LOOKUP);
    h.click(LIST_CLOSE);
    EXPECT_EQ(h.window("User Preferences")->items(DURATION),
              (QStringList{"00:15", "00:30", "01:00", "07:30"}));
    EXPECT_EQ(h.window("User Preferences")->items(INTERVAL),
              (QStringList{"00:15", "00:30", "01:00", "07:30"}));
    EXPECT_EQ(h.window("User Preferences")->items(NAME), (QStringList{"Staff meeting"}));
    h.click(CANCEL);
}

// A preferences file whose one record is not record 2 (written again by a
// tool) is still read, and saved where it is.
TEST_F(Preferences, RecordElsewhereIsReadAndSavedInPlace) {
    readPreferences();
    rt::Delete(dict::USERPREF);
    USP = defaultPreferences();
    USP.SCANSIZE = 52;
    added(dict::USERPREF);
    ASSERT_NE(rt::CurrentRecordNumber(dict::USERPREF), kPreferencesRecord);
    EXPECT_EQ(stored().SCANSIZE(), 52);
    open();
    EXPECT_EQ(h.text(SCAN_WIDTH), "52");
    h.type(SCAN_WIDTH, "60");
    h.click(OK);
    EXPECT_EQ(stored().SCANSIZE(), 60);
    EXPECT_EQ(rt::RecordCount(dict::USERPREF), 1);
}
