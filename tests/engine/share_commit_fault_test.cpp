// Faults of writes and allocations as the entry reports them: a change is
// reported as made exactly when it is kept.
#include "alloc_fault.h"
#include "file/engine_file.h"
#include "records/storefile.h"
#include "records/tablecheck.h"
#include "sharing/transaction.h"
#include "table_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

using namespace twltest;

namespace {

std::vector<int> g_notes;
void note(int what, FileBlock*, int) {
    g_notes.push_back(what);
}
bool noted(int what) {
    return std::find(g_notes.begin(), g_notes.end(), what) != g_notes.end();
}

// Every engine file of the test lives in one memory store.
struct MemFolder {
    std::shared_ptr<twl::MemStore> store = twl::MemStore::make("/mem/FAULT.TWL");
    MemFolder() {
        twl::setFileOpener(
            [s = store](const std::string&, const twl::OpenOptions& o, twl::EngineFile** out) {
                return twl::EngineFile::open(s->open(), o, out);
            });
    }
    ~MemFolder() {
        twl::setFileOpener(nullptr);
        setTestNotify(nullptr);
    }
};

// Which of the people 1..4 the file holds (bit n-1 for person n), or -1.
int peopleIn(Table& t) {
    if (t.err(TWL_Open, {Table::w(0x42)})) return -1;
    int found = 0;
    for (int n = 1; n <= 4; ++n) {
        t.setPerson(n, "");
        if (t.err(TWL_GetByKey, {Table::k(t.key(0))}) == 0) found |= 1 << (n - 1);
    }
    if (t.op(TWL_RecordCount).value != __builtin_popcount(unsigned(found))) found = -2;
    t.err(TWL_Close);
    return found;
}

} // namespace

// A write of an Add's commit fails, at every write in turn. Before the commit
// point the Add fails and nothing is kept; past it the Add succeeds (a program
// that retried would store the record twice), the host hears that the change
// could not be written home, and the file refuses writes until it is opened
// again, which finishes the change.
TEST(CommitFaults, AddFailingPastItsCommitPointSucceedsAndTellsTheHost) {
    MemFolder folder;
    setTestNotify(note);
    bool sawBefore = false, sawAfter = false;
    for (int n = 1;; ++n) {
        folder.store->bytes.clear();
        folder.store->settle();
        auto t = peopleTable("/mem/FAULT");
        ASSERT_EQ(t->err(TWL_Create), 0);
        ASSERT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
        t->setPerson(1, "first");
        ASSERT_EQ(t->err(TWL_Add), 0);
        folder.store->resetFaults();
        folder.store->failWriteAt = n;
        g_notes.clear();
        t->setPerson(2, "second");
        const int added = t->err(TWL_Add);
        const bool hit = folder.store->writes >= n && !folder.store->failedWriteZeros;
        folder.store->resetFaults();
        const bool told = noted(TWL_NOTE_UNFINISHED);
        t->setPerson(3, "third");
        const int next = t->err(TWL_Add);
        ASSERT_EQ(t->err(TWL_Close), 0);
        const int kept = peopleIn(*t);
        const std::string at = "write " + std::to_string(n);
        if (!hit) {
            EXPECT_EQ(added, 0) << at;
            EXPECT_FALSE(told) << at;
            EXPECT_EQ(kept, 0b111) << at;
            break;
        }
        EXPECT_EQ(added == 0, (kept & 0b10) != 0)
            << at << ": reported " << added << ", kept " << kept;
        EXPECT_EQ(told, added == 0) << at;
        if (added == 0) {
            sawAfter = true;
            EXPECT_EQ(next, TWL_EACCESS) << at << ": the file must refuse writes until reopened";
            EXPECT_EQ(kept, 0b011) << at;
        } else {
            sawBefore = true;
            EXPECT_EQ(added, TWL_EACCESS) << at;
            EXPECT_TRUE(kept == 0b101 || (kept == 0b001 && next == TWL_EACCESS))
                << at << " " << kept;
        }
        // Opened again, the file takes changes.
        ASSERT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0) << at;
        t->setPerson(4, "fourth");
        EXPECT_EQ(t->err(TWL_Add), 0) << at;
        ASSERT_EQ(t->err(TWL_Close), 0);
        ASSERT_LT(n, 200);
    }
    EXPECT_TRUE(sawBefore);
    EXPECT_TRUE(sawAfter);
}

