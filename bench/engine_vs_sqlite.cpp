// engine_vs_sqlite: the storage engine and SQLite on the same machine in one
// run, on the DATES layout of the data dictionary (three keys, one unique;
// SQLite: one table with the same three indexes).
//
//   engine_vs_sqlite [--quick] [--only a,b,...] [--dir DIR] [--keep]
//                    [--adds N] [--rows N] [--gets N] [--tx N] [--procs N] [--proc-adds N]
//
// (a) N durable single adds, each its own commit (SQLite: DELETE and WAL
//     journal, synchronous=FULL, one row per transaction)
// (b) adds in stream mode (SQLite: one transaction)
// (c) random reads by the unique key DAT:ACTDATES_KEY (SQLite: a point query
//     on its unique index)
// (d) a full scan in DAT:DATETIME_KEY order (SQLite: ORDER BY on its index)
// (e) the file size after (b)
// (f) durable transactions changing one record in each of two files (SQLite:
//     two attached databases in one transaction)
// (g) processes adding concurrently to one shared file (SQLite: WAL, busy
//     timeout), each add durable
//
// Every figure is printed with what bounds it: flushes (fsync/fdatasync) and
// bytes written per operation, and the CPU share of the wall time. The files
// go to a fresh folder (under --dir, default the current directory) that is
// removed at the end: put it on the disk whose durability you mean to measure,
// never on tmpfs.
#include "core/dict/files.h"
#include "twl/tarnwell.h"

#include <sqlite3.h>

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// ---- flush counting -------------------------------------------------------
// Both engines flush through these (the engine is linked in, SQLite resolves
// them through the program), so every flush of either is counted here.
namespace {
// Counts flushes of the whole process. It is atomic because an engine may flush from any thread. A
// Meter never resets it but takes the difference of two readings, so stretches can follow one
// another without disturbing the count.
std::atomic<long> g_flushes{0};
// RTLD_NEXT asks for the next definition after this program in the load order, which is the C
// library's. A plain lookup would find the wrappers below and make them call themselves for ever.
// If nothing is found the process ends at once through _Exit, without running exit handlers.
template <class F> F realSymbol(const char* name) {
    void* p = dlsym(RTLD_NEXT, name);
    if (!p) {
        std::fprintf(stderr, "engine_vs_sqlite: no %s in the C library\n", name);
        std::_Exit(3);
    }
    return reinterpret_cast<F>(p);
}
} // namespace

// Having C linkage and the library's own name, this definition takes precedence over the C
// library's at link and load time. The real function is looked up once, on the first call. The
// count goes up before the flush is tried, so a flush that fails is counted as well.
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

