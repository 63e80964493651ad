/*
 * Wraps the runtime's file calls so that each returns its error code at once, and groups files
 * into a transaction. The three writes first pass a test switch that can report a failure without
 * touching the file. beginTransaction notes the files it has begun, and commit or rollback then
 * works from that list and empties it.
 */
#include "core/ri/ops.h"

#include "runtime/files.h"
#include "runtime/window/retry.h"

namespace vel::ri {

namespace {

int failAfter = -1;
int failError = 5;
void (*beforeCommitHook)() = nullptr;

// A write that the test hook makes fail, as the driver would report it.
bool injectedFailure(FileBlock& f) {
    // With failAfter at 2, two writes pass while it counts down to 0; the third fails and leaves
    // it at -1, so the failure happens once.
    if (failAfter < 0) return false;
    if (failAfter-- > 0) return false;
    rt::setError(failError, &f);
    return true;
}

} // namespace

int getByRecordNumber(FileBlock& f, int32_t number) {
    rt::GetByRecordNumber(f, number);
    return rt::errorCode();
}

int32_t currentRecordNumber(FileBlock& f) {
    return rt::CurrentRecordNumber(f);
}

int seekKey(FileBlock& f, TwlKeyDesc& key) {
    rt::SetKeyValue(f, key);
    return rt::errorCode();
}

int setKeyStart(FileBlock& f, TwlKeyDesc& key) {
    rt::SetKeyStart(f, key);
    return rt::errorCode();
}

int next(FileBlock& f) {
    rt::Next(f);
    return rt::errorCode();
}

int getByKey(FileBlock& f, TwlKeyDesc& key) {
    rt::GetByKey(f, key);
    return rt::errorCode();
}

int put(FileBlock& f) {
    if (injectedFailure(f)) return rt::errorCode();
    rt::Put(f);
    return rt::errorCode();
}

int add(FileBlock& f) {
    if (injectedFailure(f)) return rt::errorCode();
    rt::Add(f);
    return rt::errorCode();
}

int remove(FileBlock& f) {
    if (injectedFailure(f)) return rt::errorCode();
    rt::Delete(f);
    return rt::errorCode();
}

void watch(FileBlock& f) {
    rt::Watch(f);
}

namespace {
// Files begun so far; empty means that commit() and rollback() have nothing to do and return 0.
std::vector<FileBlock*> inTransaction;
}

QCoro::Task<int> beginTransaction(std::vector<FileBlock*> files, std::chrono::milliseconds wait) {
    inTransaction.clear();
    for (FileBlock* f : files) {
        std::function<int()> attempt = [f] {
            rt::BeginTransaction(*f);
            return rt::errorCode();
        };
        int rc = co_await retryWhileRefused(attempt, wait);
        // Files begun before the refusal stay listed, so a rollback() by the caller still has them
        // to act on.
        if (rc != 0) co_return rc;
        inTransaction.push_back(f);
    }
    // Drops an error left by an earlier refused attempt.
    rt::clearError();
    co_return 0;
}

int commit() {
    if (inTransaction.empty()) return 0;
    if (beforeCommitHook) beforeCommitHook();
    rt::Commit(*inTransaction.front());
    int rc = rt::errorCode();
    // Emptied even when the commit failed, so a rollback() after it does nothing and returns 0.
    inTransaction.clear();
    return rc;
}

int rollback() {
    if (inTransaction.empty()) return 0;
    rt::Rollback(*inTransaction.front());
    int rc = rt::errorCode();
    inTransaction.clear();
    return rc;
}

int lastError() {
    return rt::errorCode();
}

void setLastError(int code) {
    rt::setError(code, nullptr);
}

namespace testing {
void failWriteAfter(int writes, int error) {
    failAfter = writes;
    failError = error;
}
void setBeforeCommit(void (*hook)()) {
    beforeCommitHook = hook;
}
} // namespace testing

} // namespace vel::ri
