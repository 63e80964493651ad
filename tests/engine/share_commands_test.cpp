// Text commands of Send, whole-table copy / rename / remove, and the import
// with its file and table pick answered by a scripted host.
#include "file/engine_file.h"
#include "records/storefile.h"
#include "records/table.h"
#include "sharing/access.h"
#include "sharing/transaction.h"
#include "table_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace twltest;
namespace fs = std::filesystem;

namespace {

std::string withTable(const std::string& path, const std::string& table) {
    return path + "\\!" + table;
}

// A table file with `n` people (record numbers from 2 on).
void fill(const std::string& name, int n, const std::string& prefix = "P") {
    auto t = peopleTable(name);
    ASSERT_EQ(t->err(TWL_Create), 0);
    ASSERT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
    for (int i = 1; i <= n; ++i) {
        t->setPerson(i, prefix + std::to_string(i));
        ASSERT_EQ(t->err(TWL_Add), 0);
    }
}

// The names and record numbers of a table, in NUM order.
std::vector<std::pair<std::string, int32_t>> people(const std::string& name) {
    std::vector<std::pair<std::string, int32_t>> out;
    auto t = peopleTable(name);
    if (t->err(TWL_Open, {Table::w(0x40)}) != 0) return out;
    t->err(TWL_SetKeyStart, {Table::k(t->key(0))});
    while (t->err(TWL_Next) == 0) {
        std::string n = t->getText(4, 20);
        n.erase(n.find_last_not_of(' ') + 1);
        out.emplace_back(n, t->op(TWL_CurrentRecordNumber).value);
    }
    return out;
}

std::string send(Table& t, const std::string& cmd) {
    CallResult r = t.op(TWL_Send, {Table::t(cmd)});
    EXPECT_EQ(r.error, 0) << cmd;
    return r.text;
}

} // namespace

TEST(ShareCommands, SendTexts) {
    const std::string path = testPath("send");
    fill(withTable(path, "A"), 1);
    fill(withTable(path, "B"), 1);
    auto t = peopleTable(withTable(path, "A"));
    EXPECT_EQ(send(*t, "REGISTER"), "TARNWELL");
    EXPECT_EQ(send(*t, "QUICKSCAN=on"), "SEND arg not recognised");
    ASSERT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
    EXPECT_EQ(send(*t, "PNM="), "A");
    EXPECT_EQ(send(*t, "PNM=A"), "B");
    EXPECT_EQ(send(*t, "PNM=B"), "");
    EXPECT_EQ(t->op(TWL_Send, {Table::t("FREEFILE")}).error, TWL_EISOPEN);
    EXPECT_EQ(t->op(TWL_Send, {Table::t("VALIDATEFILE")}).error, TWL_EISOPEN);
    EXPECT_EQ(t->op(TWL_Send, {Table::t("IMPORTFILE")}).error, TWL_ENOTOPEN);
}

// "TCF=" names the control file of every later multi-file commit.
TEST(ShareCommands, ControlFileNamedBySend) {
    const std::string a = testPath("tcfA"), b = testPath("tcfB");
    fill(a, 1);
    fill(b, 1);
    const std::string tcf = fs::path(a).parent_path() / "other.tcf";
    auto ta = peopleTable(a), tb = peopleTable(b);
    EXPECT_EQ(send(*ta, "TCF=" + tcf), "");
    ASSERT_EQ(ta->err(TWL_Open, {Table::w(0x42)}), 0);
    ASSERT_EQ(tb->err(TWL_Open, {Table::w(0x42)}), 0);
    ASSERT_EQ(ta->err(TWL_BeginTransaction), 0);
    ASSERT_EQ(tb->err(TWL_BeginTransaction), 0);
    for (Table* t : {ta.get(), tb.get()}) {
        ASSERT_EQ(t->err(TWL_GetByRecordNumber, {Table::l(2)}), 0);
        t->setText(4, 20, "Changed");
        ASSERT_EQ(t->err(TWL_Put), 0);
    }
    ASSERT_EQ(ta->err(TWL_Commit), 0);
    EXPECT_EQ(twl::share::TransactionList::instance().lastControlPath(), tcf);
    EXPECT_TRUE(fs::exists(tcf));
    send(*ta, "TCF=c:\\tarnwell.tcf");
}

