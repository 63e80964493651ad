// What a scan must never do: change what another window's form is about to
// save, hang or fail on a working day it cannot divide into rows, or miss a
// booking that another station saved meanwhile.
#include "scans_fakes.h"
#include "scans_fixture.h"

#include "core/calendarglobals.h"
#include "masterdata/userpref.h"
#include "runtime/window/printer_setup.h"
#include "scans/geometry.h"
#include "scans/scans.h"

#include <QCoreApplication>
#include <QPrinter>
#include <QProcess>
#include <gtest/gtest.h>

using namespace sctest;
using vel::scans::cellControl;

namespace {

enum { SCAN_WIDTH = 33, PREFS_OK = 38 };        // the preferences window
enum { GROUP_ENTRY = 1, NEXT = 52, NOTE = 54 }; // SCANFREE
enum { RESOURCE_ENTRY = 2 };                    // SCANSINGLE

class ScanSafety : public ScanTest, public FakeForms {
protected:
    void SetUp() override {
        ScanTest::SetUp();
        installFakes();
        fixtureWeek();
    }
    void TearDown() override {
        removeFakes();
        ScanTest::TearDown();
    }
    // Every shared record buffer a scan reads (and the two it looks up in).
    static std::vector<ri::RecordCopy> buffers() {
        std::vector<ri::RecordCopy> out;
        for (FileBlock* f : {&ACTIVITY, &DATES, &RESACT, &GROUPRESOURCES, &GROUP, &RESOURCES,
                             &vel::dict::USERPREF})
            out.push_back(ri::capture(*f));
        return out;
    }
};

} // namespace

// The preferences window is open with a changed scan width when a scan opens
// and rescans: OK saves what the user typed. The scan already open keeps its
// columns; the next scan opened takes the new width.
TEST_F(ScanSafety, AScanNeverChangesWhatTheOpenPreferencesSave) {
    h.open(vel::USERPREF);
    Window* prefs = h.window("User Preferences");
    ASSERT_NE(prefs, nullptr);
    h.type(SCAN_WIDTH, "64");
    h.open(vel::SCANFREE);
    Window* scan = h.window("Scan Available Time For Group");
    ASSERT_NE(scan, nullptr);
    h.type(GROUP_ENTRY, "SALES");
    h.click(NEXT);
    const int oldWidth = h.geometry(cellControl(1, 6)).width();
    h.target(prefs);
    h.click(PREFS_OK);
    h.target(nullptr);
    EXPECT_EQ(h.window("User Preferences"), nullptr);
    readPreferences();
    EXPECT_EQ(USP.SCANSIZE(), 64);
    // The open scan rescans with the columns it opened with.
    h.target(scan);
    h.focus(GROUP_ENTRY);
    EXPECT_EQ(h.geometry(cellControl(1, 6)).width(), oldWidth);
    h.closeBox();
    h.target(nullptr);
    h.open(vel::SCANFREE);
    h.type(GROUP_ENTRY, "SALES");
    h.click(NEXT);
    EXPECT_GT(h.geometry(cellControl(1, 6)).width(), oldWidth * 3 / 2);
}

// Whatever another window left in the shared record buffers (a form's record
// being typed, say) is there again after every rescan of every scan.
TEST_F(ScanSafety, RescansLeaveTheSharedBuffersAsTheyWere) {
    ri::clearBuffer(ACTIVITY);
    ACT.ACTNUMBER = 5;
    find(ACTIVITY, ACT_t::ACTNUMBER_KEY);
    rt::assign(ACT.NAME, "Being typed");
    rt::assign(memoText(ACT.NOTES), "Notes being typed");
    DAT.DATE = 4711;
    rt::assign(RAC.RESOURCE, "TYPED");
    rt::assign(GRP.RESOURCES, "TYPED");
    rt::assign(GRO.GROUP, "TYPED");
    rt::assign(RES.RESOURCE, "TYPED");
    readPreferences();
    rt::assign(USP.CLIENT, "Typed client");
    const std::vector<ri::RecordCopy> before = buffers();
    h.open(vel::SCANFREE);
    h.type(GROUP_ENTRY, "SALES");
    h.click(NEXT);
    EXPECT_TRUE(buffers() == before);
    h.open(vel::SCANSINGLE);
    h.type(RESOURCE_ENTRY, "ROOM1");
    h.click(NEXT);
    EXPECT_TRUE(buffers() == before);
    h.open(vel::SCANGROUP);
    h.type(5, "SALES");
    h.click(NEXT);
    EXPECT_TRUE(buffers() == before);
    EXPECT_EQ(rt::clip(rt::view(ACT.NAME)), "Being typed");
}

