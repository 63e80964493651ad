// Two stations on one folder, each a process of its own: booking numbers are
// never shared, a change saved meanwhile by another station is never
// overwritten, and the files stay sound. The stations stop themselves at a
// chosen point (SIGSTOP) and go on when the test sends SIGCONT.
#include "bookings/save.h"
#include "bookings/windows.h"
#include "bookings_fixture.h"
#include "core/request.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

using namespace bktest;

namespace {

enum { NAME = 1, START = 12, OK = 21 };

// The other station: the same test program, running one BookingStation test
// in the folder it is given.
class BookingStation : public BookingTest {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("VEL_STATION_DIR"))
            GTEST_SKIP() << "run only as a station of BookingStations";
        dir.remove();
        vel::testing::WindowTest::SetUp();
        QDir::setCurrent(qEnvironmentVariable("VEL_STATION_DIR"));
        rt::installEngine();
        rt::setFixedClock(d(1, 2), t(9));
        openAll();
        openMore();
    }
    void TearDown() override {
        bookings::testing::afterNumberRead = {};
        bookings::testing::afterChangeCompared = {};
        BookingTest::TearDown();
    }
    static bool stopWanted() { return qEnvironmentVariableIsSet("VEL_STATION_STOP"); }
    static void say(const std::string& line) {
        std::printf("RESULT %s\n", line.c_str());
        std::fflush(stdout);
    }
};

int32_t request = 0;
QCoro::Task<> bookingForm() {
    RequestCode = request;
    co_await call(UPDATEACT);
}

// A station process; stop: it stops itself at the test's chosen point.
struct Station {
    QProcess p;
    void start(const QString& folder, const char* test, bool stop,
               std::vector<std::pair<QString, QString>> extra = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VEL_STATION_DIR", folder);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        if (stop) env.insert("VEL_STATION_STOP", "1");
        for (const auto& [k, v] : extra)
            env.insert(k, v);
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(),
                {QString("--gtest_filter=BookingStation.%1").arg(test)});
        ASSERT_TRUE(p.waitForStarted(10000));
    }
    // Whether the process is stopped (state T in /proc), waiting at most 20 s.
    bool stopped() {
        QElapsedTimer clock;
        clock.start();
        const QString stat = QString("/proc/%1/stat").arg(p.processId());
        while (clock.elapsed() < 20000) {
            QFile f(stat);
            if (!f.open(QIODevice::ReadOnly)) return false;
            const QByteArray s = f.readAll();
            const int close = s.lastIndexOf(')');
            if (close > 0 && s.size() > close + 2 && s[close + 2] == 'T') return true;
            if (p.state() == QProcess::NotRunning) return false;
            QThread::msleep(5);
        }
        return false;
    }
    void resume() { ::kill(static_cast<pid_t>(p.processId()), SIGCONT); }
    // Its RESULT lines, once it ended; fails the test when it did not pass.
    std::vector<std::string> results() {
        std::vector<std::string> out;
        if (!p.waitForFinished(30000)) {
            ADD_FAILURE() << "the station did not end";
            p.kill();
            p.waitForFinished();
            return out;
        }
        const QString text = QString::fromLocal8Bit(p.readAllStandardOutput());
        if (p.exitCode() != 0) ADD_FAILURE() << text.toStdString();
        for (const QString& line : text.split('\n'))
            if (line.startsWith("RESULT ")) out.push_back(line.mid(7).toStdString());
        return out;
    }
};

