// Reading the bookings a calendar prints: the DATES records of the period in date and
// time order, each with its booking (ACTIVITY) and its resources (RESACT), selected by
// the run's resource choice.
//
//   BookingReader r(choice, {.filter = "DAT:Date >= Calstart AND DAT:Date <= CalEnd"});
//   r.open();                           // the group's members, the first record
//   while (r.read(40ms, onLine) == BookingReader::More) ... let the window breathe
//
// Reads happen in slices. Between two slices other windows may read the same files:
// every slice puts the shared record buffers back as it found them and finds its own
// place in DATES again when anyone moved the file meanwhile. A booking's name, client,
// notes and resources are read once per run, at its first date.
#pragma once

#include "reports/calendarchoice.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

struct FileBlock;

namespace vel::reports {

// A booking as the reader found it at its first date in the period.
struct BookingInfo {
    bool found = false;    // its ACTIVITY record exists
    bool selected = false; // the resource choice prints it
    QString name, client;  // blank when the booking is missing
    QString notes;         // only when the reader was asked for them
    QStringList resources; // the selected ones, in resource order
    QString resourcesText; // "All" and "Group": the selected ones joined by ", "; "One": blank
};

// One date of a booking. `booking` stays valid as long as the reader.
struct BookingLine {
    int32_t actNumber = 0;
    rt::Date date = 0;
    rt::Time time = 0;
    rt::Time endTime = 0;
    const BookingInfo* booking = nullptr;
};

class BookingReader {
public:
    struct Options {
        std::string filter;       // the view's filter; empty: none (the period still limits)
        bool notes = false;       // read ACT:Notes
        int resourcesWidth = 255; // the resources text is cut to this many characters
    };
    enum Status { More, Done, Failed };

    BookingReader(CalendarChoice choice, Options options);
    ~BookingReader();

    // Loads the group's members and finds the first record of the period. Done / Failed
    // (failedFile() names the file). filterFailed() tells whether the filter could not be
    // used (the run shows message 36 and reads on without it).
    Status open();
    bool filterFailed() const { return filterFailed_; }

    // Reads on for about `budget`, calling `line` for every selected line in order.
    Status read(std::chrono::milliseconds budget,
                const std::function<void(const BookingLine&)>& line);

    // How far through the period the reading is, 0 to 100.
    int percentDone() const;
    long recordsRead() const { return records_; }
    FileBlock* failedFile() const { return failed_; }
    int failedCode() const { return failedCode_; }

private:
    const BookingInfo* booking(int32_t actNumber);
    bool fail(FileBlock& file);
    bool place(bool moved);

    CalendarChoice choice_;
    Options options_;
    std::set<std::string> members_; // "Group": the group's resources
    std::unordered_map<int32_t, std::unique_ptr<BookingInfo>> bookings_;
    // Where the reading stands in DATES: the position of the last record read, valid
    // while nobody made a driver call since.
    std::string position_;
    uint64_t positionCalls_ = 0;
    bool started_ = false;
    bool done_ = false;
    bool filterFailed_ = false;
    struct Filter;
    std::unique_ptr<Filter> filter_;
    rt::Date lastDate_ = 0;
    rt::Time lastTime_ = 0;
    long records_ = 0;
    FileBlock* failed_ = nullptr;
    int failedCode_ = 0;
};

} // namespace vel::reports