TEST(ShareCommands, CopyWholeFileAndTables) {
    const std::string src = testPath("copy");
    fill(src, 3);
    auto t = peopleTable(src);
    const std::string dst = testPath("copied");
    EXPECT_EQ(t->err(TWL_CopyFile, {Table::t(dst)}), 0);
    EXPECT_EQ(people(dst), people(src));
    // Onto itself: refused, nothing lost.
    auto again = peopleTable(src);
    EXPECT_EQ(again->err(TWL_CopyFile, {Table::t(src)}), TWL_EACCESS);
    EXPECT_EQ(people(src).size(), 3u);
    // Into the same file under another name: new record numbers, no collision.
    auto t2 = peopleTable(src);
    ASSERT_EQ(t2->err(TWL_CopyFile, {Table::t(withTable(src, "SECOND"))}), 0);
    const auto orig = people(src), copy = people(withTable(src, "SECOND"));
    ASSERT_EQ(copy.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(copy[i].first, orig[i].first);
        EXPECT_GT(copy[i].second, orig.back().second);
    }
    // A record added to the copy gets a number above all of them.
    auto t3 = peopleTable(withTable(src, "SECOND"));
    ASSERT_EQ(t3->err(TWL_Open, {Table::w(0x42)}), 0);
    t3->setPerson(9, "New");
    ASSERT_EQ(t3->err(TWL_Add), 0);
    EXPECT_GT(t3->op(TWL_CurrentRecordNumber).value, copy.back().second);
    // Into another file's table, keys included.
    auto t4 = peopleTable(src);
    const std::string other = testPath("other");
    ASSERT_EQ(t4->err(TWL_CopyFile, {Table::t(withTable(other, "X"))}), 0);
    EXPECT_EQ(people(withTable(other, "X")).size(), 3u);
}

TEST(ShareCommands, RenameNeverReplacesAndKeepsTheSource) {
    const std::string src = testPath("ren"), existing = testPath("exists");
    fill(src, 2);
    fill(existing, 1, "E");
    auto t = peopleTable(src);
    EXPECT_EQ(t->err(TWL_Rename, {Table::t(existing)}),
              TWL_EACCESS); // Linux rename would replace it
    EXPECT_EQ(people(existing).size(), 1u);
    EXPECT_EQ(people(src).size(), 2u);
    const std::string moved = testPath("moved");
    auto t2 = peopleTable(src);
    ASSERT_EQ(t2->err(TWL_Rename, {Table::t(moved)}), 0);
    EXPECT_FALSE(fs::exists(src + ".TWL"));
    EXPECT_EQ(people(moved).size(), 2u);
    // A table moved into another file: gone from the first, whole in the second.
    fill(withTable(moved, "KEEP"), 1, "K");
    auto t3 = peopleTable(withTable(moved, "KEEP"));
    ASSERT_EQ(t3->err(TWL_Rename, {Table::t(withTable(existing, "KEEP2"))}), 0);
    EXPECT_EQ(people(withTable(existing, "KEEP2")).size(), 1u);
    EXPECT_TRUE(people(withTable(moved, "KEEP")).empty());
    EXPECT_EQ(people(moved).size(), 2u);
}

// The target's commit fails: the source stays as it was.
TEST(ShareCommands, FailedRenameTargetKeepsTheSource) {
    const std::string src = testPath("rfail");
    fill(withTable(src, "T"), 3);
    auto store = twl::MemStore::make("/mem/target.TWL");
    twl::setFileOpener(
        [&](const std::string& path, const twl::OpenOptions& o, twl::EngineFile** out) {
            if (path.find("target") != std::string::npos) {
                store->resetFaults();
                store->failWriteAt = 1;
                return twl::EngineFile::open(store->open(), o, out);
            }
            return twl::EngineFile::open(path, o, out);
        });
    auto t = peopleTable(withTable(src, "T"));
    EXPECT_NE(t->err(TWL_Rename, {Table::t(withTable("/mem/target", "T"))}), 0);
    twl::setFileOpener(nullptr);
    EXPECT_EQ(people(withTable(src, "T")).size(), 3u);
}

