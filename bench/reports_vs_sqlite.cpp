// reports_vs_sqlite: FLEXPER, the flexible-period calendar, over a year for all
// resources on the bookings benchmark's data set (bookingdata.h: 1,000,000 DATES rows
// with their ACTIVITY and RESACT records), against the same rows read by SQLite, in
// one run.
//
//   reports_vs_sqlite [--dir DIR] [--days N] [--repeat N] [--quick] [--no-windows]
//
// Rows (milliseconds, best of --repeat runs where it says so):
//   data      the year's booking lines (date, times, name, client, resources text):
//             our engine through the report's reader, SQLite as one join query and
//             SQLite with the reader's own algorithm (a look-up per new booking)
//   pages     the whole calendar from the start to its last page model, no painting
//   pdf       the page models painted into a PDF file
//   window    FLEXPER through its real windows offscreen: to the preview (with how
//             often the progress text changed), printing to PDF from the preview, and
//             how long the run takes to end after Cancel while it reads and while it
//             prints
// The data set is written into a fresh folder under --dir (not timed) and removed at
// the end.
#include "bookingdata.h"

#include "core/calendarglobals.h"
#include "core/dict/files.h"
#include "core/fileuse.h"
#include "reports/bookingreader.h"
#include "reports/calendarbuilder.h"
#include "reports/calendarreports.h"
#include "reports/reportpreview.h"
#include "runtime/files.h"
#include "runtime/picture.h"
#include "runtime/report/print.h"
#include "runtime/report/progress.h"
#include "runtime/testing/harness.h"
#include "runtime/text.h"
#include "runtime/window/printer_setup.h"

#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPrinter>
#include <QStorageInfo>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>
#include <unordered_map>

