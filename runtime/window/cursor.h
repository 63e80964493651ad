// cursor.h: the mouse cursor while working.
#pragma once

namespace vel {

namespace CursorCode {
enum : int { Normal = 0, Wait = 0x7F03 };
}

// setCursor(CursorCode::Wait) shows the wait cursor until setCursor(CursorCode::Normal).
void setCursor(int code);

// Scoped wait cursor; nests (the cursor returns when the last one goes).
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};
bool waitCursorShown();

} // namespace vel
