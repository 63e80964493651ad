// BROWSEBYDATE: "Browse Bookings". The booking dates from a chosen day on, in
// date and time order, on four tabs: all of them, those of a resource, of any
// resource of a group, or of a client; beside them the resources of the
// highlighted booking. Insert and Change open the booking form UPDATEACT,
// Delete the delete window DELACT, both found by name (off while missing).
#pragma once

#include <qcoro/qcorotask.h>

namespace vel {

QCoro::Task<> BROWSEBYDATE();

// Control numbers of the window.
namespace browsebydate {
enum : int {
    LIST = 1,
    DISPLAY_FROM = 2,
    CAL = 3,
    INSERT = 4,
    CHANGE = 5,
    DELETE = 6,
    CLOSE = 7,
    HELP = 8,
    SHEET = 9,
    TAB_DATE = 10,
    CAPTION_DATE = 11,
    TAB_RESOURCE = 12,
    RESOURCE_PROMPT = 13,
    RESOURCE_ENTRY = 14,
    RESOURCE_PICK = 15,
    CAPTION_RESOURCE = 16,
    TAB_GROUP = 17,
    GROUP_PROMPT = 18,
    GROUP_ENTRY = 19,
    GROUP_PICK = 20,
    CAPTION_GROUP = 21,
    TAB_CLIENT = 22,
    CLIENT_PROMPT = 23,
    CLIENT_ENTRY = 24,
    CLIENT_PICK = 25,
    CAPTION_CLIENT = 26,
    DISPLAY_PROMPT = 27,
    RESOURCE_LIST = 28,
};
// Columns of the main list.
enum : int {
    COL_DAY = 1,
    COL_DATE,
    COL_START,
    COL_END,
    COL_BOOKING,
    COL_CLIENT,
    COL_GROUP,
    COL_NUMBER,
};
} // namespace browsebydate

} // namespace vel