namespace {

using namespace vel;
using namespace vel::dict;
using Clock = std::chrono::steady_clock;

// main raises days and repeat to at least 1, and best relies on that for repeat.
struct Options {
    std::string dir = ".";
    int days = 365;
    int repeat = 3;
    bool quick = false;
    bool windows = true;
};

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Takes any result code whose success value is 0, which holds for SQLITE_OK as well as for the
// engine calls passed in here.
void check(int rc, const char* what) {
    if (rc != 0) {
        std::fprintf(stderr, "reports_vs_sqlite: %s failed: %d\n", what, rc);
        std::exit(1);
    }
}

// ---- SQLite: the same three files --------------------------------------------------
struct Sql {
    sqlite3* db = nullptr;
    // An old file is removed first, because the CREATE TABLE statements would fail on tables that
    // are already there. INTEGER PRIMARY KEY makes actnumber the table's rowid, so looking up a
    // booking by number needs no index of its own.
    explicit Sql(const std::string& path) {
        std::filesystem::remove(path);
        check(sqlite3_open(path.c_str(), &db), "sqlite open");
        exec("CREATE TABLE activity(actnumber INTEGER PRIMARY KEY, name TEXT, client TEXT)");
        exec("CREATE TABLE dates(actnumber INTEGER, date INTEGER, time INTEGER, endtime "
             "INTEGER)");
        exec("CREATE TABLE resact(actnumber INTEGER, resource TEXT)");
    }
    // sqlite3_close refuses to close while prepared statements are alive, so whoever calls prepare
    // must finalize the statement before this object goes.
    ~Sql() { sqlite3_close(db); }
    void exec(const char* s) {
        char* err = nullptr;
        if (sqlite3_exec(db, s, nullptr, nullptr, &err) != SQLITE_OK) {
            std::fprintf(stderr, "sqlite: %s: %s\n", s, err ? err : "?");
            std::exit(1);
        }
    }
    // The caller owns the returned statement and finalizes it. It is never null for the SQL used
    // here, because a failed prepare ends the program.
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

// Copies the engine files into SQLite (not timed), with the indexes the query needs.
void fillSql(Sql& sql) {
    // One transaction around all the inserts; without it SQLite would commit after every row,
    // which is far slower.
    sql.exec("BEGIN");
    sqlite3_stmt* a = sql.prepare("INSERT INTO activity VALUES(?,?,?)");
    rt::SetKeyStart(ACTIVITY, ACT_t::ACTNUMBER_KEY);
    for (;;) {
        // The copy needs just the number, name and client, so the record is read without its memo.
        // The request is repeated ahead of each Next.
        rt::NoMemo(ACTIVITY);
        rt::Next(ACTIVITY);
        // The end of the file is seen as an error code after Next, so the test has to come before
        // the record's fields are used.
        if (rt::errorCode()) break;
        const std::string name = clipped(rt::view(ACT.NAME)),
                          client = clipped(rt::view(ACT.CLIENT));
        sqlite3_bind_int(a, 1, ACT.ACTNUMBER);
        // SQLITE_TRANSIENT makes SQLite take its own copy of the text; name and client are gone at
        // the end of this pass.
        sqlite3_bind_text(a, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(a, 3, client.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(a);
        // A statement that has been stepped must be reset before new values can be bound to it.
        // The old bindings stay, but the next pass replaces all three.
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
        const std::string res = clipped(rt::view(RAC.RESOURCE));
        sqlite3_bind_int(r, 1, RAC.ACTNUMBER);
        sqlite3_bind_text(r, 2, res.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(r);
        sqlite3_reset(r);
    }
    sqlite3_finalize(r);
    // The indexes are built once, after the rows are in, instead of being updated on every insert.
    // This one has the columns of the queries' ORDER BY in the same order and starts with the date
    // of their WHERE, so a period can be read in order without a sort.
    sql.exec("CREATE INDEX dates_datetime ON dates(date, time, endtime)");
    // Holds both columns the resource look-up uses, already in resource order within a booking. As
    // it is unique, a booking with the same resource twice would make exec end the program.
    sql.exec("CREATE UNIQUE INDEX resact_act ON resact(actnumber, resource)");
    sql.exec("COMMIT");
    // Gives SQLite's planner figures about the filled tables and indexes, so it has to come after
    // them.
    sql.exec("ANALYZE");
}

struct Tally {
    long lines = 0;
    // Depends on the order of the lines, so each side must deliver them sorted alike. Texts count
    // by length alone. A first line with date 10, time 5, a name of 3 and resources of 4
    // characters gives 70 + 5 + 3 + 4 = 82; the same line again gives 82 * 31 + 82 = 2624.
    // Overflow just wraps, as the type is unsigned.
    unsigned long check = 0; // a checksum over what was read, the same on both sides
    void add(int32_t date, int32_t time, const QString& name, const QString& resources) {
        ++lines;
        check = check * 31 + unsigned(date) * 7 + unsigned(time) + unsigned(name.size()) +
                unsigned(resources.size());
    }
};

// One join: every line with its booking and its resources joined in SQL.
Tally sqlJoin(Sql& sql, int32_t from, int32_t to) {
    // The LEFT JOIN keeps a date whose booking has no activity row; its name is then NULL and
    // counts with length 0. The separator ', ' must stay the same as in sqlCached, or the lengths
    // in the checksum would differ. The order in which group_concat puts the resources doesn't
    // affect the checksum.
    sqlite3_stmt* q =
        sql.prepare("SELECT d.date, d.time, a.name, a.client, "
                    "(SELECT group_concat(resource, ', ') FROM (SELECT resource FROM resact r "
                    " WHERE r.actnumber = d.actnumber ORDER BY resource)) "
                    "FROM dates d LEFT JOIN activity a ON a.actnumber = d.actnumber "
                    "WHERE d.date BETWEEN ? AND ? ORDER BY d.date, d.time, d.endtime");
    sqlite3_bind_int(q, 1, from);
    sqlite3_bind_int(q, 2, to);
    Tally t;
    while (sqlite3_step(q) == SQLITE_ROW) {
        const QString name =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q, 2)));
        // The client is converted although the tally leaves it out, so the cost of decoding it is
        // part of the time measured.
        const QString client =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q, 3)));
        // group_concat over no rows gives NULL, so a booking without resources becomes an empty
        // text.
        const char* r = reinterpret_cast<const char*>(sqlite3_column_text(q, 4));
        const QString res = QString::fromUtf8(r ? r : "");
        (void)client;
        t.add(sqlite3_column_int(q, 0), sqlite3_column_int(q, 1), name, res);
    }
    sqlite3_finalize(q);
    return t;
}

