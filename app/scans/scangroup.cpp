// SCANGROUP: one group's day, a column per member resource, every booking
// date a block in the column of each member it books; a click on a block
// opens the booking. A group wider than the window scrolls to its last member.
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
using dict::ACTIVITY, dict::DATES, dict::GROUP, dict::GROUPRESOURCES, dict::RESACT, dict::USERPREF;

// Control numbers. The fixed controls keep the numbers the window has always
// had. Everything the scan makes depends on the group's size and the day's
// length and takes a range of its own: the grid's background 60-62, time
// labels 10001.. (left) and 20001.. (right), row lines 30001.., column lines
// 40001.., member headers 50001.. (above) and 60001.. (below), block frames
// 100001.., block texts 200001... The headers below the grid stand one row
// height apart from it whatever the row height.
enum : int {
    INSERT = 1,
    BROWSE = 2,
    CLOSE = 3,
    HELP = 4,
    GROUP_ENTRY = 5,
    GROUP_PICK = 6,
    DATE_ENTRY = 7,
    DATE_CAL = 8,
    GROUP_PROMPT = 9,
    DATE_PROMPT = 10,
    PREVIOUS = 51,
    NEXT = 52,
    DAY_TEXT = 53,
    NOTE = 54,
    // drawGrid adds 1 and 2 to this number for the two shaded rows, so 60 to 62 are taken. It is
    // also where scan starts destroying, so a fixed control has to stay below 60 or it would
    // vanish at the first scan.
    BACKGROUND = 60,
    LABEL = 10000,
    RIGHT_LABEL = 20000,
    ROW_LINE = 30000,
    COLUMN_LINE = 40000,
    HEADER = 50000,
    LOWER_HEADER = 60000,
    FRAME = 100000,
    TEXT = 200000,
    LAST = 299999,
};

// The left time labels start at 2 and are 56 wide, so they end at 58, four units short of the
// grid's left edge at 62.
constexpr int kX0 = 62, kMaxHeight = 480, kWidth = 460;

FileBlock* const kFiles[] = {&ACTIVITY, &DATES, &GROUP, &GROUPRESOURCES, &RESACT, &USERPREF};

// The two entry controls are bound to group and date by pointer, so this object has to stay in
// place for as long as the window lives. The block with control number FRAME + k is blocks[k - 1].
struct State {
    QString group;
    qint32 date = 0;
    ScanSetup setup;
    std::vector<DateRow> blocks;
};

// The height comes from the working day and the row height alone, because no member has been read
// yet; a later change of group leaves it as it is. It is measured from the lower header of column
// 2: the note starts 10 units below that, and 24 units plus the margin close the window.
WindowDesc window(State& s) {
    const Grid& g = s.setup.grid;
    const int height = lowerHeaderY(g, s.setup.day, 2) + 24 + kMargin;
    WindowDesc d;
    d.name = "SCANGROUP$WINDOW";
    d.title = "Scan Group Bookings";
    // A taller window is cut to 480 and gets 14 units more width for the scroll bar: a height of
    // 500 gives 474 by 480, a height of 400 gives 460 by 400.
    d.at = {-1, -1, kWidth + (height > kMaxHeight ? 14 : 0), std::min(height, kMaxHeight)};
    d.help = "~SCANGRPDIAL";
    d.flags = WindowFlag::Scrollable | WindowFlag::EnterIsTab;
    d.controls = {
        prompt(GROUP_PROMPT, {4, 6, 26, 10}, "&Group:"),
        entry(GROUP_ENTRY, {32, 4, 52, 12}, "@s10", Binding(&s.group), "Short Name"),
        button(GROUP_PICK, {86, 4, 14, 12}, "...", "Pick a group"),
        prompt(DATE_PROMPT, {106, 6, 22, 10}, "&Date:"),
        entry(DATE_ENTRY, {130, 4, 58, 12}, "@D3B", Binding(&s.date), "Day to scan"),
        button(DATE_CAL, {190, 4, 22, 12}, "Cal", "Pick the day from the calendar"),
        button(PREVIOUS, {216, 4, 14, 12}, "<", "Previous day (Ctrl+Page Up)",
               QKeyCombination(Qt::ControlModifier, Qt::Key_PageUp).toCombined()),
        button(NEXT, {232, 4, 14, 12}, ">", "Next day (Ctrl+Page Down)",
               QKeyCombination(Qt::ControlModifier, Qt::Key_PageDown).toCombined()),
        button(INSERT, {4, 20, 40, 14}, "&Insert", "Add a new booking"),
        button(BROWSE, {48, 20, 40, 14}, "&Browse", "Browse bookings for more detail"),
        button(CLOSE, {92, 20, 40, 14}, "&Close"),
        button(HELP, {136, 20, 40, 14}, "&Help"),
        prompt(DAY_TEXT, {186, 23, 160, 10}, ""),
        prompt(NOTE, {4, lowerHeaderY(g, s.setup.day, 2) + 10, kWidth - 8, 10},
               daySubstitutedText(s.setup)),
    };
    // button() leaves the flags unset, so plain assignment loses nothing here.
    for (ControlDesc& c : d.controls) {
        if (c.number == HELP) c.flags = ControlFlag::HelpButton;
        if (c.number == CLOSE) c.flags = ControlFlag::Cancel;
    }
    return d;
}

