// A booking data set for benchmarks: ACTIVITY, DATES, RESACT and CONTROL with
// the RESOURCES, GROUP, GROUPRESOURCES and CLIENT records they name, written
// through the runtime's file operations (streams, so that a million
// occurrences take seconds, not a million durable commits).
//
//   rt::installEngine();                       // once
//   QDir::setCurrent(folder);                  // the data files go here
//   bench::openBookingFiles();                 // creates the missing files, opens all
//   bench::BookingDataStats s;
//   bench::writeBookingData({}, &s);           // 1,000,000 occurrences by default
//   ...
//   bench::closeBookingFiles();
//
// The set, deterministic for a given spec:
// - `days` consecutive days from `firstDay`, `perDay` occurrences on each. The
//   occurrence of slot s on day d belongs to a weekly series of slot s on d's
//   weekday: series run 3, 10, 26 or 52 weeks (by slot), so a booking has up
//   to 52 occurrences, all at the slot's time (08:00 to 17:45 in quarter
//   hours, 30 to 120 minutes long). Bookings are numbered 1, 2, ... in the
//   order of their first occurrence; CONTROL holds every number issued.
// - every booking holds `resourcesPerBooking` distinct resources of
//   `resources` (rooms, vans, projectors, people), a client of `clients`, a
//   name of about thirty kinds, the group of a quarter of them, notes on a
//   fifth, and its repeat rule ("Fixed Weeks" until its last date, "No
//   Repeats" for a series of one).
// - GROUP: "ALL" with every resource, and `groups` group lists of ten each.
// - CLIENT: "No Client" and `clients` - 1 more with contacts and phones.
// - WEEKDAY, DURLIST, USERPREF and ROUTINEACT: the reference records.
#pragma once

#include "runtime/datetime.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vel::bench {

struct BookingDataSpec {
    int days = 10000;
    int perDay = 100;
    int resources = 200;
    int resourcesPerBooking = 2;
    int clients = 500;
    int groups = 20;
    rt::Date firstDay = rt::dateOf(1, 3, 2000); // a Monday
};

struct BookingDataStats {
    long bookings = 0, dates = 0, booked = 0; // ACTIVITY, DATES, RESACT records
    long resources = 0, groups = 0, members = 0, clients = 0;
    int32_t lastNumber = 0; // the highest booking number issued
    std::string error;      // what failed, empty on success
};

// The name of resource i (0-based), of client i, of group i, as the set writes them.
std::string resourceCode(int i);
std::string clientName(int i);
std::string groupName(int i);

// Creates the thirteen engine files in the current folder when missing, and
// opens them (mode 0x42, as the program does). 0, or the error code.
int openBookingFiles(std::string* error = nullptr);
void closeBookingFiles();

// Writes the set into the open, empty files. `progress` receives 0..100.
// 0 on success, else the error code (stats->error says where).
int writeBookingData(const BookingDataSpec& spec, BookingDataStats* stats = nullptr,
                     const std::function<void(int percent)>& progress = {});

} // namespace vel::bench
