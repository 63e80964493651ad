// measure.h: text measured in thousandths of an inch, as the page models need it.
//
// Widths and heights come from the font's metrics at 1000 dots per inch, so one unit is
// one thousandth of an inch. The painter scales the same fonts to its device; lines are
// broken here, once, so that every device shows the same words on the same lines.
#pragma once

#include "runtime/report/page.h"

#include <QFont>
#include <QString>
#include <QStringList>

namespace vel::report {

// The Qt font of a report font, at its size in points.
QFont qtFont(const Font& f);

double lineHeight(const Font& f); // ascent + descent + leading
double ascent(const Font& f);
double textWidth(const Font& f, const QString& text);

// The text cut to `width` with an ellipsis when it does not fit (unchanged when it does).
QString fitted(const Font& f, const QString& text, int width);

// The text broken into lines of at most `width` at word boundaries (inside a word when
// one word is too long); line breaks in the text are kept. At most `maxLines` lines: the
// last one ends in an ellipsis when text was left over. Trailing blanks are dropped.
QStringList wrapped(const Font& f, const QString& text, int width, int maxLines);

} // namespace vel::report
