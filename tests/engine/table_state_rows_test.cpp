// Every row of the entry's state table, each operation once where it works and
// once where it fails: the error, and what the call leaves of the current
// record (HasRecord with its number) and of the position. "A current record"
// must always be the record the buffer came from, whatever the outcome.
#include "table_fixture.h"

#include "driver/handle.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace twltest;

namespace {

// The people layout with a dynamic index as key 2 (TWL_KEYB_DEFERRED without
// components) and one text memo and one blob.
std::unique_ptr<Table> rowsTable(const std::string& path) {
    // The offsets leave no gaps: the long fills 0 to 3, the name 4 to 23, the short 24 and 25, the
    // real 26 to 33, the date 34 to 37, the note 38 to 47. The tests write NUM at 0 and the name
    // at 4 by these offsets.
    Stream s;
    s.field(0, "P:NUM", TWL_T_LONG)
        .text(4, "P:NAME", TWL_T_STRING, 20, "@s20")
        .field(24, "P:CODE", TWL_T_SHORT)
        .field(26, "P:AMOUNT", TWL_T_REAL)
        .field(34, "P:DATE", TWL_T_LONG)
        .text(38, "P:NOTE", TWL_T_CSTRING, 10, "@s10")
        .end();
    // The order gives the key numbers the rows use: k0 is the unique NUM key, k1 the NAME key, k2
    // the dynamic one. The last braces hold field numbers counted from 1, so {2} is P:NAME.
    std::vector<KeySpec> keys = {
        {"P:NUM_KEY", 0, 0, {1}},
        {"P:NAME_KEY", TWL_KEY_DUPLICATES | TWL_KEY_NOCASE, 0, {2}},
        {"P:DYN_KEY", TWL_KEY_DUPLICATES, TWL_KEYB_DEFERRED, {}},
    };
    // Blob operations count memos from 1: w1 in a row is the text memo P:NOTES, w2 the blob
    // P:BLOB.
    std::vector<MemoSpec> memos = {{"P:NOTES", 300, 0}, {"P:BLOB", 1000, TWL_MEMO_BLOB}};
    return std::make_unique<Table>(path, kPeopleLength, s, keys, memos);
}

// Starting states. The file holds records 2, 3 and 4 (NUM 1, 2, 3).
enum class From {
    Fresh,    // a FileBlock the engine has not seen, no file
    Closed,   // the file exists, the table is not open
    Open,     // read/write, deny none: no record, no position
    Rec,      // Open, record 3 read by number (no position)
    RecPos,   // Open, SetFileStart, Next: record 2 current, positioned
    Excl,     // read/write, deny all, record 3 read
    ExclDup,  // Excl, then a record appended whose NUM duplicates record 2's
    ReadOnly, // read, deny none, record 3 read
    Trans,    // Rec inside a transaction
    Locked,   // Rec with the table locked
    Stream,   // Rec in stream mode
};

// The filtered index row needs a filter to name; this one takes in each record it is asked about.
int filterAll(FileBlock*, const char*) {
    return 1;
}

// The NAME key's position texts of records 2, 3 and 4 (KeyPosition).
std::string g_keyPos[5];

// Builds the starting state from a new table: create, add three records, close, and open again in
// the mode the state asks for. EXPECT is used because ASSERT returns without a value and so does
// not compile in a function that returns one.
std::unique_ptr<Table> make(From from) {
    auto t = rowsTable(testPath("rows"));
    if (from == From::Fresh) return t;
    EXPECT_EQ(t->err(TWL_Create), 0);
    EXPECT_EQ(t->err(TWL_Open, {Table::w(0x42)}), 0);
    for (int i = 1; i <= 3; ++i) {
        t->setPerson(i, "p" + std::to_string(i));
        EXPECT_EQ(t->err(TWL_Add), 0);
        // The index is the record number: the first Add (i = 1) makes record 2, as the table
        // itself took number 1. The operation describes the current record, so it must run right
        // after the Add.
        g_keyPos[i + 1] = t->op(TWL_KeyPosition, {Table::k(t->key(1))}).text;
    }
    // Closing drops the last added record and any position, so the states below start from nothing
    // but the file.
    EXPECT_EQ(t->err(TWL_Close), 0);
    if (from == From::Closed) return t;
    // 0x12 is read/write with deny all, 0x40 read with deny none, 0x42 read/write with deny none.
    const int16_t mode = from == From::Excl || from == From::ExclDup ? 0x12
                         : from == From::ReadOnly                    ? 0x40
                                                                     : 0x42;
    EXPECT_EQ(t->err(TWL_Open, {Table::w(mode)}), 0);
    if (from == From::ExclDup) {
        // Append does not refuse a duplicate of the unique key, so a second NUM 1 gets in as
        // record 5; a later build of all keys is what reports it.
        t->setPerson(1, "dup");
        EXPECT_EQ(t->err(TWL_Append), 0);
    }
    if (from == From::RecPos) {
        EXPECT_EQ(t->err(TWL_SetFileStart), 0);
        // Next reads record 2 and the position remains, which is what sets RecPos apart from Rec.
        EXPECT_EQ(t->err(TWL_Next), 0);
    } else if (from != From::Open) {
        // Reading by number makes record 3 current without setting a position; the rows that
        // expect TWL_ENORECORD from Next or Skip depend on it.
        EXPECT_EQ(t->err(TWL_GetByRecordNumber, {Table::l(3)}), 0);
    }
    // These modes come last, with record 3 already current, so the rows can see whether a call in
    // them keeps it.
    const uint16_t then = from == From::Trans    ? TWL_BeginTransaction
                          : from == From::Locked ? TWL_LockFile
                          : from == From::Stream ? TWL_BeginStream
                                                 : 0;
    if (then) {
        EXPECT_EQ(t->err(then), 0);
    }
    return t;
}

// What a call leaves: -1 as before, 0 cleared, n > 0 record n current.
constexpr int Keep = -1, None = 0;
// Positioned: -1 as before, 0 cleared, 1 set.

struct Row {
    const char* what;
    From from;
    uint16_t op;
    const char* args; // blank-separated: k<n> key n, l<n>, w<n>, p<n> position of record n,
                      // q<n> key-1 position of record n, t<text>, t@<stem> a test path
    int error;
    // None is 0, the number the handle holds when no record is current, so None and a record
    // number can be compared in the same way.
    int current; // Keep, None or the record number
    int positioned;
    // False where no handle is left after the call; the test then has no state to look at and goes
    // on to the next row.
    bool handleAfter = true;
    // With 0 the buffer keeps what make() left in it; from Rec that is record 3, whose NUM is 2.
    int num = 0; // > 0: the buffer's NUM before the call
};

// Two kinds of failure differ: Append refused on a read-only table keeps the current record, while
// a read that finds nothing, such as record 99, clears it. Next and Skip clear it even without a
// position, and RebuildAndTrim refused on deny none clears record and position too. A new record
// gets number 5, after 2 to 4; Add is given NUM 9 because 1 to 3 are taken. None in a row from
// Open says that no record appeared, as there was none before. In w66 the number is 0x42 in
// decimal.
const Row kRows[] = {
    {"Add makes the new record current", From::Rec, TWL_Add, "", 0, 5, Keep, true, 9},
    {"Add of a duplicate keeps the old current record", From::RecPos, TWL_Add, "", TWL_EDUPKEY,
     Keep, Keep},
    {"IsAtStart", From::RecPos, TWL_IsAtStart, "", 0, Keep, Keep},
    {"IsAtStart without a position", From::Rec, TWL_IsAtStart, "", TWL_ENORECORD, Keep, Keep},
    {"BuildAllKeys clears the current record", From::Excl, TWL_BuildAllKeys, "", 0, None, Keep},
    {"BuildAllKeys on deny none clears it too", From::Rec, TWL_BuildAllKeys, "", 0, None, Keep},
    {"BuildAllKeys that finds a duplicate", From::ExclDup, TWL_BuildAllKeys, "", TWL_EDUPKEY, None,
     Keep},
    {"BuildAllKeys in a transaction", From::Trans, TWL_BuildAllKeys, "", TWL_EINTRANS, Keep, Keep},
    {"Append makes the new record current", From::Open, TWL_Append, "", 0, 5, Keep},
    {"Append replaces the current record", From::Rec, TWL_Append, "", 0, 5, Keep},
    {"Append on a read-only table", From::ReadOnly, TWL_Append, "", TWL_EACCESS, Keep, Keep},
    {"BuildDynamicIndex clears the current record", From::Rec, TWL_BuildDynamicIndex, "k2 tP:NAME",
     0, None, Keep},
    {"BuildDynamicIndex of a field that does not exist", From::Rec, TWL_BuildDynamicIndex,
     "k2 tP:NOPE", TWL_ENOFIELD, Keep, Keep},
    {"BuildKey clears the current record", From::Excl, TWL_BuildKey, "k0", 0, None, Keep},
    {"BuildKey on deny none", From::Rec, TWL_BuildKey, "k0", TWL_EEXCLUSIVE, Keep, Keep},
    {"Close", From::Rec, TWL_Close, "", 0, Keep, Keep, false},
    {"Close in a transaction", From::Trans, TWL_Close, "", TWL_EINTRANS, Keep, Keep},
    {"Commit", From::Trans, TWL_Commit, "", 0, Keep, Keep},
    {"Commit without a transaction is skipped", From::Rec, TWL_Commit, "", 0, Keep, Keep},
    {"CopyFile", From::Closed, TWL_CopyFile, "t@copied", 0, None, Keep, false},
    {"CopyFile of an open table", From::Rec, TWL_CopyFile, "t@copied", TWL_EISOPEN, Keep, Keep},
    {"Create", From::Fresh, TWL_Create, "", 0, None, Keep, false},
    {"Create of an open table", From::Rec, TWL_Create, "", TWL_EISOPEN, Keep, Keep},
    {"Delete", From::Rec, TWL_Delete, "", 0, None, Keep},
    {"Delete without a current record", From::Open, TWL_Delete, "", TWL_ENORECORD, None, Keep},
    {"Delete on a read-only table", From::ReadOnly, TWL_Delete, "", TWL_EACCESS, Keep, Keep},
    {"AnyKeyWouldDuplicate", From::Rec, TWL_AnyKeyWouldDuplicate, "", 0, Keep, Keep},
    {"AnyKeyWouldDuplicate on a read-only table", From::ReadOnly, TWL_AnyKeyWouldDuplicate, "",
     TWL_EACCESS, Keep, Keep},
    {"Empty deletes the current record too", From::Excl, TWL_Empty, "", 0, None, Keep},
    {"Empty on deny none", From::Rec, TWL_Empty, "", TWL_EEXCLUSIVE, Keep, Keep},
    {"IsAtEnd", From::RecPos, TWL_IsAtEnd, "", 0, Keep, Keep},
    {"IsAtEnd without a position", From::Rec, TWL_IsAtEnd, "", TWL_ENORECORD, Keep, Keep},
    {"GetByKey", From::Open, TWL_GetByKey, "k0", 0, 3, Keep, true, 2},
    {"GetByKey that finds nothing", From::Rec, TWL_GetByKey, "k0", TWL_ENOTFOUNDREC, None, Keep,
     true, 77},
    {"GetByRecordNumber", From::Open, TWL_GetByRecordNumber, "l4", 0, 4, Keep},
    {"GetByRecordNumber that finds nothing", From::Rec, TWL_GetByRecordNumber, "l99",
     TWL_ENOTFOUNDREC, None, Keep},
    {"GetByRecordNumberSized", From::Open, TWL_GetByRecordNumberSized, "l4 w9", 0, 4, Keep},
    {"GetByRecordNumberSized that finds nothing", From::Rec, TWL_GetByRecordNumberSized, "l99 w9",
     TWL_ENOTFOUNDREC, None, Keep},
    {"Hold", From::Rec, TWL_Hold, "", 0, Keep, Keep},
    {"HoldFor", From::Rec, TWL_HoldFor, "w1", 0, Keep, Keep},
    {"LockFile", From::Rec, TWL_LockFile, "", 0, Keep, Keep},
    {"LockFile when locked is skipped", From::Locked, TWL_LockFile, "", 0, Keep, Keep},
    {"LockFileFor", From::Rec, TWL_LockFileFor, "w1", 0, Keep, Keep},
    {"BeginTransaction", From::Rec, TWL_BeginTransaction, "", 0, Keep, Keep},
    {"BeginTransaction twice", From::Trans, TWL_BeginTransaction, "", TWL_EINTRANS, Keep, Keep},
    {"FileName", From::Rec, TWL_FileName, "", 0, Keep, Keep},
    {"Next", From::RecPos, TWL_Next, "", 0, 3, Keep},
    {"Next without a position", From::Rec, TWL_Next, "", TWL_ENORECORD, None, Keep},
    {"Open", From::Closed, TWL_Open, "w66", 0, None, None},
    {"Open twice", From::Rec, TWL_Open, "w66", TWL_EISOPEN, Keep, Keep},
    {"RebuildAndTrim", From::Excl, TWL_RebuildAndTrim, "", 0, None, None},
    {"RebuildAndTrim on deny none", From::RecPos, TWL_RebuildAndTrim, "", TWL_EEXCLUSIVE, None,
     None},
    {"CurrentRecordNumber", From::Rec, TWL_CurrentRecordNumber, "", 0, Keep, Keep},
    {"CurrentRecordNumber without a record", From::Open, TWL_CurrentRecordNumber, "", TWL_ENORECORD,
     None, Keep},
    {"CurrentRecordNumberForKey", From::Rec, TWL_CurrentRecordNumberForKey, "k1", 0, Keep, Keep},
    {"CurrentRecordNumberForKey without a record", From::Open, TWL_CurrentRecordNumberForKey, "k1",
     TWL_ENORECORD, None, Keep},
    {"EndStream", From::Stream, TWL_EndStream, "", 0, Keep, Keep},
    {"EndStream outside stream mode is skipped", From::Rec, TWL_EndStream, "", 0, Keep, Keep},
    {"Put", From::Rec, TWL_Put, "", 0, Keep, Keep},
    {"Put without a current record", From::Open, TWL_Put, "", TWL_ENORECORD, None, Keep},
    {"Previous", From::RecPos, TWL_Previous, "", TWL_ENORECORD, None, Keep}, // before record 2
    {"Previous without a position", From::Rec, TWL_Previous, "", TWL_ENORECORD, None, Keep},
    {"RecordCount", From::Rec, TWL_RecordCount, "", 0, Keep, Keep},
    {"KeyEntryCount", From::Rec, TWL_KeyEntryCount, "k0", 0, Keep, Keep},
    {"BuildFilteredIndex clears the current record", From::Rec, TWL_BuildFilteredIndex,
     "k2 tP:NUM tall", 0, None, Keep},
    {"BuildFilteredIndex of a key that is not dynamic", From::Rec, TWL_BuildFilteredIndex,
     "k0 tP:NUM tall", TWL_EUNSUPPORTED, Keep, Keep},
    {"Release", From::Rec, TWL_Release, "", 0, Keep, Keep},
    {"Remove", From::Closed, TWL_Remove, "", 0, None, Keep, false},
    {"Remove of an open table", From::Rec, TWL_Remove, "", TWL_EISOPEN, Keep, Keep},
    {"Rename", From::Closed, TWL_Rename, "t@renamed", 0, None, Keep, false},
    {"Rename of an open table", From::Rec, TWL_Rename, "t@renamed", TWL_EISOPEN, Keep, Keep},
    {"Rollback", From::Trans, TWL_Rollback, "", 0, Keep, Keep},
    {"Rollback without a transaction is skipped", From::Rec, TWL_Rollback, "", 0, Keep, Keep},
    {"SetFileStart", From::Rec, TWL_SetFileStart, "", 0, Keep, 1},
    {"SetFileStart on a closed table", From::Closed, TWL_SetFileStart, "", TWL_ENOTOPEN, None, None,
     false},
    {"SetByKeyValueInRecordOrder", From::Rec, TWL_SetByKeyValueInRecordOrder, "k0", 0, Keep, 1},
    {"SetRecordNumber", From::Rec, TWL_SetRecordNumber, "l3", 0, Keep, 1},
    {"SetKeyStart", From::Rec, TWL_SetKeyStart, "k1", 0, Keep, 1},
    {"SetKeyValue", From::Rec, TWL_SetKeyValue, "k1", 0, Keep, 1},
    {"SetKeyRecordNumber", From::Rec, TWL_SetKeyRecordNumber, "k1 l3", 0, Keep, 1},
    {"SetKeyValueRecordNumber", From::Rec, TWL_SetKeyValueRecordNumber, "k1 l3", 0, Keep, 1},
    {"Share", From::Closed, TWL_Share, "w66", 0, None, None},
    {"Share twice", From::Rec, TWL_Share, "w66", TWL_EISOPEN, Keep, Keep},
    {"Skip", From::RecPos, TWL_Skip, "w1", 0, None, Keep},
    {"Skip without a position", From::Rec, TWL_Skip, "w1", TWL_ENORECORD, None, Keep},
    {"UnlockFile", From::Locked, TWL_UnlockFile, "", 0, Keep, Keep},
    {"UnlockFile without a lock is skipped", From::Rec, TWL_UnlockFile, "", 0, Keep, Keep},
    {"ByteSize", From::Rec, TWL_ByteSize, "", 0, Keep, Keep},
    {"PutRecordNumber makes that record current", From::Open, TWL_PutRecordNumber, "l3", 0, 3, Keep,
     true, 8},
    {"PutRecordNumber of a record that does not exist", From::Rec, TWL_PutRecordNumber, "l99",
     TWL_ENORECORD, None, Keep},
    {"BeginStream", From::Rec, TWL_BeginStream, "", 0, Keep, Keep},
    {"BeginStream twice is skipped", From::Stream, TWL_BeginStream, "", 0, Keep, Keep},
    {"KeyWouldDuplicate", From::Rec, TWL_KeyWouldDuplicate, "k0", 0, Keep, Keep},
    {"Watch", From::Rec, TWL_Watch, "", 0, Keep, Keep},
    {"Send", From::Rec, TWL_Send, "tREGISTER", 0, Keep, Keep},
    {"FilePosition", From::Rec, TWL_FilePosition, "", 0, Keep, Keep},
    {"FilePosition without a record", From::Open, TWL_FilePosition, "", TWL_ENORECORD, None, Keep},
    {"KeyPosition", From::Rec, TWL_KeyPosition, "k1", 0, Keep, Keep},
    {"KeyPosition without a record", From::Open, TWL_KeyPosition, "k1", TWL_ENORECORD, None, Keep},
    {"SetFilePosition", From::Rec, TWL_SetFilePosition, "p3", 0, Keep, 1},
    {"SetKeyPosition", From::Rec, TWL_SetKeyPosition, "k1 q3", 0, Keep, 1},
    {"NoMemo", From::Rec, TWL_NoMemo, "", 0, Keep, Keep},
    {"GetByFilePosition", From::Open, TWL_GetByFilePosition, "p4", 0, 4, Keep},
    {"GetByFilePosition that finds nothing", From::Rec, TWL_GetByFilePosition, "p99",
     TWL_ENOTFOUNDREC, None, Keep},
    {"GetByKeyPosition", From::Open, TWL_GetByKeyPosition, "k1 q4", 0, 4, Keep},
    {"GetByKeyPosition that finds nothing", From::Rec, TWL_GetByKeyPosition, "k1 q99",
     TWL_ENOTFOUNDREC, None, Keep},
    {"CurrentKeyNumber", From::Rec, TWL_CurrentKeyNumber, "", 0, Keep, Keep},
    {"Probe", From::Fresh, TWL_Probe, "", 0, None, None, false},
    {"ReadBlobSlice", From::Rec, TWL_ReadBlobSlice, "w2 l0 l9", 0, Keep, Keep},
    {"ReadBlobSlice of a text memo", From::Rec, TWL_ReadBlobSlice, "w1 l0 l9", TWL_EUNSUPPORTED,
     Keep, Keep},
    {"WriteBlobSlice", From::Rec, TWL_WriteBlobSlice, "w2 l0 l2 tabc", 0, Keep, Keep},
    {"WriteBlobSlice of a text memo", From::Rec, TWL_WriteBlobSlice, "w1 l0 l2 tabc",
     TWL_EUNSUPPORTED, Keep, Keep},
    {"BlobSize", From::Rec, TWL_BlobSize, "w2", 0, Keep, Keep},
    {"BlobSize of a text memo", From::Rec, TWL_BlobSize, "w1", TWL_EUNSUPPORTED, Keep, Keep},
    {"SetBlobProperty", From::Rec, TWL_SetBlobProperty, "w2 tSIZE t4", 0, Keep, Keep},
    {"SetBlobProperty of a text memo", From::Rec, TWL_SetBlobProperty, "w1 tSIZE t4",
     TWL_EUNSUPPORTED, Keep, Keep},
    {"GetBlobProperty", From::Rec, TWL_GetBlobProperty, "w2 tSIZE", 0, Keep, Keep},
    {"GetBlobProperty of a text memo", From::Rec, TWL_GetBlobProperty, "w1 tSIZE", TWL_EUNSUPPORTED,
     Keep, Keep},
};

// Most significant byte first, so that 99 gives the bytes 0, 0, 0, 99. The braces build the string
// from characters, which keeps NUL bytes that a C string would end at.
std::string be32(uint32_t n) {
    return {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
}

// The defaults describe a table without a handle: closed, no record, no position.
struct State {
    bool open = false, record = false, positioned = false;
    uint32_t recno = 0;
};

// Reads the flags straight from the handle, without an operation that might itself change them.
// Each flag is masked out and turned into a bool, whatever bit it uses.
State stateOf(Table& t) {
    State s;
    const auto* h = static_cast<const twl::TableHandle*>(t.fb.handle);
    if (!h) return s;
    s.open = h->state & twl::ST_OPEN;
    s.record = h->state & twl::ST_RECORD;
    s.positioned = h->state & twl::ST_POSITIONED;
    s.recno = h->currentRecNo;
    return s;
}

} // namespace

TEST(TableStateRows, EveryRowHoldsForEveryOutcome) {
    // The filter stays set for the whole loop, since the BuildFilteredIndex rows stand among the
    // others, and is taken off after the last row so that other tests run without it.
    setTestFilter(filterAll);
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.what);
        // A table of its own for each row keeps one row's outcome from reaching the next.
        auto t = make(row.from);
        // Arguments; texts live until the call.
        std::vector<std::string> texts;
        // Growing the vector would move the strings that earlier arguments refer to. With room for
        // 8 it does not grow: the rows pass two texts at most.
        texts.reserve(8);
        std::vector<TwlArg> args;
        std::istringstream in(row.args);
        // Splits at blanks: "k1 l3" gives a key and a long, an empty string gives no arguments. A
        // text with a blank in it cannot be written this way.
        for (std::string a; in >> a;) {
            const std::string v = a.substr(1);
            switch (a[0]) {
            case 'k':
                args.push_back(Table::k(t->key(std::stoul(v))));
                break;
            case 'l':
                args.push_back(Table::l(std::stoi(v)));
                break;
            case 'w':
                args.push_back(Table::w(int16_t(std::stoi(v))));
                break;
            case 'p':
                // A file position is the record number in four big-endian bytes, so p3 is 0, 0, 0,
                // 3.
                texts.push_back(be32(uint32_t(std::stoi(v))));
                args.push_back(Table::t(texts.back()));
                break;
            case 'q': {
                // The NAME key's position of record n (of record 2's value, when n is none).
                const int n = std::stoi(v);
                // q3 is the text saved for record 3. q99 joins the number 99 to the key part of
                // record 2's text, everything after its first four bytes, so the value exists but
                // no entry has that record number.
                texts.push_back(n >= 2 && n <= 4 ? g_keyPos[n]
                                                 : be32(uint32_t(n)) + g_keyPos[2].substr(4));
                args.push_back(Table::t(texts.back()));
                break;
            }
            case 't':
                // t@copied becomes the test path named copied, while tSIZE passes SIZE as it
                // stands.
                texts.push_back(v[0] == '@' ? testPath(v.substr(1)) : v);
                args.push_back(Table::t(texts.back()));
                break;
            }
        }
        // Comes after make(), whose reads fill the buffer, and changes NUM alone.
        if (row.num) t->setLong(0, row.num);
        // Taken after the setup and just before the call, because Keep in a row is measured
        // against it.
        const State before = stateOf(*t);
        const CallResult r = t->op(row.op, args);
        EXPECT_EQ(r.error, row.error);
        EXPECT_EQ(t->fb.handle != nullptr, row.handleAfter);
        // Without a handle there is no state to compare and no transaction to roll back.
        if (!t->fb.handle) continue;
        const State after = stateOf(*t);
        // HasRecord and the number always go together.
        EXPECT_EQ(after.record, after.recno != 0)
            << "HasRecord " << after.record << ", record " << after.recno;
        if (row.current == Keep) {
            EXPECT_EQ(after.record, before.record);
            // The number is compared too: a call that put another record in place of the current
            // one would still pass the flag check.
            EXPECT_EQ(after.recno, before.recno);
        } else {
            EXPECT_EQ(after.recno, uint32_t(row.current));
        }
        // Keep compares with the state before the call; otherwise 1 asks for a position and None
        // for its absence.
        if (row.positioned == Keep)
            EXPECT_EQ(after.positioned, before.positioned);
        else
            EXPECT_EQ(after.positioned, row.positioned == 1);
        // What the program asks of the state answers the same.
        if (after.open) {
            const CallResult n = t->op(TWL_CurrentRecordNumber);
            if (after.record) {
                EXPECT_EQ(n.error, 0);
                EXPECT_EQ(n.value, int32_t(after.recno));
            } else {
                EXPECT_EQ(n.error, TWL_ENORECORD);
            }
        }
        t->err(TWL_Rollback); // a transaction still open ends here (Close refuses it)
    }
    setTestFilter(nullptr);
}

