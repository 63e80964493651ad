// engine_vs_sqlite: the storage engine and SQLite on the same machine in one
// run, on the DATES layout (three keys, one of them unique).
//
//   engine_vs_sqlite [--dir DIR] [--adds N] [--stream N] [--gets N] [--txns N]
//                    [--shared N] [--quick]
//
// (a) N durable single adds, each its own commit (SQLite: DELETE and WAL
//     journal, synchronous=FULL, one row per transaction)
// (b) adds in stream mode (SQLite: one transaction)
// (c) random reads by the unique key (SQLite: a point query on its index)
// (d) a full scan in key order (SQLite: ORDER BY on the index)
// (e) the file size after (b)
// (f) N durable transactions, each changing one record in each of two files
//     (SQLite: two attached databases changed in one transaction, DELETE and
//     WAL journal, synchronous=FULL)
// (g) 4 processes adding durably to one shared file at once, total adds/s
//     (SQLite: 4 processes on one database in WAL mode)
// Put --dir on the disk whose durability you mean to measure (not tmpfs).
#include "core/dict/files.h"
#include "twl/tarnwell.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point a) {
    return std::chrono::duration<double>(Clock::now() - a).count();
}

struct Options {
    std::string dir = ".";
    long adds = 20000, stream = 1000000, gets = 200000, txns = 10000, shared = 2000;
};

int g_error = 0;
void setError(void*, int code, FileBlock*) {
    g_error = code;
}

// One DATES row, numbered i: unique by (actnumber, date, time, endtime).
struct Row {
    int32_t act, date, time, end;
    char datetext[16], dayname[8];
};
Row row(long i) {
    Row r{};
    r.act = int32_t(i / 8 + 1);
    r.date = int32_t(80000 + (i * 37) % 3650);
    r.time = int32_t(2880001 + (i % 8) * 360000);
    r.end = r.time + 180000;
    std::snprintf(r.datetext, sizeof r.datetext, "Jan %02d,2027", int(i % 28 + 1));
    std::memcpy(r.dayname, "Mon ", 5);
    return r;
}

class Engine {
public:
    // `create`: a new, empty file; else the existing one is opened.
    explicit Engine(const std::string& path, bool create = true) : path_(path) {
        const vel::dict::FileInfo* fi = vel::dict::findFile("DATES");
        if (!fi) std::abort();
        fb_ = *fi->block;
        fb_.name = path_.c_str();
        fb_.nameLen = uint16_t(path_.size());
        fb_.attributes |= TWL_ATTR_CREATE;
        fb_.handle = nullptr;
        uniqueKey_ = fb_.keys[2];
        orderKey_ = fb_.keys[0];
        if (create) {
            std::filesystem::remove(path_);
            call(TWL_Create);
        }
        TwlArg mode;
        mode.i16 = 0x42;
        call(TWL_Open, &mode);
    }
    ~Engine() {
        if (fb_.handle) TARNWELL(TWL_Close, &fb_, nullptr, nullptr);
    }
    void fill(const Row& r) {
        uint8_t* p = fb_.record;
        std::memcpy(p + 0, &r.act, 4);
        std::memcpy(p + 4, &r.date, 4);
        std::memcpy(p + 8, &r.time, 4);
        std::memcpy(p + 12, &r.end, 4);
        std::memset(p + 16, ' ', 15);
        std::memcpy(p + 16, r.datetext, 11);
        std::memcpy(p + 27, r.dayname, 4);
    }
    void add(const Row& r) {
        fill(r);
        call(TWL_Add);
    }
    bool get(const Row& r) {
        fill(r);
        TwlArg k;
        k.key = uniqueKey_;
        call(TWL_GetByKey, &k, true);
        return g_error == 0;
    }
    long scan() {
        TwlArg k;
        k.key = orderKey_;
        call(TWL_SetKeyStart, &k);
        long n = 0;
        for (;;) {
            TARNWELL(TWL_Next, &fb_, nullptr, nullptr);
            if (g_error) break;
            ++n;
        }
        return n;
    }
    void op(uint16_t code) { call(code); }
    // Reads record `n`, changes its text field (no key), writes it back.
    void touch(int32_t n, long v) {
        TwlArg a;
        a.i32 = n;
        call(TWL_GetByRecordNumber, &a);
        char text[16];
        std::snprintf(text, sizeof text, "%011ld", v % 100000000000L);
        std::memcpy(fb_.record + 16, text, 11);
        call(TWL_Put);
    }

private:
    void call(uint16_t op, const TwlArg* a = nullptr, bool mayFail = false) {
        TARNWELL(op, &fb_, a, nullptr);
        if (g_error && !mayFail) {
            std::fprintf(stderr, "engine: operation %u failed with %d\n", op, g_error);
            std::exit(1);
        }
    }
    std::string path_;
    FileBlock fb_{};
    TwlKeyDesc* uniqueKey_ = nullptr;
    TwlKeyDesc* orderKey_ = nullptr;
};

