// Building a calendar's pages from the bookings, a slice at a time: the part of a report
// run that knows neither windows nor printers. The report procedures drive it from their
// progress window; tests and the benchmark drive it to the end at once.
#pragma once

#include "reports/bookingreader.h"
#include "reports/calendarchoice.h"
#include "reports/calendarlayouts.h"
#include "runtime/report/report.h"

#include <chrono>
#include <memory>
#include <vector>

namespace vel::reports {

enum class CalendarKind {
    Day,        // DAYPORT
    Week,       // WEEKPORT (the choice already runs Monday to Sunday)
    Period,     // FLEXPER
    ByResource, // DAYPEO
};

class CalendarBuilder {
public:
    using Status = BookingReader::Status;

    CalendarBuilder(CalendarKind kind, CalendarChoice choice);

    // Before the first step: the group's members and the first record.
    Status open();
    // Reads and prints for about `budget`. More, Done or Failed.
    Status step(std::chrono::milliseconds budget);
    // 0 to 100.
    int percent() const;
    // The pages, once step() said Done.
    std::vector<report::PageModel> finish();

    int lines() const { return lines_; } // booking lines printed (0: an empty calendar)
    bool filterFailed() const { return reader_.filterFailed(); }
    FileBlock* failedFile() const { return reader_.failedFile(); }
    long recordsRead() const { return reader_.recordsRead(); }
    CalendarKind kind() const { return kind_; }

private:
    void printLine(const BookingLine& l);
    void printEntries(std::chrono::milliseconds budget);

    struct Entry { // DAYPEO: one booking under one resource
        QString resource;
        rt::Time time = 0, endTime = 0;
        int32_t actNumber = 0;
        QString name, notes;
    };

    CalendarKind kind_;
    CalendarChoice choice_;
    std::unique_ptr<CalendarValues> values_; // the report's items point into it
    report::Report report_;
    BookingReader reader_;
    int lines_ = 0;
    // DAYPEO collects, sorts, then prints its entries.
    std::vector<Entry> entries_;
    size_t printed_ = 0;
    bool collected_ = false;
    bool closed_ = false;
};

// A whole calendar at once, on files already open (tests, the benchmark).
struct CalendarPages {
    std::vector<report::PageModel> pages;
    int lines = 0;
    CalendarBuilder::Status status = CalendarBuilder::Status::Done;
};
CalendarPages buildCalendar(CalendarKind kind, const CalendarChoice& choice);

} // namespace vel::reports
