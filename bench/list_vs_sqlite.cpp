// list_vs_sqlite: a client list of 100,000 clients, once through the list
// machinery that every list window uses (page, view, engine file) and once as
// SQLite keyset queries of the visible rows on an index, in one run.
//
//   list_vs_sqlite [--dir DIR] [--clients N] [--rows N] [--repeat N]
//
// Actions, each timed over --repeat runs (microseconds per action):
//   open     the first page of the list
//   pagedown the next page (from wherever the last page down left the list)
//   end      the last page of the list
//   locator  the page at the first client from a letter on
// Only the visible rows are read on both sides; filling is not timed.
#include "core/dict/files.h"
#include "core/ri/ri.h"
#include "runtime/browse/fileview.h"
#include "runtime/browse/page.h"
#include "runtime/files.h"
#include "runtime/text.h"

#include <sqlite3.h>

#include <QDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace vel;
using namespace vel::dict;

// The rows figure sets both the height of the list page and the LIMIT of the SQLite queries, so
// both sides fetch the same number of clients. On Linux /dev/shm is held in memory, so a run with
// the defaults leaves disk speed out of the figures.
struct Options {
    std::string dir = "/dev/shm";
    long clients = 100000;
    int rows = 20;
    int repeat = 500;
};

// Client i's name: spread over the alphabet, unique.
std::string name(long i) {
    // One word per letter, A to Z. As 7 and 26 share no factor, any 26 clients in a row use every
    // letter once. The number stays distinct for i below 1000003, a prime. Client 1 gets word 7
    // and number 7919: "Hale 007919".
    static const char* first[] = {"Acme",  "Baker", "Cole",  "Dunn",  "Ellis", "Frost", "Grant",
                                  "Hale",  "Irwin", "Jones", "Knox",  "Lane",  "Moss",  "Nash",
                                  "Owen",  "Price", "Quinn", "Reed",  "Shaw",  "Todd",  "Upton",
                                  "Vance", "Webb",  "Xu",    "Young", "Zeller"};
    char buf[40];
    std::snprintf(buf, sizeof buf, "%s %06ld", first[(i * 7) % 26], (i * 7919) % 1000003);
    return buf;
}

// Mean wall time of one run in microseconds: the clock is read once around the whole loop, not per
// run. f gets the run's number, which the locator uses to pick its letter.
template <class F> double perAction(int repeat, F f) {
    auto t = Clock::now();
    for (int i = 0; i < repeat; ++i)
        f(i);
    return std::chrono::duration<double, std::micro>(Clock::now() - t).count() / repeat;
}

// Ends the process on any nonzero code, so main's removal of the folder is not reached; the next
// run with the same DIR clears it at its start.
void check(int rc, const char* what) {
    if (rc != 0) {
        std::fprintf(stderr, "%s failed: %d\n", what, rc);
        std::exit(1);
    }
}

// Owns the connection and the four page statements. The order is construct, fill, prepare, then
// page: a page query runs on a statement that prepare has compiled.
struct Sql {
    sqlite3* db = nullptr;
    // first and last take no parameter; after and from take a name as parameter 1.
    sqlite3_stmt *first = nullptr, *after = nullptr, *last = nullptr, *from = nullptr;
    std::string lastName; // where the last page down ended

