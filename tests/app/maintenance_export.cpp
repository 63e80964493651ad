// The export to dBase III, read back by programs that are not ours (dbfread,
// GDAL): every record and field, accented names in Windows-1252, dates as
// dBase dates, and no half-written file when the folder is full or read-only.
#include "dbf_readers.h"
#include "masterdata_fixture.h"

#include "maintenance/exportmap.h"
#include "maintenance/maintenance.h"
#include "maintenance/testhooks.h"
#include "runtime/datetime.h"
#include "runtime/dbase/dbase3.h"
#include "runtime/dbase/dbffile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace mdtest;
using dbftest::dbfread;
using dbftest::ogrinfo;

namespace {

const char* const kExportFiles[] = {"ACTIVDB.dbf",  "DATESDBF.dbf",  "RESOURCESDBF.dbf",
                                    "GROUPDBF.dbf", "GRPRESDBF.dbf", "Clientdb.dbf",
                                    "RESACTDB.dbf"};

class Export : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        rt::installDBaseDriver();
        rt::setFixedClock(rt::dateOf(3, 14, 2026), rt::timeOf(9, 0));
    }
    void TearDown() override {
        rt::dbase::testing::failWritesAfter(-1, 0);
        maintenance::testing::onExportPause = nullptr;
        rt::setClock({});
        DataTest::TearDown();
    }

    QString path(const char* name) const { return dir.filePath(name); }

    void fullClient(const char* name, const char* contact, const char* phone, const char* fax) {
        ri::clearBuffer(CLIENT);
        ri::clearMemos(CLIENT);
        rt::assign(CLI.CLIENT, name);
        rt::assign(CLI.CONTACT, contact);
        rt::assign(CLI.PHONE, phone);
        rt::assign(CLI.FAX, fax);
        added(CLIENT);
    }
    void activity(int32_t number, const char* name, const char* clientName, const char* group) {
        ri::clearBuffer(ACTIVITY);
        ri::clearMemos(ACTIVITY);
        ACT.ACTNUMBER = number;
        rt::assign(ACT.NAME, name);
        rt::assign(ACT.CLIENT, clientName);
        rt::assign(ACT.GROUP, group);
        added(ACTIVITY);
    }
    void date(int32_t number, rt::Date d, rt::Time from, rt::Time to) {
        ri::clearBuffer(DATES);
        DAT.ACTNUMBER = number;
        DAT.DATE = d;
        DAT.TIME = from;
        DAT.ENDTIME = to;
        added(DATES);
    }
    void booked(int32_t number, const char* r) {
        ri::clearBuffer(RESACT);
        RAC.ACTNUMBER = number;
        rt::assign(RAC.RESOURCE, r);
        added(RESACT);
    }

    // One of everything, in Windows-1252 ("Béla", "Zoë", "€") where a name can be.
    void fixture() {
        fullClient("B\xE9la \xDCrge",
                   "Zo\xEB \xD1"
                   "and\xFA",
                   "+36 1 234 5678", "\x80 12");
        fullClient("Acme", "", "", "");
        resource("Room1", "Salle \xC9toile");
        resource("ROOM1", "Gro\xDF"
                          "er Saal");
        group("ALL");
        group("\xC4rzte");
        member("ALL", "Room1");
        member("\xC4rzte", "ROOM1");
        activity(123,
                 "Jahresgespr\xE4"
                 "ch",
                 "B\xE9la \xDCrge", "\xC4rzte");
        activity(7, std::string(50, 'N').c_str(), "Acme", "");
        date(123, rt::dateOf(1, 31, 2026), rt::timeOf(8, 0), rt::timeOf(9, 0));
        date(123, rt::dateOf(2, 29, 2028), rt::timeOf(13, 30), rt::timeOf(17, 45));
        date(7, 0, 0, 0); // nothing set: blank date and times
        booked(123, "Room1");
        booked(7, "ROOM1");
    }

    void exportNow() {
        h.open(DBASEEXPORT);
        ASSERT_TRUE(h.settle());
        ASSERT_FALSE(h.messages.empty());
    }

    QStringList leftovers() const { // temporary files of the export
        return QDir(dir.path()).entryList({".*.dbf.*"}, QDir::Files | QDir::Hidden);
    }
};