namespace {

// Memory stores by path: data files and the control file of transactions.
struct MemFiles {
    std::map<std::string, std::shared_ptr<twl::MemStore>> stores;
    MemFiles() {
        for (const char* n : {"/mem/X.TWL", "/mem/Y.TWL", "/mem/tarnwell.tcf"})
            stores[n] = twl::MemStore::make(n);
        auto open = [this](const std::string& path, const twl::OpenOptions& o,
                           twl::EngineFile** out) -> twl::Status {
            auto it = stores.find(path);
            if (it == stores.end()) return TWL_ENOTFOUND;
            return twl::EngineFile::open(it->second->open(), o, out);
        };
        twl::setFileOpener(open);
        twl::share::setControlOpener(open);
    }
    ~MemFiles() {
        twl::setFileOpener(nullptr);
        twl::share::setControlOpener(nullptr);
    }
    void snapshot() {
        for (auto& [n, s] : stores) {
            s->settle();
            saved[n] = s->bytes;
        }
    }
    void restore() {
        for (auto& [n, s] : stores) {
            s->bytes = saved[n];
            s->settle();
            s->resetFaults();
        }
    }
    std::map<std::string, std::vector<uint8_t>> saved;
};

// People 1 "Ada" and 2 "Bob" in a new table.
void fillPeople(Table& t) {
    ASSERT_EQ(t.err(TWL_Create), 0);
    ASSERT_EQ(t.err(TWL_Open, {Table::w(0x42)}), 0);
    t.setPerson(1, "Ada");
    ASSERT_EQ(t.err(TWL_Add), 0);
    t.setPerson(2, "Bob");
    ASSERT_EQ(t.err(TWL_Add), 0);
    ASSERT_EQ(t.err(TWL_Close), 0);
}

// The name of person `num`, or "" when there is none.
std::string nameOf(Table& t, int num) {
    t.setPerson(num, "");
    if (t.err(TWL_GetByKey, {Table::k(t.key(0))})) return "";
    std::string n = t.getText(4, 20);
    return n.substr(0, n.find(' '));
}

int renamePerson(Table& t, int num, const std::string& name) {
    t.setPerson(num, "");
    if (int e = t.err(TWL_GetByKey, {Table::k(t.key(0))})) return e;
    t.setText(4, 20, name);
    return t.err(TWL_Put);
}

void expectSound(MemFiles& m, const std::string& path, const std::string& at) {
    twl::OpenOptions opt;
    opt.write = false;
    twl::EngineFile* f = nullptr;
    ASSERT_TRUE(twl::EngineFile::open(m.stores[path]->open(), opt, &f).ok()) << at;
    const twl::TableCheckReport r = twl::checkTables(*f);
    f->release();
    EXPECT_TRUE(r.ok()) << at << ": " << r.file.text() << (r.faults.empty() ? "" : r.faults[0]);
}

} // namespace

// Inside a transaction a Put succeeds, then an Add fails at every allocation
// in turn (8): the Add takes back its own changes only, and the Commit
// commits the Put. Then the same with a write failing at every write from the
// Add on (all in the Commit): the Commit reports exactly what it kept.
TEST(CommitFaults, FailedOperationInATransactionTakesBackOnlyItsOwnChanges) {
    MemFiles m;
    auto t = peopleTable("/mem/X");
    fillPeople(*t);
    m.snapshot();
    for (const bool writes : {false, true}) {
        bool sawFailure = false;
        long n = 1;
        for (;; ++n) {
            m.restore();
            const std::string at = (writes ? "write " : "allocation ") + std::to_string(n);
            ASSERT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0) << at;
            ASSERT_EQ(t->err(TWL_BeginTransaction), 0) << at;
            ASSERT_EQ(renamePerson(*t, 1, "Ann"), 0) << at;
            t->setPerson(3, "Cy");
            std::memcpy(t->memo(0), "a memo of Cy", 12);
            twl::MemStore& store = *m.stores["/mem/X.TWL"];
            if (writes)
                store.failWriteAt = int(n);
            else
                failAllocationAt(n);
            const int added = t->err(TWL_Add);
            const bool hit = !writes && allocationFailed();
            failAllocationAt(0);
            const int committed = t->err(TWL_Commit);
            // A failed write of the zeros ahead of the file's end is no fault
            // of the commit (it goes on without them): count it as reached.
            const bool reached = writes && store.writes >= n;
            const bool writeHit = reached && !store.failedWriteZeros;
            store.resetFaults();
            ASSERT_EQ(t->err(TWL_Close), 0) << at;
            ASSERT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0) << at;
            const std::string first = nameOf(*t, 1), third = nameOf(*t, 3);
            ASSERT_EQ(t->err(TWL_Close), 0) << at;
            expectSound(m, "/mem/X.TWL", at);
            if (!writes) {
                EXPECT_EQ(added, hit ? TWL_ENOMEM : 0) << at;
                EXPECT_EQ(committed, 0) << at;
                EXPECT_EQ(first, "Ann") << at << ": the Put before the failed Add was lost";
                EXPECT_EQ(third, added == 0 ? "Cy" : "") << at;
            } else {
                EXPECT_EQ(added, 0) << at;
                EXPECT_EQ(first == "Ann", committed == 0) << at << ": Commit said " << committed;
                EXPECT_EQ(third == "Cy", committed == 0) << at;
                EXPECT_TRUE(first == "Ann" || first == "Ada") << at;
            }
            sawFailure |= hit || writeHit;
            if (!(writes ? reached : hit)) break;
            ASSERT_LT(n, 5000);
        }
        EXPECT_TRUE(sawFailure);
        EXPECT_GT(n, writes ? 3 : 20) << "faults tried";
    }
}

