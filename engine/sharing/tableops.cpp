#include "sharing/tableops.h"

#include "commands/dosname.h"
#include "driver/settings.h"
#include "keys/keys.h"
#include "records/store.h"
#include "sharing/holds.h"
#include "sharing/policy.h"
#include "sharing/transaction.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <new>
#include <set>
#include <vector>

namespace twl::share {
namespace {

using Clock = std::chrono::steady_clock;

struct TableState {
    uint32_t heldRec = 0;
    Clock::time_point holdDeadline{};
    bool tableLocked = false;
    uint32_t watchRec = 0;
    std::string watchMemos;
};

std::map<const TableHandle*, TableState>& states() {
    static std::map<const TableHandle*, TableState> m;
    return m;
}

TableState& stateOf(const TableHandle& h) {
    return states()[&h];
}

// Files opened without a sharing policy (tests with their own opener): holds
// are still kept apart between the tables of this process.
class GrantAll final : public Locker {
public:
    int lock(uint64_t, uint64_t, RegionMode) override { return 0; }
    int test(uint64_t, uint64_t, RegionMode) override { return 0; }
};

Locker& lockerOf(const TableHandle& h) {
    static GrantAll none;
    SharingPolicy* p = SharingPolicy::of(engineFileOf(h.file));
    return p && p->locker() ? *p->locker() : none;
}

const void* fileKey(const TableHandle& h) {
    return engineFileOf(h.file);
}
bool writableFile(const TableHandle& h) {
    return engineFileOf(h.file)->writable();
}

int take(TableHandle& h, uint32_t id) {
    return HoldRegistry::take(lockerOf(h), fileKey(h), id, &h, writableFile(h));
}

void drop(TableHandle& h, uint32_t id) {
    HoldRegistry::release(lockerOf(h), fileKey(h), id, &h);
}

// The stored memo chunks of a record, key and data, in order.
std::string memoImage(TableHandle& h, uint32_t recno) {
    const std::string prefix = kindPrefix(h.tableId, TR_MEMO) + recNoBytes(recno);
    std::string out;
    Entry e;
    std::string at = prefix;
    while (h.file->next(at, &e) && e.key().substr(0, prefix.size()) == prefix) {
        out += std::to_string(e.bytes.size());
        out += ':';
        out += e.bytes;
        at = std::string(e.key());
    }
    return out;
}

std::set<TableHandle*>& transactionTables() {
    static std::set<TableHandle*> s;
    return s;
}

void endTransactionOfTables() {
    for (TableHandle* t : transactionTables())
        t->state = uint16_t(t->state & ~ST_TRANS);
    transactionTables().clear();
}

} // namespace

Status requestHold(TableHandle& h, int seconds) {
    h.flags |= TF_HOLD_NEXT;
    h.holdTimeout = int16_t(seconds);
    stateOf(h).holdDeadline = Clock::now() + holdLimit(seconds);
    return {};
}

void releaseHold(TableHandle& h) {
    TableState& st = stateOf(h);
    if (st.heldRec) drop(h, st.heldRec);
    st.heldRec = 0;
    h.flags &= uint8_t(~TF_HELD);
}

Status holdForRead(TableHandle& h, uint32_t recno) {
    releaseHold(h);
    const int rc = take(h, recno);
    if (rc == EAGAIN) return TWL_EHELD;
    if (rc) return TWL_EACCESS;
    stateOf(h).heldRec = recno;
    h.flags |= TF_HELD;
    return {};
}

std::chrono::milliseconds holdTimeLeft(const TableHandle& h) {
    const auto it = states().find(&h);
    if (it == states().end() || !(h.flags & TF_HOLD_NEXT)) return std::chrono::milliseconds(0);
    const auto left = it->second.holdDeadline - Clock::now();
    return left.count() > 0 ? std::chrono::duration_cast<std::chrono::milliseconds>(left)
                            : std::chrono::milliseconds(0);
}

ChangeLock::ChangeLock(TableHandle& h, int busy) : h_(h), rec_(h.currentRecNo) {
    const TableState& st = stateOf(h);
    if ((h.flags & TF_HELD) && st.heldRec == h.currentRecNo) return;
    const int rc = take(h, h.currentRecNo);
    if (rc == EAGAIN)
        status_ = busy;
    else if (rc)
        status_ = TWL_EACCESS;
    else
        temporary_ = true;
}

ChangeLock::~ChangeLock() {
    if (succeeded_) releaseHold(h_);
    if (temporary_) drop(h_, rec_);
}

Status lockTable(TableHandle& h, int seconds) {
    // Between attempts the access lock goes back: the holder of the table
    // lock may need it to write (and it takes none itself).
    const Status s = retryWhileBusy(
        holdLimit(seconds), TWL_ELOCKED,
        [&]() -> Status {
            const int rc = take(h, h.tableId);
            if (rc == EAGAIN) return TWL_ELOCKED;
            return rc ? Status(TWL_EACCESS) : Status();
        },
        [&] { h.file->yieldAccess(); });
    if (s) stateOf(h).tableLocked = true;
    return s;
}

void unlockTable(TableHandle& h) {
    TableState& st = stateOf(h);
    if (st.tableLocked) drop(h, h.tableId);
    st.tableLocked = false;
}

void watchRead(TableHandle& h, uint32_t recno) {
    TableState& st = stateOf(h);
    st.watchRec = recno;
    st.watchMemos = memoImage(h, recno);
}

bool memosChanged(TableHandle& h) {
    const auto it = states().find(&h);
    if (it == states().end() || it->second.watchRec != h.currentRecNo) return false;
    return memoImage(h, h.currentRecNo) != it->second.watchMemos;
}

void releaseAllOf(TableHandle& h) {
    if (h.file) HoldRegistry::releaseAll(lockerOf(h), fileKey(h), &h);
    states().erase(&h);
    transactionTables().erase(&h);
    h.flags &= uint8_t(~TF_HELD);
}

namespace {

// The files of the transaction's tables that hold uncommitted changes: their
// streaming tables lose what they streamed meanwhile when those changes go.
std::vector<StoreFile*> changedFilesOfTransaction() {
    std::vector<StoreFile*> out;
    for (TableHandle* t : transactionTables()) {
        StoreFile* f = t->file;
        if (f && engineFileOf(f)->dirty() && std::find(out.begin(), out.end(), f) == out.end())
            out.push_back(f);
    }
    return out;
}

// Every streaming table of `files` hears of the loss at its next operation or
// its EndStream; a table of the transaction does not: the loss is its own
// Rollback or Commit, whose result it has.
void reportLostStreams(const std::vector<StoreFile*>& files, Status why) {
    for (StoreFile* f : files)
        f->noteLostChanges(why);
    for (TableHandle* t : transactionTables())
        if (t->file) t->lostSeen = t->file->lostCommits();
}

} // namespace

Status beginTransaction(TableHandle& h) {
    TransactionList& t = TransactionList::instance();
    EngineFile* f = engineFileOf(h.file);
    // What a stream put into the file before the transaction began is that
    // stream's: it is committed now, so that a Rollback cannot take it along.
    if (f && !t.covers(f) && f->dirty()) {
        if (Status s = f->commit(); !s) {
            h.file->noteLostChanges(s);
            h.lostSeen = h.file->lostCommits(); // this call reports it
            return s;
        }
    }
    t.begin();
    t.join(f);
    transactionTables().insert(&h);
    return {};
}

Status commitTransaction(TableHandle& h) {
    TransactionList& t = TransactionList::instance();
    Status s;
    try {
        t.setControlName(transactionControlFile());
        const std::vector<StoreFile*> changed = changedFilesOfTransaction();
        s = t.commit(folderOf(h.fullPath));
        if (!s) reportLostStreams(changed, s);
    } catch (const std::bad_alloc&) {
        // Before the commit began (t.commit() handles its own): the
        // transaction ends without a change, as a failed commit does.
        if (t.active()) t.rollback();
        s = TWL_ENOMEM;
    }
    endTransactionOfTables();
    return s;
}

void failTransaction(int code) {
    TransactionList::instance().markFailed(code);
}

Status rollbackTransaction(TableHandle&) {
    std::vector<StoreFile*> changed;
    try {
        changed = changedFilesOfTransaction();
    } catch (const std::bad_alloc&) {
        changed.clear(); // the rollback itself needs no memory
    }
    TransactionList::instance().rollback();
    try {
        reportLostStreams(changed, TWL_EINTRANS);
    } catch (const std::bad_alloc&) {
    }
    endTransactionOfTables();
    return {};
}

bool coveredByTransaction(StoreFile* f) {
    return f && TransactionList::instance().covers(engineFileOf(f));
}

FileSharingSetup::FileSharingSetup(uint16_t mode)
    : policy_(new SharingPolicy(mode, host().timeCount(host().ctx))) {}

FileSharingSetup::~FileSharingSetup() {
    delete policy_;
}

AccessPolicy* FileSharingSetup::policy() {
    return policy_;
}

RecoveryHook* FileSharingSetup::recovery() {
    return controlFileVerdict();
}

void FileSharingSetup::adopt(EngineFile* f) {
    if (f && policy_ && SharingPolicy::of(f) == policy_) {
        policy_->adopt();
        policy_ = nullptr;
    }
}

bool fileOpenElsewhere(StoreFile* f) {
    EngineFile* ef = f ? engineFileOf(f) : nullptr;
    if (!ef) return false;
    if (ef->useCount() > 1) return true;
    SharingPolicy* p = SharingPolicy::of(ef);
    if (!p || !p->locker() || p->unshared()) return false;
    return p->locker()->test(kOpenAny, 1, RegionMode::Exclusive) == EAGAIN;
}

bool unsharedFile(StoreFile* f) {
    SharingPolicy* p = f ? SharingPolicy::of(engineFileOf(f)) : nullptr;
    return p && p->unshared();
}

} // namespace twl::share
