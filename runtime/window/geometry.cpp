// Dialog units measured on the font in use.
#include "runtime/window/geometry.h"

#include <QColor>
#include <QFontMetricsF>
#include <cmath>

namespace vel {

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetricsF m(font);
    static const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The alphabet has 52 letters. The average stays fractional, so rounding happens once, in x(),
    // and not for every unit.
    avg_ = m.horizontalAdvance(alphabet) / 52.0;
    height_ = int(std::ceil(m.height()));
}

int DialogUnits::x(int du) const {
    // With an average width of 7.5 pixels, 10 units give 10 * 7.5 / 4 = 18.75, rounded to 19.
    return int(std::lround(du * avg_ / 4.0));
}
int DialogUnits::y(int du) const {
    return int(std::lround(du * height_ / 8.0));
}

QRect DialogUnits::rect(const Rect& r) const {
    // Position and size are rounded separately, so a right edge can differ by a pixel from x(r.x +
    // r.w).
    return {x(r.x), y(r.y), x(r.w), y(r.h)};
}

QFont windowFont(const QString& family, int pointSize, int weight) {
    // The 16-bit window fonts do not exist here; DejaVu Sans (fonts-dejavu-core) stands in.
    static const QStringList sans = {"MS Sans Serif", "Small Fonts", "Arial", "Helvetica",
                                     "MS Shell Dlg",  "System",      ""};
    QString use = family;
    if (sans.contains(family, Qt::CaseInsensitive)) use = QStringLiteral("DejaVu Sans");
    QFont f(use, pointSize > 0 ? pointSize : 8);
    f.setStyleHint(QFont::SansSerif);
    // A weight of 0 keeps the font's default; others are held within 100 to 900.
    if (weight > 0) f.setWeight(QFont::Weight(std::clamp(weight, 100, 900)));
    return f;
}

QColor colorFromBgr(unsigned bgr) {
    // Red sits in the lowest byte: 0x000000FF is pure red and 0x00FF0000 pure blue.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

} // namespace vel
