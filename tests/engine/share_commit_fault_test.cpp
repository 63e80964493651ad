// Faults of writes and allocations as the entry reports them: a change is
// reported as made exactly when it is kept.
#include "file/engine_file.h"
#include "records/storefile.h"
#include "table_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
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
        twl::setFileOpener([s = store](const std::string&, const twl::OpenOptions& o,
                                       twl::EngineFile** out) {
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
        EXPECT_EQ(added == 0, (kept & 0b10) != 0) << at << ": reported " << added << ", kept " << kept;
        EXPECT_EQ(told, added == 0) << at;
        if (added == 0) {
            sawAfter = true;
            EXPECT_EQ(next, TWL_EACCESS) << at << ": the file must refuse writes until reopened";
            EXPECT_EQ(kept, 0b011) << at;
        } else {
            sawBefore = true;
            EXPECT_EQ(added, TWL_EACCESS) << at;
            EXPECT_TRUE(kept == 0b101 || (kept == 0b001 && next == TWL_EACCESS)) << at << " " << kept;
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
