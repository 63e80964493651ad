/*
 * Lets an engine import ask the user for a file or an item, although the engine's hooks are plain
 * functions that cannot wait for a window. importFile() sends IMPORTFILE; a hook that has no
 * answer yet records the question in the shared `pending` and returns TWL_ENOTOPEN, which hands
 * control back. importFile() then shows the matching window, stores the answer and sends again,
 * and now the hook replies from the stored answer. installImportWindows() must have run before,
 * because the questions arrive only through those hooks.
 */
#include "core/import/importwindows.h"

#include "runtime/files.h"
#include "runtime/text.h"
#include "runtime/window/file_dialog.h"
#include "runtime/window/window.h"

#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <optional>

namespace vel {

namespace {

// ---- IMPORT:PICKFILE$SELECTFILEWIN ---------------------------------------------------------

ControlDesc control(int number, ControlKind kind, Rect at, QString text, unsigned flags = 0) {
    ControlDesc c;
    c.number = number;
    c.kind = kind;
    c.at = at;
    c.text = std::move(text);
    c.flags = flags;
    return c;
}

// Builds both optional rows whatever the flags say; IMPORTPICKFILE hides the unwanted ones
// afterwards, so both functions must test the same bits. Without 0x02 the options row moves from y
// 44 to the owner row's 24.
WindowDesc pickFileWindow(uint8_t flags) {
    WindowDesc d;
    d.name = "IMPORT:PICKFILE$SELECTFILEWIN";
    d.title = "Import File";
    d.at = {-1, -1, 222, 63};
    d.flags = WindowFlag::Centered;
    int ownerY = 24, optionsY = 44;
    if (!(flags & 0x02)) optionsY = ownerY; // rows below a hidden row move up
    auto entry = [](int number, Rect at, int length, unsigned flags) {
        ControlDesc c = control(number, ControlKind::Entry, at, {}, flags);
        c.picture = "@s" + QString::number(length);
        return c;
    };
    d.controls = {
        control(FILE_PROMPT, ControlKind::Prompt, {4, 8, 42, 10}, "File&name :"),
        entry(FILE_ENTRY, {48, 7, 103, 12}, 80, 0),
        control(FILE_BROWSE, ControlKind::Button, {153, 6, 12, 14}, "..."),
        control(OWNER_PROMPT, ControlKind::Prompt, {4, ownerY + 1, 42, 10}, "O&wner :"),
        // An owner password is a secret: typed without echo.
        entry(OWNER_ENTRY, {48, ownerY, 103, 12}, 80, ControlFlag::Password),
        control(OPTIONS_PROMPT, ControlKind::Prompt, {4, optionsY + 1, 42, 10}, "O&ptions :"),
        entry(OPTIONS_ENTRY, {48, optionsY, 118, 12}, 255, 0),
        control(FILE_OK, ControlKind::Button, {172, 23, 45, 14}, "&OK", ControlFlag::Default),
        control(FILE_CANCEL, ControlKind::Button, {172, 43, 45, 14}, "&Cancel",
                ControlFlag::Cancel),
    };
    return d;
}

// The name as the engine will resolve it: the default extension when it has none.
bool engineFileExists(const QString& name, const QString& defaultExt) {
    QString path = name.trimmed();
    if (path.isEmpty()) return false;
    // Only the part before \! names a file on disk. The cut comes before the extension test, so
    // "stock\!jan" with "TWL" is looked up as "stock.TWL".
    int sep = path.indexOf("\\!");
    if (sep >= 0) path.truncate(sep);
    if (QFileInfo(path).suffix().isEmpty() && !defaultExt.isEmpty()) path += "." + defaultExt;
    return QFileInfo(path).isFile();
}

// The limit counts ANSI bytes after conversion and leaves one for the terminator: a 10-byte buffer
// takes at most 9. The size must be at least 1, since size - 1 would wrap around at 0.
void copyOut(char* out, size_t size, const QString& text) {
    std::string bytes = rt::toAnsi(text);
    size_t n = std::min(bytes.size(), size - 1);
    std::memcpy(out, bytes.data(), n);
    out[n] = '\0';
}

// "Tarnwell Files (*.twl)|*.TWL|All Files (*.*)|*.*" as Qt's file-dialog filters:
// each pair becomes "Description (patterns)", matching either letter case.
QStringList dialogFilters(const QString& filter) {
    QStringList parts = filter.split('|');
    QStringList out;
    // Stepping by pairs drops a last description that has no patterns after it.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        int paren = description.indexOf('(');
        if (paren > 0) description = description.left(paren).trimmed();
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
            // As a Qt wildcard "*.*" can leave out names without a dot, so it becomes "*".
            QString pattern = p.trimmed() == "*.*" ? QStringLiteral("*") : p.trimmed();
            for (const QString& v : {pattern, pattern.toLower(), pattern.toUpper()})
                if (!patterns.contains(v)) patterns << v;
        }
        out << description + " (" + patterns.join(' ') + ")";
    }
    // Reached when the text held no complete pair; the dialog still gets a usable filter.
    if (out.isEmpty()) out << "All Files (*)";
    return out;
}

