// The rules every list and form window of the program shares, as plain
// functions: taking the request, answering the caller, which buttons and
// popup items are on, what a key or a double click does, and when a form
// must ask before it closes. The windows only wire these to controls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vel::lists {

// A window's own request and response, taken from the globals when it opens.
struct OwnCodes {
    int32_t request = 0;
    int32_t response = 2;
};

// Read RequestCode into the window's own request and clear both globals.
OwnCodes takeRequest();
// Hand the window's response to the caller (2 when it has none).
void giveResponse(const OwnCodes& own);

// What a list window offers.
struct ListFeatures {
    bool change = true;                        // has Change (and the item)
    bool del = true;                           // has Delete
    bool changeDeleteOffWhenSelecting = false; // resource and group lists
};

// Which list buttons are shown and enabled.
struct ListButtons {
    bool selectVisible = false;
    bool selectEnabled = false;
    bool insert = true;
    bool change = false;
    bool del = false;
};
ListButtons listButtons(const ListFeatures& f, int32_t request, bool empty);

// The popup menu: its items (texts with or without the "&") in order, an empty
// text being the separator, and whether each is greyed out.
struct PopupItem {
    std::string text;
    bool enabled = false;
};
std::vector<PopupItem> popupItems(const ListFeatures& f, int32_t request, bool empty,
                                  bool mnemonics);

enum class ListAction { None, Select, Insert, Change, Delete };

// A double click: Select when the list was opened to select, else Change.
ListAction doubleClickAction(const ListFeatures& f, int32_t request);
// The popup item at a 1-based index counting items but not the separator.
ListAction popupAction(const ListFeatures& f, int index);
// The resource lists take the letters I, S (and C, D where they have Change
// and Delete) typed without Shift, Ctrl or Alt as their buttons.
ListAction letterAction(const ListFeatures& f, char c, bool modifiers);

// Form windows: the status line for a request ("Record will be Added", ...).
struct FormTexts {
    std::string insert = "Record will be Added";
    std::string change = "Record will be Changed";
    std::string afterAddNew = "Record will be added";
};

// A form's own copy of the record it edits: the record image and its memos.
struct RecordCopy {
    std::vector<uint8_t> image;
    std::vector<std::string> memos;
    bool operator==(const RecordCopy&) const = default;
};

// Whether a close asked for by the user (Cancel, the close box, Escape) must
// ask message 33 first: for an insert or a change whose record or memos
// differ from the entry copy, whatever the response so far (after Add New
// the response is already 1, and the next record typed must not be lost).
bool mustAskBeforeClose(int32_t request, const RecordCopy& now, const RecordCopy& entry);

// Three-way merge after another station changed the record meanwhile:
// fields this form changed (byte ranges that differ from `base`) keep the
// form's values; everything else takes the record as stored now. `fields`
// lists each field as (offset, size); memos merge as whole texts.
struct FieldSpan {
    std::size_t offset;
    std::size_t size;
};
RecordCopy mergeChanges(const RecordCopy& base, const RecordCopy& mine, const RecordCopy& theirs,
                        const std::vector<FieldSpan>& fields);

// A text field taken from a record image, blank padding removed.
std::string_view fieldText(const std::vector<uint8_t>& image, FieldSpan f);

} // namespace vel::lists
