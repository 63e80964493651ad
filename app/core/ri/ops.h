// The few file operations the integrity routines use, on a file's shared
// record buffer, as the runtime performs them. One place, so that a test can
// make the Nth write fail and see that every file stays as it was.
#pragma once

#include "twl/tarnwell.h"

#include <chrono>
#include <cstdint>
#include <qcoro/qcorotask.h>
#include <vector>

namespace vel::ri {

int getByRecordNumber(FileBlock& f, int32_t number);
int32_t currentRecordNumber(FileBlock& f);
// Place the file so that next() reads the first record at or after the key
// value now in the record buffer.
int seekKey(FileBlock& f, TwlKeyDesc& key);
int setKeyStart(FileBlock& f, TwlKeyDesc& key);
int next(FileBlock& f);
int getByKey(FileBlock& f, TwlKeyDesc& key);
int put(FileBlock& f);
int add(FileBlock& f);
int remove(FileBlock& f); // the current record
void watch(FileBlock& f); // the next read is compared again by put()

// Begin one transaction on the files, waiting up to `wait` for other
// stations without freezing the other windows.
QCoro::Task<int> beginTransaction(std::vector<FileBlock*> files, std::chrono::milliseconds wait);
int commit();
int rollback();

// The runtime's last error code (what the standard warnings show).
int lastError();
void setLastError(int code);

namespace testing {
// The write (put, add or remove) after `writes` more succeed fails with
// `error`; -1 switches the failure off.
void failWriteAfter(int writes, int error = 5);
// Called just before a routine commits its transaction, with every lock of it
// held (a test stops a station there); null: none.
void setBeforeCommit(void (*hook)());
} // namespace testing

} // namespace vel::ri
