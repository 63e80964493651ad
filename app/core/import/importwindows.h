// The two windows of the engine's table import: IMPORT:PICKFILE$SELECTFILEWIN
// (which engine file, its owner password and options) and IMPORT:PICKITEM$PICKWIN
// (one of the file's tables), and their place in the engine's host table.
//
// The engine asks its host for these answers in the middle of a call, which
// cannot wait for a window without a nested event loop. So importFile() runs the
// engine's "IMPORTFILE" command and, whenever the engine asked a question that
// had no answer yet (the host callback then answers "cancelled"), shows the
// window for it, keeps the answer and sends the command again; the callbacks
// installed by installImportWindows() hand the kept answers to the engine.
#pragma once

#include "twl/tarnwell.h"

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>
#include <string>

namespace vel {

// Control numbers of IMPORT:PICKFILE$SELECTFILEWIN.
enum PickFileControl {
    FILE_PROMPT = 1,
    FILE_ENTRY,
    FILE_BROWSE,
    OWNER_PROMPT,
    OWNER_ENTRY,
    OPTIONS_PROMPT,
    OPTIONS_ENTRY,
    FILE_OK,
    FILE_CANCEL,
};

// Control numbers of IMPORT:PICKITEM$PICKWIN.
enum PickItemControl { ITEM_PROMPT = 1, ITEM_ENTRY, ITEM_LIST, ITEM_OK, ITEM_CANCEL };

// IMPORT:PICKFILE$SELECTFILEWIN. Fills desc.fileName, ownerPassword and
// options; 0, or 37 when cancelled or the file cannot be found. With flag 0x01
// it goes straight to the system's file-open dialog.
QCoro::Task<int> IMPORTPICKFILE(TwlImportDesc* desc);

// IMPORT:PICKITEM$PICKWIN: pick one of the items. Returns the chosen text
// (trailing blanks removed), or an empty text when cancelled.
QCoro::Task<QString> IMPORTPICKITEM(QString title, QString prompt, QStringList items);

// The system's file-open dialog for engine files: 0 with the chosen path in
// `path`, or 37 when cancelled.
QCoro::Task<int> pickEngineFile(QString title, QString filter, QString defaultExt, QString* path);

// Installs the host callbacks that answer the engine from the kept answers.
void installImportWindows();

// Imports the definition of a table into `fb` through "IMPORTFILE", showing the
// windows the engine's questions need. Returns the command's error code.
QCoro::Task<int> importFile(FileBlock& fb);

} // namespace vel
