// The entry's state rules: which states an operation needs or refuses, and
// what a call does when they are missing.
#include "table_fixture.h"

#include <gtest/gtest.h>

using namespace twltest;

namespace {

enum class Setup { Fresh, Created, OpenRW, OpenRO, OpenExclusive, RWWithRecord, ROWithRecord };

// The states with a record write it in a session of its own and close again, because a read-only
// table refuses Add. The table is then opened in the mode asked for, and record 2 is read to make
// it current.
std::unique_ptr<Table> make(Setup s) {
    auto t = peopleTable(testPath("state"));
    if (s == Setup::Fresh) return t;
    EXPECT_EQ(t->err(TWL_Create), 0);
    if (s == Setup::Created) return t;
    const bool withRecord = s == Setup::RWWithRecord || s == Setup::ROWithRecord;
    if (withRecord) {
        EXPECT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
        t->setPerson(1, "Ada");
        EXPECT_EQ(t->err(TWL_Add), 0);
        EXPECT_EQ(t->err(TWL_Close), 0);
    }
    // 0x42 opens read/write with deny none, 0x40 read only, 0x12 read/write with deny all.
    int16_t mode = 0x42;
    if (s == Setup::OpenRO || s == Setup::ROWithRecord) mode = 0x40;
    if (s == Setup::OpenExclusive) mode = 0x12;
    EXPECT_EQ(t->err(TWL_Open, {Table::w(mode)}), 0);
    if (withRecord) {
        // The table takes number 1 in a new file, so its first record is number 2.
        EXPECT_EQ(t->err(TWL_GetByRecordNumber, {Table::l(2)}), 0);
    }
    return t;
}

struct Case {
    const char* what;
    Setup setup;
    uint16_t op;
    int argKind; // 0 none, 1 key 0, 2 mode 0x42, 3 text
    int error;
    // The value the call returns, checked even when it fails. A call that is skipped because there
    // is nothing to do returns -1 with error 0.
    int32_t result;
    bool handleAfter;
};

// An error does not settle the value: IsAtEnd without a position fails and still returns 1, so a
// loop that runs until the end stops. A closed table is not refused everywhere either: BuildKey
// opens it, while Next fails and leaves no handle.
const Case kCases[] = {
    {"Probe on a FileBlock never seen", Setup::Fresh, TWL_Probe, 0, 0, 0, false},
    {"Commit without a transaction is skipped", Setup::OpenRW, TWL_Commit, 0, 0, -1, true},
    {"EndStream outside stream mode is skipped", Setup::OpenRW, TWL_EndStream, 0, 0, -1, true},
    {"UnlockFile without a lock is skipped", Setup::OpenRW, TWL_UnlockFile, 0, 0, -1, true},
    {"Open twice", Setup::OpenRW, TWL_Open, 2, TWL_EISOPEN, 0, true},
    {"Close of a closed table frees the handle", Setup::Created, TWL_Close, 0, TWL_ENOTOPEN, 0,
     false},
    {"Put without a current record", Setup::OpenRW, TWL_Put, 0, TWL_ENORECORD, 0, true},
    {"Delete on a read-only table", Setup::ROWithRecord, TWL_Delete, 0, TWL_EACCESS, 0, true},
    {"Add on a read-only table", Setup::OpenRO, TWL_Add, 0, TWL_EACCESS, 0, true},
    {"BuildKey needs exclusive access", Setup::OpenRW, TWL_BuildKey, 1, TWL_EEXCLUSIVE, 0, true},
    {"BuildKey on a closed table opens it", Setup::Created, TWL_BuildKey, 1, 0, 0, true},
    {"BuildKey on an exclusive table", Setup::OpenExclusive, TWL_BuildKey, 1, 0, 0, true},
    {"BuildAllKeys runs on read/write deny none", Setup::OpenRW, TWL_BuildAllKeys, 0, 0, 0, true},
    {"Empty needs exclusive access", Setup::OpenRW, TWL_Empty, 0, TWL_EEXCLUSIVE, 0, true},
    {"IsAtEnd without a position fails and returns 1", Setup::OpenRW, TWL_IsAtEnd, 0, TWL_ENORECORD,
     1, true},
    {"Next without a position", Setup::OpenRW, TWL_Next, 0, TWL_ENORECORD, 0, true},
    {"Next on a closed table", Setup::Created, TWL_Next, 0, TWL_ENOTOPEN, 0, false},
    {"A code of 80 or above", Setup::OpenRW, 80, 0, TWL_EUNSUPPORTED, 0, true},
    {"A code that is no operation", Setup::OpenRW, 35, 0, TWL_EUNSUPPORTED, 0, true},
    {"Hold asks for the next read", Setup::OpenRW, TWL_Hold, 0, 0, 0, true},
    {"LockFile locks the table", Setup::OpenRW, TWL_LockFile, 0, 0, 0, true},
    {"Create on an open table keeps the handle", Setup::OpenRW, TWL_Create, 0, TWL_EISOPEN, 0,
     true},
    {"Create frees the handle", Setup::Fresh, TWL_Create, 0, 0, 0, false},
    {"Send with an unknown text", Setup::OpenRW, TWL_Send, 3, 0, 0, true},
    {"CurrentRecordNumber without a record", Setup::OpenRW, TWL_CurrentRecordNumber, 0,
     TWL_ENORECORD, 0, true},
    {"CurrentRecordNumber", Setup::RWWithRecord, TWL_CurrentRecordNumber, 0, 0, 2, true},
    {"ByteSize with a record is the record length", Setup::RWWithRecord, TWL_ByteSize, 0, 0,
     kPeopleLength, true},
    {"RecordCount", Setup::RWWithRecord, TWL_RecordCount, 0, 0, 1, true},
    {"Open of a file that does not exist", Setup::Fresh, TWL_Open, 2, TWL_ENOTFOUND, 0, true},
};

class StateRules : public testing::TestWithParam<Case> {};

TEST_P(StateRules, Call) {
    const Case& c = GetParam();
    auto t = make(c.setup);
    std::vector<TwlArg> args;
    const std::string text = "QUICKSCAN=on";
    if (c.argKind == 1) args.push_back(Table::k(t->key(0)));
    if (c.argKind == 2) args.push_back(Table::w(0x42));
    if (c.argKind == 3) args.push_back(Table::t(text));
    const CallResult r = t->op(c.op, args);
    EXPECT_EQ(r.error, c.error) << c.what;
    EXPECT_EQ(r.value, c.result) << c.what;
    EXPECT_EQ(t->fb.handle != nullptr, c.handleAfter) << c.what;
    // Send reports no error for a text it does not know; the answer text is what tells the caller.
    if (c.argKind == 3) {
        EXPECT_EQ(r.text, "SEND arg not recognised");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, StateRules, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& i) {
                             // Test names may hold only letters, digits and underscores, and the
                             // what texts have blanks in them, so the index serves as the name.
                             return std::to_string(i.index);
                         });

TEST(TableState, OpenWithoutTableNameRecordFailsWith2) {
    const std::string path = testPath("tables");
    auto a = peopleTable(path + "\\!A");
    ASSERT_EQ(a->err(TWL_Create), 0);
    auto b = peopleTable(path + "\\!B");
    // The file exists now, because A was created in it, but it holds no table B; the error is the
    // same as for a missing file.
    EXPECT_EQ(b->err(TWL_Open, {Table::w(0x42)}), TWL_ENOTFOUND);
    EXPECT_EQ(a->err(TWL_Open, {Table::w(0x42)}), 0);
}

TEST(TableState, EmptyNameFailsWith45) {
    auto t = peopleTable("");
    EXPECT_EQ(t->err(TWL_Open, {Table::w(0x42)}), TWL_EBADNAME);
}

TEST(TableState, FileNameIsTheFullPathOnceOpen) {
    const std::string path = testPath("name");
    auto t = peopleTable(path);
    // Before the file is open the name comes back as the program gave it, without the .TWL seen
    // after the open.
    EXPECT_EQ(t->op(TWL_FileName).text, path);
    ASSERT_EQ(t->err(TWL_Create), 0);
    ASSERT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
    EXPECT_EQ(t->op(TWL_FileName).text, path + ".TWL");
}

// One counter serves the tables and records of the whole file: A took 1, B 2, A's record 3, B's
// record 4.
TEST(TableState, FirstRecordOfANewFileIsNumber2AndNumbersGoOnAcrossTables) {
    const std::string path = testPath("numbers");
    auto a = peopleTable(path + "\\!A");
    auto b = peopleTable(path + "\\!B");
    ASSERT_EQ(a->err(TWL_Create), 0);
    ASSERT_EQ(b->err(TWL_Create), 0);
    ASSERT_EQ(a->err(TWL_Open, {Table::w(0x42)}), 0);
    ASSERT_EQ(b->err(TWL_Open, {Table::w(0x42)}), 0);
    a->setPerson(1, "x");
    ASSERT_EQ(a->err(TWL_Add), 0);
    EXPECT_EQ(a->op(TWL_CurrentRecordNumber).value, 3); // tables took 1 and 2
    b->setPerson(1, "y");
    ASSERT_EQ(b->err(TWL_Add), 0);
    EXPECT_EQ(b->op(TWL_CurrentRecordNumber).value, 4);
}

TEST(TableState, DefinitionThatDiffersFailsWith47) {
    const std::string path = testPath("def");
    {
        // This table object goes out of scope, so what the second open compares with is the
        // definition stored in the file.
        auto t = peopleTable(path);
        ASSERT_EQ(t->err(TWL_Create), 0);
    }
    Stream s;
    s.field(0, "P:NUM", TWL_T_LONG).end();
    Table other(path, kPeopleLength, s, {});
    EXPECT_EQ(other.err(TWL_Open, {Table::w(0x42)}), TWL_EBADDEF);
}

// The limit lies somewhere between 15000 and 20000 bytes and is checked at Create, before a record
// is written. The refused Create does not stop a second one on the same path.
TEST(TableState, RecordThatOnePageCannotHoldIsRefusedAtCreate) {
    Stream s;
    s.text(0, "BIG:TEXT", TWL_T_STRING, 20000).end();
    Table t(testPath("big"), 20000, s, {});
    EXPECT_EQ(t.err(TWL_Create), TWL_EBADDEF);
    Stream ok;
    ok.text(0, "BIG:TEXT", TWL_T_STRING, 15000).end();
    Table u(testPath("big"), 15000, ok, {});
    EXPECT_EQ(u.err(TWL_Create), 0);
}

} // namespace

