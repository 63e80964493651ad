// bookings_vs_sqlite: the booking form's conflict check and save on a large
// data set, through the program's own code on the engine files, against SQLite
// doing the same reads and writes on the same rows, in one run.
//
//   bookings_vs_sqlite [--dir DIR] [--days N] [--per-day N] [--series N]
//                      [--resources N] [--repeat N] [--keep] [--data FOLDER]
//                      [--only check|save]
//
// The data set (bookingdata.h): DATES of days x per-day occurrences (default
// 10,000 x 100 = 1,000,000), each booking holding two resources out of 200.
// SQLite gets the same rows, with indexes on dates(date, start, end),
// dates(booking) and resact(booking, resource).
//
// (1) the conflict check of a new weekly series of --series occurrences
//     (default 500) holding 5 resources: every conflict of every occurrence is
//     found (as when each is accepted): per occurrence, the DATES of its day in
//     (date, start, end) order, the RESACT rows of each overlapping booking, and
//     the name of each booking that shares a resource.
// (2) the save of that series as a new booking: its ACTIVITY record, one DATES
//     record per occurrence and one RESACT record per resource, in one durable
//     transaction (SQLite: BEGIN ... COMMIT, rollback journal, synchronous=FULL).
// Each figure is the median of --repeat runs (default 5); the ratio is
// SQLite's time over ours (above 1: ours is faster). The files go to a fresh
// folder under --dir (default the current directory), removed at the end
// unless --keep: put it on a real disk for (2). --data FOLDER keeps the data
// set there and uses it again on the next run with the same counts.
#include "bookingdata.h"

#include "bookings/enginefiles.h"
#include "bookings/save.h"
#include "core/dict/files.h"
#include "runtime/files.h"
#include "runtime/text.h"

#include <sqlite3.h>

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

// Both sides flush through these (the engine is linked in, SQLite resolves
// them through the program): every flush of either is counted.
namespace {
long g_flushes = 0;
template <class F> F realSymbol(const char* name) {
    void* p = dlsym(RTLD_NEXT, name);
    if (!p) {
        std::fprintf(stderr, "bookings_vs_sqlite: no %s in the C library\n", name);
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
using namespace vel::bookings;
using namespace vel::dict;
using Clock = std::chrono::steady_clock;

namespace {

struct Options {
    std::string dir = ".";
    std::string data; // a folder that keeps the data set between runs
    std::string only; // "check" or "save": that figure alone
    int days = 10000, perDay = 100, series = 500, resources = 200, repeat = 5;
    bool keep = false;
};

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "bookings_vs_sqlite: %s\n", what.c_str());
    std::exit(1);
}

void check(int rc, const char* what) {
    if (rc != 0) die(std::string(what) + " failed with " + std::to_string(rc));
}

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Sql {
    sqlite3* db = nullptr;
    sqlite3_stmt* holding = nullptr;
    sqlite3_stmt *datesOn = nullptr, *resourcesOf = nullptr, *nameOf = nullptr, *specials = nullptr,
                 *addAct = nullptr, *addDate = nullptr, *addRes = nullptr;

    Sql(const std::string& path, bool existing) {
        if (!existing) fs::remove(path);
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) die("sqlite open");
        exec("PRAGMA journal_mode=DELETE");
        exec("PRAGMA synchronous=FULL");
        if (existing) return;
        exec("CREATE TABLE activity(actnumber INTEGER NOT NULL, name TEXT, client TEXT, "
             "grp TEXT, repeattype TEXT, repnumber INTEGER, week TEXT, weekday INTEGER, "
             "setday BLOB, repend INTEGER, notes TEXT)");
        exec("CREATE UNIQUE INDEX activity_number ON activity(actnumber)");
        exec("CREATE TABLE dates(actnumber INTEGER NOT NULL, date INTEGER, time INTEGER, "
             "endtime INTEGER, datetext TEXT, dayname TEXT)");
        exec("CREATE TABLE resact(actnumber INTEGER NOT NULL, resource TEXT COLLATE NOCASE)");
        exec("CREATE TABLE special(startdate INTEGER, enddate INTEGER, description TEXT)");
        exec("CREATE INDEX special_date ON special(startdate)");
    }
    void indexes() {
        exec("CREATE INDEX dates_datetime ON dates(date, time, endtime)");
        exec("CREATE INDEX dates_booking ON dates(actnumber)");
        exec("CREATE UNIQUE INDEX resact_booking ON resact(actnumber, resource)");
        // The check finds the bookings of its resources through this one, as
        // the engine side does through RAC:RESOURCE_KEY.
        exec("CREATE INDEX resact_resource ON resact(resource)");
    }
    void prepare() {
        prep(&datesOn,
             "SELECT actnumber, date, time, endtime FROM dates WHERE date = ? AND time < ? "
             "ORDER BY date, time, endtime");
        prep(&resourcesOf,
             "SELECT resource FROM resact WHERE actnumber = ? ORDER BY actnumber, resource");
        prep(&nameOf, "SELECT name FROM activity WHERE actnumber = ?");
        prep(&holding, "SELECT actnumber, resource FROM resact WHERE resource = ?");
        prep(&specials, "SELECT startdate, enddate, description FROM special ORDER BY startdate");
        prep(&addAct, "INSERT INTO activity VALUES(?, ?, ?, '', 'Fixed Weeks', 1, '', 0, "
                      "zeroblob(7), ?, '')");
        prep(&addDate, "INSERT INTO dates VALUES(?, ?, ?, ?, '', '')");
        prep(&addRes, "INSERT INTO resact VALUES(?, ?)");
    }
    ~Sql() {
        for (auto* s : {holding, datesOn, resourcesOf, nameOf, specials, addAct, addDate, addRes})
            sqlite3_finalize(s);
        sqlite3_close(db);
    }
    void prep(sqlite3_stmt** s, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, s, nullptr) != SQLITE_OK) die(sqlite3_errmsg(db));
    }
    void exec(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) die(err ? err : sql);
    }
    bool step(sqlite3_stmt* s) {
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) die(sqlite3_errmsg(db));
        return false;
    }
    void done(sqlite3_stmt* s) {
        if (step(s)) die("an insert returned rows");
        sqlite3_reset(s);
    }
};

