// desc.h: a report as data: its paper, page areas, bands and their items.
//
// Positions are thousandths of an inch. A band's items are placed relative to
// the band's top-left corner; the page header and footer are placed at their own
// rectangles on every page, the other bands one below the other in the detail
// area. Items print the current values of the variables they are bound to at
// the moment their band is printed (Report::print), through a display picture.
//
//   ReportDesc d{.name = "DAYPORT$REPORT", .area = {1000, 1302, 6000, 8198}};
//   d.header = {.number = 1, .at = {1000, 500, 6000, 802}, .items = {
//       text(1615, 10, "Calendar For", bold14),
//       value(2990, 10, 2800, "@s20", &title, bold14)}};
//   d.bands = {{.number = BOOKING, .height = 542, .flags = BandFlag::WithNext,
//               .items = {...}}};
//   d.groups = {{.by = Binding(&date), .header = DAY}};
#pragma once

#include "runtime/report/page.h"
#include "runtime/window/binding.h"

#include <QString>
#include <vector>

namespace vel::report {

// A rectangle in thousandths of an inch.
struct Area {
    int x = 0, y = 0, w = 0, h = 0;
};

struct ItemDesc {
    enum class Kind : uint8_t {
        Text,       // the fixed `text`
        Value,      // the bound variable through `picture`, one line cut to w
        TextBox,    // the bound variable (or `text`) wrapped in w; the box grows with its
                    // lines up to h and makes its band as tall as it needs
        Line,       // from (x, y) to (x + w, y + h)
        Box,        // a rectangle (pen 0: no frame; fill: invalid means none)
        PageNumber, // the number of the page it is printed on, through `picture`
    };
    Kind kind = Kind::Text;
    int x = 0, y = 0, w = 0, h = 0;
    QString text{};
    QString picture{};
    Binding use{};
    Font font{};
    Align align = Align::Left;
    int pen = 10;
    QColor color = Qt::black;
    QColor fill{};
};

namespace BandFlag {
enum : unsigned {
    // Never the last band of a page: it moves to the next page together with the band
    // printed after it (headers stay with what they head).
    WithNext = 1u << 0,
    PageBefore = 1u << 1, // always begins a page
    PageAfter = 1u << 2,  // the band after it begins a new page
};
}

struct BandDesc {
    int number = 0; // how the program names it; unique in the report, 0 for none
    Area at{};      // page header and footer only: where they go on every page
    int height = 0; // the band's height when no text box makes it taller
    unsigned flags = 0;
    std::vector<ItemDesc> items{};
};

// A group of consecutive detail bands whose `by` value is the same. When the value
// changes (and before the first detail) the group's footer ends the old group and its
// header begins the new one; inner groups break with it.
struct GroupDesc {
    Binding by{};
    int header = 0;    // band number, 0 none
    int footer = 0;    // band number, 0 none
    int continued = 0; // band printed at the top of a page that goes on with the group, 0 none
};

struct ReportDesc {
    QString name{};
    int paperWidth = kLetterWidth;
    int paperHeight = kLetterHeight;
    Area area{};                     // where detail, group header and footer bands go
    BandDesc header{};               // page header (number 0 and no items: none)
    BandDesc footer{};               // page footer
    std::vector<GroupDesc> groups{}; // outermost first; every detail band is inside all
    std::vector<BandDesc> bands{};   // detail and group bands
};

// ---- building items ----------------------------------------------------------------
ItemDesc text(int x, int y, const QString& text, Font font, int w = 0, Align a = Align::Left);
ItemDesc value(int x, int y, int w, const QString& picture, Binding use, Font font,
               Align a = Align::Left);
ItemDesc textBox(int x, int y, int w, int h, Binding use, Font font);
ItemDesc line(int x, int y, int w, int h, int pen = 10, QColor color = Qt::black);
ItemDesc box(int x, int y, int w, int h, int pen, QColor color, QColor fill = {});
ItemDesc pageNumber(int x, int y, int w, const QString& picture, Font font, Align a = Align::Right);

// Arial of that size.
Font arial(double points, bool bold = false);

} // namespace vel::report
