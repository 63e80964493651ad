// The form window every update form of the program shares: it edits its own
// copy of one record (never the shared buffer, which other windows read
// into), saves it through the integrity routines, asks before it drops a
// change, and deletes with confirmation without showing itself.
#pragma once

#include "core/lists/rules.h"
#include "core/ri/ri.h"
#include "runtime/window/window.h"

#include <memory>
#include <string>
#include <vector>

namespace vel::lists {

struct FormLayout;

// What a form's own hooks see.
struct FormState {
    const FormLayout& layout;
    Window* w = nullptr;
    OwnCodes own;
    ri::EditedRecord rec;
    RecordCopy entry; // the record as the form opened (or after Add New)
    bool addedNew = false;
    // A form's own state, made by its hooks (a list inside the form, say);
    // it goes when the form has closed.
    std::shared_ptr<void> extra;
};

struct FormLayout {
    WindowDesc (*window)() = nullptr;
    FileBlock* file = nullptr;
    std::vector<FileBlock*> alsoUses; // other files the form opens
    FormTexts texts;
    std::string keyDescription; // message 24: "Client Alpha"
    int firstField = 0;         // where the focus goes back to
    int statusLine = 0;         // the String control that shows the status text
    int okButton = 0, cancelButton = 0, addNewButton = 0, helpButton = 0;
    // Optional hooks. onOpen: after the record is taken (insert: set defaults).
    void (*onOpen)(FormState&) = nullptr;
    // onEvent: the form's own controls; true when it handled the event.
    QCoro::Task<bool> (*onEvent)(FormState&, const Event&) = nullptr;
    // beforeSave: false keeps the form open (the hook has said why).
    QCoro::Task<bool> (*beforeSave)(FormState&) = nullptr;
    // afterSave: the integrity routine's result of a completed save or delete.
    QCoro::Task<> (*afterSave)(FormState&, const ri::RiResult&) = nullptr;
};

QCoro::Task<> runForm(const FormLayout* layout);

} // namespace vel::lists
