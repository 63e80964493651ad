#include "sharing/lockfile.h"

#include "sharing/access.h"
#include "sharing/station.h"

#include <cerrno>
#include <memory>

namespace twl::share {

std::string lockFileText() {
    return "Tarnwell lock file: this station has the file open\n" + encodeStation(thisStation());
}

Status StationLockFile::take(Io& io, std::string* holder) {
    const std::string mine = lockFileText();
    // A few rounds: a lock file that goes meanwhile, or one taken over.
    for (int round = 0; round < 4; ++round) {
        int rc = io.createSidecar(kLockFileSuffix, mine);
        if (rc == 0) {
            held_ = true;
            return {};
        }
        if (rc != EEXIST) return statusFromErrno(rc);
        std::string theirs;
        rc = io.readSidecar(kLockFileSuffix, &theirs);
        if (rc == ENOENT) continue;
        if (rc) return statusFromErrno(rc);
        StationId who;
        const bool known = parseStation(theirs, &who);
        if (known && isThisProcess(who)) {
            held_ = true;
            return {};
        }
        if (!known || !provablyGone(who)) {
            if (holder)
                *holder =
                    known ? describeStation(who) : "a station that left an unreadable lock file";
            return kLockBusy;
        }
        takeOver(io, theirs);
    }
    if (holder) *holder = "a station that keeps taking the file";
    return kLockBusy;
}

void StationLockFile::takeOver(Io& io, const std::string& stale) {
    // One station at a time removes a stale lock file, and only the one it
    // judged: without this two could both remove, the second the first's new one.
    if (const int rc = io.createSidecar(kTakeoverSuffix, lockFileText()); rc != 0) {
        std::string g;
        StationId who;
        // A take-over whose station died halfway is itself stale.
        if (rc == EEXIST && io.readSidecar(kTakeoverSuffix, &g) == 0 && parseStation(g, &who) &&
            provablyGone(who))
            io.removeSidecar(kTakeoverSuffix);
        return;
    }
    std::string now;
    if (io.readSidecar(kLockFileSuffix, &now) == 0 && now == stale)
        io.removeSidecar(kLockFileSuffix);
    io.removeSidecar(kTakeoverSuffix);
}

bool lockedByLockFile(const std::string& path) {
    std::unique_ptr<Io> io;
    PosixOpen how;
    how.write = false;
    if (openPosixIo(path, how, &io) != 0) return false; // no file: nothing to keep
    std::string text;
    const int rc = io->readSidecar(kLockFileSuffix, &text);
    if (rc == ENOENT) return false;
    StationId who;
    return rc != 0 || !parseStation(text, &who) || !provablyGone(who);
}

void StationLockFile::release(Io& io) {
    if (!held_) return;
    held_ = false;
    std::string now;
    if (io.readSidecar(kLockFileSuffix, &now) == 0 && now == lockFileText())
        io.removeSidecar(kLockFileSuffix);
}

} // namespace twl::share
