// The rows of the bookings-by-date browse: DATES in date and time order
// (DAT:DATETIME_KEY, ties in record order) from a first day on, each record
// admitted by the tab's test against its booking, its resources or a group's
// members. A list window pages over it with browse::Page.
//
// Two ways to read the same rows, chosen afresh for every movement of the page:
// - walking DATES in key order and testing each record's booking: "By Date",
//   "By Resource", "By Group", and a client with many bookings. A page then reads
//   the records it shows and those it passes over between them: for a resource
//   or a group about (all bookings / the bookings it is in) per row shown, and
//   for each new booking among them one look-up of its resources;
// - merging: the bookings the filter admits are gathered (ACT:CLIENT_KEY,
//   RAC:RESOURCE_KEY) and their DATES records merged into the key's order
//   (DAT:ACTDATES_KEY per booking), so that a page reads only the records it
//   shows and one more per booking. A client's bookings are gathered at once
//   when there are few (gatherLimit()); a walk of a resource or a group that has
//   passed over four times as many records in one movement gathers theirs (up to
//   four times as many) and merges from where it stands, so that a rarely booked
//   resource costs no more than a few hundred look-ups a page.
// Every read goes through the shared record buffers of DATES, ACTIVITY, RESACT
// and GROUPRESOURCES, as every list of the program does; forms keep their own
// copy of what they edit.
#pragma once

#include "runtime/browse/source.h"
#include "runtime/datetime.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct FileBlock;

namespace vel::calendar {

enum class DateTab { ByDate = 1, ByResource = 2, ByGroup = 3, ByClient = 4 };

struct DateFilter {
    DateTab tab = DateTab::ByDate;
    rt::Date from = 0;    // DisplayFrom: no earlier date is listed
    std::string resource; // "By Resource": a resource code, compared exactly
    std::string group;    // "By Group": a group code, compared as its key does (any case)
    std::string client;   // "By Client": the whole client name, compared as its key does
};

// What a row keeps in Entry::columns: the record's own values as text.
enum DateColumn : int {
    COL_DATE,      // DAT:DATE as a number
    COL_TIME,      // DAT:TIME as a number
    COL_ENDTIME,   // DAT:ENDTIME as a number
    COL_NAME,      // ACT:NAME, the whole field without trailing blanks
    COL_CLIENT,    // ACT:CLIENT
    COL_GROUP,     // ACT:GROUP
    COL_ACTNUMBER, // DAT:ACTNUMBER
    COL_COUNT
};

// "Sun.", "Mon." ...: four characters of "Sun.Mon.Tue.Wed.Thu.Fri.Sat. " for a date.
std::string dayName(rt::Date date);

// How a movement reads its rows.
enum class Reading {
    Auto,  // merge the bookings of a client that has few, else walk
    Walk,  // walk DATES, test each record's booking through its files
    Merge, // gather the bookings of the client or the resource and merge their DATES records
};

class BookingDates : public browse::RecordSource {
public:
    explicit BookingDates(DateFilter filter = {}) : filter_(std::move(filter)) {}

    const DateFilter& filter() const { return filter_; }
    void setFilter(DateFilter filter) { filter_ = std::move(filter); }

    int open() override;
    void close() override;
    // The first record on or after the first day / the last record of the file.
    int setStart() override;
    int setEnd() override;
    // `value` is a date number as text: the first record on or after that day
    // (and never before the first day).
    int seekKey(std::string_view value) override;
    int seek(const browse::Position& position, browse::Seek how) override;
    int next(browse::Entry& out) override;
    int previous(browse::Entry& out) override;
    void beginReads() override;
    void endReads() override;

    // Reads the DATES record at `position` into the buffer, watched: 0 or the
    // engine's error; `admitted` tells whether the filter admits it now.
    int reread(const browse::Position& position, bool* admitted = nullptr);
    // The DATETIME_KEY position of the DATES record with the buffer's booking
    // number, date, start and end; empty when there is none.
    browse::Position positionOfBuffer();
    // Whether `resource` is a member of the group filter.
    int isMember(std::string_view resource, bool* member);

    // The file of the last read that failed (for message 35).
    FileBlock* failedFile() const { return failed_; }
    // For benchmarks and tests: DATES records read, those of them the filter
    // passed over, and whether the last movement merged gathered bookings.
    long reads() const { return reads_; }
    long passedOver() const { return passedOver_; }
    bool merged() const { return merge_; }
    // Tests and benchmarks: read every movement this way.
    void setReading(Reading r) { reading_ = r; }
    // The rows of a page, for choosing how to read one.
    void setPageRows(int rows) { pageRows_ = rows > 0 ? rows : 1; }

    // A DATES record in key order: date, start, end, then record number.
    struct Order {
        int32_t date = 0, time = 0, end = 0;
        uint32_t recno = 0;
        auto operator<=>(const Order&) const = default;
    };

private:
    struct Head {
        Order order;
        int32_t booking = 0;
        browse::Position position;
    };

    int prepare();
    bool blankFilter() const;
    int gather(int limit);
    int gatherResource(std::string_view code, int limit, int* seen);
    int step(bool forward, browse::Entry& out);
    int admitted(int32_t booking, bool* yes);
    int readBooking(int32_t booking);
    int loadMembers();
    int fill(browse::Entry& out, const Order& o, int32_t booking, const browse::Position& pos);
    int fail(FileBlock& file, int rc);
    Order bufferOrder() const;

    int mergeFrom(const Order& ref, bool inclusive, bool forward);
    int headOf(int32_t booking, const Order& ref, bool inclusive, bool forward, bool own = false);
    int mergeStep(bool forward, browse::Entry& out);

    DateFilter filter_;
    // Walking: a record read while placing the view, handed out by the next read
    // in its direction.
    bool pending_ = false;
    bool pendingForward_ = true;
    browse::Entry pendingEntry_;

    // What one movement knows (cleared when its reads begin).
    int depth_ = 0;
    int streamed_ = 0; // files read under one access (the first of readFiles)
    bool prepared_ = false;
    int prepareError_ = 0;
    std::unordered_map<int32_t, bool> admits_;
    bool membersLoaded_ = false;
    std::unordered_set<std::string> members_;

    // Merging: the gathered bookings, one head per booking in heap order, and
    // the last record handed out.
    bool merge_ = false;
    std::vector<int32_t> bookings_;
    std::vector<Head> heads_;
    bool headsForward_ = true;
    bool headsValid_ = false;
    bool haveLast_ = false;
    bool lastInclusive_ = false; // the place sought, not yet handed out
    Order last_;
    Reading reading_ = Reading::Auto;
    int pageRows_ = 20;
    bool gathered_ = false; // bookings_ holds every booking the filter admits
    int gatherLimit() const;
    bool mayGather_ = false; // a walk that passes over many records may gather once
    long passedInMove_ = 0;
    long switchAt_ = 0;
    int gatherAt_ = 0;

    FileBlock* failed_ = nullptr;
    long reads_ = 0, passedOver_ = 0;
};

} // namespace vel::calendar
