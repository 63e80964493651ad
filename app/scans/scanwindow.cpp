/*
 * Supplies what the scan windows have in common: reading their setup, describing controls, drawing
 * the grid and its blocks, and opening other windows. A caller reads the setup first, builds its
 * window from it, then has the grid and the blocks drawn into that window. The table returned by
 * drawBlocks links a clicked frame to its booking date, which changeBooking passes on to the form.
 * Requests and answers travel through global codes and shared record buffers, so the order of
 * saving, filling, calling, reading and restoring matters throughout.
 */
#include "scans/scanwindow.h"

#include "core/dict/files.h"
#include "core/frame/procedures.h"
#include "core/preferences.h"
#include "core/request.h"
#include "core/ri/ri.h"
#include "runtime/picture.h"
#include "runtime/text.h"
#include "runtime/window/procedure.h"

#include <QWidget>
#include <map>

namespace vel::scans {

using namespace dict;

// The record is copied into p, so the buffer can be put back before the values are used. scanDayOf
// also sets soundDay, which daySubstitutedText relies on later.
ScanSetup readScanSetup(int x0, int y0) {
    const ri::RecordCopy keep = ri::capture(USERPREF);
    const USERPREF_Record p = readPreferences();
    ri::restore(USERPREF, keep);
    ScanSetup s;
    s.day = scanDayOf(workingDayOf(p), &s.soundDay);
    s.grid = {x0, y0, columnWidth(p.SCANSIZE()), rowHeight(p.HEIGHT)};
    s.text = scanTextOf(rt::view(p.SCANTEXT));
    s.resource = rt::fromAnsi(rt::clip(rt::view(p.RESOURCE)));
    return s;
}

QString daySubstitutedText(const ScanSetup& s) {
    // Row 1 is the row before the working day, so the label of row 2 gives the day's first time.
    if (s.soundDay) return {};
    return "The working day of the preferences cannot be scanned: " + rowLabel(s.day, 2) + " to " +
           rt::formatPicture("T1", s.day.endTime) + " is shown.";
}

ControlDesc prompt(int n, Rect at, const QString& text, unsigned flags) {
    ControlDesc c;
    c.number = n, c.kind = ControlKind::Prompt, c.at = at, c.text = text, c.flags = flags;
    return c;
}

// The binding refers to the caller's variable, which must live as long as the control does.
ControlDesc entry(int n, Rect at, const char* picture, Binding use, const char* status) {
    ControlDesc c;
    c.number = n, c.kind = ControlKind::Entry, c.at = at, c.picture = picture;
    c.use = std::move(use), c.status = status;
    return c;
}

ControlDesc button(int n, Rect at, const char* text, const char* tip, int key) {
    ControlDesc c;
    c.number = n, c.kind = ControlKind::Button, c.at = at, c.text = text, c.tip = tip;
    c.key = key;
    return c;
}

Rect rectOf(Box b) {
    return {b.x, b.y, b.w, b.h};
}

ControlDesc filled(int n, Box at, unsigned fill, unsigned frame) {
    ControlDesc c;
    c.number = n, c.kind = ControlKind::Box, c.at = rectOf(at);
    c.bg = colorFromBgr(fill);
    // The default frame value has its top byte set, which no 0x00BBGGRR colour has, so it can mean
    // "no frame of its own"; the border then takes the fill colour.
    c.fg = colorFromBgr(frame == 0xFFFFFFFF ? fill : frame);
    return c;
}

namespace {

ControlDesc line(int n, Rect at, unsigned colour) {
    ControlDesc c;
    c.number = n, c.kind = ControlKind::Line, c.at = at, c.fg = colorFromBgr(colour);
    return c;
}

ControlDesc label(int n, Rect at, const QString& text) {
    ControlDesc c;
    c.number = n, c.kind = ControlKind::String, c.at = at, c.text = text;
    c.font = "MS Sans Serif", c.fontSize = 8;
    return c;
}

} // namespace

// Draws into an existing window and destroys nothing, so a caller that draws again must first
// remove the old numbers. With zero columns the background is one column wide and only the first
// column line is drawn.
void drawGrid(Window& w, const ScanSetup& s, int columns, const GridNumbers& n, bool rightLabels) {
    const Grid& g = s.grid;
    const int rows = rowCount(s.day);
    const int width = std::max(1, columns) * g.S;
    // The background starts one unit left of the grid to take in the first line: seven columns of
    // 40 from x0 = 62 cover 61 to 342.
    w.create(filled(n.background, {g.x0 - 1, g.y0, width + 1, rows * g.H}, kGridFill, kColumnLine));
    w.create(filled(n.outside + 1, {g.x0, rowY(g, 1), width - 1, g.H}, kOutsideFill));
    w.create(filled(n.outside + 2, {g.x0, rowY(g, rows), width - 1, g.H}, kOutsideFill));
    // There is one line more than there are rows, to close the grid at the bottom.
    for (int r = 1; r <= rows + 1; ++r) {
        // Times count hundredths of a second from 1, so a full hour leaves 1: 08:00 is 2880001 and
        // gets the darker line, 08:30 is 3060001, leaves 180001 and does not. The first two and
        // last two lines border the rows outside the day and are dark in any case.
        const bool hour = r <= 2 || r >= rows || labelTime(s.day, r) % 360000 == 1;
        w.create(
            line(n.rowLines + r, {g.x0 - 1, rowY(g, r), width, 0}, hour ? kHourLine : kRowLine));
    }
    for (int i = 1; i <= columns + 1; ++i)
        w.create(line(n.columnLines + i, {columnLineX(g, i), g.y0, 0, rows * g.H}, kColumnLine));
    for (int r = 1; r <= rows; ++r) {
        w.create(label(n.leftLabels + r, {2, rowY(g, r), kLabelWidth, g.H}, rowLabel(s.day, r)));
        if (rightLabels)
            w.create(label(n.rightLabels + r,
                           {gridRight(g, columns) + 2, rowY(g, r), kLabelWidth, g.H},
                           rowLabel(s.day, r)));
    }
}

// Measures with the font and width of the real widget, so the control must have been created
// already; without a widget nothing is set.
void setFittedText(Window& w, int control, const QString& text) {
    QWidget* widget = w.widget(control);
    if (!widget) return;
    w.setText(control, widget->fontMetrics().elidedText(text, Qt::ElideRight, widget->width()));
}

// Works in two passes: lanes are settled for each column first, because a block's width depends on
// those it overlaps, and then the blocks are drawn in the order they came.
std::vector<DateRow> drawBlocks(Window& w, const ScanSetup& s, const std::vector<Block>& blocks,
                                int frameBase, int textBase) {
    std::vector<DateRow> table;
    // Holds positions in blocks, not copies, so that results can be put back in the original
    // order. Blocks in columns 2, 1, 2 give column 1 the list {1} and column 2 the list {0, 2};
    // the second lane found for column 2 then goes to lanes[2].
    std::map<int, std::vector<size_t>> byColumn;
    for (size_t i = 0; i < blocks.size(); ++i)
        byColumn[blocks[i].at.column].push_back(i);
    std::vector<Span> spans(blocks.size());
    std::vector<Lane> lanes(blocks.size());
    for (const auto& [column, members] : byColumn) {
        std::vector<Span> columnSpans;
        for (size_t i : members) {
            spans[i] = blockSpan(s.day, s.grid, blocks[i].at.row.start, blocks[i].at.row.end);
            columnSpans.push_back(spans[i]);
        }
        const std::vector<Lane> l = assignLanes(columnSpans);
        for (size_t j = 0; j < members.size(); ++j)
            lanes[members[j]] = l[j];
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
        const Block& b = blocks[i];
        const int k = static_cast<int>(i) + 1;
        const Box box = blockBox(s.grid, b.at.column, spans[i], lanes[i]);
        const QString text = blockText(s.text, b.name, b.client);
        const QString name = rt::fromAnsi(rt::clip(b.name)),
                      client = rt::fromAnsi(rt::clip(b.client));
        ControlDesc frame;
        frame.number = frameBase + k, frame.kind = ControlKind::Region, frame.at = rectOf(box);
        frame.bg = colorFromBgr(kBlockFill), frame.fg = colorFromBgr(kBlockFrame);
        // When the booking itself was not found there are no names to show, so the tip gives its
        // number.
        frame.tip = (b.found ? name + (client.isEmpty() ? QString() : " (" + client + ")")
                             : QString("Booking %1").arg(b.at.row.act)) +
                    "\n" + rt::formatPicture("T1", b.at.row.start) + " to " +
                    rt::formatPicture("T1", b.at.row.end) + ": click to open the booking";
        w.create(frame);
        ControlDesc label;
        label.number = textBase + k, label.kind = ControlKind::String;
        // The text keeps to the top row of a long block, and the width never falls below 1 even in
        // a very narrow lane.
        label.at = {box.x + 1, box.y, std::max(1, box.w - 2), std::min(box.h, s.grid.H + 1)};
        label.flags = ControlFlag::Bold, label.font = "MS Sans Serif", label.fontSize = 8;
        w.create(label);
        // This comes after create because fitting needs the finished widget.
        setFittedText(w, label.number, text);
        table.push_back(b.at.row);
    }
    return table;
}

namespace {

// Calls a procedure with a request, the codes saved before and restored after;
// the callee's response, or 0 when there is no such procedure.
QCoro::Task<int32_t> callWith(const char* name, int32_t request) {
    const Procedure p = findProcedure(name);
    if (!p) co_return 0;
    const int32_t savedRequest = RequestCode, savedResponse = ResponseCode;
    RequestCode = request;
    co_await call(p);
    // The answer has to be copied before the next lines overwrite it with the caller's own code.
    const int32_t response = ResponseCode;
    RequestCode = savedRequest;
    ResponseCode = savedResponse;
    co_return response;
}

} // namespace

bool haveProcedure(const char* name) {
    return findProcedure(name) != nullptr;
}

// The row is taken by value, so it stays valid while the form is open even if the caller's table
// is replaced. Both buffers are cleared first so that nothing from an earlier record reaches the
// form, and they are not put back afterwards. True means any response but 0, not that something
// was saved.
QCoro::Task<bool> changeBooking(DateRow row) {
    ri::clearBuffer(DATES);
    DAT.ACTNUMBER = row.act;
    DAT.DATE = row.date;
    DAT.TIME = row.start;
    DAT.ENDTIME = row.end;
    ri::clearBuffer(ACTIVITY);
    ACT.ACTNUMBER = row.act;
    const int32_t response = co_await callWith("UPDATEACT", REQUEST_CHANGE);
    co_return response != 0;
}

QCoro::Task<bool> addBooking() {
    const int32_t response = co_await callWith("UPDATEACT", REQUEST_INSERT);
    co_return response != 0;
}

QCoro::Task<bool> browseByDate() {
    const int32_t response = co_await callWith("BROWSEBYDATE", REQUEST_NONE);
    co_return response != 0;
}

// The typed code goes to the list through the GROUP buffer, and the choice comes back the same
// way. The caller's string changes only when the list reports completion.
QCoro::Task<bool> pickGroup(QString& code) {
    const ri::RecordCopy keep = ri::capture(GROUP);
    ri::clearBuffer(GROUP);
    rt::setField(GRO.GROUP, code);
    const int32_t response = co_await callWith("BROWSEGROUPS", REQUEST_SELECT);
    const bool chosen = response == RESPONSE_COMPLETED;
    // The choice must be read before the restore below, which puts the caller's record back over
    // it.
    if (chosen) code = rt::fromAnsi(rt::clip(rt::view(GRO.GROUP)));
    ri::restore(GROUP, keep);
    co_return chosen;
}

// Follows the same steps as pickGroup on the RESOURCES buffer, so the caller's current resource
// record survives the visit to the list.
QCoro::Task<bool> pickResource(QString& code) {
    const ri::RecordCopy keep = ri::capture(RESOURCES);
    ri::clearBuffer(RESOURCES);
    rt::setField(RES.RESOURCE, code);
    const int32_t response = co_await callWith("BROWSERESOURCE", REQUEST_SELECT);
    const bool chosen = response == RESPONSE_COMPLETED;
    if (chosen) code = rt::fromAnsi(rt::clip(rt::view(RES.RESOURCE)));
    ri::restore(RESOURCES, keep);
    co_return chosen;
}

} // namespace vel::scans