TEST(ShareCommands, RemoveTableOrFile) {
    const std::string path = testPath("rm");
    fill(withTable(path, "A"), 1);
    fill(withTable(path, "B"), 2);
    auto a = peopleTable(withTable(path, "A"));
    ASSERT_EQ(a->err(TWL_Remove), 0);
    EXPECT_TRUE(fs::exists(path + ".TWL"));
    EXPECT_TRUE(people(withTable(path, "A")).empty());
    EXPECT_EQ(people(withTable(path, "B")).size(), 2u);

    // The last table: the file goes, but not while another station has it open.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        auto other = peopleTable(withTable(path, "B"));
        const int rc = other->err(TWL_Open, {Table::w(0x42)});
        char c = char(rc);
        (void)!write(ready[1], &c, 1);
        (void)!read(done[0], &c, 1);
        _exit(0);
    }
    char c = 1;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 0);
    auto b = peopleTable(withTable(path, "B"));
    EXPECT_EQ(b->err(TWL_Remove), TWL_ELOCKED);
    EXPECT_TRUE(fs::exists(path + ".TWL"));
    ASSERT_EQ(write(done[1], &c, 1), 1);
    int status = 0;
    waitpid(pid, &status, 0);
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        close(fd);
    auto b2 = peopleTable(withTable(path, "B"));
    EXPECT_EQ(b2->err(TWL_Remove), 0);
    EXPECT_FALSE(fs::exists(path + ".TWL"));
}

namespace {

struct Script {
    std::string file, password, pick;
    int fileAnswer = 0, itemAnswer = 0;
    std::string itemsSeen, titleSeen, promptSeen;
    uint8_t flagsSeen = 0;
};
Script g_script;

int pickFile(void*, TwlImportDesc* d) {
    g_script.flagsSeen = d->flags;
    g_script.titleSeen = d->title ? d->title : "";
    if (g_script.fileAnswer) return g_script.fileAnswer;
    std::snprintf(d->fileName, sizeof d->fileName, "%s", g_script.file.c_str());
    std::snprintf(d->ownerPassword, sizeof d->ownerPassword, "%s", g_script.password.c_str());
    return 0;
}

int pickItem(void*, const char* title, const char* prompt, const char* items, char* out, size_t n) {
    g_script.titleSeen = title;
    g_script.promptSeen = prompt;
    g_script.itemsSeen = items;
    if (g_script.itemAnswer) return g_script.itemAnswer;
    std::snprintf(out, n, "%s   ", g_script.pick.c_str());
    return 0;
}

int g_err = 0;
void setErr(void*, int code, FileBlock*) {
    g_err = code;
}
[[noreturn]] void fatal(void*, int, const char* text) {
    throw std::runtime_error(text);
}

void installScriptedHost() {
    TwlHost h{};
    h.size = sizeof h;
    h.setError = setErr;
    h.fatal = fatal;
    h.importPickFile = pickFile;
    h.importPickItem = pickItem;
    twl_set_host(&h);
}

// A FileBlock with no name and no layout: what the import fills.
struct Blank {
    FileBlock fb{};
    uint8_t layout[2] = {TWL_FD_GROUP, TWL_FD_END};
    Blank() {
        fb.name = "";
        fb.driverText = "";
        fb.ownerPassword = "";
        fb.layout = layout;
        fb.recordLength = 1;
        static uint8_t rec[1];
        fb.record = rec;
    }
    int call(uint16_t op, std::vector<TwlArg> args = {}, std::string* text = nullptr) {
        TwlText out{};
        g_err = 0;
        TARNWELL(op, &fb, args.empty() ? nullptr : args.data(), &out);
        if (text && out.ptr) *text = std::string(out.ptr, out.len);
        return g_err;
    }
    ~Blank() {
        if (fb.handle) call(TWL_Send, {Table::t("FREEFILE")});
    }
};

} // namespace

