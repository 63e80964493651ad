// scans_vs_sqlite: the reads of the scans on the bookings benchmark's data set
// (bookingdata.h: 1,000,000 DATES rows with their ACTIVITY and RESACT records),
// against SQLite answering the same questions on the same rows, in one run:
//
//   free week   SCANFREE: a week of a 20-member group, every booking date placed
//               once per member it books (the slot table filled as the window does)
//   group day   SCANGROUP: a day of a 50-member group, the members in order and every
//               booking date of each member with its name and client
//   resource    SCANSINGLE: a week of one resource with names and clients
//
//   scans_vs_sqlite [--dir DIR] [--weeks N] [--repeat N] [--quick]
//
// Each question is asked for --weeks different weeks (or days) spread over the
// set; each is timed as the best of --repeat runs (the rescan on a focus change
// finds the pages cached), and the table shows the mean and the slowest of
// those bests, in milliseconds, for both sides and their ratio. The groups of 20
// and 50 members are added to the data set here (the set's own groups have ten).
// The data set is written into a fresh folder under --dir (not timed) and
// removed at the end.
#include "bookingdata.h"

#include "core/dict/files.h"
#include "core/ri/ri.h"
#include "runtime/files.h"
#include "runtime/text.h"
#include "scans/geometry.h"
#include "scans/reads.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

using namespace vel;
using namespace vel::dict;
using namespace vel::scans;
using Clock = std::chrono::steady_clock;

// main raises weeks and repeat to at least 1, and cuts weeks to what the data set holds.
struct Options {
    std::string dir = ".";
    int weeks = 20;
    int repeat = 5;
    bool quick = false;
};

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Success is 0 for the engine's codes and for SQLITE_OK alike; anything else ends the program.
void check(int rc, const char* what) {
    if (rc != 0) {
        std::fprintf(stderr, "scans_vs_sqlite: %s failed: %d\n", what, rc);
        std::exit(1);
    }
}

// Returns the shortest run in milliseconds. repeat must be at least 1, or the huge start value
// would be returned. The tally that f assigns is the one from the last run, which is as good as
// any other because the data doesn't change between runs.
template <class F> double best(int repeat, F f) {
    double b = 1e300;
    for (int i = 0; i < repeat; ++i) {
        auto t = Clock::now();
        f();
        b = std::min(b, msSince(t));
    }
    return b;
}

// The benchmark's own groups: the first 20 and the first 50 resources.
void addGroup(const char* name, int members) {
    // The buffer is cleared before each record is filled, so no field keeps a value from the
    // record before.
    ri::clearBuffer(GROUP);
    rt::assign(GRO.GROUP, name);
    rt::Add(GROUP);
    check(rt::errorCode(), "adding a group");
    for (int i = 0; i < members; ++i) {
        ri::clearBuffer(GROUPRESOURCES);
        rt::assign(GRP.GROUP, name);
        // Counts from resource 0, so the smaller group's members are also in the larger one. The
        // set must hold at least as many resources as the group has members.
        rt::assign(GRP.RESOURCES, bench::resourceCode(i));
        rt::Add(GROUPRESOURCES);
        check(rt::errorCode(), "adding a member");
    }
}

// ---- SQLite: the same four files ------------------------------------------------------
struct Sql {
    sqlite3* db = nullptr;
    // Starts from an empty database, since the tables must not exist yet. activity is keyed by its
    // rowid through INTEGER PRIMARY KEY, so joining a booking to its name needs no extra index.
    explicit Sql(const std::string& path) {
        std::filesystem::remove(path);
        check(sqlite3_open(path.c_str(), &db), "sqlite open");
        exec("CREATE TABLE activity(actnumber INTEGER PRIMARY KEY, name TEXT, client TEXT)");
        exec("CREATE TABLE dates(actnumber INTEGER, date INTEGER, time INTEGER, "
             "endtime INTEGER)");
        exec("CREATE TABLE resact(actnumber INTEGER, resource TEXT)");
        exec("CREATE TABLE grpres(grp TEXT, resource TEXT)");
    }
    // Works only when no prepared statement is left, so an SqlScans on this database must be
    // destroyed first.
    ~Sql() { sqlite3_close(db); }
    void exec(const char* s) {
        char* err = nullptr;
        if (sqlite3_exec(db, s, nullptr, nullptr, &err) != SQLITE_OK) {
            std::fprintf(stderr, "sqlite: %s: %s\n", s, err ? err : "?");
            std::exit(1);
        }
    }
    sqlite3_stmt* prepare(const char* s) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, s, -1, &st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "sqlite prepare: %s\n", sqlite3_errmsg(db));
            std::exit(1);
        }
        return st;
    }
};

