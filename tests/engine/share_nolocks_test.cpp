// A folder without region locks (every lock call fails with ENOLCK, as on an
// NFS mount without its lock service): a data file is open for one station
// at a time, kept so by its lock file, and every other station's open is
// refused with 32 and told why.
#include "file/io.h"
#include "sharing/lockfile.h"
#include "sharing/station.h"
#include "station.h"
#include "table_fixture.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

using namespace twltest;
namespace fs = std::filesystem;

namespace {

std::vector<int> g_notes;
void note(int what, FileBlock*, int) {
    g_notes.push_back(what);
}
bool toldInUse() {
    return std::find(g_notes.begin(), g_notes.end(), int(TWL_NOTE_IN_USE)) != g_notes.end();
}

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class NoLocks : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = testPath("nolocks");
        lock_ = path_ + ".TWL.lck";
        twl::failRegionLocksWith(ENOLCK);
        auto t = peopleTable(path_);
        ASSERT_EQ(t->err(TWL_Create), 0);
        ASSERT_FALSE(fs::exists(lock_)) << "left behind by Create";
        setTestNotify(note);
        g_notes.clear();
    }
    void TearDown() override {
        setTestNotify(nullptr);
        twl::failRegionLocksWith(0);
    }

    // The other station: 'o' opens (answer: error * 10 + 1 when told why),
    // 'c' closes, 'a' adds a person.
    std::unique_ptr<Station> other() {
        return std::make_unique<Station>([path = path_]() -> Station::Step {
            auto t = std::shared_ptr<Table>(peopleTable(path));
            setTestNotify(note);
            return [t](char c) {
                if (c == 'c') return t->err(TWL_Close);
                if (c == 'a') {
                    t->setPerson(77, "other");
                    return t->err(TWL_Add);
                }
                g_notes.clear();
                const int e = t->err(TWL_Open, {Table::w(0x42)});
                return e * 10 + (toldInUse() ? 1 : 0);
            };
        });
    }

    // A lock file as `who` would have made it.
    void writeLockFile(const twl::share::StationId& who) {
        std::ofstream(lock_) << "Tarnwell lock file: this station has the file open\n"
                             << twl::share::encodeStation(who);
    }

    std::string path_, lock_;
};

} // namespace

TEST_F(NoLocks, ASecondStationIsRefusedAndToldWhy) {
    auto mine = peopleTable(path_);
    ASSERT_EQ(mine->err(TWL_Open, {Table::w(0x42)}), 0);
    ASSERT_TRUE(fs::exists(lock_));
    EXPECT_EQ(readAll(lock_), twl::share::lockFileText());
    auto station = other();
    EXPECT_EQ(station->ask('o'), TWL_ELOCKED * 10 + 1);
    // The lock file is the station's, not the table's: a second table of this
    // station on the file opens, and the file stays locked until the last close.
    auto second = peopleTable(path_);
    ASSERT_EQ(second->err(TWL_Open, {Table::w(0x42)}), 0);
    ASSERT_EQ(mine->err(TWL_Close), 0);
    EXPECT_TRUE(fs::exists(lock_));
    EXPECT_EQ(station->ask('o'), TWL_ELOCKED * 10 + 1);
    ASSERT_EQ(second->err(TWL_Close), 0);
    EXPECT_FALSE(fs::exists(lock_)) << "the last close removes it";
    EXPECT_EQ(station->ask('o'), 0);
    EXPECT_EQ(mine->err(TWL_Open, {Table::w(0x40)}), TWL_ELOCKED); // readers too
    EXPECT_TRUE(toldInUse());
    EXPECT_EQ(station->ask('c'), 0);
    EXPECT_FALSE(fs::exists(lock_));
}

