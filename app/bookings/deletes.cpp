/*
 * Deletes booking dates, and bookings that have none left, in transactions that are tried again
 * while another station refuses. A single deletion goes from deleteBooking through inTransaction
 * to deleteOccurrences, which collects record numbers, removes those records and lets
 * removeIfEmpty decide about the booking. The batch walks the dates from the earliest, then sweeps
 * up bookings without dates, both through the same removeIfEmpty. These steps share the record
 * buffers of the three files, so a read overwrites what an earlier step left there. Compaction
 * stands apart: it opens each file itself and skips one still in use.
 */
#include "bookings/deletes.h"

#include "core/dict/files.h"
#include "core/fileuse.h"
#include "core/ri/ops.h"
#include "core/ri/ri.h"
#include "runtime/files.h"
#include "runtime/window/procedure.h"
#include "runtime/window/retry.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace vel::bookings {

using namespace dict;
using namespace std::chrono_literals;

namespace testing {
long batchRecordsPerTransaction = 20000;
std::function<void()> beforeBatchCommit;
} // namespace testing

namespace {

constexpr auto kRetryFor = 10s;
constexpr auto kPause = 30ms;

// Only these two codes lead to another attempt; any other code ends the work at once.
bool refused(int rc) {
    return rc == TWL_ELOCKED || rc == TWL_EHELD;
}

// A sequential read ends by running out of records, so that code counts as success.
int endOfRead(int rc) {
    return rc == TWL_ENORECORD ? 0 : rc;
}

void fail(const char** failedFile, const char* label) {
    if (failedFile) *failedFile = label;
}

// Record numbers of the booking's records through a key that starts with its
// number (the first field of DATES and RESACT).
int recordsOf(FileBlock& f, TwlKeyDesc& key, int32_t act, std::vector<int32_t>& out) {
    out.clear();
    ri::clearBuffer(f);
    std::memcpy(f.record, &act, 4);
    rt::SetKeyValue(f, key);
    int rc = rt::errorCode();
    while (rc == 0) {
        rt::Next(f);
        if ((rc = rt::errorCode()) != 0) break;
        int32_t n;
        std::memcpy(&n, f.record, 4);
        if (n != act) break;
        out.push_back(rt::CurrentRecordNumber(f));
    }
    return endOfRead(rc);
}

// Works from numbers gathered beforehand, so that removing a record cannot disturb the keyed read
// that found it. It stops at the first error and leaves undoing the earlier removals to the
// caller's rollback.
int removeAll(FileBlock& f, const std::vector<int32_t>& numbers) {
    for (int32_t n : numbers) {
        int rc = ri::getByRecordNumber(f, n);
        if (rc == 0) rc = ri::remove(f);
        if (rc) return rc;
    }
    return 0;
}

// Whether the booking has a DATES record.
int hasDates(int32_t act, bool& any) {
    ri::clearBuffer(DATES);
    DAT.ACTNUMBER = act;
    rt::SetKeyValue(DATES, DAT.ACTNUMBER_KEY);
    int rc = rt::errorCode();
    any = false;
    if (rc == 0) {
        rt::Next(DATES);
        rc = rt::errorCode();
        // A booking without dates leaves the read on some other booking's record, so the number
        // has to be compared.
        if (rc == 0) any = DAT.ACTNUMBER() == act;
    }
    return endOfRead(rc);
}

// The booking's RESACT records and its ACTIVITY record (when stored).
int removeBooking(int32_t act, const char** failedFile) {
    std::vector<int32_t> numbers;
    int rc = recordsOf(RESACT, RAC.ACTIVITY_KEY, act, numbers);
    if (rc == 0) rc = removeAll(RESACT, numbers);
    if (rc) return fail(failedFile, "RESACT"), rc;
    ri::clearBuffer(ACTIVITY);
    ACT.ACTNUMBER = act;
    rt::GetByKey(ACTIVITY, ACT.ACTNUMBER_KEY);
    rc = rt::errorCode();
    // A missing ACTIVITY record is no error: leftover resources are still removed and the booking
    // counts as deleted.
    if (rc == TWL_ENOTFOUNDREC) return 0;
    if (rc == 0) rc = ri::remove(ACTIVITY);
    if (rc) return fail(failedFile, "ACTIVITY"), rc;
    return 0;
}

// Once the booking has no date left, it goes too.
int removeIfEmpty(int32_t act, bool& removed, const char** failedFile) {
    bool any = false;
    removed = false;
    // Asked inside the transaction and after the dates were removed, so any date that remains
    // keeps the booking.
    if (int rc = hasDates(act, any)) return fail(failedFile, "DATES"), rc;
    if (any) return 0;
    if (int rc = removeBooking(act, failedFile)) return rc;
    removed = true;
    return 0;
}

// Begin over the three booking files, run `body`, commit; roll back and try
// again while another station refuses. The body returns 0 or an error code.
template <class Body> QCoro::Task<int> inTransaction(Body body, bool* beginFailed) {
    const auto until = std::chrono::steady_clock::now() + kRetryFor;
    for (;;) {
        std::vector<FileBlock*> files{&ACTIVITY, &DATES, &RESACT};
        int rc = co_await ri::beginTransaction(files, 5s);
        if (beginFailed) *beginFailed = rc != 0;
        if (rc == 0) {
            // The body can run several times, so it must reset its counters and outputs itself: a
            // rolled-back attempt leaves them filled.
            rc = body();
            if (rc == 0) rc = ri::commit();
            if (rc == 0) co_return 0;
        }
        // Reached after a failed begin, body or commit alike. The deadline is looked at only after
        // a failure, so the last attempt may end later than 10 seconds from the start.
        ri::rollback();
        if (!refused(rc) || std::chrono::steady_clock::now() > until || closingDown()) co_return rc;
        co_await sleepFor(kPause);
    }
}

// The shared buffers of the booking files, kept for the other windows around
// a piece of work.
struct KeptBuffers {
    // Captured on construction but put back only by an explicit put(). batchDelete calls it before
    // looking at the result, so its error returns are covered too.
    ri::RecordCopy act = ri::capture(ACTIVITY), dat = ri::capture(DATES), rac = ri::capture(RESACT);
    void put() const {
        ri::restore(ACTIVITY, act);
        ri::restore(DATES, dat);
        ri::restore(RESACT, rac);
    }
};

} // namespace

