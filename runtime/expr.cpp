/*
 * Compiles filter texts into a tree and evaluates it against live program data. Bindings maps
 * names to memory or getter functions; the parser looks each name up once and stores the entry in
 * the tree, so evaluation reads the current value without searching again. Parsing goes down one
 * method per precedence level, and the first error stops it. Values are either text or numbers and
 * are converted as each operator needs, with truth given as 1 or 0. The depth of the tree and of
 * the parser's own recursion are both bounded.
 */
#include "runtime/expr.h"

#include "runtime/datetime.h"
#include "runtime/layout.h"
#include "runtime/text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vel::rt {

// ---- values -------------------------------------------------------------------

namespace {
// Names are stored and looked up in this form, which makes them independent of case.
std::string upperAscii(std::string_view s) {
    std::string u(s);
    for (char& c : u)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// The number a text spells (blanks around it allowed), or null. Independent
// of the locale: the program's texts always use a decimal point.
std::optional<double> numberIn(std::string_view t) {
    while (!t.empty() && t.front() == ' ')
        t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ')
        t.remove_suffix(1);
    // The sign is taken off by hand because from_chars accepts no '+'. What follows must start
    // with a digit or a point, so "+-5" and "- 5" are not numbers.
    bool neg = false;
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
        neg = t.front() == '-';
        t.remove_prefix(1);
    }
    if (t.empty() || !(std::isdigit(static_cast<unsigned char>(t.front())) || t.front() == '.'))
        return std::nullopt; // no "inf", "nan" or hexadecimal
    double v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole text has to be used up: "12" is a number, "12a" and "1.2.3" are not.
    if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return neg ? -v : v;
}
} // namespace

double Value::asNumber() const {
    if (!isText) return number;
    // Text that spells no number counts as 0 in arithmetic.
    return numberIn(text).value_or(0);
}

std::string Value::asText() const {
    if (isText) return text;
    // Whole numbers print without a point or exponent, so 5.0 gives "5". Below 1e15 a double holds
    // them exactly and the cast cannot overflow; other values get the shortest form that reads
    // back the same.
    if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 1e15)
        return std::to_string(static_cast<long long>(number));
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, number);
    return std::string(buf, r.ptr);
}

bool Value::truthy() const {
    // Text is judged by being blank, not by its number: the text "0" is true, the number 0 false.
    return isText ? !isBlank(text) : number != 0;
}

// ---- bindings -----------------------------------------------------------------

Value Bindings::Entry::read() const {
    // A getter takes precedence over memory; entries made by bindValue have nothing else to read.
    if (getter) return getter();
    const auto* p = static_cast<const uint8_t*>(data);
    // The argument's type selects how many bytes are read and how; copying them allows fields at
    // unaligned addresses.
    auto num = [&](auto v) {
        std::memcpy(&v, p, sizeof v);
        return Value::of(static_cast<double>(v));
    };
    switch (type) {
    case FieldType::Byte:
        return num(uint8_t{});
    case FieldType::Short:
        return num(int16_t{});
    case FieldType::UShort:
        return num(uint16_t{});
    case FieldType::Long:
        return num(int32_t{});
    case FieldType::ULong:
        return num(uint32_t{});
    case FieldType::SReal:
        return num(float{});
    case FieldType::Real:
        return num(double{});
    case FieldType::Text:
        // Takes the full size, trailing blanks included.
        return Value::of(std::string(reinterpret_cast<const char*>(p), size));
    case FieldType::CText: {
        // The text ends at the first zero byte, or fills the whole field when there is none.
        const auto* z = static_cast<const uint8_t*>(std::memchr(p, 0, size));
        return Value::of(std::string(reinterpret_cast<const char*>(p), z ? size_t(z - p) : size));
    }
    case FieldType::PText: {
        // The first byte holds the length. It is capped at what the field can hold, so a damaged
        // length in an 11-byte field yields at most 10 characters.
        const size_t n = size ? std::min<size_t>(p[0], size - 1) : 0;
        return Value::of(std::string(reinterpret_cast<const char*>(p) + 1, n));
    }
    }
    return {};
}

Bindings& Bindings::global() {
    static Bindings b;
    return b;
}