// ---- IMPORT:PICKITEM$PICKWIN ---------------------------------------------------------------

WindowDesc pickItemWindow(const QString& title, const QString& prompt) {
    WindowDesc d;
    d.name = "IMPORT:PICKITEM$PICKWIN";
    d.title = title;
    d.at = {56, 14, 144, 101};
    ControlDesc entry = control(ITEM_ENTRY, ControlKind::Entry, {4, 12, 88, 12}, {});
    entry.picture = "@s20";
    ControlDesc list =
        control(ITEM_LIST, ControlKind::List, {4, 28, 88, 68}, {}, ControlFlag::VScroll);
    list.format = "80L@s255@";
    d.controls = {
        control(ITEM_PROMPT, ControlKind::Prompt, {4, 0, 88, 10}, prompt),
        entry,
        list,
        control(ITEM_OK, ControlKind::Button, {96, 12, 44, 12}, "&OK", ControlFlag::Default),
        control(ITEM_CANCEL, ControlKind::Button, {96, 28, 44, 12}, "&Cancel", ControlFlag::Cancel),
    };
    return d;
}

// ---- answers kept for the engine's questions -------------------------------------------------

struct FileAnswer {
    // 0 means desc holds the user's input; another value is handed to the engine as it is.
    int code = 0;
    TwlImportDesc desc{};
};
// The asked flags belong to one send and are cleared before the next; the answers last until the
// import ends. An unset optional means the user has not answered yet, which is different from an
// answer that cancels.
struct PendingQuestions {
    bool active = false;                  // importFile() is running
    std::optional<FileAnswer> fileAnswer; // the answer to the file question
    bool fileAsked = false;               // asked without an answer yet
    TwlImportDesc fileQuestion{};
    std::optional<std::string> itemAnswer; // empty text: cancelled
    bool itemAsked = false;
    // Held as strings because the window opens only after the hook, and the pointers it was given,
    // are done with.
    std::string itemTitle, itemPrompt, itemList;
};
// Shared by the hooks and importFile(), which resets it at both ends, so one import must finish
// before another starts.
PendingQuestions pending;

int answerPickFile(TwlImportDesc& desc) {
    if (!pending.active) return TWL_ENOTOPEN; // nobody can show a window now: as if cancelled
    if (!pending.fileAnswer) {
        pending.fileAsked = true;
        pending.fileQuestion = desc;
        return TWL_ENOTOPEN;
    }
    // Only the three texts the user can edit are copied back; the other fields of the engine's
    // descriptor stay as they were.
    if (pending.fileAnswer->code == 0) {
        std::memcpy(desc.fileName, pending.fileAnswer->desc.fileName, sizeof desc.fileName);
        std::memcpy(desc.ownerPassword, pending.fileAnswer->desc.ownerPassword,
                    sizeof desc.ownerPassword);
        std::memcpy(desc.options, pending.fileAnswer->desc.options, sizeof desc.options);
    }
    return pending.fileAnswer->code;
}