// Four stations add 300 records each, each opening the file when it can:
// every record is kept.
TEST_F(NoLocks, FourStationsAddingKeepEveryRecord) {
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<std::unique_ptr<Station>> stations;
    for (int s = 0; s < 4; ++s)
        stations.push_back(
            std::make_unique<Station>([path = path_, s, in = go[0]]() -> Station::Step {
                return [path, s, in](char) {
                    char c;
                    if (read(in, &c, 1) != 1) return -1;
                    auto t = peopleTable(path);
                    int e = TWL_ELOCKED;
                    for (int tries = 0; tries < 200000 && e == TWL_ELOCKED; ++tries)
                        e = t->err(TWL_Open, {Table::w(0x42)});
                    if (e) return 1000 + e;
                    int added = 0;
                    for (int i = 0; i < 300; ++i) {
                        t->setPerson(s * 1000 + i, "station " + std::to_string(s));
                        if (t->err(TWL_Add) == 0) ++added;
                    }
                    if (int c2 = t->err(TWL_Close)) return 2000 + c2;
                    return added;
                };
            }));
    for (auto& st : stations)
        st->send('r');
    ASSERT_EQ(write(go[1], "abcd", 4), 4);
    for (auto& st : stations)
        EXPECT_EQ(st->answer(), 300);
    close(go[0]);
    close(go[1]);
    EXPECT_FALSE(fs::exists(lock_));
    auto t = peopleTable(path_);
    ASSERT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
    EXPECT_EQ(t->op(TWL_RecordCount).value, 1200);
    ASSERT_EQ(t->err(TWL_Close), 0);
    checkTablesClean(path_);
}

// A lock file left by a station that is gone is taken over only when that is
// proven: the same host, and that process is no more (or the host booted
// since). Another host's, one of a live process, or one that cannot be read
// keeps every other station out.
TEST_F(NoLocks, AStaleLockFileIsTakenOverOnlyWhenItsStationIsProvablyGone) {
    // A station killed with the file open.
    {
        auto victim = other();
        ASSERT_EQ(victim->ask('o'), 0);
        ASSERT_EQ(victim->ask('a'), 0);
        kill(victim->pid(), SIGKILL);
        victim->wait();
    }
    ASSERT_TRUE(fs::exists(lock_));
    auto mine = peopleTable(path_);
    ASSERT_EQ(mine->err(TWL_Open, {Table::w(0x42)}), 0) << "the killed station's lock file stays";
    EXPECT_EQ(readAll(lock_), twl::share::lockFileText());
    EXPECT_EQ(mine->op(TWL_RecordCount).value, 1);
    ASSERT_EQ(mine->err(TWL_Close), 0);
    EXPECT_FALSE(fs::exists(lock_));
    EXPECT_FALSE(fs::exists(path_ + ".TWL.lck-takeover"));

    const twl::share::StationId me = twl::share::thisStation();
    struct Case {
        const char* what;
        twl::share::StationId who;
        bool takenOver;
    };
    auto with = [&](auto change) {
        twl::share::StationId s = me;
        change(s);
        return s;
    };
    const Case cases[] = {
        {"this host, booted since", with([](auto& s) { s.boot = "another-boot"; }), true},
        {"this host, the process id given again", with([](auto& s) { s.start += 12345; }), true},
        {"another host", with([](auto& s) {
             s.machine = "another-machine";
             s.host = "elsewhere";
         }),
         false},
        {"another host of the same name and id", with([](auto& s) {
             s.host = "elsewhere";
             s.boot = "another-boot";
         }),
         false},
        {"a live process of this host", with([](auto& s) {
             s.pid = long(getppid());
             s.start = 0;
         }),
         false},
    };
    for (const Case& c : cases) {
        writeLockFile(c.who);
        auto t = peopleTable(path_);
        g_notes.clear();
        const int e = t->err(TWL_Open, {Table::w(0x42)});
        EXPECT_EQ(e, c.takenOver ? 0 : TWL_ELOCKED) << c.what;
        EXPECT_EQ(toldInUse(), !c.takenOver) << c.what;
        if (e == 0) {
            ASSERT_EQ(t->err(TWL_Close), 0);
            EXPECT_FALSE(fs::exists(lock_)) << c.what;
        } else {
            EXPECT_EQ(readAll(lock_).find(twl::share::encodeStation(c.who)) != std::string::npos,
                      true)
                << c.what << ": a lock file kept out must stay as it was";
        }
        fs::remove(lock_);
    }
    std::ofstream(lock_) << ""; // cut off while it was made: names nobody provably gone
    auto t = peopleTable(path_);
    EXPECT_EQ(t->err(TWL_Open, {Table::w(0x42)}), TWL_ELOCKED);
    fs::remove(lock_);
    EXPECT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
    ASSERT_EQ(t->err(TWL_Close), 0);
}

