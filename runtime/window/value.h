// value.h: a bound variable's value as the pictures see it.
#pragma once

#include <QString>
#include <variant>

namespace vel {

// Numbers (dates, times, counts) travel as integers, real numbers as double, text as
// QString (record-buffer bytes are Windows-1252; the binding converts).
using Value = std::variant<std::monostate, qint64, double, QString>;

inline bool isNumber(const Value& v) {
    return std::holds_alternative<qint64>(v) || std::holds_alternative<double>(v);
}
qint64 toInteger(const Value& v); // text is parsed, an empty value is 0
QString toText(const Value& v);   // numbers as decimal text

} // namespace vel
