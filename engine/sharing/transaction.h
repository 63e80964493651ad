// Transactions over several engine files, made atomic by the transaction
// control file, and the verdict that recovery asks of a transaction marker.
//
// States of the process's transaction (one per process):
//
//   NONE --begin [BeginTransaction]--> ACTIVE(files)
//   ACTIVE --join [any table's operation on a file]--> ACTIVE(files + file)
//   ACTIVE --commit--> NONE      [Commit: see below]
//   ACTIVE --rollback--> NONE    [Rollback: every file's changes dropped]
//   ACTIVE --markFailed--> FAILED [an operation failed and could not take back
//                                  its own changes (its savepoint)]
//   FAILED --commit--> NONE      [Commit: every change dropped, fails with the code]
//   FAILED --rollback--> NONE
//
// Every operation of a transaction runs under a savepoint of its file (the
// entry): one that fails takes back its own pages, and the Commit commits
// every operation that succeeded.
//
// While ACTIVE a file of the list is covered as a whole: no operation of any
// table on it ends access or commits (pages, commits and locks are per file,
// not per table), and its access lock is kept until the transaction ends.
//
// Commit of the files that are dirty:
//   0 files: nothing to write.   1 file: its own commit (both phases).
//   2 or more:
//     C1 the control file (kept open by the process between its commits,
//        created when missing) holds the id reserved by the commit before;
//        the first commit of a process inserts one and commits it. Ids are
//        the control file's own issued numbers, so no id is ever used twice
//        while a marker may name it.
//     C2 per file: replace its marker (id, control file name), phase 1. An id
//        that a file's marker already names (a control file made anew counts
//        from 1 again) is passed over first: every transaction's marker
//        differs from the one its file held before. A failure resets the pending
//        range of the files before it and ends the commit. The id then leaves
//        the control file when no header on disk can name it (every reset
//        went through, and the failed file failed before any flush); else it
//        stays, since a pending area named on disk that holds its marker must
//        roll back.
//     C3 one commit of the control file deletes the id and inserts the next
//        commit's: the commit point. If that commit fails its outcome is
//        unknown: the files keep their pending areas and the next access
//        decides from the control file.
//     C4 phase 2 of every file.
//   The reserved id goes when the last file that took part in a transaction
//   leaves the process (in a folder without region locks at once after the
//   commit: the control file's lock file keeps other stations out while it
//   is open); one that dies leaves it behind (harmless: no marker
//   names it), and the next process of its host to open the control file
//   clears it by the dead one's station file (FORMAT.md), which says which of
//   its ids were only reserved and which were in flight (those stay).
//   Afterwards every file of the list is clean (what is still dirty is
//   dropped) and its access ends.
//
// Verdict at recovery (a file whose header names a pending area that holds a
// marker): a marker that the committed tree holds as it is was not written by
// the pending commit: that commit is the file's own and rolls forward, without
// asking (EngineFile::recover). An older build's marker whose change counter
// is not that of the pending commit is the same case. Otherwise: the control
// file holds the id: the commit never reached its commit point: roll back.
// The control file exists and lacks the id: roll forward. The control file cannot be read (missing,
// not an engine file): nothing proves either, the open fails with 5 and `twl recover` decides.
#pragma once

#include "driver/common.h"
#include "file/engine_file.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace twl::share {

constexpr const char* kDefaultControlName = "c:\\tarnwell.tcf";

enum class Verdict { Forward, Back, Unknown };

// The marker's data: id (4, big-endian), control file name, 0. Markers that
// an earlier build of this engine wrote carry the change counter of their
// commit after the zero (4, big-endian); decodeMarker() reads both.
Bytes encodeMarker(uint32_t id, std::string_view controlName);
bool decodeMarker(ByteSpan data, uint32_t* id, std::string* controlName, uint32_t* counter,
                  bool* hasCounter);

// `pendingCounter`: the change counter of the pending header; `filePath`: the
// file's path (a bare control name lies beside it).
Verdict markerVerdict(ByteSpan marker, uint32_t pendingCounter, const std::string& filePath,
                      std::string* controlPath = nullptr);

class TransactionList {
public:
    static TransactionList& instance();

    // "TCF=": the control file name for every later commit (DOS form allowed).
    void setControlName(std::string name) { controlName_ = std::move(name); }
    const std::string& controlName() const { return controlName_; }

    bool active() const { return active_; }
    void begin() { active_ = true; }
    // A table of the transaction works on `f` (once per file).
    void join(EngineFile* f);
    bool covers(const EngineFile* f) const;
    const std::vector<EngineFile*>& files() const { return files_; }

    // `folder`: where a control name with a drive (the default) lies: the
    // folder of the file of the table that commits. Errors of the writes (5,
    // or the control file's open error), 8 out of memory, or the error a
    // markFailed() gave (then nothing is written and every change goes).
    Status commit(const std::string& folder);
    void rollback();
    // An operation of the transaction lost changes it could not take back
    // alone: the transaction can only end by dropping all of them.
    void markFailed(int code) {
        if (active_ && !failed_) failed_ = code;
    }
    int failedWith() const { return failed_; }
    // A file that leaves the process (its last table closed) leaves the list.
    void forget(EngineFile* f);

    // For tests: the id and path of the last multi-file commit.
    uint32_t lastId() const { return lastId_; }
    const std::string& lastControlPath() const { return lastControl_; }

private:
    Status commitMany(const std::vector<EngineFile*>& dirty, const std::string& folder);
    void finish();

    std::string controlName_ = kDefaultControlName;
    std::vector<EngineFile*> files_;
    // Every open file that joined a transaction of this process: the control
    // file stays open while there is one.
    std::vector<EngineFile*> members_;
    bool active_ = false;
    int failed_ = 0;
    bool pastCommitPoint_ = false; // of the multi-file commit under way
    uint32_t lastId_ = 0;
    std::string lastControl_;
};

// How the control file is opened (tests put it on test I/O); null restores
// EngineFile::open on the path.
using ControlOpener =
    std::function<Status(const std::string& path, const OpenOptions& opt, EngineFile** out)>;
void setControlOpener(ControlOpener opener);

// The control file's path for a commit from `folder`.
std::string controlPathFor(const std::string& controlName, const std::string& folder);

} // namespace twl::share