namespace {

using Clock = std::chrono::steady_clock;

// ---- options ----------------------------------------------------------------

struct Options {
    std::string dir = ".";
    std::string only = "abcdefg";
    bool keep = false;
    // The counts are defaults: --quick replaces several of them, and the single options override
    // them one by one.
    long adds = 20000;     // (a)
    long rows = 1000000;   // (b) to (e)
    long gets = 200000;    // (c)
    long tx = 10000;       // (f)
    long txRows = 10000;   // (f): records in each of the two files
    long procs = 4;        // (g)
    // Divided by procs with the remainder dropped: 20000 over 4 processes gives 5000 each, while
    // 20000 over 3 gives 6666 each and 19998 in all.
    long procAdds = 20000; // (g): all processes together
    // A measure runs when its letter occurs in `only`, so the order and repetition of letters
    // given to --only make no difference.
    bool wants(char c) const { return only.find(c) != std::string::npos; }
};

// ---- measuring ---------------------------------------------------------------

struct IoCount {
    // Bytes and calls as the kernel counts them at the system call. They include writes that only
    // reach the page cache, and they leave out changes made through mapped memory.
    uint64_t wbytes = 0, wcalls = 0, rbytes = 0, rcalls = 0;
};
// Reads the name and value pairs of /proc/self/io and keeps four of them. The counters run from
// the start of the process, so only differences mean anything. If the file cannot be read all four
// stay 0, and the I/O part of the bounds shows as 0 rather than stopping the run.
IoCount ioNow() {
    IoCount c;
    std::ifstream in("/proc/self/io");
    std::string k;
    uint64_t v;
    while (in >> k >> v) {
        if (k == "wchar:")
            c.wbytes = v;
        else if (k == "syscw:")
            c.wcalls = v;
        else if (k == "rchar:")
            c.rbytes = v;
        else if (k == "syscr:")
            c.rcalls = v;
    }
    return c;
}
// User plus system time of all threads of this process. RUSAGE_SELF leaves out children, which is
// why the stations of (g) each measure themselves and send their cost to the parent.
double cpuNow() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// What one measured stretch cost: wall and CPU time, flushes, I/O.
struct Cost {
    double wall = 0, cpu = 0;
    long flushes = 0;
    IoCount io;
    long ops = 0;
    // Sums the rounds of one contender, or the stations of (g). Wall time is added too, which is
    // right for stretches that follow one another; for stations running side by side, runProcs
    // takes the parent's wall time instead.
    Cost& operator+=(const Cost& o) {
        wall += o.wall;
        cpu += o.cpu;
        flushes += o.flushes;
        io.wbytes += o.io.wbytes;
        io.wcalls += o.io.wcalls;
        io.rbytes += o.io.rbytes;
        io.rcalls += o.io.rcalls;
        ops += o.ops;
        return *this;
    }
    double perSecond() const { return wall > 0 ? double(ops) / wall : 0; }
    // "4.0 fl, 9.1 KiB w, 0 rd, cpu 12%" per operation.
    std::string bounds() const {
        char b[160];
        // At least 1, so that a stretch without operations divides by 1 and not by 0.
        const double n = double(std::max(1L, ops));
        // Reads are shown only from 0.05 calls per operation upwards, so that a handful of stray
        // reads does not clutter a row about writing. For example, 200 read calls over 20000 adds
        // are 0.01 per add and are left out.
        if (io.rcalls / n >= 0.05)
            std::snprintf(b, sizeof b, "%.2f fl, %.1f KiB w, %.2f rd/op, cpu %.0f%%",
                          double(flushes) / n, double(io.wbytes) / 1024.0 / n,
                          double(io.rcalls) / n, wall > 0 ? 100.0 * cpu / wall : 0);
        else
            std::snprintf(b, sizeof b, "%.2f fl, %.1f KiB w, cpu %.0f%%", double(flushes) / n,
                          double(io.wbytes) / 1024.0 / n, wall > 0 ? 100.0 * cpu / wall : 0);
        return b;
    }
};

// Takes a reading of clock, CPU time, flushes and I/O when it is built; stop() returns what has
// been spent since. stop() changes nothing, so it can be called more than once. A Meter must be
// built right before the work it measures, since everything the process does in between counts.
class Meter {
public:
    Meter() : t_(Clock::now()), cpu_(cpuNow()), fl_(g_flushes.load()), io_(ioNow()) {}
    Cost stop(long ops) const {
        Cost c;
        // The wall time is taken first, so that reading the other counters is not added to it at
        // this end.
        c.wall = std::chrono::duration<double>(Clock::now() - t_).count();
        c.cpu = cpuNow() - cpu_;
        c.flushes = g_flushes.load() - fl_;
        const IoCount now = ioNow();
        c.io = {now.wbytes - io_.wbytes, now.wcalls - io_.wcalls, now.rbytes - io_.rbytes,
                now.rcalls - io_.rcalls};
        c.ops = ops;
        return c;
    }

private:
    // Members are initialised in the order of their declaration, so the clock starts before the
    // other counters are read.
    Clock::time_point t_;
    double cpu_;
    long fl_;
    IoCount io_;
};

// ---- the working folder ---------------------------------------------------------

std::string g_folder;
// The process that created the folder. Forked children inherit g_folder and the exit handler, and
// this is how removeFolder tells them from the parent.
pid_t g_owner = 0;

// Runs as an exit handler. A child that ends through die() calls exit() and so gets here too;
// without the check of the process id it would delete the files under the parent and the other
// stations. The error code keeps remove_all from throwing, as an exception leaving an exit handler
// would end the process. Clearing the name makes a second call do nothing.
void removeFolder() {
    if (g_folder.empty() || getpid() != g_owner) return;
    std::error_code ec;
    fs::remove_all(g_folder, ec);
    g_folder.clear();
}

// "/dev/vda (ext4, rw,relatime)" for the mount that holds `path`.
std::string fileSystemOf(const std::string& path, std::string* type) {
    std::ifstream in("/proc/self/mounts");
    std::string dev, mnt, fstype, opts, rest, bestDev, bestType, bestOpts;
    size_t best = 0;
    // Links are resolved first, because the mount table holds real paths and a linked folder may
    // live on another disk.
    const std::string p = fs::weakly_canonical(path).string();
    // The four fields that matter are read by word; getline then drops the rest of the line so
    // that the next round starts on a new entry.
    while (in >> dev >> mnt >> fstype >> opts && std::getline(in, rest)) {
        // A mount point counts only if it ends at a path separator: /data holds /data/x but not
        // /data2/x. The root is tested apart because its name already ends in the separator.
        const bool under =
            p == mnt || mnt == "/" ||
            (p.compare(0, mnt.size(), mnt) == 0 && p.size() > mnt.size() && p[mnt.size()] == '/');
        // The longest mount point wins, as it is the nearest to the path. With equal length the
        // later entry wins: a file system mounted over another on the same folder is listed after
        // it and hides it.
        if (under && mnt.size() >= best) {
            best = mnt.size();
            bestDev = dev;
            bestType = fstype;
            bestOpts = opts;
        }
    }
    *type = bestType;
    return bestDev + " (" + bestType + ", " + bestOpts + ")";
}

// Takes the first "model name" line and skips the colon and the blank after it. Some architectures
// have no such line in /proc/cpuinfo, hence the fallback text.
std::string cpuModel() {
    std::ifstream in("/proc/cpuinfo");
    std::string l;
    while (std::getline(in, l))
        if (l.rfind("model name", 0) == 0) return l.substr(l.find(':') + 2);
    return "unknown CPU";
}

// ---- the rows --------------------------------------------------------------------

// Occurrence i of a booking: eight occurrences per booking number, dates spread
// over ten years, so DAT:ACTDATES_KEY grows at its end (as bookings are added)
// while DAT:DATETIME_KEY takes entries all over.
struct Row {
    // Both texts have room for their terminating zero: 11 characters plus 1 in datetext, 4 plus 1
    // in dayname.
    int32_t act, date, time, end;
    char datetext[12], dayname[5];
};
// A pure function of i, so both sides get identical data and any row can be rebuilt later to look
// it up. For i = 9 it gives act 2, date 80000 + 333 = 80333, time 2880001 + 360000 = 3240001, end
// 3420001, "Feb 02,2020" and "Mon ".
Row row(long i) {
    static const char* kDays[] = {"Sun ", "Mon ", "Tue ", "Wed ", "Thu ", "Fri ", "Sat "};
    static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    Row r{};
    // The booking number and i % 8, which goes into the time, together identify i, so the unique
    // key never meets a duplicate.
    r.act = int32_t(i / 8 + 1);
    // 37 and 3650 have no common factor, so 3650 rows in a row take every date from 80000 to 83649
    // once. Rows 14600 apart agree in date, time and end (rows 0 and 14600, for example), so the
    // key that starts with the date has to allow duplicates.
    r.date = int32_t(80000 + (i * 37) % 3650);
    r.time = int32_t(2880001 + (i % 8) * 360000);
    r.end = r.time + 180000;
    // Unsigned, so that the compiler sees the day's two digits and the year's four.
    const unsigned days = unsigned(r.date - 80000);
    std::snprintf(r.datetext, sizeof r.datetext, "%s %02u,%04u", kMonths[(r.date / 30) % 12],
                  unsigned(r.date) % 28u + 1u, 2020u + days / 365u % 10u);
    std::memcpy(r.dayname, kDays[r.date % 7], 5);
    return r;
}

// Leaves through exit(), so the exit handler still removes the folder, but local objects are not
// destroyed: open files and databases are not closed in an orderly way first.
[[noreturn]] void die(const char* who, const std::string& what) {
    std::fprintf(stderr, "engine_vs_sqlite: %s: %s\n", who, what.c_str());
    std::exit(1);
}

// ---- the engine side: a DATES file of its own ----------------------------------

class Engine {
public:
    // Creates the file at `path` (create = true) or opens it, read/write deny none.
    Engine(const std::string& path, bool create) : path_(path) {
        // Starts from the dictionary's description of DATES and replaces what must belong to this
        // object: keys, name, record buffer and handle. Two Engines, as in (f), therefore share no
        // state through the dictionary.
        fb_ = vel::dict::DATES;
        for (int i = 0; i < 3; ++i) {
            // The descriptors are copied in dictionary order. kOrder and kUnique are positions in
            // that order and must change with it.
            keys_[i] = *vel::dict::DATES.keys[i];
            keys_[i].engineRef = nullptr;
            keyPtrs_[i] = &keys_[i];
        }
        // The block points into path_, keys_ and rec_ of this same object. This is why the class
        // cannot be copied: a copy's block would still point at the members of the first one. For
        // the same reason path_ must not change while the block is in use.
        fb_.name = path_.c_str();
        fb_.nameLen = uint16_t(path_.size());
        fb_.keys = keyPtrs_;
        fb_.memoCount = 0;
        fb_.memos = nullptr;
        fb_.record = rec_.bytes();
        fb_.handle = nullptr;
        if (create) must(TWL_Create);
        TwlArg mode;
        mode.i16 = TWL_MODE_APP;
        must(TWL_Open, &mode);
    }
    ~Engine() { close(); }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The handle decides what is left to do: the close is followed by the FREEFILE command only if
    // the handle is still set. With a cleared handle the call does nothing, so (e) can close early
    // and leave the destructor to call it again. Errors are not reported here.
    void close() {
        if (fb_.handle) TARNWELL(TWL_Close, &fb_, nullptr, nullptr);
        if (fb_.handle) {
            // The argument only points at the characters, so the string must live until the call
            // has returned.
            const std::string cmd = "FREEFILE";
            TwlArg a;
            a.text = {cmd.data(), uint32_t(cmd.size())};
            TARNWELL(TWL_Send, &fb_, &a, nullptr);
        }
    }
    // Sets every field of the record buffer, including the parts of the unique key, so that
    // nothing of the previous record remains. The two texts are copied in the size of the record's
    // own fields, which must not exceed the 12 and 5 bytes that Row provides.
    void fill(const Row& r) {
        rec_.ACTNUMBER = r.act;
        rec_.DATE = r.date;
        rec_.TIME = r.time;
        rec_.ENDTIME = r.end;
        std::memcpy(rec_.DATETEXT, r.datetext, sizeof rec_.DATETEXT);
        std::memcpy(rec_.DAYNAME, r.dayname, sizeof rec_.DAYNAME);
    }
    int add(const Row& r) {
        fill(r);
        return call(TWL_Add);
    }
    // The key to look up is taken from the record buffer, so fill() has to come first.
    bool get(const Row& r) {
        fill(r);
        TwlArg k;
        k.key = &keys_[kUnique];
        return call(TWL_GetByKey, &k) == 0 && rec_.DATE() == r.date;
    }
    // The record with r's unique key, its day name changed (0 or the error).
    int change(const Row& r, const char* dayname) {
        fill(r);
        TwlArg k;
        k.key = &keys_[kUnique];
        // The fetch comes before the new day name is set, because both use the same record buffer
        // and the name must go into the record as it was found. Put then writes the record just
        // fetched, so nothing may move the file's position between the two calls.
        if (int e = call(TWL_GetByKey, &k)) return e;
        std::memcpy(rec_.DAYNAME, dayname, sizeof rec_.DAYNAME);
        return call(TWL_Put);
    }
    // Walks the file in the order of key kOrder and returns the number of records. Any error ends
    // the loop, the normal end as well as a failure, so the caller must compare the count with
    // what it expects.
    long scan(long* checksum) {
        TwlArg k;
        k.key = &keys_[kOrder];
        must(TWL_SetKeyStart, &k);
        long n = 0;
        int32_t last = 0;
        for (;;) {
            if (call(TWL_Next)) break;
            // Only the date is compared. Equal dates are normal, as the years of dates repeat
            // every 3650 rows, so only a step backwards is an error.
            if (rec_.DATE() < last) die("engine", "scan out of DAT:DATETIME_KEY order");
            last = rec_.DATE();
            *checksum += last + rec_.DATETEXT[0];
            ++n;
        }
        return n;
    }
    // Here and in keyEntries the result is the call's own return value, not the error code that
    // call() gives.
    long count() { return TARNWELL(TWL_RecordCount, &fb_, nullptr, nullptr); }
    long keyEntries(int key) {
        TwlArg k;
        k.key = &keys_[key];
        return TARNWELL(TWL_KeyEntryCount, &fb_, &k, nullptr);
    }
    // The error is fetched straight after the operation, before another one can replace it. 0
    // means success, which lets callers write `if (int e = call(...))`.
    int call(uint16_t op, const TwlArg* a = nullptr) {
        TARNWELL(op, &fb_, a, nullptr);
        return twl_last_error();
    }
    // For steps without which the figures would mean nothing: any error ends the benchmark, naming
    // the operation and the file.
    void must(uint16_t op, const TwlArg* a = nullptr) {
        if (int e = call(op, a))
            die("engine", "operation " + std::to_string(op) + " on " + path_ +
                              " failed with error " + std::to_string(e));
    }
    const std::string& path() const { return path_; }
    static constexpr int kOrder = 0;  // DAT:DATETIME_KEY
    static constexpr int kUnique = 2; // DAT:ACTDATES_KEY

private:
    std::string path_;
    vel::dict::DATES_Record rec_;
    TwlKeyDesc keys_[3]{};
    TwlKeyDesc* keyPtrs_[3]{};
    FileBlock fb_{};
};

// ---- the SQLite side ------------------------------------------------------------

class Sql {
public:
    // Creates the database (create = true) or opens it; journal "DELETE" or "WAL".
    Sql(const std::string& path, const char* journal, bool create) : path_(path) {
        if (sqlite3_open(path_.c_str(), &db_) != SQLITE_OK) die("sqlite", "cannot open " + path_);
        // Set before anything that needs a lock. In (g) several processes open the same database
        // at once, and from here on each waits up to 60 seconds for a lock instead of failing at
        // once.
        exec("PRAGMA busy_timeout=60000");
        exec(std::string("PRAGMA journal_mode=") + journal);
        // Holds for this connection only and is not stored in the file, so every connection has to
        // set it, also when it opens an existing database.
        exec("PRAGMA synchronous=FULL");
        if (create) {
            exec("CREATE TABLE dates(actnumber INTEGER, date INTEGER, time INTEGER, "
                 "endtime INTEGER, datetext TEXT, dayname TEXT)");
            // Not unique, since rows 14600 apart have equal values in all three columns.
            exec("CREATE INDEX datetime_key ON dates(date, time, endtime)");
            exec("CREATE INDEX actnumber_key ON dates(actnumber)");
            exec("CREATE UNIQUE INDEX actdates_key ON dates(actnumber, date, time, endtime)");
        }
        // The statements are prepared once and reused, so parsing is not part of any measured
        // loop. This must come after the tables exist, as preparing against a missing table fails.
        ins_ = prepare("INSERT INTO dates VALUES(?,?,?,?,?,?)");
        get_ = prepare("SELECT * FROM dates WHERE actnumber=? AND date=? AND time=? AND endtime=?");
        scan_ = prepare("SELECT * FROM dates ORDER BY date, time, endtime");
    }
    ~Sql() {
        // Statements must be finalized before the close, otherwise sqlite3_close refuses and
        // leaves the connection open. Slots never prepared are null, which sqlite3_finalize
        // accepts.
        for (sqlite3_stmt* s : {ins_, get_, scan_, upd_[0], upd_[1]})
            sqlite3_finalize(s);
        sqlite3_close(db_);
    }
    Sql(const Sql&) = delete;
    Sql& operator=(const Sql&) = delete;

