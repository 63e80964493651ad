// CALENDARMAIN: "Calendar Options". The user picks a period and format, the
// resources, the dates, the notes and the number of copies; Print starts the
// period's report procedure once per copy, each as a window of its own, and
// the options window stays open. The reports read the calendar globals
// (core/calendarglobals.h) that this window fills.
#pragma once

#include <qcoro/qcorotask.h>

namespace vel {

QCoro::Task<> CALENDARMAIN();

// Control numbers of the window.
namespace calendarmain {
enum : int {
    PERIOD = 1, // option box; radios 2..7 in the order of calendar::periodRules()
    DAY = 2,
    DAY_BY_RESOURCES = 3,
    WEEK = 4,
    FLEXIBLE = 5,
    SCAN_GROUP = 6,
    SCAN_RESOURCE = 7,
    RESOURCE_CHOICE = 8, // option box of CalResourceChoice
    ALL = 9,
    ONE = 10,
    GROUP_RADIO = 11,
    RESOURCE_BOX = 12,
    RESOURCE_PICK = 13,
    RESOURCE_ENTRY = 14,
    GROUP_BOX = 15,
    GROUP_PICK = 16,
    GROUP_ENTRY = 17,
    START_ENTRY = 18,
    START_CAL = 19,
    END_BOX = 20,
    END_CAL = 21,
    END_ENTRY = 22,
    END_PROMPT = 23,
    NOTES = 24,
    COPIES = 25,
    PRINT = 26,
    CLOSE = 27,
    HELP = 28,
    COPIES_PROMPT = 29,
    SUMMARY = 30,
    WEEK_PROMPT = 31,
    START_PROMPT = 32,
};
} // namespace calendarmain

} // namespace vel
