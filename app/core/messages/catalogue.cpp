/*
 * Holds the warnings as a constant table and builds the text to show for them. A number is looked
 * up in the table, then the entry's text is copied piece by piece with its slots replaced by the
 * caller's arguments. The error text that fills {T} is put together separately by buildErrorText
 * and arrives ready made in the arguments. Nothing here changes shared state or shows a window, so
 * the functions can be called in whatever order is needed.
 */
#include "core/messages/catalogue.h"

#include "runtime/text.h"

#include <array>

namespace vel {

namespace {

constexpr int OK = Button::Ok;
constexpr int YES_NO = Button::Yes | Button::No;
constexpr int OK_CANCEL = Button::Ok | Button::Cancel;
constexpr int RETRY_CANCEL = Button::Retry | Button::Cancel;
constexpr int YES_NO_CANCEL = Button::Yes | Button::No | Button::Cancel;
constexpr auto RET = AfterWarning::Returns;
constexpr auto STOP = AfterWarning::Stops;

// Message 15 when no error is set or the write met a record another station changed.
constexpr const char* changedByAnotherStation = "This record was changed by another station.";

// The size is written out and has to match the rows: one row too many does not compile, while one
// too few leaves a zeroed entry with null texts at the end. A row marked STOP or StopsOnNo carries
// a closing text, and the others have null there.
constexpr std::array<WarningEntry, 22> catalogue{{
    {1, "Invalid File", "Error: ({T}) accessing {A1}.  Press OK to end this application.",
     MessageIcon::Error, OK, OK, STOP, "Invalid File!"},
    {2, "Invalid Key", "{A1} key file is invalid.  Do you want to rebuild the key?",
     MessageIcon::Question, YES_NO, Button::Yes, AfterWarning::StopsOnNo, "Invalid Key!"},
    {3, "Key Rebuild Error",
     "Error: ({T}) repairing key for {A1}.  Press OK to end this application.", MessageIcon::Error,
     OK, OK, STOP, "Error Rebuilding Key!"},
    {4, "File Creation Error", "Error: ({T}) creating {A1}.  Press OK to end this application.",
     MessageIcon::Error, OK, OK, STOP, "File Creation Error!"},
    {5, "File Creation Error",
     "Error: ({T}) opening created file:{A1}.  Press OK to end this application.",
     MessageIcon::Error, OK, OK, STOP, "File Creation Error!"},
    {13, "Referential Integrity Delete Error",
     "This record is referenced from the file {A1}.  This record cannot be deleted while these "
     "references exist.",
     MessageIcon::Error, OK, OK, RET, nullptr},
    {14, "Record Insert Error",
     "An error was experienced during the update of record.  Error: {T}.", MessageIcon::Error, OK,
     OK, RET, nullptr},
    {15, "Update Operation Error",
     "An error ({T}) was experienced when attempting to update a record from the file.  "
     "Probable Cause: {A1}.",
     MessageIcon::Error, OK, OK, RET, nullptr},
    {16, "Record Update Error",
     "An error was experienced changing this record.  Do you want to try to save again?",
     MessageIcon::Error, YES_NO_CANCEL, Button::Cancel, RET, nullptr},
    {17, "Delete Operation Error",
     "An error ({T}) was experienced when attempting to delete a record from the file {A1}.",
     MessageIcon::Error, OK, OK, RET, nullptr},
    {18, "Record Update Error",
     "An error was experienced deleting this record.  Do you want to try to save again?",
     MessageIcon::Error, YES_NO_CANCEL, Button::Cancel, RET, nullptr},
    {19, "Invalid Request",
     "This procedure was called to insert a record, however inserts are not allowed for this "
     "procedure.  Press OK to return to the calling procedure",
     MessageIcon::Error, OK, OK, RET, nullptr},
    {21, "Invalid Request",
     "This procedure was called to delete a record, however deletions are not allowed for this "
     "procedure.  Press OK to return to the calling procedure",
     MessageIcon::Error, OK, OK, RET, nullptr},
    {24, "Duplicate Key Error", "Adding this record creates a duplicate entry for the key:{A1}",
     MessageIcon::Error, OK, OK, RET, nullptr},
    {30, "File Access Error", "File ({A1}) could not be opened.  Error: {T}.", MessageIcon::Error,
     OK, OK, RET, nullptr},
    // 30 when another station keeps the file locked: a wait, not a broken file.
    {31, "File Access Error", "File ({A1}) could not be opened.  Error: {T}.", MessageIcon::Error,
     RETRY_CANCEL, Button::Retry, RET, nullptr},
    {32, "Confirm Delete",
     "You've selected to delete the highlighted record.  Press OK to confirm deletion of this "
     "record.",
     MessageIcon::Question, OK_CANCEL, Button::Cancel, RET, nullptr},
    {33, "Update Cancelled", "Do you want to save the changes to this record?",
     MessageIcon::Question, YES_NO_CANCEL, Button::No, RET, nullptr},
    {34, "Transaction Framing Error",
     "Error: ({T}) attempting to frame the {a1} transaction on {A2}.  {A1} transaction "
     "cancelled.",
     MessageIcon::Error, OK, OK, RET, nullptr},
    {35, "Record Retrieval Error",
     "Error: ({T}) attempting to access a record from the {A1} file.  Returning to previous "
     "window.",
     MessageIcon::Error, OK, OK, RET, nullptr},
    {36, "View Open Error",
     "Error: ({T}) attempting to open the current VIEW. Filter and Range Limits ignored.",
     MessageIcon::Error, OK, OK, RET, nullptr},
    // A save or a change of a record that another station deleted meanwhile.
    {37, "Update Operation Error", "This record was deleted by another station.",
     MessageIcon::Error, OK, OK, RET, nullptr},
}};

} // namespace

// Only spaces at the end are cut, so a text of nothing but blanks becomes empty. The result is a
// view into the caller's characters and must not outlive them.
std::string_view clipped(std::string_view s) {
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

std::span<const WarningEntry> warningCatalogue() {
    return catalogue;
}

// A plain scan, since the numbers have gaps: 6 or 20, for example, gives null. The pointer refers
// to the constant table and stays valid for the whole run.
const WarningEntry* findWarning(int number) {
    for (const auto& e : catalogue)
        if (e.number == number) return &e;
    return nullptr;
}

// Fills the slots in one pass from left to right. Inserted arguments go straight to the output and
// are not scanned again, so a file name that happens to contain "{T}" is shown as it is. Each '{'
// in a table text needs its '}', and a slot name not handled below disappears from the result.
std::string warningText(const WarningEntry& entry, const WarningArgs& args) {
    if (entry.number == 15 && (args.lastError == 0 || args.lastError == 89))
        return changedByAnotherStation;
    std::string out;
    std::string_view t = entry.text;
    while (!t.empty()) {
        auto open = t.find('{');
        if (open == std::string_view::npos) {
            out += t;
            break;
        }
        out += t.substr(0, open);
        auto close = t.find('}', open);
        // In "Error: ({T}) creating {A1}." the first '{' is at 8 and its '}' at 10, so the slot is
        // the one character from 9, "T". The text left for the next round then starts at ")
        // creating".
        std::string_view slot = t.substr(open + 1, close - open - 1);
        if (slot == "T")
            out += args.errorText;
        else if (slot == "A1")
            out += clipped(args.a1);
        else if (slot == "a1")
            out += rt::lower(clipped(args.a1)); // Windows-1252 letter case
        else if (slot == "A2")
            out += clipped(args.a2);
        t.remove_prefix(close + 1);
    }
    return out;
}

// An unknown number is named in the result, so 99 gives "Message 99 is not defined."
std::string warningText(int number, const WarningArgs& args) {
    if (const WarningEntry* e = findWarning(number)) return warningText(*e, args);
    return "Message " + std::to_string(number) + " is not defined.";
}

// Code 90 takes both parts from the driver and leaves the numeric code out; other codes pair the
// runtime's text with the number, so "File Not Found  " and 2 give "File Not Found (2)".
std::string buildErrorText(int code, std::string_view runtimeText, std::string_view driverText,
                           std::string_view driverCode) {
    std::string out;
    if (code == 90) {
        out.append(clipped(driverText)).append(" (").append(clipped(driverCode)).append(")");
    } else {
        out.append(clipped(runtimeText)).append(" (").append(std::to_string(code)).append(")");
    }
    // The cut comes after the parts are joined, so with a very long text it is the code in
    // brackets that gets lost.
    if (out.size() > 150) out.resize(150);
    return out;
}

} // namespace vel