    sqlite3_stmt* prepare(const std::string& q) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, q.c_str(), -1, &s, nullptr) != SQLITE_OK)
            die("sqlite", q + ": " + sqlite3_errmsg(db_));
        return s;
    }
    void exec(const std::string& s) {
        char* err = nullptr;
        if (sqlite3_exec(db_, s.c_str(), nullptr, nullptr, &err) != SQLITE_OK)
            die("sqlite", s + ": " + (err ? err : "?"));
    }
    // The plan SQLite chooses for the scan (to show it walks the index).
    std::string scanPlan() {
        sqlite3_stmt* s = prepare("EXPLAIN QUERY PLAN SELECT * FROM dates ORDER BY date, time, "
                                  "endtime");
        std::string plan;
        // Column 3 of each plan row is its readable text; several rows are joined with semicolons.
        while (sqlite3_step(s) == SQLITE_ROW)
            plan += (plan.empty() ? "" : "; ") +
                    std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 3)));
        sqlite3_finalize(s);
        return plan;
    }
    // Binds the four key values from parameter `at` on, counted from 1: at 1 for the insert and
    // the point query, at 2 for the update, whose first parameter is the new day name.
    static void bindKey(sqlite3_stmt* s, int at, const Row& r) {
        sqlite3_bind_int(s, at, r.act);
        sqlite3_bind_int(s, at + 1, r.date);
        sqlite3_bind_int(s, at + 2, r.time);
        sqlite3_bind_int(s, at + 3, r.end);
    }
    int add(const Row& r) {
        bindKey(ins_, 1, r);
        // The length leaves out the terminating zero. SQLITE_STATIC makes SQLite keep the pointer
        // without copying, which holds because the row outlives the step below.
        sqlite3_bind_text(ins_, 5, r.datetext, 11, SQLITE_STATIC);
        sqlite3_bind_text(ins_, 6, r.dayname, 4, SQLITE_STATIC);
        const int rc = sqlite3_step(ins_);
        // The reset makes the statement ready for the next binding. Outside a transaction each
        // insert commits by itself within the step, which is what (a) and (g) measure.
        sqlite3_reset(ins_);
        return rc == SQLITE_DONE ? 0 : rc;
    }
    bool get(const Row& r) {
        bindKey(get_, 1, r);
        const bool found =
            sqlite3_step(get_) == SQLITE_ROW && sqlite3_column_int(get_, 1) == r.date;
        // Touches a column outside the key, so that the read delivers data and not merely the fact
        // that the row exists. The sum is kept in a member for this purpose only.
        if (found) sink_ += sqlite3_column_bytes(get_, 4);
        // Outside a transaction the reset also ends the read and gives up its shared lock; a
        // statement left on a row would keep it.
        sqlite3_reset(get_);
        return found;
    }
    // Prepares the update of (f) in schema `db` ("main" or "b").
    void prepareChange(int slot, const std::string& db) {
        // For schema "b" the second database must already be attached, or the prepare fails. Slot
        // 0 is used for "main" and slot 1 for "b".
        upd_[slot] = prepare("UPDATE " + db +
                             ".dates SET dayname=? WHERE actnumber=? AND date=? "
                             "AND time=? AND endtime=?");
    }
    int change(int slot, const Row& r, const char* dayname) {
        sqlite3_bind_text(upd_[slot], 1, dayname, 4, SQLITE_STATIC);
        bindKey(upd_[slot], 2, r);
        const int rc = sqlite3_step(upd_[slot]);
        sqlite3_reset(upd_[slot]);
        // An update that matches no row also ends with SQLITE_DONE, so the number of changed rows
        // is checked too. In that case the result is SQLITE_DONE itself, which is 101 and so still
        // counts as a failure for the caller.
        return rc == SQLITE_DONE && sqlite3_changes(db_) == 1 ? 0 : rc;
    }
    // Builds the same sum as the engine's scan: the date plus the first character of the date
    // text, 80000 + 'M' (77) = 80077 for row 0. Equal sums show that both sides really read the
    // same rows, and reading the text keeps the work comparable.
    long scan(long* checksum) {
        long n = 0;
        int last = 0;
        while (sqlite3_step(scan_) == SQLITE_ROW) {
            const int d = sqlite3_column_int(scan_, 1);
            if (d < last) die("sqlite", "scan out of order");
            last = d;
            *checksum += d + sqlite3_column_text(scan_, 4)[0];
            ++n;
        }
        sqlite3_reset(scan_);
        return n;
    }
    long count() {
        sqlite3_stmt* s = prepare("SELECT count(*) FROM dates");
        const long n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
        sqlite3_finalize(s);
        return n;
    }

