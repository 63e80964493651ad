// Short builders for the control tables of the booking windows.
#pragma once

#include "runtime/window/window.h"
#include "runtime/window/window_desc.h"

#include <initializer_list>

namespace vel::bookings {

// Builds the descriptions from which the booking windows make their controls. This function fills
// the fields common to all kinds, and the builders after it add what their kind needs; a field
// that none of them sets keeps the default of ControlDesc. Only redisplay works on a live window
// instead of a description.
inline ControlDesc control(ControlKind kind, int n, Rect at, const char* text = "",
                           unsigned flags = 0) {
    ControlDesc c;
    c.number = n, c.kind = kind, c.at = at, c.text = text, c.flags = flags;
    return c;
}

// Takes no flags: a caller that wants bold or hidden text sets them on the result, as DELACT does.
inline ControlDesc prompt(int n, Rect at, const char* text) {
    return control(ControlKind::Prompt, n, at, text);
}

// Without a binding the text starts empty and is set later through setText, as with the status
// line of BATCHDELETE.
inline ControlDesc shown(int n, Rect at, Binding use = {}, const char* picture = "",
                         unsigned flags = 0) {
    ControlDesc c = control(ControlKind::String, n, at, "", flags);
    c.use = std::move(use), c.picture = picture;
    return c;
}

inline ControlDesc entry(int n, Rect at, const char* picture, Binding use, const char* status = "",
                         const char* tip = "", unsigned flags = 0) {
    ControlDesc c = control(ControlKind::Entry, n, at, "", flags);
    c.picture = picture, c.use = std::move(use), c.status = status, c.tip = tip;
    return c;
}

// `key` is a Qt key code and comes last, so a caller that gives one must write out the flags as
// well.
inline ControlDesc button(int n, Rect at, const char* text, const char* tip = "",
                          unsigned flags = 0, int key = 0) {
    ControlDesc c = control(ControlKind::Button, n, at, text, flags);
    c.tip = tip, c.key = key;
    return c;
}

inline ControlDesc group(int n, Rect at, const char* text, unsigned flags = 0) {
    return control(ControlKind::Group, n, at, text, flags);
}

inline ControlDesc dropCombo(int n, Rect at, const char* picture, Binding use, int lines,
                             const char* status = "", const char* format = "") {
    ControlDesc c = control(ControlKind::DropCombo, n, at);
    c.picture = picture, c.use = std::move(use), c.lines = lines, c.status = status;
    c.format = format;
    return c;
}

// Flags given here replace the vertical scroll bar of the default, so a caller who wants to keep
// it must name it again.
inline ControlDesc list(int n, Rect at, const char* format, const char* status = "",
                        unsigned flags = ControlFlag::VScroll) {
    ControlDesc c = control(ControlKind::List, n, at, "", flags);
    c.format = format, c.status = status;
    return c;
}

// Shows the variables of these controls again, but for the one with the focus:
// what the user is typing there is theirs until the field is completed.
inline void redisplay(Window& w, std::initializer_list<int> controls) {
    // Read once before the loop: with the focus on 2, the list 1, 2, 3 displays 1 and 3.
    const int focused = w.focused();
    for (int c : controls)
        if (c != focused) w.display(c);
}

} // namespace vel::bookings