// A working day the scans cannot divide into rows (an interval of 0, an end
// before the beginning) neither hangs a scan nor fails it: the default day is
// shown, and the window says so.
TEST_F(ScanSafety, AnIntervalOfNothingShowsTheDefaultDay) {
    for (int32_t interval : {0, 1, 501}) {
        SCOPED_TRACE(interval);
        preferences(t(8), t(18), interval);
        h.open(vel::SCANFREE);
        EXPECT_EQ(h.text(NOTE),
                  "The working day of the preferences cannot be scanned: 08:00 to 18:00 is shown.");
        h.type(GROUP_ENTRY, "SALES");
        EXPECT_EQ(h.text(10000 + 42), "After 18:00");
        EXPECT_NE(shownColour(h, cellControl(3, 8)), 0u); // Wednesday 09:30
        h.closeBox();
    }
    preferences(t(18), t(8), rt::timeOf(0, 15));
    bindCalendarGlobals();
    const QString pdf = dir.filePath("scan.pdf");
    programPrinter().setOutputFormat(QPrinter::PdfFormat);
    programPrinter().setOutputFileName(pdf);
    Calstart = d(1, 7);
    CalResource = "ROOM1";
    start(vel::SCANRESRPT, 25000);
    h.settle();
    EXPECT_TRUE(h.waitUntil([] { return liveProcedures() == 0; }, 20000));
    programPrinter().setOutputFileName({});
    programPrinter().setOutputFormat(QPrinter::NativeFormat);
    EXPECT_EQ(ResponseCode, RESPONSE_COMPLETED);
    EXPECT_TRUE(QFile::exists(pdf));
}

namespace {

// The other station: a process of its own on the same folder, which books
// ANNA on Thursday at 13:00.
class OtherScanStation : public ScanTest {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("VEL_STATION_DIR"))
            GTEST_SKIP() << "run only as the second station of ScanStations";
        dir.remove();
        vel::testing::WindowTest::SetUp();
        QDir::setCurrent(qEnvironmentVariable("VEL_STATION_DIR"));
        rt::installEngine();
        openAll();
        openMore();
    }
    void TearDown() override {
        if (qEnvironmentVariableIsEmpty("VEL_STATION_DIR")) return;
        closeMore();
        closeAll();
        QDir::setCurrent(home);
        vel::testing::WindowTest::TearDown();
    }
};

int runOtherStation(const QString& folder, const char* test) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VEL_STATION_DIR", folder);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(),
            {QString("--gtest_filter=OtherScanStation.%1").arg(test)});
    if (!p.waitForFinished(30000)) return -1;
    if (p.exitCode() != 0) ADD_FAILURE() << p.readAllStandardOutput().toStdString();
    return p.exitCode();
}

using ScanStations = ScanSafety;

} // namespace

TEST_F(OtherScanStation, BooksAnnaOnThursday) {
    book(90, "Visit", "Other", d(1, 8), t(13), t(14), {"ANNA"});
}

// A booking that another station saves while the scans are open is on them
// as soon as they get the focus back.
TEST_F(ScanStations, AnotherStationsBookingIsShownAtTheRescan) {
    h.open(vel::SCANFREE);
    Window* free = h.top();
    h.type(GROUP_ENTRY, "SALES");
    h.open(vel::SCANGROUP);
    Window* group = h.top();
    h.type(5, "SALES");
    h.click(52); // Thursday
    EXPECT_FALSE(h.w()->has(100001));
    ASSERT_EQ(runOtherStation(dir.path(), "BooksAnnaOnThursday"), 0);
    h.target(free);
    h.focus(GROUP_ENTRY);
    const int row13 = (13 - 8) * 4 + 2;
    EXPECT_EQ(shownColour(h, cellControl(4, row13)), 0x00FF0000u);
    h.target(group);
    h.focus(5);
    ASSERT_TRUE(h.w()->has(100001));
    EXPECT_EQ(h.text(200001), "Other");
    h.target(nullptr);
}