int countDates(int32_t act, int limit, int& count) {
    count = 0;
    ri::clearBuffer(DATES);
    DAT.ACTNUMBER = act;
    rt::SetKeyValue(DATES, DAT.ACTNUMBER_KEY);
    int rc = rt::errorCode();
    // Reading stops at the limit: a booking with 12 dates and a limit of 2 costs two reads and
    // gives 2.
    while (rc == 0 && count < limit) {
        rt::Next(DATES);
        if ((rc = rt::errorCode()) != 0 || DAT.ACTNUMBER() != act) break;
        ++count;
    }
    return endOfRead(rc);
}

int deleteOccurrences(const Occurrence& o, Scope scope, DeleteResult& out,
                      const char** failedFile) {
    out.dates = 0;
    out.bookingRemoved = false;
    const int32_t act = o.act;
    std::vector<int32_t> numbers;
    int rc = 0;
    switch (scope) {
    case Scope::JustThisOne:
    case Scope::ThisAndFuture: {
        // From the occurrence on, in date and time order: the booking's part
        // of DAT:DATETIME_KEY from that record to the end of the file.
        ri::clearBuffer(DATES);
        DAT.ACTNUMBER = act;
        DAT.DATE = o.date;
        DAT.TIME = o.start;
        DAT.ENDTIME = o.end;
        rt::SetKeyValue(DATES, DAT.ACTDATES_KEY);
        rc = rt::errorCode();
        bool first = true;
        while (rc == 0) {
            rt::Next(DATES);
            if ((rc = rt::errorCode()) != 0 || DAT.ACTNUMBER() != act) break;
            if (first) {
                // If the occurrence is gone, the key lands on a later one. With 10:00 deleted and
                // 11:00 still stored, 11:00 is read, differs from `o` and ends the loop with
                // nothing collected, so no other date is deleted in its place.
                const Occurrence got{act, DAT.DATE(), DAT.TIME(), DAT.ENDTIME()};
                if (got != o) break; // the occurrence itself is gone
                first = false;
            }
            numbers.push_back(rt::CurrentRecordNumber(DATES));
            if (scope == Scope::JustThisOne) break;
        }
        if ((rc = endOfRead(rc)) != 0) return fail(failedFile, "DATES"), rc;
        // Scope::All has no such test: it goes on with an empty list and still deletes a booking
        // that has no dates.
        if (numbers.empty()) return TWL_ENOTFOUNDREC;
        break;
    }
    case Scope::All:
        if ((rc = recordsOf(DATES, DAT.ACTNUMBER_KEY, act, numbers)))
            return fail(failedFile, "DATES"), rc;
        break;
    }
    if ((rc = removeAll(DATES, numbers))) return fail(failedFile, "DATES"), rc;
    out.dates = static_cast<long>(numbers.size());
    return removeIfEmpty(act, out.bookingRemoved, failedFile);
}

