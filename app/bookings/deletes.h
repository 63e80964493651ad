// Deleting bookings: one occurrence, an occurrence and the later ones, a whole
// booking (DELACT); and every booking date before a day with the bookings it
// leaves without dates (BATCHDELETE), then the compaction of the three
// booking files.
//
// Every deletion runs in a transaction over ACTIVITY, DATES and RESACT, and a
// booking whose last date goes is deleted (with its resources) in the same
// transaction: whatever fails or stops (a crash included), each booking on
// disk is whole or gone, never dates without their booking nor a booking
// without dates. DELACT deletes in one transaction; a batch deletes so many
// dates per transaction, in date order.
#pragma once

#include "bookings/occurrence.h"
#include "bookings/repeatscope.h"

#include <functional>
#include <qcoro/qcorotask.h>
#include <string>
#include <vector>

namespace vel::bookings {

struct DeleteResult {
    enum Outcome {
        Deleted,
        Gone,   // the occurrence is no longer stored (another station): nothing deleted
        Failed, // nothing deleted (rolled back)
    } outcome = Deleted;
    int error = 0;            // Failed: the engine's code
    std::string failedFile;   // Failed: the label of the file it concerns
    bool beginFailed = false; // Failed: the transaction could not be begun
    long dates = 0;           // DATES records deleted
    bool bookingRemoved = false;
};

// Inside an open transaction over the three files: deletes what `scope` says
// of the booking of `o` (its DATES record as the list showed it), and the
// booking with its resources once it has no date left. 0, TWL_ENOTFOUNDREC
// when `o` is no longer stored ("All" deletes whatever the booking holds), or
// the first error (`failedFile`: its file's label).
int deleteOccurrences(const Occurrence& o, Scope scope, DeleteResult& out,
                      const char** failedFile = nullptr);

// deleteOccurrences in a transaction of its own, tried again for a while
// when another station holds what it needs.
QCoro::Task<DeleteResult> deleteBooking(Occurrence o, Scope scope);

// How many DATES records the booking has, counting no further than `limit`.
int countDates(int32_t act, int limit, int& count);

// The day from which a batch delete keeps everything: the day chosen, and
// never later than today (today's and later dates always stay).
constexpr Date batchCutoff(Date chosen, Date today) {
    return chosen < today ? chosen : today;
}

struct BatchResult {
    long dates = 0;    // DATES records deleted
    long bookings = 0; // bookings deleted (left without dates)
    // Stopped by an error or the program's close-down: what was committed stays.
    int error = 0;
    std::string failedFile;
    bool stopped = false;
};

// Deletes every DATES record dated before batchCutoff(chosen, today), and
// every booking that has no DATES record left (with its RESACT records): the
// bookings whose last date it deletes, then every other booking without one.
// The three files must be open. `progress` gets 0..100 between transactions
// (the other windows run there; the shared record buffers are kept for them).
QCoro::Task<BatchResult> batchDelete(Date chosen, Date today,
                                     std::function<void(int percent)> progress = {});

struct Compaction {
    const char* label = "";
    bool done = false;
    std::string why; // not done: why ("another station has the file open", ...)
};

// Compacts DATES, RESACT and ACTIVITY in that order (RebuildAndTrim, each
// opened for this station alone). A file that another window of this program
// has open is left alone (the engine must not work under it), as is one that
// another station has open. The caller has released its own use of them.
std::vector<Compaction> compactBookingFiles();

namespace testing {
// DATES records a batch deletes per transaction.
extern long batchRecordsPerTransaction;
// Called inside each batch transaction before its commit; empty: nothing.
extern std::function<void()> beforeBatchCommit;
} // namespace testing

} // namespace vel::bookings
