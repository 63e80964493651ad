// The booking windows. Each is a procedure without parameters; the repeat
// windows and the conflict window work on the session of the booking form
// that calls them (session.h).
#pragma once

#include <qcoro/qcorotask.h>

namespace vel {

QCoro::Task<> UPDATEACT(); // the booking form: RequestCode 1 add, 2 change (3 is refused)

QCoro::Task<> REPEATACT();  // "Booking Repeats"
QCoro::Task<> REPWINDOW();  // fixed periods: every N days, weeks or months
QCoro::Task<> REPWINDOW2(); // a specific weekday of each month
QCoro::Task<> REPWINDOW3(); // set days of each week
QCoro::Task<> CONFLDISP();  // "Booking Conflict"
QCoro::Task<> CHANGEREP();  // "Change Repeated Booking": which occurrences a change reaches

// "Delete Bookings": the occurrence the caller left in the DATES buffer (the
// highlighted one of a bookings list), this one alone, all, or this one and
// the later ones; ResponseCode 1 when something was deleted.
QCoro::Task<> DELACT();
// "Batch Delete Old Bookings": every booking date before a chosen day (never
// today or later), the bookings left without dates, then the three booking
// files compacted.
QCoro::Task<> BATCHDELETE();

QCoro::Task<> BROWSEROUTINE(); // routine booking names
QCoro::Task<> ADDROUTINEACT();
QCoro::Task<> BROWSEDURA(); // routine durations
QCoro::Task<> ADDDURA();

} // namespace vel