private:
    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt *ins_ = nullptr, *get_ = nullptr, *scan_ = nullptr;
    sqlite3_stmt* upd_[2] = {nullptr, nullptr};
    long sink_ = 0;
};

// Gives 0 when the size cannot be read, and no exception.
uintmax_t sizeOf(const std::string& p) {
    std::error_code ec;
    const uintmax_t n = fs::file_size(p, ec);
    return ec ? 0 : n;
}

// ---- the table ------------------------------------------------------------------

struct Result {
    std::string what, unit, goal;
    // The ratio is always arranged so that more than 1 is in our favour. For rates it is ours /
    // theirs, for the file size theirs / ours.
    double ours = 0, theirs = 0, ratio = 0, need = 0; // need: the goal's ratio, 0 = none
    std::string oursBound, theirsBound, note;
    bool measured = true;
};
std::vector<Result> g_results;

std::string fmtNum(double v) {
    char b[32];
    if (v >= 100)
        std::snprintf(b, sizeof b, "%.0f", v);
    else
        std::snprintf(b, sizeof b, "%.2f", v);
    return b;
}

// Prints the row at once, so that a long run shows its progress, and keeps it for printTable. The
// flush also matters for (g): a forked child inherits unwritten output and could write it a second
// time.
void report(Result r) {
    if (r.measured)
        std::printf("  %-40s ours %10s  SQLite %10s %-8s ratio %5.2fx  %s\n", r.what.c_str(),
                    fmtNum(r.ours).c_str(), fmtNum(r.theirs).c_str(), r.unit.c_str(), r.ratio,
                    r.need == 0         ? ""
                    : r.ratio >= r.need ? "goal met"
                                        : "GOAL MISSED");
    else
        std::printf("  %-40s not measured: %s\n", r.what.c_str(), r.note.c_str());
    std::fflush(stdout);
    g_results.push_back(std::move(r));
}

