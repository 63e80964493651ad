// The entry TARNWELL: validates a call against the operation table, then runs
// it through one switch, then ends the table's access (commit of the file, or
// the rollback of a failed operation) and reports the outcome to the host.
#include "commands/fileops.h"
#include "sharing/holds.h"
#include "sharing/policy.h"
#include "sharing/tableops.h"
#include "driver/handle.h"
#include "driver/optable.h"
#include "driver/settings.h"
#include "file/engine_file.h"
#include "keys/build.h"
#include "keys/keys.h"
#include "keys/position.h"
#include "records/names.h"
#include "records/table.h"

#include <cstring>
#include <new>
#include <string>

namespace twl {
namespace {

constexpr uint32_t kStreamPages = 40;

std::string g_text; // the last text result, valid until the next call

struct Call {
    FileBlock* fb;
    TableHandle* h;
    const OpRule& rule;
    const TwlArg* args;
    Key* keys[2] = {nullptr, nullptr};
    std::string texts[2];
    int32_t nums[4] = {0, 0, 0, 0};
    int32_t result = 0;
    bool freeAfter = false; // Send "FREEFILE" / "VALIDATEFILE"
    bool loadedRecords = false; // a build ran: the buffer holds what it read last
};

void notify(int what, FileBlock* fb, int arg) {
    const TwlHost& hs = host();
    if (hs.notify) hs.notify(hs.ctx, what, fb, arg);
}

// Arguments in call order, as the operation's rule lists them.
Status takeArgs(Call& c) {
    const char* a = c.rule.args;
    if (*a && !c.args) return TWL_EUNSUPPORTED;
    int nk = 0, nt = 0, nn = 0;
    for (int i = 0; a[i]; ++i) {
        const TwlArg& arg = c.args[i];
        switch (a[i]) {
        case 'w':
            c.nums[nn++] = arg.i16;
            break;
        case 'l':
            c.nums[nn++] = arg.i32;
            break;
        case 't':
            c.texts[nt++] = arg.text.ptr ? std::string(arg.text.ptr, arg.text.len) : std::string();
            break;
        case 'k': {
            Key* found = nullptr;
            for (Key& k : c.h->keys)
                if (arg.key && k.desc == arg.key) found = &k;
            if (!found) return TWL_EUNSUPPORTED; // not one of this file's keys
            c.keys[nk++] = found;
            break;
        }
        }
    }
    return {};
}

Status openTable(TableHandle& h, uint16_t mode) {
    if (h.fileName.empty()) return TWL_EBADNAME;
    Status opened = tableOpen(h, mode, false);
    h.missingAtOpen = opened.code == TWL_ENOTFOUND;
    if (!opened) return opened;
    h.state = uint16_t(h.state & ~(ST_WRITABLE | ST_EXCLUSIVE));
    if (mode & 0x03) h.state |= ST_WRITABLE;
    const unsigned share = mode & 0x70;
    if (share == TWL_SHARE_DENY_ALL || share == TWL_SHARE_DENY_WRITE) h.state |= ST_EXCLUSIVE;
    notify(TWL_NOTE_OPENED, h.fb, mode);
    // No region locks in this folder: the file is this station's alone.
    if (share::unsharedFile(h.file)) notify(TWL_NOTE_UNSHARED, h.fb, mode);
    return {};
}

// Runs a build on an open table, or opens the table for it (read/write, deny
// write) and closes it again.
template <class Fn> Status withBuildAccess(TableHandle& h, Fn fn) {
    if (h.state & ST_OPEN) return fn();
    if (Status s = tableOpen(h, TWL_ACCESS_READWRITE | TWL_SHARE_DENY_WRITE, true); !s) return s;
    h.file->beginSavepoint();
    Status s = fn();
    if (s)
        h.file->releaseSavepoint();
    else
        h.file->rollbackSavepoint();
    Status c = tableClose(h);
    return s ? c : s;
}

Status send(Call& c) {
    TableHandle& h = *c.h;
    const std::string& cmd = c.texts[0];
    g_text.clear();
    const bool open = h.state & ST_OPEN;
    if (cmd == "REGISTER") {
        g_text = "TARNWELL";
        if (!open) c.freeAfter = true;
        return {};
    }
    if (cmd == "IMPORTFILE") return open ? Status(TWL_ENOTOPEN) : cmd::importFile(h);
    if (cmd == "FREEFILE") {
        if (open) return TWL_EISOPEN;
        c.freeAfter = true;
        return {};
    }
    if (cmd == "VALIDATEFILE") {
        if (open) return TWL_EISOPEN;
        c.freeAfter = true;
        Status s = tableOpen(h, TWL_MODE_APP, false);
        if (s) tableClose(h);
        return s;
    }
    if (auto at = cmd.find("TCF="); at != std::string::npos) {
        setTransactionControlFile(cmd.substr(at + 4));
        return {};
    }
    if (auto at = cmd.find("PNM="); at != std::string::npos) {
        if (!open) return {};
        std::string after(1, char(TR_TABLENAME));
        after.append(cmd, at + 4); // not operator+: g++ 12 -O3 sees a false -Wrestrict there
        Entry e;
        if (h.file->next(after, &e) && !e.key().empty() && uint8_t(e.key()[0]) == TR_TABLENAME)
            g_text = std::string(e.key().substr(1));
        return {};
    }
    g_text = "SEND arg not recognised";
    return {};
}

Status run(Call& c, uint16_t op) {
    TableHandle& h = *c.h;
    Key* k = c.keys[0];
    switch (op) {
    case TWL_Add:
        return recordAdd(h, false);
    case TWL_Append:
        return recordAdd(h, true);
    case TWL_IsAtStart:
        c.result = posAtEnd(h, -1) ? 1 : 0;
        return {};
    case TWL_IsAtEnd:
        c.result = posAtEnd(h, 1) ? 1 : 0;
        return {};
    case TWL_BuildAllKeys:
        c.loadedRecords = true;
        return withBuildAccess(h, [&] { return buildAllKeys(h); });
    case TWL_BuildKey:
        c.loadedRecords = true;
        if (k->dynamic()) return buildKey(h, *k);
        return withBuildAccess(h, [&] { return buildKey(h, *k); });
    case TWL_RebuildAndTrim:
        c.loadedRecords = true;
        return withBuildAccess(h, [&] {
            Status s = buildAllKeys(h);
            if (Status t = h.file->trimToCommittedEnd(); s && !t) s = t;
            return s;
        });
    case TWL_BuildDynamicIndex:
    case TWL_BuildFilteredIndex: {
        if (!k->dynamic()) return TWL_EUNSUPPORTED;
        if (Status s = setDynamicComponents(h, *k, c.texts[0]); !s) return s;
        c.loadedRecords = true;
        return buildKey(h, *k, op == TWL_BuildFilteredIndex ? c.texts[1].c_str() : nullptr);
    }
    case TWL_Close:
        return tableClose(h);
    case TWL_Create:
        return tableCreate(h);
    case TWL_Open:
    case TWL_Share:
        return openTable(h, uint16_t(c.nums[0]));
    case TWL_Delete:
        return recordDelete(h);
    case TWL_Empty:
        return tableEmpty(h);
    case TWL_AnyKeyWouldDuplicate:
        c.result = 0;
        for (Key& key : h.keys)
            if (!key.dynamic() && keyWouldDuplicate(h, key)) {
                c.result = 1;
                break;
            }
        return {};
    case TWL_KeyWouldDuplicate:
        c.result = keyWouldDuplicate(h, *k) ? 1 : 0;
        return {};
    case TWL_GetByKey:
        return getByKey(h, *k);
    case TWL_GetByRecordNumber:
    case TWL_GetByRecordNumberSized:
        return recordGetByNumber(h, c.nums[0] > 0 ? uint32_t(c.nums[0]) : 0);
    case TWL_GetByFilePosition:
        return getByFilePosition(h, c.texts[0]);
    case TWL_GetByKeyPosition:
        return getByKeyPosition(h, *k, c.texts[0]);
    case TWL_FileName:
        g_text = (h.state & ST_OPEN)
                     ? h.fullPath
                     : std::string(c.fb->name ? c.fb->name : "", c.fb->name ? c.fb->nameLen : 0);
        return {};
    case TWL_Next:
        return posRead(h, 1);
    case TWL_Previous:
        return posRead(h, -1);
    case TWL_Skip:
        c.result = posSkip(h, c.nums[0]);
        return {};
    case TWL_CurrentRecordNumber:
    case TWL_CurrentRecordNumberForKey:
        c.result = int32_t(h.currentRecNo);
        return {};
    case TWL_EndStream:
        return {}; // the state bit is the whole of it here
    case TWL_BeginStream:
        h.lostSeen = h.file->lostCommits(); // earlier losses were not this stream's
        return {};
    case TWL_Put:
        return recordPut(h);
    case TWL_PutRecordNumber:
        return recordPutNumber(h, c.nums[0] > 0 ? uint32_t(c.nums[0]) : 0);
    case TWL_RecordCount:
        c.result = int32_t(tableRecordCount(h));
        return {};
    case TWL_KeyEntryCount: {
        Stats st;
        readKeyStats(*k, &st);
        c.result = int32_t(st.count);
        return {};
    }
    case TWL_ByteSize:
        c.result =
            (h.state & ST_RECORD) ? h.recordLength : int32_t(tableRecordCount(h) * h.recordLength);
        return {};
    case TWL_SetFileStart:
        return posSetFileStart(h);
    case TWL_SetByKeyValueInRecordOrder:
        return posSetByKeyValueInRecordOrder(h, *k);
    case TWL_SetRecordNumber:
        return posSetRecordNumber(h, c.nums[0]);
    case TWL_SetKeyStart:
        return posSetKeyStart(h, *k);
    case TWL_SetKeyValue:
        return posSetKeyValue(h, *k);
    case TWL_SetKeyRecordNumber:
        return posSetKeyRecordNumber(h, *k, c.nums[0]);
    case TWL_SetKeyValueRecordNumber:
        return posSetKeyValueRecordNumber(h, *k, c.nums[0]);
    case TWL_SetFilePosition:
        return posSetFilePosition(h, c.texts[0]);
    case TWL_SetKeyPosition:
        return posSetKeyPosition(h, *k, c.texts[0]);
    case TWL_FilePosition:
        g_text = recNoBytes(h.currentRecNo);
        return {};
    case TWL_KeyPosition:
        g_text = keyPosition(h, *k);
        return {};
    case TWL_NoMemo:
        h.flags |= TF_SKIP_MEMOS;
        return {};
    case TWL_CurrentKeyNumber:
        c.result = h.posKeyUsed ? h.posKeyUsed->number + 1 : 0;
        return {};
    case TWL_Send:
        return send(c);
    case TWL_ReadBlobSlice:
        return blobRead(h, c.nums[0], c.nums[1], c.nums[2], &g_text);
    case TWL_WriteBlobSlice:
        return blobWrite(h, c.nums[0], c.nums[1], c.nums[2], c.texts[0]);
    case TWL_BlobSize:
        return blobSize(h, c.nums[0], &c.result);
    case TWL_SetBlobProperty:
        return blobSetProperty(h, c.nums[0], c.texts[0], c.texts[1]);
    case TWL_GetBlobProperty:
        return blobGetProperty(h, c.nums[0], c.texts[0], &g_text);
    // The sharing layer: record holds, table locks, watch, transactions and the
    // whole-table file operations.
    case TWL_Hold: return share::requestHold(h, -1);
    case TWL_HoldFor: return share::requestHold(h, c.nums[0]);
    case TWL_Release: share::releaseHold(h); return {};
    case TWL_LockFile: return share::lockTable(h, -1);
    case TWL_LockFileFor: return share::lockTable(h, c.nums[0]);
    case TWL_UnlockFile: share::unlockTable(h); return {};
    case TWL_Watch: h.flags |= TF_WATCH_NEXT; return {};
    case TWL_BeginTransaction: return share::beginTransaction(h);
    case TWL_Commit: return share::commitTransaction(h);
    case TWL_Rollback: return share::rollbackTransaction(h);
    case TWL_CopyFile: return cmd::copyTable(h, c.texts[0]);
    case TWL_Rename: return cmd::renameTable(h, c.texts[0]);
    case TWL_Remove: return cmd::removeTable(h);
    }
    return TWL_EUNSUPPORTED;
}

// Operations that may change the file.
bool changesFile(uint16_t op) {
    switch (op) {
    case TWL_Add:
    case TWL_Append:
    case TWL_Put:
    case TWL_PutRecordNumber:
    case TWL_Delete:
    case TWL_Empty:
    case TWL_BuildAllKeys:
    case TWL_BuildKey:
    case TWL_RebuildAndTrim:
        return true;
    default:
        return false;
    }
}

// Operations that answer from the table's own state or set a flag for the
// next read: they touch no page, so they take no access lock and read no
// header (on a shared file that was two lock calls and a read each).
bool inMemoryOnly(uint16_t op) {
    switch (op) {
    case TWL_NoMemo:
    case TWL_Watch:
    case TWL_KeyPosition:
    case TWL_FilePosition:
    case TWL_CurrentRecordNumber:
    case TWL_CurrentRecordNumberForKey:
    case TWL_CurrentKeyNumber:
    case TWL_FileName:
        return true;
    default:
        return false;
    }
}

// Operations that read a record (with its memos).
bool readsRecord(uint16_t op) {
    switch (op) {
    case TWL_Next:
    case TWL_Previous:
    case TWL_GetByKey:
    case TWL_GetByRecordNumber:
    case TWL_GetByRecordNumberSized:
    case TWL_GetByFilePosition:
    case TWL_GetByKeyPosition:
        return true;
    default:
        return false;
    }
}

// Step 5 of a call: 0 to run, a code to fail with, or -1 to skip silently.
int checkState(const OpRule& r, uint16_t op, uint16_t state) {
    const uint16_t missing = r.needs & ~state;
    if (missing) {
        if (missing & ST_OPEN) return TWL_ENOTOPEN;
        if (!(state & ST_OPEN)) return 0; // the builds open the table themselves
        if (missing & (ST_RECORD | ST_POSITIONED)) return TWL_ENORECORD;
        // BuildAllKeys serves the program's key rebuild on files it keeps
        // open for read/write, deny none: it runs as the file's writer (and
        // is refused in a transaction as any build is).
        const bool sharedBuild =
            op == TWL_BuildAllKeys && missing == ST_EXCLUSIVE && (state & ST_WRITABLE);
        if (!sharedBuild) {
            if (missing & ST_EXCLUSIVE) return TWL_EEXCLUSIVE;
            if (missing & ST_WRITABLE) return TWL_EACCESS;
            return -1;
        }
    }
    const uint16_t refused = r.refuses & state;
    if (refused & ST_OPEN) return TWL_EISOPEN;
    if (refused & ST_TRANS) return TWL_EINTRANS;
    if (refused) return -1;
    return 0;
}

int32_t call(uint16_t op, FileBlock* fb, const TwlArg* args, TwlText* textOut) {
    const TwlHost& hs = host();
    auto fail = [&](int code, FileBlock* f) -> int32_t {
        hs.setError(hs.ctx, code, f);
        return (op == TWL_IsAtStart || op == TWL_IsAtEnd) ? 1 : 0;
    };
    if (op == TWL_Probe) return 0;
    g_text.clear();
    if (textOut) *textOut = {nullptr, 0};
    if (!fb) return fail(TWL_EUNSUPPORTED, nullptr);
    const OpRule* rule = opRule(op);
    if (op == TWL_Open || op == TWL_Share || op == TWL_Send) notify(TWL_NOTE_ADDRESSED, fb, op);
    if (!rule) return fail(TWL_EUNSUPPORTED, fb);
    auto* h = static_cast<TableHandle*>(fb->handle);
    if (!h) {
        if (Status s = makeHandle(fb, &h); !s) return fail(s.code, fb);
        fb->handle = h;
    }
    Call c{fb, h, *rule, args, {nullptr, nullptr}, {}, {0, 0, 0, 0}, 0, false, false};
    const uint32_t unfinished = EngineFile::unfinishedCommits();
    share::takeInUseRefusal(nullptr); // what an earlier call left
    // A commit that failed since this streaming table last heard of one took
    // its streamed changes along: its next operation says so, once. EndStream
    // and Close still do their work (the program must be able to get out).
    Status lost;
    if ((h->state & ST_STREAM) && h->file && h->file->lostCommits() != h->lostSeen) {
        lost = h->file->lostError();
        h->lostSeen = h->file->lostCommits();
        if (op != TWL_EndStream && op != TWL_Close) return fail(lost.code, fb);
    }
    const int check = checkState(*rule, op, h->state);
    if (check == -1) {
        hs.setError(hs.ctx, 0, fb);
        return -1;
    }
    Status s = check ? Status(check) : takeArgs(c);
    h->postActions = 0;
    StoreFile* file = h->file;
    // A writing operation outside a transaction begins as the file's writer
    // at once (one lock wait, one header read); a transaction converts the
    // read lock it keeps instead.
    const bool writes =
        file && changesFile(op) && !(h->state & ST_TRANS) && !share::coveredByTransaction(file);
    auto begin = [&] { return writes ? h->file->beginWriteAccess() : h->file->beginAccess(); };
    if (file && s && !inMemoryOnly(op)) s = begin();
    const bool inTransaction = file && ((h->state & ST_TRANS) || share::coveredByTransaction(file));
    const bool pending = file && ((h->state & ST_STREAM) || inTransaction);
    // A writing operation runs under a savepoint, so that a failure takes back
    // its own changes and no others: inside a transaction the operations
    // before it stay for the Commit. A stream outside transactions has none
    // (cheaper for bulk loads): a failure there drops what it streamed and
    // the stream hears of it.
    const bool saved = s && file && changesFile(op) && (inTransaction || !(h->state & ST_STREAM)) &&
                       !file->inSavepoint();
    if (saved) file->beginSavepoint();
    if (s) {
        try {
            s = run(c, op);
            // A read refused by another station's hold is repeated while the
            // hold's time allows, ending access in between (outside a
            // transaction or stream) so that the holder can go on.
            if (s.code == TWL_EHELD && h->file)
                s = share::retryWhileBusy(
                    share::holdTimeLeft(*h), TWL_EHELD,
                    [&]() -> Status {
                        if (Status b = begin(); !b) return b;
                        return run(c, op);
                    },
                    // The holder may need the access lock to write: it goes
                    // back, also a transaction's (when nothing is uncommitted).
                    [&] {
                        if (pending)
                            h->file->yieldAccess();
                        else
                            h->file->commit();
                    });
            // Given up: the one-shot requests of the read go too.
            if (s.code == TWL_EHELD) h->flags &= uint8_t(~(TF_HOLD_NEXT | TF_WATCH_NEXT | TF_SKIP_MEMOS));
            // A request to leave the memos unread is for the next read, also
            // one that finds nothing: else a later read (a form's) would
            // come back without its memos.
            else if (!s && readsRecord(op))
                h->flags &= uint8_t(~TF_SKIP_MEMOS);
        } catch (const std::bad_alloc&) {
            // Out of memory halfway: nothing of the operation may stay. Without
            // a savepoint (stream mode, a transaction) the changes not yet
            // committed go with it.
            if (h->file && !saved) {
                h->file->discardChanges();
                h->file->noteLostChanges(TWL_ENOMEM); // other streams lost theirs too
                if (h->state & ST_STREAM) h->lostSeen = h->file->lostCommits();
            }
            s = TWL_ENOMEM;
        }
    }
    // A read that failed before it ran (its access lock, its arguments) ends
    // the memo request too: the next read is another one.
    if (!s && readsRecord(op)) h->flags &= uint8_t(~TF_SKIP_MEMOS);
    // State from the table.
    if (s) {
        h->state = uint16_t((h->state | rule->sets) & ~rule->clears);
        h->postActions = rule->post;
        if (c.freeAfter) h->postActions |= POST_FREE;
    } else {
        h->state = uint16_t(h->state & ~rule->clearsOnFail);
        // A call refused by the state (52, or 56: Close inside a transaction)
        // did nothing: the table stays as it was, handle and file included.
        const bool refused = check == TWL_EISOPEN || check == TWL_EINTRANS;
        if (s.code == TWL_ENOTOPEN ||
            ((rule->post & POST_FREE) && s.code != TWL_EISOPEN && !refused) || c.freeAfter)
            h->postActions |= POST_FREE;
        if (c.loadedRecords) h->state = uint16_t(h->state & ~ST_RECORD);
    }
    // HasRecord and the current record number go together, whatever the outcome.
    if (!(h->state & ST_RECORD)) h->currentRecNo = 0;
    if (!h->currentRecNo) h->state = uint16_t(h->state & ~ST_RECORD);
    // A failed operation leaves nothing behind: its savepoint is rolled back.
    // When even that runs out of memory, every uncommitted change of the file
    // goes: a transaction is then marked failed, so that its Commit fails
    // and says so instead of committing what is left of it.
    if (saved && h->file == file) {
        if (s) {
            file->releaseSavepoint();
        } else {
            try {
                file->rollbackSavepoint();
            } catch (const std::bad_alloc&) {
                file->discardChanges();
                file->releaseSavepoint();
                if (inTransaction)
                    share::failTransaction(TWL_ENOMEM);
                else
                    file->noteLostChanges(TWL_ENOMEM);
            }
        }
    }
    // End of access: commit (in stream mode once enough pages wait) unless a
    // transaction holds the file; the commit's error becomes the operation's.
    if (h->file && !(h->state & ST_TRANS) && !share::coveredByTransaction(h->file) &&
        (!(h->state & ST_STREAM) || h->file->dirtyPages() >= kStreamPages))
        if (Status cs = h->file->commit(); s && !cs) {
            s = cs;
            // Reported here: a streaming table that triggered it hears it once.
            if (h->state & ST_STREAM) h->lostSeen = h->file->lostCommits();
        }
    if (s && !lost) s = lost;
    if (rule->result == RES_TEXT && textOut) *textOut = {g_text.data(), uint32_t(g_text.size())};
    const uint16_t post = h->postActions;
    if ((post & POST_NOTIFY) && s) notify(TWL_NOTE_AFTER, fb, op);
    if (post & POST_LASTOP) h->lastOp = op;
    if (s && op == TWL_Close) notify(TWL_NOTE_CLOSED, fb, 0);
    if (post & POST_FREE) {
        if (h->file) tableClose(*h);
        freeHandle(h);
        fb->handle = nullptr;
    }
    // A commit of this call passed its commit point but could not write its
    // pages home: kept, and the file refuses writes until it is reopened.
    if (EngineFile::unfinishedCommits() != unfinished) notify(TWL_NOTE_UNFINISHED, fb, op);
    // Refused by another station's lock file (a folder without region locks).
    if (share::takeInUseRefusal(nullptr)) notify(TWL_NOTE_IN_USE, fb, 0);
    if (!s) return fail(s.code, fb);
    hs.setError(hs.ctx, 0, fb);
    return c.result;
}

} // namespace
} // namespace twl

extern "C" int32_t TARNWELL(uint16_t op, FileBlock* fb, const TwlArg* args, TwlText* textOut) {
    try {
        return twl::call(op, fb, args, textOut);
    } catch (const std::bad_alloc&) {
        twl::host().setError(twl::host().ctx, TWL_ENOMEM, fb);
        return 0;
    }
}
