// Stream mode when the deferred commit fails: every streaming table of the file
// hears of its lost changes once, at its next operation or at EndStream, and
// the table whose operation ran the commit reports it as its own.
#include "file/engine_file.h"
#include "records/storefile.h"
#include "records/tablecheck.h"
#include "table_fixture.h"

#include <gtest/gtest.h>

using namespace twltest;

namespace {

enum class Fault { Write, Flush };
enum class Trigger { OtherTable, StreamItself };

struct LostCase {
    Fault fault;
    Trigger trigger;
};

class TableStreamLoss : public ::testing::TestWithParam<LostCase> {
protected:
    void SetUp() override {
        twl::setFileOpener(
            [store = store_](const std::string&, const twl::OpenOptions& o, twl::EngineFile** out) {
                return twl::EngineFile::open(store->open(), o, out);
            });
    }
    void TearDown() override { twl::setFileOpener(nullptr); }

    void arm() {
        store_->resetFaults();
        if (GetParam().fault == Fault::Write)
            store_->failWriteAt = 1;
        else
            store_->failFlushAt = 1;
    }

    std::shared_ptr<twl::MemStore> store_ = twl::MemStore::make("/mem/stream.TWL");
};

TEST_P(TableStreamLoss, EveryStreamingTableHearsOfItsLostChanges) {
    const std::string path = testPath("streamloss");
    auto a = peopleTable(path + "\\!A");
    auto b = peopleTable(path + "\\!B");
    auto c = peopleTable(path + "\\!C");
    for (auto* t : {a.get(), b.get(), c.get()}) {
        ASSERT_EQ(t->err(TWL_Create), 0);
        ASSERT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
    }
    b->setPerson(1, "kept");
    ASSERT_EQ(b->err(TWL_Add), 0);

    ASSERT_EQ(a->err(TWL_BeginStream), 0);
    ASSERT_EQ(c->err(TWL_BeginStream), 0);
    c->setPerson(1, "c");
    ASSERT_EQ(c->err(TWL_Add), 0);
    store_->resetFaults();
    for (int i = 1; i <= 100; ++i) {
        a->setPerson(i, "streamed");
        ASSERT_EQ(a->err(TWL_Add), 0);
    }
    ASSERT_EQ(store_->writes, 0) << "100 adds are below the stream commit";

    arm();
    int code = 0;
    if (GetParam().trigger == Trigger::OtherTable) {
        // B's own add is lost with the streamed rows: its Add says so.
        b->setPerson(2, "lost");
        code = b->err(TWL_Add);
        ASSERT_NE(code, 0);
        // A's next operation, whatever it is, reports the loss once.
        EXPECT_EQ(a->err(TWL_RecordCount), code);
    } else {
        // A streams on until its own add runs the commit, and reports it there.
        for (int i = 101; i < 100000 && code == 0; ++i) {
            a->setPerson(i, "streamed");
            code = a->err(TWL_Add);
        }
        ASSERT_NE(code, 0);
    }
    // After a failed write the file is back at its last commit and goes on;
    // after a failed flush it reads on but refuses writes with that error
    // until it is reopened.
    const bool goesOn = GetParam().fault == Fault::Write;
    EXPECT_EQ(a->err(TWL_RecordCount), 0) << "reported once";
    EXPECT_EQ(a->err(TWL_EndStream), 0) << "already reported";
    // C did nothing since: its EndStream is the first to hear, and reports it.
    EXPECT_EQ(c->err(TWL_EndStream), code);
    EXPECT_EQ(c->err(TWL_RecordCount), 0);
    b->setPerson(3, "after");
    EXPECT_EQ(b->err(TWL_Add), goesOn ? 0 : code);
    for (auto* t : {a.get(), b.get(), c.get()})
        EXPECT_EQ(t->err(TWL_Close), 0);

    // Reopened: the file as it was before the stream, and sound.
    store_->resetFaults();
    for (auto [t, count] : {std::pair{a.get(), 0}, {b.get(), goesOn ? 2 : 1}, {c.get(), 0}}) {
        ASSERT_EQ(t->err(TWL_Open, {Table::w(0x40)}), 0);
        EXPECT_EQ(t->op(TWL_RecordCount).value, count);
        ASSERT_EQ(t->err(TWL_Close), 0);
    }
    twl::OpenOptions opt;
    opt.write = false;
    twl::EngineFile* f = nullptr;
    ASSERT_TRUE(twl::EngineFile::open(store_->open(), opt, &f).ok());
    const twl::TableCheckReport r = twl::checkTables(*f);
    f->release();
    EXPECT_TRUE(r.file.ok()) << r.file.text();
    for (const std::string& fault : r.faults)
        ADD_FAILURE() << fault;
    EXPECT_EQ(r.tables.size(), 3u);
}

// A stream begun after a failed commit did not lose anything to it.
TEST(TableStream, AStreamBegunAfterAFailedCommitHearsNothingOfIt) {
    auto store = twl::MemStore::make("/mem/later.TWL");
    twl::setFileOpener(
        [store](const std::string&, const twl::OpenOptions& o, twl::EngineFile** out) {
            return twl::EngineFile::open(store->open(), o, out);
        });
    struct Reset {
        ~Reset() { twl::setFileOpener(nullptr); }
    } reset;
    const std::string path = testPath("streamlater");
    auto a = peopleTable(path + "\\!A");
    auto b = peopleTable(path + "\\!B");
    for (auto* t : {a.get(), b.get()}) {
        ASSERT_EQ(t->err(TWL_Create), 0);
        ASSERT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
    }
    store->resetFaults();
    store->failWriteAt = 1;
    b->setPerson(1, "lost");
    ASSERT_NE(b->err(TWL_Add), 0);
    ASSERT_EQ(a->err(TWL_BeginStream), 0);
    EXPECT_EQ(a->err(TWL_RecordCount), 0);
    a->setPerson(1, "kept");
    EXPECT_EQ(a->err(TWL_Add), 0);
    EXPECT_EQ(a->err(TWL_EndStream), 0);
    EXPECT_EQ(a->op(TWL_RecordCount).value, 1);
    for (auto* t : {a.get(), b.get()})
        EXPECT_EQ(t->err(TWL_Close), 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, TableStreamLoss,
                         ::testing::Values(LostCase{Fault::Write, Trigger::OtherTable},
                                           LostCase{Fault::Flush, Trigger::OtherTable},
                                           LostCase{Fault::Write, Trigger::StreamItself},
                                           LostCase{Fault::Flush, Trigger::StreamItself}),
                         [](const auto& info) {
                             return std::string(info.param.fault == Fault::Write ? "Write"
                                                                                 : "Flush") +
                                    (info.param.trigger == Trigger::OtherTable ? "ByOtherTable"
                                                                               : "ByItself");
                         });

} // namespace