class Sql {
public:
    Sql(const std::string& path, const char* journal) : path_(path) {
        std::filesystem::remove(path_);
        std::filesystem::remove(path_ + "-wal");
        std::filesystem::remove(path_ + "-shm");
        if (sqlite3_open(path_.c_str(), &db_) != SQLITE_OK) std::abort();
        exec(std::string("PRAGMA journal_mode=") + journal);
        exec("PRAGMA synchronous=FULL");
        exec("CREATE TABLE dates(actnumber INTEGER, date INTEGER, time INTEGER, endtime INTEGER, "
             "datetext TEXT, dayname TEXT)");
        exec("CREATE INDEX datetime_key ON dates(date, time, endtime)");
        exec("CREATE INDEX actnumber_key ON dates(actnumber)");
        exec("CREATE UNIQUE INDEX actdates_key ON dates(actnumber, date, time, endtime)");
        sqlite3_prepare_v2(db_, "INSERT INTO dates VALUES(?,?,?,?,?,?)", -1, &ins_, nullptr);
        sqlite3_prepare_v2(
            db_, "SELECT * FROM dates WHERE actnumber=? AND date=? AND time=? AND endtime=?", -1,
            &get_, nullptr);
        sqlite3_prepare_v2(db_, "SELECT * FROM dates ORDER BY date, time, endtime", -1, &scan_,
                           nullptr);
    }
    ~Sql() {
        sqlite3_finalize(ins_);
        sqlite3_finalize(get_);
        sqlite3_finalize(scan_);
        sqlite3_close(db_);
    }
    void busy(int ms) { sqlite3_busy_timeout(db_, ms); }
    // Opens an existing database (the shared-file processes).
    static sqlite3* openShared(const std::string& path) {
        sqlite3* db = nullptr;
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) std::abort();
        sqlite3_busy_timeout(db, 10000);
        sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        return db;
    }
    void exec(const std::string& s) {
        char* err = nullptr;
        if (sqlite3_exec(db_, s.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::fprintf(stderr, "sqlite: %s: %s\n", s.c_str(), err);
            std::exit(1);
        }
    }
    void add(const Row& r) {
        sqlite3_bind_int(ins_, 1, r.act);
        sqlite3_bind_int(ins_, 2, r.date);
        sqlite3_bind_int(ins_, 3, r.time);
        sqlite3_bind_int(ins_, 4, r.end);
        sqlite3_bind_text(ins_, 5, r.datetext, 11, SQLITE_STATIC);
        sqlite3_bind_text(ins_, 6, r.dayname, 4, SQLITE_STATIC);
        if (sqlite3_step(ins_) != SQLITE_DONE) std::abort();
        sqlite3_reset(ins_);
    }
    bool get(const Row& r) {
        sqlite3_bind_int(get_, 1, r.act);
        sqlite3_bind_int(get_, 2, r.date);
        sqlite3_bind_int(get_, 3, r.time);
        sqlite3_bind_int(get_, 4, r.end);
        const bool found = sqlite3_step(get_) == SQLITE_ROW;
        if (found) volatile_ += sqlite3_column_int(get_, 0) + sqlite3_column_bytes(get_, 4);
        sqlite3_reset(get_);
        return found;
    }
    long scan() {
        long n = 0;
        while (sqlite3_step(scan_) == SQLITE_ROW) {
            volatile_ += sqlite3_column_int(scan_, 1) + sqlite3_column_bytes(scan_, 4);
            ++n;
        }
        sqlite3_reset(scan_);
        return n;
    }
    long volatile_ = 0;

private:
    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt *ins_ = nullptr, *get_ = nullptr, *scan_ = nullptr;
};

uintmax_t sizeOf(const std::string& p) {
    std::error_code ec;
    const uintmax_t n = std::filesystem::file_size(p, ec);
    return ec ? 0 : n;
}