int answerPickItem(const char* title, const char* prompt, const char* items, std::string& out) {
    if (!pending.active) return TWL_ENOTOPEN;
    if (!pending.itemAnswer) {
        pending.itemAsked = true;
        pending.itemTitle = title ? title : "";
        pending.itemPrompt = prompt ? prompt : "";
        pending.itemList = items ? items : "";
        return TWL_ENOTOPEN;
    }
    if (pending.itemAnswer->empty()) return TWL_ENOTOPEN;
    out = *pending.itemAnswer;
    return 0;
}

} // namespace

// Writes *path only when it returns 0. A cancelled dialog and a name that matches no file both
// give TWL_ENOTOPEN.
QCoro::Task<int> pickEngineFile(QString title, QString filter, QString defaultExt, QString* path) {
    const QString filters =
        dialogFilters(filter.isEmpty() ? "All Files (*.*)|*.*" : filter).join(";;");
    QString chosen = co_await chooseFile(title, filters);
    if (chosen.isEmpty()) co_return TWL_ENOTOPEN;
    // The file must exist: a name typed without its extension gets the default one.
    if (!QFileInfo(chosen).isFile() && QFileInfo(chosen).suffix().isEmpty() &&
        !defaultExt.isEmpty())
        chosen += "." + defaultExt;
    if (!QFileInfo(chosen).isFile()) co_return TWL_ENOTOPEN;
    *path = chosen;
    co_return 0;
}

// Flag 0x01 skips the window and goes straight to the file dialog, filling in just the file name.
// Otherwise file, owner and options are written together on a successful OK, and desc is left
// untouched in the other cases. The caller must keep desc alive until the task ends.
QCoro::Task<int> IMPORTPICKFILE(TwlImportDesc* desc) {
    const QString filter = desc->filter && *desc->filter
                               ? QString::fromLatin1(desc->filter)
                               : QStringLiteral("Tarnwell Files (*.twl)|*.TWL|All Files (*.*)|*.*");
    const QString ext = desc->defaultExt ? QString::fromLatin1(desc->defaultExt) : "TWL";
    if (desc->flags & 0x01) {
        QString path;
        int rc = co_await pickEngineFile("Open Tarnwell File", filter, ext, &path);
        if (rc == 0) copyOut(desc->fileName, sizeof desc->fileName, path);
        co_return rc;
    }

    Window w(pickFileWindow(desc->flags));
    if (desc->title && *desc->title) w.setTitle(QString::fromLatin1(desc->title));
    if (!(desc->flags & 0x02)) w.hide(OWNER_PROMPT, OWNER_ENTRY);
    if (!(desc->flags & 0x04)) w.hide(OPTIONS_PROMPT, OPTIONS_ENTRY);
    w.setText(FILE_ENTRY, rt::fromAnsi(desc->fileName));
    w.setText(OWNER_ENTRY, rt::fromAnsi(desc->ownerPassword));
    w.setText(OPTIONS_ENTRY, rt::fromAnsi(desc->options));
    // Stays the result unless OK finds an existing file, so Cancel, the close box and OK on a
    // missing file look the same to the caller.
    int result = TWL_ENOTOPEN;
    while (auto e = co_await w.accept()) {
        if (e.code != EventCode::Accepted) continue;
        if (e.control == FILE_BROWSE) {
            QString path;
            int rc = co_await pickEngineFile("Open Tarnwell File", filter, ext, &path);
            // A cancelled browse keeps the name already typed.
            if (rc == 0) w.setText(FILE_ENTRY, path);
            w.select(FILE_ENTRY);
        } else if (e.control == FILE_OK) {
            QString name = w.text(FILE_ENTRY).trimmed();
            if (engineFileExists(name, ext)) {
                // Stored as typed: the default extension was added for the existence check only.
                copyOut(desc->fileName, sizeof desc->fileName, name);
                QString owner = w.text(OWNER_ENTRY);
                // An owner password of blanks only is no password.
                copyOut(desc->ownerPassword, sizeof desc->ownerPassword,
                        owner.trimmed().isEmpty() ? QString() : owner);
                copyOut(desc->options, sizeof desc->options, w.text(OPTIONS_ENTRY).trimmed());
                result = 0;
            }
            w.close();
        } else if (e.control == FILE_CANCEL) {
            w.close();
        }
    }
    co_return result;
}

