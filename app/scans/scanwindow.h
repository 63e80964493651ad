// What the three scan windows share: their setting from the preferences, the
// control builders of their grids, and the windows they open (the booking form,
// the list of groups or resources, the look-up calendar, the browse by date),
// each with the request codes saved before and restored after.
#pragma once

#include "scans/geometry.h"
#include "scans/reads.h"
#include "scans/texts.h"

#include "runtime/window/window.h"

#include <QColor>
#include <QString>
#include <qcoro/qcorotask.h>

namespace vel::scans {

// What a scan takes from the preferences when its window opens.
struct ScanSetup {
    ScanDay day;
    Grid grid;
    ScanText text = ScanText::Client;
    QString resource;     // USP:RESOURCE, the resource SCANSINGLE shows first
    bool soundDay = true; // false: the stored day could not be used; the default is shown
};
// Reads the preferences record (USERPREF must be open), leaving the shared
// buffer as it was; the grid starts at (x0, y0).
ScanSetup readScanSetup(int x0, int y0);
// The status text that says the preferences' day was replaced, empty when it was not.
QString daySubstitutedText(const ScanSetup& s);

// Colours (0x00BBGGRR as the window descriptions keep them).
inline constexpr unsigned kOneBooking = 0x00FF0000;   // blue
inline constexpr unsigned kTwoBookings = 0x00FF00FF;  // magenta
inline constexpr unsigned kMoreBookings = 0x000000FF; // red
inline constexpr unsigned kBlockFrame = 0x00FF0000;   // blue
inline constexpr unsigned kBlockFill = 0x00FFE8DC;    // a light blue behind the block's text
inline constexpr unsigned kGridFill = 0x00FFFFFF;
inline constexpr unsigned kOutsideFill = 0x00F0F0F0; // the Before and After rows
inline constexpr unsigned kRowLine = 0x00E0E0E0;
inline constexpr unsigned kHourLine = 0x00C8C8C8;
inline constexpr unsigned kColumnLine = 0x00A0A0A0;
// The fill of a free-time cell holding `count` placements.
constexpr unsigned countColour(int count) {
    return count <= 1 ? kOneBooking : count == 2 ? kTwoBookings : kMoreBookings;
}

// ---- control builders ---------------------------------------------------------------
ControlDesc prompt(int n, Rect at, const QString& text, unsigned flags = 0);
ControlDesc entry(int n, Rect at, const char* picture, Binding use, const char* status = "");
ControlDesc button(int n, Rect at, const char* text, const char* tip = "", int key = 0);
ControlDesc filled(int n, Box at, unsigned fill, unsigned frame = 0xFFFFFFFF);
Rect rectOf(Box b);

// The grid's run-time background, lines and time labels (numbered from the
// bases given: row r gets base + r). `columns` columns; time labels left (and,
// with rightLabels, right) of the grid.
struct GridNumbers {
    int background, outside, rowLines, columnLines, leftLabels, rightLabels;
};
void drawGrid(Window& w, const ScanSetup& s, int columns, const GridNumbers& n, bool rightLabels);
inline constexpr int kLabelWidth = 56; // "Before 08:00" in the window font
// Beyond what a window holds: its scroll area's frame takes a few pixels, and a
// window described to the unit would scroll by them.
inline constexpr int kMargin = 6;

// The blocks of a scan: for each, a frame (a clickable area filled light blue,
// framed blue) numbered frameBase + k and its text numbered textBase + k, k
// from 1. Blocks of one column that overlap share it. Returns the block table:
// entry k - 1 is the booking date of block k.
std::vector<DateRow> drawBlocks(Window& w, const ScanSetup& s, const std::vector<Block>& blocks,
                                int frameBase, int textBase);
// The text of a control cut to its width with "..." when it does not fit.
void setFittedText(Window& w, int control, const QString& text);

// ---- the windows a scan opens ---------------------------------------------------------
// The booking form for the booking date, as a change (RequestCode 2 with
// DAT:ACTNUMBER, ACT:ACTNUMBER, DAT:DATE, DAT:TIME, DAT:ENDTIME set). False when
// there is no booking form.
QCoro::Task<bool> changeBooking(DateRow row);
// The booking form for a new booking (RequestCode 1).
QCoro::Task<bool> addBooking();
// The bookings by date.
QCoro::Task<bool> browseByDate();
// The group list (or resource list) to pick from, positioned at `code`; true
// and the chosen code in `code` when one was picked.
QCoro::Task<bool> pickGroup(QString& code);
QCoro::Task<bool> pickResource(QString& code);
// Whether the procedure of that name exists (for enabling its button).
bool haveProcedure(const char* name);

} // namespace vel::scans
