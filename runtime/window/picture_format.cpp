// Display pictures for controls, through the runtime's picture service (runtime/picture.h).
// Controls show values without the padding a fixed-width report column needs.
#include "runtime/window/picture_format.h"

#include "runtime/picture.h"

namespace vel {
namespace {

// An empty or blank picture gives nullopt, which the callers below take to mean plain text.
std::optional<rt::Picture> pictureOf(const QString& text) {
    QString p = text.trimmed();
    // "@s10@" becomes "@s10"; the size test keeps a lone "@" from turning into an empty picture.
    if (p.endsWith('@') && p.size() > 1) p.chop(1); // list columns write "@s10@"
    if (p.isEmpty()) return std::nullopt;
    const QByteArray bytes = p.toLatin1();
    return rt::Picture::parse(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

// Leading spaces stay, since they belong to the text; only the padding at the end goes.
QString clipped(QString s) {
    while (s.endsWith(' '))
        s.chop(1);
    return s;
}

} // namespace

int pictureWidth(const QString& picture) {
    auto p = pictureOf(picture);
    return p && (p->kind() == rt::Picture::Kind::Text || p->kind() == rt::Picture::Kind::Number)
               ? p->width()
               : 0;
}

// Pictures other than text ones format the value as an integer and lose the padding on both sides.
QString formatPicture(const QString& picture, const Value& value) {
    auto p = pictureOf(picture);
    if (!p) return clipped(toText(value));
    if (p->kind() == rt::Picture::Kind::Text) return clipped(p->formatText(toText(value)));
    return p->format(toInteger(value)).trimmed();
}

std::optional<Value> parsePicture(const QString& picture, const QString& text, bool numeric) {
    auto p = pictureOf(picture);
    if (!p) {
        if (!numeric) return Value(text);
        bool ok = false;
        const QString t = text.trimmed();
        // Blank text counts as 0. toLongLong() is not called then and ok stays false, so the
        // failure test below also checks for empty text.
        const qint64 v = t.isEmpty() ? 0 : t.toLongLong(&ok);
        if (!ok && !t.isEmpty()) return std::nullopt;
        return Value(v);
    }
    if (p->kind() == rt::Picture::Kind::Text) {
        // The text picture plays no part in reading a number: " 42 " gives the integer 42 and "4x"
        // is refused, so the variable never receives a string.
        if (numeric) { // a number shown through a text picture
            bool ok = false;
            const QString t = text.trimmed();
            const qint64 v = t.isEmpty() ? 0 : t.toLongLong(&ok);
            if (!ok && !t.isEmpty()) return std::nullopt;
            return Value(v);
        }
        auto t = p->parseText(text);
        if (!t) return std::nullopt;
        return Value(*t);
    }
    auto v = p->parseValue(text);
    if (!v) return std::nullopt;
    return Value(qint64(*v));
}

} // namespace vel