namespace {

TEST(TableRecords, EmptyPutRecordNumberByteSizeAndReplacingCreate) {
    const std::string path = testPath("records");
    auto t = peopleTable(path);
    ASSERT_EQ(t->err(TWL_Create), 0);
    // Deny all, because Empty further down is refused without it.
    ASSERT_EQ(t->err(TWL_Open, {Table::w(0x12)}), 0);
    for (int i = 1; i <= 3; ++i) {
        t->setPerson(i, "p");
        ASSERT_EQ(t->err(TWL_Add), 0);
    }
    ASSERT_EQ(t->err(TWL_SetFileStart), 0);
    ASSERT_EQ(t->err(TWL_Skip, {Table::w(1)}), 0); // no current record now
    // Without a current record ByteSize covers the table: three records of kPeopleLength bytes.
    EXPECT_EQ(t->op(TWL_ByteSize).value, 3 * kPeopleLength);
    // NUM stays 2, the value record 3 already has, so the unique key sees no duplicate.
    t->setPerson(2, "changed");
    ASSERT_EQ(t->err(TWL_PutRecordNumber, {Table::l(3)}), 0); // record 3 held NUM 2
    ASSERT_EQ(t->err(TWL_GetByRecordNumberSized, {Table::l(3), Table::w(10)}), 0);
    EXPECT_EQ(t->getText(4, 7), "changed");
    EXPECT_EQ(t->err(TWL_PutRecordNumber, {Table::l(99)}), TWL_ENORECORD);
    ASSERT_EQ(t->err(TWL_Empty), 0);
    EXPECT_EQ(t->op(TWL_RecordCount).value, 0);
    // Empty clears the keys along with the records; a leftover entry would lead to a record that
    // is gone.
    EXPECT_EQ(t->op(TWL_KeyEntryCount, {Table::k(t->key(0))}).value, 0);
    t->setPerson(1, "again");
    ASSERT_EQ(t->err(TWL_Add), 0);
    EXPECT_EQ(t->op(TWL_CurrentRecordNumber).value, 5); // numbers go on
    ASSERT_EQ(t->err(TWL_Close), 0);
    // Creating an existing table replaces it: a new table id, no old records.
    ASSERT_EQ(t->err(TWL_Create), 0);
    ASSERT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
    EXPECT_EQ(t->op(TWL_RecordCount).value, 0);
    t->setPerson(1, "new");
    ASSERT_EQ(t->err(TWL_Add), 0);
    EXPECT_EQ(t->op(TWL_CurrentRecordNumber).value, 7); // the new table took 6
    // Record 5 belonged to the table that was replaced. The new table goes on counting from there,
    // so the old number does not reach a new record.
    EXPECT_EQ(t->err(TWL_GetByRecordNumber, {Table::l(5)}), TWL_ENOTFOUNDREC);
}

} // namespace

