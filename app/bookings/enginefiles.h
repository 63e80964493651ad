// The conflict check's view of the engine files DATES, RESACT, ACTIVITY and
// SPECIAL, read through the runtime's file operations. The files must be open;
// the record buffers of the four files are left as they were found.
#pragma once

#include "bookings/conflicts.h"

#include <optional>

namespace vel::bookings {

class EngineBookingFiles : public BookingFiles {
public:
    int specialDays(std::vector<SpecialDay>& out) override; // read once per object
    int datesOn(Date d, std::vector<DateRow>& out) override;
    int resourcesOf(int32_t act, std::vector<std::string>& out) override;
    int bookingName(int32_t act, std::string& out) override;

private:
    std::optional<std::vector<SpecialDay>> specials_;
};

} // namespace vel::bookings
