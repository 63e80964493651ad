// The state rules of every operation as one table. Bits: O Open, R HasRecord,
// T InTransaction, S Streaming, L FileLocked, P Positioned, W Writable,
// X Exclusive. A missing required bit: 37 when Open is missing; otherwise a
// closed table runs the operation anyway (the builds open it themselves), and
// an open one fails with 33 (R or P missing), 63 (X), 5 (W), or is skipped.
// A refused bit present: 52 for Open, 56 for InTransaction, else skipped.
//
// "A current record" always means the record the buffer came from:
// Append and PutRecordNumber make their record current (R), as Add does; the
// builds (3, 5, 6, 34) load records into the buffer and Empty deletes them
// all, so they clear R (a build that ran and failed clears it too, entry.cpp);
// the reads by position (66, 67) forget the current record when they fail,
// like every other read.
#include "driver/optable.h"

#include "driver/handle.h"

#include <array>

namespace twl {
namespace {

constexpr uint16_t O = ST_OPEN, R = ST_RECORD, T = ST_TRANS, S = ST_STREAM, L = ST_LOCKED,
                   P = ST_POSITIONED, W = ST_WRITABLE, X = ST_EXCLUSIVE;
constexpr uint8_t N = POST_NOTIFY, F = POST_FREE, LO = POST_LASTOP;

// code, name, args, result, requires, refuses, sets, clears, clears on failure, post
constexpr OpRule kRules[] = {
    {1, "Add", "", RES_NONE, O | W, 0, R, 0, 0, N},
    {2, "IsAtStart", "", RES_NUMBER, O | P, 0, 0, 0, 0, 0},
    {3, "BuildAllKeys", "", RES_NONE, W | X, T, 0, R, 0, N},
    {4, "Append", "", RES_NONE, O | W, 0, R, 0, 0, N},
    {5, "BuildDynamicIndex", "kt", RES_NONE, O, T, 0, R, 0, N},
    {6, "BuildKey", "k", RES_NONE, W | X, T, 0, R, 0, N},
    {7, "Close", "", RES_NONE, O, T, 0, O, 0, N | F},
    {8, "Commit", "", RES_NONE, O | T, 0, 0, T, 0, N},
    {9, "CopyFile", "t", RES_NONE, 0, O, 0, 0, 0, N | F},
    {10, "Create", "", RES_NONE, 0, O, 0, 0, 0, N | F},
    {11, "Delete", "", RES_NONE, O | R | W, 0, 0, R, 0, N},
    {12, "AnyKeyWouldDuplicate", "", RES_NUMBER, O | W, 0, 0, 0, 0, N},
    {13, "Empty", "", RES_NONE, O | W | X, T, 0, R, 0, N},
    {14, "IsAtEnd", "", RES_NUMBER, O | P, 0, 0, 0, 0, 0},
    {15, "GetByKey", "k", RES_NONE, O, 0, R, 0, R, N},
    {16, "GetByRecordNumber", "l", RES_NONE, O, 0, R, 0, R, N},
    {17, "GetByRecordNumberSized", "lw", RES_NONE, O, 0, R, 0, R, N},
    {18, "Hold", "", RES_NONE, O, 0, 0, 0, 0, N},
    {19, "HoldFor", "w", RES_NONE, O, 0, 0, 0, 0, N},
    {20, "LockFile", "", RES_NONE, O, L, L | X, 0, 0, N},
    {21, "LockFileFor", "w", RES_NONE, O, L, L | X, 0, 0, N},
    {22, "BeginTransaction", "", RES_NONE, O, T, T, 0, 0, N},
    {23, "FileName", "", RES_TEXT, 0, 0, 0, 0, 0, 0},
    {24, "Next", "", RES_NONE, O | P, 0, R, 0, R, N | LO},
    {25, "Open", "w", RES_NONE, 0, O, O, 0, 0, N},
    {26, "RebuildAndTrim", "", RES_NONE, W | X, T, 0, R | P, R | P, N},
    {27, "CurrentRecordNumber", "", RES_NUMBER, O | R, 0, 0, 0, 0, 0},
    {28, "CurrentRecordNumberForKey", "k", RES_NUMBER, O | R, 0, 0, 0, 0, 0},
    {29, "EndStream", "", RES_NONE, O | S, 0, 0, S, 0, N},
    {30, "Put", "", RES_NONE, O | R | W, 0, 0, 0, 0, N},
    {31, "Previous", "", RES_NONE, O | P, 0, R, 0, R, N | LO},
    {32, "RecordCount", "", RES_NUMBER, O, 0, 0, 0, 0, 0},
    {33, "KeyEntryCount", "k", RES_NUMBER, O, 0, 0, 0, 0, 0},
    {34, "BuildFilteredIndex", "ktt", RES_NONE, O, T, 0, R, 0, N},
    {36, "Release", "", RES_NONE, O, 0, 0, 0, 0, N},
    {37, "Remove", "", RES_NONE, 0, O, 0, 0, 0, N | F},
    {38, "Rename", "t", RES_NONE, 0, O, 0, 0, 0, N | F},
    {40, "Rollback", "", RES_NONE, O | T, 0, 0, T, 0, N},
    {41, "SetFileStart", "", RES_NONE, O, 0, P, 0, P, N | LO},
    {42, "SetByKeyValueInRecordOrder", "k", RES_NONE, O, 0, P, 0, P, N | LO},
    {43, "SetRecordNumber", "l", RES_NONE, O, 0, P, 0, P, N | LO},
    {44, "SetKeyStart", "k", RES_NONE, O, 0, P, 0, P, N | LO},
    {45, "SetKeyValue", "k", RES_NONE, O, 0, P, 0, P, N | LO},
    {46, "SetKeyRecordNumber", "kl", RES_NONE, O, 0, P, 0, P, N | LO},
    {47, "SetKeyValueRecordNumber", "kl", RES_NONE, O, 0, P, 0, P, N | LO},
    {48, "Share", "w", RES_NONE, 0, O, O, 0, 0, N},
    {49, "Skip", "w", RES_NUMBER, O | P, 0, 0, R, R, N | LO},
    {50, "UnlockFile", "", RES_NONE, O | L, T, 0, L, 0, N},
    {52, "ByteSize", "", RES_NUMBER, O, 0, 0, 0, 0, N},
    {54, "PutRecordNumber", "l", RES_NONE, O | W, 0, R, 0, R, N},
    {56, "BeginStream", "", RES_NONE, O, S, S, 0, 0, N},
    {57, "KeyWouldDuplicate", "k", RES_NUMBER, O, 0, 0, 0, 0, N},
    {58, "Watch", "", RES_NONE, O, 0, 0, 0, 0, N},
    {60, "Send", "t", RES_TEXT, 0, 0, 0, 0, 0, N},
    {61, "FilePosition", "", RES_TEXT, O | R, 0, 0, 0, 0, N},
    {62, "KeyPosition", "k", RES_TEXT, O | R, 0, 0, 0, 0, N},
    {63, "SetFilePosition", "t", RES_NONE, O, 0, P, 0, P, N | LO},
    {64, "SetKeyPosition", "kt", RES_NONE, O, 0, P, 0, P, N | LO},
    {65, "NoMemo", "", RES_NONE, O, 0, 0, 0, 0, 0},
    {66, "GetByFilePosition", "t", RES_NONE, O, 0, R, 0, R, N},
    {67, "GetByKeyPosition", "kt", RES_NONE, O, 0, R, 0, R, N},
    {73, "CurrentKeyNumber", "", RES_NUMBER, O, 0, 0, 0, 0, 0},
    {74, "Probe", "", RES_NUMBER, 0, 0, 0, 0, 0, 0, true},
    {75, "ReadBlobSlice", "wll", RES_TEXT, O, 0, 0, 0, 0, N},
    {76, "WriteBlobSlice", "wllt", RES_NONE, O, 0, 0, 0, 0, N},
    {77, "BlobSize", "w", RES_NUMBER, O, 0, 0, 0, 0, 0},
    {78, "SetBlobProperty", "wtt", RES_NONE, O, 0, 0, 0, 0, N},
    {79, "GetBlobProperty", "wt", RES_TEXT, O, 0, 0, 0, 0, N},
};

constexpr std::array<OpRule, 80> index() {
    std::array<OpRule, 80> t{};
    for (const OpRule& r : kRules)
        t[r.code] = r;
    return t;
}
constexpr std::array<OpRule, 80> kByCode = index();

static_assert(kByCode[74].noChecks && kByCode[35].name == nullptr);

} // namespace

const OpRule* opRule(unsigned code) {
    if (code >= kByCode.size() || !kByCode[code].name) return nullptr;
    return &kByCode[code];
}

} // namespace twl