// Higher is better for both (per second); ratio = ours / theirs.
Result rate(const std::string& what, const Cost& ours, const Cost& theirs, const char* unit,
            double need, const std::string& goal) {
    Result r;
    r.what = what;
    r.unit = unit;
    r.ours = ours.perSecond();
    r.theirs = theirs.perSecond();
    // A rate of 0 on the SQLite side gives ratio 0 instead of a division by zero.
    r.ratio = r.theirs > 0 ? r.ours / r.theirs : 0;
    r.need = need;
    r.goal = goal;
    r.oursBound = ours.bounds();
    r.theirsBound = theirs.bounds();
    return r;
}

void printTable() {
    std::printf("\n| row | ours | SQLite | unit | ratio (>1: ours better) | goal | "
                "what bounds ours (per op) | what bounds SQLite (per op) |\n");
    std::printf("|---|---:|---:|---|---:|---|---|---|\n");
    for (const Result& r : g_results) {
        if (!r.measured) {
            // A row without a figure of ours still shows SQLite's rate, if there is one, next to
            // the reason why ours is absent.
            std::printf("| %s | - | %s | %s | - | %s | not measured: %s | %s |\n", r.what.c_str(),
                        r.theirs > 0 ? fmtNum(r.theirs).c_str() : "-", r.unit.c_str(),
                        r.goal.c_str(), r.note.c_str(), r.theirsBound.c_str());
            continue;
        }
        std::printf("| %s | %s | %s | %s | %.2fx | %s%s | %s | %s |\n", r.what.c_str(),
                    fmtNum(r.ours).c_str(), fmtNum(r.theirs).c_str(), r.unit.c_str(), r.ratio,
                    r.goal.c_str(),
                    r.need == 0         ? ""
                    : r.ratio >= r.need ? " (met)"
                                        : " (MISSED)",
                    r.oursBound.c_str(), r.theirsBound.c_str());
    }
    std::printf("\nfl = flushes (fsync + fdatasync), KiB w = bytes handed to write calls, "
                "rd = read calls, cpu = CPU time / wall time.\n");
}

// ---- the measures ----------------------------------------------------------------

// Durable figures depend on the disk's flush latency, which other work on the
// machine moves about: the contenders take turns in rounds, so that a slow
// stretch of the disk hits each of them alike.
constexpr long kRounds = 10;
// The end of round r, not included. Computing it from the total spreads the remainder: 25
// operations end at 2, 5, 7, 10 and so on up to exactly 25. With fewer than 10 operations some
// rounds are empty.
long roundEnd(long total, long r) {
    return total * (r + 1) / kRounds;
}

void measureA(const Options& o, const std::string& dir) {
    Cost ours, del, wal;
    Engine e(dir + "/a.TWL", true);
    Sql sd(dir + "/a-DELETE.db", "DELETE", true), sw(dir + "/a-WAL.db", "WAL", true);
    // The step sets `from` to the end of the round just done and only then raises r, so the rounds
    // join without gap or overlap.
    for (long r = 0, from = 0; r < kRounds; from = roundEnd(o.adds, r++)) {
        const long to = roundEnd(o.adds, r);
        // Each contender gets its own Meter in each round and adds the same rows, so the counters
        // of one never include the work of another.
        Meter m;
        for (long i = from; i < to; ++i)
            if (int err = e.add(row(i))) die("engine", "add failed with " + std::to_string(err));
        ours += m.stop(to - from);
        for (auto [s, c] : {std::pair{&sd, &del}, std::pair{&sw, &wal}}) {
            Meter n;
            for (long i = from; i < to; ++i)
                if (s->add(row(i))) die("sqlite", "insert failed");
            *c += n.stop(to - from);
        }
    }
    report(rate("(a) durable adds vs SQLite DELETE", ours, del, "adds/s", 1.5, ">=1.5x"));
    report(rate("(a) durable adds vs SQLite WAL", ours, wal, "adds/s", 0, "-"));
}

void measureBtoE(const Options& o, const std::string& dir) {
    const std::string ePath = dir + "/b.TWL", sPath = dir + "/b.db";
    Engine e(ePath, true);
    Sql s(sPath, "DELETE", true);
    // Measures (c) to (e) need the loaded file, so the load runs for each of them, but its figures
    // are reported only when (b) is wanted.
    if (o.wants('b') || o.wants('c') || o.wants('d') || o.wants('e')) {
        Meter m;
        e.must(TWL_BeginStream);
        for (long i = 0; i < o.rows; ++i)
            if (int err = e.add(row(i))) die("engine", "add failed with " + std::to_string(err));
        // Ending the stream lies inside the measured stretch, as SQLite's COMMIT does below, so
        // both sides pay for bringing their last data to the file.
        e.must(TWL_EndStream);
        const Cost ours = m.stop(o.rows);
        Meter n;
        s.exec("BEGIN");
        for (long i = 0; i < o.rows; ++i)
            if (s.add(row(i))) die("sqlite", "insert failed");
        s.exec("COMMIT");
        const Cost theirs = n.stop(o.rows);
        if (o.wants('b'))
            report(rate("(b) adds in stream mode / one transaction", ours, theirs, "adds/s", 2,
                        ">=2x"));
    }
    if (o.wants('c')) {
        // A fixed seed makes each run read the same rows. The list is drawn before the clock
        // starts, so both sides read in the same order and the random generator is not measured.
        // Rows may occur more than once.
        std::mt19937 rng(42);
        std::uniform_int_distribution<long> pick(0, o.rows - 1);
        std::vector<long> which(size_t(o.gets));
        for (long& w : which)
            w = pick(rng);
        long found = 0, sFound = 0;
        Meter m;
        for (long w : which)
            found += e.get(row(w));
        const Cost ours = m.stop(o.gets);
        Meter n;
        for (long w : which)
            sFound += s.get(row(w));
        const Cost theirs = n.stop(o.gets);
        // A rate built on failed lookups would be worthless, so a single miss on either side ends
        // the run.
        if (found != o.gets || sFound != o.gets)
            die("(c)", "reads found " + std::to_string(found) + " / " + std::to_string(sFound) +
                           " of " + std::to_string(o.gets));
        report(rate("(c) random reads by the unique key", ours, theirs, "reads/s", 2, ">=2x"));
    }
    if (o.wants('d')) {
        long eSum = 0, sSum = 0;
        Meter m;
        const long eN = e.scan(&eSum);
        const Cost ours = m.stop(eN);
        Meter n;
        const long sN = s.scan(&sSum);
        const Cost theirs = n.stop(sN);
        // The counts catch a scan that stopped early, which the engine's scan does not report
        // itself; the sums catch wrong contents.
        if (eN != o.rows || sN != o.rows || eSum != sSum)
            die("(d)", "scans saw " + std::to_string(eN) + " / " + std::to_string(sN) + " rows");
        Result r = rate("(d) full scan in key order", ours, theirs, "rows/s", 2, ">=2x");
        r.theirsBound += "; plan: " + s.scanPlan();
        report(r);
    }
    if (o.wants('e')) {
        // From here on the engine's file is closed, so a measure that still needs it has to be
        // placed before this one.
        e.close(); // the last close cuts the file to its committed end
        Result r;
        r.what = "(e) file size after (b)";
        r.unit = "MiB";
        r.ours = double(sizeOf(ePath)) / 1048576.0;
        r.theirs = double(sizeOf(sPath)) / 1048576.0;
        // Turned round against the other rows, because smaller is better here: 100 MiB for SQLite
        // and 50 MiB for ours give 2.00x.
        r.ratio = r.ours > 0 ? r.theirs / r.ours : 0;
        r.need = 1;
        r.goal = "no larger";
        char b[96];
        std::snprintf(b, sizeof b, "%.1f bytes/row (31-byte record, 3 keys)",
                      double(sizeOf(ePath)) / double(o.rows));
        r.oursBound = b;
        std::snprintf(b, sizeof b, "%.1f bytes/row (rowid table, 3 indexes)",
                      double(sizeOf(sPath)) / double(o.rows));
        r.theirsBound = b;
        report(r);
    }
}