    explicit Sql(const std::string& path) {
        // A database left here would already hold the table, and CREATE TABLE would fail.
        std::filesystem::remove(path);
        check(sqlite3_open(path.c_str(), &db), "sqlite open");
        exec("PRAGMA journal_mode=WAL");
        exec("CREATE TABLE client(name TEXT NOT NULL COLLATE NOCASE, contact TEXT, phone TEXT, "
             "fax TEXT)");
        // The index has the column's own collation, so ORDER BY name and the comparisons with a
        // bound name can walk it instead of sorting the table.
        exec("CREATE UNIQUE INDEX client_name ON client(name COLLATE NOCASE)");
    }
    ~Sql() {
        // Statements go before the connection, since sqlite3_close refuses while any is left.
        // Finalizing a null one does nothing, so this also holds if prepare never ran.
        for (auto* s : {first, after, last, from})
            sqlite3_finalize(s);
        sqlite3_close(db);
    }
    void exec(const char* sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), sql); }
    void fill(long n) {
        // One transaction for all rows; otherwise every insert would be a commit of its own.
        exec("BEGIN");
        sqlite3_stmt* ins;
        sqlite3_prepare_v2(db, "INSERT INTO client VALUES(?, '', '', '')", -1, &ins, nullptr);
        for (long i = 0; i < n; ++i) {
            std::string s = name(i);
            // SQLITE_TRANSIENT makes SQLite take its own copy, as s is gone after this pass.
            sqlite3_bind_text(ins, 1, s.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        exec("COMMIT");
    }
    // Compiles the queries once, ahead of the timing, so the actions measure only binding and
    // stepping. LIMIT can be part of the text because the page height is fixed for the run.
    void prepare(int rows) {
        std::string n = std::to_string(rows);
        sqlite3_prepare_v2(db, ("SELECT name FROM client ORDER BY name LIMIT " + n).c_str(), -1,
                           &first, nullptr);
        sqlite3_prepare_v2(
            db, ("SELECT name FROM client WHERE name > ? ORDER BY name LIMIT " + n).c_str(), -1,
            &after, nullptr);
        // The inner query takes the last n names from the end backwards, the outer one turns them
        // round: of A to E with n = 2 it picks E, D and returns D, E.
        sqlite3_prepare_v2(db,
                           ("SELECT name FROM (SELECT name FROM client ORDER BY name DESC LIMIT " +
                            n + ") ORDER BY name")
                               .c_str(),
                           -1, &last, nullptr);
        // Unlike after, this one uses >=, so a client named exactly as the bound text is on the
        // page.
        sqlite3_prepare_v2(
            db, ("SELECT name FROM client WHERE name >= ? ORDER BY name LIMIT " + n).c_str(), -1,
            &from, nullptr);
    }
    // Runs a page query and keeps the rows as a list would.
    int page(sqlite3_stmt* s, std::vector<std::string>& out) {
        out.clear();
        // The text pointer is valid only until the next step, so each name is copied into out.
        while (sqlite3_step(s) == SQLITE_ROW)
            out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        // A statement must be reset before a new name can be bound to it.
        sqlite3_reset(s);
        return static_cast<int>(out.size());
    }
};

} // namespace