// SQLite doing the conflict check's reads: the same interface as the engine side.
class SqlBookingFiles : public BookingFiles {
public:
    explicit SqlBookingFiles(Sql& s) : s_(s) {}
    int specialDays(std::vector<SpecialDay>& out) override {
        if (!cached_) {
            while (s_.step(s_.specials))
                all_.push_back(
                    {sqlite3_column_int(s_.specials, 0), sqlite3_column_int(s_.specials, 1),
                     reinterpret_cast<const char*>(sqlite3_column_text(s_.specials, 2))});
            sqlite3_reset(s_.specials);
            cached_ = true;
        }
        out = all_;
        return 0;
    }
    int datesOn(Date d, Time before, std::vector<DateRow>& out) override {
        out.clear();
        sqlite3_bind_int(s_.datesOn, 1, d);
        sqlite3_bind_int(s_.datesOn, 2, before);
        while (s_.step(s_.datesOn))
            out.push_back({sqlite3_column_int(s_.datesOn, 0), sqlite3_column_int(s_.datesOn, 1),
                           sqlite3_column_int(s_.datesOn, 2), sqlite3_column_int(s_.datesOn, 3)});
        sqlite3_reset(s_.datesOn);
        return 0;
    }
    int resourcesOf(int32_t act, std::vector<std::string>& out) override {
        out.clear();
        sqlite3_bind_int(s_.resourcesOf, 1, act);
        while (s_.step(s_.resourcesOf))
            out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s_.resourcesOf, 0)));
        sqlite3_reset(s_.resourcesOf);
        return 0;
    }
    int bookingsHolding(const std::vector<std::string>& codes, std::vector<int32_t>& out) override {
        out.clear();
        for (const std::string& c : codes) {
            sqlite3_bind_text(s_.holding, 1, c.c_str(), static_cast<int>(c.size()),
                              SQLITE_TRANSIENT);
            while (s_.step(s_.holding)) // the index ignores letter case: the exact code counts
                if (c == reinterpret_cast<const char*>(sqlite3_column_text(s_.holding, 1)))
                    out.push_back(sqlite3_column_int(s_.holding, 0));
            sqlite3_reset(s_.holding);
        }
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return 0;
    }
    // As the engine side: one read transaction for all the reads.
    void holdReads() override { s_.exec("BEGIN"); }
    void releaseReads() override { s_.exec("COMMIT"); }
    int bookingName(int32_t act, std::string& out) override {
        out.clear();
        sqlite3_bind_int(s_.nameOf, 1, act);
        if (s_.step(s_.nameOf))
            out = reinterpret_cast<const char*>(sqlite3_column_text(s_.nameOf, 0));
        sqlite3_reset(s_.nameOf);
        return 0;
    }

