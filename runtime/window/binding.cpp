// Bindings over record-buffer bytes (memcpy, any alignment) and globals.
#include "runtime/window/binding.h"

#include "runtime/text.h"

#include <cstring>

namespace vel {

// The accessors behind a binding. Copies of a Binding share one Io, so they reach the same
// variable.
struct Binding::Io {
    std::function<Value()> get;
    std::function<void(const Value&)> set;
    bool numeric = false;
    // Stays 0 unless text() or cstring() sets it after custom() has built the binding.
    int length = 0;
};

namespace {
// Builds the accessors for a number of type T stored at bytes. Integers widen to qint64 and
// floating-point values to double, so a Value carries just these two number forms whatever the
// field's width.
template <typename T> Binding numberAt(void* bytes) {
    auto* p = static_cast<unsigned char*>(bytes);
    return Binding::custom(
        [p]() -> Value {
            T v;
            // Copying through a local lets the field sit at any offset; dereferencing a cast
            // pointer would require alignment.
            std::memcpy(&v, p, sizeof v);
            if constexpr (std::is_floating_point_v<T>)
                return double(v);
            else
                return qint64(v);
        },
        [p](const Value& v) {
            T t;
            if constexpr (std::is_floating_point_v<T>) {
                // A double is taken directly to keep its fraction; other kinds of value go through
                // toInteger.
                if (auto* d = std::get_if<double>(&v))
                    t = T(*d);
                else
                    t = T(toInteger(v));
            } else {
                // Narrowing keeps the low bits: an integer 300 reaching a quint8 is stored as 44.
                t = T(toInteger(v));
            }
            std::memcpy(p, &t, sizeof t);
        },
        true);
}
} // namespace

Binding Binding::custom(std::function<Value()> get, std::function<void(const Value&)> set,
                        bool numeric) {
    Binding b;
    auto io = std::make_shared<Io>();
    io->get = std::move(get);
    io->set = std::move(set);
    io->numeric = numeric;
    b.io_ = std::move(io);
    return b;
}

// Reading returns the full length, trailing blanks included; writing cuts or pads, so "Al" in a
// 5-byte field is followed by three blanks.
Binding Binding::text(void* bytes, std::size_t length) {
    auto* p = static_cast<char*>(bytes);
    Binding b = custom([p, length]() -> Value { return rt::fromAnsi(std::string_view(p, length)); },
                       [p, length](const Value& v) {
                           // Convert before measuring: the limit is in Windows-1252 bytes, not in
                           // QString units.
                           const std::string bytes = rt::toAnsi(toText(v));
                           const std::size_t n =
                               std::min<std::size_t>(length, std::size_t(bytes.size()));
                           std::memcpy(p, bytes.data(), n);
                           std::memset(p + n, ' ', length - n);
                       },
                       false);
    // The cast is legal because custom() created the Io as a non-const object.
    std::const_pointer_cast<Io>(b.io_)->length = int(length);
    return b;
}

// Length includes the terminator and must be at least 1. Reading stops at the first zero byte, or
// at length if there is none.
Binding Binding::cstring(void* bytes, std::size_t length) {
    auto* p = static_cast<char*>(bytes);
    Binding b = custom(
        [p, length]() -> Value { return rt::fromAnsi(std::string_view(p, strnlen(p, length))); },
        [p, length](const Value& v) {
            const std::string bytes = rt::toAnsi(toText(v));
            // One byte is held back for the terminator: "Smith" in 5 bytes is stored as "Smit" and
            // a zero.
            const std::size_t n = std::min<std::size_t>(length - 1, std::size_t(bytes.size()));
            std::memcpy(p, bytes.data(), n);
            // Clears the whole rest, so no bytes of a longer earlier value remain behind the
            // terminator.
            std::memset(p + n, 0, length - n);
        },
        false);
    // Reports the characters that fit, without the terminator.
    std::const_pointer_cast<Io>(b.io_)->length = int(length) - 1;
    return b;
}

Binding Binding::int32(void* bytes) {
    return numberAt<qint32>(bytes);
}
Binding Binding::int16(void* bytes) {
    return numberAt<qint16>(bytes);
}
Binding Binding::uint8(void* bytes) {
    return numberAt<quint8>(bytes);
}
Binding Binding::real(void* bytes) {
    return numberAt<double>(bytes);
}

// The pointer is captured, not the value, so each get() sees what the program last stored in the
// global.
Binding::Binding(QString* g)
    : Binding(
          custom([g]() -> Value { return *g; }, [g](const Value& v) { *g = toText(v); }, false)) {}
Binding::Binding(qint32* g)
    : Binding(custom([g]() -> Value { return qint64(*g); },
                     [g](const Value& v) { *g = qint32(toInteger(v)); }, true)) {}
Binding::Binding(double* g)
    : Binding(custom([g]() -> Value { return *g; },
                     [g](const Value& v) {
                         if (auto* d = std::get_if<double>(&v))
                             *g = *d;
                         else
                             *g = double(toInteger(v));
                     },
                     true)) {}

bool Binding::numeric() const {
    return io_ && io_->numeric;
}
int Binding::textLength() const {
    return io_ ? io_->length : 0;
}
Value Binding::get() const {
    return io_ ? io_->get() : Value{};
}
void Binding::set(const Value& v) const {
    // Writing to an unbound binding does nothing.
    if (io_) io_->set(v);
}

} // namespace vel
