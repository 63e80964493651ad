// Positions of every kind and what Next / Previous / Skip read from them.
#include "table_fixture.h"

#include <gtest/gtest.h>

using namespace twltest;

namespace {

// Records 2..6 of the people table: (NUM, NAME, DATE).
struct Person {
    int32_t num;
    const char* name;
    int32_t date;
};
// Two names differ in case alone (Baker, baker), two are fully equal (Cole), and dates 5 and 7
// come twice, so the cases can show how equal values are ordered. By name the records come as 20,
// 30, 40, 10, 50: case does not count, and equals follow their record numbers.
const Person kPeople[] = {
    {10, "Cole", 5}, {20, "adams", 7}, {30, "Baker", 5}, {40, "baker", 9}, {50, "Cole", 7}};

// The values index t.key(), so they must keep the order in which the table defines its keys;
// TWL_CurrentKeyNumber counts the same keys from 1.
enum Key { NUM = 0, NAME = 1, DATE = 2, CODE = 3 };

struct Step {
    uint16_t
        op; // a Set... code, or TWL_Next / TWL_Previous / TWL_Skip / TWL_IsAtEnd / TWL_IsAtStart
    int key = -1;               // key argument
    int32_t n = 0;              // number argument (record number, Skip count)
    // Setting this or numInBuffer rewrites the buffer; with neither, the buffer keeps what earlier
    // steps left in it.
    const char* name = nullptr; // NAME put into the buffer before the call
    int32_t numInBuffer = 0;    // NUM put into the buffer before the call
    // A negative value makes Next or Previous expect that error; Set... steps ignore the field and
    // must succeed.
    int32_t expect = 0;         // NUM read, the result (Skip, IsAt...), or -error
};

struct Case {
    const char* what;
    std::vector<Step> steps;
};

Step next(int32_t e) {
    return {TWL_Next, -1, 0, nullptr, 0, e};
}
Step prev(int32_t e) {
    return {TWL_Previous, -1, 0, nullptr, 0, e};
}

const std::vector<Case>& cases() {
    // A start position serves both directions: Next reads the first entry, Previous the last.
    // Dates run downwards with names breaking ties: 9 gives 40, 7 gives 20 (adams) and 50 (Cole),
    // 5 gives 30 (Baker) and 10 (Cole). Skip -2 from the name key's start passes 50 and 10, so
    // Previous then reads 40. A Next that fails at the end leaves the position on the last record,
    // hence Previous reads 40 there, not 50 again.
    static const std::vector<Case> c = {
        {"file start reads in record order", {{TWL_SetFileStart}, next(10), next(20), next(30)}},
        {"file start backwards reads the last record", {{TWL_SetFileStart}, prev(50), prev(40)}},
        {"record number", {{TWL_SetRecordNumber, -1, 4}, next(30), next(40)}},
        {"record number backwards", {{TWL_SetRecordNumber, -1, 4}, prev(30), prev(20)}},
        {"record number beyond the last reads the last", {{TWL_SetRecordNumber, -1, 99}, next(50)}},
        {"record number 0 is the file start", {{TWL_SetRecordNumber, -1, 0}, next(10)}},
        {"key start",
         {{TWL_SetKeyStart, NAME},
          next(20),
          next(30),
          next(40),
          next(10),
          next(50),
          next(-TWL_ENORECORD)}},
        {"key start backwards", {{TWL_SetKeyStart, NAME}, prev(50), prev(10), prev(40)}},
        {"key value with duplicates, any case",
         {{TWL_SetKeyValue, NAME, 0, "BAKER"}, next(30), next(40), next(10)}},
        {"key value backwards",
         {{TWL_SetKeyValue, NAME, 0, "BAKER"}, prev(40), prev(30), prev(20)}},
        {"key value in record order",
         {{TWL_SetByKeyValueInRecordOrder, NAME, 0, "baker"}, next(30), next(40), next(50)}},
        {"key value of a unique key between values",
         {{TWL_SetKeyValue, NUM, 0, nullptr, 25}, next(30)}},
        {"key value of a unique key backwards", {{TWL_SetKeyValue, NUM, 0, nullptr, 25}, prev(20)}},
        {"key value and record number",
         {{TWL_SetKeyValueRecordNumber, NAME, 6, "Cole"}, next(50), next(-TWL_ENORECORD)}},
        {"record, then key order",
         {{TWL_SetKeyRecordNumber, NAME, 4}, next(30), next(40), next(10)}},
        {"record 0, then key order is the key start",
         {{TWL_SetKeyRecordNumber, NAME, 0}, next(20)}},
        {"descending date, then name",
         {{TWL_SetKeyStart, DATE}, next(40), next(20), next(50), next(30), next(10)}},
        {"a key whose entries are all skipped as empty",
         {{TWL_SetKeyStart, CODE}, next(-TWL_ENORECORD)}},
        {"past the end fails and the position stays",
         {{TWL_SetFileStart},
          {TWL_Skip, -1, 4, nullptr, 0, 4},
          next(50),
          next(-TWL_ENORECORD),
          prev(40)}},
        {"skip moves without reading",
         {{TWL_SetFileStart}, {TWL_Skip, -1, 2, nullptr, 0, 2}, next(30)}},
        {"skip stops silently at the end and says how far it went",
         {{TWL_SetFileStart},
          {TWL_Skip, -1, 10, nullptr, 0, 5},
          {TWL_IsAtEnd, -1, 0, nullptr, 0, 1},
          prev(40)}},
        {"skip backwards in key order",
         {{TWL_SetKeyStart, NAME}, {TWL_Skip, -1, -2, nullptr, 0, -2}, prev(40)}},
        {"at start and at end",
         {{TWL_SetKeyStart, NUM},
          next(10),
          {TWL_IsAtStart, -1, 0, nullptr, 0, 1},
          {TWL_IsAtEnd, -1, 0, nullptr, 0, 0}}},
    };
    return c;
}

// The cases share one table, which they read but do not change. Buffer and position carry over
// from case to case, so a case has to begin with a Set... step of its own.
class Positions : public testing::TestWithParam<size_t> {
protected:
    static void SetUpTestSuite() {
        table_ = peopleTable(testPath("pos")).release();
        ASSERT_EQ(table_->err(TWL_Create), 0);
        ASSERT_EQ(table_->err(TWL_Open, {Table::w(0x42)}), 0);
        for (const Person& p : kPeople) {
            // CODE stays 0 in these records and 0 counts as empty, so the CODE key has no entries
            // to read.
            table_->setPerson(p.num, p.name, 0, 0, p.date);
            // Adding in array order gives row i the record number i + 2: Cole with NUM 10 is
            // record 2.
            ASSERT_EQ(table_->err(TWL_Add), 0);
        }
    }
    static void TearDownTestSuite() { delete table_; }
    static Table* table_;
};
Table* Positions::table_ = nullptr;

TEST_P(Positions, Steps) {
    const Case& c = cases()[GetParam()];
    Table& t = *table_;
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step& s = c.steps[i];
        if (s.name || s.numInBuffer) {
            t.setPerson(s.numInBuffer, s.name ? s.name : "");
        }
        std::vector<TwlArg> args;
        if (s.key >= 0) args.push_back(Table::k(t.key(size_t(s.key))));
        const bool numberArg = s.op == TWL_SetRecordNumber || s.op == TWL_SetKeyRecordNumber ||
                               s.op == TWL_SetKeyValueRecordNumber;
        if (numberArg) args.push_back(Table::l(s.n));
        // The cast to 16 bits keeps the sign, so -2 still skips backwards.
        if (s.op == TWL_Skip) args.push_back(Table::w(int16_t(s.n)));
        const CallResult r = t.op(s.op, args);
        if (s.op == TWL_Next || s.op == TWL_Previous) {
            if (s.expect < 0)
                EXPECT_EQ(r.error, -s.expect) << c.what << " step " << i;
            else {
                EXPECT_EQ(r.error, 0) << c.what << " step " << i;
                EXPECT_EQ(t.getLong(0), s.expect) << c.what << " step " << i;
            }
        } else if (s.op == TWL_Skip || s.op == TWL_IsAtEnd || s.op == TWL_IsAtStart) {
            EXPECT_EQ(r.value, s.expect) << c.what << " step " << i;
        } else {
            EXPECT_EQ(r.error, 0) << c.what << " step " << i;
        }
    }
}