// Stores the address, not the value, so the memory must stay in place for as long as the binding
// or an Expression compiled with it is used. Binding a name again makes a new entry; expressions
// compiled earlier keep the old one.
void Bindings::bindField(std::string_view name, FieldType type, const void* data, size_t size) {
    auto e = std::make_shared<Entry>();
    e->name = std::string(name);
    e->type = type;
    e->data = data;
    e->size = size;
    entries_[upperAscii(name)] = std::move(e);
    ++generation_;
}

void Bindings::bindValue(std::string_view name, std::function<Value()> getter) {
    auto e = std::make_shared<Entry>();
    e->name = std::string(name);
    e->getter = std::move(getter);
    entries_[upperAscii(name)] = std::move(e);
    ++generation_;
}

void Bindings::unbind(std::string_view name) {
    entries_.erase(upperAscii(name));
}

void Bindings::clear() {
    entries_.clear();
}

// Gives null for an unknown name. The caller shares ownership, so an entry lives on after its name
// is unbound or bound again.
std::shared_ptr<const Bindings::Entry> Bindings::find(std::string_view name) const {
    auto it = entries_.find(upperAscii(name));
    return it == entries_.end() ? nullptr : it->second;
}

bool Bindings::bindFile(const FileBlock& fb) {
    const auto fields = decodeLayout(fb);
    // Without a readable layout or a record buffer nothing is bound.
    if (!fields || !fb.record) return false;
    for (const LayoutField& f : *fields) {
        FieldType t;
        switch (f.type) {
        case TWL_T_BYTE:
            t = FieldType::Byte;
            break;
        case TWL_T_SHORT:
            t = FieldType::Short;
            break;
        case TWL_T_USHORT:
            t = FieldType::UShort;
            break;
        case 4: // a date of the export files holds a day number
        case TWL_T_LONG:
            t = FieldType::Long;
            break;
        case TWL_T_ULONG:
            t = FieldType::ULong;
            break;
        case TWL_T_SREAL:
            t = FieldType::SReal;
            break;
        case TWL_T_REAL:
            t = FieldType::Real;
            break;
        case TWL_T_STRING:
            t = FieldType::Text;
            break;
        case TWL_T_CSTRING:
            t = FieldType::CText;
            break;
        case TWL_T_PSTRING:
            t = FieldType::PText;
            break;
        default:
            continue; // packed decimals and overlays are not named in filters
        }
        // Points into the record buffer, so a compiled filter sees whichever record is loaded
        // there at the moment.
        bindField(f.name, t, fb.record + f.offset, f.size);
    }
    for (uint8_t i = 0; i < fb.memoCount; ++i) {
        const TwlMemoDesc* m = fb.memos[i];
        if (!m || !m->name) continue;
        // Captures the descriptor instead of its buffer and size, so changes to either are seen at
        // the next read. The descriptor must outlive the binding.
        bindValue(std::string_view(m->name, m->nameLen), [m] {
            if (!m->buffer) return Value::of(std::string());
            return Value::of(std::string(reinterpret_cast<const char*>(m->buffer), m->size));
        });
    }
    return true;
}

// ---- syntax tree ---------------------------------------------------------------

enum class Op {
    Literal,
    Name,
    Call,
    Neg,
    Not,
    And,
    Or,
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    Add,
    Sub,
    Mul,
    Div,
    Cat
};
enum class Fn { Upper, Lower, Clip, Left, Len, Sub, Abs, Int, Today, Clock };

// The operator decides which members count: literal for Literal, name for Name, fn for Call.
// Operands and arguments are in kids, in the order written.
struct Expression::Node {
    Op op = Op::Literal;
    Value literal;
    std::shared_ptr<const Bindings::Entry> name;
    Fn fn = Fn::Upper;
    int depth = 1; // of the subtree: bounded, so evaluation cannot exhaust the stack
    std::vector<std::unique_ptr<Node>> kids;
};

