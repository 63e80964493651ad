// bydate_vs_sqlite: the bookings-by-date list on the bookings benchmark's data
// set (1,000,000 DATES rows), once through the list machinery the window uses
// (calendar::BookingDates under browse::Page, engine files) and once as SQLite
// queries for the same pages on the same rows with indexes, in one run.
//
//   bydate_vs_sqlite [--dir DIR] [--data DIR] [--rows N] [--repeat N]
//
// Without --data the data set is written into a fresh folder under DIR (default
// /dev/shm) and removed at the end; --data DIR uses a folder make_bookingdata
// wrote. SQLite gets the same rows, read from the engine files, with the record
// numbers as rowids (equal times keep the same order on both sides).
//
// Per tab (By Date; By Resource, By Group, By Client with one typical name each,
// a resource code nobody books; and, for comparison, a resource read by merging
// and a client by walking) three actions, microseconds each, averaged over
// --repeat days spread over the set (3 for the unbooked code, where SQLite
// reads to the end of the file):
//   open      the first page from a day on (the window opening on that day)
//   pagedown  the page after it
//   jump      the first page from another day ("Display From" typed)
// Every page is compared row by row between the two sides.
#include "bookingdata.h"

#include "calendar/bookingdates.h"
#include "core/dict/files.h"
#include "runtime/browse/page.h"
#include "runtime/files.h"
#include "runtime/text.h"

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
#include <sys/vfs.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace vel;
using namespace vel::dict;
using calendar::DateTab;

// rows is the page size on both sides: it goes to the list as setPageRows and PageOptions, and
// into the SQL text as the LIMIT. repeat is the number of days measured for each tab that sets no
// run count of its own.
struct Options {
    std::string dir = "/dev/shm";
    std::string data;
    int rows = 20;
    int repeat = 200;
};

// Takes engine codes and SQLite codes alike, since zero means success in both. It ends the process
// through std::exit, so the destructors of main's locals and the folder removal at its end don't
// run.
void check(int rc, const char* what) {
    if (rc != 0) {
        std::fprintf(stderr, "bydate_vs_sqlite: %s failed: %d\n", what, rc);
        std::exit(1);
    }
}

