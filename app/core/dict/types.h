// Building blocks of the record declarations: byte-exact field storage, and
// the compile-time builder of the field descriptor stream the engine reads.
// Qt-free: the engine's tests use the real layouts.
#pragma once

#include "twl/tarnwell.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vel::dict {

static_assert(std::endian::native == std::endian::little,
              "records are little-endian and numbers are copied as they are");

// A number stored at any offset of a record: bytes only, read and written with
// memcpy, so no reference into the record is ever misaligned.
// `ACT.ACTNUMBER = 5; int32_t n = ACT.ACTNUMBER; n = ACT.ACTNUMBER();`
template <class T> struct Num {
    uint8_t bytes[sizeof(T)];

    T operator()() const {
        T v;
        std::memcpy(&v, bytes, sizeof v);
        return v;
    }
    operator T() const { return (*this)(); }
    Num& operator=(T v) {
        std::memcpy(bytes, &v, sizeof v);
        return *this;
    }
    Num& operator+=(T v) { return *this = static_cast<T>((*this)() + v); }
    Num& operator-=(T v) { return *this = static_cast<T>((*this)() - v); }
};

// Field kinds of the declarations. DATE is the dBase export's date field: it
// holds a standard day number like a LONG, but is declared with its own type
// code so that the dBase driver writes a date column.
enum class Kind : uint8_t { BYTE, SHORT, LONG, STRING, DATE };

// Type code of a dBase date field in a descriptor stream (never given to the engine).
inline constexpr uint8_t kTypeDate = 4;

template <Kind K, size_t Size> struct Element;
template <size_t Size> struct Element<Kind::BYTE, Size> {
    static_assert(Size == 1);
    using type = uint8_t;
    static constexpr uint8_t code = TWL_T_BYTE;
};
template <size_t Size> struct Element<Kind::SHORT, Size> {
    static_assert(Size == 2);
    using type = Num<int16_t>;
    static constexpr uint8_t code = TWL_T_SHORT;
};
template <size_t Size> struct Element<Kind::LONG, Size> {
    static_assert(Size == 4);
    using type = Num<int32_t>;
    static constexpr uint8_t code = TWL_T_LONG;
};
template <size_t Size> struct Element<Kind::DATE, Size> {
    static_assert(Size == 4);
    using type = Num<int32_t>;
    static constexpr uint8_t code = kTypeDate;
};
template <size_t Size> struct Element<Kind::STRING, Size> {
    using type = char[Size]; // Windows-1252 bytes, blank padded, no terminator
    static constexpr uint8_t code = TWL_T_STRING;
};

// The member type of a field: one element, or an array of `Dim` elements.
template <Kind K, size_t Size, size_t Dim> struct Storage {
    using type = typename Element<K, Size>::type[Dim];
};
template <Kind K, size_t Size> struct Storage<K, Size, 1> {
    using type = typename Element<K, Size>::type;
};

// One field as the descriptor stream names it.
struct FieldSpec {
    const char* name; // "RAC:ACTNUMBER"
    uint8_t type;     // TWL_T_* (or kTypeDate)
    uint16_t size;    // bytes of one element
    uint16_t dim;     // element count, 1 for a plain field
};

namespace detail {
constexpr size_t textLen(const char* s) {
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}
constexpr size_t digits(unsigned v) {
    size_t n = 1;
    while (v >= 10)
        v /= 10, ++n;
    return n;
}
} // namespace detail

// Bytes of the stream: group code, per field (code, offset, name, dimension,
// type, type data), end byte. Strings carry the picture "@s<size>".
template <size_t N> constexpr size_t layoutSize(const FieldSpec (&f)[N]) {
    size_t n = 1;
    for (const FieldSpec& s : f) {
        n += 1 + 2 + detail::textLen(s.name) + 1 + (s.dim > 1 ? 3 : 0) + 1;
        if (s.type == TWL_T_STRING) n += 2 + 2 + detail::digits(s.size) + 1;
    }
    return n + 1;
}

template <size_t Len, size_t N>
constexpr std::array<uint8_t, Len> buildLayout(const FieldSpec (&f)[N]) {
    std::array<uint8_t, Len> out{};
    size_t at = 0;
    auto put16 = [&](unsigned v) {
        out[at++] = static_cast<uint8_t>(v & 0xFF);
        out[at++] = static_cast<uint8_t>(v >> 8);
    };
    out[at++] = TWL_FD_GROUP;
    unsigned offset = 0;
    for (const FieldSpec& s : f) {
        out[at++] = TWL_FD_FIELD;
        put16(offset);
        for (const char* p = s.name; *p; ++p)
            out[at++] = static_cast<uint8_t>(*p);
        out[at++] = 0;
        if (s.dim > 1) {
            out[at++] = TWL_FD_DIM;
            put16(s.dim);
        }
        out[at++] = s.type;
        if (s.type == TWL_T_STRING) {
            put16(s.size);
            out[at++] = '@';
            out[at++] = 's';
            char num[8]{};
            size_t nd = detail::digits(s.size);
            unsigned v = s.size;
            for (size_t i = nd; i-- > 0; v /= 10)
                num[i] = static_cast<char>('0' + v % 10);
            for (size_t i = 0; i < nd; ++i)
                out[at++] = static_cast<uint8_t>(num[i]);
            out[at++] = 0;
        }
        offset += static_cast<unsigned>(s.size) * s.dim;
    }
    out[at++] = TWL_FD_END;
    return out;
}

// Key attributes as the declarations name them.
inline constexpr uint8_t DUP = TWL_KEY_DUPLICATES;
inline constexpr uint8_t OPT = TWL_KEY_OPTIONAL;
inline constexpr uint8_t NOCASE = TWL_KEY_NOCASE;
inline constexpr uint8_t PRIMARY = TWL_KEY_CARRY10; // the file's primary key
inline constexpr uint8_t UNIQUE = 0;                // documents "no duplicates"
inline constexpr uint8_t CASE = 0;                  // documents "case-sensitive"

} // namespace vel::dict
