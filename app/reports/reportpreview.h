// REPORTPREVIEW: a finished report's pages on screen before anything is printed.
#pragma once

#include "runtime/report/page.h"
#include "runtime/window/window_desc.h"

#include <qcoro/qcorotask.h>
#include <vector>

namespace vel {

class Window;

enum class PreviewAnswer { Cancel, Print };

// Shows the pages (at least one) in "Print Preview", window-modal to the window of the
// report that calls it, and returns what the user chose. The answer goes to the report
// that awaits it, never through a global another window could change meanwhile;
// ResponseCode is still set as the other windows expect (2 on opening, 1 on Print).
// The pages belong to the caller, which awaits the preview.
QCoro::Task<PreviewAnswer> REPORTPREVIEW(const std::vector<report::PageModel>& pages);

namespace reports {

// Control numbers of the preview window.
enum PreviewControl : int {
    PV_CANCEL = 1,
    PV_PRINT = 2,
    PV_ZOOM = 3,
    PV_PREVIOUS = 4,
    PV_NEXT = 5,
    PV_JUMP = 6,
    PV_FACING = 7,
    PV_LEFT_FRAME = 8,
    PV_LEFT_IMAGE = 9,
    PV_LEFT_AREA = 10,
    PV_RIGHT_FRAME = 11,
    PV_RIGHT_IMAGE = 12,
    PV_RIGHT_AREA = 13,
    PV_SINGLE_FRAME = 14,
    PV_SINGLE_IMAGE = 15,
    PV_SINGLE_AREA = 16,
    PV_ZOOM_IMAGE = 17,
};
enum JumpControl : int { JUMP_PROMPT = 1, JUMP_PAGE = 2, JUMP_OK = 3, JUMP_CANCEL = 4 };

WindowDesc previewWindow();
WindowDesc jumpWindow();

// The page an image control of an open preview shows, 0 none (tests).
int previewPageShown(Window& preview, int imageControl);

} // namespace reports
} // namespace vel