const char* kDayNames[] = {"Mon ", "Tue "};

// One SQLite side of (f): two databases, the second attached to the first.
std::unique_ptr<Sql> twoDatabases(const std::string& dir, const char* mode, long n) {
    const std::string p1 = dir + "/f1-" + mode + ".db", p2 = dir + "/f2-" + mode + ".db";
    // The second database comes first: its connection is closed at the end of its round, and the
    // next round opens the first database and attaches the finished second one to it. Only that
    // connection is returned, and the caller owns it.
    for (const std::string& p : {p2, p1}) {
        auto s = std::make_unique<Sql>(p, mode, true);
        s->exec("BEGIN");
        for (long i = 0; i < n; ++i)
            if (s->add(row(i))) die("sqlite", "insert failed");
        s->exec("COMMIT");
        if (p != p1) continue;
        // ATTACH is not allowed within a transaction, so it follows the COMMIT. Journal mode and
        // synchronous are then set for the attached schema by name, and the updates are prepared
        // last because they name schema b.
        s->exec("ATTACH DATABASE '" + p2 + "' AS b");
        s->exec(std::string("PRAGMA b.journal_mode=") + mode);
        s->exec("PRAGMA b.synchronous=FULL");
        s->prepareChange(0, "main");
        s->prepareChange(1, "b");
        return s;
    }
    return nullptr;
}

void measureF(const Options& o, const std::string& dir) {
    const long n = o.txRows;
    std::mt19937 rng(7);
    std::uniform_int_distribution<long> pick(0, n - 1);
    std::vector<long> which(size_t(o.tx));
    for (long& w : which)
        w = pick(rng);

    Result ours;
    Cost oursCost, delCost, walCost;
    Engine a(dir + "/f1.TWL", true), b(dir + "/f2.TWL", true);
    for (Engine* e : {&a, &b}) {
        e->must(TWL_BeginStream);
        for (long i = 0; i < n; ++i)
            if (int err = e->add(row(i))) die("engine", "add failed with " + std::to_string(err));
        e->must(TWL_EndStream);
    }
    // A trial transaction, rolled back at once. If it cannot even begin, our side is marked as not
    // measured and the SQLite figures are still taken.
    if (int err = a.call(TWL_BeginTransaction)) {
        ours.measured = false;
        ours.note = "BeginTransaction fails with " + std::to_string(err) +
                    (err == TWL_EUNSUPPORTED ? " (transactions not in the engine yet)" : "");
    } else {
        a.call(TWL_Rollback);
    }
    auto del = twoDatabases(dir, "DELETE", n), wal = twoDatabases(dir, "WAL", n);
    for (long r = 0, from = 0; r < kRounds; from = roundEnd(o.tx, r++)) {
        const long to = roundEnd(o.tx, r);
        // After a failure our side sits out the remaining rounds; oursCost is then not used in any
        // row.
        if (ours.measured) {
            Meter m;
            for (long t = from; t < to && ours.measured; ++t) {
                const Row w = row(which[size_t(t)]);
                const char* day = kDayNames[t % 2];
                // Each step runs only if all before it succeeded, so err holds the first error.
                // Both files begin the transaction, both changes follow, and a single Commit is
                // given, through the first file.
                int err = a.call(TWL_BeginTransaction);
                if (!err) err = b.call(TWL_BeginTransaction);
                if (!err) err = a.change(w, day);
                if (!err) err = b.change(w, day);
                if (!err) err = a.call(TWL_Commit);
                if (err) {
                    ours.measured = false;
                    ours.note =
                        "transaction " + std::to_string(t) + " failed with " + std::to_string(err);
                }
            }
            oursCost += m.stop(to - from);
        }
        for (auto [s, c] : {std::pair{del.get(), &delCost}, std::pair{wal.get(), &walCost}}) {
            Meter m;
            for (long t = from; t < to; ++t) {
                const Row w = row(which[size_t(t)]);
                const char* day = kDayNames[t % 2];
                s->exec("BEGIN");
                // The same records and day names as on our side. change() returns non-zero also
                // when no row was hit, so a silent miss cannot make SQLite look faster.
                if (s->change(0, w, day) || s->change(1, w, day)) die("sqlite", "update failed");
                s->exec("COMMIT");
            }
            *c += m.stop(to - from);
        }
    }
    for (const char* mode : {"DELETE", "WAL"}) {
        const bool isDel = std::strcmp(mode, "DELETE") == 0;
        const Cost& theirs = isDel ? delCost : walCost;
        Result r;
        if (ours.measured) {
            r = rate(std::string("(f) 2-file transactions vs SQLite ") + mode, oursCost, theirs,
                     "tx/s", isDel ? 1.5 : 0, isDel ? ">=1.5x" : "-");
        } else {
            // Copies the reason for the missing figure and fills in the SQLite side, so the table
            // still has a row for each journal mode.
            r = ours;
            r.what = std::string("(f) 2-file transactions vs SQLite ") + mode;
            r.unit = "tx/s";
            r.goal = isDel ? ">=1.5x" : "-";
            r.theirs = theirs.perSecond();
            r.theirsBound = theirs.bounds();
        }
        if (!isDel) r.theirsBound += "; WAL: atomic per file only";
        report(r);
    }
}

