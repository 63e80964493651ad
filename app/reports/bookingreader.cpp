/*
 * Walks the DATES records of a period in slices and hands each selected one, joined with its
 * booking and resources, to a callback. open() comes first: it compiles the filter and gathers the
 * group's resources, without which a group run would select nothing. Each read() saves the shared
 * buffers, lets place() find the record to go on from, and loops until the time is up, the period
 * ends or a read fails. booking() supplies the joined data from a cache kept for the whole run. A
 * failure goes through fail() and ends the reader for good.
 */
#include "reports/bookingreader.h"

#include "core/dict/files.h"
#include "core/ri/ri.h"
#include "runtime/expr.h"
#include "runtime/files.h"
#include "runtime/text.h"

#include <QElapsedTimer>
#include <cstring>

namespace vel::reports {

using namespace vel::dict;

// DAT:Date is bound to the address of the DATES buffer, so test() judges whichever record was read
// last. The names are kept beside the expression that was compiled against them.
struct BookingReader::Filter {
    rt::Bindings names;
    rt::Expression expression;
};

namespace {

QString memoText(const TwlMemoDesc& m) {
    const std::span<uint8_t> b = memoBytes(m);
    std::string_view s(reinterpret_cast<const char*>(b.data()), b.size());
    // A memo buffer ends at its first zero or in blanks.
    if (auto z = s.find('\0'); z != std::string_view::npos) s = s.substr(0, z);
    return rt::fromAnsi(rt::clip(s));
}

// The shared record buffers of the files a slice reads, put back after it.
struct SavedBuffers {
    lists::RecordCopy dates = ri::capture(DATES), activity = ri::capture(ACTIVITY),
                      resact = ri::capture(RESACT);
    ~SavedBuffers() {
        ri::restore(DATES, dates);
        ri::restore(ACTIVITY, activity);
        ri::restore(RESACT, resact);
    }
};

// Reads of one slice under one access of each file; nothing is written meanwhile.
struct Streams {
    Streams() {
        for (FileBlock* f : {&DATES, &ACTIVITY, &RESACT})
            rt::BeginStream(*f);
        rt::clearError();
    }
    ~Streams() {
        // EndStream may set the error code, so the one left by the reads is kept and put back.
        const int keep = rt::errorCode();
        FileBlock* keepFile = rt::errorFile();
        for (FileBlock* f : {&DATES, &ACTIVITY, &RESACT})
            rt::EndStream(*f);
        rt::setError(keep, keepFile);
    }
};

} // namespace

BookingReader::BookingReader(CalendarChoice choice, Options options)
    : choice_(std::move(choice)), options_(std::move(options)) {}

// Defined here because unique_ptr can delete a Filter only where the type is complete.
BookingReader::~BookingReader() = default;

// Must be called before any other driver call, as it takes the current error code. It returns
// false so that place() can use it after "||".
bool BookingReader::fail(FileBlock& file) {
    failed_ = &file;
    failedCode_ = rt::errorCode();
    done_ = true;
    return false;
}

BookingReader::Status BookingReader::open() {
    if (!options_.filter.empty()) {
        // The filter's names are this run's own: the period it copied, not the globals.
        filter_ = std::make_unique<Filter>();
        filter_->names.bindField("DAT:Date", rt::FieldType::Long, &DAT.DATE, sizeof DAT.DATE);
        const rt::Date start = choice_.start, end = choice_.end;
        filter_->names.bindValue("Calstart", [start] { return rt::Value::of(start); });
        filter_->names.bindValue("CalEnd", [end] { return rt::Value::of(end); });
        filter_->expression = rt::Expression::compile(options_.filter, filter_->names);
        // A filter that does not compile is dropped, and read() then limits by the period alone.
        if (!filter_->expression.ok()) {
            filterFailed_ = true;
            filter_.reset();
        }
    }
    if (choice_.resources == CalendarChoice::Resources::Group) {
        const lists::RecordCopy saved = ri::capture(GROUPRESOURCES);
        std::memset(GRP.GROUP, 0, sizeof GRP.GROUP);
        rt::assign(GRP.GROUP, choice_.group);
        // A zeroed resource sorts before any code, so the reading starts at the group's first
        // member.
        std::memset(GRP.RESOURCES, 0, sizeof GRP.RESOURCES);
        rt::SetKeyValue(GROUPRESOURCES, GRP_t::GROUP_KEY);
        int rc = rt::errorCode();
        // Group codes are kept apart ignoring letter case, as their key does.
        const std::string group = rt::upper(choice_.group);
        while (rc == 0) {
            rt::Next(GROUPRESOURCES);
            rc = rt::errorCode();
            if (rc != 0) break;
            if (rt::compare(rt::upper(rt::clip(rt::view(GRP.GROUP))), group) != 0) break;
            members_.insert(std::string(rt::clip(rt::view(GRP.RESOURCES))));
        }
        ri::restore(GROUPRESOURCES, saved);
        // Leaving the loop at the next group keeps rc at 0, and TWL_ENORECORD is just the end of
        // the file. Only other codes are failures.
        if (rc != 0 && rc != TWL_ENORECORD) {
            fail(GROUPRESOURCES);
            return Failed;
        }
    }
    done_ = choice_.end < choice_.start;
    return done_ ? Done : More;
}

// The first call seeks the start date with the other fields cleared, ahead of that day's bookings.
// Later calls seek again only if the file was moved.
bool BookingReader::place(bool moved) {
    if (!started_) {
        started_ = true;
        DAT.clear();
        DAT.DATE = choice_.start;
        rt::SetKeyValue(DATES, DAT_t::DATETIME_KEY);
        return rt::errorCode() == 0 || fail(DATES);
    }
    if (!moved) return true;
    rt::SetKeyPosition(DATES, DAT_t::DATETIME_KEY, position_);
    return rt::errorCode() == 0 || fail(DATES);
}

const BookingInfo* BookingReader::booking(int32_t number) {
    // Missing and unselected bookings are cached too, so they are not looked up again at their
    // next date.
    auto it = bookings_.find(number);
    if (it != bookings_.end()) return it->second.get();
    auto b = std::make_unique<BookingInfo>();

    ACT.ACTNUMBER = number;
    // Has to come before GetByKey, which would otherwise load the memo as well.
    if (!options_.notes) rt::NoMemo(ACTIVITY);
    rt::GetByKey(ACTIVITY, ACT_t::ACTNUMBER_KEY);
    if (rt::errorCode() == 0) {
        b->found = true;
        b->name = rt::field(ACT.NAME);
        b->client = rt::field(ACT.CLIENT);
        if (options_.notes) b->notes = memoText(ACT_t::NOTES);
    } else if (rt::errorCode() != TWL_ENOTFOUNDREC) {
        fail(ACTIVITY);
        return nullptr;
    }

    RAC.ACTNUMBER = number;
    std::memset(RAC.RESOURCE, 0, sizeof RAC.RESOURCE);
    rt::SetKeyValue(RESACT, RAC_t::ACTRESOURCE_KEY);
    int rc = rt::errorCode();
    while (rc == 0) {
        rt::Next(RESACT);
        rc = rt::errorCode();
        if (rc != 0 || RAC.ACTNUMBER != number) break;
        const std::string code(rt::clip(rt::view(RAC.RESOURCE)));
        switch (choice_.resources) {
        case CalendarChoice::Resources::All:
            b->resources << rt::fromAnsi(code);
            break;
        case CalendarChoice::Resources::One:
            if (rt::equal(code, choice_.resource)) b->resources << rt::fromAnsi(code);
            break;
        case CalendarChoice::Resources::Group:
            if (members_.count(code)) b->resources << rt::fromAnsi(code);
            break;
        }
    }
    if (rc != 0 && rc != TWL_ENORECORD) {
        fail(RESACT);
        return nullptr;
    }
    // With "All", a booking without resources is still printed; with "One" or "Group" at least one
    // must match.
    b->selected = choice_.resources == CalendarChoice::Resources::All || !b->resources.isEmpty();
    if (choice_.resources != CalendarChoice::Resources::One)
        b->resourcesText = b->resources.join(QStringLiteral(", ")).left(options_.resourcesWidth);
    // The map may rehash as it grows, but each BookingInfo is held by pointer and stays where it
    // is, so lines handed out earlier remain valid.
    return bookings_.emplace(number, std::move(b)).first->second.get();
}

BookingReader::Status BookingReader::read(std::chrono::milliseconds budget,
                                          const std::function<void(const BookingLine&)>& line) {
    if (done_) return failed_ ? Failed : Done;
    QElapsedTimer clock;
    clock.start();
    // Any driver call since the last slice may have moved DATES.
    const bool moved = started_ && rt::callCount() != positionCalls_;
    {
        // Declared before the streams, so it is destroyed after them: the streams end first, then
        // the buffers are put back.
        SavedBuffers saved;
        Streams streams;
        if (!place(moved)) return Failed;
        bool first = true;
        std::string at;
        for (int n = 0;; ++n) {
            // The clock is looked at once in 32 rounds, first at n = 31, so even a budget of zero
            // gets 31 reads done and the run moves on.
            if (n % 32 == 31 && clock.elapsed() >= budget.count()) break;
            rt::Next(DATES);
            const int rc = rt::errorCode();
            if (rc == TWL_ENORECORD) {
                done_ = true;
                break;
            }
            if (rc != 0) {
                fail(DATES);
                return Failed;
            }
            if (moved && first) {
                first = false;
                // Placed again on the record read last: it was printed already.
                rt::KeyPosition(DATES, DAT_t::DATETIME_KEY, at);
                // If a different record comes up, the old one is no longer there, and this one is
                // handled as new.
                if (at == position_) continue;
            }
            first = false;
            ++records_;
            const rt::Date date = DAT.DATE;
            // The records come in date order, so the first one past the end finishes the run.
            if (date > choice_.end) {
                done_ = true;
                break;
            }
            // Noted before the filter, so that percentDone() advances over records that are not
            // printed.
            lastDate_ = date;
            lastTime_ = DAT.TIME;
            if (filter_ && !filter_->expression.test()) continue;
            BookingLine l;
            l.actNumber = DAT.ACTNUMBER;
            l.date = date;
            l.time = DAT.TIME;
            l.endTime = DAT.ENDTIME;
            l.booking = booking(l.actNumber);
            if (!l.booking) return Failed;
            if (!l.booking->selected) continue;
            line(l);
        }
        // Taken while the DATES buffer still holds the last record read, before SavedBuffers puts
        // the old contents back.
        if (!done_) rt::KeyPosition(DATES, DAT_t::DATETIME_KEY, position_);
    }
    // Counted after the block, so that the reader's own closing calls are included. Counted
    // earlier, they could look like another window's and force a new seek in each slice.
    positionCalls_ = rt::callCount();
    return done_ ? Done : More;
}

int BookingReader::percentDone() const {
    if (done_) return 100;
    if (!started_ || lastDate_ < choice_.start) return 0;
    const double days = double(choice_.end - choice_.start + 1);
    const double through = (lastDate_ - choice_.start) + double(lastTime_) / rt::kDay;
    // In a period of 10 days, a last record at noon on the fourth day gives (3 + 0.5) * 100 / 10 =
    // 35. The cap of 99 leaves 100 to a reader that has finished.
    return std::clamp(int(through * 100 / days), 0, 99);
}

} // namespace vel::reports