private:
    Sql& s_;
    bool cached_ = false;
    std::vector<SpecialDay> all_;
};

// The same rows in SQLite, read back from the engine files.
void copyToSql(Sql& s) {
    s.exec("BEGIN");
    sqlite3_stmt *act, *date, *res;
    s.prep(&act, "INSERT INTO activity VALUES(?, ?, ?, ?, ?, ?, '', 0, zeroblob(7), ?, '')");
    s.prep(&date, "INSERT INTO dates VALUES(?, ?, ?, ?, '', '')");
    s.prep(&res, "INSERT INTO resact VALUES(?, ?)");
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
    s.indexes();
}

struct Series {
    OccurrenceList dates;
    std::vector<std::string> resources;
};

Series series(const Options& o, const bench::BookingDataSpec& spec, int32_t number) {
    Series s;
    const Date first = spec.firstDay + 100;
    for (int i = 0; i < o.series; ++i)
        s.dates.push_back({number, first + 7 * i, rt::timeOf(10, 0) + 400, rt::timeOf(11, 0)});
    for (int r : {0, 1, 40, 60, 61})
        s.resources.push_back(bench::resourceCode(r % std::max(1, o.resources)));
    return s;
}

// Every conflict of every occurrence, read as the form reads them before its
// first conflict window; returns their number.
long conflictsOf(BookingFiles& files, const Series& s) {
    std::vector<std::vector<Conflict>> out;
    CheckError e = findAllConflicts(files, s.dates, s.resources, false, out);
    if (e.code) die(std::string("the check's read of ") + e.file + " failed");
    long found = 0;
    for (const auto& c : out)
        found += static_cast<long>(c.size());
    return found;
}

void saveOurs(const Series& s, int32_t number) {
    BookingImage b;
    b.act.ACTNUMBER = number;
    rt::assign(b.act.NAME, "Benchmark series");
    rt::assign(b.act.CLIENT, bench::clientName(1));
    rt::assign(b.act.REPEATTYPE, "Fixed Weeks");
    b.act.REPNUMBER = int16_t(1);
    b.act.REPEND = s.dates.back().date;
    ResourceList res;
    for (const std::string& r : s.resources)
        res.push_back({r, number});
    for (FileBlock* f : {&ACTIVITY, &DATES, &RESACT}) {
        rt::BeginTransaction(*f);
        check(rt::errorCode(), "BeginTransaction");
    }
    check(writeNewBooking(b, s.dates, res), "the save");
    rt::Commit(ACTIVITY);
    check(rt::errorCode(), "Commit");
}

