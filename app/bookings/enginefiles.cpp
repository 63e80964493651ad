/*
 * Answers the conflict check's questions with keyed reads that return 0 or the engine's code,
 * where running out of records counts as 0. The list reads set a key, step forward until the
 * wanted value or range ends, and put the record buffer back. Around them, beginReads and endReads
 * bracket one occurrence, while holdReads and releaseReads keep a single transaction open across
 * many such pairs.
 */
#include "bookings/enginefiles.h"

#include "core/dict/files.h"
#include "core/ri/ri.h"
#include "runtime/files.h"
#include "runtime/text.h"

#include <algorithm>
#include <cstring>

namespace vel::bookings {

using namespace dict;

namespace {

// Keeps a file's record buffer (not its memos) as it was around one read.
class KeepBuffer {
public:
    // The destructor puts the bytes back, so every return path is covered. Copying is ruled out
    // because a second object would restore the buffer again at another moment.
    explicit KeepBuffer(FileBlock& f) : f_(f), saved_(f.record, f.record + f.recordLength) {}
    ~KeepBuffer() { std::memcpy(f_.record, saved_.data(), saved_.size()); }
    KeepBuffer(const KeepBuffer&) = delete;
    KeepBuffer& operator=(const KeepBuffer&) = delete;

private:
    FileBlock& f_;
    std::vector<uint8_t> saved_;
};

int endOfRead(int rc) {
    return rc == TWL_ENORECORD ? 0 : rc;
}

} // namespace

void EngineBookingFiles::holdReads() {
    beginReads();
    // Held only if the transaction really began; otherwise each later beginReads tries again for
    // itself.
    held_ = reading_;
}

void EngineBookingFiles::releaseReads() {
    // Must be cleared first, since endReads does nothing while the reads are held.
    held_ = false;
    endReads();
}

void EngineBookingFiles::beginReads() {
    if (held_) return;
    reading_ = false;
    for (FileBlock* f : {&DATES, &RESACT, &ACTIVITY, &SPECIAL}) {
        rt::BeginTransaction(*f);
        if (rt::errorCode() != 0) {
            // Inside another transaction, or refused for the moment: the reads
            // then take their locks one by one.
            if (f != &DATES) rt::Rollback(DATES);
            // A refusal is not reported to the caller. `reading_` stays false, so the matching
            // endReads has nothing to end.
            rt::clearError();
            return;
        }
    }
    reading_ = true;
}

void EngineBookingFiles::endReads() {
    if (held_ || !reading_) return;
    reading_ = false;
    rt::Rollback(DATES); // nothing was written: this ends the transaction of all four
    rt::clearError();
}

int EngineBookingFiles::specialDays(std::vector<SpecialDay>& out) {
    if (!specials_) {
        KeepBuffer keep(SPECIAL);
        std::vector<SpecialDay> all;
        rt::SetKeyStart(SPECIAL, SPE.DATE_KEY);
        int rc = rt::errorCode();
        while (rc == 0) {
            rt::Next(SPECIAL);
            if ((rc = rt::errorCode()) != 0) break;
            all.push_back(
                {SPE.STARTDATE(), SPE.ENDDATE(), std::string(rt::clip(rt::view(SPE.DESCRIPTION)))});
        }
        if ((rc = endOfRead(rc)) != 0) return rc;
        // Stored only after a complete read: an error leaves it unset and the next call reads
        // again, while an empty file is remembered as an empty list.
        specials_ = std::move(all);
    }
    out = *specials_;
    return 0;
}

int EngineBookingFiles::datesOn(Date d, Time startsBefore, std::vector<DateRow>& out) {
    out.clear();
    KeepBuffer keep(DATES);
    ri::clearBuffer(DATES);
    DAT.DATE = d;
    rt::SetKeyValue(DATES, DAT.DATETIME_KEY);
    int rc = rt::errorCode();
    while (rc == 0) {
        rt::Next(DATES);
        // The key runs by date and then time, so the first start at or after `startsBefore` ends
        // the read. With starts at 09:00, 10:00 and 11:00 and a limit of 10:00, only 09:00 is
        // returned.
        if ((rc = rt::errorCode()) != 0 || DAT.DATE() != d || DAT.TIME() >= startsBefore) break;
        out.push_back({DAT.ACTNUMBER(), DAT.DATE(), DAT.TIME(), DAT.ENDTIME()});
    }
    return endOfRead(rc);
}

int EngineBookingFiles::resourcesOf(int32_t act, std::vector<std::string>& out) {
    out.clear();
    KeepBuffer keep(RESACT);
    ri::clearBuffer(RESACT);
    RAC.ACTNUMBER = act;
    rt::SetKeyValue(RESACT, RAC.ACTIVITY_KEY);
    int rc = rt::errorCode();
    while (rc == 0) {
        rt::Next(RESACT);
        if ((rc = rt::errorCode()) != 0 || RAC.ACTNUMBER() != act) break;
        out.emplace_back(rt::clip(rt::view(RAC.RESOURCE)));
    }
    return endOfRead(rc);
}

int EngineBookingFiles::bookingsHolding(const std::vector<std::string>& resources,
                                        std::vector<int32_t>& out) {
    out.clear();
    KeepBuffer keep(RESACT);
    for (const std::string& code : resources) {
        // RAC:RESOURCE_KEY ignores letter case: only the exact code counts.
        ri::clearBuffer(RESACT);
        rt::assign(RAC.RESOURCE, code);
        rt::SetKeyValue(RESACT, RAC.RESOURCE_KEY);
        int rc = rt::errorCode();
        const std::string upper = rt::upper(code);
        while (rc == 0) {
            rt::Next(RESACT);
            if ((rc = rt::errorCode()) != 0) break;
            const std::string_view got = rt::clip(rt::view(RAC.RESOURCE));
            // Codes that differ only in case lie together in the key. Looking for "Room", the read
            // passes over "ROOM" without stopping, keeps the exact "Room" and ends at the first
            // code that differs beyond case.
            if (rt::upper(got) != upper) break;
            if (got == code) out.push_back(RAC.ACTNUMBER);
        }
        if ((rc = endOfRead(rc)) != 0) return rc;
    }
    // A booking that holds two of the resources was collected twice; it is returned once, in
    // number order.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return 0;
}

int EngineBookingFiles::bookingName(int32_t act, std::string& out) {
    out.clear();
    // Captured this way because KeepBuffer leaves out the memos. A booking that is not stored
    // gives 0 and an empty name.
    ri::RecordCopy keep = ri::capture(ACTIVITY);
    ri::clearBuffer(ACTIVITY);
    ACT.ACTNUMBER = act;
    rt::GetByKey(ACTIVITY, ACT.ACTNUMBER_KEY);
    int rc = rt::errorCode();
    if (rc == 0) out = rt::clip(rt::view(ACT.NAME));
    ri::restore(ACTIVITY, keep);
    return rc == TWL_ENOTFOUNDREC ? 0 : rc;
}

} // namespace vel::bookings
