// The records of one booking in a file whose key begins with the booking
// number (DATES by DAT:ACTDATES_KEY, RESACT by RAC:ACTIVITY_KEY): a view for a
// page-loaded list that reads only that booking's records, straight from the
// key, never the rest of the file.
#pragma once

#include "runtime/browse/source.h"

#include <cstdint>
#include <string>
#include <vector>

struct FileBlock;
struct TwlKeyDesc;

namespace vel::calendar {

struct BookingRecordsDesc {
    FileBlock* file = nullptr;
    TwlKeyDesc* key = nullptr;
    std::size_t numberOffset = 0;                    // the LONG booking number leading the key
    std::vector<std::string> (*columns)() = nullptr; // row texts from the record buffer
    std::string (*keyText)() = nullptr;              // Entry::key of the record in the buffer
    // The key's fields after the booking number for seekKey(value), in the buffer
    // (null: seekKey starts at the booking's first record).
    void (*setKey)(std::string_view value) = nullptr;
};

class BookingRecords : public browse::RecordSource {
public:
    explicit BookingRecords(BookingRecordsDesc desc) : d_(desc) {}

    void setBooking(int32_t number) { booking_ = number; }
    int32_t booking() const { return booking_; }

    int open() override { return 0; }
    void close() override {}
    int setStart() override;
    int setEnd() override;
    int seekKey(std::string_view value) override;
    int seek(const browse::Position& position, browse::Seek how) override;
    int next(browse::Entry& out) override;
    int previous(browse::Entry& out) override;

    // The records read (tests and benchmarks).
    long reads() const { return reads_; }

private:
    int32_t numberInBuffer() const;
    void clearKey(int32_t number);
    int step(bool forward, browse::Entry& out);

    BookingRecordsDesc d_;
    int32_t booking_ = 0;
    bool pending_ = false;
    bool pendingForward_ = true;
    browse::Entry pendingEntry_;
    long reads_ = 0;
};

} // namespace vel::calendar
