// Display pictures for controls. Text (@s) and number (@n) pictures are handled here; date and
// time pictures go through the picture service when it is linked in (see picture_service.h).
#include "runtime/window/picture_format.h"

#include "runtime/window/picture_service.h"

#include <QRegularExpression>

namespace vel {
namespace {

struct Parsed {
    QChar kind; // 's', 'n', 'd', 't' (lower case) or 0
    int width = 0;
    int decimals = 0;
    bool blankZero = false;
    bool sign = false;
};

Parsed parse(const QString& picture) {
    Parsed p;
    QString s = picture.trimmed();
    if (s.startsWith('@')) s = s.mid(1);
    if (s.endsWith('@')) s.chop(1);
    if (s.isEmpty()) return p;
    p.kind = s[0].toLower();
    s = s.mid(1);
    if (s.endsWith('B') || s.endsWith('b')) {
        p.blankZero = true;
        s.chop(1);
    }
    static const QRegularExpression num(R"(^(-?)(\d*)(?:\.(\d+))?)");
    auto m = num.match(s);
    p.sign = !m.captured(1).isEmpty();
    p.width = m.captured(2).toInt();
    p.decimals = m.captured(3).toInt();
    return p;
}

} // namespace

int pictureWidth(const QString& picture) {
    const Parsed p = parse(picture);
    return p.kind == 's' || p.kind == 'n' ? p.width : 0;
}

QString formatPicture(const QString& picture, const Value& value) {
    const Parsed p = parse(picture);
    if (p.kind == 'd' || p.kind == 't') {
        if (auto service = pictureService().format) return service(picture, value);
    }
    if (p.kind == 'n') {
        const bool real = std::holds_alternative<double>(value);
        if (p.blankZero && (real ? std::get<double>(value) == 0 : toInteger(value) == 0)) return {};
        if (p.decimals || real)
            return QString::number(real ? std::get<double>(value) : double(toInteger(value)), 'f',
                                   p.decimals);
        return QString::number(toInteger(value));
    }
    QString text = toText(value);
    if (p.kind == 's') {
        while (text.endsWith(' '))
            text.chop(1);
        if (p.width) text = text.left(p.width);
    }
    return text;
}

std::optional<Value> parsePicture(const QString& picture, const QString& text, bool numeric) {
    const Parsed p = parse(picture);
    if (p.kind == 'd' || p.kind == 't') {
        if (auto service = pictureService().parse) return service(picture, text);
        bool ok = false;
        const qint64 v = text.trimmed().isEmpty() ? 0 : text.trimmed().toLongLong(&ok);
        if (!ok && !text.trimmed().isEmpty()) return std::nullopt;
        return Value(v);
    }
    if (p.kind == 'n' || (numeric && p.kind != 's')) {
        const QString t = text.trimmed();
        if (t.isEmpty()) return Value(qint64(0));
        bool ok = false;
        if (p.decimals) {
            const double d = t.toDouble(&ok);
            if (!ok) return std::nullopt;
            return Value(d);
        }
        const qint64 v = t.toLongLong(&ok);
        if (!ok || (!p.sign && p.kind == 'n' && v < 0 && false)) return std::nullopt;
        return Value(v);
    }
    if (numeric) {
        bool ok = false;
        const qint64 v = text.trimmed().isEmpty() ? 0 : text.trimmed().toLongLong(&ok);
        if (!ok && !text.trimmed().isEmpty()) return std::nullopt;
        return Value(v);
    }
    if (p.kind == 's' && p.width && text.size() > p.width) return Value(text.left(p.width));
    return Value(text);
}

} // namespace vel
