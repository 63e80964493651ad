#include "calendar/bookingrecords.h"

#include "runtime/files.h"

#include <climits>
#include <cstring>

namespace vel::calendar {

using browse::Entry;
using browse::Position;
using browse::READ_END;
using browse::READ_OK;

int32_t BookingRecords::numberInBuffer() const {
    int32_t n;
    std::memcpy(&n, d_.file->record + d_.numberOffset, sizeof n);
    return n;
}

// The buffer as a key value: the booking number, every later component zero
// (so that it sorts before the booking's records).
void BookingRecords::clearKey(int32_t number) {
    std::memset(d_.file->record, 0, d_.file->recordLength);
    std::memcpy(d_.file->record + d_.numberOffset, &number, sizeof number);
}

int BookingRecords::setStart() {
    pending_ = false;
    clearKey(booking_);
    rt::SetKeyValue(*d_.file, *d_.key);
    return rt::errorCode();
}

int BookingRecords::setEnd() {
    pending_ = false;
    const bool onlyTheNumber = d_.key->componentCount == 1 && (d_.key->attrA & TWL_KEY_DUPLICATES);
    if (onlyTheNumber) {
        // Reading back from the number of a key of duplicates reads its last record.
        clearKey(booking_);
        rt::SetKeyValue(*d_.file, *d_.key);
    } else if (booking_ < INT32_MAX) {
        // Back from the next number on: step() passes over a record of that number.
        clearKey(booking_ + 1);
        rt::SetKeyValue(*d_.file, *d_.key);
    } else {
        rt::SetKeyStart(*d_.file, *d_.key);
    }
    return rt::errorCode();
}

int BookingRecords::seekKey(std::string_view value) {
    pending_ = false;
    clearKey(booking_);
    if (d_.setKey) d_.setKey(value);
    rt::SetKeyValue(*d_.file, *d_.key);
    return rt::errorCode();
}

int BookingRecords::step(bool forward, Entry& out) {
    if (booking_ <= 0) return READ_END;
    for (;;) {
        if (forward)
            rt::Next(*d_.file);
        else
            rt::Previous(*d_.file);
        int rc = rt::errorCode();
        if (rc == TWL_ENORECORD) return READ_END;
        if (rc) return rc;
        ++reads_;
        const int32_t n = numberInBuffer();
        if (!forward && n > booking_) continue; // the next number's first record
        if (n != booking_) return READ_END;
        out.columns = d_.columns ? d_.columns() : std::vector<std::string>{};
        rt::KeyPosition(*d_.file, *d_.key, out.position);
        out.key = d_.keyText ? d_.keyText() : std::string();
        return READ_OK;
    }
}

int BookingRecords::seek(const Position& position, browse::Seek how) {
    pending_ = false;
    rt::SetKeyPosition(*d_.file, *d_.key, position);
    int rc = rt::errorCode();
    if (rc || how == browse::Seek::AtOrAfter) return rc;
    const bool forward = how == browse::Seek::After;
    Entry e;
    rc = step(forward, e);
    if (rc == READ_END) return 0;
    if (rc) return rc;
    if (e.position != position) {
        // The record at the position is gone; the one read stands in its place.
        pendingEntry_ = std::move(e);
        pending_ = true;
        pendingForward_ = forward;
    }
    return 0;
}

int BookingRecords::next(Entry& out) {
    if (pending_ && pendingForward_) {
        pending_ = false;
        out = std::move(pendingEntry_);
        return READ_OK;
    }
    pending_ = false;
    return step(true, out);
}

int BookingRecords::previous(Entry& out) {
    if (pending_ && !pendingForward_) {
        pending_ = false;
        out = std::move(pendingEntry_);
        return READ_OK;
    }
    pending_ = false;
    return step(false, out);
}

} // namespace vel::calendar