namespace {

using NodeP = std::unique_ptr<Expression::Node>;

// Limits both the nesting met while parsing and the depth of the finished tree, as each is handled
// by recursion.
constexpr int kMaxDepth = 400;

NodeP node(Op op) {
    auto n = std::make_unique<Expression::Node>();
    n->op = op;
    return n;
}

struct FnInfo {
    const char* name;
    Fn fn;
    int arity;
};
// The parser checks the number of arguments against this table, and eval relies on it when it
// takes kids by index.
constexpr FnInfo kFunctions[] = {
    {"UPPER", Fn::Upper, 1}, {"LOWER", Fn::Lower, 1}, {"CLIP", Fn::Clip, 1}, {"LEFT", Fn::Left, 1},
    {"LEN", Fn::Len, 1},     {"SUB", Fn::Sub, 3},     {"ABS", Fn::Abs, 1},   {"INT", Fn::Int, 1},
    {"TODAY", Fn::Today, 0}, {"CLOCK", Fn::Clock, 0}};

// From loosest to tightest the levels are OR, AND, NOT, comparison, then + - &, then * /, then the
// sign. "NOT A = 1 AND B" therefore means (NOT (A = 1)) AND B.
class Parser {
public:
    Parser(std::string_view t, const Bindings& b) : s_(t), names_(b) {}

