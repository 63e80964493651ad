#include "core/checkopen.h"

#include "core/messages/standardwarning.h"
#include "runtime/files.h"
#include "runtime/window/message.h"
#include "runtime/window/procedure.h"

namespace vel {

namespace {

// Another station holds the file (error 32): message 31, Retry or Cancel. A
// program that is closing down does not wait any longer.
QCoro::Task<bool> retryLocked(const std::string& name) {
    if (closingDown()) co_return false;
    const int b = co_await StandardWarning(31, name);
    co_return b == Button::Retry && !closingDown();
}

bool opened(int code) {
    return code == 0 || code == TWL_EISOPEN;
}

} // namespace

QCoro::Task<bool> CheckOpen(FileBlock& file) {
    const std::string name(file.name, file.nameLen);
    for (;;) {
        rt::Open(file, TWL_MODE_APP);
        int code = rt::errorCode();
        if (opened(code)) co_return true;
        if (code == TWL_ELOCKED) {
            if (!co_await retryLocked(name)) co_return false;
            continue;
        }

        if (code == TWL_ENOTFOUND) {
            // The engine creates the file exclusively and keeps a table that
            // another station created since the open above (52): this station
            // then opens that one like any other.
            rt::Create(file);
            code = rt::errorCode();
            if (code == TWL_ELOCKED) {
                if (!co_await retryLocked(name)) co_return false;
                continue; // from the open: the other station may have made it
            }
            if (!opened(code)) co_await StandardWarning(4, name); // stops
            for (;;) {
                rt::Open(file, TWL_MODE_APP);
                code = rt::errorCode();
                if (opened(code)) co_return true;
                if (code != TWL_ELOCKED) break;
                if (!co_await retryLocked(name)) co_return false;
            }
            co_await StandardWarning(5, name); // stops
        }
        if (code == TWL_EBADDEF) co_await StandardWarning(1, name); // stops

        if (code == TWL_EREBUILD) {
            co_await StandardWarning(2, name); // No stops with "Invalid Key!"
            for (;;) {
                rt::BuildAllKeys(file);
                code = rt::errorCode();
                if (code != TWL_ELOCKED) break;
                if (!co_await retryLocked(name)) co_return false;
            }
            if (code != 0) co_await StandardWarning(3, name); // stops
            for (;;) {
                rt::Open(file, TWL_MODE_APP);
                code = rt::errorCode();
                if (opened(code)) co_return true;
                if (code != TWL_ELOCKED) break;
                if (!co_await retryLocked(name)) co_return false;
            }
        }
        co_await StandardWarning(30, name);
        // A file under an owner password that does not read as an engine file was most
        // likely enciphered with another password: say so, for the user cannot tell.
        if (code == TWL_ENOTTWL && file.ownerPasswordLen > 0)
            haltProgram(QString::fromStdString(
                "Disk Error\n\n" + name +
                " is protected by the owner password: the owner password may be wrong. Every "
                "station that shares this folder must use the same one (--owner-password=TEXT or "
                "VELMORAN_OWNER_PASSWORD)."));
        haltProgram("Disk Error");
        co_return false;
    }
}

} // namespace vel
