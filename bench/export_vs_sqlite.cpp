// export_vs_sqlite: the export to dBase III and the rebuild of DATES' keys,
// through the program's own DBASEEXPORT and REBUILDKEYS, against SQLite
// writing the same DATES rows to a CSV file and rebuilding the same three
// indexes (REINDEX), in one run, on the bookings benchmark's data set
// (bookingdata.h: 1,000,000 occurrences by default).
//
//   export_vs_sqlite [--dir DIR] [--days N] [--per-day N]
//
// DATES is then written again with its rows appended without key entries (the
// engine's BuildAllKeys builds a key from where it is marked incomplete, and a
// file written whole has nothing to build), so that the rebuild builds all
// three keys, as REINDEX does. The rebuild is timed from the start of
// REBUILDKEYS to its end (eight files; only DATES has keys to build), the
// export of DATES from the moment DBASEEXPORT begins that file to its end
// (synced and renamed into place); SQLite reads DATES in rowid order, writes the
// same texts (booking number, date as YYYYMMDD, times in T3) to a CSV file,
// syncs and renames it. Loading is not compared. Durable figures mean something only on a real
// disk.
#include "bookingdata.h"
#include "core/dict/files.h"
#include "core/fileuse.h"
#include "maintenance/exportmap.h"
#include "maintenance/maintenance.h"
#include "maintenance/testhooks.h"
#include "runtime/datetime.h"
#include "runtime/dbase/dbase3.h"
#include "runtime/files.h"
#include "runtime/picture.h"
#include "runtime/text.h"
#include "runtime/window/message.h"
#include "runtime/window/procedure.h"

#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/vfs.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace vel;
using namespace vel::dict;

struct Options {
    std::string dir = ".";
    bench::BookingDataSpec spec;
};

struct Row {
    int32_t number, date, time, end;
};

