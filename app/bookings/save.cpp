/*
 * Hands out booking numbers and writes new or changed bookings with their dates and resources in
 * transactions that are rolled back on failure. The work goes through the global record buffers,
 * so nothing may reuse a buffer between filling it and writing it. saveNewBooking and
 * saveChangedBooking pass their writing steps to framed, which begins, commits and retries while
 * another station refuses. A changed booking is first read again and compared with the caller's
 * earlier reading; a difference ends the save without writing.
 */
#include "bookings/save.h"

#include "core/dict/files.h"
#include "core/ri/ops.h"
#include "core/ri/ri.h"
#include "runtime/files.h"
#include "runtime/text.h"
#include "runtime/window/retry.h"

#include <algorithm>
#include <cstring>

namespace vel::bookings {

using namespace dict;
using namespace std::chrono_literals;

namespace testing {
// Both hooks are empty unless set. This one runs between reading the last numbers and adding the
// new one, on the first attempt only; the other runs between comparison and writing, on each
// attempt that gets that far.
std::function<void()> afterNumberRead;
std::function<void()> afterChangeCompared;
} // namespace testing

namespace {

// Another station holds what the transaction needs: roll back and try again.
bool refused(int rc) {
    return rc == TWL_ELOCKED || rc == TWL_EHELD;
}

constexpr auto kRetryFor = 10s;
constexpr auto kPause = 30ms;

int endOfRead(int rc) {
    return rc == TWL_ENORECORD ? 0 : rc;
}

// The last entry of a key: 0 when the file is empty.
int lastOf(FileBlock& f, TwlKeyDesc& key, int32_t& number, const Num<int32_t>& field) {
    number = 0;
    rt::SetKeyStart(f, key);
    if (int rc = rt::errorCode()) return rc;
    if (f.memoCount) rt::NoMemo(f);
    rt::Previous(f); // backward from the start: the last entry
    int rc = rt::errorCode();
    // field refers to the record buffer, so it now holds the number of the entry just read. In an
    // empty file Previous fails, number stays 0 and endOfRead turns the code into 0.
    if (rc == 0) number = field;
    return endOfRead(rc);
}

void fail(const char** failedFile, const char* label) {
    if (failedFile) *failedFile = label;
}

// Record numbers of every record of the booking through a key on the number.
int recordsOf(FileBlock& f, TwlKeyDesc& key, int32_t act, const Num<int32_t>& field,
              std::vector<int32_t>& out) {
    out.clear();
    ri::clearBuffer(f);
    std::memcpy(f.record, &act, 4); // the number is the first field of DATES and RESACT
    rt::SetKeyValue(f, key);
    int rc = rt::errorCode();
    // The scan starts at the entries for act and stops at the first other number: with 7, 7, 9 and
    // act 7 it collects two. rc is tested before field, since the buffer counts only after a
    // successful read.
    while (rc == 0) {
        rt::Next(f);
        if ((rc = rt::errorCode()) != 0 || field() != act) break;
        out.push_back(rt::CurrentRecordNumber(f));
    }
    return endOfRead(rc);
}

int addDates(const OccurrenceList& dates, const char** failedFile) {
    for (const Occurrence& o : dates) {
        ri::clearBuffer(DATES); // DAT:DATETEXT and DAT:DAYNAME stay blank
        DAT.ACTNUMBER = o.act;
        DAT.DATE = o.date;
        DAT.TIME = o.start;
        DAT.ENDTIME = o.end;
        if (int rc = ri::add(DATES)) return fail(failedFile, "DATES"), rc;
    }
    return 0;
}

int addResources(const ResourceList& resources, const char** failedFile) {
    for (const ResourceEntry& r : resources) {
        ri::clearBuffer(RESACT);
        RAC.ACTNUMBER = r.act;
        rt::assign(RAC.RESOURCE, r.code);
        if (int rc = ri::add(RESACT)) return fail(failedFile, "RESACT"), rc;
    }
    return 0;
}

int removeAll(FileBlock& f, const std::vector<int32_t>& numbers, const char* label,
              const char** failedFile) {
    for (int32_t n : numbers) {
        int rc = ri::getByRecordNumber(f, n);
        if (rc == 0) rc = ri::remove(f);
        if (rc) return fail(failedFile, label), rc;
    }
    return 0;
}

} // namespace

QCoro::Task<NumberResult> takeBookingNumber() {
    const auto until = std::chrono::steady_clock::now() + kRetryFor;
    for (bool first = true;; first = false) {
        std::vector<FileBlock*> files{&CONTROL, &ACTIVITY};
        int rc = co_await ri::beginTransaction(files, 5s);
        int32_t next = 0;
        if (rc == 0) {
            int32_t issued = 0, used = 0;
            rc = lastOf(CONTROL, CON.NUMBER_KEY, issued, CON.NUMBER);
            if (rc == 0) rc = lastOf(ACTIVITY, ACT.ACTNUMBER_KEY, used, ACT.ACTNUMBER);
            if (rc == 0) {
                if (first && testing::afterNumberRead) testing::afterNumberRead();
                // With 120 issued in CONTROL and 118 used in ACTIVITY the result is 121; with both
                // files empty it is 1. The record added to CONTROL keeps the number taken even if
                // no booking is saved under it.
                next = std::max(issued, used) + 1;
                CON.NUMBER = next;
                rc = ri::add(CONTROL);
            }
            if (rc == 0) rc = ri::commit();
        }
        if (rc == 0) co_return NumberResult{0, next};
        ri::rollback();
        // The deadline is checked only after a failed attempt, so at least one is made. Errors
        // other than a lock or hold are returned at once.
        if (!refused(rc) || std::chrono::steady_clock::now() > until) co_return NumberResult{rc, 0};
        co_await sleepFor(kPause);
    }
}

int writeNewBooking(const BookingImage& booking, const OccurrenceList& dates,
                    const ResourceList& resources, const char** failedFile) {
    booking.toBuffer();
    if (int rc = ri::add(ACTIVITY)) return fail(failedFile, "ACTIVITY"), rc;
    if (int rc = addDates(dates, failedFile)) return rc;
    return addResources(resources, failedFile);
}

int readBooking(int32_t act, AsRead& out) {
    out = {};
    ri::clearBuffer(ACTIVITY);
    ACT.ACTNUMBER = act;
    rt::GetByKey(ACTIVITY, ACT.ACTNUMBER_KEY);
    if (int rc = rt::errorCode()) return rc;
    out.recordNumber = rt::CurrentRecordNumber(ACTIVITY);
    out.booking.fromBuffer();

    ri::clearBuffer(DATES);
    DAT.ACTNUMBER = act;
    // The dates are collected in the order of this key. changedSince compares whole lists, so a
    // reading in another order would look like a change.
    rt::SetKeyValue(DATES, DAT.ACTDATES_KEY);
    int rc = rt::errorCode();
    while (rc == 0) {
        rt::Next(DATES);
        if ((rc = rt::errorCode()) != 0 || DAT.ACTNUMBER() != act) break;
        out.dates.push_back({DAT.ACTNUMBER(), DAT.DATE(), DAT.TIME(), DAT.ENDTIME()});
    }
    if ((rc = endOfRead(rc)) != 0) return rc;

    ri::clearBuffer(RESACT);
    RAC.ACTNUMBER = act;
    rt::SetKeyValue(RESACT, RAC.ACTRESOURCE_KEY);
    rc = rt::errorCode();
    while (rc == 0) {
        rt::Next(RESACT);
        if ((rc = rt::errorCode()) != 0 || RAC.ACTNUMBER() != act) break;
        out.resources.push_back({std::string(rt::clip(rt::view(RAC.RESOURCE))), RAC.ACTNUMBER()});
    }
    return endOfRead(rc);
}

// The return value reports only a failed read; the finding is in table, empty when nothing
// differs. Just the first difference is named: if dates and resources both changed, it says Dates.
// Comparing record numbers also catches a booking deleted and stored again with the same contents
// in another record.
int changedSince(const AsRead& read, std::string& table) {
    table.clear();
    AsRead now;
    const int32_t act = read.booking.act.ACTNUMBER;
    int rc = readBooking(act, now);
    if (rc == TWL_ENOTFOUNDREC) {
        table = "Activity"; // deleted meanwhile
        return 0;
    }
    if (rc) return rc;
    if (now.dates != read.dates)
        table = "Dates";
    else if (now.resources != read.resources)
        table = "Resources";
    else if (now.recordNumber != read.recordNumber || !(now.booking == read.booking))
        table = "Activity";
    return 0;
}

int writeChangedBooking(const AsRead& read, const ChangePlan& plan, const char** failedFile,
                        bool* splitFailed) {
    const int32_t act = read.booking.act.ACTNUMBER;
    // The fetch comes before the new image is loaded, because it makes this record the one that
    // put or remove acts on, and fetching afterwards would overwrite the image in the buffer.
    int rc = ri::getByRecordNumber(ACTIVITY, read.recordNumber);
    if (rc == 0) {
        plan.own.toBuffer();
        rc = plan.removeOwn ? ri::remove(ACTIVITY) : ri::put(ACTIVITY);
    }
    if (rc) return fail(failedFile, "ACTIVITY"), rc;
    if (plan.split) {
        plan.split->toBuffer();
        if ((rc = ri::add(ACTIVITY))) {
            // Both ACTIVITY writes fail under the same label; this flag tells the caller it was
            // the split record.
            if (splitFailed) *splitFailed = true;
            return fail(failedFile, "ACTIVITY"), rc;
        }
    }
    // Dates and resources are replaced, not matched one by one. The old records must go first,
    // because recordsOf finds them by booking number and would also collect new ones added for
    // act.
    std::vector<int32_t> numbers;
    if ((rc = recordsOf(DATES, DAT.ACTNUMBER_KEY, act, DAT.ACTNUMBER, numbers)) ||
        (rc = removeAll(DATES, numbers, "DATES", failedFile)))
        return fail(failedFile, "DATES"), rc;
    if ((rc = addDates(plan.dates, failedFile))) return rc;
    if ((rc = recordsOf(RESACT, RAC.ACTIVITY_KEY, act, RAC.ACTNUMBER, numbers)) ||
        (rc = removeAll(RESACT, numbers, "RESACT", failedFile)))
        return fail(failedFile, "RESACT"), rc;
    return addResources(plan.resources, failedFile);
}

namespace {

// Begin over the three booking files, run `body`, commit; roll back and try
// again while another station refuses.
template <class Body> QCoro::Task<SaveResult> framed(Body body) {
    const auto until = std::chrono::steady_clock::now() + kRetryFor;
    for (;;) {
        // A fresh result for each attempt keeps the file name or flag of a refused attempt out of
        // the final answer.
        SaveResult r;
        std::vector<FileBlock*> files{&ACTIVITY, &DATES, &RESACT};
        int rc = co_await ri::beginTransaction(files, 5s);
        if (rc != 0) {
            r.beginFailed = true;
        } else {
            rc = body(r);
            if (rc == 0 && r.outcome == SaveResult::Saved) rc = ri::commit();
        }
        if (rc == 0 && r.outcome == SaveResult::Saved) co_return r;
        ri::rollback();
        if (rc == 0) co_return r; // changed elsewhere: rolled back, nothing written
        if (!refused(rc) || std::chrono::steady_clock::now() > until) {
            r.outcome = SaveResult::Failed;
            r.error = rc;
            co_return r;
        }
        co_await sleepFor(kPause);
    }
}

} // namespace

QCoro::Task<SaveResult> saveNewBooking(BookingImage booking, OccurrenceList dates,
                                       ResourceList resources) {
    // The arguments are held by value in this coroutine's frame. body refers to them there, and
    // awaiting framed keeps the frame alive through every retry.
    auto body = [&](SaveResult& r) {
        const char* file = "";
        int rc = writeNewBooking(booking, dates, resources, &file);
        r.failedFile = file;
        return rc;
    };
    co_return co_await framed(body);
}

QCoro::Task<SaveResult> saveChangedBooking(AsRead read, ChangePlan plan) {
    auto body = [&](SaveResult& r) {
        std::string table;
        int rc = changedSince(read, table);
        if (rc) return rc;
        // Returning 0 with ChangedElsewhere makes framed roll back and finish without another
        // attempt. The comparison runs inside the transaction and is repeated on each retry, so a
        // retry does not rely on an earlier result.
        if (!table.empty()) {
            r.outcome = SaveResult::ChangedElsewhere;
            r.table = table;
            return 0;
        }
        if (testing::afterChangeCompared) testing::afterChangeCompared();
        const char* file = "";
        rc = writeChangedBooking(read, plan, &file, &r.splitFailed);
        r.failedFile = file;
        return rc;
    };
    co_return co_await framed(body);
}

} // namespace vel::bookings