    NodeP parse(std::string& error) {
        NodeP n = orExpr();
        skip();
        // A complete expression followed by more text is an error, not a shorter expression.
        if (!failed() && at_ < s_.size()) fail("Unexpected '" + std::string(1, s_[at_]) + "'");
        if (failed()) {
            error = error_;
            return nullptr;
        }
        return n;
    }

private:
    bool failed() const { return !error_.empty(); }
    // Only the first error is kept, since later ones merely follow from it. Positions count from
    // 1; callers reset at_ first when the message should point at the start of a word. The null
    // result lets them return it directly.
    NodeP fail(const std::string& what) {
        if (!failed()) error_ = what + " at position " + std::to_string(at_ + 1);
        return nullptr;
    }
    void skip() {
        while (at_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[at_])))
            ++at_;
    }
    bool isNameChar(char c, bool first) const {
        const auto u = static_cast<unsigned char>(c);
        // Digits and colons are allowed after the first character, so a prefixed name such as
        // ACT1:NAME is one word.
        return std::isalpha(u) || c == '_' || (!first && (std::isdigit(u) || c == ':'));
    }
    // The next word if it is `kw` (not followed by a name character); consumes it.
    bool keyword(const char* kw) {
        skip();
        const size_t n = std::strlen(kw);
        if (at_ + n > s_.size()) return false;
        for (size_t i = 0; i < n; ++i)
            if (std::toupper(static_cast<unsigned char>(s_[at_ + i])) != kw[i]) return false;
        // Keeps "ORDER" from being read as OR followed by DER, while "NOT(" still counts as NOT.
        if (at_ + n < s_.size() && isNameChar(s_[at_ + n], false)) return false;
        at_ += n;
        return true;
    }
    // Matches only a prefix, so a longer symbol has to be tried before a shorter one that begins
    // it.
    bool symbol(std::string_view sym) {
        skip();
        if (s_.substr(at_, sym.size()) != sym) return false;
        at_ += sym.size();
        return true;
    }
    NodeP binary(Op op, NodeP a, NodeP b) {
        // A missing operand has already recorded its error; passing null upwards ends the parse.
        if (!a || !b) return nullptr;
        NodeP n = node(op);
        n->kids.push_back(std::move(a));
        n->kids.push_back(std::move(b));
        return deepen(std::move(n));
    }
    // Records the subtree's depth; too deep a tree is refused.
    NodeP deepen(NodeP n) {
        for (const auto& k : n->kids)
            n->depth = std::max(n->depth, k->depth + 1);
        // Long chains such as 1+1+1 are built in a loop without nesting the parser, yet each
        // operator adds a level to the tree: 399 of them reach depth 400, one more is refused.
        if (n->depth > kMaxDepth) return fail("Expression too complex");
        return n;
    }

    NodeP orExpr() {
        // Counted on the way down, before any node exists, because deeply nested parentheses would
        // use up the stack while still being parsed.
        if (++nesting_ > kMaxDepth) return fail("Expression too complex");
        // The destructor lowers the count again on each way out of the method.
        struct Leave {
            int& n;
            ~Leave() { --n; }
        } leave{nesting_};
        NodeP n = andExpr();
        // Looping instead of recursing groups from the left, as the other binary levels do too.
        while (n && keyword("OR"))
            n = binary(Op::Or, std::move(n), andExpr());
        return n;
    }
    NodeP andExpr() {
        NodeP n = notExpr();
        while (n && keyword("AND"))
            n = binary(Op::And, std::move(n), notExpr());
        return n;
    }
    NodeP notExpr() {
        // NOT and sign prefixes recurse without passing through orExpr, so they share the limit
        // with the nesting.
        if (nesting_ + ++prefixes_ > kMaxDepth) return fail("Expression too complex");
        struct Leave {
            int& n;
            ~Leave() { --n; }
        } leave{prefixes_};
        skip();
        // A '~' directly before '=' belongs to the "not equal" symbol and is not a NOT.
        const bool tilde = at_ < s_.size() && s_[at_] == '~' && s_.substr(at_, 2) != "~=";
        if (tilde) ++at_;
        if (tilde || keyword("NOT")) {
            NodeP inner = notExpr();
            if (!inner) return nullptr;
            NodeP n = node(Op::Not);
            n->kids.push_back(std::move(inner));
            return deepen(std::move(n));
        }
        return compare();
    }
    NodeP compare() {
        NodeP n = additive();
        if (!n) return nullptr;
        // The two-character symbols come first; otherwise "<=" would match "<" and leave a stray
        // "=".
        static const std::pair<const char*, Op> kOps[] = {
            {"<>", Op::Ne}, {"!=", Op::Ne}, {"~=", Op::Ne}, {"<=", Op::Le}, {">=", Op::Ge},
            {"==", Op::Eq}, {"=", Op::Eq},  {"<", Op::Lt},  {">", Op::Gt}};
        for (const auto& [sym, op] : kOps)
            if (symbol(sym)) return binary(op, std::move(n), additive());
        return n;
    }
    NodeP additive() {
        // The signs + - and & share one level and group from the left: 1 & 2 + 3 joins to "12"
        // first and then gives 15.
        NodeP n = multiplicative();
        while (n) {
            if (symbol("+"))
                n = binary(Op::Add, std::move(n), multiplicative());
            else if (symbol("-"))
                n = binary(Op::Sub, std::move(n), multiplicative());
            else if (symbol("&"))
                n = binary(Op::Cat, std::move(n), multiplicative());
            else
                break;
        }
        return n;
    }
    NodeP multiplicative() {
        NodeP n = unary();
        while (n) {
            if (symbol("*"))
                n = binary(Op::Mul, std::move(n), unary());
            else if (symbol("/"))
                n = binary(Op::Div, std::move(n), unary());
            else
                break;
        }
        return n;
    }
    NodeP unary() {
        if (nesting_ + ++prefixes_ > kMaxDepth) return fail("Expression too complex");
        struct Leave {
            int& n;
            ~Leave() { --n; }
        } leave{prefixes_};
        // The sign binds tighter than * and /, so -2 * 3 is (-2) * 3.
        if (symbol("-")) {
            NodeP inner = unary();
            if (!inner) return nullptr;
            NodeP n = node(Op::Neg);
            n->kids.push_back(std::move(inner));
            return deepen(std::move(n));
        }
        // A plus sign adds no node, so its operand keeps its type: +'AB' is still text.
        if (symbol("+")) return unary();
        return primary();
    }
    NodeP primary() {
        skip();
        if (failed()) return nullptr;
        if (at_ >= s_.size()) return fail("Missing operand");
        const char c = s_[at_];
        if (c == '(') {
            ++at_;
            // Starts again at the loosest level, so parentheses can hold any expression.
            NodeP n = orExpr();
            if (!n) return nullptr;
            if (!symbol(")")) return fail("Missing ')'");
            return n;
        }
        if (c == '\'' || c == '"') return quoted(c);
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') return number();
        if (isNameChar(c, true)) return name();
        return fail("Unexpected '" + std::string(1, c) + "'");
    }
    NodeP quoted(char q) {
        // Remembered so that an unterminated text is reported at its opening quote.
        const size_t start = at_++;
        std::string t;
        while (true) {
            if (at_ >= s_.size()) {
                at_ = start;
                return fail("Unterminated text");
            }
            if (s_[at_] == q) {
                // A doubled quote stands for one: 'it''s' yields it's.
                if (at_ + 1 < s_.size() && s_[at_ + 1] == q) {
                    t += q;
                    at_ += 2;
                    continue;
                }
                ++at_;
                break;
            }
            t += s_[at_++];
        }
        NodeP n = node(Op::Literal);
        n->literal = Value::of(std::move(t));
        return n;
    }
    NodeP number() {
        const size_t start = at_;
        while (at_ < s_.size() &&
               (std::isdigit(static_cast<unsigned char>(s_[at_])) || s_[at_] == '.'))
            ++at_;
        const auto v = numberIn(s_.substr(start, at_ - start));
        // Collects digits and points first and judges afterwards, which refuses "1.2.3". A letter
        // right behind is refused too, so "12AB" and "1e5" are bad numbers here.
        if (!v || (at_ < s_.size() && isNameChar(s_[at_], true))) {
            at_ = start;
            return fail("Bad number");
        }
        NodeP n = node(Op::Literal);
        n->literal = Value::of(*v);
        return n;
    }
    NodeP name() {
        const size_t start = at_;
        while (at_ < s_.size() && isNameChar(s_[at_], at_ == start))
            ++at_;
        const std::string_view word = s_.substr(start, at_ - start);
        skip();
        // A word followed by a parenthesis, even after blanks, is a function; otherwise it must be
        // a bound name. TODAY therefore needs its "()".
        if (at_ < s_.size() && s_[at_] == '(') {
            const std::string up = upperAscii(word);
            const FnInfo* fn = nullptr;
            for (const FnInfo& f : kFunctions)
                if (up == f.name) fn = &f;
            if (!fn) {
                at_ = start;
                return fail("Unknown function '" + std::string(word) + "'");
            }
            ++at_;
            NodeP n = node(Op::Call);
            n->fn = fn->fn;
            // An immediate ")" means no arguments; otherwise at least one expression must follow.
            if (!symbol(")")) {
                do {
                    NodeP arg = orExpr();
                    if (!arg) return nullptr;
                    n->kids.push_back(std::move(arg));
                } while (symbol(","));
                if (!symbol(")")) return fail("Missing ')'");
            }
            if (static_cast<int>(n->kids.size()) != fn->arity) {
                at_ = start;
                return fail(std::string(fn->name) + " takes " + std::to_string(fn->arity) +
                            " argument" + (fn->arity == 1 ? "" : "s"));
            }
            return deepen(std::move(n));
        }
        // An unknown name is caught here, at compile time, so evaluation never meets one.
        auto entry = names_.find(word);
        if (!entry) {
            at_ = start;
            return fail("Unknown name '" + std::string(word) + "'");
        }
        NodeP n = node(Op::Name);
        n->name = std::move(entry);
        return n;
    }

    std::string_view s_;
    const Bindings& names_;
    size_t at_ = 0;
    int nesting_ = 0;  // open orExpr levels (parentheses, arguments)
    int prefixes_ = 0; // open NOT / minus levels
    std::string error_;
};

