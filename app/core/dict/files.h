// The data dictionary: one record buffer and one file definition per file.
//
//   ACT.NAME                      the 50 bytes of ACT:NAME (char[50], blank padded)
//   ACT.ACTNUMBER = 7; int32_t n = ACT.ACTNUMBER;    numbers at any offset (Num<T>)
//   ACT.SETDAY[0]                 element 1 (Monday) of ACT:SETDAY
//   ACT.ACTNUMBER_KEY             the key descriptor of ACT:ACTNUMBER_KEY
//   ACT.NOTES                     the memo descriptor of ACT:NOTES (see memoBytes)
//   ACTIVITY                      the FileBlock that every file operation is given
//   ACT.clear()                   text blank, numbers zero (memos are the engine's)
//
// The record buffer of a file is the FileBlock's record buffer: one per file,
// shared by every window. Descriptor streams, key and memo descriptors and the
// FileBlocks are generated from the declarations in lists.h and never drift
// from the structs (sizes and offsets are checked at compile time).
//
// Ownership: everything here is static and lives for the whole program, as the
// engine requires of a FileBlock and its descriptors. Do not use these objects
// from static initializers of other translation units.
#pragma once

#include "core/dict/lists.h"
#include "core/dict/types.h"

#include <cstddef>
#include <span>

namespace vel::dict {

// FileBlock::entry of every file points to its driver's name (zero-terminated);
// the runtime's dispatch finds the driver by that name.
inline constexpr char kDriverEngine[] = "TARNWELL";
inline constexpr char kDriverDBase[] = "DBASE3";

// clang-format off
#define VEL_DICT_NOTHING(...)
#define VEL_DICT_FIELDNO(P, NAME, ...) NAME,
#define VEL_DICT_MEMBER(P, NAME, KIND, SIZE, DIM, OFF)                                  \
    ::vel::dict::Storage<::vel::dict::Kind::KIND, SIZE, DIM>::type NAME;
#define VEL_DICT_KEYMEMBER(P, NAME, ...) static TwlKeyDesc NAME;
#define VEL_DICT_MEMOMEMBER(P, NAME, SIZE) static TwlMemoDesc NAME;
#define VEL_DICT_OFFSET(P, NAME, KIND, SIZE, DIM, OFF)                                  \
    static_assert(offsetof(R, NAME) == OFF, #P ":" #NAME " is not at its offset");      \
    static_assert(sizeof(R::NAME) == SIZE * DIM, #P ":" #NAME " has the wrong size");

#define VEL_DICT_DECLARE(LABEL, PRE, LIST, LEN, DISK, DRIVER, PWD)                      \
    /* 1-based field numbers, as key components count them */                          \
    struct PRE##_no {                                                                   \
        enum : uint16_t { first_ = 0, LIST(PRE, VEL_DICT_FIELDNO, VEL_DICT_NOTHING,     \
                                           VEL_DICT_NOTHING) end_ };                    \
        static constexpr uint16_t count = end_ - 1;                                     \
    };                                                                                  \
    struct LABEL##_Record {                                                             \
        LIST(PRE, VEL_DICT_MEMBER, VEL_DICT_KEYMEMBER, VEL_DICT_MEMOMEMBER)             \
        LABEL##_Record() { clear(); }                                                   \
        void clear();                                                                   \
        uint8_t* bytes() { return reinterpret_cast<uint8_t*>(this); }                   \
        const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(this); } \
    };                                                                                  \
    using PRE##_t = LABEL##_Record;                                                     \
    static_assert(sizeof(LABEL##_Record) == LEN, #LABEL " record has the wrong length");\
    struct PRE##_check {                                                                \
        using R = LABEL##_Record;                                                       \
        LIST(PRE, VEL_DICT_OFFSET, VEL_DICT_NOTHING, VEL_DICT_NOTHING)                  \
    };                                                                                  \
    extern LABEL##_Record PRE;                                                          \
    extern FileBlock LABEL;
// clang-format on

VEL_ALL_FILES(VEL_DICT_DECLARE)

// ---- generic access ------------------------------------------------------

// What a program needs to go over files without naming them.
struct FileInfo {
    const char* label;  // "ACTIVITY" (dBase files: their definition name)
    const char* prefix; // "ACT"
    FileBlock* block;
    const FieldSpec* fields; // in record order, as the descriptor stream has them
    size_t fieldCount;
    const uint8_t* layout; // the descriptor stream
    size_t layoutSize;
    bool engine; // true for the thirteen engine files
};

std::span<const FileInfo> engineFiles(); // the thirteen, in declaration order
std::span<const FileInfo> exportFiles(); // the seven dBase III files
std::span<const FileInfo> allFiles();

// The file whose label (or prefix) is `name`, ignoring case; null when none.
const FileInfo* findFile(const char* name);

// The bytes of a memo: the engine's buffer (memo size, blank filled) once it
// made the file's handle, empty before.
inline std::span<uint8_t> memoBytes(const TwlMemoDesc& m) {
    return m.buffer ? std::span<uint8_t>(m.buffer, m.size) : std::span<uint8_t>();
}
// The same bytes as text, for the fixed-text helpers: rt::assign(memoText(CLI.NOTES), s).
inline std::span<char> memoText(const TwlMemoDesc& m) {
    return m.buffer ? std::span<char>(reinterpret_cast<char*>(m.buffer), m.size)
                    : std::span<char>();
}

} // namespace vel::dict