#include "keys/keys.h"
#include "records/names.h"
#include "records/store.h"

namespace {

TEST(TableRecords, ACorruptStoredDefinitionIs47) {
    const std::string path = testPath("corruptdef");
    auto t = peopleTable(path);
    ASSERT_EQ(t->err(TWL_Create), 0);
    {
        std::string full;
        ASSERT_TRUE(twl::fullPathOf(path, &full).ok());
        twl::StoreFile* f = nullptr;
        // Works on the store file directly, below the table operations, to put a damaged
        // definition in place of the good one.
        ASSERT_TRUE(twl::openStoreFile(full, 0x42, "", &f).ok());
        ASSERT_TRUE(f->beginWrite().ok());
        const std::string chunk0 = twl::kindPrefix(1, twl::TR_DEFINITION) + std::string(2, '\0');
        // The first table of a new file has number 1, hence the 1 in the key. A successful erase
        // also proves that the key matches the stored definition; otherwise the insert would leave
        // the good one where it is.
        ASSERT_TRUE(f->erase(chunk0));
        // The length 6 is given because the text has NUL bytes in it. FF FF reads as 65535 in
        // either byte order.
        f->insert(chunk0, std::string("\x01\x00\x30\x00\xFF\xFF", 6)); // 65535 fields, then nothing
        ASSERT_TRUE(f->commit().ok());
        twl::releaseStoreFile(f);
    }
    EXPECT_EQ(t->err(TWL_Open, {Table::w(0x42)}), TWL_EBADDEF);
}

} // namespace

