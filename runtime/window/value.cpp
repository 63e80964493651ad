/*
 * Reads a bound value as an integer or as text according to the alternative the variant holds; an
 * empty value gives 0 or empty text.
 */
#include "runtime/window/value.h"

namespace vel {

qint64 toInteger(const Value& v) {
    if (auto* i = std::get_if<qint64>(&v)) return *i;
    // The fraction is dropped toward zero: 2.9 gives 2, -2.9 gives -2.
    if (auto* d = std::get_if<double>(&v)) return qint64(*d);
    // Text that is not a whole number, such as "12.5", gives 0.
    if (auto* s = std::get_if<QString>(&v)) return s->trimmed().toLongLong();
    return 0;
}

QString toText(const Value& v) {
    if (auto* i = std::get_if<qint64>(&v)) return QString::number(*i);
    if (auto* d = std::get_if<double>(&v)) return QString::number(*d, 'g', 15);
    if (auto* s = std::get_if<QString>(&v)) return *s;
    return {};
}

} // namespace vel
