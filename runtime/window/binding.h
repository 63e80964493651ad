// binding.h: the program variable a control shows and edits.
#pragma once

#include "runtime/window/value.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace vel {

// A Binding reads and writes one variable: a field of a record buffer (bytes at any offset,
// read and written with memcpy, text blank-padded Windows-1252) or a global. The variable must
// outlive every window bound to it; the binding only points at it.
class Binding {
public:
    Binding() = default; // unbound: the control keeps its own value

    // Record-buffer fields.
    static Binding text(void* bytes, std::size_t length);    // STRING(n): blank padded
    static Binding cstring(void* bytes, std::size_t length); // CSTRING(n): zero terminated
    static Binding int32(void* bytes);                       // LONG, little endian
    static Binding int16(void* bytes);                       // SHORT
    static Binding uint8(void* bytes);                       // BYTE
    static Binding real(void* bytes);                        // REAL (IEEE double)
    template <std::size_t N> static Binding text(char (&field)[N]) { return text(field, N); }

    // Globals.
    Binding(QString* global);
    Binding(qint32* global);
    Binding(double* global);

    // Anything else: a pair of functions (the program keeps what they capture alive).
    static Binding custom(std::function<Value()> get, std::function<void(const Value&)> set,
                          bool numeric);

    bool bound() const { return static_cast<bool>(io_); }
    bool numeric() const;           // numbers are parsed by numeric pictures, text by text pictures
    int textLength() const;         // byte length of a text field, 0 when unlimited or numeric
    Value get() const;              // monostate when unbound
    void set(const Value& v) const; // text is truncated or blank padded to the field

    struct Io;

private:
    std::shared_ptr<const Io> io_;
};

} // namespace vel