// Two stations with files of their own in one folder commit transactions over
// two files each: the control file they share is not kept open (and so
// locked) by one of them between its commits.
TEST_F(NoLocks, TheControlFileIsNotKeptBetweenCommits) {
    const std::string dir = fs::path(path_).parent_path();
    auto transaction = [](Table& a, Table& b, int num) {
        if (int e = a.err(TWL_BeginTransaction)) return e;
        if (int e = b.err(TWL_BeginTransaction)) return e;
        for (Table* t : {&a, &b}) {
            t->setPerson(num, "in a transaction");
            if (int e = t->err(TWL_Add)) return e;
        }
        return a.err(TWL_Commit);
    };
    std::vector<std::string> paths;
    for (const char* stem : {"mine1", "mine2", "theirs1", "theirs2"}) {
        paths.push_back(testPath(stem));
        ASSERT_EQ(peopleTable(paths.back())->err(TWL_Create), 0);
    }
    auto a = peopleTable(paths[0]), b = peopleTable(paths[1]);
    ASSERT_EQ(a->err(TWL_Open, {Table::w(0x42)}), 0);
    ASSERT_EQ(b->err(TWL_Open, {Table::w(0x42)}), 0);
    Station station([p = paths, transaction]() -> Station::Step {
        auto x = std::shared_ptr<Table>(peopleTable(p[2]));
        auto y = std::shared_ptr<Table>(peopleTable(p[3]));
        x->err(TWL_Open, {Table::w(0x42)});
        y->err(TWL_Open, {Table::w(0x42)});
        return [x, y, transaction, n = 0](char) mutable { return transaction(*x, *y, ++n); };
    });
    for (int round = 1; round <= 3; ++round) {
        EXPECT_EQ(transaction(*a, *b, round), 0) << round;
        EXPECT_FALSE(fs::exists(dir + "/tarnwell.tcf.lck")) << round;
        EXPECT_EQ(station.ask('t'), 0) << round;
        EXPECT_FALSE(fs::exists(dir + "/tarnwell.tcf.lck")) << round;
    }
    EXPECT_EQ(a->op(TWL_RecordCount).value, 3);
    ASSERT_EQ(a->err(TWL_Close), 0);
    ASSERT_EQ(b->err(TWL_Close), 0);
}

// Moving or copying the whole file while another station has it (or the
// copy's target) open is refused too.
TEST_F(NoLocks, WholeFileCommandsRespectTheLockFile) {
    const std::string other2 = testPath("nolockscopy");
    auto station = other();
    ASSERT_EQ(station->ask('o'), 0);
    auto t = peopleTable(path_);
    EXPECT_EQ(t->err(TWL_Rename, {Table::t(other2)}), TWL_ELOCKED);
    EXPECT_EQ(t->err(TWL_CopyFile, {Table::t(other2)}), TWL_ELOCKED);
    EXPECT_TRUE(fs::exists(path_ + ".TWL"));
    EXPECT_FALSE(fs::exists(other2 + ".TWL"));
    ASSERT_EQ(station->ask('c'), 0);
    EXPECT_EQ(t->err(TWL_CopyFile, {Table::t(other2)}), 0);
    EXPECT_TRUE(fs::exists(other2 + ".TWL"));
}
