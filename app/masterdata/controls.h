// Short builders for the control tables of the master-data windows.
#pragma once

#include "runtime/window/window_desc.h"

namespace vel::masterdata {

// Builds control descriptions so that a window's table can be written as one call per control.
// Each builder starts from a default ControlDesc and fills in the fields for its kind, leaving the
// others at their defaults.
inline ControlDesc prompt(int n, Rect at, const char* text) {
    ControlDesc c;
    c.number = n, c.kind = ControlKind::Prompt, c.at = at, c.text = text;
    return c;
}

inline ControlDesc entry(int n, Rect at, const char* picture, Binding use, const char* status,
                         unsigned flags = 0) {
    ControlDesc c;
    c.number = n, c.kind = ControlKind::Entry, c.at = at, c.picture = picture;
    c.use = std::move(use), c.status = status, c.flags = flags;
    return c;
}

inline ControlDesc memo(int n, Rect at, Binding use, int maxLength, const char* status = "") {
    ControlDesc c;
    c.number = n, c.kind = ControlKind::Text, c.at = at, c.use = std::move(use);
    c.maxLength = maxLength, c.status = status, c.flags = ControlFlag::VScroll;
    return c;
}

inline ControlDesc button(int n, Rect at, const char* text, const char* tip = "",
                          unsigned flags = 0, int key = 0) {
    ControlDesc c;
    c.number = n, c.kind = ControlKind::Button, c.at = at, c.text = text, c.tip = tip;
    c.flags = flags, c.key = key;
    return c;
}

// Carries no text of its own; the form layouts name its number as their status line.
inline ControlDesc statusLine(int n, Rect at) {
    ControlDesc c;
    c.number = n, c.kind = ControlKind::String, c.at = at;
    return c;
}

// The scroll bar flag is added to the caller's flags, so passing ControlFlag::Multi does not lose
// it.
inline ControlDesc pageList(int n, Rect at, const char* format, const char* status,
                            unsigned flags = 0) {
    ControlDesc c;
    c.number = n, c.kind = ControlKind::PageList, c.at = at, c.format = format;
    c.status = status, c.flags = flags | ControlFlag::VScroll;
    return c;
}

// A memo's bytes as a text binding (the engine's buffer exists once the file is open).
inline Binding memoBinding(const TwlMemoDesc& m) {
    // The buffer is looked at when this call runs. A window description built while it is null
    // gets an unbound memo and must be built again to pick the buffer up.
    return m.buffer ? Binding::text(m.buffer, m.size) : Binding();
}

} // namespace vel::masterdata