TEST(ShareCommands, ImportPicksFileAndTable) {
    const std::string path = testPath("imp");
    fill(withTable(path, "FIRST"), 2);
    fill(withTable(path, "SECOND"), 4);
    installScriptedHost();
    g_script = {};
    g_script.file = path;
    g_script.pick = "SECOND";
    {
        Blank b;
        EXPECT_EQ(b.call(TWL_Send, {Table::t("IMPORTFILE")}), 0);
        EXPECT_EQ(g_script.flagsSeen, 0x02);
        EXPECT_EQ(g_script.titleSeen, "Select Tarnwell Table");
        EXPECT_EQ(g_script.promptSeen, "Table &Name");
        EXPECT_EQ(g_script.itemsSeen, "FIRST|SECOND");
        // The handle now has the stored definition: the table opens with it.
        EXPECT_EQ(b.call(TWL_Open, {Table::w(0x40)}), 0);
        TwlText out{};
        EXPECT_EQ(TARNWELL(TWL_RecordCount, &b.fb, nullptr, &out), 4);
        EXPECT_EQ(b.call(TWL_Close), 0);
    }
    g_script.fileAnswer = TWL_ENOTOPEN; // the user cancels
    {
        Blank b;
        EXPECT_EQ(b.call(TWL_Send, {Table::t("IMPORTFILE")}), TWL_ENOTOPEN);
    }
    g_script.fileAnswer = 0;
    g_script.file = path + "-missing";
    {
        Blank b;
        EXPECT_EQ(b.call(TWL_Send, {Table::t("IMPORTFILE")}), TWL_ENOTOPEN);
    }
    g_script.file = path;
    g_script.itemAnswer = TWL_ENOTOPEN;
    {
        Blank b;
        EXPECT_EQ(b.call(TWL_Send, {Table::t("IMPORTFILE")}), TWL_ENOTOPEN);
    }
    installTestHost();
}

namespace {
std::vector<int> g_notes;
void noteOf(void*, int what, FileBlock*, int) {
    g_notes.push_back(what);
}
} // namespace

// A folder without region locks: the file opens for this station alone and
// the host hears that it cannot be shared safely.
TEST(ShareCommands, FolderWithoutRegionLocksIsReported) {
    const std::string path = testPath("nolocks");
    fill(path, 1);
    auto store = twl::MemStore::make("/mem/nolocks.TWL");
    {
        std::ifstream in(path + ".TWL", std::ios::binary);
        store->bytes.assign(std::istreambuf_iterator<char>(in), {});
        store->settle();
    }
    store->failLockWith = ENOTSUP;
    twl::setFileOpener([&](const std::string&, const twl::OpenOptions& o, twl::EngineFile** out) {
        return twl::EngineFile::open(store->open(), o, out);
    });
    auto t = peopleTable(path);
    TwlHost h{};
    h.size = sizeof h;
    h.setError = setErr;
    h.fatal = fatal;
    h.notify = noteOf;
    twl_set_host(&h);
    g_notes.clear();
    g_err = 0;
    TARNWELL(TWL_Open, &t->fb, std::vector<TwlArg>{Table::w(0x42)}.data(), nullptr);
    EXPECT_EQ(g_err, 0);
    EXPECT_NE(std::find(g_notes.begin(), g_notes.end(), int(TWL_NOTE_UNSHARED)), g_notes.end());
    // Holds and table locks still keep the tables of this station apart.
    TARNWELL(TWL_LockFile, &t->fb, nullptr, nullptr);
    EXPECT_EQ(g_err, 0);
    TARNWELL(TWL_Close, &t->fb, nullptr, nullptr);
    twl::setFileOpener(nullptr);
    installTestHost();
}

// Two stations found the file missing and both create it: the second Create
// does not wipe the table the first has open and is filling.
TEST(ShareCommands, CreateDoesNotReplaceATableInUse) {
    const std::string path = testPath("race");
    fill(path, 2);
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        auto other = peopleTable(path);
        char c = char(other->err(TWL_Open, {Table::w(0x42)}));
        (void)!write(ready[1], &c, 1);
        (void)!read(done[0], &c, 1);
        _exit(0);
    }
    char c = 1;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 0);
    auto t = peopleTable(path);
    EXPECT_EQ(t->err(TWL_Create), TWL_EISOPEN);
    EXPECT_EQ(people(path).size(), 2u);
    ASSERT_EQ(write(done[1], &c, 1), 1);
    int status = 0;
    waitpid(pid, &status, 0);
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        close(fd);
    auto again = peopleTable(path);
    EXPECT_EQ(again->err(TWL_Create), 0); // nobody else has it open: replaced as asked
    EXPECT_TRUE(people(path).empty());
}

