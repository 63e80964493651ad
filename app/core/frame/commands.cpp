/*
 * Holds the frame's menus and toolbar as constant tables and hands them out as spans. Each entry
 * pairs its texts with an action, and the action decides whether the procedure name and stack size
 * are used. Procedures are given by name only, so a misspelt one still compiles.
 */
#include "core/frame/commands.h"

#include <array>

namespace vel {

namespace {

using A = FrameAction;
// Has no procedure, so the action must be tested before the name is used.
constexpr FrameCommand SEPARATOR{"", "", A::Separator, nullptr, 0};

// The array size must match the entries. Too many fail to compile, but too few leave empty ones at
// the end with null texts, which read as separators because that action is 0.
constexpr std::array<FrameCommand, 8> fileMenu{{
    {"P&rint Setup...", "Setup Printer", A::PrinterSetup, nullptr, 0},
    {"&User Preferences", "", A::Start, "USERPREF", 25000},
    {"&Export to dBase", "", A::Start, "DBASEEXPORT", 25000},
    {"&Rebuild File Keys", "", A::Start, "REBUILDKEYS", 25000},
    SEPARATOR,
    {"&Deinstall", "Remove Velmoran From System", A::Deinstall, nullptr, 0},
    SEPARATOR,
    {"E&xit", "Exit this application", A::Exit, nullptr, 0},
}};

// Only Start entries carry a stack size; the called ones have 0.
constexpr std::array<FrameCommand, 9> bookingsMenu{{
    {"&Add Booking", "", A::CallInsert, "UPDATEACT", 0},
    SEPARATOR,
    {"&Browse Bookings", "Browse Bookings by Date,Resource,Group or Client", A::Start,
     "BROWSEBYDATE", 50000},
    {"Browse by &Name", "Browse Bookings by Name of Booking", A::Call, "BROWSEBYNAME", 0},
    SEPARATOR,
    {"&Delete by Batch", "Delete Many Bookings at One Time", A::Start, "BATCHDELETE", 25000},
    SEPARATOR,
    {"&Routine Booking Names", "Change list of commonly used booking names", A::Start,
     "BROWSEROUTINE", 25000},
    {"Routine D&urations", "Change List of Common Booking Durations", A::Start, "BROWSEDURA",
     25000},
}};

constexpr std::array<FrameCommand, 3> resourcesMenu{{
    {"&Add a Resource", "Add a new Resource ", A::CallInsert, "UPDATERESOURCE", 0},
    {"&Browse Resources", "View or Change Resources ", A::Call, "BROWSERESOURCE", 0},
    {"&Group Lists", "View or Change Group lists", A::Start, "BROWSEGROUPS", 25000},
}};

constexpr std::array<FrameCommand, 2> clientsMenu{{
    {"&Add a Client", "Add a new client to system", A::CallInsert, "UPDATECLIENT", 0},
    {"&Browse Clients", "Browse and update Client Information", A::Start, "BROWSECLIENT", 25000},
}};

// SCANSINGLE and SCANFREE are called from here, so the frame waits for them, while the toolbar
// starts both as independent windows.
constexpr std::array<FrameCommand, 3> scanMenu{{
    {"Scan Single &Resource ", "Scan Bookings of One Resource (Week)", A::Call, "SCANSINGLE", 0},
    {"Scan &Group Bookings ", "Scan Bookings for a Group of Resources (Day) ", A::Start,
     "SCANGROUP", 50000},
    {"Scan Group &Availability",
     "Displays any time that All Resources in a Group are Available (Week)", A::Call, "SCANFREE",
     0},
}};

constexpr std::array<FrameCommand, 3> helpMenu{{
    {"&Contents", "View the contents of the help file", A::HelpContents, nullptr, 0},
    {"&Search for Help On...", "Search for help on a subject", A::HelpSearch, nullptr, 0},
    {"&How to Use Help", "How to use Windows Help", A::HelpHowTo, nullptr, 0},
}};

// Fills the command of a menu that has items, where it is not meant to run.
constexpr FrameCommand NONE{"", "", A::Separator, nullptr, 0};

// The order is that of the menu bar. Calendars has an empty item list, so its own command runs
// when it is chosen.
const std::array<FrameMenu, 7> menus{{
    {"&File", "", fileMenu, NONE},
    {"&Bookings", "", bookingsMenu, NONE},
    {"&Resources", "", resourcesMenu, NONE},
    {"&Clients", "", clientsMenu, NONE},
    {"&Scan", "Scan Bookings and Resource Availability", scanMenu, NONE},
    {"Ca&lendars",
     "Print Bookings for various periods, coverage and formats ",
     {},
     {"Ca&lendars", "Print Bookings for various periods, coverage and formats ", A::Start,
      "CALENDARMAIN", 25000}},
    {"&Help", "Windows Help", helpMenu, NONE},
}};

// Steps of 25 units in x begin a new group and steps of 14 stay within one: 52, 66 and 80 belong
// together, and 105 opens the next. The first button leaves RequestCode and ResponseCode as the
// form set them, unlike the menu's Add Booking, which clears them.
constexpr std::array<ToolButton, 8> toolbar{{
    {2, "ADDASS", "Add a new booking", {"", "Add a Booking", A::CallInsertKeep, "UPDATEACT", 0}},
    {27,
     "BRWSBOOK",
     "Browse bookings",
     {"", "View Bookings (by Date)", A::Start, "BROWSEBYDATE", 50000}},
    {52,
     "BRWSRES",
     "Scan Bookings of Group for a day",
     {"", "Scan Bookings of a Group for a day", A::Start, "SCANGROUP", 50000}},
    {66,
     "SCAN1RES",
     "Scan Bookings of a Resource for a week",
     {"", "Scan Bookings of a Resource for a week", A::Start, "SCANSINGLE", 50000}},
    {80,
     "SCANFREE",
     "Scan Free Time for Group",
     {"", "Scan Group Availability ", A::StartThenClearLookup, "SCANFREE", 50000}},
    {105,
     "CALDAY",
     "Print Today's Calendar for All",
     {"", "Print Full Calendar for Today (All Resources)", A::Start, "PrintTodayCalendar", 25000}},
    {119,
     "CALWEEK",
     "Print This Week's Calendar for All",
     {"", "Print Calendar for this Week", A::Start, "PrintWeekCalendar", 25000}},
    {144,
     "DELBATCH",
     "Delete old bookings by batch ",
     {"", "Delete all old Bookings(Before Today) ", A::Start, "BATCHDELETE", 25000}},
}};

} // namespace

// The span refers to a table that lives as long as the program, so callers may keep it.
std::span<const FrameMenu> frameMenus() {
    return menus;
}
std::span<const ToolButton> frameToolbar() {
    return toolbar;
}

} // namespace vel