// The range excludes its end, so 23 runs indexes 0 to 22. It must equal the size of cases(): a
// smaller number leaves cases out, a larger one reads past the vector.
INSTANTIATE_TEST_SUITE_P(Table, Positions, testing::Range<size_t>(0, 23));

TEST(TablePositions, KeyPositionTextsFindTheSameRecordAgain) {
    auto t = peopleTable(testPath("postext"));
    ASSERT_EQ(t->err(TWL_Create), 0);
    ASSERT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
    for (const Person& p : kPeople) {
        t->setPerson(p.num, p.name, 0, 0, p.date);
        ASSERT_EQ(t->err(TWL_Add), 0);
    }
    t->setPerson(0, "baker");
    ASSERT_EQ(t->err(TWL_GetByKey, {Table::k(t->key(NAME))}), 0);
    EXPECT_EQ(t->getLong(0), 30);               // the first of equal values
    ASSERT_EQ(t->err(TWL_Next), TWL_ENORECORD); // no position set
    // The buffer holds record 4 as read by GetByKey, so its name Baker is the value looked up.
    ASSERT_EQ(t->err(TWL_SetKeyValue, {Table::k(t->key(NAME))}), 0);
    ASSERT_EQ(t->err(TWL_Next), 0);
    ASSERT_EQ(t->err(TWL_Next), 0);
    EXPECT_EQ(t->getLong(0), 40);
    const std::string pos = t->op(TWL_KeyPosition, {Table::k(t->key(NAME))}).text;
    const std::string fpos = t->op(TWL_FilePosition).text;
    // Record 5 as four big-endian bytes; the length is given because the text holds NUL bytes.
    EXPECT_EQ(fpos, std::string("\0\0\0\5", 4));
    EXPECT_EQ(pos.substr(0, 4), fpos);
    EXPECT_EQ(t->op(TWL_CurrentKeyNumber).value, NAME + 1);
    // Another name in the buffer shows that the next read takes its value from the position text.
    t->setPerson(0, "x");
    ASSERT_EQ(t->err(TWL_GetByKeyPosition, {Table::k(t->key(NAME)), Table::t(pos)}), 0);
    EXPECT_EQ(t->getLong(0), 40);
    ASSERT_EQ(t->err(TWL_SetKeyPosition, {Table::k(t->key(NAME)), Table::t(pos)}), 0);
    // The position lies before the record it names, so Next reads 40 again and then goes on to 10.
    ASSERT_EQ(t->err(TWL_Next), 0);
    EXPECT_EQ(t->getLong(0), 40);
    ASSERT_EQ(t->err(TWL_Next), 0);
    EXPECT_EQ(t->getLong(0), 10);
    ASSERT_EQ(t->err(TWL_GetByFilePosition, {Table::t(fpos)}), 0);
    EXPECT_EQ(t->getLong(0), 40);
    ASSERT_EQ(t->err(TWL_SetFilePosition, {Table::t(fpos)}), 0);
    ASSERT_EQ(t->err(TWL_Next), 0);
    EXPECT_EQ(t->getLong(0), 40);
    EXPECT_EQ(t->op(TWL_CurrentKeyNumber).value, 0);
    std::string wrong = pos;
    // Byte 3 is the low byte of the record number, so 5 becomes 2; the key value that follows
    // still says baker, and the two must agree for a record to be found.
    wrong[3] = 2; // record 2 has another name
    EXPECT_EQ(t->err(TWL_GetByKeyPosition, {Table::k(t->key(NAME)), Table::t(wrong)}),
              TWL_ENOTFOUNDREC);
}

