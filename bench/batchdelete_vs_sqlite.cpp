// batchdelete_vs_sqlite: the batch delete of the older half of the booking
// data set (bookingdata.h), its clean-up of bookings left without dates and
// the compaction of DATES, RESACT and ACTIVITY, through the program's own code
// on the engine files, against SQLite deleting the same rows and running
// VACUUM, in one run.
//
//   batchdelete_vs_sqlite [--dir DIR] [--days N] [--per-day N] [--per-transaction N] [--keep]
//
// The data set: DATES of days x per-day occurrences (default 10,000 x 100 =
// 1,000,000) in weekly series, two resources per booking. The cut-off is the
// middle day: every date before it goes, and every booking left without a
// date goes with its RESACT records.
// Ours: batchDelete (whole bookings per durable transaction), then the three
// files released and compacted (RebuildAndTrim, each opened for this station
// alone). SQLite: the same deletions in one durable transaction (rollback
// journal, synchronous=FULL), indexes on dates(date, time, endtime),
// dates(actnumber), resact(actnumber, resource), then VACUUM. One run each
// (the deletion cannot be repeated on the same data); the ratio is SQLite's
// time over ours (above 1: ours is faster). Put --dir on a real disk.
#include "bookingdata.h"

#include "bookings/deletes.h"
#include "core/dict/files.h"
#include "core/ri/ri.h"
#include "runtime/files.h"
#include "runtime/text.h"

#include <sqlite3.h>

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <qcoro/qcorotask.h>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

// Both sides flush through these (the engine is linked in, SQLite resolves
// them through the program): every flush of either is counted.
namespace {
long g_flushes = 0;
template <class F> F realSymbol(const char* name) {
    void* p = dlsym(RTLD_NEXT, name);
    if (!p) {
        std::fprintf(stderr, "batchdelete_vs_sqlite: no %s in the C library\n", name);
        std::_Exit(3);
    }
    return reinterpret_cast<F>(p);
}
} // namespace

extern "C" int fsync(int fd) {
    static const auto real = realSymbol<int (*)(int)>("fsync");
    ++g_flushes;
    return real(fd);
}
extern "C" int fdatasync(int fd) {
    static const auto real = realSymbol<int (*)(int)>("fdatasync");
    ++g_flushes;
    return real(fd);
}

using namespace vel;
using namespace vel::dict;
using Clock = std::chrono::steady_clock;

namespace {

struct Options {
    std::string dir = ".";
    int days = 10000, perDay = 100;
    long perTransaction = 0; // 0: the program's own
    bool keep = false;
};

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "batchdelete_vs_sqlite: %s\n", what.c_str());
    std::exit(1);
}

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

struct Sql {
    sqlite3* db = nullptr;
    explicit Sql(const std::string& path) {
        fs::remove(path);
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) die("sqlite open");
        exec("PRAGMA journal_mode=DELETE");
        exec("PRAGMA synchronous=FULL");
        exec("CREATE TABLE activity(actnumber INTEGER NOT NULL, name TEXT, client TEXT, "
             "grp TEXT, repeattype TEXT, repnumber INTEGER, week TEXT, weekday INTEGER, "
             "setday BLOB, repend INTEGER, notes TEXT)");
        exec("CREATE UNIQUE INDEX activity_number ON activity(actnumber)");
        exec("CREATE TABLE dates(actnumber INTEGER NOT NULL, date INTEGER, time INTEGER, "
             "endtime INTEGER, datetext TEXT, dayname TEXT)");
        exec("CREATE TABLE resact(actnumber INTEGER NOT NULL, resource TEXT COLLATE NOCASE)");
    }
    ~Sql() { sqlite3_close(db); }
    void exec(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) die(err ? err : sql);
    }
    sqlite3_stmt* prep(const char* sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) die(sqlite3_errmsg(db));
        return s;
    }
    void done(sqlite3_stmt* s) {
        if (sqlite3_step(s) != SQLITE_DONE) die(sqlite3_errmsg(db));
        sqlite3_reset(s);
    }
    long count(const char* sql) {
        sqlite3_stmt* s = prep(sql);
        long n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
        sqlite3_finalize(s);
        return n;
    }
};

