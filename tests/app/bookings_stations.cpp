// Two stations on one folder, each a process of its own: booking numbers are
// never shared, a change saved meanwhile by another station is never
// overwritten, and the files stay sound. The stations stop themselves at a
// chosen point (SIGSTOP) and go on when the test sends SIGCONT.
#include "bookings/deletes.h"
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
#include <map>
#include <set>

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
        bookings::testing::beforeBatchCommit = {};
        ri::testing::setBeforeCommit(nullptr);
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
    void stored(int32_t act, std::vector<Date> days, std::vector<const char*> res) {
        ri::clearBuffer(ACTIVITY);
        ri::clearMemos(ACTIVITY);
        ACT.ACTNUMBER = act;
        rt::assign(ACT.NAME, "Course");
        rt::assign(ACT.CLIENT, "Acme Ltd");
        rt::assign(ACT.REPEATTYPE, days.size() > 1 ? "Fixed Weeks" : "No Repeats");
        added(ACTIVITY);
        for (Date day : days) {
            ri::clearBuffer(DATES);
            DAT.ACTNUMBER = act;
            DAT.DATE = day;
            DAT.TIME = t(10) + 400;
            DAT.ENDTIME = t(11);
            added(DATES);
        }
        for (const char* r : res) {
            ri::clearBuffer(RESACT);
            RAC.ACTNUMBER = act;
            rt::assign(RAC.RESOURCE, r);
            added(RESACT);
        }
    }
    // "act: dates / resources" of every booking (and "NO BOOKING" for
    // records of a number without its ACTIVITY record).
    Strings bookingState() {
        std::map<int32_t, std::string> out;
        std::set<int32_t> stored;
        rt::SetKeyStart(ACTIVITY, ACT_t::ACTNUMBER_KEY);
        while (rt::Next(ACTIVITY), rt::errorCode() == 0) {
            stored.insert(ACT.ACTNUMBER());
            out[ACT.ACTNUMBER()] = std::to_string(ACT.ACTNUMBER()) + ":";
        }
        rt::SetKeyStart(DATES, DAT_t::ACTDATES_KEY);
        while (rt::Next(DATES), rt::errorCode() == 0)
            out[DAT.ACTNUMBER()] += " " + std::to_string(DAT.DATE() - d(1, 1));
        for (auto& [act, line] : out)
            line += " /";
        rt::SetKeyStart(RESACT, RAC_t::ACTRESOURCE_KEY);
        while (rt::Next(RESACT), rt::errorCode() == 0)
            out[RAC.ACTNUMBER()] += " " + text(rt::view(RAC.RESOURCE));
        Strings lines;
        for (auto& [act, line] : out)
            lines.push_back((stored.count(act) ? "" : "NO BOOKING ") + line);
        return lines;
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

// A station that has DATES open, doing nothing with it.
TEST_F(BookingStation, HoldsDatesOpen) {
    closeMore();
    for (FileBlock* f : masterFiles())
        if (f != &DATES && useCountOf(*f) > 0) {
            useCountOf(*f) = 0;
            rt::Close(*f);
        }
    say("open");
    if (stopWanted()) ::raise(SIGSTOP);
}

namespace {
QCoro::Task<> deleteFirstDate() {
    ri::clearBuffer(DATES);
    DAT.ACTNUMBER = 1;
    DAT.DATE = bktest::d(1, 5);
    DAT.TIME = bktest::t(10) + 400;
    DAT.ENDTIME = bktest::t(11);
    rt::GetByKey(DATES, DAT_t::ACTDATES_KEY);
    co_await call(DELACT);
}
} // namespace

// DELACT of the whole booking 1, stopping inside its transaction before the commit.
TEST_F(BookingStation, DeletesABooking) {
    if (stopWanted()) ri::testing::setBeforeCommit([] { ::raise(SIGSTOP); });
    h.open(deleteFirstDate);
    ASSERT_NE(h.window("Delete Bookings"), nullptr);
    h.target(h.window("Delete Bookings"));
    h.click(5);  // All
    h.click(15); // Yes
    say(h.window("Delete Bookings") ? "open" : "deleted");
}

// A batch delete of everything before Jan 2, one date per transaction,
// stopping inside the second transaction before its commit.
TEST_F(BookingStation, DeletesByBatch) {
    bookings::testing::batchRecordsPerTransaction = 1;
    static int commits = 0;
    if (stopWanted())
        bookings::testing::beforeBatchCommit = [] {
            if (++commits == 2) ::raise(SIGSTOP);
        };
    BatchResult r;
    run([&]() -> QCoro::Task<> { r = co_await batchDelete(d(1, 2), d(1, 2)); });
    say(std::to_string(r.dates) + " " + std::to_string(r.bookings));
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

// Another station has DATES open (and stays stopped) while this one deletes
// by batch: the deletions are done, the user is told that DATES was not
// compacted and why, nothing else is lost, and the files check clean.
TEST_F(BookingStations, ABatchDeleteWhileAnotherStationHasDatesOpen) {
    if (!shared()) GTEST_SKIP() << "the folder cannot be shared";
    stored(1, {d(12, 1, 2025), d(12, 8, 2025)}, {"ANNA"});
    stored(2, {d(12, 15, 2025), d(1, 2), d(1, 9)}, {"ANNA", "ROOM1"});
    stored(3, {d(1, 5)}, {"ROOM1"});
    closeMore();
    closeAll();
    Station other;
    other.start(dir.path(), "HoldsDatesOpen", true);
    ASSERT_TRUE(other.stopped());
    h.open(BATCHDELETE);
    ASSERT_NE(h.window("Batch Delete Old Bookings"), nullptr);
    h.target(h.window("Batch Delete Old Bookings"));
    h.click(5); // OK
    ASSERT_TRUE(h.waitUntil([&] { return !h.messages.empty(); }, 30000));
    EXPECT_EQ(h.messages.back().text.toStdString(),
              "Deleted 3 booking dates before Jan  2,2026, and 1 booking left without dates.\n\n"
              "Compacted: RESACT, ACTIVITY.\n\n"
              "Not compacted (the deletions are done):\n"
              "DATES: another station has it open.\n"
              "Close the file everywhere else and run the batch delete again to compact it.");
    other.resume();
    EXPECT_EQ(other.results(), Strings{"open"});
    openAll();
    openMore();
    EXPECT_EQ(bookingState(), (Strings{"2: 1 8 / ANNA ROOM1", "3: 4 / ROOM1"}));
    filesAreSound();
}

// A station stops inside the transaction of a deletion and dies there: the
// booking is whole afterwards (its dates, resources and record all there),
// and the files check clean.
TEST_F(BookingStations, AStationDyingInsideADeletionLeavesTheBookingWhole) {
    if (!shared()) GTEST_SKIP() << "the folder cannot be shared";
    stored(1, {d(1, 5), d(1, 12), d(1, 19)}, {"ANNA", "ROOM1"});
    const Strings before = bookingState();
    closeMore();
    closeAll();
    Station other;
    other.start(dir.path(), "DeletesABooking", true);
    ASSERT_TRUE(other.stopped());
    other.p.kill();
    other.p.waitForFinished();
    openAll();
    openMore();
    EXPECT_EQ(bookingState(), before);
    filesAreSound();
}

// A station dies inside the second transaction of a batch delete (one date
// per transaction): the first date is gone, the booking it belonged to keeps
// its second (deleted with the booking in the transaction that died), the
// others are as they were.
TEST_F(BookingStations, AStationDyingInsideABatchLeavesEveryBookingWhole) {
    if (!shared()) GTEST_SKIP() << "the folder cannot be shared";
    stored(1, {d(12, 1, 2025), d(12, 8, 2025)}, {"ANNA"});
    stored(2, {d(12, 15, 2025)}, {"ANNA", "ROOM1"});
    stored(3, {d(12, 22, 2025), d(1, 5)}, {"ROOM1"});
    closeMore();
    closeAll();
    Station other;
    other.start(dir.path(), "DeletesByBatch", true);
    ASSERT_TRUE(other.stopped());
    other.p.kill();
    other.p.waitForFinished();
    openAll();
    openMore();
    EXPECT_EQ(bookingState(),
              (Strings{"1: -24 / ANNA", "2: -17 / ANNA ROOM1", "3: -10 4 / ROOM1"}));
    filesAreSound();
}
