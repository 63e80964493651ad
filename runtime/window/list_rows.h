// list_rows.h: what a list control shows, row by row.
#pragma once

#include "runtime/window/value.h"

#include <QColor>
#include <QString>
#include <vector>

namespace vel {

// One cell: text already formatted (use formatPicture with the column's picture) and
// optional colours (invalid: the list's own).
struct Cell {
    QString text;
    QColor fg, bg;
    Cell() = default;
    Cell(QString t) : text(std::move(t)) {}
    Cell(const char* t) : text(QString::fromUtf8(t)) {}
    Cell(QString t, QColor f, QColor b = {}) : text(std::move(t)), fg(f), bg(b) {}
};
using Row = std::vector<Cell>;

// One column parsed from a FORMAT string such as "55L|~Short Name~@s10@120L(8)~Long~@s30@":
// width in dialog units, alignment (L, R, C, D), indent, heading and its alignment, picture,
// right border ('|').
struct ListColumn {
    int width = 0;
    Qt::Alignment align = Qt::AlignLeft;
    int indent = 0;
    QString heading;
    Qt::Alignment headingAlign = Qt::AlignLeft;
    QString picture;
    bool rightBorder = false;
};
std::vector<ListColumn> parseListFormat(const QString& format);

// One row whose cells are the values formatted through their columns' pictures.
Row rowOf(const std::vector<ListColumn>& columns, const std::vector<Value>& values);

} // namespace vel
