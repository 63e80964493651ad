// SCANSINGLE: one resource's week, a column per day, every booking date a
// block from its start to its end; a click on a block opens the booking.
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
using dict::ACTIVITY, dict::DATES, dict::RESACT, dict::RESOURCES, dict::USERPREF;

// Control numbers. The fixed controls and the day headers (11-17) keep the
// numbers the window has always had. The column lines, which used to share
// 31-38 with the first time labels, are 21-28; what is made per row or per
// block takes a range of its own: time labels 10001.., row lines 20001..,
// block frames 100001.., block texts 200001.. (no length of day and no number
// of blocks makes two ranges meet).
enum : int {
    WEEK_PROMPT = 1,
    RESOURCE_ENTRY = 2,
    RESOURCE_PICK = 3,
    WEEK_ENTRY = 4,
    WEEK_CAL = 5,
    INSERT = 6,
    BROWSE = 7,
    CLOSE = 8,
    HELP = 9,
    // This shares the value 10 with HEADER, which does no harm because the headers are numbered
    // from HEADER + 1.
    RESOURCE_PROMPT = 10,
    HEADER = 10,      // + day: 11..17
    COLUMN_LINE = 20, // + line: 21..28
    PREVIOUS = 51,
    NEXT = 52,
    PERIOD = 53,
    NOTE = 54,
    BACKGROUND = 60, // 60, 61, 62
    LABEL = 10000,
    ROW_LINE = 20000,
    FRAME = 100000,
    TEXT = 200000,
    // scan destroys from FRAME up to this number, so the blocks and their texts go while the grid,
    // the labels and the headers stay.
    LAST_BLOCK = 299999,
};

constexpr int kX0 = 62, kMaxHeight = 480;

FileBlock* const kFiles[] = {&ACTIVITY, &DATES, &RESACT, &RESOURCES, &USERPREF};

// The window's entries point at resource and date, so the state has to outlive the window and stay
// where it is.
struct State {
    QString resource;
    qint32 date = 0;
    ScanSetup setup;
    std::vector<DateRow> blocks; // block k is blocks[k - 1]
};

// The grid's place must be final before this is called, since the height, the width and the day
// headers are all worked out from it.
WindowDesc window(State& s) {
    const Grid& g = s.setup.grid;
    const int bottom = gridBottom(g, s.setup.day);
    const int height = bottom + 16 + kMargin;
    // The fixed controls reach to 346, the right end of the period text, so 352 is the least width
    // however narrow the columns are. With the grid ending at 330 the width is 352 + 6 = 358, and
    // with it ending at 400 it is 414; a window that has to scroll gets 14 more.
    const int width = std::max(gridRight(g, 7) + 8, 352) + kMargin + (height > kMaxHeight ? 14 : 0);
    WindowDesc d;
    d.name = "SCANSINGLE$WINDOW";
    d.title = "Scan Single Resource";
    d.at = {-1, -1, width, std::min(height, kMaxHeight)};
    d.help = "~SCANRESDIAL";
    d.flags = WindowFlag::Scrollable | WindowFlag::EnterIsTab;
    d.controls = {
        prompt(RESOURCE_PROMPT, {4, 6, 36, 10}, "&Resource:"),
        entry(RESOURCE_ENTRY, {42, 4, 52, 12}, "@s10", Binding(&s.resource), "Short Name"),
        button(RESOURCE_PICK, {96, 4, 14, 12}, "...", "Pick a resource"),
        prompt(WEEK_PROMPT, {116, 6, 56, 10}, "&Week Includes:"),
        entry(WEEK_ENTRY, {174, 4, 58, 12}, "@D3B", Binding(&s.date),
              "Intitial Date for determing week"),
        button(WEEK_CAL, {234, 4, 22, 12}, "Cal", "Pick the week from the calendar"),
        button(PREVIOUS, {260, 4, 14, 12}, "<", "Previous week (Ctrl+Page Up)",
               QKeyCombination(Qt::ControlModifier, Qt::Key_PageUp).toCombined()),
        button(NEXT, {276, 4, 14, 12}, ">", "Next week (Ctrl+Page Down)",
               QKeyCombination(Qt::ControlModifier, Qt::Key_PageDown).toCombined()),
        button(INSERT, {4, 20, 40, 14}, "&Insert", "Add a new booking"),
        button(BROWSE, {48, 20, 40, 14}, "&Browse", "Browse bookings for more detail"),
        button(CLOSE, {92, 20, 40, 14}, "&Close"),
        button(HELP, {136, 20, 40, 14}, "&Help"),
        prompt(PERIOD, {186, 23, 160, 10}, ""),
        prompt(NOTE, {4, bottom + 4, width - 8, 10}, daySubstitutedText(s.setup)),
    };
    for (ControlDesc& c : d.controls) {
        if (c.number == HELP) c.flags = ControlFlag::HelpButton;
        if (c.number == CLOSE) c.flags = ControlFlag::Cancel;
    }
    // A week has seven columns whatever the resource, so the headers can be part of the
    // description instead of being made again by each scan.
    for (int i = 1; i <= 7; ++i)
        d.controls.push_back(prompt(HEADER + i, rectOf(headerBox(g, i, g.y0 - g.H - 2)),
                                    dayHeader(i), ControlFlag::Bold));
    return d;
}

