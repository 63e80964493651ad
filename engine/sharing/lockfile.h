// The lock file of a folder without region locks: "opened for this station
// alone" has to hold across processes and machines there too, so the first
// station that opens a data file makes FILE.lck beside it (O_CREAT | O_EXCL;
// engine/FORMAT.md has its text) and removes it at its last close. Any other
// station's open is refused with 32 while it is there.
//
//   none --take, created-->                 held
//   none --take, exists, ours-->            held     [this process made it: a
//                                                     writer joining a reader]
//   none --take, exists, provably gone-->   take over: FILE.lck-takeover made
//                                           exclusively; the stale file removed
//                                           when it still holds what was
//                                           judged; then take again
//   none --take, exists, anyone else-->     none (32)  [also a lock file that
//                                                     cannot be read]
//   held --release-->                       none     [removed if still ours]
#pragma once

#include "driver/common.h"
#include "file/io.h"

#include <string>

namespace twl::share {

constexpr const char* kLockFileSuffix = ".lck";
constexpr const char* kTakeoverSuffix = ".lck-takeover";

class StationLockFile {
public:
    // 0; 32 with `*holder` naming the station that has the file (a text for
    // people); or the error that kept the lock file from being made.
    Status take(Io& io, std::string* holder);
    // At the last close: removed when it still names this station.
    void release(Io& io);
    bool held() const { return held_; }
    // A forked child's copy: never released (the lock file is the parent's).
    void abandon() { held_ = false; }

private:
    void takeOver(Io& io, const std::string& stale);
    bool held_ = false;
};

// The text of this station's lock file.
std::string lockFileText();

// Whether the file at `path` has a lock file that keeps it (one not provably
// stale, this process's own included): for whole-file commands in folders
// without region locks.
bool lockedByLockFile(const std::string& path);

} // namespace twl::share