class BookingStations : public BookingTest {
protected:
    void SetUp() override {
        BookingTest::SetUp();
        client("Acme Ltd");
        resources({"ANNA", "ROOM1"});
    }
    void storedBooking() {
        ri::clearBuffer(ACTIVITY);
        ri::clearMemos(ACTIVITY);
        ACT.ACTNUMBER = 1;
        rt::assign(ACT.NAME, "Meeting");
        rt::assign(ACT.CLIENT, "Acme Ltd");
        rt::assign(ACT.REPEATTYPE, "No Repeats");
        added(ACTIVITY);
        ri::clearBuffer(DATES);
        DAT.ACTNUMBER = 1;
        DAT.DATE = d(1, 5);
        DAT.TIME = t(14) + 400;
        DAT.ENDTIME = t(15);
        added(DATES);
        ri::clearBuffer(RESACT);
        RAC.ACTNUMBER = 1;
        rt::assign(RAC.RESOURCE, "ANNA");
        added(RESACT);
        CON.NUMBER = 1;
        added(CONTROL);
    }
    void openChange() {
        ri::clearBuffer(ACTIVITY);
        ACT.ACTNUMBER = 1;
        ri::clearBuffer(DATES);
        DAT.ACTNUMBER = 1;
        DAT.DATE = d(1, 5);
        DAT.TIME = t(14) + 400;
        DAT.ENDTIME = t(15);
        request = REQUEST_CHANGE;
        h.open(bookingForm);
        ASSERT_NE(h.window("Add or Update Booking"), nullptr);
        h.target(h.window("Add or Update Booking"));
    }
    // Every engine file of the folder passes `twl check`.
    void filesAreSound() {
        closeMore();
        closeAll();
        const std::string twl = std::string(VEL_TEST_BINARY_DIR) + "/tools/twl/twl";
        for (const char* f : {"ACTIVITY", "DATES", "RESACT", "CONTROL"}) {
            const std::string cmd =
                twl + " check " + dir.path().toStdString() + "/" + f + ".TWL >/dev/null 2>&1";
            EXPECT_EQ(std::system(cmd.c_str()), 0) << f;
        }
        openAll();
        openMore();
    }
    bool shared() {
        rt::BeginTransaction(CONTROL);
        const bool ok = rt::errorCode() != TWL_EUNSUPPORTED;
        rt::Rollback(CONTROL);
        return ok;
    }
};

} // namespace

// ---- the stations' own parts ------------------------------------------------

TEST_F(BookingStation, TakesANumber) {
    if (stopWanted()) bookings::testing::afterNumberRead = [] { ::raise(SIGSTOP); };
    NumberResult n;
    run([&]() -> QCoro::Task<> { n = co_await takeBookingNumber(); });
    ASSERT_EQ(n.error, 0);
    say(std::to_string(n.number));
}

// Another station changes booking 1: its date, a resource or its name.
TEST_F(BookingStation, ChangesTheBooking) {
    const QString what = qEnvironmentVariable("VEL_STATION_CHANGE");
    std::vector<FileBlock*> files{&ACTIVITY, &DATES, &RESACT};
    rt::BeginTransaction(ACTIVITY);
    ASSERT_EQ(rt::errorCode(), 0);
    if (what == "Dates") {
        ri::clearBuffer(DATES);
        DAT.ACTNUMBER = 1;
        DAT.DATE = d(1, 5);
        DAT.TIME = t(14) + 400;
        DAT.ENDTIME = t(15);
        find(DATES, DAT_t::ACTDATES_KEY);
        DAT.DATE = d(1, 6);
        rt::Put(DATES);
    } else if (what == "Resources") {
        ri::clearBuffer(RESACT);
        RAC.ACTNUMBER = 1;
        rt::assign(RAC.RESOURCE, "ROOM1");
        rt::Add(RESACT);
    } else {
        ri::clearBuffer(ACTIVITY);
        ACT.ACTNUMBER = 1;
        find(ACTIVITY, ACT_t::ACTNUMBER_KEY);
        rt::assign(ACT.NAME, "Board meeting");
        rt::Put(ACTIVITY);
    }
    ASSERT_EQ(rt::errorCode(), 0);
    rt::Commit(ACTIVITY);
    ASSERT_EQ(rt::errorCode(), 0);
}

// The booking form of a station changes booking 1's name and saves.
TEST_F(BookingStation, ChangesThroughTheForm) {
    if (stopWanted()) bookings::testing::afterChangeCompared = [] { ::raise(SIGSTOP); };
    ri::clearBuffer(ACTIVITY);
    ACT.ACTNUMBER = 1;
    ri::clearBuffer(DATES);
    DAT.ACTNUMBER = 1;
    DAT.DATE = d(1, 5);
    DAT.TIME = t(14) + 400;
    DAT.ENDTIME = t(15);
    request = REQUEST_CHANGE;
    h.open(bookingForm);
    ASSERT_NE(h.window("Add or Update Booking"), nullptr);
    h.target(h.window("Add or Update Booking"));
    h.type(NAME, qEnvironmentVariable("VEL_STATION_NAME"));
    h.target(h.window("Add or Update Booking"));
    h.click(OK);
    if (!h.window("Add or Update Booking") && h.messages.empty()) say("saved");
    for (const auto& m : h.messages)
        say(m.title.toStdString() + ": " + m.text.toStdString());
}

