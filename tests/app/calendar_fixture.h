// One small set of bookings for the browse windows: shared and unshared
// resources (two of them differ only in letter case), group lists with and
// without members, clients whose names are prefixes of others or use the whole
// field, a booking without its ACTIVITY record and a DATES record of number 0.
#pragma once

#include "masterdata_fixture.h"

#include "runtime/datetime.h"

#include <QCoreApplication>
#include <QProcess>

#include <string>
#include <vector>

namespace caltest {

using namespace mdtest;

// The days of the set: D0 lies before the usual first day D1.
inline const rt::Date D0 = rt::dateOf(3, 1, 2027); // a Monday
inline const rt::Date D1 = D0 + 7;
inline const rt::Date D2 = D0 + 8;
inline const rt::Date D3 = D0 + 9;

inline const char* const kLongClient = "Baker Legal Partners Limited C"; // all 30 characters

inline void added(FileBlock& f) {
    rt::Add(f);
    ASSERT_EQ(rt::errorCode(), 0) << ri::fileLabel(f);
}
inline void activity(int32_t number, const char* name, const char* client, const char* group = "") {
    ri::clearBuffer(ACTIVITY);
    ri::clearMemos(ACTIVITY);
    ACT.ACTNUMBER = number;
    rt::assign(ACT.NAME, name);
    rt::assign(ACT.CLIENT, client);
    rt::assign(ACT.GROUP, group);
    rt::assign(ACT.REPEATTYPE, "No Repeats");
    added(ACTIVITY);
}
inline void when(int32_t number, rt::Date day, int fromHour, int toHour) {
    ri::clearBuffer(DATES);
    DAT.ACTNUMBER = number;
    DAT.DATE = day;
    DAT.TIME = rt::timeOf(fromHour, 0) + 400;
    DAT.ENDTIME = rt::timeOf(toHour, 0);
    added(DATES);
}
inline void uses(int32_t number, std::vector<const char*> codes) {
    for (const char* c : codes) {
        ri::clearBuffer(RESACT);
        RAC.ACTNUMBER = number;
        rt::assign(RAC.RESOURCE, c);
        added(RESACT);
    }
}

class BookingSet : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        rt::setFixedClock(D1, rt::timeOf(8, 0));
    }
    void TearDown() override {
        DataTest::TearDown();
        rt::setClock({});
    }

    // The set. Rows are named "booking@day hour": 1@D1 9 is booking 1 on D1 at 09:00.
    void bookingSet() {
        for (const char* r : {"ROOM1", "Room1", "VAN", "BEAMER", "ANNA"})
            resource(r);
        group("SALES");
        member("SALES", "ROOM1");
        member("SALES", "ANNA");
        group("FLEET");
        member("FLEET", "VAN");
        group("EMPTY");
        for (const char* c : {"Acme", "Acme Trading", kLongClient, "No Client"})
            client(c);

        activity(1, "Induction", "Acme", "SALES");
        uses(1, {"ROOM1", "ANNA"});
        when(1, D1, 9, 10);
        activity(2, "Van run", "Acme Trading");
        uses(2, {"VAN"});
        when(2, D1, 8, 12);
        activity(3, "Board meeting", kLongClient);
        uses(3, {"Room1"});
        when(3, D1, 9, 10); // the same times as 1 on D1: record order decides
        when(1, D2, 9, 10);
        when(3, D2, 14, 15);
        activity(4, "Demo", "Acme", "FLEET");
        uses(4, {"BEAMER", "VAN"});
        when(4, D0, 10, 11);
        when(4, D2, 10, 11);
        when(0, D1, 11, 12); // no booking number: never listed
        uses(6, {"ANNA"});   // booking 6 has no ACTIVITY record
        when(6, D2, 11, 12);
        when(1, D3, 9, 10);
        activity(8, "Call", "Acme Trading");
        when(8, D3, 15, 16);
    }

    static std::string dayLabel(rt::Date d) {
        if (d == D0) return "D0";
        if (d == D1) return "D1";
        if (d == D2) return "D2";
        if (d == D3) return "D3";
        return std::to_string(d);
    }
    // "1@D1 9" for booking number, date number and start time as text.
    static std::string rowName(const std::string& booking, const std::string& date,
                               const std::string& time) {
        return booking + "@" + dayLabel(std::stoi(date)) + " " +
               std::to_string(rt::hoursOf(std::stoi(time)));
    }
};

using Rows = std::vector<std::string>;

// A second station: the same test program in a process of its own, on the folder
// of the first station's test. Its tests run only when started by runStation().
class StationTest : public DataTest {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("VEL_STATION_DIR"))
            GTEST_SKIP() << "run only as the second station of another test";
        dir.remove();
        vel::testing::WindowTest::SetUp();
        QDir::setCurrent(qEnvironmentVariable("VEL_STATION_DIR"));
        rt::installEngine();
        openAll();
    }
    void TearDown() override {
        if (qEnvironmentVariableIsEmpty("VEL_STATION_DIR")) return;
        closeAll();
        QDir::setCurrent(home);
        vel::testing::WindowTest::TearDown();
    }
};

// Runs the test "Suite.Name" as the second station on `folder`; its exit code.
inline int runStation(const QString& folder, const char* test) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VEL_STATION_DIR", folder);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), {QString("--gtest_filter=%1").arg(test)});
    if (!p.waitForFinished(30000)) return -1;
    if (p.exitCode() != 0) ADD_FAILURE() << p.readAllStandardOutput().toStdString();
    return p.exitCode();
}

// Whether the engine shares files between stations (else two-station tests skip).
inline bool enginesShare() {
    rt::BeginTransaction(CLIENT);
    if (rt::errorCode() == TWL_EUNSUPPORTED) return false;
    rt::Rollback(CLIENT);
    return true;
}

} // namespace caltest
