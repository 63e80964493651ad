// A stream on one table next to a transaction on another table of the same
// physical file: what the stream put in before the transaction began is its
// own and stays; what it streamed during the transaction goes with the
// transaction, and a Rollback that drops it tells the stream (56).
#include "table_fixture.h"

#include <gtest/gtest.h>

using namespace twltest;

namespace {

struct StreamCase {
    uint16_t ends;    // TWL_Rollback or TWL_Commit, on the transaction's table
    uint16_t firstOp; // the stream's first operation afterwards
    int reported;     // what that operation reports
    int32_t kept;     // rows of the streaming table afterwards
};

class ShareStreamTxn : public ::testing::TestWithParam<StreamCase> {};

} // namespace

TEST_P(ShareStreamTxn, StreamHearsWhatATransactionOfAnotherTableDropped) {
    const StreamCase c = GetParam();
    const std::string path = testPath("streamtxn");
    auto a = peopleTable(path + "\\!A");
    auto b = peopleTable(path + "\\!B");
    for (Table* t : {a.get(), b.get()}) {
        ASSERT_EQ(t->err(TWL_Create), 0);
        ASSERT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
    }
    ASSERT_EQ(a->err(TWL_BeginStream), 0);
    a->setPerson(1, "before");
    ASSERT_EQ(a->err(TWL_Add), 0); // streamed, not yet committed
    ASSERT_EQ(b->err(TWL_BeginTransaction), 0);
    a->setPerson(2, "during");
    ASSERT_EQ(a->err(TWL_Add), 0);
    b->setPerson(1, "transaction");
    ASSERT_EQ(b->err(TWL_Add), 0);
    ASSERT_EQ(b->err(c.ends), 0);

    EXPECT_EQ(a->err(c.firstOp), c.reported);
    if (c.firstOp != TWL_EndStream) {
        EXPECT_EQ(a->err(TWL_RecordCount), 0) << "reported once";
        EXPECT_EQ(a->err(TWL_EndStream), 0);
    }
    EXPECT_EQ(a->op(TWL_RecordCount).value, c.kept);
    EXPECT_EQ(b->op(TWL_RecordCount).value, c.ends == TWL_Commit ? 1 : 0);
    for (Table* t : {a.get(), b.get()})
        ASSERT_EQ(t->err(TWL_Close), 0);

    // Reopened: the same rows are on disk.
    ASSERT_EQ(a->err(TWL_Open, {Table::w(0x40)}), 0);
    EXPECT_EQ(a->op(TWL_RecordCount).value, c.kept);
    ASSERT_EQ(a->err(TWL_Close), 0);
}

INSTANTIATE_TEST_SUITE_P(Ends, ShareStreamTxn,
                         ::testing::Values(StreamCase{TWL_Rollback, TWL_RecordCount, TWL_EINTRANS,
                                                      1},
                                           StreamCase{TWL_Rollback, TWL_EndStream, TWL_EINTRANS, 1},
                                           StreamCase{TWL_Commit, TWL_RecordCount, 0, 2}));
