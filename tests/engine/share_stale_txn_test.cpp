// A station killed between its transactions leaves the id it had reserved in
// the transaction control file. The next station that starts on this host
// clears what is provably safe: the ids of its stations that are gone since
// this host booted and that no marker can name. An id a commit had in flight,
// and anything of another host, stays.
#include "file/engine_file.h"
#include "keys/btree.h"
#include "sharing/station.h"
#include "station.h"
#include "table_fixture.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace twltest;
namespace fs = std::filesystem;

namespace {

std::vector<uint32_t> idsIn(const std::string& tcf) {
    twl::OpenOptions opt;
    opt.write = false;
    twl::EngineFile* f = nullptr;
    std::vector<uint32_t> ids;
    EXPECT_TRUE(twl::EngineFile::open(tcf, opt, &f).ok()) << tcf;
    if (!f) return ids;
    twl::Cursor c(*f);
    for (bool ok = c.first(); ok; ok = c.next())
        if (c.key().size() == 4) ids.push_back(twl::getBe32(c.key().data()));
    f->release();
    return ids;
}

void insertId(const std::string& tcf, uint32_t id) {
    twl::EngineFile* f = nullptr;
    ASSERT_TRUE(twl::EngineFile::open(tcf, twl::OpenOptions{}, &f).ok());
    uint8_t k[4];
    twl::putBe32(k, id);
    ASSERT_TRUE(twl::btreeInsert(*f, twl::ByteSpan(k, 4), {}));
    ASSERT_TRUE(f->release().ok());
}

std::vector<std::string> stationFiles(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string n = e.path().filename();
        if (n.rfind("tarnwell.tcf.st-", 0) == 0) out.push_back(n);
    }
    std::sort(out.begin(), out.end());
    return out;
}

int addToBoth(Table& x, Table& y, int num) {
    if (int e = x.err(TWL_BeginTransaction)) return e;
    if (int e = y.err(TWL_BeginTransaction)) return e;
    for (Table* t : {&x, &y}) {
        t->setPerson(num, "in a transaction");
        if (int e = t->err(TWL_Add)) return e;
    }
    return x.err(TWL_Commit);
}

} // namespace

TEST(ShareStaleTransactions, AKilledStationsReservedIdIsClearedAtTheNextStart) {
    // A folder of its own: its control file holds this test's ids only.
    const std::string dir = testPath("stale");
    fs::create_directories(dir);
    const std::string px = dir + "/X", py = dir + "/Y", tcf = dir + "/tarnwell.tcf";
    ASSERT_EQ(peopleTable(px)->err(TWL_Create), 0);
    ASSERT_EQ(peopleTable(py)->err(TWL_Create), 0);

    // A station commits a transaction over both files, then is killed.
    {
        Station victim([px, py]() -> Station::Step {
            auto x = std::shared_ptr<Table>(peopleTable(px));
            auto y = std::shared_ptr<Table>(peopleTable(py));
            return [x, y](char) {
                if (int e = x->err(TWL_Open, {Table::w(0x42)})) return e;
                if (int e = y->err(TWL_Open, {Table::w(0x42)})) return e;
                return addToBoth(*x, *y, 1);
            };
        });
        ASSERT_EQ(victim.ask('t'), 0);
        kill(victim.pid(), SIGKILL);
        victim.wait();
    }
    const std::vector<uint32_t> left = idsIn(tcf);
    ASSERT_EQ(left.size(), 1u) << "the id the killed station had reserved";
    ASSERT_EQ(stationFiles(dir).size(), 1u);

    // Stations that are gone too, as their station files say: one of this
    // host that had a commit in flight, one of another host.
    const twl::share::StationId me = twl::share::thisStation();
    twl::share::StationId gone = me, elsewhere = me;
    {
        Station exited([]() -> Station::Step { return [](char) { return int(getpid()); }; });
        gone.pid = exited.ask('p');
    }
    elsewhere.machine = "another-machine";
    elsewhere.host = "elsewhere";
    const uint32_t inFlight = 0xABCDEF, theirs = 0xABCDEE;
    insertId(tcf, inFlight);
    insertId(tcf, theirs);
    std::ofstream(tcf + ".st-gone")
        << "Tarnwell control file station\n"
        << twl::share::encodeStation(gone) << "reserved=0\ninflight=" << inFlight << "\n";
    std::ofstream(tcf + ".st-elsewhere")
        << "Tarnwell control file station\n"
        << twl::share::encodeStation(elsewhere) << "reserved=" << theirs << "\ninflight=0\n";

    // This station's first transaction clears what is safe.
    auto x = peopleTable(px), y = peopleTable(py);
    ASSERT_EQ(x->err(TWL_Open, {Table::w(0x42)}), 0);
    ASSERT_EQ(y->err(TWL_Open, {Table::w(0x42)}), 0);
    ASSERT_EQ(addToBoth(*x, *y, 2), 0);
    std::vector<uint32_t> now = idsIn(tcf);
    EXPECT_EQ(std::count(now.begin(), now.end(), left[0]), 0) << "the killed station's id stays";
    EXPECT_EQ(std::count(now.begin(), now.end(), inFlight), 1);
    EXPECT_EQ(std::count(now.begin(), now.end(), theirs), 1);
    EXPECT_EQ(now.size(), 3u) << "and the one this station reserved";
    std::vector<std::string> files = stationFiles(dir);
    EXPECT_EQ(std::count(files.begin(), files.end(), "tarnwell.tcf.st-elsewhere"), 1);
    EXPECT_EQ(std::count(files.begin(), files.end(), "tarnwell.tcf.st-gone"), 0);
    EXPECT_EQ(files.size(), 2u) << "another host's and this station's";

    // Closed: this station's reserved id and station file go too.
    ASSERT_EQ(x->err(TWL_Close), 0);
    ASSERT_EQ(y->err(TWL_Close), 0);
    now = idsIn(tcf);
    std::sort(now.begin(), now.end());
    EXPECT_EQ(now, (std::vector<uint32_t>{theirs, inFlight}));
    EXPECT_EQ(stationFiles(dir), std::vector<std::string>{"tarnwell.tcf.st-elsewhere"});
    checkTablesClean(px);
    checkTablesClean(py);
}
