// The conflict check's view of the engine files DATES, RESACT, ACTIVITY and
// SPECIAL, read through the runtime's file operations. The files must be open
// and no transaction of this program running (the reads run in read-only
// transactions of their own); the record buffers of the four files are left
// as they were found.
#pragma once

#include "bookings/conflicts.h"

#include <optional>

namespace vel::bookings {

class EngineBookingFiles : public BookingFiles {
public:
    int specialDays(std::vector<SpecialDay>& out) override; // read once per object
    int datesOn(Date d, Time startsBefore, std::vector<DateRow>& out) override;
    int resourcesOf(int32_t act, std::vector<std::string>& out) override;
    int bookingsHolding(const std::vector<std::string>& resources,
                        std::vector<int32_t>& out) override;
    int bookingName(int32_t act, std::string& out) override;
    // A read-only transaction over the four files: their access lock is taken
    // once for all the reads of an occurrence, not once per read.
    void beginReads() override;
    void endReads() override;
    // The files held for many checks at once (nothing is shown in between):
    // the reads of every occurrence run in one read-only transaction.
    void holdReads() override;
    void releaseReads() override;

private:
    std::optional<std::vector<SpecialDay>> specials_;
    bool reading_ = false;
    bool held_ = false;
};

} // namespace vel::bookings
