// geometry.h: positions in dialog units and their conversion to pixels.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>

namespace vel {

// A rectangle in dialog units. A negative x or y lets the system place a window;
// a zero width or height gives the control its natural size.
struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// Dialog units: a quarter of the font's average character width horizontally, an eighth of
// its height vertically. They are measured on the font actually used (DejaVu Sans stands in
// for the 8-point window fonts and is wider), so a fixed layout grows with its texts.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    int x(int du) const;
    int y(int du) const;
    QRect rect(const Rect& r) const;
    QSize size(int w, int h) const { return {x(w), y(h)}; }
    double averageCharWidth() const { return avg_; }
    int charHeight() const { return height_; }

private:
    double avg_;
    int height_;
};

// The font a window description names, mapped to what this machine has: the 8-point
// window fonts and Arial become DejaVu Sans of the size given (8 when 0).
QFont windowFont(const QString& family, int pointSize, int weight = 0);

// Colours are kept as 0x00BBGGRR numbers in window descriptions.
QColor colorFromBgr(unsigned bgr);

} // namespace vel
