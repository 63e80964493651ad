// twl import, copy, rename, remove, compact and recover over real files.
#include "engine/table_fixture.h" // defined in twl_test.cpp's copy of the fixture

#include "file/engine_file.h"
#include "keys/btree.h"
#include "sharing/policy.h"
#include "sharing/transaction.h"
#include "twl.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace twltest;
namespace fs = std::filesystem;

namespace {

struct ToolResult {
    int rc;
    std::string out, err;
};

ToolResult twlRun(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int rc = twltool::run(args, out, err);
    return {rc, out.str(), err.str()};
}

// Leaves the table open until its object is destroyed on return, which comes before the caller
// runs twl on the file.
std::string people(const std::string& name, int n) {
    auto t = peopleTable(name);
    EXPECT_EQ(t->err(TWL_Create), 0);
    EXPECT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
    for (int i = 1; i <= n; ++i) {
        t->setPerson(i, "P" + std::to_string(i));
        EXPECT_EQ(t->err(TWL_Add), 0);
    }
    return name;
}

// The tests also use the -1 of a failed open as proof that a table is gone or that the engine
// refuses the file.
int count(const std::string& name) {
    auto t = peopleTable(name);
    if (t->err(TWL_Open, {Table::w(0x40)}) != 0) return -1;
    return t->op(TWL_RecordCount).value;
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Fails every write after the n-th flush: after the first commit of a new
// control file (its empty header, then both phases), so that the second one,
// the commit point, fails.
class FailAfterFlushes final : public twl::Io {
public:
    // Takes ownership of the wrapped file. n is the number of flushes after which writes stop;
    // reads, locks, truncation and further flushes still go through.
    FailAfterFlushes(std::unique_ptr<twl::Io> in, int n) : in_(std::move(in)), n_(n) {}
    bool read(uint64_t p, void* b, size_t n, size_t* g) override { return in_->read(p, b, n, g); }
    int write(uint64_t p, const void* b, size_t n) override {
        // With n = 5, writes pass while 0 to 4 flushes have been made. From the fifth on they
        // return EIO and nothing reaches the file.
        return flushes_ >= n_ ? EIO : in_->write(p, b, n);
    }
    int flush() override {
        ++flushes_;
        return in_->flush();
    }
    bool size(uint64_t* o) override { return in_->size(o); }
    int truncate(uint64_t s) override { return in_->truncate(s); }
    int lock(uint64_t s, uint64_t l, twl::LockMode m) override { return in_->lock(s, l, m); }
    int testLock(uint64_t s, uint64_t l, twl::LockMode m) override {
        return in_->testLock(s, l, m);
    }
    twl::FileIdentity identity() const override { return in_->identity(); }
    const std::string& name() const override { return in_->name(); }

private:
    std::unique_ptr<twl::Io> in_;
    int n_, flushes_ = 0;
};

} // namespace

TEST(TwlFiles, ImportShowsTheStoredDefinition) {
    const std::string path = testPath("timp");
    people(path + "\\!PEOPLE", 1);
    ToolResult r = twlRun({"import", path + "\\!PEOPLE"});
    EXPECT_EQ(r.rc, 0) << r.err;
    // These figures describe the table that peopleTable defines, so a change to that fixture has
    // to be repeated here.
    EXPECT_TRUE(has(r.out, "table PEOPLE: 48 bytes, 6 fields, 4 keys, 2 memos")) << r.out;
    EXPECT_TRUE(has(r.out, "field P:NAME STRING(20) at 4, 20 bytes")) << r.out;
    EXPECT_TRUE(has(r.out, "(duplicates)")) << r.out;
    EXPECT_TRUE(has(r.out, ", blob")) << r.out;
    // The file exists and only the table is missing, yet the message is the one that covers both.
    r = twlRun({"import", path + "\\!NOPE"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(has(r.err, "no such file or table")) << r.err;
}

// Each step works on what the one before left: a is copied to b, then into b as a second table,
// which is moved to c and removed there.
TEST(TwlFiles, CopyRenameRemove) {
    const std::string a = testPath("tcp"), b = testPath("tcpb");
    people(a, 3);
    ToolResult r = twlRun({"copy", a, b});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(count(b), 3);
    r = twlRun({"copy", a, a});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(has(r.err, "nothing was changed")) << r.err;
    r = twlRun({"rename", a, b}); // b exists: never replaced
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(count(a), 3);
    // An existing file is no obstacle as long as the table name is new in it.
    r = twlRun({"copy", a, b + "\\!SECOND"});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(count(b + "\\!SECOND"), 3);
    const std::string c = testPath("tcpc");
    // Renaming across files moves the table: c is created for it, and b no longer has it.
    r = twlRun({"rename", b + "\\!SECOND", c + "\\!MOVED"});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(count(c + "\\!MOVED"), 3);
    EXPECT_EQ(count(b + "\\!SECOND"), -1);
    r = twlRun({"remove", c + "\\!MOVED"});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_TRUE(has(r.out, "removed ")) << r.out;
    // MOVED was the only table in c, so removing it removes the file as well.
    EXPECT_FALSE(fs::exists(c + ".TWL"));
}

TEST(TwlFiles, CompactKeepsEveryRecord) {
    const std::string a = testPath("tcomp");
    people(a, 200);
    {
        auto t = peopleTable(a);
        ASSERT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
        // The first record has number 2, so 200 records are numbered 2 to 201. This deletes 2 to
        // 179, which is 178 records, and leaves 22.
        for (int n = 2; n < 180; ++n) {
            ASSERT_EQ(t->err(TWL_GetByRecordNumber, {Table::l(n)}), 0);
            ASSERT_EQ(t->err(TWL_Delete), 0);
        }
    }
    ToolResult r = twlRun({"compact", a});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_TRUE(has(r.out, "entries rewritten")) << r.out;
    EXPECT_EQ(count(a), 22);
    r = twlRun({"check", a});
    EXPECT_EQ(r.rc, 0) << r.out;
    // Numbers go on after the highest ever issued.
    auto t = peopleTable(a);
    ASSERT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
    t->setPerson(999, "Late");
    ASSERT_EQ(t->err(TWL_Add), 0);
    // 201 was the highest number issued before compacting, so a new record must lie above it.
    EXPECT_GT(t->op(TWL_CurrentRecordNumber).value, 201);
}

// A two-file commit that lost its control file between phase 1 and its commit
// point: recover refuses to guess, and decides when told.
TEST(TwlFiles, RecoverReportsAndDecides) {
    const std::string a = testPath("trA"), b = testPath("trB");
    people(a, 1);
    people(b, 1);
    // Shows that recover finds nothing in an undamaged file, so the later reports come from the
    // failed commit.
    EXPECT_TRUE(has(twlRun({"recover", a}).out, "nothing to recover"));

    const std::string folder = fs::path(a).parent_path();
    // The station dies right after the failed commit: nobody recovers the
    // files before twl does.
    const pid_t pid = fork();
    // The child leaves through _exit on every path, so the destructors of its tables do not run
    // and cannot tidy up the half-finished commit.
    if (pid == 0) {
        // Set in the child only, and before its tables are opened; the parent keeps the normal
        // opener for the recovery below.
        twl::share::setControlOpener(
            [](const std::string& path, const twl::OpenOptions& o, twl::EngineFile** out) {
                std::unique_ptr<twl::Io> io;
                twl::PosixOpen how;
                how.create = true;
                if (const int e = twl::openPosixIo(path, how, &io))
                    return twl::Status(e == ENOENT ? 2 : 5);
                // The 5 depends on how often the engine flushes a new control file up to the
                // commit point. If that changes, the failure lands in a different step.
                return twl::EngineFile::open(std::make_unique<FailAfterFlushes>(std::move(io), 5),
                                             o, out);
            });
        auto ta = peopleTable(a), tb = peopleTable(b);
        // The | makes both calls even if the first fails, and any error leaves rc nonzero.
        int rc = ta->err(TWL_Open, {Table::w(0x42)}) | tb->err(TWL_Open, {Table::w(0x42)});
        rc |= ta->err(TWL_BeginTransaction) | tb->err(TWL_BeginTransaction);
        for (Table* t : {ta.get(), tb.get()}) {
            // Number 2 is the first record people() added, the one named P1.
            rc |= t->err(TWL_GetByRecordNumber, {Table::l(2)});
            t->setText(4, 20, "Changed");
            rc |= t->err(TWL_Put);
        }
        // The commit point cannot be written: the commit must fail.
        if (rc) _exit(1);
        const int commit = ta->err(TWL_Commit);
        // The exit status tells the parent what happened: 1 is a failed setup, 2 a commit that
        // wrongly succeeded, otherwise 10 plus the error, plus 100 if a transaction id was issued.
        // The largest value, 10 + 99 + 100 = 209, still fits the 8 bits of an exit status.
        _exit(commit == 0 ? 2
                          : 10 + commit % 100 +
                                100 * (twl::share::TransactionList::instance().lastId() > 0));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 10 + TWL_EACCESS + 100)
        << WEXITSTATUS(status);
    const std::string control = folder + "/tarnwell.tcf";
    ASSERT_TRUE(fs::exists(control));
    // With the control file out of reach, nothing on disk tells recover whether the transaction
    // committed.
    fs::rename(control, control + ".away");

    ToolResult r = twlRun({"recover", a});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(has(r.err, "nothing was changed")) << r.err;
    EXPECT_TRUE(has(r.err, "--forward")) << r.err;
    EXPECT_EQ(count(a), -1); // the engine refuses to open it too

    // The option supplies the missing decision, for this file only; b stays undecided until its
    // own run below.
    r = twlRun({"recover", a, "--back"});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_TRUE(has(r.out, "dropped (rolled back, as told)")) << r.out;
    // With the control file back, the other file is decided by it: the id is
    // still there, so that transaction never committed.
    fs::rename(control + ".away", control);
    r = twlRun({"recover", b});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_TRUE(has(r.out, "rolled back: the transaction never committed")) << r.out;
    for (const std::string& p : {a, b}) {
        auto t = peopleTable(p);
        ASSERT_EQ(t->err(TWL_Open, {Table::w(0x40)}), 0);
        ASSERT_EQ(t->err(TWL_GetByRecordNumber, {Table::l(2)}), 0);
        // Two characters at offset 4, the start of the name, are enough: a change that had
        // survived would read "Ch".
        EXPECT_EQ(t->getText(4, 2), "P1");
    }
    EXPECT_TRUE(has(twlRun({"recover", a}).out, "nothing to recover"));
}