void line(const char* what, double engine, double sqlite, const char* unit, bool higherIsBetter) {
    const double ratio = higherIsBetter ? engine / sqlite : sqlite / engine;
    std::printf("| %-44s | %14.1f | %14.1f | %-9s | %6.2fx |\n", what, engine, sqlite, unit, ratio);
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--dir")
            o.dir = next();
        else if (a == "--adds")
            o.adds = std::atol(next());
        else if (a == "--stream")
            o.stream = std::atol(next());
        else if (a == "--gets")
            o.gets = std::atol(next());
        else if (a == "--txns")
            o.txns = std::atol(next());
        else if (a == "--shared")
            o.shared = std::atol(next());
        else if (a == "--quick")
            o.adds = 500, o.stream = 50000, o.gets = 20000, o.txns = 300, o.shared = 300;
        else {
            std::fprintf(stderr, "usage: engine_vs_sqlite [--dir DIR] [--adds N] [--stream N] "
                                 "[--gets N] [--txns N] [--shared N] [--quick]\n");
            return 2;
        }
    }
    TwlHost host{};
    host.size = sizeof host;
    host.setError = setError;
    twl_set_host(&host);
    const std::string base = o.dir + "/bench-" + std::to_string(getpid());
    std::printf(
        "engine_vs_sqlite in %s (SQLite %s): %ld durable adds, %ld streamed adds, %ld reads\n\n",
        o.dir.c_str(), sqlite3_libversion(), o.adds, o.stream, o.gets);
    std::printf("| %-44s | %14s | %14s | %-9s | %7s |\n", "measure", "engine", "SQLite", "unit",
                "ratio");
    std::printf("|%s|%s|%s|%s|%s|\n", std::string(46, '-').c_str(), std::string(16, '-').c_str(),
                std::string(16, '-').c_str(), std::string(11, '-').c_str(),
                std::string(9, '-').c_str());

    // (a) durable single adds
    double eA = 0, sDel = 0, sWal = 0;
    {
        Engine e(base + "-a.TWL");
        auto t = Clock::now();
        for (long i = 0; i < o.adds; ++i)
            e.add(row(i));
        eA = double(o.adds) / seconds(t);
    }
    for (const char* mode : {"DELETE", "WAL"}) {
        Sql s(base + "-a-" + mode + ".db", mode);
        auto t = Clock::now();
        for (long i = 0; i < o.adds; ++i)
            s.add(row(i));
        (std::strcmp(mode, "DELETE") == 0 ? sDel : sWal) = double(o.adds) / seconds(t);
    }
    line("(a) durable adds, SQLite DELETE journal", eA, sDel, "adds/s", true);
    line("(a) durable adds, SQLite WAL journal", eA, sWal, "adds/s", true);

    // (b) bulk adds
    const std::string ePath = base + "-b.TWL", sPath = base + "-b.db";
    Engine e(ePath);
    Sql s(sPath, "DELETE");
    auto t = Clock::now();
    e.op(TWL_BeginStream);
    for (long i = 0; i < o.stream; ++i)
        e.add(row(i));
    e.op(TWL_EndStream);
    const double eB = seconds(t);
    t = Clock::now();
    s.exec("BEGIN");
    for (long i = 0; i < o.stream; ++i)
        s.add(row(i));
    s.exec("COMMIT");
    const double sB = seconds(t);
    line("(b) adds in stream mode / one transaction", double(o.stream) / eB, double(o.stream) / sB,
         "adds/s", true);

    // (c) random reads by the unique key
    std::mt19937 rng(42);
    std::uniform_int_distribution<long> pick(0, o.stream - 1);
    std::vector<long> which(size_t(o.gets));
    for (long& w : which)
        w = pick(rng);
    t = Clock::now();
    long found = 0;
    for (long w : which)
        found += e.get(row(w));
    const double eC = seconds(t);
    t = Clock::now();
    long sFound = 0;
    for (long w : which)
        sFound += s.get(row(w));
    const double sC = seconds(t);
    if (found != o.gets || sFound != o.gets)
        std::fprintf(stderr, "warning: reads found %ld / %ld\n", found, sFound);
    line("(c) random reads by the unique key", double(o.gets) / eC, double(o.gets) / sC, "reads/s",
         true);

    // (d) full scan in key order
    t = Clock::now();
    const long eN = e.scan();
    const double eD = seconds(t);
    t = Clock::now();
    const long sN = s.scan();
    const double sD = seconds(t);
    if (eN != o.stream || sN != o.stream)
        std::fprintf(stderr, "warning: scans saw %ld / %ld\n", eN, sN);
    line("(d) full scan in key order", double(eN) / eD, double(sN) / sD, "rows/s", true);

    // (e) file size
    e.op(TWL_Close);
    std::printf("| %-44s | %14.1f | %14.1f | %-9s | %6.2fx |\n", "(e) file size after (b)",
                double(sizeOf(ePath)) / 1048576.0, double(sizeOf(sPath)) / 1048576.0, "MiB",
                double(sizeOf(sPath)) / double(std::max<uintmax_t>(1, sizeOf(ePath))));

    // (f) durable two-file transactions
    double eF = 0;
    {
        Engine a(base + "-fa.TWL"), b(base + "-fb.TWL");
        a.add(row(1));
        b.add(row(2));
        auto t = Clock::now();
        for (long i = 0; i < o.txns; ++i) {
            a.op(TWL_BeginTransaction);
            b.op(TWL_BeginTransaction);
            a.touch(2, i);
            b.touch(2, i);
            a.op(TWL_Commit);
        }
        eF = double(o.txns) / seconds(t);
    }
    for (const char* mode : {"DELETE", "WAL"}) {
        const std::string fa = base + "-fa-" + mode + ".db", fb = base + "-fb-" + mode + ".db";
        double rate = 0;
        {
            Sql b(fb, mode);
            b.add(row(2));
        }
        {
            Sql a(fa, mode);
            a.add(row(1));
            a.exec("ATTACH DATABASE '" + fb + "' AS b");
            a.exec(std::string("PRAGMA b.journal_mode=") + mode);
            a.exec("PRAGMA b.synchronous=FULL");
            auto t = Clock::now();
            for (long i = 0; i < o.txns; ++i) {
                const std::string v = std::to_string(i);
                a.exec("BEGIN; UPDATE main.dates SET datetext='" + v +
                       "' WHERE rowid=1; UPDATE b.dates SET datetext='" + v +
                       "' WHERE rowid=1; COMMIT");
            }
            rate = double(o.txns) / seconds(t);
        }
        line(std::strcmp(mode, "DELETE") == 0 ? "(f) two-file transactions, SQLite DELETE"
                                              : "(f) two-file transactions, SQLite WAL",
             eF, rate, "txns/s", true);
        for (const std::string& f : {fa, fb})
            for (const char* x : {"", "-wal", "-shm", "-journal"})
                std::filesystem::remove(f + x);
    }

    // (g) 4 processes adding to one shared file
    constexpr int kProcs = 4;
    auto runProcs = [&](auto body) {
        std::vector<pid_t> pids;
        auto t = Clock::now();
        for (int p = 0; p < kProcs; ++p) {
            const pid_t pid = fork();
            if (pid == 0) {
                body(p);
                std::fflush(stdout);
                _exit(0);
            }
            pids.push_back(pid);
        }
        for (pid_t pid : pids)
            waitpid(pid, nullptr, 0);
        return double(kProcs * o.shared) / seconds(t);
    };
    const std::string gE = base + "-g.TWL", gS = base + "-g.db";
    { Engine create(gE); } // made and closed: every process opens it itself
    const double eG = runProcs([&](int p) {
        Engine e(gE, false);
        for (long i = 0; i < o.shared; ++i)
            e.add(row(1000000 + p * o.shared + i));
    });
    { Sql create(gS, "WAL"); }
    const double sG = runProcs([&](int p) {
        sqlite3* db = Sql::openShared(gS);
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO dates VALUES(?,?,?,?,?,?)", -1, &ins, nullptr);
        for (long i = 0; i < o.shared; ++i) {
            const Row r = row(1000000 + p * o.shared + i);
            sqlite3_bind_int(ins, 1, r.act);
            sqlite3_bind_int(ins, 2, r.date);
            sqlite3_bind_int(ins, 3, r.time);
            sqlite3_bind_int(ins, 4, r.end);
            sqlite3_bind_text(ins, 5, r.datetext, 11, SQLITE_STATIC);
            sqlite3_bind_text(ins, 6, r.dayname, 4, SQLITE_STATIC);
            while (sqlite3_step(ins) == SQLITE_BUSY)
                sqlite3_reset(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        sqlite3_close(db);
    });
    line("(g) 4 processes adding to one file, SQLite WAL", eG, sG, "adds/s", true);
    for (const char* x : {"", "-wal", "-shm"})
        std::filesystem::remove(gS + x);
    std::filesystem::remove(gE);
    for (const char* x : {"-fa.TWL", "-fb.TWL", "/tarnwell.tcf"})
        std::filesystem::remove(base + x);

    std::printf("\nratio: how many times better the engine is (above 1: the engine wins).\n");
    for (const char* suffix : {"-a.TWL", "-a-DELETE.db", "-a-WAL.db", "-a-WAL.db-wal",
                               "-a-WAL.db-shm", "-b.TWL", "-b.db"})
        std::filesystem::remove(base + suffix);
    return 0;
}