QJsonArray records(const QJsonObject& file, const char* which = "records") {
    return file.value(which).toArray();
}

std::string field(const QJsonArray& rows, int row, const char* name) {
    return rows.at(row).toObject().value(name).toVariant().toString().toStdString();
}

std::string fieldsOf(const QJsonObject& file) {
    std::string out;
    for (const auto& f : file.value("fields").toArray()) {
        const QJsonArray a = f.toArray();
        out += a.at(0).toString().toStdString() + ":" + a.at(1).toString().toStdString() +
               std::to_string(a.at(2).toInt()) + " ";
    }
    return out;
}

} // namespace

// Every record and field of the seven files, as dbfread and GDAL read them.
TEST_F(Export, OtherProgramsReadEveryRecordAndField) {
    fixture();
    exportNow();
    EXPECT_EQ(h.messages.back().title, "Exporting data files to dBase III");
    EXPECT_TRUE(h.messages.back().text.startsWith("The export to dBase III is complete."))
        << h.messages.back().text.toStdString();
    EXPECT_TRUE(h.messages.back().text.contains("DATESDBF.dbf (3 records)"));
    EXPECT_TRUE(leftovers().isEmpty());

    // The layouts: character fields of their widths, the date a dBase date.
    const struct {
        const char* file;
        const char* fields;
        int records;
    } layouts[] = {
        {"ACTIVDB.dbf", "ACTNUMBER:C13 NAME:C50 CLIENT:C30 GROUP:C10 ", 2},
        {"DATESDBF.dbf", "ACTNUMBER:C13 DATE:D8 TIME:C7 ENDTIME:C7 ", 3},
        {"RESOURCESDBF.dbf", "RESOURCE:C10 NAME:C30 ", 2},
        {"GROUPDBF.dbf", "GROUP:C10 ", 2},
        {"GRPRESDBF.dbf", "GROUP:C10 RESOURCES:C10 ", 2},
        {"Clientdb.dbf", "CLIENT:C30 CONTACT:C30 PHONE:C20 FAX:C20 ", 2},
        {"RESACTDB.dbf", "ACTNUMBER:C13 RESOURCE:C10 ", 2},
    };
    for (const auto& l : layouts) {
        const QJsonObject f = dbfread(path(l.file));
        EXPECT_EQ(fieldsOf(f), l.fields) << l.file;
        EXPECT_EQ(records(f).size(), l.records) << l.file;
        EXPECT_EQ(f.value("encoding").toString(), "cp1252") << l.file;
        EXPECT_EQ(ogrinfo(path(l.file)).size(), size_t(l.records)) << l.file;
    }

    const QJsonObject act = dbfread(path("ACTIVDB.dbf"));
    EXPECT_EQ(field(records(act), 0, "ACTNUMBER"), "123");
    EXPECT_EQ(field(records(act, "raw"), 0, "ACTNUMBER"), "123          "); // left, blank padded
    EXPECT_EQ(field(records(act), 0, "NAME"), "Jahresgespräch");
    EXPECT_EQ(field(records(act), 0, "CLIENT"), "Béla Ürge");
    EXPECT_EQ(field(records(act), 0, "GROUP"), "Ärzte");
    EXPECT_EQ(field(records(act), 1, "ACTNUMBER"), "7");
    EXPECT_EQ(field(records(act), 1, "NAME"), std::string(50, 'N')); // all 50 characters
    EXPECT_EQ(field(records(act), 1, "GROUP"), "");

    const QJsonObject dates = dbfread(path("DATESDBF.dbf"));
    const QJsonArray d = records(dates);
    EXPECT_EQ(field(records(dates, "raw"), 0, "ACTNUMBER"), "123          ");
    EXPECT_EQ(field(d, 0, "DATE"), "2026-01-31");
    EXPECT_EQ(field(d, 0, "TIME"), "08:00AM");
    EXPECT_EQ(field(d, 0, "ENDTIME"), "09:00AM");
    EXPECT_EQ(field(d, 1, "DATE"), "2028-02-29");
    EXPECT_EQ(field(d, 1, "TIME"), "01:30PM");
    EXPECT_EQ(field(d, 1, "ENDTIME"), "05:45PM");
    EXPECT_TRUE(d.at(2).toObject().value("DATE").isNull()); // no date: an empty date
    EXPECT_EQ(field(d, 2, "ACTNUMBER"), "7");
    EXPECT_EQ(field(d, 2, "TIME"), "");

    const QJsonObject cli = dbfread(path("Clientdb.dbf"));
    EXPECT_EQ(field(records(cli), 0, "CLIENT"), "Béla Ürge");
    EXPECT_EQ(field(records(cli), 0, "CONTACT"), "Zoë Ñandú");
    EXPECT_EQ(field(records(cli), 0, "PHONE"), "+36 1 234 5678");
    EXPECT_EQ(field(records(cli), 0, "FAX"), "€ 12");
    EXPECT_EQ(field(records(cli), 1, "CLIENT"), "Acme");

    const QJsonObject res = dbfread(path("RESOURCESDBF.dbf"));
    EXPECT_EQ(field(records(res), 0, "RESOURCE"), "Room1");
    EXPECT_EQ(field(records(res), 0, "NAME"), "Salle Étoile");
    EXPECT_EQ(field(records(res), 1, "RESOURCE"), "ROOM1");
    EXPECT_EQ(field(records(res), 1, "NAME"), "Großer Saal");
    const QJsonObject grp = dbfread(path("GRPRESDBF.dbf"));
    EXPECT_EQ(field(records(grp), 1, "GROUP"), "Ärzte");
    EXPECT_EQ(field(records(grp), 1, "RESOURCES"), "ROOM1");
    EXPECT_EQ(field(records(dbfread(path("GROUPDBF.dbf"))), 1, "GROUP"), "Ärzte");
    const QJsonObject rac = dbfread(path("RESACTDB.dbf"));
    EXPECT_EQ(field(records(rac, "raw"), 1, "ACTNUMBER"), "7            ");
    EXPECT_EQ(field(records(rac), 1, "RESOURCE"), "ROOM1");

    // GDAL reads the same, the euro sign included (it follows the language driver).
    auto og = ogrinfo(path("Clientdb.dbf"));
    ASSERT_EQ(og.size(), 2u);
    EXPECT_EQ(og[0]["CLIENT"], "Béla Ürge");
    EXPECT_EQ(og[0]["CONTACT"], "Zoë Ñandú");
    EXPECT_EQ(og[0]["FAX"], "€ 12");
    EXPECT_EQ(og[1]["CONTACT"], "(null)");
    og = ogrinfo(path("DATESDBF.dbf"));
    ASSERT_EQ(og.size(), 3u);
    EXPECT_EQ(og[0]["ACTNUMBER"], "123");
    EXPECT_EQ(og[0]["DATE"], "2026/01/31");
    EXPECT_EQ(og[1]["DATE"], "2028/02/29");
    EXPECT_EQ(og[1]["ENDTIME"], "05:45PM");
    EXPECT_EQ(og[2].count("DATE"), 0u); // an empty date is no date
    og = ogrinfo(path("ACTIVDB.dbf"));
    EXPECT_EQ(og[0]["NAME"], "Jahresgespräch");
    EXPECT_EQ(og[0]["GROUP"], "Ärzte");
    og = ogrinfo(path("RESOURCESDBF.dbf"));
    EXPECT_EQ(og[1]["NAME"], "Großer Saal");
}

