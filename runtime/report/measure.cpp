/*
 * Measures and breaks text with Qt font metrics taken on an image set to 1000 dots per inch, so
 * that results come out in page units. The single-line functions share one cache of metrics per
 * font, while wrapped lays out a paragraph with QTextLayout on the same device, which keeps its
 * line breaks consistent with the measured widths.
 */
#include "runtime/report/measure.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>
#include <QTextOption>

#include <map>
#include <memory>
#include <tuple>

namespace vel::report {
namespace {

// A device of 1000 dots per inch: metrics measured on it are thousandths of an inch.
const QImage& milDevice() {
    static const QImage image = [] {
        QImage i(1, 1, QImage::Format_Mono);
        // 1000 dots per 0.0254 m is 39370.08, rounded to 39370 dots per metre.
        const int dotsPerMeter = qRound(1000 / 0.0254);
        i.setDotsPerMeterX(dotsPerMeter);
        i.setDotsPerMeterY(dotsPerMeter);
        return i;
    }();
    return image;
}

using FontKey = std::tuple<QString, double, bool, bool>;

const QFontMetricsF& metrics(const Font& f) {
    // Report fonts are few; their metrics are asked for on every band.
    static std::map<FontKey, std::unique_ptr<QFontMetricsF>> cache;
    // Entries are never erased and each metrics object sits behind a pointer, so a returned
    // reference stays valid when later fonts are added.
    FontKey k{f.family, f.points, f.bold, f.italic};
    auto it = cache.find(k);
    if (it == cache.end())
        it = cache.emplace(k, std::make_unique<QFontMetricsF>(qtFont(f), &milDevice())).first;
    return *it->second;
}

QString withoutTrailingBlanks(QString s) {
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}

} // namespace

QFont qtFont(const Font& f) {
    QFont q(f.family);
    q.setPointSizeF(f.points);
    q.setBold(f.bold);
    q.setItalic(f.italic);
    // Arial where the machine has it, else its metric twin (Liberation Sans) or a sans face.
    q.setStyleHint(QFont::SansSerif);
    return q;
}

double lineHeight(const Font& f) {
    const QFontMetricsF& m = metrics(f);
    return m.ascent() + m.descent();
}

double ascent(const Font& f) {
    return metrics(f).ascent();
}

double textWidth(const Font& f, const QString& text) {
    return metrics(f).horizontalAdvance(text);
}

QString fitted(const Font& f, const QString& text, int width) {
    // A width of 0 or less means no limit, and the text comes back whole.
    if (width <= 0 || textWidth(f, text) <= width) return text;
    return metrics(f).elidedText(text, Qt::ElideRight, width);
}

QStringList wrapped(const Font& f, const QString& input, int width, int maxLines) {
    QString text = input;
    // The pair goes first: replaced one character at a time, "\r\n" would become two separators
    // and show an extra empty line.
    text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text = withoutTrailingBlanks(text);
    QStringList lines;
    if (text.isEmpty() || maxLines <= 0) return lines;

    QTextLayout layout(text, qtFont(f), &milDevice());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int consumed = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // The check comes after a further line was created, so that line is dropped and consumed
        // still marks the end of the last kept one. With maxLines 2 and text for three lines, the
        // third is what the check below finds left over.
        if (lines.size() == maxLines) break;
        QString piece = text.mid(line.textStart(), line.textLength());
        // A line that ends at a break counts the separator in its length, so it is taken out of
        // the shown piece but stays counted in consumed.
        piece.remove(QChar::LineSeparator);
        lines << withoutTrailingBlanks(piece);
        consumed = line.textStart() + line.textLength();
    }
    layout.endLayout();
    if (consumed < text.size() && !withoutTrailingBlanks(text.mid(consumed)).isEmpty()) {
        // Text is left over: the last line says so.
        QString last = lines.back() + QStringLiteral(" ") + text.mid(consumed);
        last.replace(QChar::LineSeparator, QLatin1Char(' '));
        lines.back() = metrics(f).elidedText(last, Qt::ElideRight, width);
    }
    return lines;
}

} // namespace vel::report