QCoro::Task<DeleteResult> deleteBooking(Occurrence o, Scope scope) {
    DeleteResult r;
    bool gone = false;
    const char* file = "";
    auto body = [&] {
        file = "";
        int rc = deleteOccurrences(o, scope, r, &file);
        gone = rc == TWL_ENOTFOUNDREC;
        return rc;
    };
    bool beginFailed = false;
    const int rc = co_await inTransaction(body, &beginFailed);
    if (rc == 0) co_return r;
    // The body may have filled these before the rollback; left alone, they would report deletions
    // that did not last.
    r.dates = 0;
    r.bookingRemoved = false;
    r.outcome = gone ? DeleteResult::Gone : DeleteResult::Failed;
    r.error = rc;
    r.failedFile = file;
    r.beginFailed = beginFailed;
    co_return r;
}

QCoro::Task<BatchResult> batchDelete(Date chosen, Date today,
                                     std::function<void(int percent)> progress) {
    BatchResult result;
    const Date cutoff = batchCutoff(chosen, today);
    auto report = [&](long done, long of, int from, int to) {
        // Maps done/of into the range from..to in whole percent: 50 of 100 in 0..90 gives 45. The
        // test on `of` also prevents a division by zero.
        if (progress && of > 0) progress(from + static_cast<int>((to - from) * done / of));
    };

    // 1. DATES in DAT:DATETIME_KEY order from the start, every record before
    // the cutoff deleted, so many per transaction; a booking whose last date
    // goes is deleted in the same transaction, with its resources.
    const long total = std::max<long>(1, rt::RecordCount(DATES));
    Date first = 0; // the earliest date, for the progress
    // With 45,000 old records and 20,000 per transaction, the passes delete 20,000, 20,000 and
    // 5,000; the short third pass ends the loop.
    for (bool done = false; !done;) {
        if (closingDown()) {
            result.stopped = true;
            co_return result;
        }
        long dates = 0, bookings = 0;
        Date reached = 0;
        const char* file = "";
        auto body = [&] {
            dates = bookings = 0;
            done = false;
            std::vector<int32_t> touched;
            ri::clearBuffer(DATES);
            // Each pass starts at the front again, because the records deleted by the passes
            // before it are gone.
            rt::SetKeyStart(DATES, DAT.DATETIME_KEY);
            int rc = rt::errorCode();
            while (rc == 0 && dates < testing::batchRecordsPerTransaction) {
                rt::Next(DATES);
                if ((rc = rt::errorCode()) != 0 || DAT.DATE() >= cutoff) break;
                if (!first) first = DAT.DATE();
                reached = DAT.DATE();
                touched.push_back(DAT.ACTNUMBER());
                if ((rc = ri::remove(DATES)) != 0) return fail(&file, "DATES"), rc;
                ++dates;
            }
            if ((rc = endOfRead(rc)) != 0) return fail(&file, "DATES"), rc;
            done = dates < testing::batchRecordsPerTransaction;
            // A booking can have several dates in one pass; dropping the repeats checks it once.
            // The check waits until the whole pass is deleted, when it is known which bookings
            // have dates left.
            std::sort(touched.begin(), touched.end());
            touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
            for (int32_t act : touched) {
                bool removed = false;
                if ((rc = removeIfEmpty(act, removed, &file))) return rc;
                if (removed) ++bookings;
            }
            if (testing::beforeBatchCommit) testing::beforeBatchCommit();
            return 0;
        };
        KeptBuffers kept;
        const int rc = co_await inTransaction(body, nullptr);
        kept.put();
        if (rc) {
            result.error = rc;
            result.failedFile = file;
            co_return result;
        }
        result.dates += dates;
        result.bookings += bookings;
        // Progress goes by dates: with the first at day 1000, the cutoff at 1100 and day 1050
        // reached, it reports 45. Without a usable first date, the deleted records are measured
        // against the count taken at the start.
        if (first && cutoff > first)
            report(reached - first, cutoff - first, 0, 90);
        else
            report(result.dates, total, 0, 90);
        co_await sleepFor(0ms);
    }

    // 3. Bookings that have no date at all (left so by anything before).
    std::vector<int32_t> empty;
    {
        // This walk only collects numbers, so no deletion disturbs its place in ACTIVITY. It runs
        // outside inTransaction, so the list holds mere candidates: removeIfEmpty checks each
        // again, and a booking given a date meanwhile stays.
        KeptBuffers kept;
        ri::clearBuffer(ACTIVITY);
        rt::SetKeyStart(ACTIVITY, ACT.ACTNUMBER_KEY);
        int rc = rt::errorCode();
        rt::NoMemo(ACTIVITY);
        while (rc == 0) {
            rt::NoMemo(ACTIVITY);
            rt::Next(ACTIVITY);
            if ((rc = rt::errorCode()) != 0) break;
            const int32_t act = ACT.ACTNUMBER();
            bool any = false;
            if ((rc = hasDates(act, any)) != 0) break;
            if (!any) empty.push_back(act);
        }
        kept.put();
        if ((rc = endOfRead(rc)) != 0) {
            result.error = rc;
            result.failedFile = "ACTIVITY";
            co_return result;
        }
    }
    report(1, 1, 0, 92);
    for (std::size_t i = 0; i < empty.size();) {
        if (closingDown()) {
            result.stopped = true;
            co_return result;
        }
        // At least one booking is taken per pass, so `i` moves on even with a limit of zero.
        // 45,000 bookings at 20,000 each give ends of 20,000, 40,000 and 45,000.
        const std::size_t end = std::min(
            empty.size(),
            i + static_cast<std::size_t>(std::max<long>(1, testing::batchRecordsPerTransaction)));
        long bookings = 0;
        const char* file = "";
        auto body = [&] {
            bookings = 0;
            for (std::size_t k = i; k < end; ++k) {
                bool removed = false;
                if (int rc = removeIfEmpty(empty[k], removed, &file)) return rc;
                if (removed) ++bookings;
            }
            if (testing::beforeBatchCommit) testing::beforeBatchCommit();
            return 0;
        };
        KeptBuffers kept;
        const int rc = co_await inTransaction(body, nullptr);
        kept.put();
        if (rc) {
            result.error = rc;
            result.failedFile = file;
            co_return result;
        }
        result.bookings += bookings;
        i = end;
    }
    if (progress) progress(100);
    co_return result;
}