// The reader's own algorithm on SQLite: the lines in order, each booking looked up once.
Tally sqlCached(Sql& sql, int32_t from, int32_t to) {
    // Three statements work together: q walks the period and stays open, while a and r are run and
    // reset for each booking number not met before. The ORDER BY has to match the one in sqlJoin,
    // because the checksum depends on the order.
    sqlite3_stmt* q = sql.prepare("SELECT actnumber, date, time, endtime FROM dates "
                                  "WHERE date BETWEEN ? AND ? ORDER BY date, time, endtime");
    sqlite3_stmt* a = sql.prepare("SELECT name, client FROM activity WHERE actnumber = ?");
    sqlite3_stmt* r =
        sql.prepare("SELECT resource FROM resact WHERE actnumber = ? ORDER BY resource");
    struct Booking {
        QString name, client, resources;
    };
    // Lives for one call, so every timed run starts with an empty cache and pays for its own
    // look-ups.
    std::unordered_map<int32_t, Booking> cache;
    sqlite3_bind_int(q, 1, from);
    sqlite3_bind_int(q, 2, to);
    Tally t;
    while (sqlite3_step(q) == SQLITE_ROW) {
        const int32_t n = sqlite3_column_int(q, 0);
        auto it = cache.find(n);
        if (it == cache.end()) {
            Booking b;
            sqlite3_bind_int(a, 1, n);
            // One step is enough, since actnumber is the primary key and matches one row at most.
            // With no row the booking keeps empty texts and is cached all the same, so it isn't
            // looked up again.
            if (sqlite3_step(a) == SQLITE_ROW) {
                b.name =
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(a, 0)));
                b.client =
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(a, 1)));
            }
            // Ends the look-up so that the statement can take the next number; the loop over r
            // below needs its reset for the same reason.
            sqlite3_reset(a);
            QStringList res;
            sqlite3_bind_int(r, 1, n);
            while (sqlite3_step(r) == SQLITE_ROW)
                res << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(r, 0)));
            sqlite3_reset(r);
            b.resources = res.join(", ");
            // it now points to the new entry, so a cached booking and a fresh one reach the same
            // add below. b has been moved from and must not be used after this.
            it = cache.emplace(n, std::move(b)).first;
        }
        t.add(sqlite3_column_int(q, 1), sqlite3_column_int(q, 2), it->second.name,
              it->second.resources);
    }
    sqlite3_finalize(q);
    sqlite3_finalize(a);
    sqlite3_finalize(r);
    return t;
}

// Sets the period and today's date; everything else in the choice keeps its default. The period is
// as long as --days asks for, not necessarily a year.
reports::CalendarChoice yearChoice(rt::Date from, rt::Date to) {
    reports::CalendarChoice c;
    c.start = from;
    c.end = to;
    c.today = rt::today();
    return c;
}

// Reads the period through the report's reader and tallies the lines as they are handed over. The
// booking is reached through a pointer in the line, so its texts are used inside the callback and
// not kept.
Tally engineLines(const reports::CalendarChoice& c) {
    reports::BookingReader r(c, {.filter = "DAT:Date >= Calstart AND DAT:Date <= CalEnd"});
    Tally t;
    auto line = [&t](const reports::BookingLine& l) {
        t.add(l.date, l.time, l.booking->name, l.booking->resourcesText);
    };
    reports::BookingReader::Status s = r.open();
    // More means that read has to be called again. Any other status ends the loop, and everything
    // but Done then ends the program, so a reading that broke off is never timed as a whole one.
    while (s == reports::BookingReader::More)
        s = r.read(std::chrono::hours(1), line);
    if (s != reports::BookingReader::Done) {
        std::fprintf(stderr, "reports_vs_sqlite: reading failed (%d)\n", r.failedCode());
        std::exit(1);
    }
    return t;
}

// The shortest of the runs, in milliseconds. The start value is larger than any real time, so the
// first run replaces it; repeat must be at least 1 or that start value would come back. What f
// stores outside itself is left from the last run, not from the fastest.
template <class F> double best(int repeat, F f) {
    double b = 1e300;
    for (int i = 0; i < repeat; ++i) {
        auto t = Clock::now();
        f();
        b = std::min(b, msSince(t));
    }
    return b;
}

