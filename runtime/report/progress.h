// progress.h: the small window a report run shows while it works, and printing with it.
//
//   Window w(progressWindow("DAYPORT$PROGRESSWINDOW"));
//   showProgress(w, 0, "0% Completed", "Generating Report");
//   ... on its timer: a slice of work, then showProgress(w, percent, ...)
//   PrintOutcome o = co_await printPages(w, pages);   // printing, with the same window
//
// The window ("Progress...", 142 x 59 dialog units) has a bar, a centred line of text
// above and below it and a Cancel button. A run works in slices on the window's timer,
// so that the bar moves and Cancel is handled between two slices.
#pragma once

#include "runtime/report/page.h"
#include "runtime/window/window.h"

#include <chrono>
#include <qcoro/qcorotask.h>
#include <vector>

namespace vel::report {

enum ProgressControl : int {
    PROGRESS_BAR = 1,
    PROGRESS_ABOVE = 2, // "42% Completed"
    PROGRESS_BELOW = 3, // "Generating Report"
    PROGRESS_CANCEL = 4,
};

// The description; `name` names the window ("DAYPEO$PROGRESSWINDOW").
WindowDesc progressWindow(const QString& name, const QString& help = {});

// Sets the bar and the two texts (an empty text leaves its line as it is).
void showProgress(Window& w, int percent, const QString& above, const QString& below = {});

// How long one slice of work may take before the run lets the window handle its events.
inline constexpr std::chrono::milliseconds kSlice{40};

enum class PrintOutcome {
    Printed,    // every page went to the printer or the file
    Cancelled,  // the user pressed Cancel (or closed the window) while it printed
    Failed,     // the printer or the file failed; the user was told
    NotPrinted, // no printer could be used and the user chose not to save a PDF file
    Closed,     // the program closed down
};

// Prints the pages through the program's printer set-up (printer_setup.h) in slices,
// showing "Printing Report" and the pages done in the progress window; Cancel there
// stops within a slice and nothing reaches the printer. When the set-up names no
// usable printer the user is told why and may name a PDF file instead; a job that
// fails is reported by a message naming the printer or file. The window stays open.
QCoro::Task<PrintOutcome> printPages(Window& progress, const std::vector<PageModel>& pages);

} // namespace vel::report