TEST(TablePositions, IsAtEndOnAnEmptyTable) {
    auto t = peopleTable(testPath("empty"));
    ASSERT_EQ(t->err(TWL_Create), 0);
    ASSERT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
    ASSERT_EQ(t->err(TWL_SetFileStart), 0);
    // With no records, a position is at the start and at the end at once.
    EXPECT_EQ(t->op(TWL_IsAtEnd).value, 1);
    EXPECT_EQ(t->op(TWL_IsAtStart).value, 1);
    EXPECT_EQ(t->err(TWL_Next), TWL_ENORECORD);
}

TEST(TablePositions, WouldDuplicateAndCounts) {
    auto t = peopleTable(testPath("dup"));
    ASSERT_EQ(t->err(TWL_Create), 0);
    ASSERT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
    t->setPerson(1, "a", 7);
    ASSERT_EQ(t->err(TWL_Add), 0);
    t->setPerson(2, "b", 0);
    ASSERT_EQ(t->err(TWL_Add), 0);
    EXPECT_EQ(t->op(TWL_KeyWouldDuplicate, {Table::k(t->key(NUM))}).value,
              0); // the current record itself
    EXPECT_EQ(t->op(TWL_KeyWouldDuplicate, {Table::k(t->key(CODE))}).value, 0); // empty, skipped
    // Record 3 (NUM 2) is still the current one, and NUM 1 belongs to record 2, so this is a real
    // duplicate.
    t->setPerson(1, "c", 0);
    EXPECT_EQ(t->op(TWL_KeyWouldDuplicate, {Table::k(t->key(NUM))}).value, 1);
    EXPECT_EQ(t->op(TWL_AnyKeyWouldDuplicate).value, 1);
    EXPECT_EQ(t->err(TWL_Add), TWL_EDUPKEY);
    t->setPerson(3, "c", 7); // NUM free, CODE 7 taken: nothing may change
    EXPECT_EQ(t->err(TWL_Add), TWL_EDUPKEY);
    EXPECT_EQ(t->op(TWL_RecordCount).value, 2);
    // A refused Add must leave no entry behind in a key that had room for it: NUM would count 3 if
    // the value 3 had stayed.
    EXPECT_EQ(t->op(TWL_KeyEntryCount, {Table::k(t->key(NUM))}).value, 2);
    EXPECT_EQ(t->op(TWL_KeyEntryCount, {Table::k(t->key(NAME))}).value, 2);
    EXPECT_EQ(t->op(TWL_KeyEntryCount, {Table::k(t->key(CODE))}).value, 1);
    t->setPerson(3, "c", 0);
    EXPECT_EQ(t->err(TWL_GetByKey, {Table::k(t->key(NUM))}), TWL_ENOTFOUNDREC);
}

} // namespace
