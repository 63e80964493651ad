// The key rebuild: keys damaged on purpose are whole again afterwards (twl
// check says so), and a file it cannot have to itself is named with the reason.
#include "dbf_readers.h"
#include "masterdata_fixture.h"

#include "core/masterfiles.h"
#include "keys/keys.h"
#include "maintenance/maintenance.h"
#include "masterdata/browseclient.h"
#include "records/names.h"
#include "records/store.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>
#include <iostream>

using namespace mdtest;

namespace {

class Rebuild : public DataTest {
protected:
    void fill() {
        for (int i = 1; i <= 300; ++i)
            booking(i, i % 2 ? "Alpha" : "Beta", "", {"Room1"});
        client("Alpha");
        client("Beta");
        client("Gamma");
        resource("Room1");
        group("ALL");
        member("ALL", "Room1");
    }
    QString file(const FileBlock& f) const {
        return dir.filePath(QString(ri::fileLabel(f)) + ".TWL");
    }
    dbftest::Run check(const FileBlock& f) const {
        return dbftest::twlCheck(file(f), QString::fromLatin1(f.ownerPassword, f.ownerPasswordLen));
    }
    QString rebuild() {
        const size_t before = h.messages.size();
        const int windows = h.windowCount();
        h.open(REBUILDKEYS);
        EXPECT_TRUE(h.settle());
        EXPECT_EQ(h.messages.size(), before + 1);
        EXPECT_EQ(h.windowCount(), windows); // it closed by itself
        return h.messages.empty() ? QString() : h.messages.back().text;
    }
};

// The other station: holds DATES open until its input closes.
class RebuildStation : public DataTest {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("VEL_STATION_DIR"))
            GTEST_SKIP() << "run only as the other station of Rebuild";
        dir.remove();
        vel::testing::WindowTest::SetUp();
        QDir::setCurrent(qEnvironmentVariable("VEL_STATION_DIR"));
        rt::installEngine();
    }
    void TearDown() override {
        if (qEnvironmentVariableIsEmpty("VEL_STATION_DIR")) return;
        QDir::setCurrent(home);
        vel::testing::WindowTest::TearDown();
    }
};

} // namespace

TEST_F(RebuildStation, HoldsDatesOpen) {
    rt::Open(DATES);
    ASSERT_EQ(rt::errorCode(), 0);
    std::cout << "ready" << std::endl;
    std::string line;
    std::getline(std::cin, line); // until the first station closes our input
    rt::Close(DATES);
}

// A key left incomplete (records appended without their keys) and a key that
// lost entries: after the rebuild every file checks clean.
TEST_F(Rebuild, RepairsKeysDamagedOnPurpose) {
    fill();
    ri::clearBuffer(DATES);
    DAT.ACTNUMBER = 999;
    DAT.DATE = 90000;
    rt::Append(DATES); // no key entries: the keys are marked incomplete
    ASSERT_EQ(rt::errorCode(), 0);
    closeAll();
    {
        // CLIENT's key loses the entry of its first record and is marked
        // incomplete from record 1 on (its statistics record: count, mark).
        std::string full;
        ASSERT_TRUE(twl::fullPathOf(file(CLIENT).toStdString(), &full).ok());
        twl::StoreFile* f = nullptr;
        ASSERT_TRUE(twl::openStoreFile(full, 0x42, "", &f).ok());
        ASSERT_TRUE(f->beginWrite().ok());
        twl::Entry e;
        ASSERT_TRUE(f->next(twl::kindPrefix(1, 0), &e));
        f->erase(std::string(e.key()));
        std::string stats = twl::kindPrefix(1, twl::TR_STATS) + '\0';
        ASSERT_TRUE(f->update(stats, std::string("\2\0\0\0\1\0\0\0", 8)));
        ASSERT_TRUE(f->commit().ok());
        twl::releaseStoreFile(f);
    }
    // Both files now need their keys rebuilt before they can be opened.
    for (FileBlock* f : {&DATES, &CLIENT}) {
        rt::Open(*f);
        EXPECT_EQ(rt::errorCode(), TWL_EREBUILD) << ri::fileLabel(*f);
    }

    const QString text = rebuild();
    EXPECT_EQ(
        text,
        "Keys rebuilt where needed: ACTIVITY, DATES, RESOURCES, GROUP, GROUPRESOURCES, RESACT, "
        "CLIENT.\nNo file yet, nothing to rebuild: CONTROL.");
    EXPECT_EQ(h.messages.back().icon, MessageIcon::Information);
    for (FileBlock* f :
         {&ACTIVITY, &DATES, &RESOURCES, &GROUP, &GROUPRESOURCES, &RESACT, &CLIENT}) {
        const dbftest::Run r = check(*f);
        EXPECT_EQ(r.exit, 0) << ri::fileLabel(*f) << ": " << r.out.toStdString();
    }
    openAll();
    EXPECT_EQ(clients(), (Strings{"Alpha", "Beta", "Gamma"})); // the lost entry is back
    EXPECT_EQ(dates().size(), 301u);
}

// The frame's own files are closed around their rebuild and open again after
// it; a file another window uses, or another station has open, is named with
// the reason and left alone.
TEST_F(Rebuild, NamesEveryFileItCouldNotHaveToItself) {
    fill();
    closeAll();
    run([]() -> QCoro::Task<> { co_await openMasterFiles(); });
    h.open(BROWSECLIENT); // a window that uses CLIENT
    ASSERT_EQ(useCountOf(CLIENT), 2);

    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VEL_STATION_DIR", dir.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    other.setProcessEnvironment(env);
    other.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=RebuildStation.HoldsDatesOpen"});
    QByteArray said;
    while (!said.contains("ready") && other.waitForReadyRead(30000))
        said += other.readAllStandardOutput();
    ASSERT_TRUE(said.contains("ready")) << said.toStdString();

    h.target(nullptr);
    const QString text = rebuild();
    other.closeWriteChannel();
    EXPECT_TRUE(other.waitForFinished(30000));
    EXPECT_EQ(text,
              "Keys rebuilt where needed: ACTIVITY, RESOURCES, GROUP, GROUPRESOURCES, RESACT.\n"
              "No file yet, nothing to rebuild: CONTROL.\n\n"
              "Not rebuilt:\n"
              "DATES: another station has the file open.\n"
              "CLIENT: it is open in another Velmoran window.\n"
              "Close the file everywhere else and rebuild the keys again.");
    EXPECT_EQ(h.messages.back().icon, MessageIcon::Error);
    // The frame's files are open again, with the frame's share of the count.
    EXPECT_EQ(useCountOf(RESOURCES), 1);
    EXPECT_EQ(useCountOf(GROUP), 1);
    EXPECT_EQ(resources(), (Strings{"Room1"}));
    EXPECT_EQ(groups(), (Strings{"ALL"}));
    h.closeDown();
    releaseMasterFiles();
    for (FileBlock* f : {&ACTIVITY, &DATES, &RESOURCES, &GROUP, &CLIENT})
        EXPECT_EQ(check(*f).exit, 0) << ri::fileLabel(*f);
}
