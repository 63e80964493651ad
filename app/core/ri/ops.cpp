#include "core/ri/ops.h"

#include "runtime/files.h"
#include "runtime/window/retry.h"

#include <cstring>
#include <optional>
#include <string>

namespace vel::ri {

namespace {

// While the engine in use offers no transactions (error 80 on the begin),
// the routines undo their own writes on a failure: each write notes how to
// take it back, newest first.
struct Undo {
    enum Kind { Put, Add, Remove } kind;
    FileBlock* file;
    int32_t number;
    std::vector<uint8_t> image;
    std::vector<std::string> memos;
};
bool undoing = false; // writes are logged (a transaction without the engine's)
std::vector<Undo> undoLog;

Undo before(Undo::Kind kind, FileBlock& f) {
    Undo u{kind, &f, rt::CurrentRecordNumber(f), {}, {}};
    u.image.assign(f.record, f.record + f.recordLength);
    for (int i = 0; i < f.memoCount; ++i) {
        const TwlMemoDesc* m = f.memos[i];
        u.memos.emplace_back(m->buffer
                                 ? std::string(reinterpret_cast<const char*>(m->buffer), m->size)
                                 : std::string());
    }
    return u;
}

// The stored record as it was before a put or delete: the engine's copy of
// the current record (the buffer may already hold the new values).
Undo stored(Undo::Kind kind, FileBlock& f) {
    std::vector<uint8_t> keep(f.record, f.record + f.recordLength);
    std::vector<std::string> keepMemos;
    for (int i = 0; i < f.memoCount; ++i)
        keepMemos.emplace_back(
            f.memos[i]->buffer
                ? std::string(reinterpret_cast<const char*>(f.memos[i]->buffer), f.memos[i]->size)
                : std::string());
    int32_t n = rt::CurrentRecordNumber(f);
    rt::GetByRecordNumber(f, n);
    Undo u = before(kind, f);
    u.number = n;
    // Back to the record to write, current again.
    std::memcpy(f.record, keep.data(), keep.size());
    for (int i = 0; i < f.memoCount; ++i)
        if (f.memos[i]->buffer)
            std::memcpy(f.memos[i]->buffer, keepMemos[static_cast<std::size_t>(i)].data(),
                        f.memos[i]->size);
    return u;
}

void putBack(const Undo& u) {
    FileBlock& f = *u.file;
    auto fill = [&] {
        std::memcpy(f.record, u.image.data(), u.image.size());
        for (int i = 0; i < f.memoCount; ++i)
            if (f.memos[i]->buffer)
                std::memcpy(f.memos[i]->buffer, u.memos[static_cast<std::size_t>(i)].data(),
                            f.memos[i]->size);
    };
    switch (u.kind) {
    case Undo::Put:
        rt::GetByRecordNumber(f, u.number);
        fill();
        rt::Put(f);
        break;
    case Undo::Add:
        rt::GetByRecordNumber(f, u.number);
        rt::Delete(f);
        break;
    case Undo::Remove:
        fill();
        rt::Add(f);
        break;
    }
}

int failAfter = -1;
int failError = 5;

// A write that the test hook makes fail, as the driver would report it.
bool injectedFailure(FileBlock& f) {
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
    std::optional<Undo> u;
    if (undoing) u = stored(Undo::Put, f);
    rt::Put(f);
    int rc = rt::errorCode();
    if (rc == 0 && u) undoLog.push_back(std::move(*u));
    return rc;
}

int add(FileBlock& f) {
    if (injectedFailure(f)) return rt::errorCode();
    rt::Add(f);
    int rc = rt::errorCode();
    if (rc == 0 && undoing) undoLog.push_back(before(Undo::Add, f));
    return rc;
}

int remove(FileBlock& f) {
    if (injectedFailure(f)) return rt::errorCode();
    std::optional<Undo> u;
    if (undoing) u = stored(Undo::Remove, f);
    rt::Delete(f);
    int rc = rt::errorCode();
    if (rc == 0 && u) undoLog.push_back(std::move(*u));
    return rc;
}

void watch(FileBlock& f) {
    rt::Watch(f);
}

namespace {
std::vector<FileBlock*> inTransaction;
}

QCoro::Task<int> beginTransaction(std::vector<FileBlock*> files, std::chrono::milliseconds wait) {
    inTransaction.clear();
    undoLog.clear();
    undoing = false;
    for (FileBlock* f : files) {
        std::function<int()> attempt = [f] {
            rt::BeginTransaction(*f);
            return rt::errorCode();
        };
        int rc = co_await retryWhileRefused(attempt, wait);
        if (rc == TWL_EUNSUPPORTED) {
            // No transactions in this engine: undo our own writes instead.
            undoing = true;
            continue;
        }
        if (rc != 0) co_return rc;
        inTransaction.push_back(f);
    }
    rt::clearError();
    co_return 0;
}

int commit() {
    undoing = false;
    undoLog.clear();
    if (inTransaction.empty()) return 0;
    rt::Commit(*inTransaction.front());
    int rc = rt::errorCode();
    inTransaction.clear();
    return rc;
}

int rollback() {
    if (undoing) {
        int keep = rt::errorCode();
        FileBlock* keepFile = rt::errorFile();
        for (auto it = undoLog.rbegin(); it != undoLog.rend(); ++it)
            putBack(*it);
        undoLog.clear();
        undoing = false;
        rt::setError(keep, keepFile);
    }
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
} // namespace testing

} // namespace vel::ri