// The period is a double, so a page that takes less than a microsecond still adds its fraction to
// the sum instead of being cut to 0.
double micros(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// A listed row, as both sides give it.
struct Row {
    // The order of these four is relied on by the brace lists in run() and pageOf(). The record
    // number is not part of a row, so two records equal in all four fields compare as the same
    // row.
    int32_t booking, date, time, end;
    bool operator==(const Row&) const = default;
};
using Page = std::vector<Row>;

// The SQLite side: owns the connection and two statements per tab, one for the first page from a
// day and one for the page after a given row. The calls go constructor, fill(), prepare(int), then
// from() and next(). The array index is the tab number main works out as sqlTab, and it must match
// the order of the filter texts in prepare(int).
struct Sql {
    sqlite3* db = nullptr;
    sqlite3_stmt* first[4] = {};
    sqlite3_stmt* after[4] = {};

    explicit Sql(const std::string& path) {
        // A folder given with --data can still hold the file of an earlier run, and the CREATE
        // TABLE statements below would fail on its tables.
        std::filesystem::remove(path);
        check(sqlite3_open(path.c_str(), &db), "sqlite open");
        // The file is rebuilt from the engine files on each run, so nothing is lost by giving up
        // the rollback journal and the flushes. They would only slow the fill; the measured
        // queries just read.
        exec("PRAGMA journal_mode=OFF");
        exec("PRAGMA synchronous=OFF");
        exec("CREATE TABLE dates(actnumber INTEGER, date INTEGER, time INTEGER, endtime INTEGER)");
        // INTEGER PRIMARY KEY makes the booking number the rowid of this table, so the join in the
        // page queries finds a booking directly, without a separate index.
        exec("CREATE TABLE activity(actnumber INTEGER PRIMARY KEY, name TEXT, client TEXT, "
             "grp TEXT)");
        exec("CREATE TABLE resact(actnumber INTEGER, resource TEXT)");
        exec("CREATE TABLE groupres(grp TEXT, resource TEXT)");
    }
    // Statements are finalized before the close, because sqlite3_close refuses to close a
    // connection that still has some. Entries prepare(int) has not filled are null, which
    // sqlite3_finalize accepts.
    ~Sql() {
        for (int i = 0; i < 4; ++i) {
            sqlite3_finalize(first[i]);
            sqlite3_finalize(after[i]);
        }
        sqlite3_close(db);
    }
    void exec(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            std::fprintf(stderr, "bydate_vs_sqlite: %s: %s\n", sql, err ? err : "");
            std::exit(1);
        }
    }
    // The caller owns the result: fill() finalizes its insert statements itself, while those
    // stored in first and after are left to the destructor.
    sqlite3_stmt* prepare(const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "bydate_vs_sqlite: %s: %s\n", sql.c_str(), sqlite3_errmsg(db));
            std::exit(1);
        }
        return s;
    }

    // The same rows, read from the engine files (DATES in record order: rowid = record number).
    void fill() {
        // One transaction around all the inserts; otherwise each row would be a transaction of its
        // own, which is far slower over a large set.
        exec("BEGIN");
        // The rowid is given explicitly because the page queries use it as the last sort column
        // and as part of the position a page continues from.
        sqlite3_stmt* ins = prepare("INSERT INTO dates(rowid, actnumber, date, time, endtime) "
                                    "VALUES(?, ?, ?, ?, ?)");
        rt::SetFileStart(DATES);
        for (;;) {
            rt::Next(DATES);
            // Running out of records is the normal end of the loop. Another error code must not
            // pass for the end, or SQLite would be compared on part of the rows, so it goes to
            // check() and stops the run.
            if (rt::errorCode() == TWL_ENORECORD) break;
            check(rt::errorCode(), "reading DATES");
            sqlite3_bind_int64(ins, 1, rt::CurrentRecordNumber(DATES));
            sqlite3_bind_int(ins, 2, DAT.ACTNUMBER());
            sqlite3_bind_int(ins, 3, DAT.DATE());
            sqlite3_bind_int(ins, 4, DAT.TIME());
            sqlite3_bind_int(ins, 5, DAT.ENDTIME());
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        ins = prepare("INSERT INTO activity VALUES(?, ?, ?, ?)");
        rt::SetFileStart(ACTIVITY);
        for (;;) {
            rt::NoMemo(ACTIVITY);
            rt::Next(ACTIVITY);
            if (rt::errorCode() == TWL_ENORECORD) break;
            check(rt::errorCode(), "reading ACTIVITY");
            sqlite3_bind_int(ins, 1, ACT.ACTNUMBER());
            for (int c = 0; c < 3; ++c) {
                // Columns 0 to 2 of this loop are parameters 2 to 4 of the insert. The length is
                // passed because a string_view need not end in a zero byte, and SQLITE_TRANSIENT
                // makes SQLite take its own copy, so the record buffer is free for the next read.
                std::string_view v = c == 0   ? rt::clip(rt::view(ACT.NAME))
                                     : c == 1 ? rt::clip(rt::view(ACT.CLIENT))
                                              : rt::clip(rt::view(ACT.GROUP));
                sqlite3_bind_text(ins, c + 2, v.data(), int(v.size()), SQLITE_TRANSIENT);
            }
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        ins = prepare("INSERT INTO resact VALUES(?, ?)");
        rt::SetFileStart(RESACT);
        for (;;) {
            rt::Next(RESACT);
            if (rt::errorCode() == TWL_ENORECORD) break;
            check(rt::errorCode(), "reading RESACT");
            sqlite3_bind_int(ins, 1, RAC.ACTNUMBER());
            std::string_view v = rt::clip(rt::view(RAC.RESOURCE));
            sqlite3_bind_text(ins, 2, v.data(), int(v.size()), SQLITE_TRANSIENT);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        // One row per pair of group and resource. The By Group query goes from a booking's
        // resources through this table to the group's name.
        ins = prepare("INSERT INTO groupres VALUES(?, ?)");
        rt::SetFileStart(GROUPRESOURCES);
        for (;;) {
            rt::Next(GROUPRESOURCES);
            if (rt::errorCode() == TWL_ENORECORD) break;
            check(rt::errorCode(), "reading GROUPRESOURCES");
            std::string_view g = rt::clip(rt::view(GRP.GROUP));
            std::string_view r = rt::clip(rt::view(GRP.RESOURCES));
            sqlite3_bind_text(ins, 1, g.data(), int(g.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 2, r.data(), int(r.size()), SQLITE_TRANSIENT);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        exec("COMMIT");
        // The indexes the engine's keys correspond to.
        exec("CREATE INDEX dates_datetime ON dates(date, time, endtime)");
        exec("CREATE INDEX dates_actdates ON dates(actnumber, date, time, endtime)");
        // SQLite can use an index for a comparison only if both have the same collation. The
        // client and group queries compare with COLLATE NOCASE, so their indexes are declared with
        // it too.
        exec("CREATE INDEX activity_client ON activity(client COLLATE NOCASE)");
        // Holds both columns the By Resource test compares, so whether a booking has the resource
        // is answered from the index alone.
        exec("CREATE INDEX resact_activity ON resact(actnumber, resource)");
        exec("CREATE INDEX resact_resource ON resact(resource)");
        exec("CREATE INDEX groupres_group ON groupres(grp COLLATE NOCASE, resource)");
        // Gathers the statistics the query planner chooses its plans by, so it comes after the
        // rows and indexes are in place.
        exec("ANALYZE");
    }

    // The pages of each tab: from a day on, and after a row (date, start, end, rowid).
    void prepare(int rows) {
        // EXISTS instead of a join keeps one row per date: a booking holding two resources of the
        // chosen group would otherwise be listed twice. The resource code is compared exactly, the
        // group and client without regard to letter case. The filter is ?9 in each text that has
        // one, clear of ?1 to ?5, so one bindFilter() serves both kinds of statement.
        const char* test[4] = {
            "",
            " AND EXISTS (SELECT 1 FROM resact r WHERE r.actnumber = d.actnumber AND "
            "r.resource = ?9)",
            " AND EXISTS (SELECT 1 FROM resact r JOIN groupres g ON g.resource = r.resource "
            "WHERE r.actnumber = d.actnumber AND g.grp = ?9 COLLATE NOCASE)",
            " AND EXISTS (SELECT 1 FROM activity c WHERE c.actnumber = d.actnumber AND "
            "c.client = ?9 COLLATE NOCASE)"};
        // The LEFT JOIN keeps a date whose booking has no ACTIVITY row; its three texts then come
        // back as NULL. Dates with a booking number of zero or below are left out.
        const std::string select = "SELECT d.actnumber, d.date, d.time, d.endtime, d.rowid, "
                                   "a.name, a.client, a.grp FROM dates d LEFT JOIN activity a "
                                   "ON a.actnumber = d.actnumber WHERE d.actnumber > 0 AND ";
        // With the rowid last, no two rows tie, so the order is complete and a page can continue
        // exactly after a given row. The limit is part of the text: another page size needs the
        // statements prepared again.
        const std::string order =
            " ORDER BY d.date, d.time, d.endtime, d.rowid LIMIT " + std::to_string(rows);
        for (int t = 0; t < 4; ++t) {
            first[t] = prepare(select + "d.date >= ?1" + test[t] + order);
            // The row values are compared column by column from the left. After a last row of
            // (100, 900, 1000, 7), the row (100, 900, 1000, 8) qualifies by its rowid alone, while
            // the last row itself is not repeated.
            after[t] = prepare(select +
                               "d.date >= ?1 AND (d.date, d.time, d.endtime, d.rowid) > "
                               "(?2, ?3, ?4, ?5)" +
                               test[t] + order);
        }
    }

    // Runs a page query and keeps the rows as a list would (its texts included).
    Page run(sqlite3_stmt* s, int64_t* lastRowid) {
        Page out;
        // Overwritten for each row and not returned: they are here so that the time includes
        // fetching and copying the texts a list would show.
        std::string name, client, group;
        while (sqlite3_step(s) == SQLITE_ROW) {
            out.push_back({sqlite3_column_int(s, 0), sqlite3_column_int(s, 1),
                           sqlite3_column_int(s, 2), sqlite3_column_int(s, 3)});
            *lastRowid = sqlite3_column_int64(s, 4);
            auto text = [&](int c) {
                // sqlite3_column_text gives a null pointer for NULL, and building a std::string
                // from that is not allowed.
                const unsigned char* p = sqlite3_column_text(s, c);
                return p ? std::string(reinterpret_cast<const char*>(p)) : std::string();
            };
            name = text(5), client = text(6), group = text(7);
        }
        // Makes the statement ready for its next run. A reset keeps the bound values, so each
        // caller binds its own again before stepping.
        sqlite3_reset(s);
        return out;
    }
    void bindFilter(sqlite3_stmt* s, const std::string& filter) {
        // An empty filter is left unbound; the By Date statements have no ?9 to bind.
        if (!filter.empty()) sqlite3_bind_text(s, 9, filter.c_str(), -1, SQLITE_TRANSIENT);
    }
    // If no row is found, *lastRowid keeps its earlier value, so it means something only when the
    // returned page has rows.
    Page from(int tab, const std::string& filter, int32_t day, int64_t* lastRowid) {
        sqlite3_stmt* s = first[tab];
        sqlite3_bind_int(s, 1, day);
        bindFilter(s, filter);
        return run(s, lastRowid);
    }
    // last and rowid must belong to the same row, the final one of the page before. rowid is
    // passed by value, so the caller may give the same variable as lastRowid, as main does.
    Page next(int tab, const std::string& filter, int32_t day, const Row& last, int64_t rowid,
              int64_t* lastRowid) {
        sqlite3_stmt* s = after[tab];
        sqlite3_bind_int(s, 1, day);
        sqlite3_bind_int(s, 2, last.date);
        sqlite3_bind_int(s, 3, last.time);
        sqlite3_bind_int(s, 4, last.end);
        sqlite3_bind_int64(s, 5, rowid);
        bindFilter(s, filter);
        return run(s, lastRowid);
    }
};

// The list holds its columns as text, and std::stoi throws if one doesn't start with a number.
// Main calls this between the measured actions, so the conversion is not in the list's time.
Page pageOf(const browse::Page& page) {
    Page out;
    for (const browse::Entry& e : page.entries())
        out.push_back({std::stoi(e.columns[calendar::COL_ACTNUMBER]),
                       std::stoi(e.columns[calendar::COL_DATE]),
                       std::stoi(e.columns[calendar::COL_TIME]),
                       std::stoi(e.columns[calendar::COL_ENDTIME])});
    return out;
}

// Named in the report because the timings depend on where the folder lies: on tmpfs, for instance,
// no disk is involved. A failed statfs gives "?" and doesn't stop the run.
const char* fsName(const std::string& path) {
    struct statfs s;
    if (statfs(path.c_str(), &s) != 0) return "?";
    switch (static_cast<unsigned long>(s.f_type)) {
    case 0x01021994:
        return "tmpfs";
    case 0xEF53:
        return "ext4";
    case 0x58465342:
        return "xfs";
    case 0x9123683E:
        return "btrfs";
    default:
        return "other";
    }
}

// One line group of the report. reading affects the list side only: a tab with a forced reading is
// still measured against the same SQL as the plain one. Labels that begin with spaces mark
// variants of a tab above them.
struct Tab {
    const char* label;
    DateTab tab;
    std::string filter;
    calendar::Reading reading = calendar::Reading::Auto;
    int runs = 0; // 0: --repeat
};

// The doubles are sums while a tab is being measured and become averages per run at its end.
// maxPassed stays the largest single run, and merged is what the source reported after the last
// one.
struct Figure {
    std::string tab, action;
    double list = 0, sqlite = 0;
    double reads = 0, passed = 0;
    long maxPassed = 0;
    bool merged = false;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Options o;
    // Options are read in pairs of name and value. A lone --help has no value after it, so it
    // lands in the usage text like a wrong option, but returns 0.
    for (int i = 1; i < argc; i += 2) {
        std::string a = argv[i];
        if (i + 1 >= argc || (a != "--dir" && a != "--data" && a != "--rows" && a != "--repeat")) {
            std::fprintf(
                stderr,
                "usage: bydate_vs_sqlite [--dir DIR] [--data DIR] [--rows N] [--repeat N]\n"
                "  DIR defaults to /dev/shm; %d rows a page, %d runs per action\n",
                o.rows, o.repeat);
            return a == "--help" ? 0 : 2;
        }
        if (a == "--dir")
            o.dir = argv[i + 1];
        else if (a == "--data")
            o.data = argv[i + 1];
        else if (a == "--rows")
            o.rows = std::atoi(argv[i + 1]);
        else
            o.repeat = std::atoi(argv[i + 1]);
    }
    // Decides both ends of the run: only a folder made here is filled with data and removed again.
    // A --data folder keeps its files and gains bydate.sqlite.
    const bool fresh = o.data.empty();
    const std::string folder = fresh ? o.dir + "/bydate_vs_sqlite" : o.data;
    if (fresh) {
        // A run that stopped through check() or exec() leaves its folder behind, so it is cleared
        // before the new set is written.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    QDir::setCurrent(QString::fromStdString(folder));
    rt::installEngine();
    std::string error;
    if (bench::openBookingFiles(&error) != 0) {
        std::fprintf(stderr, "bydate_vs_sqlite: %s\n", error.c_str());
        return 1;
    }
    bench::BookingDataSpec spec;
    if (fresh) {
        bench::BookingDataStats stats;
        auto t = Clock::now();
        if (bench::writeBookingData(spec, &stats) != 0) {
            std::fprintf(stderr, "bydate_vs_sqlite: %s\n", stats.error.c_str());
            return 1;
        }
        std::printf("data set written in %.1f s\n",
                    std::chrono::duration<double>(Clock::now() - t).count());
    }
    const long dates = rt::RecordCount(DATES);
    Sql sql(folder + "/bydate.sqlite");
    auto t = Clock::now();
    // fill() goes first, so that the indexes and the ANALYZE figures exist when prepare() has the
    // page queries planned.
    sql.fill();
    sql.prepare(o.rows);
    std::printf("bydate_vs_sqlite: %ld DATES rows, %ld bookings, %d rows a page, %d runs per "
                "action, folder %s (%s); SQLite filled in %.1f s\n",
                dates, long(rt::RecordCount(ACTIVITY)), o.rows, o.repeat, folder.c_str(),
                fsName(folder), std::chrono::duration<double>(Clock::now() - t).count());

    // The last line of the report picks its names by position: entries 1, 4 and 5. A tab added or
    // moved here must be followed there.
    const std::vector<Tab> tabs = {
        {"By Date", DateTab::ByDate, ""},
        {"By Resource", DateTab::ByResource, bench::resourceCode(3)},
        {"  merged instead", DateTab::ByResource, bench::resourceCode(3), calendar::Reading::Merge},
        {"  unbooked code", DateTab::ByResource, "NOBODY", calendar::Reading::Auto, 3},
        {"By Group", DateTab::ByGroup, bench::groupName(0)},
        {"By Client", DateTab::ByClient, bench::clientName(7)},
        {"  walked instead", DateTab::ByClient, bench::clientName(7), calendar::Reading::Walk},
    };
    // Days spread over the set (leaving room for a page after them).
    std::vector<int32_t> days, jumps;
    // Multiplying by a large prime and taking the remainder scatters the days. With 10,000 days
    // the divisor is 9,940, and i = 1, 2, 3 give offsets 7919, 5898 and 3877; the first two jumps
    // are 31 and 5360. The L suffix matters: in a 32-bit int, i * 104729 would overflow from i =
    // 20,506. spec.days must be above 60.
    for (int i = 0; i < o.repeat; ++i) {
        days.push_back(spec.firstDay + int32_t((i * 7919L) % (spec.days - 60)));
        jumps.push_back(spec.firstDay + int32_t((i * 104729L + 31) % (spec.days - 60)));
    }

    std::vector<Figure> figures;
    long mismatches = 0;
    for (const Tab& tab : tabs) {
        const int sqlTab = tab.tab == DateTab::ByDate       ? 0
                           : tab.tab == DateTab::ByResource ? 1
                           : tab.tab == DateTab::ByGroup    ? 2
                                                            : 3;
        Figure open{tab.label, "open"}, down{tab.label, "pagedown"}, jump{tab.label, "jump"};
        // days and jumps hold o.repeat entries, so a tab's own run count is capped at that to stay
        // within them.
        const int runs = tab.runs ? std::min(tab.runs, o.repeat) : o.repeat;
        for (int i = 0; i < runs; ++i) {
            calendar::DateFilter f;
            f.tab = tab.tab;
            f.from = days[size_t(i)];
            (tab.tab == DateTab::ByResource ? f.resource
             : tab.tab == DateTab::ByGroup  ? f.group
                                            : f.client) = tab.filter;
            // ---- the list machinery: open, page down, jump --------------------------
            calendar::BookingDates source(f);
            // Both settings are made before the page is created and before the first measured
            // read.
            source.setReading(tab.reading);
            source.setPageRows(o.rows);
            // The source's counters run on through its life, so each action is charged with the
            // difference. They are read outside the timed stretch, and a page that fails ends the
            // program instead of entering the averages.
            auto measure = [&](Figure& fig, auto&& action) {
                const long r0 = source.reads(), p0 = source.passedOver();
                auto t0 = Clock::now();
                check(action(), "a page");
                fig.list += micros(Clock::now() - t0);
                fig.reads += double(source.reads() - r0);
                const long passed = source.passedOver() - p0;
                fig.passed += double(passed);
                fig.maxPassed = std::max(fig.maxPassed, passed);
                fig.merged = source.merged();
            };
            browse::Page page(source, browse::PageOptions{o.rows});
            // Done before measure(), so the "open" figure holds the reading of the first page but
            // not the opening of the view.
            page.openView();
            measure(open, [&] { return page.top(); });
            const Page listOpen = pageOf(page);
            measure(down, [&] { return page.pageDown(); });
            const Page listDown = pageOf(page);
            // Only the day changes; tab and name stay. The source must have the new first day
            // before locate() looks for it, and setting it is not part of the measured time.
            // locate() takes the day number as decimal text.
            f.from = jumps[size_t(i)];
            source.setFilter(f);
            measure(jump, [&] { return page.locate(std::to_string(f.from)); });
            const Page listJump = pageOf(page);

            // ---- SQLite: the same three pages ------------------------------------------
            int64_t rowid = 0;
            auto t0 = Clock::now();
            // Leaves in rowid the record number of the page's last row, from which the page down
            // below continues.
            Page sqlOpen = sql.from(sqlTab, tab.filter, days[size_t(i)], &rowid);
            open.sqlite += micros(Clock::now() - t0);
            t0 = Clock::now();
            // A page down from an empty page reads from the first day again, as the list does.
            Page sqlDown = sqlOpen.empty() ? sql.from(sqlTab, tab.filter, days[size_t(i)], &rowid)
                                           : sql.next(sqlTab, tab.filter, days[size_t(i)],
                                                      sqlOpen.back(), rowid, &rowid);
            down.sqlite += micros(Clock::now() - t0);
            t0 = Clock::now();
            Page sqlJump = sql.from(sqlTab, tab.filter, jumps[size_t(i)], &rowid);
            jump.sqlite += micros(Clock::now() - t0);

            // A page down at the end keeps the last page; SQLite's next page is then short.
            if (listOpen != sqlOpen) ++mismatches;
            // With 20 rows a page, a SQLite page of 7 rows or none is passed over here, and only a
            // full one is compared.
            if (sqlDown.size() == size_t(o.rows) && listDown != sqlDown) ++mismatches;
            if (listJump != sqlJump) ++mismatches;
        }
        // Divided by the runs of this tab, not by o.repeat: the unbooked code has at most 3.
        for (Figure* fig : {&open, &down, &jump}) {
            fig->list /= runs, fig->sqlite /= runs;
            fig->reads /= runs, fig->passed /= runs;
            figures.push_back(*fig);
        }
    }
    std::printf("%-20s %-9s %10s %12s %7s %12s %18s\n", "tab", "action", "list (us)", "SQLite (us)",
                "ratio", "DATES read", "passed over (max)");
    // The ratio is the list's time over SQLite's, so below 1 the list is faster: 50 us against 100
    // us prints 0.50. bookings_vs_sqlite divides the other way round.
    for (const Figure& f : figures)
        std::printf("%-20s %-9s %10.1f %12.1f %7.2f %12.1f %10.1f (%ld)%s\n", f.tab.c_str(),
                    f.action.c_str(), f.list, f.sqlite, f.list / f.sqlite, f.reads, f.passed,
                    f.maxPassed, f.merged ? " merged" : "");
    std::printf("resource %s, group %s, client \"%s\"; pages that differ between the sides: %ld\n",
                tabs[1].filter.c_str(), tabs[4].filter.c_str(), tabs[5].filter.c_str(), mismatches);
    // The engine's files are closed before their folder is removed.
    bench::closeBookingFiles();
    if (fresh) std::filesystem::remove_all(folder);
    // The exit code tells a calling script whether the two sides agreed on the pages compared; the
    // timings have no influence on it.
    return mismatches == 0 ? 0 : 1;
}