// A second export holds exactly what the files hold then; an empty source gives
// an empty file with its fields; the source files stay open for the windows
// that had them open.
TEST_F(Export, SecondExportHoldsTheCurrentDataAndLeavesTheFilesOpen) {
    fixture();
    exportNow();
    rt::SetFileStart(GROUPRESOURCES);
    for (rt::Next(GROUPRESOURCES); rt::errorCode() == 0; rt::Next(GROUPRESOURCES))
        rt::Delete(GROUPRESOURCES);
    ri::clearBuffer(CLIENT);
    rt::assign(CLI.CLIENT, "Acme");
    find(CLIENT, CLI_t::CLIENT_KEY);
    rt::Delete(CLIENT);
    ASSERT_EQ(rt::errorCode(), 0);
    exportNow();
    EXPECT_EQ(records(dbfread(path("Clientdb.dbf"))).size(), 1);
    const QJsonObject members = dbfread(path("GRPRESDBF.dbf"));
    EXPECT_EQ(records(members).size(), 0);
    EXPECT_EQ(fieldsOf(members), "GROUP:C10 RESOURCES:C10 ");
    EXPECT_EQ(records(dbfread(path("DATESDBF.dbf"))).size(), 3);
    for (FileBlock* f : masterFiles()) {
        EXPECT_EQ(useCountOf(*f), 1) << ri::fileLabel(*f);
        rt::RecordCount(*f);
        EXPECT_EQ(rt::errorCode(), 0) << ri::fileLabel(*f) << " was closed under its window";
    }
}

