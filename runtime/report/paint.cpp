#include "runtime/report/paint.h"

#include "runtime/report/measure.h"

#include <QFontMetricsF>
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
    auto X = [&](double v) { return target.left() + v * sx; };
    auto Y = [&](double v) { return target.top() + v * sy; };
    // A line never thinner than one device dot, so that it shows in a small preview.
    auto pen = [&](int width, const QColor& c) {
        QPen q(c, std::max(1.0, width * std::min(sx, sy)));
        q.setCapStyle(Qt::FlatCap);
        return q;
    };

    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.fillRect(target, Qt::white);
    p.setClipRect(target);

    // Fonts scaled to the device: a report font of n points is n/72 inch tall on paper.
    std::map<std::tuple<QString, double, bool, bool>, std::pair<QFont, double>> fonts;
    for (const PageItem& i : page.items) {
        switch (i.kind) {
        case PageItem::Kind::Box: {
            const QRectF r(X(i.x), Y(i.y), i.w * sx, i.h * sy);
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
            p.drawLine(QPointF(X(i.x), Y(i.y)), QPointF(X(i.x + i.w), Y(i.y + i.h)));
            break;
        case PageItem::Kind::Text: {
            if (i.text.isEmpty()) break;
            auto key = std::make_tuple(i.font.family, i.font.points, i.font.bold, i.font.italic);
            auto it = fonts.find(key);
            if (it == fonts.end()) {
                QFont f = qtFont(i.font);
                f.setPointSizeF(std::max(0.1, i.font.points * 1000.0 * sy / dpiY));
                // The line's ascent as the page model measured it, in device units.
                it = fonts.emplace(key, std::make_pair(f, ascent(i.font) * sy)).first;
            }
            const QFont& f = it->second.first;
            p.setFont(f);
            p.setPen(i.color);
            double x = X(i.x);
            if (i.align != Align::Left) {
                const double w = QFontMetricsF(f, p.device()).horizontalAdvance(i.text);
                const double room = i.w * sx - w;
                x += i.align == Align::Right ? room : room / 2;
            }
            p.drawText(QPointF(x, Y(i.y) + it->second.second), i.text);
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