// Only the blocks are replaced here; the grid drawn at the start serves every week. The entry
// keeps the day the user gave, and the Monday is worked out from it afresh each time.
void scan(Window& w, State& s) {
    WaitCursor busy;
    w.destroy(FRAME, LAST_BLOCK);
    const int32_t monday = weekStart(s.date);
    w.setText(PERIOD, weekPeriod(monday));
    // Column 1 gets the Monday itself and column 7 the day six later, so the tips give the dates
    // that the fixed headers leave out.
    for (int i = 1; i <= 7; ++i)
        w.setTip(HEADER + i, rt::formatPicture("D4", monday + i - 1));
    std::vector<Block> week;
    int rc = 0;
    {
        // The reader lives only in this block, so it is gone before drawing starts.
        EngineScanFiles files;
        rc = readResourceWeek(files, rt::toAnsi(s.resource), monday, week);
    }
    s.blocks = drawBlocks(w, s.setup, week, FRAME, TEXT);
    if (rc) w.setText(NOTE, "The bookings could not be read (error " + QString::number(rc) + ").");
}

} // namespace

// Sets up in a fixed order: files in use, preferences read, grid placed, window made, grid drawn
// into it. After that each event changes the state and scans again, until the window closes and
// the files are released.
QCoro::Task<> SCANSINGLE() {
    for (FileBlock* f : kFiles)
        co_await useFile(*f);
    State s;
    s.setup = readScanSetup(kX0, 0);
    // The row height is known only once the preferences are read, so the top is set afterwards.
    // The headers are placed at y0 - H - 2, which makes 38 for any row height, just under the
    // buttons that end at 34.
    s.setup.grid.y0 = 40 + s.setup.grid.H;
    s.resource = s.setup.resource;
    s.date = rt::today();
    Window w(window(s));
    // Seven columns need eight lines, numbers 21 to 28. The last number is 0 because no labels are
    // drawn on the right and it is not used.
    drawGrid(w, s.setup, 7, {BACKGROUND, BACKGROUND, ROW_LINE, COLUMN_LINE, LABEL, 0}, false);
    if (!haveProcedure("UPDATEACT")) w.disable(INSERT);
    if (!haveProcedure("BROWSEBYDATE")) w.disable(BROWSE);
    while (auto e = co_await w.accept()) {
        switch (e.code) {
        case EventCode::OpenWindow:
            scan(w, s);
            w.select(RESOURCE_ENTRY);
            break;
        case EventCode::GainFocus:
            scan(w, s);
            break;
        case EventCode::Accepted:
            // Control 100001 is the first block and opens blocks[0]. Once the form returns the
            // week is read again, as the booking may have moved, and that replaces the table.
            if (e.control > FRAME && e.control <= FRAME + int(s.blocks.size())) {
                co_await changeBooking(s.blocks[static_cast<size_t>(e.control - FRAME - 1)]);
                scan(w, s);
                break;
            }
            switch (e.control) {
            case RESOURCE_ENTRY:
                // A code that is not on file leads to the resource list, which writes the chosen
                // code back into s.resource. Without a choice the typed code stays and the entry
                // is selected again.
                if (!rt::isBlank(rt::toAnsi(s.resource)) &&
                    !resourceExists(rt::toAnsi(s.resource))) {
                    if (co_await pickResource(s.resource))
                        w.display(RESOURCE_ENTRY);
                    else
                        w.select(RESOURCE_ENTRY);
                }
                scan(w, s);
                break;
            case RESOURCE_PICK:
                if (co_await pickResource(s.resource)) w.display(RESOURCE_ENTRY);
                scan(w, s);
                break;
            case WEEK_ENTRY:
                // A cleared date would give no week to show, so it falls back to today.
                if (s.date <= 0) s.date = rt::today();
                w.display(WEEK_ENTRY);
                scan(w, s);
                break;
            case WEEK_CAL:
                // Zero stands for no choice and leaves the week as it was.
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
                // Seven days either way keep the weekday, so a Wednesday in the entry becomes the
                // Wednesday of the next or previous week.
                s.date += e.control == NEXT ? 7 : -7;
                w.display(WEEK_ENTRY);
                scan(w, s);
                break;
            case INSERT:
                // The week is read again even when no booking was added.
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
    // Each file taken into use at the start is released once here, after the last event.
    for (FileBlock* f : kFiles)
        releaseFile(*f);
}

} // namespace vel