// (g): `procs` children each add their share of rows, each add its own commit.
// Returns the cost (ops = adds done) and a note when something went wrong.
// A child whose add failed exits with this plus the add's error code.
constexpr int kAddFailed = 100;

// Three pipes steer the run. Each child reports through `ready` once its file is open, waits for
// one byte from `go`, and sends its Cost through `costs` when done. So all stations start
// together, and the time for forking and opening is not measured. `open` returns an owning
// pointer, and `add` returns 0 or an error code.
template <class Open, class Add>
Cost runProcs(const Options& o, Open open, Add add, std::string* note) {
    int go[2], ready[2], costs[2];
    if (pipe(go) != 0 || pipe(ready) != 0 || pipe(costs) != 0) die("(g)", "pipe");
    std::vector<pid_t> kids;
    const long each = o.procAdds / o.procs;
    for (long c = 0; c < o.procs; ++c) {
        const pid_t pid = fork();
        if (pid < 0) die("(g)", "fork");
        if (pid == 0) {
            alarm(600); // a hung station must not hang the benchmark
            close(go[1]);
            close(ready[0]);
            close(costs[0]);
            // Neither an SQLite connection nor its file locks may be carried across a fork, so
            // nothing is opened before it.
            auto db = open(); // the child opens the file itself
            char x = 1;
            if (write(ready[1], &x, 1) != 1) _exit(4);
            if (read(go[0], &x, 1) != 1) _exit(4);
            int failed = 0; // the first add's error
            Meter m;
            // Child c takes rows c, c + procs, c + 2 * procs and so on. With 4 processes child 1
            // adds rows 1, 5, 9: no row is added twice, and together they fill 0 to each * procs -
            // 1. After an error the child goes on adding, but only the first error is kept.
            for (long i = 0; i < each; ++i)
                if (int e = add(*db, row(c + i * o.procs)); e != 0 && !failed) failed = e;
            // Closing belongs to the measured stretch, so flushes made by the close are counted.
            // It has to be done by hand, as _exit below runs no destructors.
            db.reset();
            // What this station spent, for the parent's bounds column.
            const Cost mine = m.stop(each);
            if (write(costs[1], &mine, sizeof mine) != sizeof mine) _exit(4);
            // _exit and not exit: the child must not run the parent's exit handlers or write out
            // its inherited output buffers.
            _exit(failed ? kAddFailed + std::min(failed, 255 - kAddFailed) : 0);
        }
        kids.push_back(pid);
    }
    // The parent gives up the ends that only children use. The loop that reads the costs depends
    // on it: as long as the parent held a writing end itself, the pipe would never report its end
    // and the read would block.
    close(go[0]);
    close(ready[1]);
    close(costs[1]);
    for (size_t k = 0; k < kids.size(); ++k) {
        char x;
        // Ends early if the pipe closes, which happens when no child is left that could report.
        if (read(ready[0], &x, 1) != 1) break;
    }
    // Starts once the stations are ready and stops after the last one has been waited for, so the
    // wall time is that of the slowest station, including its close.
    Meter m;
    for (size_t k = 0; k < kids.size(); ++k) {
        char x = 1;
        if (write(go[1], &x, 1) != 1) die("(g)", "start");
    }
    for (pid_t pid : kids) {
        int st = 0;
        waitpid(pid, &st, 0);
        if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) {
            const int x = WIFEXITED(st) ? WEXITSTATUS(st) : 0;
            *note += (note->empty() ? "" : ", ") +
                     (!WIFEXITED(st)   ? "a process died of signal " + std::to_string(WTERMSIG(st))
                      : x > kAddFailed ? "an add of a process failed with error " +
                                             std::to_string(x - kAddFailed)
                                       : "a process exited with " + std::to_string(x));
        }
    }
    Cost all = m.stop(each * o.procs);
    Cost kid;
    Cost sum;
    // All children have ended by now, so the pipe holds the complete costs and then its end. A
    // Cost is far smaller than the size up to which pipe writes are atomic, so those of different
    // children do not mix.
    while (read(costs[0], &kid, sizeof kid) == sizeof kid)
        sum += kid;
    close(go[1]);
    close(ready[0]);
    close(costs[0]);
    // Flushes, bytes and CPU of all stations; the wall time is the parent's.
    all.flushes = sum.flushes;
    all.io = sum.io;
    // With several stations the CPU time can exceed the wall time, so the share shown may be above
    // 100%.
    all.cpu = sum.cpu;
    return all;
}

void measureG(const Options& o, const std::string& dir) {
    // What the stations really add, after the division has dropped its remainder. The counts below
    // are compared with this and not with procAdds.
    const long total = (o.procAdds / o.procs) * o.procs;
    const std::string ePath = dir + "/g.TWL", sPath = dir + "/g.db";
    { Engine e(ePath, true); }
    std::string eNote;
    Cost ours = runProcs(
        o, [&] { return std::make_unique<Engine>(ePath, false); },
        [](Engine& e, const Row& r) { return e.add(r); }, &eNote);
    long eCount = -1, eKeys[3] = {-1, -1, -1};
    {
        // The check runs in a child too: a broken file may stop the engine.
        int p[2];
        if (pipe(p) != 0) die("(g)", "pipe");
        const pid_t pid = fork();
        if (pid == 0) {
            close(p[0]);
            // If the open fails, die() ends this child before it writes, and the parent's read
            // comes up short. The parent then sets all four counts to -1, which is how a file that
            // does not open shows below.
            Engine e(ePath, false);
            long v[4] = {e.count(), e.keyEntries(0), e.keyEntries(1), e.keyEntries(2)};
            if (write(p[1], v, sizeof v) != sizeof v) _exit(4);
            _exit(0);
        }
        close(p[1]);
        long v[4] = {-1, -1, -1, -1};
        if (read(p[0], v, sizeof v) != sizeof v) std::fill(v, v + 4, -1L); // it did not open
        close(p[0]);
        waitpid(pid, nullptr, 0);
        eCount = v[0];
        std::copy(v + 1, v + 4, eKeys);
    }
    { Sql s(sPath, "WAL", true); }
    std::string sNote;
    Cost theirs = runProcs(
        o, [&] { return std::make_unique<Sql>(sPath, "WAL", false); },
        [](Sql& s, const Row& r) { return s.add(r); }, &sNote);
    long sCount = -1;
    {
        Sql s(sPath, "WAL", false);
        sCount = s.count();
    }
    // A shortfall on the SQLite side is only noted in its column and does not make the row
    // unmeasured.
    if (sCount != total) sNote += " SQLite holds " + std::to_string(sCount) + " rows";
    const std::string what = "(g) " + std::to_string(o.procs) + " processes adding to one file";
    Result r;
    // Our rate counts only if no station reported an error and the records and the entries of all
    // three keys match the number added. A fast run that lost records must not show up as a good
    // figure.
    if (!eNote.empty() || eCount != total || eKeys[0] != total || eKeys[1] != total ||
        eKeys[2] != total) {
        r.what = what;
        r.unit = "adds/s";
        r.goal = ">=1x";
        r.measured = false;
        const std::string held =
            eCount < 0 ? "the file does not open after the run"
                       : "the file holds " + std::to_string(eCount) + " records (keys " +
                             std::to_string(eKeys[0]) + ", " + std::to_string(eKeys[1]) + ", " +
                             std::to_string(eKeys[2]) + ") of " + std::to_string(total) + " added";
        // Adds that failed cleanly are missing, and nothing else; any other
        // shortfall means that the stations did not exclude each other.
        r.note = (eNote.empty() ? "" : eNote + "; ") + held +
                 (eNote.empty() || eCount < 0 ? ": the stations did not exclude each other" : "");
        r.theirs = theirs.perSecond();
    } else {
        r = rate(what, ours, theirs, "adds/s", 1, ">=1x");
    }
    if (r.measured) r.oursBound = ours.bounds() + " (cpu: all stations)";
    r.theirsBound = theirs.bounds() + " (cpu: all stations); WAL, busy_timeout 60 s" +
                    (sNote.empty() ? "" : "; " + sNote);
    report(r);
}