// Another window that reads DATES while the export pauses moves the file:
// the export goes on after the last record it copied, missing none.
TEST_F(Export, AnotherWindowReadingMeanwhileCostsNoRecord) {
    for (int i = 1; i <= 1200; ++i)
        date(i, rt::dateOf(1, 1, 2026) + i % 300, rt::timeOf(8, 0), rt::timeOf(9, 0));
    int pauses = 0;
    maintenance::testing::onExportPause = [&](const maintenance::ExportStep& s) {
        if (s.source != &DATES) return;
        ++pauses;
        rt::SetKeyStart(DATES, DAT_t::DATETIME_KEY);
        rt::Next(DATES);
        DAT.clear();
    };
    maintenance::testing::pauseEvery = 100;
    exportNow();
    maintenance::testing::pauseEvery = 0;
    EXPECT_GE(pauses, 10);
    const QJsonArray d = records(dbfread(path("DATESDBF.dbf")));
    ASSERT_EQ(d.size(), 1200);
    for (int i = 0; i < 1200; ++i)
        EXPECT_EQ(field(d, i, "ACTNUMBER"), std::to_string(i + 1));
}

namespace {

struct FullCase {
    const char* name;
    long long bytes; // written before the disk is full
    const char* failing;
    int exported; // files complete before it
};

class ExportFull : public Export, public ::testing::WithParamInterface<FullCase> {};

} // namespace