// A Commit over two files fails at every allocation in turn: both files
// keep their changes or neither does, and the Commit says which.
TEST(CommitFaults, TwoFileCommitOutOfMemoryIsAllOrNothing) {
    MemFiles m;
    auto x = peopleTable("/mem/X");
    auto y = peopleTable("/mem/Y");
    fillPeople(*x);
    fillPeople(*y);
    m.snapshot();
    bool sawKept = false, sawDropped = false;
    for (long n = 1;; ++n) {
        m.restore();
        const std::string at = "allocation " + std::to_string(n);
        ASSERT_EQ(x->err(TWL_Open, {Table::w(0x42)}), 0) << at;
        ASSERT_EQ(y->err(TWL_Open, {Table::w(0x42)}), 0) << at;
        ASSERT_EQ(x->err(TWL_BeginTransaction), 0) << at;
        ASSERT_EQ(y->err(TWL_BeginTransaction), 0) << at;
        ASSERT_EQ(renamePerson(*x, 1, "Ann"), 0) << at;
        ASSERT_EQ(renamePerson(*y, 2, "Bea"), 0) << at;
        failAllocationAt(n);
        const int committed = x->err(TWL_Commit);
        const bool hit = allocationFailed();
        failAllocationAt(0);
        ASSERT_EQ(x->err(TWL_Close), 0) << at;
        ASSERT_EQ(y->err(TWL_Close), 0) << at;
        ASSERT_EQ(x->err(TWL_Open, {Table::w(0x42)}), 0) << at;
        ASSERT_EQ(y->err(TWL_Open, {Table::w(0x42)}), 0) << at;
        const bool xNew = nameOf(*x, 1) == "Ann", yNew = nameOf(*y, 2) == "Bea";
        ASSERT_EQ(x->err(TWL_Close), 0) << at;
        ASSERT_EQ(y->err(TWL_Close), 0) << at;
        EXPECT_EQ(xNew, yNew) << at;
        EXPECT_EQ(xNew, committed == 0) << at << ": Commit said " << committed;
        // 5: the memory I/O could not record a write (a failed write).
        EXPECT_TRUE(committed == 0 || committed == TWL_ENOMEM || committed == TWL_EACCESS)
            << at << " " << committed;
        expectSound(m, "/mem/X.TWL", at);
        expectSound(m, "/mem/Y.TWL", at);
        (xNew ? sawKept : sawDropped) = true;
        if (!hit) break;
        ASSERT_LT(n, 20000);
    }
    EXPECT_TRUE(sawKept);
    EXPECT_TRUE(sawDropped);
}

// Memory stays short from some allocation of the Add on, so that taking
// back the Add's own changes fails too: then the transaction is marked
// failed, and its Commit drops everything and says so (8), never committing
// what is left of it.
TEST(CommitFaults, ATransactionWhoseFailedOperationCannotBeTakenBackFailsAsAWhole) {
    MemFiles m;
    auto t = peopleTable("/mem/X");
    fillPeople(*t);
    m.snapshot();
    bool sawFailedCommit = false;
    for (long n = 1;; ++n) {
        m.restore();
        const std::string at = "allocations from " + std::to_string(n);
        ASSERT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0) << at;
        ASSERT_EQ(t->err(TWL_BeginTransaction), 0) << at;
        ASSERT_EQ(renamePerson(*t, 1, "Ann"), 0) << at;
        t->setPerson(3, "Cy");
        failAllocationsFrom(n);
        const int added = t->err(TWL_Add);
        const bool hit = allocationFailed();
        failAllocationAt(0);
        const int committed = t->err(TWL_Commit);
        ASSERT_EQ(t->err(TWL_Close), 0) << at;
        ASSERT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0) << at;
        const std::string first = nameOf(*t, 1), third = nameOf(*t, 3);
        ASSERT_EQ(t->err(TWL_Close), 0) << at;
        expectSound(m, "/mem/X.TWL", at);
        if (!hit) {
            EXPECT_EQ(added, 0) << at;
            break;
        }
        EXPECT_EQ(added, TWL_ENOMEM) << at;
        EXPECT_TRUE(committed == 0 || committed == TWL_ENOMEM) << at << " " << committed;
        EXPECT_EQ(first, committed == 0 ? "Ann" : "Ada") << at << ": Commit said " << committed;
        EXPECT_EQ(third, "") << at;
        sawFailedCommit |= committed == TWL_ENOMEM;
        ASSERT_LT(n, 5000);
    }
    EXPECT_TRUE(sawFailedCommit) << "no rollback ran out of memory";
}