std::string clipped(std::string_view s) {
    return std::string(rt::clip(s));
}

// Copies the engine files into SQLite (not timed), with the indexes the questions need.
void fillSql(Sql& sql) {
    // All four tables are copied in one transaction, which saves a commit per row.
    sql.exec("BEGIN");
    sqlite3_stmt* a = sql.prepare("INSERT INTO activity VALUES(?,?,?)");
    rt::SetKeyStart(ACTIVITY, ACT_t::ACTNUMBER_KEY);
    for (;;) {
        rt::NoMemo(ACTIVITY);
        rt::Next(ACTIVITY);
        // Next reports the end of the file through the error code, so this test stands before any
        // use of the record.
        if (rt::errorCode()) break;
        // Stored as the record holds them, not clipped. groupDay and resourceWeek clip both texts
        // when they tally them, just as our side does.
        const std::string name = std::string(rt::view(ACT.NAME)),
                          client = std::string(rt::view(ACT.CLIENT));
        sqlite3_bind_int(a, 1, ACT.ACTNUMBER);
        sqlite3_bind_text(a, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(a, 3, client.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(a);
        sqlite3_reset(a);
    }
    sqlite3_finalize(a);
    sqlite3_stmt* d = sql.prepare("INSERT INTO dates VALUES(?,?,?,?)");
    rt::SetFileStart(DATES);
    for (;;) {
        rt::Next(DATES);
        if (rt::errorCode()) break;
        sqlite3_bind_int(d, 1, DAT.ACTNUMBER);
        sqlite3_bind_int(d, 2, DAT.DATE);
        sqlite3_bind_int(d, 3, DAT.TIME);
        sqlite3_bind_int(d, 4, DAT.ENDTIME);
        sqlite3_step(d);
        sqlite3_reset(d);
    }
    sqlite3_finalize(d);
    sqlite3_stmt* r = sql.prepare("INSERT INTO resact VALUES(?,?)");
    rt::SetFileStart(RESACT);
    for (;;) {
        rt::Next(RESACT);
        if (rt::errorCode()) break;
        // Clipped, unlike the names above, because the queries compare resource and group codes
        // for equality; padding left on one side would keep rows from matching.
        const std::string res = clipped(rt::view(RAC.RESOURCE));
        sqlite3_bind_int(r, 1, RAC.ACTNUMBER);
        sqlite3_bind_text(r, 2, res.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(r);
        sqlite3_reset(r);
    }
    sqlite3_finalize(r);
    sqlite3_stmt* g = sql.prepare("INSERT INTO grpres VALUES(?,?)");
    rt::SetFileStart(GROUPRESOURCES);
    for (;;) {
        rt::Next(GROUPRESOURCES);
        if (rt::errorCode()) break;
        const std::string grp = clipped(rt::view(GRP.GROUP)),
                          res = clipped(rt::view(GRP.RESOURCES));
        sqlite3_bind_text(g, 1, grp.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(g, 2, res.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(g);
        sqlite3_reset(g);
    }
    sqlite3_finalize(g);
    // Serves the date conditions of the queries and their order by date, time and end time. Like
    // the others it is made after the inserts, so it is built once.
    sql.exec("CREATE INDEX dates_datetime ON dates(date, time, endtime)");
    // Leads from a booking date to the resources it books, which is the join all three booking
    // queries make.
    sql.exec("CREATE UNIQUE INDEX resact_act ON resact(actnumber, resource)");
    // Finds a group's members in resource order and tells whether a resource is in the group. The
    // columns numbered in groupDay rely on it being unique.
    sql.exec("CREATE UNIQUE INDEX grpres_key ON grpres(grp, resource)");
    sql.exec("COMMIT");
    // Lets SQLite choose its join order from the real sizes of the tables, so it follows the
    // copying.
    sql.exec("ANALYZE");
}

// What a scan read, folded into a number that both sides must agree on (whatever
// the order of bookings at the same time).
struct Tally {
    long items = 0;
    // A plain sum of one hash per item: adding gives the same result in any order, and an item met
    // twice counts twice, where an exclusive or would cancel it out.
    unsigned long sum = 0;
    void add(int column, int32_t act, int32_t date, int32_t start, std::string_view text = {}) {
        ++items;
        // Clipped here too, so padding at the end of a text makes no difference between the two
        // sides.
        unsigned long h = std::hash<std::string_view>{}(rt::clip(text));
        // The values are mixed in one after the other, with a multiplication after each, so
        // swapping two of them, such as act and date, changes the hash. Overflow wraps, as the
        // type is unsigned.
        for (int64_t v : {int64_t(column), int64_t(act), int64_t(date), int64_t(start)})
            h = (h ^ static_cast<unsigned long>(v)) * 0x100000001B3ul;
        sum += h;
    }
};

// ---- our side: the scans' own reads -----------------------------------------------------
const ScanDay kDay = scanDayOf(defaultWorkingDay());

// Reads the week and does the window's table work on it. The counts are not looked at afterwards;
// they are filled so that the time covers what a rescan costs, and SqlScans::freeWeek does the
// same.
Tally oursFree(const char* group, int32_t monday) {
    std::vector<Placement> week;
    {
        // In its own block, so the file access is over before the slot table is filled.
        EngineScanFiles f;
        check(readFreeWeek(f, group, monday, week), "the free week");
    }
    // The slot table, as SCANFREE fills it.
    std::vector<int> counts(size_t(7 * rowCount(kDay)));
    Tally t;
    for (const Placement& p : week) {
        const RowSpan r = markedRows(kDay, p.row.start, p.row.end);
        // Rows and columns count from 1 and r includes both ends. The table lies column after
        // column: with 10 rows a day, column 3 and row 4 go to index 2 * 10 + 3 = 23.
        for (int row = r.first; row <= r.last; ++row)
            ++counts[size_t((p.column - 1) * rowCount(kDay) + row - 1)];
        t.add(p.column, p.row.act, p.row.date, p.row.start);
    }
    return t;
}

Tally oursGroupDay(const char* group, int32_t day) {
    std::vector<std::string> members;
    std::vector<Block> blocks;
    EngineScanFiles f;
    check(readGroupDay(f, group, day, members, blocks), "the group day");
    Tally t;
    // Members go into the tally as items of their own with zeros for the numbers, so a group day's
    // item count is its members plus its bookings. A member without bookings is compared this way
    // too.
    for (const std::string& m : members)
        t.add(0, 0, 0, 0, m);
    for (const Block& b : blocks)
        t.add(b.at.column, b.at.row.act, b.at.row.date, b.at.row.start,
              clipped(b.name) + clipped(b.client));
    return t;
}

// The name and client are clipped one by one before they are joined; clipping just the joined text
// would leave the padding in between. resourceWeek builds its text the same way.
Tally oursResource(const std::string& resource, int32_t monday) {
    std::vector<Block> blocks;
    EngineScanFiles f;
    check(readResourceWeek(f, resource, monday, blocks), "the resource week");
    Tally t;
    for (const Block& b : blocks)
        t.add(b.at.column, b.at.row.act, b.at.row.date, b.at.row.start,
              clipped(b.name) + clipped(b.client));
    return t;
}

// ---- SQLite's side: the same questions as queries ---------------------------------------
struct SqlScans {
    // A reference, so the Sql must outlive this object. The four statements are prepared once and
    // reused for all weeks, which keeps parsing and planning out of the measured times.
    Sql& sql;
    sqlite3_stmt* free;
    sqlite3_stmt* members;
    sqlite3_stmt* day;
    sqlite3_stmt* resource;
    explicit SqlScans(Sql& s) : sql(s) {
        // The joins give one row for each group member a booking date books, so a date with three
        // members of the group comes out three times, as the slot table needs it. ?2 to ?2 + 6 is
        // seven days with both ends included.
        free = sql.prepare("SELECT d.date, d.actnumber, d.time, d.endtime FROM dates d "
                           "JOIN resact r ON r.actnumber = d.actnumber "
                           "JOIN grpres g ON g.grp = ?1 AND g.resource = r.resource "
                           "WHERE d.date BETWEEN ?2 AND ?2 + 6 "
                           "ORDER BY d.date, d.time, d.endtime, r.rowid");
        // The order by resource matters: groupDay numbers the columns from it.
        members = sql.prepare("SELECT resource FROM grpres WHERE grp = ? ORDER BY resource");
        // LEFT JOIN, so a date without an activity row still appears, with empty name and client,
        // and is counted.
        day = sql.prepare("SELECT d.date, d.actnumber, d.time, r.resource, a.name, a.client "
                          "FROM dates d JOIN resact r ON r.actnumber = d.actnumber "
                          "JOIN grpres g ON g.grp = ?1 AND g.resource = r.resource "
                          "LEFT JOIN activity a ON a.actnumber = d.actnumber "
                          "WHERE d.date = ?2 ORDER BY d.date, d.time, d.endtime, r.rowid");
        // At most one row per booking date, since the index on resact allows a resource once per
        // booking.
        resource = sql.prepare("SELECT d.date, d.actnumber, d.time, a.name, a.client "
                               "FROM dates d JOIN resact r ON r.actnumber = d.actnumber "
                               "AND r.resource = ?1 "
                               "LEFT JOIN activity a ON a.actnumber = d.actnumber "
                               "WHERE d.date BETWEEN ?2 AND ?2 + 6 "
                               "ORDER BY d.date, d.time, d.endtime");
    }
    ~SqlScans() {
        for (sqlite3_stmt* s : {free, members, day, resource})
            sqlite3_finalize(s);
    }
    // NULL becomes an empty text, which is what a missing activity row gives. The result is a
    // copy, because SQLite's own pointer is good only until the next step or reset.
    static std::string text(sqlite3_stmt* s, int i) {
        const unsigned char* t = sqlite3_column_text(s, i);
        return t ? reinterpret_cast<const char*>(t) : "";
    }
    // Turns a day number into its column from 1 to 7, Monday first. Day 738 leaves 3 and goes to
    // column 3; day 735 leaves 0 and goes to column 7, the end of the week. It must agree with the
    // columns our side's reads return, as the column is part of the hash.
    static int column(int32_t date) { return date % 7 == 0 ? 7 : date % 7; }

    Tally freeWeek(const char* group, int32_t monday) {
        // The statement was run to its end by the call before, and SQLite takes new bindings only
        // after a reset. The other queries start with one for the same reason.
        sqlite3_reset(free);
        // SQLITE_STATIC stores the pointer without a copy, so the group's name must stay in place
        // while the statement runs.
        sqlite3_bind_text(free, 1, group, -1, SQLITE_STATIC);
        sqlite3_bind_int(free, 2, monday);
        // The same table as in oursFree, filled in the same way, so both sides are timed with this
        // work included.
        std::vector<int> counts(size_t(7 * rowCount(kDay)));
        Tally t;
        while (sqlite3_step(free) == SQLITE_ROW) {
            const int32_t date = sqlite3_column_int(free, 0), act = sqlite3_column_int(free, 1);
            const int32_t start = sqlite3_column_int(free, 2), end = sqlite3_column_int(free, 3);
            const RowSpan r = markedRows(kDay, start, end);
            for (int row = r.first; row <= r.last; ++row)
                ++counts[size_t((column(date) - 1) * rowCount(kDay) + row - 1)];
            t.add(column(date), act, date, start);
        }
        return t;
    }
    Tally groupDay(const char* group, int32_t date) {
        Tally t;
        sqlite3_reset(members);
        sqlite3_bind_text(members, 1, group, -1, SQLITE_STATIC);
        // Maps each member to its column. This query has to finish before the bookings are read,
        // because they are placed by looking their resource up here.
        std::unordered_map<std::string, int> columns;
        while (sqlite3_step(members) == SQLITE_ROW) {
            const std::string m = text(members, 0);
            // The size is taken before the insert, so the first member gets 1, the second 2 and so
            // on, in resource order.
            columns.emplace(m, int(columns.size()) + 1);
            t.add(0, 0, 0, 0, m);
        }
        sqlite3_reset(day);
        sqlite3_bind_text(day, 1, group, -1, SQLITE_STATIC);
        sqlite3_bind_int(day, 2, date);
        // The look-up always finds its resource, since the query joins to the members of the same
        // group.
        while (sqlite3_step(day) == SQLITE_ROW)
            t.add(columns[text(day, 3)], sqlite3_column_int(day, 1), sqlite3_column_int(day, 0),
                  sqlite3_column_int(day, 2), clipped(text(day, 4)) + clipped(text(day, 5)));
        return t;
    }
    Tally resourceWeek(const std::string& res, int32_t monday) {
        sqlite3_reset(resource);
        // Copied by SQLite, so the statement doesn't depend on how long res lives.
        sqlite3_bind_text(resource, 1, res.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(resource, 2, monday);
        Tally t;
        while (sqlite3_step(resource) == SQLITE_ROW) {
            const int32_t date = sqlite3_column_int(resource, 0);
            t.add(column(date), sqlite3_column_int(resource, 1), date,
                  sqlite3_column_int(resource, 2),
                  clipped(text(resource, 3)) + clipped(text(resource, 4)));
        }
        return t;
    }
};

// Collects one best time per week asked, with the number of items that scan read. From 2, 3 and 7
// ms the mean is 4 and the worst 7.
struct Figures {
    double sum = 0, worst = 0;
    int n = 0;
    long items = 0;
    void add(double ms, long count) {
        sum += ms;
        worst = std::max(worst, ms);
        ++n;
        items += count;
    }
    double mean() const { return n ? sum / n : 0; }
};

// Needs at least one week added on both sides, because it divides by SQLite's times and by the
// number of scans. The second ratio sets the two slowest scans against each other, and these may
// belong to different weeks.
void row(const char* what, const Figures& ours, const Figures& sqlite) {
    std::printf("%-34s %8.2f %8.2f %8.2f %8.2f %7.2f %7.2f %8.1f\n", what, ours.mean(), ours.worst,
                sqlite.mean(), sqlite.worst, ours.mean() / sqlite.mean(), ours.worst / sqlite.worst,
                double(ours.items) / ours.n);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Options o;
    for (int i = 1; i < argc; ++i) {
        // Returns the argument behind the option and leaves i on it; the loop then goes on with
        // the one after.
        auto next = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "scans_vs_sqlite: %s needs a value\n", argv[i]);
                std::exit(2);
            }
            return argv[++i];
        };
        if (!std::strcmp(argv[i], "--dir"))
            o.dir = next();
        else if (!std::strcmp(argv[i], "--weeks"))
            o.weeks = std::max(1, std::atoi(next()));
        else if (!std::strcmp(argv[i], "--repeat"))
            o.repeat = std::max(1, std::atoi(next()));
        else if (!std::strcmp(argv[i], "--quick"))
            o.quick = true;
        else {
            std::printf("usage: scans_vs_sqlite [--dir DIR] [--weeks N] [--repeat N] [--quick]\n"
                        "  --quick   a data set of 200,000 DATES rows instead of 1,000,000\n");
            return std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
        }
    }
    const std::string folder = o.dir + "/scans_vs_sqlite." + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    const QString home = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(folder));
    // The engine is installed before the first file call, and the current folder is already the
    // new one, since openBookingFiles gets no path.
    rt::installEngine();

    bench::BookingDataSpec spec;
    if (o.quick) spec.days = 2000;
    auto t = Clock::now();
    check(bench::openBookingFiles(), "opening the booking files");
    bench::BookingDataStats stats;
    check(bench::writeBookingData(spec, &stats), "writing the booking data");
    // Added after the set is written and before fillSql copies it, so both sides know the two
    // groups.
    addGroup("BENCH20", 20);
    addGroup("BENCH50", 50);
    std::printf("data set: %ld DATES, %ld ACTIVITY, %ld RESACT rows, written in %.1f s\n",
                stats.dates, stats.bookings, stats.booked, msSince(t) / 1000);
    Sql sql(folder + "/bookings.sqlite");
    t = Clock::now();
    fillSql(sql);
    std::printf("SQLite copy made in %.1f s\n", msSince(t) / 1000);

    // Declared after sql and so destroyed before it: the statements are finalized by the time the
    // database is closed.
    SqlScans queries(sql);
    Figures freeOurs, freeSql, dayOurs, daySql, resOurs, resSql;
    // No more weeks than the set has: 2000 days hold 285 whole weeks.
    const int weeks = std::min(o.weeks, spec.days / 7);
    // With 2000 days and 20 weeks, w = 1 starts from day 1993 / 19 = 104 and w = 19 from day 1993,
    // a week before the end; weekStart then goes to that week's Monday. Dividing by weeks - 1 is
    // what takes the last one to the end, and the max covers a single week.
    for (int w = 0; w < weeks; ++w) {
        // Weeks spread evenly over the set, each from its Monday.
        const int32_t monday =
            weekStart(spec.firstDay + (spec.days - 7) * w / std::max(1, weeks - 1));
        // Moves through the weekdays along with the weeks: w = 0 takes the Monday, w = 9 the
        // Wednesday of its week.
        const int32_t day = monday + w % 7;
        // Steps of 37 pick resources far apart, and the remainder keeps the index in range: with
        // 50 resources, w = 2 gives 74 % 50 = 24.
        const std::string res = bench::resourceCode(w * 37 % spec.resources);
        Tally a, b;
        double ms = best(o.repeat, [&] { a = oursFree("BENCH20", monday); });
        freeOurs.add(ms, a.items);
        ms = best(o.repeat, [&] { b = queries.freeWeek("BENCH20", monday); });
        freeSql.add(ms, b.items);
        // The first difference stops the run, so the table is printed only when both sides read
        // the same in every week. Both the count and the sum have to agree.
        if (a.items != b.items || a.sum != b.sum) {
            std::fprintf(stderr, "scans_vs_sqlite: the free weeks differ (%ld, %ld)\n", a.items,
                         b.items);
            return 1;
        }
        ms = best(o.repeat, [&] { a = oursGroupDay("BENCH50", day); });
        dayOurs.add(ms, a.items);
        ms = best(o.repeat, [&] { b = queries.groupDay("BENCH50", day); });
        daySql.add(ms, b.items);
        if (a.items != b.items || a.sum != b.sum) {
            std::fprintf(stderr, "scans_vs_sqlite: the group days differ (%ld, %ld)\n", a.items,
                         b.items);
            return 1;
        }
        // The same week as the group scan but a resource that changes with w, so the weeks don't
        // all read the same records.
        ms = best(o.repeat, [&] { a = oursResource(res, monday); });
        resOurs.add(ms, a.items);
        ms = best(o.repeat, [&] { b = queries.resourceWeek(res, monday); });
        resSql.add(ms, b.items);
        if (a.items != b.items || a.sum != b.sum) {
            std::fprintf(stderr, "scans_vs_sqlite: the resource weeks differ (%ld, %ld)\n", a.items,
                         b.items);
            return 1;
        }
    }
    std::printf("\n%d weeks (days), best of %d runs each; milliseconds\n", weeks, o.repeat);
    std::printf("%-34s %8s %8s %8s %8s %7s %7s %8s\n", "", "ours", "ours", "SQLite", "SQLite",
                "ratio", "ratio", "items");
    std::printf("%-34s %8s %8s %8s %8s %7s %7s %8s\n", "", "mean", "worst", "mean", "worst", "mean",
                "worst", "a scan");
    row("SCANFREE, week of 20 members", freeOurs, freeSql);
    row("SCANGROUP, day of 50 members", dayOurs, daySql);
    row("SCANSINGLE, week of a resource", resOurs, resSql);

    // The engine's files are closed before their folder is left and deleted.
    bench::closeBookingFiles();
    QDir::setCurrent(home);
    std::filesystem::remove_all(folder);
    return 0;
}
