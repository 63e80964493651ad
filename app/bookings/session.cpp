/*
 * Moves booking data between the engine's shared record buffers and the form's own copies.
 * BookingImage copies the ACTIVITY record and its memo both ways, readPreferences borrows the
 * USERPREF buffer and puts it back, and ruleOf reads a rule out of a record. handOver and takeOver
 * pass a session through one shared slot, so each handover must be taken before the next is made.
 */
#include "bookings/session.h"

#include "runtime/files.h"
#include "runtime/text.h"

#include <algorithm>

namespace vel::bookings {

using namespace dict;

void BookingImage::toBuffer() const {
    std::memcpy(ACT.bytes(), act.bytes(), sizeof act);
    auto memo = memoBytes(ACT.NOTES);
    std::copy_n(reinterpret_cast<const uint8_t*>(notes.data()), std::min(memo.size(), notes.size()),
                memo.begin());
}

void BookingImage::fromBuffer() {
    std::memcpy(act.bytes(), ACT.bytes(), sizeof act);
    // Blanks first, so that no earlier text is left behind the end of a shorter memo.
    notes.fill(' ');
    auto memo = memoBytes(ACT.NOTES);
    std::copy_n(memo.begin(), std::min(memo.size(), notes.size()),
                reinterpret_cast<uint8_t*>(notes.data()));
}

Preferences readPreferences() {
    Preferences p;
    // The defaults the program writes at start-up when the file is empty.
    p.startTime = 4320401, p.duration = 180001, p.beginDay = 2880001, p.endDay = 6480001;
    p.interval = 90001;
    const std::vector<uint8_t> keep(USERPREF.record, USERPREF.record + USERPREF.recordLength);
    rt::SetFileStart(USERPREF);
    // The fields are copied if both calls succeed; otherwise the defaults above stand.
    if (rt::errorCode() == 0) rt::Next(USERPREF);
    if (rt::errorCode() == 0) {
        p.name = rt::clip(rt::view(USP.NAME));
        p.client = rt::clip(rt::view(USP.CLIENT));
        p.resource = rt::clip(rt::view(USP.RESOURCE));
        p.startTime = USP.STARTTIME;
        p.duration = USP.DURATION;
        p.beginDay = USP.BEGINDAY;
        p.endDay = USP.ENDDAY;
        p.interval = USP.INTERVAL;
        p.weekends = USP.WEEKEND == 1;
    }
    std::copy(keep.begin(), keep.end(), USERPREF.record);
    return p;
}

namespace {
BookingSession* handed = nullptr;
}

void handOver(BookingSession* s) {
    handed = s;
}

BookingSession* takeOver() {
    BookingSession* s = handed;
    // Emptied on reading, so a window called without a handover gets null, not an earlier caller's
    // session.
    handed = nullptr;
    return s;
}

RepeatRule ruleOf(const dict::ACT_t& act, RepeatUnit unit) {
    RepeatRule r;
    r.unit = unit;
    r.number = act.REPNUMBER;
    r.week = std::string(act.WEEK, sizeof act.WEEK);
    r.weekday = act.WEEKDAY;
    for (std::size_t i = 0; i < 7; ++i)
        r.days[i] = act.SETDAY[i] == 1;
    r.until = act.REPEND;
    return r;
}

} // namespace vel::bookings