namespace {

// The steps of Create at which the first station stops (SIGSTOP to itself).
std::vector<std::string> g_stopAt;
void stopAtStep(const std::string&, const char* step) {
    if (std::find(g_stopAt.begin(), g_stopAt.end(), step) != g_stopAt.end()) raise(SIGSTOP);
}

// Waits until the process stops (true) or ends (false).
bool stopped(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status);
}

int exitStatus(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

int twlCheck(const std::string& path) {
    const std::string cmd =
        std::string(VEL_TEST_BINARY_DIR) + "/tools/twl/twl check '" + path + "' >/dev/null";
    return std::system(cmd.c_str());
}

} // namespace

// Two stations find a table missing at once. Station A is stopped at each step
// of its Create in turn; station B creates the table meanwhile (or, where A
// holds a lock, gives up with 32 and finds A's table once A has gone on), adds
// two records and closes it. When A goes on, its Create keeps B's table (52)
// and A opens it: B's acknowledged records are all there and the file checks
// clean.
TEST(ShareCommands, RacingCreatesKeepTheOtherStationsTable) {
    using namespace std::chrono_literals;
    const struct {
        const char* step;
        int bOpen;   // B's first Open
        int bCreate; // B's Create after it (-1: none)
    } cases[] = {
        {"begin", TWL_ENOTFOUND, 0},          // A found it missing
        {"file", TWL_ENOTFOUND, TWL_ELOCKED}, // A made the file and reads it
        {"locked", TWL_ELOCKED, -1},          // A writes the new table
        {"end", 0, -1},                       // A's table is there
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        const std::string path = testPath(std::string("race-") + c.step);
        const pid_t a = fork();
        if (a == 0) {
            g_stopAt = {c.step, "end"};
            twl::testing::setCreateStepHook(&stopAtStep);
            auto t = peopleTable(path);
            if (t->err(TWL_Open, {Table::w(0x42)}) != TWL_ENOTFOUND) _exit(10);
            const int created = t->err(TWL_Create);
            if (created != 0 && created != TWL_EISOPEN) _exit(11);
            if (t->err(TWL_Open, {Table::w(0x42)}) != 0) _exit(12);
            t->setPerson(9, "A");
            _exit(t->err(TWL_Add) == 0 ? 0 : 13);
        }
        ASSERT_TRUE(stopped(a));
        bool aAtEnd = std::string(c.step) == "end";
        auto b = peopleTable(path);
        twl::share::setAccessWait(100ms);
        int rc = b->err(TWL_Open, {Table::w(0x42)});
        EXPECT_EQ(rc, c.bOpen);
        if (rc == TWL_ENOTFOUND) {
            rc = b->err(TWL_Create);
            EXPECT_EQ(rc, c.bCreate);
            if (rc == 0) rc = b->err(TWL_Open, {Table::w(0x42)});
        }
        twl::share::setAccessWait(5000ms);
        if (rc == TWL_ELOCKED) {
            // B tries again once A has finished its create: A's table is there.
            kill(a, SIGCONT);
            ASSERT_TRUE(stopped(a));
            aAtEnd = true;
            rc = b->err(TWL_Open, {Table::w(0x42)});
        }
        ASSERT_EQ(rc, 0);
        for (int i = 1; i <= 2; ++i) {
            b->setPerson(i, "B" + std::to_string(i));
            EXPECT_EQ(b->err(TWL_Add), 0);
        }
        EXPECT_EQ(b->err(TWL_Close), 0);
        // A goes on from wherever it stands, through the end of its create.
        kill(a, SIGCONT);
        if (!aAtEnd) {
            ASSERT_TRUE(stopped(a));
            kill(a, SIGCONT);
        }
        EXPECT_EQ(exitStatus(a), 0);
        std::vector<std::string> got;
        for (const auto& p : people(path))
            got.push_back(p.first);
        EXPECT_EQ(got, (std::vector<std::string>{"B1", "B2", "A"}));
        EXPECT_EQ(twlCheck(path), 0);
    }
}