std::vector<Compaction> compactBookingFiles() {
    std::vector<Compaction> out;
    for (FileBlock* f : {&DATES, &RESACT, &ACTIVITY}) {
        Compaction c;
        c.label = ri::fileLabel(*f);
        // A file that cannot be compacted gets its reason and the loop goes on, so the result has
        // an entry for each of the three files.
        if (useCountOf(*f) > 0) {
            c.why = "another Velmoran window has it open";
            out.push_back(c);
            continue;
        }
        rt::Open(*f, TWL_ACCESS_READWRITE | TWL_SHARE_DENY_ALL);
        int rc = rt::errorCode();
        if (rc == 0) {
            rt::RebuildAndTrim(*f);
            // The rebuild's code is read before Close can replace it. An error from Close counts
            // only after a successful rebuild, so the first failure is the one reported.
            rc = rt::errorCode();
            rt::Close(*f);
            if (rc == 0) rc = rt::errorCode();
        }
        if (rc == 0)
            c.done = true;
        else if (rc == TWL_ELOCKED || rc == TWL_EEXCLUSIVE)
            c.why = "another station has it open";
        else if (rc == TWL_ENOTFOUND)
            c.why = "the file does not exist";
        else
            c.why = rt::errorTextFor(rc) + " (" + std::to_string(rc) + ")";
        out.push_back(c);
    }
    return out;
}

} // namespace vel::bookings
