// The frame's menu bar and toolbar as data: every item with its text, status
// text and what it does. The frame builds its menus and buttons from these
// tables; procedures.h says which windows exist yet.
#pragma once

#include <span>

namespace vel {

enum class FrameAction {
    Separator,
    PrinterSetup,         // the printer set-up dialog
    Start,                // start the procedure as an independent window
    Call,                 // call the procedure; the frame waits for it
    CallInsert,           // RequestCode = 1, call, then clear RequestCode and ResponseCode
    CallInsertKeep,       // RequestCode = 1, call; the codes stay as the form left them
    StartThenClearLookup, // start, then clear LookupDate
    Deinstall,
    Exit,
    HelpContents,
    HelpSearch,
    HelpHowTo,
};

struct FrameCommand {
    const char* text;   // the menu item's text; unused by toolbar buttons
    const char* status; // status-bar zone 1 text while the pointer is on it
    FrameAction action;
    const char* procedure; // for Start and Call: the procedure's name
    int stack;             // for Start: the stack size asked for
};

struct FrameMenu {
    const char* text;
    const char* status;
    // A menu bar item without items runs `command` itself ("Ca&lendars").
    std::span<const FrameCommand> items;
    FrameCommand command;
};

struct ToolButton {
    int x;            // dialog units from the toolbar's left; wider gaps divide the groups
    const char* icon; // resource name, ":/icons/<icon>.svg"
    const char* tip;
    FrameCommand command;
};

std::span<const FrameMenu> frameMenus();
std::span<const ToolButton> frameToolbar();

} // namespace vel