// The same rows in SQLite, read back from the engine files.
void copyToSql(Sql& s) {
    s.exec("BEGIN");
    sqlite3_stmt* act =
        s.prep("INSERT INTO activity VALUES(?, ?, ?, ?, ?, ?, '', 0, zeroblob(7), ?, ?)");
    sqlite3_stmt* date = s.prep("INSERT INTO dates VALUES(?, ?, ?, ?, '', '')");
    sqlite3_stmt* res = s.prep("INSERT INTO resact VALUES(?, ?)");
    auto text = [](sqlite3_stmt* st, int i, std::string_view v) {
        const std::string t(rt::clip(v));
        sqlite3_bind_text(st, i, t.c_str(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
    };
    rt::SetKeyStart(ACTIVITY, ACT.ACTNUMBER_KEY);
    for (rt::Next(ACTIVITY); rt::errorCode() == 0; rt::Next(ACTIVITY)) {
        sqlite3_bind_int(act, 1, ACT.ACTNUMBER);
        text(act, 2, rt::view(ACT.NAME));
        text(act, 3, rt::view(ACT.CLIENT));
        text(act, 4, rt::view(ACT.GROUP));
        text(act, 5, rt::view(ACT.REPEATTYPE));
        sqlite3_bind_int(act, 6, ACT.REPNUMBER);
        sqlite3_bind_int(act, 7, ACT.REPEND);
        auto memo = memoBytes(ACT.NOTES);
        text(act, 8, std::string_view(reinterpret_cast<const char*>(memo.data()), memo.size()));
        s.done(act);
    }
    rt::SetFileStart(DATES);
    for (rt::Next(DATES); rt::errorCode() == 0; rt::Next(DATES)) {
        sqlite3_bind_int(date, 1, DAT.ACTNUMBER);
        sqlite3_bind_int(date, 2, DAT.DATE);
        sqlite3_bind_int(date, 3, DAT.TIME);
        sqlite3_bind_int(date, 4, DAT.ENDTIME);
        s.done(date);
    }
    rt::SetFileStart(RESACT);
    for (rt::Next(RESACT); rt::errorCode() == 0; rt::Next(RESACT)) {
        sqlite3_bind_int(res, 1, RAC.ACTNUMBER);
        text(res, 2, rt::view(RAC.RESOURCE));
        s.done(res);
    }
    for (auto* st : {act, date, res})
        sqlite3_finalize(st);
    s.exec("COMMIT");
    s.exec("CREATE INDEX dates_datetime ON dates(date, time, endtime)");
    s.exec("CREATE INDEX dates_booking ON dates(actnumber)");
    s.exec("CREATE UNIQUE INDEX resact_booking ON resact(actnumber, resource)");
}

long fileSize(const fs::path& p) {
    std::error_code ec;
    const auto n = fs::file_size(p, ec);
    return ec ? -1 : static_cast<long>(n);
}

long engineBytes(const fs::path& folder) {
    long n = 0;
    for (const char* f : {"ACTIVITY.TWL", "DATES.TWL", "RESACT.TWL"})
        n += fileSize(folder / f);
    return n;
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        auto number = [&](int& out) {
            if (i + 1 >= argc) die(std::string(argv[i]) + " needs a number");
            out = std::atoi(argv[++i]);
            if (out < 1) die(std::string(argv[i - 1]) + " needs a number of at least 1");
        };
        if (!std::strcmp(argv[i], "--dir") && i + 1 < argc)
            o.dir = argv[++i];
        else if (!std::strcmp(argv[i], "--days"))
            number(o.days);
        else if (!std::strcmp(argv[i], "--per-day"))
            number(o.perDay);
        else if (!std::strcmp(argv[i], "--per-transaction") && i + 1 < argc)
            o.perTransaction = std::atol(argv[++i]);
        else if (!std::strcmp(argv[i], "--keep"))
            o.keep = true;
        else {
            std::fprintf(stderr,
                         "usage: batchdelete_vs_sqlite [--dir DIR] [--days N] [--per-day N] "
                         "[--per-transaction N] [--keep]\n");
            std::exit(std::strcmp(argv[i], "--help") == 0 ? 0 : 2);
        }
    }
    return o;
}

bookings::BatchResult g_result;
QCoro::Task<> runBatch(rt::Date cutoff) {
    g_result = co_await bookings::batchDelete(cutoff, cutoff);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const Options o = parse(argc, argv);
    const fs::path folder =
        fs::absolute(o.dir) / ("batchdelete-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    QDir::setCurrent(QString::fromStdString(folder.string()));
    rt::installEngine();
    std::string error;
    if (bench::openBookingFiles(&error)) die(error);

    bench::BookingDataSpec spec;
    spec.days = o.days, spec.perDay = o.perDay;
    bench::BookingDataStats stats;
    auto t = Clock::now();
    if (bench::writeBookingData(spec, &stats,
                                [](int p) { std::fprintf(stderr, "\rdata %3d%%", p); }))
        die(stats.error);
    std::fprintf(stderr, "\n");
    const double made = seconds(t);
    Sql sql((folder / "bookings.db").string());
    t = Clock::now();
    copyToSql(sql);
    const double copied = seconds(t);
    const rt::Date cutoff = spec.firstDay + o.days / 2;
    std::printf("data: %ld occurrences of %ld bookings, %ld booked resources (%d days x %d) in "
                "%s\n      written in %.1f s (engine, streams), copied to SQLite in %.1f s\n",
                stats.dates, stats.bookings, stats.booked, o.days, o.perDay, folder.c_str(), made,
                copied);
    // Everything written is on disk before either side starts.
    bench::closeBookingFiles();
    if (bench::openBookingFiles(&error)) die(error);
    sql.exec("PRAGMA wal_checkpoint"); // nothing to do in rollback-journal mode
    ::sync();
    const long oursBefore = engineBytes(folder), theirsBefore = fileSize(folder / "bookings.db");

    // Ours: the batch delete, then the compaction of the three files.
    const long flushes0 = g_flushes;
    const uint64_t calls0 = rt::callCount();
    t = Clock::now();
    if (o.perTransaction > 0) bookings::testing::batchRecordsPerTransaction = o.perTransaction;
    QCoro::waitFor(runBatch(cutoff));
    const double deleted = seconds(t);
    if (g_result.error) die("the batch delete failed with " + std::to_string(g_result.error));
    auto c = Clock::now();
    for (FileBlock* f : {&ACTIVITY, &DATES, &RESACT})
        rt::Close(*f);
    const std::vector<bookings::Compaction> compacted = bookings::compactBookingFiles();
    const double compaction = seconds(c);
    const double ours = seconds(t);
    const long flushesOurs = g_flushes - flushes0;
    const uint64_t callsOurs = rt::callCount() - calls0;
    for (const bookings::Compaction& x : compacted)
        if (!x.done) die(std::string("not compacted: ") + x.label + ": " + x.why);
    const long oursAfter = engineBytes(folder);

    // SQLite: the same rows, then VACUUM.
    const std::string before = std::to_string(cutoff);
    const long flushes1 = g_flushes;
    t = Clock::now();
    sql.exec("BEGIN");
    sql.exec(("DELETE FROM dates WHERE date < " + before).c_str());
    sql.exec("DELETE FROM resact WHERE NOT EXISTS (SELECT 1 FROM dates WHERE dates.actnumber = "
             "resact.actnumber)");
    sql.exec("DELETE FROM activity WHERE NOT EXISTS (SELECT 1 FROM dates WHERE dates.actnumber "
             "= activity.actnumber)");
    sql.exec("COMMIT");
    const double theirsDeleted = seconds(t);
    auto v = Clock::now();
    sql.exec("VACUUM");
    const double vacuum = seconds(v);
    const double theirs = seconds(t);
    const long theirsAfter = fileSize(folder / "bookings.db");
    const long flushesTheirs = g_flushes - flushes1;

    // Both sides hold the same rows afterwards.
    for (FileBlock* f : {&ACTIVITY, &DATES, &RESACT}) {
        rt::Open(*f);
        if (rt::errorCode()) die(std::string("reopening ") + ri::fileLabel(*f));
    }
    const long datesOurs = rt::RecordCount(DATES), actOurs = rt::RecordCount(ACTIVITY),
               racOurs = rt::RecordCount(RESACT);
    const long datesTheirs = sql.count("SELECT COUNT(*) FROM dates"),
               actTheirs = sql.count("SELECT COUNT(*) FROM activity"),
               racTheirs = sql.count("SELECT COUNT(*) FROM resact");
    if (datesOurs != datesTheirs || actOurs != actTheirs || racOurs != racTheirs)
        die("the two sides differ: dates " + std::to_string(datesOurs) + "/" +
            std::to_string(datesTheirs) + ", bookings " + std::to_string(actOurs) + "/" +
            std::to_string(actTheirs) + ", resources " + std::to_string(racOurs) + "/" +
            std::to_string(racTheirs));

    std::printf("deleted: %ld dates and %ld bookings (before day %d of %d); left on both sides: "
                "%ld dates, %ld bookings, %ld booked resources\n\n",
                g_result.dates, g_result.bookings, o.days / 2, o.days, datesOurs, actOurs, racOurs);
    std::printf("%-44s %12s %12s %8s\n", "", "Velmoran", "SQLite", "ratio");
    auto row = [](const char* what, double a, double b, const char* unit) {
        std::printf("%-44s %12.2f %12.2f %8.2f   %s\n", what, a, b, b / a, unit);
    };
    const std::string label =
        "deletion (ours: " + std::to_string(bookings::testing::batchRecordsPerTransaction) +
        " dates per txn)";
    row(label.c_str(), deleted, theirsDeleted, "s");
    row("compaction (RebuildAndTrim / VACUUM)", compaction, vacuum, "s");
    row("batch delete, compaction included", ours, theirs, "s (lower is better)");
    std::printf("\nfile bytes before -> after: Velmoran %ld -> %ld (ACTIVITY, DATES, RESACT), "
                "SQLite %ld -> %ld\n",
                oursBefore, oursAfter, theirsBefore, theirsAfter);
    std::printf("flushes: Velmoran %ld (%lu engine calls), SQLite %ld\n", flushesOurs,
                static_cast<unsigned long>(callsOurs), flushesTheirs);
    std::printf("ratio: SQLite's time over ours (above 1: Velmoran is faster); one run each\n");

    bench::closeBookingFiles();
    QDir::setCurrent(QDir::homePath());
    if (!o.keep) fs::remove_all(folder);
    return 0;
}