// ---- the tests ------------------------------------------------------------------

// Both stations read the last number at the same moment; still they take 5 and 6.
TEST_F(BookingStations, TwoStationsAddingAtOnceNeverShareANumber) {
    if (!shared()) GTEST_SKIP() << "the folder cannot be shared";
    CON.NUMBER = 4;
    added(CONTROL);
    closeMore();
    closeAll();
    Station a, b;
    a.start(dir.path(), "TakesANumber", true);
    ASSERT_TRUE(a.stopped());
    b.start(dir.path(), "TakesANumber", true);
    ASSERT_TRUE(b.stopped()); // both have read 4
    a.resume();
    b.resume();
    std::vector<std::string> got = a.results();
    for (const std::string& n : b.results())
        got.push_back(n);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (Strings{"5", "6"}));
    openAll();
    openMore();
    EXPECT_EQ(all(CONTROL, CON_t::NUMBER_KEY, [] { return std::to_string(CON.NUMBER()); }),
              (Strings{"4", "5", "6"}));
    filesAreSound();
}

// Another station changes the booking while the form is open: the save is
// refused with the table's name and writes nothing.
TEST_F(BookingStations, AChangeMeanwhileIsNeverOverwritten) {
    if (!shared()) GTEST_SKIP() << "the folder cannot be shared";
    for (const char* table : {"Dates", "Resources", "Activity"}) {
        SCOPED_TRACE(table);
        for (FileBlock* f : {&ACTIVITY, &DATES, &RESACT, &CONTROL}) {
            rt::SetFileStart(*f);
            while (rt::Next(*f), rt::errorCode() == 0)
                rt::Delete(*f);
        }
        storedBooking();
        openChange();
        h.type(START, "10:00AM");
        Station other;
        other.start(dir.path(), "ChangesTheBooking", false, {{"VEL_STATION_CHANGE", table}});
        other.results();
        const std::string theirs = dump();
        h.click(OK);
        ASSERT_EQ(h.messages.size(), 1u);
        EXPECT_EQ(h.messages[0].title, "Information Safeguard");
        EXPECT_EQ(h.messages[0].text.toStdString(),
                  std::string(table) + " for this booking have been changed by another station "
                                       "or window since this window was opened. Transaction "
                                       "cancelled");
        EXPECT_EQ(h.window("Add or Update Booking"), nullptr);
        EXPECT_EQ(dump(), theirs);
        h.messages.clear();
    }
    filesAreSound();
}

// Two stations save a change of the same booking at the same moment: one
// saves, the other is told and writes nothing.
TEST_F(BookingStations, TwoStationsChangingOneBookingAtOnce) {
    if (!shared()) GTEST_SKIP() << "the folder cannot be shared";
    storedBooking();
    closeMore();
    closeAll();
    Station a, b;
    a.start(dir.path(), "ChangesThroughTheForm", true, {{"VEL_STATION_NAME", "Planning"}});
    ASSERT_TRUE(a.stopped());
    b.start(dir.path(), "ChangesThroughTheForm", true, {{"VEL_STATION_NAME", "Review"}});
    ASSERT_TRUE(b.stopped()); // both compared the booking with what they read
    a.resume();
    b.resume();
    std::vector<std::string> ra = a.results(), rb = b.results();
    ASSERT_EQ(ra.size(), 1u);
    ASSERT_EQ(rb.size(), 1u);
    const std::string refused = "Information Safeguard: Activity for this booking have been "
                                "changed by another station or window since this window was "
                                "opened. Transaction cancelled";
    const bool aSaved = ra[0] == "saved";
    EXPECT_NE(aSaved, rb[0] == "saved") << ra[0] << " / " << rb[0];
    EXPECT_EQ(aSaved ? rb[0] : ra[0], refused);
    openAll();
    openMore();
    ri::clearBuffer(ACTIVITY);
    ACT.ACTNUMBER = 1;
    find(ACTIVITY, ACT_t::ACTNUMBER_KEY);
    EXPECT_EQ(text(rt::view(ACT.NAME)), aSaved ? "Planning" : "Review");
    EXPECT_EQ(datesOfBooking(1), (Strings{"Jan  5,2026 14:00:04-15:00:00"}));
    filesAreSound();
}
