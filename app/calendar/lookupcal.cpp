/*
 * Runs the modal calendar window and hands its result back through the globals LookupDate and
 * ResponseCode. LOOKUPCAL builds the window, fills the year and month lists and then works through
 * events; one MonthView holds the month and day on show, and every change to it ends in drawMonth,
 * which repaints the cells and closes the lists. The date is written to LookupDate on OK alone,
 * and a double click on a day ends up in that same branch. pickDate wraps the call so that the
 * caller's own request and response codes survive it.
 */
#include "calendar/lookupcal.h"

#include "calendar/monthgrid.h"
#include "core/lists/rules.h"
#include "core/lookupdate.h"
#include "core/request.h"
#include "runtime/datetime.h"
#include "runtime/window/procedure.h"
#include "runtime/window/window.h"

#include <QApplication>
#include <QElapsedTimer>

namespace vel {

namespace {

using calendar::MonthView;
using calendar::Step;

// The arrows and the two entries keep the unbroken range 3 to 8, because the event loop tests it
// as a range. The three bases lie 100 apart, so 42 cells fit without overlap: cell 42 has label
// 153 and area 253.
enum : int {
    OK_BUTTON = 1,
    FRAME = 2,
    PREV_YEAR = 3,
    YEAR_SHOWN = 4,
    NEXT_YEAR = 5,
    PREV_MONTH = 6,
    MONTH_SHOWN = 7,
    NEXT_MONTH = 8,
    YEAR_LIST = 9,
    MONTH_LIST = 10,
    GRID = 11,
    CANCEL_BUTTON = 12,
    DAY_LABEL = 111,  // + cell 1..42
    DAY_AREA = 211,   // + cell 1..42
    DAY_LETTER = 311, // + column 1..7
};

// Top left corner of cell 1 and the size of one cell; the box, the letters and the cells are all
// placed from these four.
constexpr int gridX = 13, gridY = 36, cellW = 14, cellH = 10;

WindowDesc lookupWindow() {
    WindowDesc d;
    d.name = "LOOKUPCAL$WINDOW";
    d.title = "Look Up Calendar";
    d.at = {-1, -1, 124, 134};
    d.fontSize = 8;
    d.flags = WindowFlag::Centered;
    auto add = [&](ControlDesc c) { d.controls.push_back(std::move(c)); };
    ControlDesc c;
    // Resetting c before each control keeps the picture, format, tip and flags of the previous one
    // from carrying over.
    c = {};
    c.number = FRAME, c.kind = ControlKind::Group, c.at = {4, 2, 116, 108};
    add(c);
    auto arrow = [&](int number, int x, const char* text, const char* tip) {
        ControlDesc b;
        b.number = number, b.kind = ControlKind::Button, b.at = {x, 10, 10, 11};
        b.text = text, b.tip = tip, b.flags = ControlFlag::Skip;
        add(b);
    };
    arrow(PREV_YEAR, 8, "<", "Previous year");
    c = {};
    c.number = YEAR_SHOWN, c.kind = ControlKind::Entry, c.at = {19, 10, 24, 11};
    c.picture = "@n4", c.flags = ControlFlag::ReadOnly | ControlFlag::Skip;
    c.tip = "Choose a year";
    add(c);
    arrow(NEXT_YEAR, 44, ">", "Next year");
    arrow(PREV_MONTH, 62, "<", "Previous month");
    c = {};
    c.number = MONTH_SHOWN, c.kind = ControlKind::Entry, c.at = {73, 10, 24, 11};
    c.picture = "@s3", c.flags = ControlFlag::ReadOnly | ControlFlag::Skip;
    c.tip = "Choose a month";
    add(c);
    arrow(NEXT_MONTH, 98, ">", "Next month");
    c = {};
    c.number = YEAR_LIST, c.kind = ControlKind::List, c.at = {19, 22, 30, 76};
    c.format = "18L@n4@", c.flags = ControlFlag::Hidden | ControlFlag::VScroll;
    add(c);
    c = {};
    c.number = MONTH_LIST, c.kind = ControlKind::List, c.at = {73, 22, 30, 76};
    c.format = "20L@s3@", c.flags = ControlFlag::Hidden | ControlFlag::VScroll;
    add(c);
    c = {};
    // This height is provisional: drawMonth resizes the box to the rows of the month before the
    // first event is read.
    c.number = GRID, c.kind = ControlKind::Box, c.at = {gridX - 3, gridY - 3, 7 * cellW + 6, 54};
    add(c);
    c = {};
    c.number = OK_BUTTON, c.kind = ControlKind::Button, c.at = {8, 114, 48, 14};
    c.text = "OK", c.flags = ControlFlag::Default;
    add(c);
    c = {};
    c.number = CANCEL_BUTTON, c.kind = ControlKind::Button, c.at = {68, 114, 48, 14};
    c.text = "Cancel", c.flags = ControlFlag::Cancel;
    add(c);
    return d;
}

// The day letters and the 42 cells, built when the window opens.
void buildGrid(Window& w) {
    for (int col = 1; col <= 7; ++col) {
        ControlDesc c;
        c.number = DAY_LETTER + col, c.kind = ControlKind::String;
        c.at = {gridX + (col - 1) * cellW, gridY - 10, cellW, cellH};
        c.text = QString(QChar(calendar::columnLetter(col)));
        w.create(c);
    }
    // Cells count from 1, left to right and then down. Cell 10 gives row 1 and column 2, so it
    // sits at x = 13 + 28 = 41 and y = 36 + 10 = 46. Label and area share the rectangle: the label
    // shows the number, the area is what the event loop listens to.
    for (int cell = 1; cell <= 42; ++cell) {
        int row = (cell - 1) / 7, col = (cell - 1) % 7;
        Rect at{gridX + col * cellW, gridY + row * cellH, cellW, cellH};
        ControlDesc label;
        label.number = DAY_LABEL + cell, label.kind = ControlKind::String, label.at = at;
        label.flags = ControlFlag::Bold;
        w.create(label);
        ControlDesc area;
        area.number = DAY_AREA + cell, area.kind = ControlKind::Region, area.at = at;
        w.create(area);
    }
}

// Brings the window in line with v, which may arrive with just year, month and day set. The caller
// keeps highlighted between calls, 0 meaning that no cell is coloured yet.
void drawMonth(Window& w, MonthView& v, int& highlighted) {
    w.hide(YEAR_LIST);
    w.hide(MONTH_LIST);
    // The old cell has to be reset by its remembered number, since the next line replaces v and
    // with it the old month's offset.
    if (highlighted) w.setColor(DAY_LABEL + highlighted, QColor(Qt::black));
    // Recomputing v also pulls the day into the month: 31 with February of 2021 chosen becomes 28.
    v = calendar::drawMonth(v.year, v.month, v.day);
    // Five rows give a box 5 * 10 + 6 = 56 high, six rows 66.
    w.setRect(GRID, {gridX - 3, gridY - 3, 7 * cellW + 6, v.rows * cellH + 6});
    for (int cell = 1; cell <= 42; ++cell) {
        int day = calendar::dayInCell(v, cell);
        w.setText(DAY_LABEL + cell, day ? QString::number(day) : QString());
        if (day)
            w.enable(DAY_AREA + cell);
        else
            w.disable(DAY_AREA + cell);
        // Empty cells inside the rows in use stay visible but disabled; whole rows past the end
        // are hidden. With 5 rows, cell 36 has row index 5 and is the first one hidden.
        bool inRows = (cell - 1) / 7 < v.rows;
        if (inRows) {
            w.unhide(DAY_LABEL + cell);
            w.unhide(DAY_AREA + cell);
        } else {
            w.hide(DAY_LABEL + cell);
            w.hide(DAY_AREA + cell);
        }
    }
    highlighted = calendar::cellOfDay(v, v.day);
    w.setColor(DAY_LABEL + highlighted, colorFromBgr(0x00FF0000));
    w.setText(YEAR_SHOWN, QString::number(v.year));
    w.setText(MONTH_SHOWN, QString::fromLatin1(calendar::monthName(v.month).data(), 3));
}

} // namespace

QCoro::Task<> LOOKUPCAL() {
    // The response is collected in own and reaches ResponseCode only after the loop, so the global
    // is not set halfway through.
    lists::OwnCodes own = lists::takeRequest();
    Window w(lookupWindow());
    buildGrid(w);
    std::vector<Row> years;
    // Row 1 is FirstYear, so a year's row is year - FirstYear + 1; 2098 is row 297. choose and the
    // Selected branch rely on this order.
    for (int y = calendar::FirstYear; y <= calendar::LastYear; ++y)
        years.push_back(Row{Cell(QString::number(y))});
    w.setRows(YEAR_LIST, std::move(years));
    std::vector<Row> months;
    for (int m = 1; m <= 12; ++m)
        months.push_back(Row{Cell(QString::fromLatin1(calendar::monthName(m).data(), 3))});
    w.setRows(MONTH_LIST, std::move(months));

    rt::Date now = rt::today();
    MonthView v{rt::yearOf(now), rt::monthOf(now), rt::dayOf(now)};
    // A system date outside the supported years starts at the nearest end of the range, so that
    // the year always has a row in the list.
    if (v.year < calendar::FirstYear) v = {calendar::FirstYear, 1, 1};
    if (v.year > calendar::LastYear) v = {calendar::LastYear, 12, 31};
    int highlighted = 0;
    drawMonth(w, v, highlighted);
    w.select(OK_BUTTON);
    // A second click on the same day within the double-click time chooses it.
    QElapsedTimer sinceClick;
    int lastCell = 0;
    // Row `row` of the year or the month list becomes the month shown.
    auto choose = [&](int list, int row) {
        // Only the year or the month changes here; drawMonth then fits the day to the new month
        // and hides the list.
        if (list == YEAR_LIST)
            v.year = calendar::FirstYear + row - 1;
        else
            v.month = row;
        drawMonth(w, v, highlighted);
    };

    while (auto e = co_await w.accept()) {
        switch (e.code) {
        case EventCode::Accepted:
            if (e.control == OK_BUTTON) {
                LookupDate = rt::dateOf(v.month, v.day, v.year);
                own.response = RESPONSE_COMPLETED;
                w.close();
            } else if (e.control == CANCEL_BUTTON) {
                own.response = RESPONSE_CANCELLED;
                w.close();
            } else if (e.control >= PREV_YEAR && e.control <= NEXT_MONTH &&
                       e.control != YEAR_SHOWN && e.control != MONTH_SHOWN) {
                Step s = e.control == PREV_YEAR    ? Step::PreviousYear
                         : e.control == NEXT_YEAR  ? Step::NextYear
                         : e.control == PREV_MONTH ? Step::PreviousMonth
                                                   : Step::NextMonth;
                // step leaves v untouched when it refuses, so there is nothing to redraw at the
                // limits.
                if (calendar::step(v, s))
                    drawMonth(w, v, highlighted);
                else
                    beep();
            } else if (e.control > DAY_AREA && e.control <= DAY_AREA + 42) {
                int cell = e.control - DAY_AREA;
                int day = calendar::dayInCell(v, cell);
                if (day) {
                    // Decided before lastCell and the timer are overwritten below. isValid is
                    // false until the first click has started the timer.
                    bool twice = cell == lastCell && sinceClick.isValid() &&
                                 sinceClick.elapsed() <= QApplication::doubleClickInterval();
                    v.day = day;
                    drawMonth(w, v, highlighted);
                    // Cell 0 matches no area, so a third quick click begins a new pair instead of
                    // counting as another double click.
                    lastCell = twice ? 0 : cell;
                    sinceClick.start();
                    // Posting OK reuses the branch above, which reads the v.day set by this click.
                    if (twice) w.post(EventCode::Accepted, OK_BUTTON);
                }
            } else if (e.control == YEAR_LIST || e.control == MONTH_LIST) {
                // A row of 0 or less means there is no choice to act on, and the month stays as it
                // is.
                if (int row = w.choice(e.control); row > 0) choose(e.control, row);
            }
            break;
        case EventCode::NewSelection:
            // A list that is hidden cannot change the month: both start hidden, and drawMonth
            // hides them again after a choice.
            if ((e.control == YEAR_LIST || e.control == MONTH_LIST) && !w.hidden(e.control)) {
                choose(e.control, e.value > 0 ? e.value : w.choice(e.control));
            }
            break;
        case EventCode::Selected:
            // Reaching one of the read-only entries opens its list, placed on the current value:
            // 2021 is row 220, and a month's row is its number.
            if (e.control == YEAR_SHOWN) {
                w.unhide(YEAR_LIST);
                w.selectRow(YEAR_LIST, v.year - calendar::FirstYear + 1);
                w.select(YEAR_LIST);
            } else if (e.control == MONTH_SHOWN) {
                w.unhide(MONTH_LIST);
                w.selectRow(MONTH_LIST, v.month);
                w.select(MONTH_LIST);
            }
            break;
        default:
            break;
        }
    }
    ResponseCode = own.response;
}

QCoro::Task<int32_t> pickDate() {
    int32_t request = RequestCode, response = ResponseCode;
    // LOOKUPCAL talks through globals, so they are set up just before the call.
    RequestCode = REQUEST_SELECT;
    LookupDate = 0;
    co_await call(LOOKUPCAL);
    // The answer must be read before the lines below put back ResponseCode and clear LookupDate.
    int32_t chosen = ResponseCode == RESPONSE_COMPLETED ? LookupDate : 0;
    RequestCode = request;
    ResponseCode = response;
    LookupDate = 0;
    co_return chosen;
}

} // namespace vel
