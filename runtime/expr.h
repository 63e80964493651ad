// Filter expressions: the conditions views and reports are given, such as
//   "DAT:Date >= Calstart AND DAT:Date <= CalEnd"
//   "UPPER(GRP:GROUP) = UPPER(GRO:Group)"
// Names are bound by name (ignoring case) to fields of record buffers, to memo
// buffers or to getters of globals. Operators: = == <> != ~= < > <= >=, AND,
// OR, NOT (also ~), + - * / and & (text concatenation), parentheses. Literals:
// numbers and quoted text ('..' or "..", a doubled quote inside). Functions:
// UPPER, LOWER, CLIP, LEFT, LEN, SUB(text, start, length), ABS, INT, TODAY(),
// CLOCK(). Text compares ignore trailing blanks and are case-sensitive;
// a number compared with text compares as a number when the text is one.
//
//   auto e = rt::Expression::compile("DAT:Date = Calstart");
//   if (!e.ok()) show(e.error());         // never throws, never crashes
//   bool pass = e.test();                 // reads the buffers as they are now
//
// Text values are Windows-1252 bytes, as the record buffers hold them.
#pragma once

#include "twl/tarnwell.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace vel::rt {

struct Value {
    bool isText = false;
    double number = 0;
    std::string text;

    static Value of(double n) { return Value{false, n, {}}; }
    static Value of(std::string t) { return Value{true, 0, std::move(t)}; }
    double asNumber() const;    // text: its number, 0 when it is none
    std::string asText() const; // numbers without needless decimals
    bool truthy() const;        // non-zero number, non-blank text
};

// How a bound name reads its bytes.
enum class FieldType : uint8_t {
    Byte,
    Short,
    UShort,
    Long,
    ULong,
    SReal,
    Real,
    Text,  // fixed length, blank padded
    CText, // zero-terminated in `size` bytes
    PText  // leading length byte
};

class Bindings {
public:
    struct Entry {
        std::string name;
        FieldType type = FieldType::Long;
        const void* data = nullptr;
        size_t size = 0;
        std::function<Value()> getter; // used instead of data when set
        Value read() const;
    };

    // The registry the program and the engine's filters use.
    static Bindings& global();

    // Binds `name` to `size` bytes at `data` (which must outlive the binding).
    void bindField(std::string_view name, FieldType type, const void* data, size_t size);
    // Binds `name` to a getter (globals, memo buffers).
    void bindValue(std::string_view name, std::function<Value()> getter);
    void unbind(std::string_view name);
    // Binds every field of the file's record buffer (by the names of its
    // descriptor stream; array fields by their first element) and every memo
    // (read through the engine's memo buffer). False when the stream is bad.
    bool bindFile(const FileBlock& fb);
    std::shared_ptr<const Entry> find(std::string_view name) const;
    void clear();
    // Changes with every bind and unbind: compiled expressions older than it
    // may name what is no longer bound.
    uint64_t generation() const { return generation_; }

private:
    std::map<std::string, std::shared_ptr<const Entry>> entries_; // upper-case names
    uint64_t generation_ = 0;
};

class Expression {
public:
    struct Node;

    // Compiles against the bindings as they are now: names bound later are
    // unknown to this expression. An empty text admits everything.
    static Expression compile(std::string_view text, const Bindings& names = Bindings::global());

    bool ok() const { return error_.empty(); }
    // "Unknown name 'DAT:DATUM' at position 1" and the like; empty when ok.
    const std::string& error() const { return error_; }
    const std::string& text() const { return text_; }

    // The value for the buffers as they are now (0 when the expression is bad).
    Value evaluate() const;
    // evaluate().truthy(); true for the empty expression, false for a bad one.
    bool test() const;

private:
    std::string text_;
    std::string error_;
    std::shared_ptr<const Node> root_;
};

} // namespace vel::rt