// Returns the entry's text, not the list's row, so a typed text that matches no item is accepted
// too. An empty result means cancelled.
QCoro::Task<QString> IMPORTPICKITEM(QString title, QString prompt, QStringList items) {
    Window w(pickItemWindow(title, prompt));
    std::vector<Row> rows;
    for (const QString& item : items)
        rows.push_back(Row{Cell(item)});
    w.setRows(ITEM_LIST, std::move(rows));
    if (!items.isEmpty()) {
        w.selectRow(ITEM_LIST, 1);
        w.setText(ITEM_ENTRY, items.first());
    }
    w.alert(ITEM_LIST, MouseLeft2);
    w.select(ITEM_LIST);
    QString result;
    while (auto e = co_await w.accept()) {
        if (e.code == EventCode::NewSelection && e.control == ITEM_LIST) {
            int row = w.choice(ITEM_LIST);
            if (row > 0) w.setText(ITEM_ENTRY, w.cell(ITEM_LIST, row, 1));
        } else if (e.code == EventCode::AlertKey && e.key == MouseLeft2) {
            int row = w.choice(ITEM_LIST);
            // OK reads the entry alone, so the chosen row has to be there before the posted OK
            // arrives.
            if (row > 0) w.setText(ITEM_ENTRY, w.cell(ITEM_LIST, row, 1));
            w.post(EventCode::Accepted, ITEM_OK);
        } else if (e.code == EventCode::Accepted && e.control == ITEM_OK) {
            result = w.text(ITEM_ENTRY);
            // An entry of blanks only ends up empty here and so counts as cancelled.
            while (result.endsWith(' '))
                result.chop(1);
            w.close();
        } else if (e.code == EventCode::Accepted && e.control == ITEM_CANCEL) {
            result.clear();
            w.close();
        }
    }
    co_return result;
}

// Outside importFile() the installed hooks answer as if cancelled, because pending.active is false
// then.
void installImportWindows() {
    rt::engineHooks().pickFile = answerPickFile;
    rt::engineHooks().pickItem = answerPickItem;
}

// Repeats the send until it passes without a new question. With both questions it takes three: the
// first stops at the file, the second gets the file and stops at the item, the third gets both
// answers and runs through. The result is the last send's error code, or the cancel code.
QCoro::Task<int> importFile(FileBlock& fb) {
    pending = PendingQuestions{};
    pending.active = true;
    int rc = 0;
    for (;;) {
        // A flag left over from the previous pass would open its window again although the answer
        // is already stored.
        pending.fileAsked = pending.itemAsked = false;
        rt::Send(fb, "IMPORTFILE");
        // Counts only when no question was asked; a send stopped by a question is repeated and its
        // code overwritten.
        rc = rt::errorCode();
        if (pending.fileAsked) {
            FileAnswer answer;
            answer.desc = pending.fileQuestion;
            answer.code = co_await IMPORTPICKFILE(&answer.desc);
            pending.fileAnswer = answer;
            // A cancelled file ends the import here, without another send.
            if (answer.code != 0) {
                rc = answer.code;
                break;
            }
            continue;
        }
        if (pending.itemAsked) {
            // Items come separated by '|', and empty ones are dropped: "A||B" gives A and B.
            QStringList items = rt::fromAnsi(pending.itemList).split('|', Qt::SkipEmptyParts);
            QString chosen = co_await IMPORTPICKITEM(rt::fromAnsi(pending.itemTitle),
                                                     rt::fromAnsi(pending.itemPrompt), items);
            pending.itemAnswer = rt::toAnsi(chosen);
            if (chosen.isEmpty()) {
                rc = TWL_ENOTOPEN;
                break;
            }
            continue;
        }
        break;
    }
    // Forgets the answers, so the next import asks afresh, and turns the hooks inactive again.
    // Both cancel paths leave the loop by break to get here.
    pending = PendingQuestions{};
    co_return rc;
}

} // namespace vel