// A sqlite value of 0 means there is nothing to compare with, and dashes are printed. The ratio is
// ours divided by SQLite's: 50 ms against 100 ms prints 0.50, so below 1 our side is faster.
void row(const char* what, double ours, double sqlite, const char* note = "") {
    if (sqlite > 0)
        std::printf("%-34s %10.1f %10.1f %8.2f  %s\n", what, ours, sqlite, ours / sqlite, note);
    else
        std::printf("%-34s %10.1f %10s %8s  %s\n", what, ours, "-", "-", note);
}

// ---- the real windows --------------------------------------------------------------
struct WindowFigures {
    // Times in milliseconds, each from a single run. A cancel time stays 0 if no progress window
    // was there to cancel when its moment came.
    double toPreview = 0, printing = 0, cancelReading = 0, cancelPrinting = 0;
    int progressTexts = 0, pages = 0;
    int printTexts = 0;
};

// The event loop as the program runs it, for `ms` (the harness's settle would run a
// report to its end before returning).
void pump(int ms) {
    QElapsedTimer c;
    c.start();
    // Each pass handles events for about 5 ms before the clock is looked at again, so the wait
    // overruns by little unless one event's own work takes longer.
    while (c.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Tests done before handling events, so a condition that already holds costs no time. done runs
// again between all passes, which lets callers use it to watch a window as well as to stop.
// Returns false once ms have gone by without success.
template <class F> bool pumpUntil(F done, int ms) {
    QElapsedTimer c;
    c.start();
    while (!done()) {
        if (c.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

Window* progressOf() {
    return Window::find(QStringLiteral("FLEXPER$PROGRESSWINDOW"));
}
Window* previewOf() {
    return Window::find(QStringLiteral("Print Preview"));
}
// Counts all live procedures, not just FLEXPER, so nothing else may be running while the windows
// are measured.
bool ended() {
    return liveProcedures() == 0;
}
// The target is cleared again after the click, since the click may close the very window it was
// aimed at.
void press(testing::Harness& h, Window* w, int control) {
    h.target(w);
    h.click(control);
    h.target(nullptr);
}

// Runs FLEXPER three times: once through preview and printing to the end, once cancelled while it
// reads and once cancelled while it prints. The first run must come first, because its times
// decide when the other two are cancelled. The caller sets the calendar's globals beforehand, and
// each run has to end before the next is started.
WindowFigures windows(const QString& pdf) {
    WindowFigures f;
    testing::Harness h;
    programPrinter().setOutputFormat(QPrinter::PdfFormat);
    programPrinter().setOutputFileName(pdf);

    // To the preview, watching the progress text as the user sees it.
    auto t = Clock::now();
    // The report works on through the event loop after start returns, so the pumping below is what
    // carries it to its preview.
    start(FLEXPER);
    // A set, so a text seen on many passes counts once. The size is the number of different texts
    // caught between passes; one that came and went within a pass is missed.
    std::set<QString> texts;
    pumpUntil(
        [&] {
            if (Window* p = progressOf()) texts.insert(p->text(report::PROGRESS_ABOVE));
            return previewOf() != nullptr;
        },
        600000);
    f.toPreview = msSince(t);
    f.progressTexts = int(texts.size());
    h.target(previewOf());
    // The page count is the last word of the status text: one that ends in " 120" gives 120. Text
    // that isn't a number after the last space gives 0.
    const QString status = h.status(4);
    f.pages = status.mid(status.lastIndexOf(' ') + 1).toInt();
    h.target(nullptr);
    t = Clock::now();
    press(h, previewOf(), reports::PV_PRINT);
    // Emptied so that the printing's texts are counted apart from those of the reading.
    texts.clear();
    pumpUntil(
        [&] {
            if (Window* p = progressOf()) texts.insert(p->text(report::PROGRESS_ABOVE));
            return ended();
        },
        600000);
    f.printing = msSince(t);
    f.printTexts = int(texts.size());

    // Cancel while it reads: a fifth of the way to the preview.
    start(FLEXPER);
    // If the first run took 2000 ms to its preview, this one is left to work for 400 ms before
    // Cancel.
    pump(int(f.toPreview / 5));
    // Measured only if the run is still reading: on a small data set the preview may already be
    // up, or the progress window not yet open.
    if (progressOf() && !previewOf()) {
        t = Clock::now();
        press(h, progressOf(), report::PROGRESS_CANCEL);
        pumpUntil(ended, 60000);
        f.cancelReading = msSince(t);
    }
    // The preview got there before the cancel, so it is closed here; otherwise the run would stay
    // alive and ended could not become true for the next one.
    if (previewOf()) press(h, previewOf(), reports::PV_CANCEL);
    pumpUntil(ended, 60000);

    // Cancel while it prints: a third of the way through the printing.
    start(FLEXPER);
    pumpUntil([] { return previewOf() != nullptr; }, 600000);
    press(h, previewOf(), reports::PV_PRINT);
    // With 900 ms measured for the printing, Cancel comes after 300 ms.
    pump(int(f.printing / 3));
    if (progressOf()) {
        t = Clock::now();
        press(h, progressOf(), report::PROGRESS_CANCEL);
        pumpUntil(ended, 60000);
        f.cancelPrinting = msSince(t);
    }
    // Also covers a printing that finished by itself before it could be cancelled; the harness is
    // closed down after the run is over.
    pumpUntil(ended, 60000);
    h.closeDown();
    // The printer belongs to the whole program, so it must not go on pointing to a file in the
    // folder that main deletes.
    programPrinter().setOutputFileName({});
    return f;
}

} // namespace

int main(int argc, char** argv) {
    // Has to be set before QApplication is built, because Qt picks its platform plugin there. A
    // value already in the environment wins, so the windows can be shown on a real screen.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Options o;
    for (int i = 1; i < argc; ++i) {
        // Hands out the argument after the option and moves i onto it, so the loop doesn't take
        // the value for an option.
        auto next = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "reports_vs_sqlite: %s needs a value\n", argv[i]);
                std::exit(2);
            }
            return argv[++i];
        };
        if (!std::strcmp(argv[i], "--dir"))
            o.dir = next();
        else if (!std::strcmp(argv[i], "--days"))
            o.days = std::max(1, std::atoi(next()));
        else if (!std::strcmp(argv[i], "--repeat"))
            o.repeat = std::max(1, std::atoi(next()));
        else if (!std::strcmp(argv[i], "--quick"))
            o.quick = true;
        else if (!std::strcmp(argv[i], "--no-windows"))
            o.windows = false;
        else {
            std::printf("usage: reports_vs_sqlite [--dir DIR] [--days N] [--repeat N] [--quick] "
                        "[--no-windows]\n"
                        "  --days N      the calendar's period (default 365)\n"
                        "  --quick       a data set of 200,000 DATES rows instead of 1,000,000\n");
            // --help comes through the same branch as an unknown option, but counts as success.
            return std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
        }
    }
    // The process id keeps two runs under the same --dir apart.
    const std::string folder = o.dir + "/reports_vs_sqlite." + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    const QString home = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(folder));
    rt::installEngine();
    bindCalendarGlobals();

    bench::BookingDataSpec spec;
    if (o.quick) spec.days = 2000;
    auto t = Clock::now();
    std::string error;
    check(bench::openBookingFiles(&error), "opening the booking files");
    bench::BookingDataStats stats;
    check(bench::writeBookingData(spec, &stats), "writing the booking data");
    std::printf("data set: %ld DATES, %ld ACTIVITY, %ld RESACT rows, written in %.1f s on %s\n",
                stats.dates, stats.bookings, stats.booked, msSince(t) / 1000,
                QStorageInfo(QString::fromStdString(folder)).fileSystemType().constData());
    Sql sql(folder + "/bookings.sqlite");
    t = Clock::now();
    fillSql(sql);
    std::printf("SQLite copy made in %.1f s\n", msSince(t) / 1000);

    // A year in the middle of the set.
    const rt::Date from = spec.firstDay + std::max(0, spec.days / 2 - o.days / 2);
    // Both ends are included, hence the - 1: 365 days from day 818 end on day 1182. The end is
    // held to the last day that has data.
    const rt::Date to = std::min(from + o.days - 1, spec.firstDay + spec.days - 1);
    const reports::CalendarChoice choice = yearChoice(from, to);

    Tally ours, join, cached;
    const double oursMs = best(o.repeat, [&] { ours = engineLines(choice); });
    const double joinMs = best(o.repeat, [&] { join = sqlJoin(sql, from, to); });
    const double cachedMs = best(o.repeat, [&] { cached = sqlCached(sql, from, to); });
    // The times are worth comparing only if all three readings saw the same rows. The line count
    // of the third is not tested by itself, but its checksum must agree.
    if (ours.lines != join.lines || ours.check != join.check || ours.check != cached.check) {
        std::fprintf(stderr, "reports_vs_sqlite: the sides read different rows (%ld %ld %ld)\n",
                     ours.lines, join.lines, cached.lines);
        return 1;
    }

    // Filled by the last timed run below and then painted into the PDF, so the painting needs no
    // further build.
    std::vector<report::PageModel> pages;
    const double pagesMs = best(o.repeat, [&] {
        reports::CalendarPages p = reports::buildCalendar(reports::CalendarKind::Period, choice);
        pages = std::move(p.pages);
    });
    const QString pdf = QString::fromStdString(folder + "/flexper.pdf");
    // Painted once, not best of several runs, unlike the rows above it in the table.
    t = Clock::now();
    {
        report::PrintJob job(report::PrintTarget::pdf(pdf));
        // begin and finish return a message, and an empty one means success.
        if (!job.begin().isEmpty()) return 1;
        for (const report::PageModel& p : pages)
            job.add(p);
        if (!job.finish().isEmpty()) return 1;
    }
    // Read after the block, so the time includes the job's destructor.
    const double pdfMs = msSince(t);

    // The number of days is taken from the two dates, since the period may have been cut to the
    // length of the set.
    std::printf("\nFLEXPER over %d days (%s to %s), all resources: %ld lines, %zu pages\n",
                to - from + 1, rt::formatPicture("D3", from).toLatin1().constData(),
                rt::formatPicture("D3", to).toLatin1().constData(), ours.lines, pages.size());
    std::printf("%-34s %10s %10s %8s\n", "ms (best of runs)", "ours", "SQLite", "ratio");
    row("data: lines read (join query)", oursMs, joinMs);
    row("data: lines read (same algorithm)", oursMs, cachedMs);
    row("pages: start to last page model", pagesMs, 0);
    row("pdf: page models painted", pdfMs, 0,
        QString("%1 KB").arg(QFileInfo(pdf).size() / 1024).toLatin1().constData());
    // For 3000 ms of pages and 2000 ms of PDF over 2500 pages the note says 2000 ms per 1,000
    // pages. The max avoids dividing by zero when there are no pages. The note's pointer is into a
    // temporary that lives until row has returned.
    row("pages + pdf", pagesMs + pdfMs, 0,
        QString("%1 ms per 1,000 pages")
            .arg((pagesMs + pdfMs) * 1000 / std::max<size_t>(1, pages.size()), 0, 'f', 0)
            .toLatin1()
            .constData());

    if (o.windows) {
        bench::closeBookingFiles(); // the report opens them as the program does
        // The windows take their period from these globals, so they get the same dates as the
        // choice used above and the figures describe the same calendar.
        Calstart = from;
        CalEnd = to;
        CalResourceChoice = "All";
        CalIncludeNotes = 0;
        const WindowFigures w = windows(QString::fromStdString(folder + "/window.pdf"));
        std::printf("\nFLEXPER through its windows (offscreen), %d pages\n", w.pages);
        row("window: start to preview", w.toPreview, 0,
            QString("%1 progress texts seen").arg(w.progressTexts).toLatin1().constData());
        row("window: Print to the file written", w.printing, 0,
            QString("%1 progress texts seen").arg(w.printTexts).toLatin1().constData());
        row("window: Cancel while reading", w.cancelReading, 0, "to the run's end");
        row("window: Cancel while printing", w.cancelPrinting, 0, "to the run's end");
    } else {
        bench::closeBookingFiles();
    }
    // Done before the delete, so that the process isn't left standing in a folder that no longer
    // exists.
    QDir::setCurrent(home);
    std::filesystem::remove_all(folder);
    return 0;
}
