// SCANFREE: a group's week on a coloured grid. Every slot that one of the
// group's resources has booked is coloured by the number of placements in it,
// blue for one, magenta for two, red for three or more; the white table are
// the group's free time. A slot with one booking opens it in the booking form.
#include "scans/scans.h"

#include "calendar/lookupcal.h"
#include "core/dict/files.h"
#include "core/fileuse.h"
#include "runtime/datetime.h"
#include "runtime/picture.h"
#include "runtime/text.h"
#include "runtime/window/cursor.h"
#include "scans/scanwindow.h"

namespace vel {

namespace {

using namespace scans;
using dict::DATES, dict::GROUP, dict::GROUPRESOURCES, dict::RESACT, dict::USERPREF;

// Control numbers. The fixed controls, the day headers (21-27), the column
// lines (31-38) and the day names below the grid (901-907) keep the numbers
// the window has always had. Everything made per row or per cell takes a range
// of its own, far from the others, so that no length of day makes two of them
// meet: time labels 10001.., row lines 20001.., cells 100001.. (geometry.h:
// each day 10000 numbers, Sunday's cells as clickable as Monday's).
enum : int {
    GROUP_ENTRY = 1,
    GROUP_PICK = 2,
    WEEK_ENTRY = 3,
    WEEK_CAL = 4,
    INSERT = 5,
    BROWSE = 6,
    CLOSE = 7,
    HELP = 8,
    WEEK_PROMPT = 9,
    GROUP_PROMPT = 10,
    LEGEND_RED = 11, // 11, 13, 15 the colours; 12, 14, 16 their texts
    LEGEND_RED_TEXT = 12,
    LEGEND_BLUE = 13,
    LEGEND_BLUE_TEXT = 14,
    LEGEND_MAGENTA = 15,
    LEGEND_MAGENTA_TEXT = 16,
    HEADER = 20,      // + day
    COLUMN_LINE = 30, // + line
    PREVIOUS = 51,
    NEXT = 52,
    PERIOD = 53,        // the week's dates
    NOTE = 54,          // the preferences' day could not be used
    BACKGROUND = 60,    // 60, and the Before and After rows 61, 62
    LOWER_HEADER = 900, // + day
    LABEL = 10000,      // + row
    ROW_LINE = 20000,   // + row
};

constexpr int kX0 = 62,
              kMaxHeight = 480; // the time labels fit left of the grid; a longer day scrolls

FileBlock* const kFiles[] = {&DATES, &GROUP, &GROUPRESOURCES, &RESACT, &USERPREF};

struct State {
    QString group;
    qint32 date = 0;
    int32_t monday = 0;
    ScanSetup setup;
    // The slot table: per day and row, the number of placements and the last one.
    struct Slot {
        int count = 0;
        DateRow last;
    };
    std::vector<Slot> table; // (c - 1) * rows + (r - 1)
    int rows = 0;
    Slot& at(int c, int r) { return table[static_cast<size_t>((c - 1) * rows + (r - 1))]; }
};

WindowDesc window(State& s) {
    const Grid& g = s.setup.grid;
    const int bottom = gridBottom(g, s.setup.day);
    const int height = bottom + g.H + 18 + kMargin;
    // Room for the vertical scroll bar when the day is longer than the window.
    const int width = std::max(gridRight(g, 7) + 8, 352) + kMargin + (height > kMaxHeight ? 14 : 0);
    WindowDesc d;
    d.name = "SCANFREE$WINDOW";
    d.title = "Scan Available Time For Group";
    d.at = {-1, -1, width, std::min(height, kMaxHeight)};
    d.help = "~SCANFREEDIAL";
    d.flags = WindowFlag::Scrollable | WindowFlag::EnterIsTab;
    d.controls = {
        prompt(GROUP_PROMPT, {4, 6, 26, 10}, "&Group:"),
        entry(GROUP_ENTRY, {32, 4, 52, 12}, "@s10", Binding(&s.group), "Short Name"),
        button(GROUP_PICK, {86, 4, 14, 12}, "...", "Pick a group"),
        prompt(WEEK_PROMPT, {106, 6, 56, 10}, "&Week Includes:"),
        entry(WEEK_ENTRY, {164, 4, 58, 12}, "@D3B", Binding(&s.date),
              "Intitial Date for determing week"),
        button(WEEK_CAL, {224, 4, 22, 12}, "Cal", "Pick the week from the calendar"),
        button(PREVIOUS, {250, 4, 14, 12}, "<", "Previous week (Ctrl+Page Up)",
               QKeyCombination(Qt::ControlModifier, Qt::Key_PageUp).toCombined()),
        button(NEXT, {266, 4, 14, 12}, ">", "Next week (Ctrl+Page Down)",
               QKeyCombination(Qt::ControlModifier, Qt::Key_PageDown).toCombined()),
        button(INSERT, {4, 20, 40, 14}, "&Insert", "Add a new booking"),
        button(BROWSE, {48, 20, 40, 14}, "&Browse", "Browse bookings for more detail"),
        button(CLOSE, {92, 20, 40, 14}, "&Close"),
        button(HELP, {136, 20, 40, 14}, "&Help"),
        prompt(PERIOD, {186, 23, 160, 10}, ""),
        filled(LEGEND_BLUE, {4, 38, 12, 8}, kOneBooking),
        prompt(LEGEND_BLUE_TEXT, {18, 38, 112, 10}, "1 Booking (click for detail)"),
        filled(LEGEND_MAGENTA, {134, 38, 12, 8}, kTwoBookings),
        prompt(LEGEND_MAGENTA_TEXT, {148, 38, 50, 10}, "2 Bookings"),
        filled(LEGEND_RED, {202, 38, 12, 8}, kMoreBookings),
        prompt(LEGEND_RED_TEXT, {216, 38, 50, 10}, "3+ Bookings"),
        prompt(NOTE, {4, bottom + g.H + 6, width - 8, 10}, daySubstitutedText(s.setup)),
    };
    for (int i = 1; i <= 7; ++i) {
        d.controls.push_back(prompt(HEADER + i, rectOf(headerBox(g, i, g.y0 - g.H - 2)),
                                    dayHeader(i), ControlFlag::Bold));
        d.controls.push_back(prompt(LOWER_HEADER + i, rectOf(headerBox(g, i, bottom + 2)),
                                    dayHeader(i), ControlFlag::Bold));
    }
    return d;
}

// Which control is HELP in the table above (the builders take no flags).
void markHelp(WindowDesc& d) {
    for (ControlDesc& c : d.controls) {
        if (c.number == HELP) c.flags = ControlFlag::HelpButton;
        if (c.number == CLOSE) c.flags = ControlFlag::Cancel;
    }
}

// One scan: the week of the date, read again; every cell made anew.
void scan(Window& w, State& s) {
    WaitCursor busy;
    w.destroy(kCellBase, kCellBase + 7 * kCellDaySpan);
    s.monday = weekStart(s.date);
    w.setText(PERIOD, weekPeriod(s.monday));
    for (int i = 1; i <= 7; ++i)
        w.setTip(HEADER + i, rt::formatPicture("D4", s.monday + i - 1));
    s.table.assign(static_cast<size_t>(7 * s.rows), {});
    std::vector<Placement> week;
    int rc = 0;
    {
        EngineScanFiles files;
        if (!rt::isBlank(rt::toAnsi(s.group)))
            rc = readFreeWeek(files, rt::toAnsi(s.group), s.monday, week);
    }
    for (const Placement& p : week) {
        const RowSpan rows = markedRows(s.setup.day, p.row.start, p.row.end);
        for (int r = rows.first; r <= rows.last; ++r) {
            State::Slot& slot = s.at(p.column, r);
            ++slot.count;
            slot.last = p.row;
        }
    }
    for (int c = 1; c <= 7; ++c)
        for (int r = 1; r <= s.rows; ++r) {
            const State::Slot& slot = s.at(c, r);
            if (!slot.count) continue;
            ControlDesc cell;
            cell.number = cellControl(c, r), cell.kind = ControlKind::Region;
            cell.at = rectOf(cellBox(s.setup.grid, c, r));
            cell.bg = colorFromBgr(countColour(slot.count));
            cell.tip = slot.count == 1 ? rt::formatPicture("T1", slot.last.start) + " to " +
                                             rt::formatPicture("T1", slot.last.end) +
                                             ": click to open the booking"
                                       : QString("%1 bookings at this time").arg(slot.count);
            w.create(cell);
        }
    if (rc) w.setText(NOTE, "The bookings could not be read (error " + QString::number(rc) + ").");
}

} // namespace

QCoro::Task<> SCANFREE() {
    for (FileBlock* f : kFiles)
        co_await useFile(*f);
    State s;
    s.setup = readScanSetup(kX0, 0);
    s.setup.grid.y0 = 50 + s.setup.grid.H;
    s.rows = rowCount(s.setup.day);
    s.date = rt::today();
    WindowDesc desc = window(s);
    markHelp(desc);
    Window w(desc);
    drawGrid(w, s.setup, 7, {BACKGROUND, BACKGROUND, ROW_LINE, COLUMN_LINE, LABEL, 0}, false);
    if (!haveProcedure("UPDATEACT")) w.disable(INSERT);
    if (!haveProcedure("BROWSEBYDATE")) w.disable(BROWSE);
    while (auto e = co_await w.accept()) {
        switch (e.code) {
        case EventCode::OpenWindow:
            scan(w, s);
            w.select(GROUP_ENTRY);
            break;
        case EventCode::GainFocus:
            scan(w, s);
            break;
        case EventCode::Accepted:
            if (isCell(e.control)) {
                const State::Slot& slot = s.at(cellColumn(e.control), cellRow(e.control));
                if (slot.count != 1) break;
                co_await changeBooking(slot.last);
                scan(w, s);
                break;
            }
            switch (e.control) {
            case GROUP_ENTRY:
                if (!rt::isBlank(rt::toAnsi(s.group)) && !groupExists(rt::toAnsi(s.group))) {
                    if (co_await pickGroup(s.group))
                        w.display(GROUP_ENTRY);
                    else
                        w.select(GROUP_ENTRY);
                }
                scan(w, s);
                break;
            case GROUP_PICK:
                if (co_await pickGroup(s.group)) w.display(GROUP_ENTRY);
                scan(w, s);
                break;
            case WEEK_ENTRY:
                if (s.date <= 0) s.date = rt::today();
                w.display(WEEK_ENTRY);
                scan(w, s);
                break;
            case WEEK_CAL:
                if (const int32_t chosen = co_await pickDate()) {
                    s.date = chosen;
                    w.display(WEEK_ENTRY);
                } else {
                    w.select(WEEK_ENTRY);
                }
                scan(w, s);
                break;
            case PREVIOUS:
            case NEXT:
                s.date += e.control == NEXT ? 7 : -7;
                w.display(WEEK_ENTRY);
                scan(w, s);
                break;
            case INSERT:
                co_await addBooking();
                scan(w, s);
                break;
            case BROWSE:
                co_await browseByDate();
                scan(w, s);
                break;
            case CLOSE:
                w.close();
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
    }
    for (FileBlock* f : kFiles)
        releaseFile(*f);
}

} // namespace vel
