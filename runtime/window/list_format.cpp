// FORMAT strings of list controls: "55L|~Short Name~@s10@120L(8)~Long Name~C@s30@".
#include "runtime/window/list_rows.h"

#include "runtime/window/picture_format.h"

namespace vel {
namespace {
Qt::Alignment alignOf(QChar c) {
    switch (c.toUpper().unicode()) {
    case 'R':
        return Qt::AlignRight;
    case 'C':
        return Qt::AlignHCenter;
    case 'D':
        return Qt::AlignRight; // decimal: numbers line up on the right
    default:
        return Qt::AlignLeft;
    }
}
bool isAlign(QChar c) {
    return QStringLiteral("LRCDlrcd").contains(c);
}
} // namespace

// Scans once with index i. A column opens at a digit and runs to the next digit outside its
// parentheses, heading and picture, so "20L30R" gives two columns. In "120L(8)~Long Name~C@s30@"
// the width is 120, the indent 8, the data left-aligned, the heading centred and the picture
// "@s30@".
std::vector<ListColumn> parseListFormat(const QString& f) {
    std::vector<ListColumn> cols;
    int i = 0;
    const int n = f.size();
    while (i < n) {
        if (!f[i].isDigit()) {
            ++i;
            continue;
        }
        ListColumn c;
        while (i < n && f[i].isDigit())
            c.width = c.width * 10 + f[i++].digitValue();
        if (i < n && isAlign(f[i])) c.align = alignOf(f[i++]);
        // The heading follows the data's alignment unless a letter after its closing '~' overrides
        // it.
        c.headingAlign = c.align;
        if (i < n && f[i] == '(') {
            ++i;
            while (i < n && f[i] != ')') {
                if (f[i].isDigit()) c.indent = c.indent * 10 + f[i].digitValue();
                ++i;
            }
            // Without a ')' this leaves i at n + 1, which the i < n tests below tolerate.
            ++i;
        }
        // Modifiers up to the heading or the picture: '|' right border; others ignored.
        while (i < n && f[i] != '~' && f[i] != '@' && !f[i].isDigit()) {
            if (f[i] == '|') c.rightBorder = true;
            ++i;
        }
        if (i < n && f[i] == '~') {
            const int end = f.indexOf('~', i + 1);
            // An unclosed heading takes the rest of the string, and the scan ends there.
            c.heading = f.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? n : end + 1;
            if (i < n && isAlign(f[i])) c.headingAlign = alignOf(f[i++]);
            if (i < n && f[i] == '(') {
                while (i < n && f[i] != ')')
                    ++i;
                ++i;
            }
        }
        while (i < n && f[i] != '@' && !f[i].isDigit()) {
            if (f[i] == '|') c.rightBorder = true;
            ++i;
        }
        if (i < n && f[i] == '@') {
            const int end = f.indexOf('@', i + 1);
            // Both '@' signs stay in the picture; pictureOf() drops the closing one.
            c.picture = f.mid(i, end < 0 ? -1 : end - i + 1);
            i = end < 0 ? n : end + 1;
        }
        while (i < n && !f[i].isDigit()) {
            if (f[i] == '|') c.rightBorder = true;
            ++i;
        }
        cols.push_back(c);
    }
    return cols;
}

// The row has one cell per value: values beyond the last column show as plain text, and columns
// without a value get no cell.
Row rowOf(const std::vector<ListColumn>& columns, const std::vector<Value>& values) {
    Row row;
    for (size_t i = 0; i < values.size(); ++i)
        row.emplace_back(
            formatPicture(i < columns.size() ? columns[i].picture : QString(), values[i]));
    return row;
}

} // namespace vel