double seconds(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

void check(int rc, const char* what) {
    if (rc != 0) {
        std::fprintf(stderr, "%s failed: %d\n", what, rc);
        std::exit(1);
    }
}

void engine(FileBlock& f, const char* what) {
    if (rt::errorCode() != 0) {
        std::fprintf(stderr, "%s (%s) failed: %d %s\n", what, f.name, rt::errorCode(),
                     rt::errorText().c_str());
        std::exit(1);
    }
}

// ---- our side -------------------------------------------------------------

// The data set, and DATES written again without its key entries. Returns its rows.
std::vector<Row> load(const Options& o) {
    std::string error;
    if (bench::openBookingFiles(&error) != 0) {
        std::fprintf(stderr, "opening the files failed: %s\n", error.c_str());
        std::exit(1);
    }
    bench::BookingDataStats st;
    if (bench::writeBookingData(o.spec, &st) != 0) {
        std::fprintf(stderr, "writing the data set failed: %s\n", st.error.c_str());
        std::exit(1);
    }
    std::vector<Row> rows;
    rows.reserve(static_cast<size_t>(st.dates));
    rt::SetFileStart(DATES);
    for (rt::Next(DATES); rt::errorCode() == 0; rt::Next(DATES))
        rows.push_back({DAT.ACTNUMBER(), DAT.DATE(), DAT.TIME(), DAT.ENDTIME()});
    bench::closeBookingFiles();
    rt::Remove(DATES);
    engine(DATES, "remove");
    rt::Create(DATES);
    engine(DATES, "create");
    rt::Open(DATES);
    engine(DATES, "open");
    rt::BeginStream(DATES);
    for (const Row& r : rows) {
        DAT.clear();
        DAT.ACTNUMBER = r.number;
        DAT.DATE = r.date;
        DAT.TIME = r.time;
        DAT.ENDTIME = r.end;
        rt::Append(DATES); // the keys are left to the rebuild
        engine(DATES, "append");
    }
    rt::EndStream(DATES);
    rt::Close(DATES);
    engine(DATES, "close");
    return rows;
}

double g_exportSeconds = 0, g_rebuildSeconds = 0, g_datesSeconds = 0;
QString g_exportSaid, g_rebuildSaid;

// The rebuild first: a file whose keys are incomplete would have them built by
// the file-open check of the export otherwise.
QCoro::Task<> benchMain() {
    auto t = Clock::now();
    co_await call(REBUILDKEYS);
    g_rebuildSeconds = seconds(t);
    t = Clock::now();
    co_await call(DBASEEXPORT);
    g_exportSeconds = seconds(t);
}

// ---- SQLite -----------------------------------------------------------------

struct Sql {
    sqlite3* db = nullptr;
    explicit Sql(const std::string& path) {
        std::filesystem::remove(path);
        check(sqlite3_open(path.c_str(), &db), "sqlite open");
        exec("PRAGMA journal_mode=WAL");
        exec("CREATE TABLE dates(actnumber INTEGER, date INTEGER, time INTEGER, endtime INTEGER, "
             "datetext TEXT, dayname TEXT)");
    }
    ~Sql() { sqlite3_close(db); }
    void exec(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", sql, err ? err : "");
            std::exit(1);
        }
    }
    void load(const std::vector<Row>& rows) {
        exec("BEGIN");
        sqlite3_stmt* ins = nullptr;
        check(sqlite3_prepare_v2(db, "INSERT INTO dates VALUES(?,?,?,?,'','')", -1, &ins, nullptr),
              "prepare");
        for (const Row& r : rows) {
            sqlite3_bind_int(ins, 1, r.number);
            sqlite3_bind_int(ins, 2, r.date);
            sqlite3_bind_int(ins, 3, r.time);
            sqlite3_bind_int(ins, 4, r.end);
            if (sqlite3_step(ins) != SQLITE_DONE) check(1, "insert");
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        exec("COMMIT");
        exec("CREATE INDEX dates_datetime ON dates(date, time, endtime)");
        exec("CREATE INDEX dates_actnumber ON dates(actnumber)");
        exec("CREATE UNIQUE INDEX dates_actdates ON dates(actnumber, date, time, endtime)");
    }
    // The rows as the export writes them, into a CSV file made whole before it is named.
    void exportCsv(const std::string& path) {
        const std::string tmp = path + ".tmp";
        FILE* out = std::fopen(tmp.c_str(), "w");
        if (!out) check(1, "csv open");
        std::fputs("ACTNUMBER,DATE,TIME,ENDTIME\n", out);
        std::unordered_map<int32_t, std::string> times;
        auto t3 = [&](int32_t t) -> const std::string& {
            auto it = times.find(t);
            if (it == times.end())
                it = times.emplace(t, rt::toAnsi(rt::formatPicture("T3B", t))).first;
            return it->second;
        };
        sqlite3_stmt* sel = nullptr;
        check(sqlite3_prepare_v2(db,
                                 "SELECT actnumber, date, time, endtime FROM dates ORDER BY rowid",
                                 -1, &sel, nullptr),
              "prepare");
        char line[96];
        while (sqlite3_step(sel) == SQLITE_ROW) {
            const int32_t d = sqlite3_column_int(sel, 1);
            const int n = std::snprintf(line, sizeof line, "%d,%04d%02d%02d,%s,%s\n",
                                        sqlite3_column_int(sel, 0), rt::yearOf(d), rt::monthOf(d),
                                        rt::dayOf(d), t3(sqlite3_column_int(sel, 2)).c_str(),
                                        t3(sqlite3_column_int(sel, 3)).c_str());
            std::fwrite(line, 1, static_cast<size_t>(n), out);
        }
        sqlite3_finalize(sel);
        std::fflush(out);
        ::fsync(fileno(out));
        std::fclose(out);
        std::filesystem::rename(tmp, path);
    }
};

std::string fileSystemOf(const std::string& dir) {
    struct statfs s {};
    if (::statfs(dir.c_str(), &s) != 0) return "unknown";
    switch (static_cast<unsigned long>(s.f_type)) {
    case 0xEF53:
        return "ext4";
    case 0x01021994:
        return "tmpfs (not durable)";
    case 0x58465342:
        return "xfs";
    case 0x9123683E:
        return "btrfs";
    case 0x794c7630:
        return "overlayfs";
    default: {
        char b[32];
        std::snprintf(b, sizeof b, "type 0x%lx", static_cast<unsigned long>(s.f_type));
        return b;
    }
    }
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--dir") && i + 1 < argc) {
            o.dir = argv[++i];
        } else if (!std::strcmp(argv[i], "--days") && i + 1 < argc) {
            o.spec.days = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--per-day") && i + 1 < argc) {
            o.spec.perDay = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr,
                         "usage: export_vs_sqlite [--dir DIR] [--days N] [--per-day N]\n"
                         "  DIR: a fresh folder is made in it and removed at the end (default .)\n"
                         "  the data set: N days (default 10000) of N occurrences (default 100)\n");
            return std::strcmp(argv[i], "--help") ? 2 : 0;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::filesystem::path folder =
        std::filesystem::absolute(o.dir) / ("export_vs_sqlite." + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string home = QDir::currentPath().toStdString();
    QDir::setCurrent(QString::fromStdString(folder.string()));
    rt::installEngine();
    rt::installDBaseDriver();
    // The DATES file of the export on its own.
    static Clock::time_point datesBegan;
    maintenance::testing::onExportStep = [](const maintenance::ExportStep& step, bool begins) {
        if (step.source != &DATES) return;
        if (begins)
            datesBegan = Clock::now();
        else
            g_datesSeconds = seconds(datesBegan);
    };
    setMessageResponder([](const MessageRecord& m) {
        (m.title == "Rebuild File Keys" ? g_rebuildSaid : g_exportSaid) = m.text;
        return int(Button::Ok);
    });

    auto t = Clock::now();
    const std::vector<Row> rows = load(o);
    const double loadOurs = seconds(t);
    runProgram(benchMain);
    const auto dbf = std::filesystem::file_size(folder / "DATESDBF.dbf");

    Sql sql((folder / "dates.db").string());
    t = Clock::now();
    sql.load(rows);
    const double loadSql = seconds(t);
    t = Clock::now();
    sql.exportCsv((folder / "dates.csv").string());
    const double exportSql = seconds(t);
    t = Clock::now();
    sql.exec("REINDEX dates");
    const double rebuildSql = seconds(t);
    const auto csv = std::filesystem::file_size(folder / "dates.csv");

    std::printf("export_vs_sqlite: %zu DATES records, folder %s (%s)\n", rows.size(),
                folder.string().c_str(), fileSystemOf(folder.string()).c_str());
    std::printf("load (not compared): engine %.2f s (the data set, then DATES appended), SQLite "
                "%.2f s in one transaction with its indexes\n",
                loadOurs, loadSql);
    std::printf("written: DATESDBF.dbf %.1f MB, dates.csv %.1f MB\n", dbf / 1e6, csv / 1e6);
    std::printf("%-28s %12s %12s %8s\n", "action", "ours (s)", "SQLite (s)", "ratio");
    std::printf("%-28s %12.3f %12.3f %8.2f\n", "export DATES", g_datesSeconds, exportSql,
                g_datesSeconds / exportSql);
    std::printf("%-28s %12.3f %12.3f %8.2f\n", "rebuild DATES keys", g_rebuildSeconds, rebuildSql,
                g_rebuildSeconds / rebuildSql);
    std::printf("(the whole export, seven files: %.3f s; the rebuild covers eight files, only "
                "DATES has keys to build)\n",
                g_exportSeconds);
    if (!g_exportSaid.startsWith("The export to dBase III is complete."))
        std::printf("the export said: %s\n", g_exportSaid.toStdString().c_str());
    if (!g_rebuildSaid.contains("DATES") || g_rebuildSaid.contains("Not rebuilt"))
        std::printf("the rebuild said: %s\n", g_rebuildSaid.toStdString().c_str());

    QDir::setCurrent(QString::fromStdString(home));
    std::filesystem::remove_all(folder);
    return 0;
}
