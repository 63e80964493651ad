// paint.h: the one routine that draws a page model, on screen and on paper alike.
#pragma once

#include "runtime/report/page.h"

#include <QImage>
#include <QRectF>

class QPainter;

namespace vel::report {

// Draws the page's paper (white) and every mark on it into `target`, in the painter's
// device coordinates: the page's width and height are stretched onto the target's.
void paintPage(QPainter& painter, const PageModel& page, const QRectF& target);

// The page as a picture that fits in `size` device pixels, keeping the paper's
// proportions (the preview's page images).
QImage renderPage(const PageModel& page, QSize size, qreal devicePixelRatio = 1);

// The size of `page` fitted into `size`, keeping its proportions.
QSize fittedSize(const PageModel& page, QSize size);

} // namespace vel::report
