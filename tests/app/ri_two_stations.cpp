// Two stations change the same client: the second to save is told that the
// record was changed by another station, and neither change is lost.
#include "masterdata_fixture.h"

#include "masterdata/browseclient.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

using namespace mdtest;

namespace {

enum { LIST = 1, CHANGE = 4 };
enum { CONTACT = 13, PHONE = 15, OK = 30 };

// The other station: a process of its own that opens the files in the
// folder it is given and changes the client's phone number.
class OtherStation : public DataTest {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("VEL_STATION_DIR"))
            GTEST_SKIP() << "run only as the second station of TwoStations";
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

// Runs the other station's test in a new process on this folder.
int runOtherStation(const QString& folder, const char* test) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VEL_STATION_DIR", folder);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(),
            {QString("--gtest_filter=OtherStation.%1").arg(test)});
    if (!p.waitForFinished(30000)) return -1;
    if (p.exitCode() != 0) ADD_FAILURE() << p.readAllStandardOutput().toStdString();
    return p.exitCode();
}

using TwoStations = DataTest;

} // namespace

TEST_F(OtherStation, ChangesThePhone) {
    ri::EditedRecord rec = editClient("Alpha");
    setText(rec, CLI.PHONE, "222");
    ri::RiResult r = update(rec);
    ASSERT_EQ(r.code, 0) << r.error;
}

TEST_F(TwoStations, SecondSaveIsToldAndKeepsBothChanges) {
    // Stations see each other's writes only through the engine's sharing.
    rt::BeginTransaction(CLIENT);
    if (rt::errorCode() == TWL_EUNSUPPORTED)
        GTEST_SKIP() << "the engine does not share files between stations yet";
    rt::Rollback(CLIENT);
    client("Alpha", "111");
    h.open(BROWSECLIENT);
    h.click(CHANGE);
    ASSERT_NE(h.window("Update Client"), nullptr);
    h.type(CONTACT, "Mrs Smith");
    // Meanwhile the other station changes the phone number and saves.
    ASSERT_EQ(runOtherStation(dir.path(), "ChangesThePhone"), 0);

    h.answer(Button::Ok);  // message 15
    h.answer(Button::Yes); // message 16: try to save again
    h.click(OK);
    ASSERT_GE(h.messages.size(), 2u);
    EXPECT_EQ(h.messages[0].title, "Update Operation Error");
    EXPECT_EQ(h.messages[0].text, "This record was changed by another station.");
    EXPECT_EQ(h.messages[1].title, "Record Update Error");
    EXPECT_EQ(h.window("Update Client"), nullptr);
    reopen();
    ri::clearBuffer(CLIENT);
    rt::assign(CLI.CLIENT, "Alpha");
    find(CLIENT, CLI_t::CLIENT_KEY);
    EXPECT_EQ(text(rt::view(CLI.PHONE)), "222");
    EXPECT_EQ(text(rt::view(CLI.CONTACT)), "Mrs Smith");
}
