#include "runtime/report/paint.h"

#include "runtime/report/measure.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <map>
#include <tuple>

namespace vel::report {

void paintPage(QPainter& p, const PageModel& page, const QRectF& target) {
    if (page.width <= 0 || page.height <= 0) return;
    const double sx = target.width() / page.width;
    const double sy = target.height() / page.height;
    const double dpiY = p.device() ? p.device()->logicalDpiY() : 96.0;

    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.fillRect(target, Qt::white);
    p.setClipRect(target);
    // The marks are drawn in the page's own thousandths of an inch, the page scaled onto
    // the target as a whole: text keeps the widths it was measured with on paper, also in
    // a small preview, where a font hinted at a few pixels would run into its neighbour.
    p.translate(target.topLeft());
    p.scale(sx, sy);
    // A line never thinner than one device dot, so that it shows in a small preview.
    const double dot = 1.0 / std::min(sx, sy);
    auto pen = [&](int width, const QColor& c) {
        QPen q(c, std::max(dot, double(width)));
        q.setCapStyle(Qt::FlatCap);
        return q;
    };

    // A report font of n points is n/72 inch tall: n * 1000 / 72 page units.
    std::map<std::tuple<QString, double, bool, bool>, QFont> fonts;
    for (const PageItem& i : page.items) {
        switch (i.kind) {
        case PageItem::Kind::Box: {
            const QRectF r(i.x, i.y, i.w, i.h);
            if (i.fill.isValid()) p.fillRect(r, i.fill);
            if (i.pen > 0) {
                p.setPen(pen(i.pen, i.color));
                p.setBrush(Qt::NoBrush);
                p.drawRect(r);
            }
            break;
        }
        case PageItem::Kind::Line:
            p.setPen(pen(i.pen, i.color));
            p.drawLine(QPointF(i.x, i.y), QPointF(i.x + i.w, i.y + i.h));
            break;
        case PageItem::Kind::Text: {
            if (i.text.isEmpty()) break;
            auto key = std::make_tuple(i.font.family, i.font.points, i.font.bold, i.font.italic);
            auto it = fonts.find(key);
            if (it == fonts.end()) {
                QFont f = qtFont(i.font);
                f.setPointSizeF(i.font.points * 1000.0 / dpiY);
                it = fonts.emplace(key, f).first;
            }
            p.setFont(it->second);
            p.setPen(i.color);
            double x = i.x;
            if (i.align != Align::Left) {
                const double room = i.w - textWidth(i.font, i.text);
                x += i.align == Align::Right ? room : room / 2;
            }
            // On the baseline the page model measured for the line.
            p.drawText(QPointF(x, i.y + ascent(i.font)), i.text);
            break;
        }
        }
    }
    p.restore();
}

QSize fittedSize(const PageModel& page, QSize size) {
    if (page.width <= 0 || page.height <= 0 || size.isEmpty()) return {};
    return QSize(page.width, page.height).scaled(size, Qt::KeepAspectRatio);
}

QImage renderPage(const PageModel& page, QSize size, qreal dpr) {
    const QSize fit = fittedSize(page, size);
    if (fit.isEmpty()) return {};
    QImage image(fit * dpr, QImage::Format_RGB32);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    QPainter p(&image);
    paintPage(p, page, QRectF(QPointF(0, 0), QSizeF(fit)));
    return image;
}

} // namespace vel::report
