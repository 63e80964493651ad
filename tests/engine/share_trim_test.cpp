// The last close cuts a file to its committed end, also in the program's own
// mode (read/write, deny none), whenever that is safe: the writer's lock can
// be had without waiting and nothing is pending. A station that reads meanwhile
// (here a process stopped inside its transaction) keeps the file as it is.
#include "table_fixture.h"

#include "file/engine_file.h"
#include "records/store.h"
#include "records/tablecheck.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace twltest;

namespace {

uint64_t sizeOf(const std::string& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
}

struct Committed {
    uint64_t end = 0;
    bool ok = false;
    std::string faults;
};

// The committed end and the structural check, as another reader sees them.
Committed committedOf(const std::string& file) {
    Committed c;
    twl::StoreFile* f = nullptr;
    if (!twl::openStoreFile(file, 0x40, "", &f).ok()) return c;
    twl::EngineFile& ef = *twl::engineFileOf(f);
    c.end = ef.header().committedEnd();
    const twl::TableCheckReport r = twl::checkTables(ef);
    c.ok = r.ok();
    for (const std::string& s : r.file.faults)
        c.faults += s + "\n";
    for (const std::string& s : r.faults)
        c.faults += s + "\n";
    twl::releaseStoreFile(f);
    return c;
}

void addPeople(Table& t, int from, int n) {
    for (int i = from; i < from + n; ++i) {
        t.setPerson(i, "person " + std::to_string(i));
        std::memset(t.memo(0), 'a' + i % 26, 200);
        ASSERT_EQ(t.err(TWL_Add), 0);
    }
}

// A master file of about 1 KiB of records and memos, made and closed the way
// the program does it, is no larger than its committed end.
TEST(ShareTrim, TheProgramsModeIsCutAtTheLastClose) {
    const std::string path = testPath("trim");
    auto t = peopleTable(path);
    ASSERT_EQ(t->err(TWL_Create), 0);
    ASSERT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
    addPeople(*t, 1, 4);
    ASSERT_EQ(t->err(TWL_Close), 0);
    const Committed c = committedOf(path + ".TWL");
    ASSERT_TRUE(c.ok) << c.faults;
    EXPECT_LT(c.end, 16u * 1024);
    EXPECT_EQ(sizeOf(path + ".TWL"), c.end);
}

// The other station: forked while this one has nothing open; it opens the
// table itself when told, reads record 2 inside a transaction (so it holds a
// reader slot), says so and stops itself; continued, it commits and waits
// for the word to close.
pid_t startReader(const std::string& path, int* go, int* ready) {
    int toChild[2], toParent[2];
    if (pipe(toChild) != 0 || pipe(toParent) != 0) std::abort();
    const pid_t pid = fork();
    if (pid == 0) {
        close(toChild[1]);
        close(toParent[0]);
        char c = 0;
        int rc = 0;
        if (read(toChild[0], &c, 1) != 1) _exit(3);
        {
            auto t = peopleTable(path);
            rc = t->err(TWL_Open, {Table::w(0x42)});
            if (!rc) rc = t->err(TWL_BeginTransaction);
            if (!rc) rc = t->err(TWL_GetByRecordNumber, {Table::l(2)});
            if (write(toParent[1], &rc, sizeof rc) != sizeof rc) _exit(3);
            raise(SIGSTOP);
            if (!rc) rc = t->err(TWL_Commit);
            if (write(toParent[1], &rc, sizeof rc) != sizeof rc) _exit(3);
            if (read(toChild[0], &c, 1) != 1) _exit(3);
            if (!rc) rc = t->err(TWL_Close);
        }
        _exit(rc == 0 ? 0 : 4);
    }
    close(toChild[0]);
    close(toParent[1]);
    *go = toChild[1];
    *ready = toParent[0];
    return pid;
}

TEST(ShareTrim, NotUnderAStationThatReadsButAtItsOwnLastClose) {
    const std::string path = testPath("trim2");
    const std::string file = path + ".TWL";
    int go = -1, ready = -1;
    const pid_t pid = startReader(path, &go, &ready);
    auto t = peopleTable(path);
    ASSERT_EQ(t->err(TWL_Create), 0);
    ASSERT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
    addPeople(*t, 1, 40); // the commits write zeros ahead of the file's end
    ASSERT_EQ(write(go, "o", 1), 1);
    int rc = -1;
    ASSERT_EQ(read(ready, &rc, sizeof rc), ssize_t(sizeof rc));
    ASSERT_EQ(rc, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status));

    // The reader is stopped holding its slot: this close cannot be the writer
    // without waiting for it, so the file stays as it is.
    const uint64_t grown = sizeOf(file);
    ASSERT_EQ(t->err(TWL_Close), 0);
    EXPECT_EQ(sizeOf(file), grown);
    const Committed mid = committedOf(file);
    ASSERT_TRUE(mid.ok) << mid.faults;
    EXPECT_GT(grown, mid.end);

    // Idle but still open there: the next last close here cuts.
    kill(pid, SIGCONT);
    ASSERT_EQ(read(ready, &rc, sizeof rc), ssize_t(sizeof rc));
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
    addPeople(*t, 100, 20);
    ASSERT_EQ(t->err(TWL_Close), 0);
    const Committed after = committedOf(file);
    ASSERT_TRUE(after.ok) << after.faults;
    EXPECT_EQ(sizeOf(file), after.end);

    ASSERT_EQ(write(go, "c", 1), 1);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(go);
    close(ready);
    const Committed last = committedOf(file);
    ASSERT_TRUE(last.ok) << last.faults;
    EXPECT_EQ(sizeOf(file), last.end);
}

} // namespace