ControlDesc header(int n, Rect at, const QString& code) {
    ControlDesc c;
    c.number = n, c.kind = ControlKind::String, c.at = at, c.text = code;
    c.font = "MS Sans Serif", c.fontSize = 8, c.tip = code, c.flags = ControlFlag::Bold;
    return c;
}

// Rebuilds everything that depends on the group or the day, from the background to the block
// texts, since the number of columns can change with each group. It runs without suspending, so no
// click is handled between the old blocks going and s.blocks being replaced.
void scan(Window& w, State& s) {
    WaitCursor busy;
    w.destroy(BACKGROUND, LAST);
    w.setText(DAY_TEXT,
              rt::dayName(rt::weekdayOf(s.date)) + ", " + rt::formatPicture("D4", s.date));
    std::vector<std::string> members;
    std::vector<Block> day;
    int rc = 0;
    {
        EngineScanFiles files;
        // A blank group reads nothing and leaves zero columns; drawGrid then still draws a
        // background one column wide.
        if (!rt::isBlank(rt::toAnsi(s.group)))
            rc = readGroupDay(files, rt::toAnsi(s.group), s.date, members, day);
    }
    const int columns = static_cast<int>(members.size());
    const Grid& g = s.setup.grid;
    drawGrid(w, s.setup, columns,
             {BACKGROUND, BACKGROUND, ROW_LINE, COLUMN_LINE, LABEL, RIGHT_LABEL}, true);
    for (int c = 1; c <= columns; ++c) {
        const QString code = rt::fromAnsi(members[static_cast<size_t>(c - 1)]);
        // A header is almost two columns wide, 78 units for a column of 40, so that a code has
        // room. Neighbours would overlap on one line, which is why the height is asked for per
        // column.
        const int x = columnX(g, c) - 1, width = 2 * g.S - 2;
        w.create(header(HEADER + c, {x, topHeaderY(g, c), width, 8}, code));
        w.create(header(LOWER_HEADER + c, {x, lowerHeaderY(g, s.setup.day, c), width, 8}, code));
    }
    s.blocks = drawBlocks(w, s.setup, day, FRAME, TEXT);
    // The error is tested first because a failed read can also leave the member list empty, and
    // that must not be reported as a group without members. The last branch wipes a message left
    // by an earlier scan.
    if (rc)
        w.setText(NOTE, "The bookings could not be read (error " + QString::number(rc) + ").");
    else if (columns == 0 && !rt::isBlank(rt::toAnsi(s.group)))
        w.setText(NOTE, "The group " + s.group + " has no members.");
    else
        w.setText(NOTE, daySubstitutedText(s.setup));
}

} // namespace

// The files are taken into use before the setup is read, because readScanSetup needs USERPREF
// open. The setup is read once, so changed preferences show only when the window is opened again.
QCoro::Task<> SCANGROUP() {
    for (FileBlock* f : kFiles)
        co_await useFile(*f);
    State s;
    s.setup = readScanSetup(kX0, 60);
    s.date = rt::today();
    // The window is declared after the state and so is destroyed before it, which keeps the bound
    // entries valid to the end.
    Window w(window(s));
    if (!haveProcedure("UPDATEACT")) w.disable(INSERT);
    if (!haveProcedure("BROWSEBYDATE")) w.disable(BROWSE);
    while (auto e = co_await w.accept()) {
        switch (e.code) {
        case EventCode::OpenWindow:
            scan(w, s);
            w.select(GROUP_ENTRY);
            break;
        // Bookings may have changed while another window was in front, so the day is read again.
        case EventCode::GainFocus:
            scan(w, s);
            break;
        case EventCode::Accepted:
            // Only frames count as blocks, not their texts: control 100003 opens blocks[2]. The
            // range is checked against the current table, and the break leaves the outer switch so
            // that the number is not looked up again below.
            if (e.control > FRAME && e.control <= FRAME + int(s.blocks.size())) {
                co_await changeBooking(s.blocks[static_cast<size_t>(e.control - FRAME - 1)]);
                scan(w, s);
                break;
            }
            switch (e.control) {
            case GROUP_ENTRY:
                // An unknown code opens the group list. When nothing is picked, the typed code
                // stays and the cursor goes back to it; a blank code is accepted without a list.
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
            case DATE_ENTRY:
                // An emptied entry gives no usable day, so today takes its place and is shown.
                if (s.date <= 0) s.date = rt::today();
                w.display(DATE_ENTRY);
                scan(w, s);
                break;
            case DATE_CAL:
                // Zero means that no day was picked; the old date is then kept.
                if (const int32_t chosen = co_await pickDate()) {
                    s.date = chosen;
                    w.display(DATE_ENTRY);
                } else {
                    w.select(DATE_ENTRY);
                }
                scan(w, s);
                break;
            case PREVIOUS:
            case NEXT:
                s.date += e.control == NEXT ? 1 : -1;
                w.display(DATE_ENTRY);
                scan(w, s);
                break;
            case INSERT:
                // The result is not looked at: the day is read again whether or not the form added
                // a booking.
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