int main(int argc, char** argv) {
    Options o;
    // Options come in pairs of name and value, hence the step of 2.
    for (int i = 1; i < argc; i += 2) {
        std::string a = argv[i];
        if (i + 1 >= argc ||
            (a != "--dir" && a != "--clients" && a != "--rows" && a != "--repeat")) {
            // Anything else (--help included) gets the usage instead of a run with defaults.
            std::fprintf(stderr,
                         "usage: list_vs_sqlite [--dir DIR] [--clients N] [--rows N] [--repeat N]\n"
                         "  DIR defaults to /dev/shm; N: %ld clients, %d rows a page, %d runs\n",
                         o.clients, o.rows, o.repeat);
            return a == "--help" ? 0 : 2;
        }
        if (a == "--dir")
            o.dir = argv[i + 1];
        else if (a == "--clients")
            o.clients = std::atol(argv[i + 1]);
        else if (a == "--rows")
            o.rows = std::atoi(argv[i + 1]);
        else
            o.repeat = std::atoi(argv[i + 1]);
    }
    std::string folder = o.dir + "/list_vs_sqlite";
    // Deletes everything in DIR/list_vs_sqlite, so each run starts from an empty folder.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    QDir::setCurrent(QString::fromStdString(folder));

    // ---- the engine file, filled in stream mode -----------------------------
    rt::installEngine();
    rt::Create(CLIENT);
    rt::Open(CLIENT);
    check(rt::errorCode(), "engine open");
    auto t = Clock::now();
    rt::BeginStream(CLIENT);
    for (long i = 0; i < o.clients; ++i) {
        // Empties the record buffer first, so that nothing from the previous client is carried
        // into this one.
        ri::clearBuffer(CLIENT);
        rt::assign(CLI.CLIENT, name(i));
        rt::Add(CLIENT);
        check(rt::errorCode(), "engine add");
    }
    rt::EndStream(CLIENT);
    double engineFill = std::chrono::duration<double>(Clock::now() - t).count();

    Sql sql(folder + "/clients.sqlite");
    t = Clock::now();
    sql.fill(o.clients);
    double sqlFill = std::chrono::duration<double>(Clock::now() - t).count();
    sql.prepare(o.rows);

    // ---- the list machinery ---------------------------------------------------
    auto columns = [] {
        // One clipped string per row, the same as the SQLite side keeps.
        return std::vector<std::string>{std::string(rt::clip(rt::view(CLI.CLIENT)))};
    };
    browse::FileView view(CLIENT, CLI_t::CLIENT_KEY,
                          {offsetof(CLI_t, CLIENT), sizeof CLI.CLIENT, true}, columns);
    browse::Page page(view, {o.rows});
    check(page.openView(), "view open");

    const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    struct Figure {
        const char* action;
        double list, sqlite;
    };
    std::vector<Figure> figures;
    // Taken after the view is opened, so that reads made by opening it are not counted.
    long readsBefore = view.reads();

    figures.push_back({"open", perAction(o.repeat, [&](int) { check(page.top(), "top"); }),
                       perAction(o.repeat, [&](int) {
                           std::vector<std::string> rows;
                           sql.page(sql.first, rows);
                       })});
    // Both sides go back to the first page, so that paging down starts from the same client.
    check(page.top(), "top");
    std::vector<std::string> rows;
    sql.page(sql.first, rows);
    sql.lastName = rows.back();
    figures.push_back(
        {"pagedown", perAction(o.repeat, [&](int) { check(page.pageDown(), "page down"); }),
         perAction(o.repeat, [&](int) {
             // Continues after the last name seen. With the defaults, 500 runs pass over clients
             // 21 to 10020 in name order. If a page comes back empty, lastName stays and later
             // runs repeat the query at the end.
             sqlite3_bind_text(sql.after, 1, sql.lastName.c_str(), -1, SQLITE_TRANSIENT);
             if (sql.page(sql.after, rows) > 0) sql.lastName = rows.back();
         })});
    figures.push_back({"end", perAction(o.repeat, [&](int) { check(page.bottom(), "bottom"); }),
                       perAction(o.repeat, [&](int) { sql.page(sql.last, rows); })});
    figures.push_back(
        {"locator",
         perAction(o.repeat,
                   [&](int i) { check(page.locate(std::string(1, letters[i % 26])), "locate"); }),
         perAction(o.repeat, [&](int i) {
             // Run 0 looks for A, run 25 for Z, run 26 for A again.
             std::string l(1, letters[i % 26]);
             sqlite3_bind_text(sql.from, 1, l.c_str(), -1, SQLITE_TRANSIENT);
             sql.page(sql.from, rows);
         })});
    // Four actions of repeat runs each: 2000 with the defaults.
    double readsPerAction = double(view.reads() - readsBefore) / double(4 * o.repeat);

    std::printf("list_vs_sqlite: %ld clients, %d rows a page, %d runs per action, folder %s\n",
                o.clients, o.rows, o.repeat, folder.c_str());
    std::printf("fill (not compared): engine %.2f s in stream mode, SQLite %.2f s in one "
                "transaction\n",
                engineFill, sqlFill);
    std::printf("records read by the list per action: %.1f\n", readsPerAction);
    std::printf("%-9s %14s %14s %8s\n", "action", "list (us)", "SQLite (us)", "ratio");
    for (const Figure& f : figures)
        std::printf("%-9s %14.1f %14.1f %8.2f\n", f.action, f.list, f.sqlite, f.list / f.sqlite);
    // The view is closed before the file it reads, and both before the folder is deleted.
    page.closeView();
    rt::Close(CLIENT);
    std::filesystem::remove_all(folder);
    return 0;
}
