// The list window every browse of the program shares: a page of one file's
// records in one key's order, scrolled, searched and acted on by its buttons,
// keys and popup menu. A browse procedure describes itself in a BrowseLayout
// and runs runBrowse(); forms are called with RequestCode 1, 2 or 3.
#pragma once

#include "core/lists/rules.h"
#include "runtime/browse/fileview.h"
#include "runtime/browse/page.h"
#include "runtime/window/event.h"
#include "runtime/window/list_rows.h"
#include "runtime/window/procedure.h"
#include "runtime/window/window_desc.h"

#include <string>
#include <vector>

namespace vel::lists {

struct BrowseLayout {
    WindowDesc (*window)() = nullptr;
    FileBlock* file = nullptr;
    TwlKeyDesc* key = nullptr;
    browse::KeyField keyField;                       // the key's first text field
    std::vector<std::string> (*columns)() = nullptr; // row texts from the record buffer
    std::string filter;
    browse::ThumbMode thumb = browse::ThumbMode::Ends;
    bool thumbUpper = false;
    bool incrementalSearch = false; // resource lists: a search text, not one letter
    bool letterButtons = false;     // I, C, D, S act as buttons
    bool multiSelect = false;       // rows are marked; Select fills ResourceSelection
    bool popupMnemonics = true;
    ListFeatures features;
    Procedure form = nullptr; // UPDATECLIENT for BROWSECLIENT
    // Control numbers.
    int list = 0, selectButton = 0, insertButton = 0, changeButton = 0, deleteButton = 0,
        closeButton = 0, helpButton = 0;
};

QCoro::Task<> runBrowse(const BrowseLayout* layout);

// The character a key alerted on a list stands for (0 when none).
char keyCharacter(int key);
// The character an AlertKey of a list stands for, in the files' character set (Windows-1252):
// the typed text when the event carries it (accented letters included), else keyCharacter.
// 0 when none, or when the character has no byte in that set.
char typedCharacter(const Event& e);

// Rows for a list control from a page.
std::vector<Row> pageRows(const browse::Page& page);

} // namespace vel::lists
