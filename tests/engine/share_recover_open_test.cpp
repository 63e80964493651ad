// An interrupted commit that a station finds at its open: finished there and
// then when the writer's lock can be had without waiting, else read through
// the pending copies until it can be.
#include "file/engine_file.h"
#include "file/format.h"
#include "records/storefile.h"
#include "station.h"
#include "table_fixture.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

using namespace twltest;

namespace {

std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Whether the header at offset 0 of the file names a pending area.
bool pendingOnDisk(const std::string& path) {
    const std::vector<uint8_t> b = fileBytes(path);
    return b.size() >= 14 && twl::getLe32(&b[6]) != twl::getLe32(&b[10]);
}

// The people table at `path` with records 1..2 committed and the add of
// person 3 cut off right after its commit point (nothing of it home yet).
void makeInterrupted(const std::string& path) {
    {
        auto t = peopleTable(path);
        ASSERT_EQ(t->err(TWL_Create), 0);
        ASSERT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
        for (int i = 1; i <= 2; ++i) {
            t->setPerson(i, "p" + std::to_string(i));
            ASSERT_EQ(t->err(TWL_Add), 0);
        }
        ASSERT_EQ(t->err(TWL_Close), 0);
    }
    const std::string file = path + ".TWL";
    const std::vector<uint8_t> committed = fileBytes(file);
    auto store = twl::MemStore::make(file);
    twl::setFileOpener([&](const std::string&, const twl::OpenOptions& o, twl::EngineFile** out) {
        return twl::EngineFile::open(store->open(), o, out);
    });
    for (int n = 1; n < 50; ++n) {
        store->bytes = committed;
        store->settle();
        store->resetFaults();
        auto t = peopleTable(path);
        ASSERT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
        store->stopAtWrite = n; // the station dies at this write
        t->setPerson(3, "p3");
        t->err(TWL_Add);
        t->err(TWL_Close);
        if (store->bytes.size() >= 14 &&
            twl::getLe32(&store->bytes[6]) != twl::getLe32(&store->bytes[10]))
            break;
    }
    twl::setFileOpener(nullptr);
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(store->bytes.data()),
               std::streamsize(store->bytes.size()));
    ASSERT_TRUE(pendingOnDisk(file));
}

int count(Table& t) {
    return t.op(TWL_RecordCount).value;
}

} // namespace

// Nobody else has the file open: the open finishes the commit.
TEST(ShareRecoverOpen, AStationAloneFinishesTheCommitAtOpen) {
    const std::string path = testPath("finish");
    makeInterrupted(path);
    auto t = peopleTable(path);
    ASSERT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
    EXPECT_FALSE(pendingOnDisk(path + ".TWL")) << "the commit was left to the first write";
    EXPECT_EQ(count(*t), 3);
    ASSERT_EQ(t->err(TWL_Close), 0);
    checkTablesClean(path);
}

// Another station reads meanwhile (it keeps its reader lock in a
// transaction): the open reads through the copies; once that station is
// done, the next access finishes the commit.
TEST(ShareRecoverOpen, WithAReaderPresentTheCommitIsReadThroughTheCopies) {
    const std::string path = testPath("through");
    makeInterrupted(path);
    Station reader([path]() -> Station::Step {
        auto t = std::shared_ptr<Table>(peopleTable(path));
        return [t](char c) {
            if (c == 'o') return t->err(TWL_Open, {Table::w(0x40)}); // read only: never writes
            if (c == 't') {
                if (int e = t->err(TWL_BeginTransaction)) return e;
                return t->op(TWL_RecordCount).value;
            }
            return t->err(TWL_Commit);
        };
    });
    ASSERT_EQ(reader.ask('o'), 0);
    EXPECT_EQ(reader.ask('t'), 3);
    auto t = peopleTable(path);
    ASSERT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
    EXPECT_TRUE(pendingOnDisk(path + ".TWL"));
    EXPECT_EQ(count(*t), 3);
    ASSERT_EQ(reader.ask('c'), 0);
    EXPECT_EQ(count(*t), 3);
    EXPECT_FALSE(pendingOnDisk(path + ".TWL"));
    ASSERT_EQ(t->err(TWL_Close), 0);
    checkTablesClean(path);
}