void saveSql(Sql& q, const Series& s, int32_t number) {
    q.exec("BEGIN");
    sqlite3_bind_int(q.addAct, 1, number);
    sqlite3_bind_text(q.addAct, 2, "Benchmark series", -1, SQLITE_STATIC);
    const std::string client = bench::clientName(1);
    sqlite3_bind_text(q.addAct, 3, client.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(q.addAct, 4, s.dates.back().date);
    q.done(q.addAct);
    for (const Occurrence& o : s.dates) {
        sqlite3_bind_int(q.addDate, 1, number);
        sqlite3_bind_int(q.addDate, 2, o.date);
        sqlite3_bind_int(q.addDate, 3, o.start);
        sqlite3_bind_int(q.addDate, 4, o.end);
        q.done(q.addDate);
    }
    for (const std::string& r : s.resources) {
        sqlite3_bind_int(q.addRes, 1, number);
        sqlite3_bind_text(q.addRes, 2, r.c_str(), -1, SQLITE_TRANSIENT);
        q.done(q.addRes);
    }
    q.exec("COMMIT");
}

// Deletes a booking's records on both sides.
void removeBooking(Sql& q, int32_t number) {
    for (auto [f, key] : {std::pair<FileBlock*, TwlKeyDesc*>{&DATES, &DAT.ACTNUMBER_KEY},
                          {&RESACT, &RAC.ACTIVITY_KEY},
                          {&ACTIVITY, &ACT.ACTNUMBER_KEY}}) {
        std::memset(f->record, 0, f->recordLength);
        std::memcpy(f->record, &number, 4); // the number is the first field of the three
        rt::SetKeyValue(*f, *key);
        for (rt::Next(*f); rt::errorCode() == 0; rt::Next(*f)) {
            int32_t n;
            std::memcpy(&n, f->record, 4);
            if (n != number) break;
            rt::Delete(*f);
        }
    }
    const std::string n = std::to_string(number);
    for (const char* t : {"dates", "resact", "activity"})
        q.exec(("DELETE FROM " + std::string(t) + " WHERE actnumber = " + n).c_str());
}

void row(const char* what, double ours, double theirs, const char* unit) {
    std::printf("%-46s %12.2f %12.2f %8.2f   %s\n", what, ours, theirs, theirs / ours, unit);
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
        else if (!std::strcmp(argv[i], "--series"))
            number(o.series);
        else if (!std::strcmp(argv[i], "--resources"))
            number(o.resources);
        else if (!std::strcmp(argv[i], "--repeat"))
            number(o.repeat);
        else if (!std::strcmp(argv[i], "--keep"))
            o.keep = true;
        else if (!std::strcmp(argv[i], "--data") && i + 1 < argc)
            o.data = argv[++i];
        else if (!std::strcmp(argv[i], "--only") && i + 1 < argc)
            o.only = argv[++i];
        else {
            std::fprintf(stderr, "usage: bookings_vs_sqlite [--dir DIR] [--days N] [--per-day N] "
                                 "[--series N] [--resources N] [--repeat N] [--keep] "
                                 "[--data FOLDER] [--only check|save]\n");
            std::exit(std::strcmp(argv[i], "--help") == 0 ? 0 : 2);
        }
    }
    return o;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const Options o = parse(argc, argv);
    const std::string counts =
        std::to_string(o.days) + "x" + std::to_string(o.perDay) + "x" + std::to_string(o.resources);
    const fs::path folder =
        o.data.empty() ? fs::absolute(o.dir) / ("bookings-bench-" + std::to_string(::getpid()))
                       : fs::absolute(o.data) / counts;
    const bool reuse = !o.data.empty() && fs::exists(folder / "ready");
    fs::create_directories(folder);
    QDir::setCurrent(QString::fromStdString(folder.string()));
    rt::installEngine();
    std::string error;
    if (bench::openBookingFiles(&error)) die(error);

    bench::BookingDataSpec spec;
    spec.days = o.days, spec.perDay = o.perDay, spec.resources = o.resources;
    bench::BookingDataStats stats;
    double made = 0, copied = 0;
    std::optional<Sql> kept;
    if (reuse) {
        kept.emplace((folder / "bookings.db").string(), true);
        stats.dates = rt::RecordCount(DATES);
        stats.bookings = rt::RecordCount(ACTIVITY);
        stats.booked = rt::RecordCount(RESACT);
        rt::SetKeyStart(CONTROL, CON.NUMBER_KEY);
        rt::Previous(CONTROL);
        if (rt::errorCode() == 0) stats.lastNumber = CON.NUMBER;
    } else {
        auto t = Clock::now();
        if (bench::writeBookingData(spec, &stats,
                                    [](int p) { std::fprintf(stderr, "\rdata %3d%%", p); }))
            die(stats.error);
        std::fprintf(stderr, "\n");
        made = seconds(t);
        kept.emplace((folder / "bookings.db").string(), false);
        t = Clock::now();
        copyToSql(*kept);
        copied = seconds(t);
    }
    Sql& sql = *kept;
    sql.prepare();
    std::printf("data: %ld occurrences of %ld bookings, %ld booked resources (%d days x %d, "
                "%d resources) in %s\n",
                stats.dates, stats.bookings, stats.booked, o.days, o.perDay, o.resources,
                folder.c_str());
    if (reuse)
        std::printf("      kept from an earlier run\n");
    else
        std::printf("      written in %.1f s (engine, streams) and %.1f s (SQLite, one "
                    "transaction, then its indexes)\n",
                    made, copied);

    std::printf("\n%-46s %12s %12s %8s\n", "", "Velmoran", "SQLite", "ratio");
    // (1) the conflict check, both sides from a warm cache.
    std::vector<double> ours, theirs;
    if (o.only != "save") {
        const Series check = series(o, spec, stats.lastNumber + 1);
        long foundOurs = 0, foundTheirs = 0;
        uint64_t engineCalls = 0;
        for (int r = 0; r <= o.repeat; ++r) {
            EngineBookingFiles engine;
            const uint64_t calls = rt::callCount();
            auto a = Clock::now();
            foundOurs = conflictsOf(engine, check);
            const double x = seconds(a);
            if (r == 0) engineCalls = rt::callCount() - calls;
            SqlBookingFiles lite(sql);
            auto b = Clock::now();
            foundTheirs = conflictsOf(lite, check);
            const double y = seconds(b);
            if (r > 0) ours.push_back(x), theirs.push_back(y); // the first run warms the caches
        }
        if (foundOurs != foundTheirs)
            die("the two sides found " + std::to_string(foundOurs) + " and " +
                std::to_string(foundTheirs) + " conflicts");
        row(("(1) conflict check, " + std::to_string(o.series) + " weekly occurrences, 5 resources")
                .c_str(),
            median(ours) * 1000, median(theirs) * 1000, "ms (lower is better)");
        std::printf("    %ld conflicts found on both sides; %lu engine calls\n", foundOurs,
                    static_cast<unsigned long>(engineCalls));
    }

    // (2) the save of such a series as a new booking, one durable transaction.
    ours.clear(), theirs.clear();
    if (o.only != "check") {
        long flushesOurs = 0, flushesTheirs = 0;
        for (int r = 0; r < o.repeat; ++r) {
            const int32_t number = stats.lastNumber + 2 + r;
            const Series s = series(o, spec, number);
            long f0 = g_flushes;
            auto a = Clock::now();
            saveOurs(s, number);
            ours.push_back(seconds(a));
            long f1 = g_flushes;
            auto b = Clock::now();
            saveSql(sql, s, number);
            theirs.push_back(seconds(b));
            flushesOurs = f1 - f0, flushesTheirs = g_flushes - f1;
        }
        row(("(2) save: 1 booking, " + std::to_string(o.series) + " dates, 5 resources").c_str(),
            median(ours) * 1000, median(theirs) * 1000, "ms (lower is better)");
        std::printf("    flushes per save: Velmoran %ld, SQLite %ld\n", flushesOurs, flushesTheirs);
    }
    std::printf("\nratio: SQLite's time over ours (above 1: Velmoran is faster); medians of %d "
                "runs\n",
                o.repeat);

    if (!o.data.empty()) {
        // The data set is kept as it was written: the saved series go again.
        if (o.only != "check") {
            for (FileBlock* f : {&ACTIVITY, &DATES, &RESACT})
                rt::BeginTransaction(*f);
            sql.exec("BEGIN");
            for (int r = 0; r < o.repeat; ++r)
                removeBooking(sql, stats.lastNumber + 2 + r);
            sql.exec("COMMIT");
            rt::Commit(ACTIVITY);
            check(rt::errorCode(), "the clean-up's commit");
        }
    }
    bench::closeBookingFiles();
    QDir::setCurrent(QDir::homePath());
    if (!o.data.empty()) {
        if (!reuse) std::ofstream(folder / "ready") << counts << "\n";
    } else if (!o.keep) {
        fs::remove_all(folder);
    }
    return 0;
}