// A disk that fills up: the file being written is not left behind, the user
// is told which file and why, and what was complete before stays.
TEST_P(ExportFull, TellsWhichFileAndLeavesNoHalfFile) {
    const FullCase c = GetParam();
    fixture();
    for (int i = 0; i < 400; ++i)
        date(500 + i, rt::dateOf(6, 1, 2026), rt::timeOf(10, 0), rt::timeOf(11, 0));
    rt::dbase::testing::failWritesAfter(c.bytes, ENOSPC);
    exportNow();
    rt::dbase::testing::failWritesAfter(-1, 0);
    const QString text = h.messages.back().text;
    EXPECT_EQ(h.messages.back().icon, MessageIcon::Error);
    EXPECT_TRUE(text.contains(QString(c.failing) + " could not be")) << text.toStdString();
    EXPECT_TRUE(text.contains("No space left on device (28)")) << text.toStdString();
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(",").toStdString();
    for (int i = 0; i < 7; ++i) {
        const bool there = QFile::exists(path(kExportFiles[i]));
        EXPECT_EQ(there, i < c.exported) << kExportFiles[i];
        if (there) {
            EXPECT_FALSE(records(dbfread(path(kExportFiles[i]))).isEmpty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportFull,
    ::testing::Values(FullCase{"AtOnce", 0, "ACTIVDB.dbf", 0},
                      FullCase{"InTheHeaderOfTheSecond", 600, "DATESDBF.dbf", 1},
                      FullCase{"HalfWayThroughTheDates", 4000, "DATESDBF.dbf", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A real full file system: a small tmpfs holds the data folder, filled up to a
// few kilobytes before the export (needs the right to mount, else skipped).
TEST_F(Export, RealFullFileSystem) {
    QTemporaryDir mountPoint(QDir::tempPath() + "/velfull-XXXXXX");
    const std::string at = mountPoint.path().toStdString();
    if (::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=512k") != 0)
        GTEST_SKIP() << "no right to mount a tmpfs here";
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{at};
    closeAll();
    QDir::setCurrent(mountPoint.path());
    openAll();
    fixture();
    for (int i = 0; i < 600; ++i)
        date(500 + i, rt::dateOf(6, 1, 2026), rt::timeOf(10, 0), rt::timeOf(11, 0));
    // Fill what is left but about 8 KB: the dates (19 KB as dBase) do not fit.
    {
        QFile filler(mountPoint.filePath("filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
        ASSERT_EQ(::truncate(mountPoint.filePath("filler").toLocal8Bit().constData(),
                             filler.size() - 8192),
                  0);
    }
    exportNow();
    const QString text = h.messages.back().text;
    EXPECT_TRUE(text.contains("DATESDBF.dbf could not be")) << text.toStdString();
    EXPECT_TRUE(text.contains("(28)")) << text.toStdString();
    EXPECT_TRUE(QFile::exists(mountPoint.filePath("ACTIVDB.dbf")));
    EXPECT_FALSE(QFile::exists(mountPoint.filePath("DATESDBF.dbf")));
    EXPECT_TRUE(
        QDir(mountPoint.path()).entryList({".*.dbf.*"}, QDir::Files | QDir::Hidden).isEmpty());
    closeAll();
    QDir::setCurrent(dir.path());
    openAll();
}

// A folder where no file can be made: the user is told, nothing is written,
// and the data files go on working.
TEST_F(Export, ReadOnlyFolderIsToldAndWritesNothing) {
    fixture();
    const QByteArray folder = dir.path().toLocal8Bit();
    ASSERT_EQ(::chmod(folder.constData(), 0555), 0);
    // root passes every permission: the export runs as another user's files would.
    const bool root = ::geteuid() == 0;
    if (root) ::setfsuid(65534);
    exportNow();
    if (root) ::setfsuid(0);
    ::chmod(folder.constData(), 0755);
    const QString text = h.messages.back().text;
    EXPECT_TRUE(text.contains("ACTIVDB.dbf could not be created: Permission denied (13)"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("Not exported (no such file is left in the folder): ACTIVDB.dbf, "
                              "DATESDBF.dbf"))
        << text.toStdString();
    EXPECT_TRUE(
        QDir(dir.path()).entryList({"*.dbf", ".*.dbf.*"}, QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(clients().size(), 2u);
}

// ---- two stations ------------------------------------------------------------

namespace {

class ExportStation : public Export {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("VEL_STATION_DIR"))
            GTEST_SKIP() << "run only as the second station of ExportTwoStations";
        dir.remove();
        vel::testing::WindowTest::SetUp();
        QDir::setCurrent(qEnvironmentVariable("VEL_STATION_DIR"));
        rt::installEngine();
        rt::installDBaseDriver();
        openAll();
    }
    void TearDown() override {
        if (qEnvironmentVariableIsEmpty("VEL_STATION_DIR")) return;
        maintenance::testing::onExportPause = nullptr;
        closeAll();
        QDir::setCurrent(home);
        vel::testing::WindowTest::TearDown();
    }
};

char processState(qint64 pid) {
    QFile f(QString("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray s = f.readAll();
    const int close = s.lastIndexOf(')');
    return close > 0 && close + 2 < s.size() ? s[close + 2] : 0;
}

} // namespace

// The other station: exports, and stops itself half-way through the dates.
TEST_F(ExportStation, ExportsAndStopsInTheDates) {
    maintenance::testing::pauseEvery = 100;
    bool stopped = false;
    maintenance::testing::onExportPause = [&](const maintenance::ExportStep& s) {
        if (s.source == &DATES && !stopped) {
            stopped = true;
            std::raise(SIGSTOP);
        }
    };
    exportNow();
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(h.messages.back().text.startsWith("The export to dBase III is complete."))
        << h.messages.back().text.toStdString();
}

// Two stations export into one folder at once, one of them stopped while it
// writes the dates: every file is complete afterwards, nothing half-written
// or temporary is left, and the data files are sound.
TEST_F(Export, TwoStationsAtOnceLeaveCompleteFiles) {
    fixture();
    for (int i = 0; i < 1000; ++i)
        date(500 + i, rt::dateOf(6, 1, 2026) + i % 50, rt::timeOf(10, 0), rt::timeOf(11, 0));
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VEL_STATION_DIR", dir.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    other.setProcessEnvironment(env);
    other.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=ExportStation.ExportsAndStopsInTheDates"});
    ASSERT_TRUE(other.waitForStarted());
    // Wait until it has stopped itself in the middle of DATESDBF.
    QElapsedTimer t;
    t.start();
    while (processState(other.processId()) != 'T' && t.elapsed() < 30000)
        QThread::msleep(5);
    ASSERT_EQ(processState(other.processId()), 'T') << other.readAllStandardOutput().toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList({".DATESDBF.dbf.*"}, QDir::Files | QDir::Hidden).size(),
              1);

    exportNow(); // this station, all the way through
    EXPECT_TRUE(h.messages.back().text.startsWith("The export to dBase III is complete."));

    ::kill(static_cast<pid_t>(other.processId()), SIGCONT);
    ASSERT_TRUE(other.waitForFinished(60000));
    EXPECT_EQ(other.exitCode(), 0) << other.readAllStandardOutput().toStdString();

    const int expected[] = {2, 1003, 2, 2, 2, 2, 2};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(records(dbfread(path(kExportFiles[i]))).size(), expected[i]) << kExportFiles[i];
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(",").toStdString();
    closeAll();
    for (FileBlock* f : masterFiles()) {
        const auto r =
            dbftest::twlCheck(dir.filePath(QString(ri::fileLabel(*f)) + ".TWL"),
                              QString::fromLatin1(f->ownerPassword, f->ownerPasswordLen));
        EXPECT_EQ(r.exit, 0) << ri::fileLabel(*f) << ": " << r.out.toStdString();
    }
    openAll();
}

// A second export while one runs is refused (it would remove the files the
// first is writing); the first completes.
TEST_F(Export, ASecondExportMeanwhileIsRefused) {
    fixture();
    for (int i = 0; i < 300; ++i)
        date(500 + i, rt::dateOf(6, 1, 2026), rt::timeOf(10, 0), rt::timeOf(11, 0));
    maintenance::testing::pauseEvery = 100;
    bool started = false;
    maintenance::testing::onExportPause = [&](const maintenance::ExportStep&) {
        if (!started) start(DBASEEXPORT);
        started = true;
    };
    exportNow();
    maintenance::testing::pauseEvery = 0;
    ASSERT_EQ(h.messages.size(), 2u);
    EXPECT_EQ(h.messages[0].text, "An export to dBase III is already running.");
    EXPECT_TRUE(h.messages[1].text.startsWith("The export to dBase III is complete."));
    EXPECT_EQ(records(dbfread(path("DATESDBF.dbf"))).size(), 303);
}

// The program closing down in the middle of a file: that file is dropped,
// not left half-written; the files before it are complete.
TEST_F(Export, CloseDownMidwayLeavesNoHalfFile) {
    fixture();
    for (int i = 0; i < 300; ++i)
        date(500 + i, rt::dateOf(6, 1, 2026), rt::timeOf(10, 0), rt::timeOf(11, 0));
    maintenance::testing::pauseEvery = 100;
    maintenance::testing::onExportPause = [](const maintenance::ExportStep& s) {
        if (s.source == &DATES) closeDownAll();
    };
    h.open(DBASEEXPORT);
    h.settle();
    maintenance::testing::pauseEvery = 0;
    EXPECT_TRUE(h.messages.empty());
    EXPECT_TRUE(QFile::exists(path("ACTIVDB.dbf")));
    EXPECT_FALSE(QFile::exists(path("DATESDBF.dbf")));
    EXPECT_TRUE(leftovers().isEmpty());
    vel::detail::resetAfterCloseDown();
}