int compareValues(const Value& a, const Value& b) {
    if (a.isText && b.isText) return compare(a.text, b.text);
    // A number against text compares as numbers if the text spells one, so '007' equals 7.
    // Otherwise, blank text included, the number is turned into text. Two texts are compared as
    // text even when both look like numbers.
    if (a.isText != b.isText) {
        const Value& t = a.isText ? a : b;
        if (!numberIn(t.text)) {
            const int c = compare(a.asText(), b.asText());
            return c;
        }
    }
    const double x = a.asNumber(), y = b.asNumber();
    return x < y ? -1 : (x > y ? 1 : 0);
}

Value eval(const Expression::Node& n) {
    // Operands are evaluated only when asked for, so AND and OR skip the right side once the left
    // one decides.
    auto kid = [&](size_t i) { return eval(*n.kids[i]); };
    switch (n.op) {
    case Op::Literal:
        return n.literal;
    case Op::Name:
        return n.name->read();
    case Op::Neg:
        return Value::of(-kid(0).asNumber());
    case Op::Not:
        return Value::of(kid(0).truthy() ? 0.0 : 1.0);
    case Op::And:
        return Value::of(kid(0).truthy() && kid(1).truthy() ? 1.0 : 0.0);
    case Op::Or:
        return Value::of(kid(0).truthy() || kid(1).truthy() ? 1.0 : 0.0);
    case Op::Eq:
        return Value::of(compareValues(kid(0), kid(1)) == 0 ? 1.0 : 0.0);
    case Op::Ne:
        return Value::of(compareValues(kid(0), kid(1)) != 0 ? 1.0 : 0.0);
    case Op::Lt:
        return Value::of(compareValues(kid(0), kid(1)) < 0 ? 1.0 : 0.0);
    case Op::Gt:
        return Value::of(compareValues(kid(0), kid(1)) > 0 ? 1.0 : 0.0);
    case Op::Le:
        return Value::of(compareValues(kid(0), kid(1)) <= 0 ? 1.0 : 0.0);
    case Op::Ge:
        return Value::of(compareValues(kid(0), kid(1)) >= 0 ? 1.0 : 0.0);
    case Op::Add:
        return Value::of(kid(0).asNumber() + kid(1).asNumber());
    case Op::Sub:
        return Value::of(kid(0).asNumber() - kid(1).asNumber());
    case Op::Mul:
        return Value::of(kid(0).asNumber() * kid(1).asNumber());
    case Op::Div: {
        const double d = kid(1).asNumber();
        return Value::of(d == 0 ? 0.0 : kid(0).asNumber() / d); // a filter never divides by 0
    }
    case Op::Cat:
        // Numbers are joined in their text form: 12 & 3 gives "123".
        return Value::of(kid(0).asText() + kid(1).asText());
    case Op::Call:
        break;
    }
    switch (n.fn) {
    case Fn::Upper:
        return Value::of(upper(kid(0).asText()));
    case Fn::Lower:
        return Value::of(lower(kid(0).asText()));
    case Fn::Clip:
        return Value::of(std::string(clip(kid(0).asText())));
    case Fn::Left: {
        const std::string t = kid(0).asText();
        // Moves leading blanks to the end and keeps the length: "  AB" becomes "AB  ". For text of
        // blanks alone the search finds nothing, and min turns that into the full size.
        const size_t lead = std::min(t.find_first_not_of(' '), t.size());
        return Value::of(t.substr(lead) + std::string(lead, ' '));
    }
    case Fn::Len:
        // Counts bytes, trailing blanks included.
        return Value::of(static_cast<double>(kid(0).asText().size()));
    case Fn::Sub: {
        const std::string t = kid(0).asText();
        const double start = std::floor(kid(1).asNumber()), len = std::floor(kid(2).asNumber());
        // Positions count from 1, so SUB('ABCDEF', 2, 3) is "BCD". The start is checked before the
        // subtraction and the substr call, which throws for a start past the end; a length that
        // reaches too far is cut.
        if (start < 1 || len < 1 || start > static_cast<double>(t.size()))
            return Value::of(std::string());
        return Value::of(t.substr(static_cast<size_t>(start) - 1, static_cast<size_t>(len)));
    }
    case Fn::Abs:
        return Value::of(std::fabs(kid(0).asNumber()));
    case Fn::Int:
        // Rounds towards zero: -2.7 gives -2.
        return Value::of(std::trunc(kid(0).asNumber()));
    case Fn::Today:
        // Read at each evaluation, so a filter compiled yesterday uses today's day number. That is
        // the form date fields have, and the two compare directly.
        return Value::of(static_cast<double>(today()));
    case Fn::Clock:
        return Value::of(static_cast<double>(currentTime()));
    }
    return {};
}

} // namespace

Expression Expression::compile(std::string_view text, const Bindings& names) {
    Expression e;
    e.text_ = std::string(text);
    // Blank text is a valid filter without a tree, which test() accepts for each record.
    if (isBlank(text)) return e;
    // The parser keeps only a view, so it works on the copy held by the Expression and not on the
    // caller's text.
    Parser p(e.text_, names);
    std::string error;
    NodeP root = p.parse(error);
    if (!root) {
        e.error_ = error.empty() ? "Bad expression" : error;
        return e;
    }
    // The tree is constant once built, so copies of an Expression can share it.
    e.root_ = std::shared_ptr<const Node>(std::move(root));
    return e;
}

Value Expression::evaluate() const {
    // Blank text evaluates to 1 and one that failed to compile to 0, in line with test().
    if (!ok() || !root_) return Value::of(ok() ? 1.0 : 0.0);
    return eval(*root_);
}

bool Expression::test() const {
    // A filter with an error matches nothing.
    if (!ok()) return false;
    return !root_ || eval(*root_).truthy();
}

} // namespace vel::rt
