// Writing bookings: the booking number from CONTROL, a new booking, and a
// change checked against what the form read. Every save is one engine
// transaction over the files it writes: a failure at any write leaves every
// file as it was.
//
// The writes inside a transaction are plain functions (the benchmark calls
// them inside its own transaction); the save routines frame them: begin,
// write, commit, and on a refusal by another station (32, 43) roll back and
// try again for a while.
#pragma once

#include "bookings/occurrence.h"
#include "bookings/session.h"

#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>

namespace vel::bookings {

// A new booking number: the highest issued (in CONTROL, or used in ACTIVITY
// should CONTROL have lost some) plus one, added to CONTROL in one
// transaction, so that two stations never take the same number.
struct NumberResult {
    int error = 0; // 0, or the engine's code (the number was not taken)
    int32_t number = 0;
};
QCoro::Task<NumberResult> takeBookingNumber();

// A new booking: its ACTIVITY record, one DATES record per occurrence, one
// RESACT record per resource. Inside an open transaction; returns 0 or the
// first error (`failedFile`: the label of the file it concerns).
int writeNewBooking(const BookingImage& booking, const OccurrenceList& dates,
                    const ResourceList& resources, const char** failedFile = nullptr);

// What the form read when it opened a booking for change.
struct AsRead {
    BookingImage booking;
    int32_t recordNumber = 0;
    OccurrenceList dates;
    ResourceList resources; // in RAC:ACTRESOURCE_KEY order
};
// Reads a booking's records as the form opens it (ACT:ACTNUMBER in `act`).
int readBooking(int32_t act, AsRead& out);

// The first of the booking's tables that another station or window changed
// since it was read: "" when none, else "Dates", "Resources" or "Activity".
int changedSince(const AsRead& read, std::string& table);

// What the save of a changed booking writes: the booking's own record, and
// for a change of one occurrence or of the later ones the booking split off
// from it, with the DATES and RESACT records of both (each under its own
// number).
struct ChangePlan {
    BookingImage own;
    // Every occurrence went to the split-off booking: the booking itself is
    // deleted (its ACTIVITY and RESACT records) instead of written.
    bool removeOwn = false;
    std::optional<BookingImage> split; // added
    OccurrenceList dates;
    ResourceList resources;
};

// Writes the changed booking over the stored one: PUT of the ACTIVITY record
// (or its deletion), the ADD of the split-off booking's, the booking's DATES
// and RESACT records replaced by the plan's. Inside an open transaction.
// `splitFailed`: the ADD of the split-off booking was what failed.
int writeChangedBooking(const AsRead& read, const ChangePlan& plan,
                        const char** failedFile = nullptr, bool* splitFailed = nullptr);

struct SaveResult {
    enum Outcome { Saved, Failed, ChangedElsewhere } outcome = Saved;
    int error = 0;     // what failed (Failed)
    std::string table; // ChangedElsewhere: "Dates", "Resources" or "Activity"
    std::string failedFile;
    bool beginFailed = false; // the transaction could not be begun
    bool splitFailed = false; // the split-off booking could not be added
};
QCoro::Task<SaveResult> saveNewBooking(BookingImage booking, OccurrenceList dates,
                                       ResourceList resources);
QCoro::Task<SaveResult> saveChangedBooking(AsRead read, ChangePlan plan);

namespace testing {
// Called inside the number's transaction once the last number is read, and
// inside a change's transaction once it is compared (two-station tests stop
// the process there). Empty: nothing.
extern std::function<void()> afterNumberRead;
extern std::function<void()> afterChangeCompared;
} // namespace testing

} // namespace vel::bookings
