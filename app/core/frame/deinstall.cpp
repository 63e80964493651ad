#include "core/frame/deinstall.h"

#include "core/dict/files.h"
#include "runtime/files.h"

#include <QDir>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vel {

namespace {

constexpr const char* controlFile = "tarnwell.tcf";
constexpr const char* stationHasIt = "another station has it open";
constexpr const char* stillInUse = "Velmoran is still in use here";

std::string diskName(const dict::FileInfo& f) {
    return std::string(f.block->name, f.block->nameLen) + ".TWL";
}

// An export file's names on disk: as declared, and with ".dbf" added to the
// three that are declared without an extension (the driver's default).
std::vector<std::string> exportNames(const dict::FileInfo& f) {
    std::string name(f.block->name, f.block->nameLen);
    std::vector<std::string> out{name};
    if (name.find('.') == std::string::npos) out.push_back(name + ".dbf");
    return out;
}

std::string keptReason(int code) {
    switch (code) {
    case TWL_ELOCKED:
        return stationHasIt;
    case TWL_ENOTTWL:
        return "not readable as a Velmoran data file (or its owner password differs)";
    case TWL_EBADDEF:
        return "its stored layout is not Velmoran's";
    case TWL_EACCESS:
        return "access denied";
    default:
        return rt::errorTextFor(code) + " (" + std::to_string(code) + ")";
    }
}

bool present(const std::string& name, struct stat* st) {
    return ::lstat(name.c_str(), st) == 0;
}

// A plain file or a link (the link itself goes, never what it points to).
void removePlain(const std::string& name, DeinstallReport& r) {
    struct stat st {};
    if (!present(name, &st)) return;
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        r.kept.push_back({name, "not a plain file"});
        return;
    }
    if (::unlink(name.c_str()) == 0)
        r.removed.push_back(name);
    else
        r.kept.push_back({name, std::strerror(errno)});
}

// Another engine file in the folder (a *.TWL that is not one of ours) may have
// a transaction in the control file.
bool otherEngineFiles() {
    DIR* d = ::opendir(".");
    if (!d) return true;
    bool found = false;
    while (const dirent* e = ::readdir(d)) {
        const size_t n = std::strlen(e->d_name);
        struct stat st {};
        if (n > 4 && strcasecmp(e->d_name + n - 4, ".TWL") == 0 && ::stat(e->d_name, &st) == 0 &&
            S_ISREG(st.st_mode))
            found = true;
    }
    ::closedir(d);
    return found;
}

void syncFolder() {
    const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

std::vector<std::string> deinstallFileNames() {
    std::vector<std::string> out;
    for (const dict::FileInfo& f : dict::engineFiles())
        out.push_back(diskName(f));
    for (const dict::FileInfo& f : dict::exportFiles())
        for (const std::string& n : exportNames(f))
            out.push_back(n);
    out.push_back(controlFile);
    return out;
}

DeinstallReport removeDataFiles() {
    DeinstallReport r;
    bool inUse = false; // another station has one of the data files open
    for (const dict::FileInfo& f : dict::engineFiles()) {
        const std::string name = diskName(f);
        struct stat st {};
        if (!present(name, &st)) continue;
        if (!S_ISREG(st.st_mode)) {
            r.kept.push_back({name, "not a plain file"});
            continue;
        }
        // The engine removes the file only when no other station has it open, and
        // keeps new openers out until the name is gone.
        rt::Remove(*f.block);
        const int code = rt::errorCode();
        if (code == 0 && !present(name, &st))
            r.removed.push_back(name);
        else if (code == 0)
            r.kept.push_back({name, "it holds tables of another program"});
        else
            r.kept.push_back({name, keptReason(code)});
        inUse = inUse || code == TWL_ELOCKED;
    }
    if (!inUse) {
        // No station works on this folder any more: nobody exports or commits here.
        for (const dict::FileInfo& f : dict::exportFiles())
            for (const std::string& n : exportNames(f))
                removePlain(n, r);
        struct stat st {};
        if (present(controlFile, &st)) {
            if (otherEngineFiles())
                r.kept.push_back({controlFile, "other engine files in this folder may need it"});
            else
                removePlain(controlFile, r);
        }
    } else {
        struct stat st {};
        for (const dict::FileInfo& f : dict::exportFiles())
            for (const std::string& n : exportNames(f))
                if (present(n, &st)) r.kept.push_back({n, stillInUse});
        if (present(controlFile, &st)) r.kept.push_back({controlFile, stillInUse});
    }
    syncFolder();
    return r;
}

QString deinstallReportText(const DeinstallReport& report, const QString& folder) {
    QString text;
    const QString where = QDir::toNativeSeparators(folder);
    if (report.removed.empty())
        text = QString("No Velmoran file was deleted from %1.").arg(where);
    else
        text = QString("%1 Velmoran file%2 deleted from %3.")
                   .arg(report.removed.size())
                   .arg(report.removed.size() == 1 ? " was" : "s were")
                   .arg(where);
    bool inUse = false;
    if (!report.kept.empty()) {
        text += "\n\nKept:";
        for (const DeinstallReport::Kept& k : report.kept) {
            text += QString("\n%1: %2")
                        .arg(QString::fromStdString(k.file), QString::fromStdString(k.why));
            inUse = inUse || k.why == stationHasIt || k.why == stillInUse;
        }
    }
    if (inUse)
        text += "\n\nClose Velmoran at every station that uses this folder, then start it here "
                "and choose Deinstall again.";
    text += "\n\nVelmoran ends now.";
    return text;
}

} // namespace vel
