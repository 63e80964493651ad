// control_desc.h: one row of a window's control table.
#pragma once

#include "runtime/window/binding.h"
#include "runtime/window/geometry.h"

#include <QColor>
#include <QString>

namespace vel {

enum class ControlKind {
    Prompt,    // static label; '&' marks the mnemonic that focuses the next control
    String,    // display-only text; shows its bound variable through its picture when bound
    Entry,     // one-line entry with picture (flags Required, Upper, ReadOnly, Password)
    Text,      // multi-line text (memo); maxLength characters
    Button,    // push button (flags Default, Cancel, Flat; icon); Accepted when pressed
    Check,     // check box: variable 1 / 0 (or value "on|off" texts)
    Option,    // option group: variable takes the chosen Radio's value
    Radio,     // radio button of the Option named by parent; value defaults to its text
    Spin,      // spin box: range low..high, step; picture formats the number
    DropList,  // drop-down list, items from `items` or setItems(); variable = item through picture
    DropCombo, // editable drop-down: entry with picture plus a list of suggestions
    List,      // list with FORMAT columns; the program gives all rows (setRows)
    PageList,  // page-loaded list: the program fills exactly rowsVisible() rows and sets the
               // thumb 0..100; its scroll gestures arrive as scroll events
    Sheet,     // tab sheet; its variable (if bound) holds the chosen tab number (1-based)
    Tab,       // one tab of the Sheet named by parent; controls whose parent is a tab
               // are shown only while that tab is chosen (positions stay window positions)
    Group,     // group box with caption (decoration)
    Box,       // filled or framed rectangle (fg = border, bg = fill)
    Line,      // line from (x, y) to (x + w, y + h); fg colour
    Region,    // invisible (or framed) area that raises Accepted when clicked
    Image,     // picture from `icon` or setImage(), scaled into the rectangle keeping its
               // proportions; with HScroll or VScroll shown at its own size, scrolled
    Progress,  // progress bar 0..100 (variable or setProgress)
    Menu,      // menu on the menu bar (parent 0) or a submenu (parent = menu)
    Item,      // menu item (parent = menu; parent 0 puts it on the menu bar itself)
    Separator, // menu separator (parent = menu)
    Toolbar,   // toolbar; Buttons whose parent is it sit on it (positions relative to it)
};

namespace ControlFlag {
enum : unsigned {
    Required = 1u << 0,   // entry: blank fails validateAll()
    Upper = 1u << 1,      // entry: typed letters become upper case
    ReadOnly = 1u << 2,   // entry / text: shown, not editable
    Default = 1u << 3,    // button: Enter anywhere in the window presses it
    Cancel = 1u << 4,     // button: Escape presses it
    Flat = 1u << 5,       // button: no frame until the pointer is over it
    Hidden = 1u << 6,     // starts hidden
    Disabled = 1u << 7,   // starts disabled
    Multi = 1u << 8,      // list: several rows can be marked (marked())
    Password = 1u << 9,   // entry: echo hidden
    Bold = 1u << 10,      // font weight bold
    Immediate = 1u << 11, // entry / spin: NewSelection while typing or stepping
    Skip = 1u << 12,      // not in the Tab order
    Checked = 1u << 13,   // menu item with a check mark
    Transparent = 1u << 14,
    HScroll = 1u << 15,    // list / text: horizontal scroll bar
    VScroll = 1u << 16,    // list / text: vertical scroll bar
    HelpButton = 1u << 17, // button: opens the help window at the window's keyword itself
    Center = 1u << 18,     // prompt / string: text centred in its rectangle
};
}

struct ControlDesc {
    int number = 0; // control number the procedure refers to; unique per window
    ControlKind kind = ControlKind::Prompt;
    Rect at{};                // dialog units, window coordinates (toolbar buttons: toolbar's)
    QString text{};           // caption, prompt, tab or menu text
    QString picture{};        // display picture ("@s30", "@D3B", "@T3", "@n5")
    Binding use{};            // bound variable (unbound: the control keeps its own value)
    int parent = 0;           // owning Option, Sheet tab, Menu or Toolbar
    unsigned flags = 0;       // ControlFlag bits
    QString tip{};            // tool tip
    QString status{};         // status-bar zone 1 text while focused or under the pointer
    QString help{};           // help keyword (else the window's)
    QString icon{};           // icon name (button, image, toolbar button)
    QString format{};         // List / PageList FORMAT; drop-downs: their list's column
    QString items{};          // DropList / DropCombo items, "a|b|c"
    int lines = 0;            // drop-down rows shown
    qint64 low = 0, high = 0; // Spin range
    qint64 step = 1;          // Spin step
    QString value{};          // Radio value; Check "on|off" texts for text variables
    QColor fg{}, bg{};        // text / border colour and fill (invalid: default)
    QString font{};           // empty: the window's font
    int fontSize = 0;
    int key = 0;       // key that presses this button or item (Qt key combination)
    int maxLength = 0; // Text: characters accepted (0: unlimited)
};

} // namespace vel
