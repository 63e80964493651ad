#include "calendar/bookingdates.h"

#include "core/dict/files.h"
#include "core/ri/ri.h"
#include "runtime/files.h"
#include "runtime/text.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

namespace vel::calendar {

using namespace vel::dict;
using browse::Entry;
using browse::Position;
using browse::READ_END;
using browse::READ_OK;

namespace {

// Group and client names are unique whatever their letter case, as their keys compare them.
bool sameName(std::string_view a, std::string_view b) {
    return rt::equal(rt::upper(rt::clip(a)), rt::upper(rt::clip(b)));
}

// The files a movement reads, those of every tab first.
FileBlock* const readFiles[] = {&DATES, &ACTIVITY, &RESACT, &GROUPRESOURCES};

bool ended(int rc) {
    return rc == TWL_ENORECORD || rc == TWL_ENOTFOUNDREC;
}

} // namespace

std::string dayName(rt::Date date) {
    static constexpr std::string_view table = "Sun.Mon.Tue.Wed.Thu.Fri.Sat. ";
    const int weekday = ((date % 7) + 7) % 7;
    return std::string(table.substr(static_cast<std::size_t>(weekday) * 4, 4));
}

// ---- around a movement -------------------------------------------------------

int BookingDates::open() {
    pending_ = false;
    headsValid_ = false;
    prepared_ = false;
    return 0;
}

void BookingDates::close() {
    pending_ = false;
    headsValid_ = false;
    prepared_ = false;
}

// One page's reads under one access of each file, and one look at the filter's
// bookings and members: what another station changed shows at the next movement.
void BookingDates::beginReads() {
    if (depth_++ > 0) return;
    streamed_ = filter_.tab == DateTab::ByDate || filter_.tab == DateTab::ByClient ? 2
                : filter_.tab == DateTab::ByResource                               ? 3
                                                                                   : 4;
    for (int i = 0; i < streamed_; ++i)
        rt::BeginStream(*readFiles[i]);
    rt::clearError();
    prepared_ = false;
    headsValid_ = false;
}

void BookingDates::endReads() {
    if (--depth_ > 0) return;
    const int keep = rt::errorCode();
    FileBlock* keepFile = rt::errorFile();
    for (int i = 0; i < streamed_; ++i)
        rt::EndStream(*readFiles[i]);
    rt::setError(keep, keepFile);
    prepared_ = false;
}

int BookingDates::fail(FileBlock& file, int rc) {
    failed_ = &file;
    return rc;
}

int BookingDates::prepare() {
    if (prepared_) return prepareError_;
    prepared_ = true;
    prepareError_ = 0;
    admits_.clear();
    membersLoaded_ = false;
    members_.clear();
    merge_ = false;
    gathered_ = false;
    passedInMove_ = 0;
    mayGather_ = reading_ != Reading::Walk && filter_.tab != DateTab::ByDate && !blankFilter();
    if (!mayGather_) return 0;
    // A walk reads a record about twelve times faster than a merge places a head:
    // passing over twelve records per booking of the limit costs what the merge would.
    gatherAt_ = gatherLimit();
    switchAt_ = 12L * gatherAt_;
    // A client's bookings are gathered at once (most clients have few); a
    // resource or a group is walked until the walk passes over many records.
    if (reading_ == Reading::Merge || filter_.tab == DateTab::ByClient) {
        mayGather_ = false;
        if ((prepareError_ = gather(reading_ == Reading::Merge ? INT32_MAX : gatherLimit())))
            return prepareError_;
        merge_ = gathered_;
    }
    return 0;
}

// Blank names have no entries in the optional keys: those are found by walking.
bool BookingDates::blankFilter() const {
    switch (filter_.tab) {
    case DateTab::ByClient:
        return rt::isBlank(filter_.client);
    case DateTab::ByResource:
        return rt::isBlank(filter_.resource);
    case DateTab::ByGroup:
        return rt::isBlank(filter_.group);
    default:
        return true;
    }
}

// A merge places one head per booking (a look-up each); a walk passes over about
// (all bookings / k) records per row shown, one read each but in the file's order,
// about five times cheaper. So a merge of k bookings pays while k * k * 5 is below
// rows * all bookings.
int BookingDates::gatherLimit() const {
    const double all = double(std::max<int32_t>(rt::RecordCount(ACTIVITY), 1));
    return std::max(64, int(std::sqrt(double(pageRows_) * all / 5)));
}

// RESACT records of one resource code exactly (the key ignores case) by RAC:RESOURCE_KEY.
int BookingDates::gatherResource(std::string_view code, int limit, int* seen) {
    rt::assign(RAC.RESOURCE, code);
    RAC.ACTNUMBER = 0;
    rt::SetKeyValue(RESACT, RAC_t::RESOURCE_KEY);
    if (int rc = rt::errorCode()) return fail(RESACT, rc);
    for (;;) {
        rt::Next(RESACT);
        int rc = rt::errorCode();
        if (ended(rc)) return 0;
        if (rc) return fail(RESACT, rc);
        if (!sameName(rt::view(RAC.RESOURCE), code)) return 0;
        if (++*seen > limit) return 0;
        if (rt::equal(rt::view(RAC.RESOURCE), code) && RAC.ACTNUMBER() > 0)
            bookings_.push_back(RAC.ACTNUMBER());
    }
}

// The bookings the filter admits, when there are at most `limit` records to read
// for them (else gathered_ stays false and the walk goes on testing each record).
int BookingDates::gather(int limit) {
    bookings_.clear();
    gathered_ = false;
    int seen = 0;
    if (filter_.tab == DateTab::ByClient) {
        rt::assign(ACT.CLIENT, filter_.client);
        rt::SetKeyValue(ACTIVITY, ACT_t::CLIENT_KEY);
        if (int rc = rt::errorCode()) return fail(ACTIVITY, rc);
        for (;;) {
            rt::NoMemo(ACTIVITY);
            rt::Next(ACTIVITY);
            int rc = rt::errorCode();
            if (ended(rc)) break;
            if (rc) return fail(ACTIVITY, rc);
            if (!sameName(rt::view(ACT.CLIENT), filter_.client)) break;
            if (++seen > limit) return 0;
            if (ACT.ACTNUMBER() > 0) bookings_.push_back(ACT.ACTNUMBER());
        }
    } else if (filter_.tab == DateTab::ByResource) {
        if (int rc = gatherResource(filter_.resource, limit, &seen)) return rc;
    } else {
        if (int rc = loadMembers()) return rc;
        std::vector<std::string> codes(members_.begin(), members_.end());
        for (const std::string& code : codes)
            if (int rc = gatherResource(code, limit, &seen)) return rc;
    }
    if (seen > limit) return 0;
    std::sort(bookings_.begin(), bookings_.end());
    bookings_.erase(std::unique(bookings_.begin(), bookings_.end()), bookings_.end());
    gathered_ = true;
    return 0;
}

// ---- the tests of one record ---------------------------------------------------

int BookingDates::readBooking(int32_t booking) {
    ACT.ACTNUMBER = booking;
    rt::NoMemo(ACTIVITY); // a row shows fields; the booking form reads the notes itself
    rt::GetByKey(ACTIVITY, ACT_t::ACTNUMBER_KEY);
    int rc = rt::errorCode();
    if (rc == 0) return 0;
    if (!ended(rc)) return fail(ACTIVITY, rc);
    // A booking without its record is listed with blank name, client and group.
    ri::clearBuffer(ACTIVITY);
    ri::clearMemos(ACTIVITY);
    return 0;
}

int BookingDates::loadMembers() {
    if (membersLoaded_) return 0;
    membersLoaded_ = true;
    members_.clear();
    rt::assign(GRP.GROUP, filter_.group);
    rt::blank(GRP.RESOURCES);
    rt::SetKeyValue(GROUPRESOURCES, GRP_t::GROUP_KEY);
    if (int rc = rt::errorCode()) return fail(GROUPRESOURCES, rc);
    for (;;) {
        rt::Next(GROUPRESOURCES);
        int rc = rt::errorCode();
        if (ended(rc)) break;
        if (rc) return fail(GROUPRESOURCES, rc);
        if (rt::isBlank(filter_.group) || !sameName(rt::view(GRP.GROUP), filter_.group)) break;
        members_.insert(std::string(rt::clip(rt::view(GRP.RESOURCES))));
    }
    return 0;
}

int BookingDates::isMember(std::string_view resource, bool* member) {
    browse::ReadBatch batch(*this);
    *member = false;
    if (int rc = loadMembers()) return rc;
    *member = members_.count(std::string(rt::clip(resource))) > 0;
    return 0;
}

int BookingDates::admitted(int32_t booking, bool* yes) {
    *yes = true;
    if (filter_.tab == DateTab::ByDate) return 0;
    if (auto it = admits_.find(booking); it != admits_.end()) {
        *yes = it->second;
        return 0;
    }
    *yes = false;
    if (gathered_) {
        *yes = std::binary_search(bookings_.begin(), bookings_.end(), booking);
        return 0;
    }
    if (filter_.tab == DateTab::ByClient) {
        if (int rc = readBooking(booking)) return rc;
        *yes = sameName(rt::view(ACT.CLIENT), filter_.client);
    } else if (filter_.tab == DateTab::ByResource) {
        // The booking's RESACT record of that resource; the key ignores case, so
        // the code found must be the very one.
        RAC.ACTNUMBER = booking;
        rt::assign(RAC.RESOURCE, filter_.resource);
        rt::GetByKey(RESACT, RAC_t::ACTRESOURCE_KEY);
        int rc = rt::errorCode();
        if (rc && !ended(rc)) return fail(RESACT, rc);
        *yes = rc == 0 && rt::equal(rt::view(RAC.RESOURCE), filter_.resource);
    } else {
        if (int rc = loadMembers()) return rc;
        RAC.ACTNUMBER = booking;
        rt::blank(RAC.RESOURCE);
        rt::SetKeyValue(RESACT, RAC_t::ACTIVITY_KEY);
        if (int rc = rt::errorCode()) return fail(RESACT, rc);
        while (!*yes) {
            rt::Next(RESACT);
            int rc = rt::errorCode();
            if (ended(rc)) break;
            if (rc) return fail(RESACT, rc);
            if (RAC.ACTNUMBER() != booking) break;
            std::string_view code = rt::clip(rt::view(RAC.RESOURCE));
            *yes = members_.count(std::string(code)) > 0;
        }
    }
    admits_[booking] = *yes;
    return 0;
}

BookingDates::Order BookingDates::bufferOrder() const {
    return {DAT.DATE(), DAT.TIME(), DAT.ENDTIME(),
            static_cast<uint32_t>(rt::CurrentRecordNumber(DATES))};
}

int BookingDates::fill(Entry& out, const Order& o, int32_t booking, const Position& pos) {
    if (int rc = readBooking(booking)) return rc;
    out.columns.resize(COL_COUNT);
    out.columns[COL_DATE] = std::to_string(o.date);
    out.columns[COL_TIME] = std::to_string(o.time);
    out.columns[COL_ENDTIME] = std::to_string(o.end);
    out.columns[COL_NAME].assign(rt::clip(rt::view(ACT.NAME)));
    out.columns[COL_CLIENT].assign(rt::clip(rt::view(ACT.CLIENT)));
    out.columns[COL_GROUP].assign(rt::clip(rt::view(ACT.GROUP)));
    out.columns[COL_ACTNUMBER] = std::to_string(booking);
    if (&out.position != &pos) out.position.assign(pos);
    out.key = out.columns[COL_DATE];
    return READ_OK;
}

// ---- walking DATES -------------------------------------------------------------

int BookingDates::step(bool forward, Entry& out) {
    for (;;) {
        if (forward)
            rt::Next(DATES);
        else
            rt::Previous(DATES);
        int rc = rt::errorCode();
        if (rc == TWL_ENORECORD) return READ_END;
        if (rc) return fail(DATES, rc);
        ++reads_;
        const int32_t booking = DAT.ACTNUMBER();
        if (DAT.DATE() < filter_.from) {
            // In date order everything further back is earlier still.
            if (!forward) return READ_END;
            ++passedOver_;
            continue;
        }
        bool yes = booking > 0;
        if (yes && (rc = admitted(booking, &yes))) return rc;
        if (!yes) {
            ++passedOver_;
            if (mayGather_ && ++passedInMove_ > switchAt_) {
                // A rare resource or group: its bookings, if few, are merged from here on.
                mayGather_ = false;
                const Order here = bufferOrder();
                if ((rc = gather(gatherAt_))) return rc;
                if (gathered_) {
                    merge_ = true;
                    if ((rc = mergeFrom(here, false, forward))) return rc;
                    return mergeStep(forward, out);
                }
            }
            continue;
        }
        rt::KeyPosition(DATES, DAT_t::DATETIME_KEY, out.position);
        return fill(out, bufferOrder(), booking, out.position);
    }
}

// ---- merging the gathered bookings ---------------------------------------------

namespace {
// Heads in a heap whose top is the next record in the reading direction.
struct HeadOrder {
    bool forward;
    template <class H> bool operator()(const H& a, const H& b) const {
        return forward ? b.order < a.order : a.order < b.order;
    }
};
} // namespace

// The booking's first record beyond `ref` in the direction (at `ref` too when
// inclusive), as a new head; none when the booking has no such record.
int BookingDates::headOf(int32_t booking, const Order& ref, bool inclusive, bool forward,
                         bool own) {
    DAT.ACTNUMBER = booking;
    DAT.DATE = ref.date;
    DAT.TIME = ref.time;
    DAT.ENDTIME = ref.end;
    // After the booking's own record: a booking has one record per date, start
    // and end, so the next end time up (down) is where its neighbour begins.
    if (own && !inclusive && ref.end != (forward ? INT32_MAX : INT32_MIN)) {
        DAT.ENDTIME = forward ? ref.end + 1 : ref.end - 1;
        inclusive = true;
    }
    rt::SetKeyValue(DATES, DAT_t::ACTDATES_KEY);
    if (int rc = rt::errorCode()) return fail(DATES, rc);
    for (;;) {
        if (forward)
            rt::Next(DATES);
        else
            rt::Previous(DATES);
        int rc = rt::errorCode();
        if (ended(rc)) return 0;
        if (rc) return fail(DATES, rc);
        ++reads_;
        if (DAT.ACTNUMBER() != booking) return 0;
        const Order o = bufferOrder();
        if (o.date < filter_.from) {
            if (!forward) return 0;
            ++passedOver_;
            continue;
        }
        const bool beyond =
            forward ? (inclusive ? o >= ref : o > ref) : (inclusive ? o <= ref : o < ref);
        if (!beyond) {
            ++passedOver_;
            continue;
        }
        Head h{o, booking, rt::KeyPosition(DATES, DAT_t::DATETIME_KEY)};
        heads_.push_back(std::move(h));
        std::push_heap(heads_.begin(), heads_.end(), HeadOrder{forward});
        return 0;
    }
}

int BookingDates::mergeFrom(const Order& ref, bool inclusive, bool forward) {
    heads_.clear();
    headsForward_ = forward;
    headsValid_ = true;
    last_ = ref;
    haveLast_ = true;
    lastInclusive_ = inclusive;
    for (int32_t booking : bookings_)
        if (int rc = headOf(booking, ref, inclusive, forward)) {
            headsValid_ = false;
            return rc;
        }
    return 0;
}

int BookingDates::mergeStep(bool forward, Entry& out) {
    if (!headsValid_ || headsForward_ != forward) {
        // Go on from the last record handed out (or the place last sought).
        if (!haveLast_)
            last_ = forward ? Order{filter_.from, 0, 0, 0}
                            : Order{INT32_MAX, INT32_MAX, INT32_MAX, UINT32_MAX};
        bool inclusive = !haveLast_ || lastInclusive_;
        if (int rc = mergeFrom(last_, inclusive, forward)) return rc;
    }
    if (heads_.empty()) return READ_END;
    std::pop_heap(heads_.begin(), heads_.end(), HeadOrder{forward});
    Head h = std::move(heads_.back());
    heads_.pop_back();
    last_ = h.order;
    lastInclusive_ = false;
    if (int rc = headOf(h.booking, h.order, false, forward, true)) {
        headsValid_ = false;
        return rc;
    }
    return fill(out, h.order, h.booking, h.position);
}

// ---- the view --------------------------------------------------------------------

int BookingDates::setStart() {
    browse::ReadBatch batch(*this);
    pending_ = false;
    if (int rc = prepare()) return rc;
    if (merge_) return mergeFrom(Order{filter_.from, 0, 0, 0}, true, true);
    ri::clearBuffer(DATES);
    DAT.DATE = filter_.from;
    rt::SetKeyValue(DATES, DAT_t::DATETIME_KEY);
    if (int rc = rt::errorCode()) return fail(DATES, rc);
    return 0;
}

int BookingDates::setEnd() {
    browse::ReadBatch batch(*this);
    pending_ = false;
    if (int rc = prepare()) return rc;
    if (merge_) return mergeFrom(Order{INT32_MAX, INT32_MAX, INT32_MAX, UINT32_MAX}, true, false);
    // Reading backward from the key's start reads its last record.
    rt::SetKeyStart(DATES, DAT_t::DATETIME_KEY);
    if (int rc = rt::errorCode()) return fail(DATES, rc);
    return 0;
}

int BookingDates::seekKey(std::string_view value) {
    browse::ReadBatch batch(*this);
    pending_ = false;
    if (int rc = prepare()) return rc;
    int32_t day = 0;
    std::from_chars(value.data(), value.data() + value.size(), day);
    day = std::max(day, filter_.from);
    if (merge_) return mergeFrom(Order{day, 0, 0, 0}, true, true);
    ri::clearBuffer(DATES);
    DAT.DATE = day;
    rt::SetKeyValue(DATES, DAT_t::DATETIME_KEY);
    if (int rc = rt::errorCode()) return fail(DATES, rc);
    return 0;
}

int BookingDates::seek(const Position& position, browse::Seek how) {
    browse::ReadBatch batch(*this);
    pending_ = false;
    if (int rc = prepare()) return rc;
    const bool forward = how != browse::Seek::Before;
    if (merge_) {
        // Place the merge by the record's own order; a record deleted meanwhile
        // is stood in for by its neighbour in the key.
        Order ref;
        bool inclusive = how == browse::Seek::AtOrAfter;
        rt::GetByKeyPosition(DATES, DAT_t::DATETIME_KEY, position);
        int rc = rt::errorCode();
        if (rc == 0) {
            ref = bufferOrder();
        } else if (ended(rc)) {
            rt::SetKeyPosition(DATES, DAT_t::DATETIME_KEY, position);
            if (forward)
                rt::Next(DATES);
            else
                rt::Previous(DATES);
            rc = rt::errorCode();
            if (ended(rc)) {
                heads_.clear();
                headsForward_ = forward;
                headsValid_ = true;
                return 0;
            }
            if (rc) return fail(DATES, rc);
            ref = bufferOrder();
            inclusive = true;
        } else {
            return fail(DATES, rc);
        }
        if (forward && ref < Order{filter_.from, 0, 0, 0}) ref = {filter_.from, 0, 0, 0};
        return mergeFrom(ref, inclusive, forward);
    }
    rt::SetKeyPosition(DATES, DAT_t::DATETIME_KEY, position);
    int rc = rt::errorCode();
    if (rc || how == browse::Seek::AtOrAfter) return rc ? fail(DATES, rc) : 0;
    Entry e;
    rc = step(forward, e);
    if (rc == READ_END) return 0; // nothing on that side: the next read that way ends too
    if (rc) return rc;
    if (e.position != position) {
        // The record at the position is gone or no longer admitted; the one read
        // stands in its place, and the file stands on it.
        pendingEntry_ = std::move(e);
        pending_ = true;
        pendingForward_ = forward;
    }
    return 0;
}

// A record read while placing the view comes first, also when that walk went
// over into merging.
int BookingDates::next(Entry& out) {
    browse::ReadBatch batch(*this);
    if (int rc = prepare()) return rc;
    if (pending_ && pendingForward_) {
        pending_ = false;
        out = std::move(pendingEntry_);
        return READ_OK;
    }
    pending_ = false;
    return merge_ ? mergeStep(true, out) : step(true, out);
}

int BookingDates::previous(Entry& out) {
    browse::ReadBatch batch(*this);
    if (int rc = prepare()) return rc;
    if (pending_ && !pendingForward_) {
        pending_ = false;
        out = std::move(pendingEntry_);
        return READ_OK;
    }
    pending_ = false;
    return merge_ ? mergeStep(false, out) : step(false, out);
}

// ---- single records ----------------------------------------------------------

int BookingDates::reread(const Position& position, bool* yes) {
    browse::ReadBatch batch(*this);
    pending_ = false;
    headsValid_ = false;
    if (yes) *yes = false;
    rt::Watch(DATES);
    rt::GetByKeyPosition(DATES, DAT_t::DATETIME_KEY, position);
    int rc = rt::errorCode();
    if (rc) return rc;
    if (!yes) return 0;
    // The tests read other files only: the DATES buffer keeps the record.
    if (DAT.DATE() < filter_.from || DAT.ACTNUMBER() <= 0) return 0;
    if (int rc2 = prepare()) return rc2;
    if (int rc2 = admitted(DAT.ACTNUMBER(), yes)) return rc2;
    return 0;
}

Position BookingDates::positionOfBuffer() {
    pending_ = false;
    headsValid_ = false;
    rt::GetByKey(DATES, DAT_t::ACTDATES_KEY);
    if (rt::errorCode() != 0) return {};
    return rt::KeyPosition(DATES, DAT_t::DATETIME_KEY);
}

} // namespace vel::calendar