// The fault the state table closes: a build reads other records into the
// buffer, and a Put after it wrote them over the record read before.
TEST(TableStateRows, PutAfterABuildNeverOverwritesAnotherRecord) {
    // Both builds are tried, each on a fresh table; BuildKey takes a key argument and BuildAllKeys
    // none.
    for (const uint16_t build : {uint16_t(TWL_BuildAllKeys), uint16_t(TWL_BuildKey)}) {
        // Deny all is needed here: BuildKey is refused with TWL_EEXCLUSIVE on a deny none table.
        auto t = make(From::Excl);
        t->setPerson(9, "appended"); // lowers every key's mark: the build has work
        ASSERT_EQ(t->err(TWL_Append), 0);
        ASSERT_EQ(t->err(TWL_GetByRecordNumber, {Table::l(2)}), 0);
        const std::vector<uint8_t> record2 = t->record;
        std::vector<TwlArg> args;
        if (build == TWL_BuildKey) args.push_back(Table::k(t->key(0)));
        ASSERT_EQ(t->err(build, args), 0);
        EXPECT_NE(t->record, record2); // the buffer holds the last record built
        // The build cleared the current record, so Put has no target. Were record 2 still current,
        // this call would write the buffer's other record over it.
        EXPECT_EQ(t->err(TWL_Put), TWL_ENORECORD);
        // Reads from the file again, to show that the refused Put changed nothing there.
        ASSERT_EQ(t->err(TWL_GetByRecordNumber, {Table::l(2)}), 0);
        EXPECT_EQ(t->record, record2);
    }
}

// Put right after Append rewrites the appended record, as after Add.
TEST(TableStateRows, PutRightAfterAppendRewritesTheAppendedRecord) {
    auto t = make(From::Open);
    t->setPerson(7, "first");
    ASSERT_EQ(t->err(TWL_Append), 0);
    // The file holds records 2 to 4, so the appended one is 5.
    const int32_t n = t->op(TWL_CurrentRecordNumber).value;
    EXPECT_EQ(n, 5);
    t->setText(4, 20, "second");
    ASSERT_EQ(t->err(TWL_Put), 0);
    // Clearing the buffer first means that the text found below can come from the file only.
    std::fill(t->record.begin(), t->record.end(), 0);
    ASSERT_EQ(t->err(TWL_GetByRecordNumber, {Table::l(n)}), 0);
    EXPECT_EQ(t->getText(4, 6), "second");
    // Four records, not five: Put replaced the appended record and added none.
    EXPECT_EQ(t->op(TWL_RecordCount).value, 4);
}
