// BROWSEBYNAME: "Browse Bookings By Booking Name", a viewer that changes
// nothing: every booking in name order, and beside it the dates and times and
// the resources of the highlighted booking. Typing finds a name by its start.
#pragma once

#include <qcoro/qcorotask.h>

namespace vel {

QCoro::Task<> BROWSEBYNAME();

namespace browsebyname {
enum : int {
    BOOKINGS = 1,
    DATES_LIST = 2,
    RESOURCES_LIST = 3,
    CLOSE = 4,
    HELP = 5,
    DATES_CAPTION = 6,
    RESOURCES_CAPTION = 7,
};
// The longest name typed to find a booking: the whole of ACT:NAME.
inline constexpr int kLocatorLength = 50;
} // namespace browsebyname

} // namespace vel
