// page.h: a finished report page as plain data (a page model).
//
// Everything on a page is a list of marks placed in thousandths of an inch from
// the paper's top-left corner: lines of text, lines and boxes. The page is laid
// out completely when it is made (text already wrapped, cut and aligned), so
// that tests read pages without painting and the preview and the printer draw
// exactly the same marks (paint.h).
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace vel::report {

// US Letter, portrait, in thousandths of an inch.
inline constexpr int kLetterWidth = 8500;
inline constexpr int kLetterHeight = 11000;

struct Font {
    QString family = QStringLiteral("Arial");
    double points = 10;
    bool bold = false;
    bool italic = false;
    bool operator==(const Font&) const = default;
};

enum class Align : uint8_t { Left, Center, Right };

struct PageItem {
    enum class Kind : uint8_t {
        Text, // one line of text in the box (x, y, w, h): h is the line's height
        Line, // from (x, y) to (x + w, y + h)
        Box,  // a rectangle, framed with `pen` (0: no frame) and filled with `fill`
    };
    Kind kind = Kind::Text;
    int x = 0, y = 0, w = 0, h = 0;
    QString text;
    Font font;
    Align align = Align::Left; // within w
    int pen = 10;              // line and frame width
    QColor color = Qt::black;  // text, line or frame
    QColor fill{};             // Box: invalid means not filled
};

// Where a band went: its number in the report description, top and height, and the
// items it put on the page (items[firstItem] to items[firstItem + itemCount - 1]).
struct PlacedBand {
    int band = 0;
    int y = 0;
    int height = 0;
    int firstItem = 0;
    int itemCount = 0;
    bool operator==(const PlacedBand&) const = default;
};

struct PageModel {
    int number = 0; // 1-based
    int width = kLetterWidth;
    int height = kLetterHeight;
    std::vector<PageItem> items;   // in the order they are drawn
    std::vector<PlacedBand> bands; // in the order they were placed

    // Every text item's text, in drawing order (tests and text searches).
    QStringList texts() const;
    // The band numbers placed on the page, in order.
    std::vector<int> bandNumbers() const;
    // The texts one placed band printed, in drawing order.
    QStringList bandTexts(const PlacedBand& band) const;
};

} // namespace vel::report