void usage() {
    std::fprintf(stderr,
                 "usage: engine_vs_sqlite [--quick] [--only a,b,c,d,e,f,g] [--dir DIR] [--keep]\n"
                 "       [--adds N] [--rows N] [--gets N] [--tx N] [--tx-rows N] [--procs N]\n"
                 "       [--proc-adds N]\n");
}

} // namespace

// Reads the options, creates the folder and its clean-up, prints the conditions of the run, and
// then runs the wanted measures one after the other, so that they do not compete for the disk.
// Exit status 2 means wrong usage, 1 a failed measure.
int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument and moves i past it, so that the loop does not read it as an
        // option.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        auto number = [&]() -> long {
            const std::string v = value();
            char* end = nullptr;
            const long n = std::strtol(v.c_str(), &end, 10);
            // Rejects text after the number, such as 10k, as well as an empty text, zero and
            // negative values. The measures divide by some of these counts and draw from ranges up
            // to count - 1, so they need at least 1.
            if (!end || *end || n <= 0) {
                std::fprintf(stderr, "engine_vs_sqlite: %s needs a positive number\n", a.c_str());
                std::exit(2);
            }
            return n;
        };
        if (a == "--dir")
            o.dir = value();
        else if (a == "--only") {
            o.only.clear();
            for (char c : value())
                if (c >= 'a' && c <= 'g')
                    o.only += c;
                else if (c != ',') {
                    std::fprintf(stderr, "engine_vs_sqlite: --only takes letters a to g\n");
                    return 2;
                }
        } else if (a == "--keep")
            o.keep = true;
        else if (a == "--adds")
            o.adds = number();
        else if (a == "--rows")
            o.rows = number();
        else if (a == "--gets")
            o.gets = number();
        else if (a == "--tx")
            o.tx = number();
        else if (a == "--tx-rows")
            o.txRows = number();
        else if (a == "--procs")
            o.procs = number();
        else if (a == "--proc-adds")
            o.procAdds = number();
        else if (a == "--quick") {
            // Applied where it stands in the command line: "--quick --adds 5" makes 5 adds,
            // "--adds 5 --quick" makes 1000. The number of processes stays as it is.
            o.adds = 1000, o.rows = 50000, o.gets = 20000, o.tx = 300, o.txRows = 2000;
            o.procAdds = 1000;
        } else {
            usage();
            return a == "--help" || a == "-h" ? 0 : 2;
        }
    }
    // Gives each process at least one add; otherwise the division in runProcs would yield 0.
    if (o.procAdds < o.procs) o.procAdds = o.procs;

    std::error_code ec;
    if (!fs::is_directory(o.dir, ec)) {
        std::fprintf(stderr, "engine_vs_sqlite: no folder %s\n", o.dir.c_str());
        return 2;
    }
    // Set before the handler is registered and before any fork, as removeFolder compares against
    // it.
    g_owner = getpid();
    // The process id in the name keeps runs in the same folder apart. The path is absolute, so it
    // does not depend on the current directory later.
    const std::string dir =
        (fs::absolute(o.dir) / ("engine_vs_sqlite-" + std::to_string(getpid()))).lexically_normal();
    fs::create_directories(dir);
    g_folder = dir;
    // Registered after g_folder has been constructed, so the handler runs before that string is
    // destroyed. It covers the normal end as well as die().
    if (!o.keep) std::atexit(removeFolder);

    std::string fsType;
    const std::string fsText = fileSystemOf(dir, &fsType);
    utsname u{};
    uname(&u);
    std::printf("engine_vs_sqlite: DATES layout (31-byte records, 3 keys), SQLite %s\n",
                sqlite3_libversion());
    std::printf("machine: %s, %ld cores, Linux %s\n", cpuModel().c_str(),
                sysconf(_SC_NPROCESSORS_ONLN), u.release);
    std::printf("folder:  %s on %s\n", dir.c_str(), fsText.c_str());
    if (fsType == "tmpfs" || fsType == "ramfs")
        std::printf("WARNING: %s keeps nothing across a power loss: the durable figures "
                    "(a), (f), (g) mean nothing here\n",
                    fsType.c_str());
    std::printf("counts:  (a) %ld adds, (b)-(e) %ld rows, (c) %ld reads, (f) %ld transactions "
                "on 2 x %ld records, (g) %ld processes x %ld adds\n",
                o.adds, o.rows, o.gets, o.tx, o.txRows, o.procs, o.procAdds / o.procs);
    std::printf("engine:  commit = pages + header through a pending area, fdatasync; page cache "
                "20..100 clean pages (age rule); stream mode commits every 40 dirty pages\n");
    std::printf("SQLite:  synchronous=FULL, default page size and cache (cache_size -2000 = 2 MiB)"
                "\n\n");
    // Empties the output buffer before any measure forks, for the same reason as the flush in
    // report().
    std::fflush(stdout);

    if (o.wants('a')) measureA(o, dir);
    if (o.wants('b') || o.wants('c') || o.wants('d') || o.wants('e')) measureBtoE(o, dir);
    if (o.wants('f')) measureF(o, dir);
    if (o.wants('g')) measureG(o, dir);

    printTable();
    if (o.keep) std::printf("\nfiles kept in %s\n", dir.c_str());
    return 0;
}
