// make_bookingdata: writes the benchmarks' booking data set (bookingdata.h)
// into a folder, for trying the windows on a large file.
//
//   make_bookingdata DIR [--days N] [--per-day N] [--resources N] [--clients N]
#include "bookingdata.h"

#include "runtime/files.h"

#include <QCoreApplication>
#include <QDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Exits with 2 for a command line it can't use and 1 when the folder, the files or the writing
// fail. The order matters: openBookingFiles is given no path, so the folder must exist and be the
// current one before it is called.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    vel::bench::BookingDataSpec spec;
    const char* dir = nullptr;
    for (int i = 1; i < argc; ++i) {
        auto number = [&](int& out) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "make_bookingdata: %s needs a number\n", argv[i]);
                std::exit(2);
            }
            // Steps past the value as well, so the loop goes on behind it: for `--days 30`, i ends
            // on the 30 and the loop's ++i moves to the next argument.
            out = std::atoi(argv[++i]);
        };
        if (!std::strcmp(argv[i], "--days"))
            number(spec.days);
        else if (!std::strcmp(argv[i], "--per-day"))
            number(spec.perDay);
        else if (!std::strcmp(argv[i], "--resources"))
            number(spec.resources);
        else if (!std::strcmp(argv[i], "--clients"))
            number(spec.clients);
        else if (argv[i][0] != '-' && !dir)
            dir = argv[i];
        else {
            // A second folder name ends up here too, since dir is already set by then.
            std::fprintf(stderr, "usage: make_bookingdata DIR [--days N] [--per-day N] "
                                 "[--resources N] [--clients N]\n");
            return 2;
        }
    }
    if (!dir) {
        std::fprintf(stderr, "usage: make_bookingdata DIR [--days N] [--per-day N] "
                             "[--resources N] [--clients N]\n");
        return 2;
    }
    // The result isn't looked at, because a folder that couldn't be made shows up when setCurrent
    // fails.
    QDir().mkpath(dir);
    if (!QDir::setCurrent(dir)) {
        std::fprintf(stderr, "make_bookingdata: cannot enter %s\n", dir);
        return 1;
    }
    vel::rt::installEngine();
    std::string error;
    if (vel::bench::openBookingFiles(&error) != 0) {
        std::fprintf(stderr, "make_bookingdata: %s\n", error.c_str());
        return 1;
    }
    vel::bench::BookingDataStats s;
    auto t = std::chrono::steady_clock::now();
    int rc =
        vel::bench::writeBookingData(spec, &s, [](int p) { std::fprintf(stderr, "\r%3d%%", p); });
    // Read before the files are closed, so closing them is not part of the reported seconds.
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
    // Closed before rc is tested, so a failed write also leaves the files closed.
    vel::bench::closeBookingFiles();
    // Ends the progress line, which the callback keeps rewriting with \r and no line break.
    std::fprintf(stderr, "\n");
    if (rc != 0) {
        std::fprintf(stderr, "make_bookingdata: %s\n", s.error.c_str());
        return 1;
    }
    std::printf("%ld bookings, %ld occurrences, %ld booked resources, %ld resources, %ld groups, "
                "%ld memberships, %ld clients in %.1f s\n",
                s.bookings, s.dates, s.booked, s.resources, s.groups, s.members, s.clients, secs);
    return 0;
}