#include "records/tablecheck.h"
#include "file/engine_file.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

// Sets the header's last issued number (big-endian at offset 20) as damage would.
void setLastIssued(const std::string& file, uint32_t n) {
    // Writes past the engine, so the test closes the table first. ASSERT returns from this helper
    // only; the test itself goes on.
    const int fd = ::open(file.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    const uint8_t b[4] = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
    ASSERT_EQ(::pwrite(fd, b, 4, 20), 4);
    ::close(fd);
}

std::vector<std::string> faultsOf(const std::string& file) {
    twl::StoreFile* f = nullptr;
    EXPECT_TRUE(twl::openStoreFile(file, 0x40, "", &f).ok());
    const twl::TableCheckReport r = twl::checkTables(*twl::engineFileOf(f));
    twl::releaseStoreFile(f);
    // Faults of the file itself come first, then those of the tables; an empty result means the
    // check found none.
    std::vector<std::string> all = r.file.faults;
    all.insert(all.end(), r.faults.begin(), r.faults.end());
    return all;
}

// A header whose last issued number lies below numbers in use is reported by
// the check, and the engine issues above them instead of handing one out again.
TEST(TableRecords, AHeaderNumberBelowTheNumbersInUseIsReportedAndPassedOver) {
    const std::string path = testPath("behind");
    auto a = peopleTable(path + "\\!A");
    ASSERT_EQ(a->err(TWL_Create), 0);
    ASSERT_EQ(a->err(TWL_Open, {Table::w(0x42)}), 0);
    for (int i = 1; i <= 5; ++i) {
        a->setPerson(i, "p");
        ASSERT_EQ(a->err(TWL_Add), 0); // records 2..6
    }
    ASSERT_EQ(a->err(TWL_Close), 0);
    const std::string file = path + ".TWL";
    // The table has 1 and the records 2 to 6, so counting on from 2 would give 3, the number of a
    // record that exists.
    setLastIssued(file, 2);
    const std::vector<std::string> faults = faultsOf(file);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0], "header: last issued number 2 lies below number 6, which is in use");

    ASSERT_EQ(a->err(TWL_Open, {Table::w(0x42)}), 0);
    a->setPerson(6, "six");
    ASSERT_EQ(a->err(TWL_Add), 0);
    // 6 is the highest number in use, so the new record gets 7 despite the header.
    EXPECT_EQ(a->op(TWL_CurrentRecordNumber).value, 7);
    EXPECT_EQ(a->op(TWL_RecordCount).value, 6);
    ASSERT_EQ(a->err(TWL_GetByRecordNumber, {Table::l(3)}), 0); // record 3 kept its contents
    EXPECT_EQ(a->getLong(0), 2);
    ASSERT_EQ(a->err(TWL_Close), 0);
    // The Add also put the header right, so the check has nothing to report.
    EXPECT_TRUE(faultsOf(file).empty());

    // A table created over a damaged header takes an id above every number in use.
    setLastIssued(file, 1);
    auto b = peopleTable(path + "\\!B");
    // A's last record is 7, so table B takes 8 and its first record 9; counting on from 1 would
    // have given B the number 2, which is a record of A.
    ASSERT_EQ(b->err(TWL_Create), 0);
    ASSERT_EQ(b->err(TWL_Open, {Table::w(0x42)}), 0);
    b->setPerson(1, "b");
    ASSERT_EQ(b->err(TWL_Add), 0);
    EXPECT_EQ(b->op(TWL_CurrentRecordNumber).value, 9); // the table took 8
    ASSERT_EQ(b->err(TWL_Close), 0);
    ASSERT_EQ(a->err(TWL_Open, {Table::w(0x42)}), 0);
    EXPECT_EQ(a->op(TWL_RecordCount).value, 6);
    ASSERT_EQ(a->err(TWL_Close), 0);
    EXPECT_TRUE(faultsOf(file).empty());
}

} // namespace
