#include "core/checkopen.h"

#include "core/messages/standardwarning.h"
#include "runtime/files.h"
#include "runtime/window/procedure.h"

namespace vel {

QCoro::Task<> CheckOpen(FileBlock& file) {
    const std::string name(file.name, file.nameLen);
    rt::Open(file, TWL_MODE_APP);
    int code = rt::errorCode();
    if (code == 0 || code == TWL_EISOPEN) co_return;

    if (code == TWL_ENOTFOUND) {
        rt::Create(file);
        // 52: another station created the table meanwhile and has it open;
        // its table is kept, and this station opens it like any other.
        if (rt::errorCode() != 0 && rt::errorCode() != TWL_EISOPEN)
            co_await StandardWarning(4, name); // stops
        rt::Open(file, TWL_MODE_APP);
        if (rt::errorCode() != 0) co_await StandardWarning(5, name); // stops
        co_return;
    }
    if (code == TWL_EBADDEF) co_await StandardWarning(1, name); // stops

    if (code == TWL_EREBUILD) {
        co_await StandardWarning(2, name); // No stops with "Invalid Key!"
        rt::BuildAllKeys(file);
        if (rt::errorCode() != 0) co_await StandardWarning(3, name); // stops
        rt::Open(file, TWL_MODE_APP);
        code = rt::errorCode();
        if (code == 0 || code == TWL_EISOPEN) co_return;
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
}

} // namespace vel
