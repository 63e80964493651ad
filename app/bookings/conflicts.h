// The conflict check: an occurrence against weekends, special periods and the
// other bookings of its resources, over a small interface to the booking
// files, so that it runs on the engine files and on tables of cases alike.
//
// Decisions of the conflict window, and what the loops of an OK make of them:
//
//   decision             loop mode (several occurrences)       single mode
//   0 AcceptThis         go on checking                        go on checking
//   1 AcceptAll          no further check in this OK           as loop
//   2 SkipDate           this occurrence is not scheduled;      (button disabled)
//                        the next one is checked from 0
//   3 StopSaveAccepted   this and every later one are dropped;  (button disabled)
//                        the earlier ones are saved
//   4 CancelErase        the OK is abandoned                    the OK is abandoned
//   close box            as 0
//
// Within one occurrence the windows come in this order, each stopping the rest
// unless it was answered 0: the weekend, each special period holding the date,
// each overlapping occurrence of another booking that shares a resource.
#pragma once

#include "bookings/occurrence.h"

#include <cstdint>
#include <functional>
#include <map>
#include <qcoro/qcorotask.h>
#include <string>
#include <vector>

namespace vel::bookings {

enum class ConflictKind : uint8_t { Clash = 0, SpecialDay = 1, Weekend = 2 };

enum Decision : uint8_t {
    AcceptThis = 0,
    AcceptAll = 1,
    SkipDate = 2,
    StopSaveAccepted = 3,
    CancelErase = 4,
};

struct SpecialDay {
    Date start = 0, end = 0;
    std::string description;
};

struct DateRow {
    int32_t act = 0;
    Date date = 0;
    Time start = 0, end = 0;
};

// What the check reads. Each call returns 0 or the engine's error code.
class BookingFiles {
public:
    virtual ~BookingFiles() = default;
    // Every special period, in SPE:DATE_KEY order.
    virtual int specialDays(std::vector<SpecialDay>& out) = 0;
    // Every occurrence dated d that starts before `startsBefore`, in
    // DAT:DATETIME_KEY order (one starting later cannot overlap).
    virtual int datesOn(Date d, Time startsBefore, std::vector<DateRow>& out) = 0;
    // The resource codes of a booking, in RAC:ACTIVITY_KEY order.
    virtual int resourcesOf(int32_t act, std::vector<std::string>& out) = 0;
    // The numbers of the bookings holding one of these resources (exactly
    // that code), ascending, each once.
    virtual int bookingsHolding(const std::vector<std::string>& resources,
                                std::vector<int32_t>& out) = 0;
    // ACT:NAME of a booking (blank when it has no ACTIVITY record).
    virtual int bookingName(int32_t act, std::string& out) = 0;
    // Around the reads of one occurrence's check, and around the checks of
    // many (nothing is shown in between): a source may hold its files for
    // the reads instead of taking them read by read.
    virtual void beginReads() {}
    virtual void endReads() {}
    virtual void holdReads() {}
    virtual void releaseReads() {}
};

struct Conflict {
    ConflictKind kind = ConflictKind::Clash;
    std::string description; // the other booking's name, the period's, or "         A Weekend"
    Date from = 0, to = 0;
    Time start = 0, end = 0;                 // the other booking's occurrence
    int32_t otherAct = 0;                    // clashes: the other booking
    std::vector<std::string> otherResources; // clashes: every resource of the other booking
};

inline constexpr const char* kWeekendText = "         A Weekend";

// Two spans overlap unless one ends at, or one time unit after, the other's start.
constexpr bool overlaps(Time start, Time end, Time otherStart, Time otherEnd) {
    return otherEnd - 1 > start && end - 1 > otherStart;
}

struct CheckError {
    int code = 0;          // 0: no error
    const char* file = ""; // the label of the file that could not be read
};

// Every conflict of one occurrence, in the order the windows show them.
// `resources`: the booking's resource codes; `weekends`: USP:WEEKEND is 1.
CheckError findConflicts(BookingFiles& files, const Occurrence& o,
                         const std::vector<std::string>& resources, bool weekends,
                         std::vector<Conflict>& out);

// The conflicts of many occurrences, read at once (the files held for all
// the reads): out[i] holds those of occurrences[i]. Stops at a read error.
CheckError findAllConflicts(BookingFiles& files, const std::vector<Occurrence>& occurrences,
                            const std::vector<std::string>& resources, bool weekends,
                            std::vector<std::vector<Conflict>>& out);

// Shows one conflict and returns the decision (the conflict window; tables of
// cases in tests). `loopMode`: "Skip This Date" and "Stop, Save Accepted" are offered.
using Decider = std::function<QCoro::Task<uint8_t>(const Conflict&, bool loopMode)>;

// One check as the form runs it: the conflicts of `o` through the decider
// until one is answered other than 0. `decision` is the OK's decision so far
// (1: everything is accepted, nothing is read) and comes back as the new one.
struct CheckRun {
    CheckRun(BookingFiles& f, std::vector<std::string> r, bool w, Decider d)
        : files(f), resources(std::move(r)), weekends(w), decide(std::move(d)) {}
    BookingFiles& files;
    std::vector<std::string> resources;
    bool weekends = false;
    Decider decide;
    uint8_t decision = AcceptThis;
    CheckError error;
    // The conflicts of the occurrences a loop is about to check, read before
    // its first window; checkConflicts takes them from here.
    void prepare(const std::vector<Occurrence>& occurrences);
    std::map<Occurrence, std::vector<Conflict>> prepared;
};
QCoro::Task<uint8_t> checkConflicts(CheckRun& run, const Occurrence& o, bool loopMode);

// OK of a new booking: every occurrence in list order, in loop mode.
// Skipped ones leave the list; a stop drops that one and every later one.
struct LoopOutcome {
    bool abandoned = false; // "Cancel, Erase Accepted" or a read error
    OccurrenceList kept;
};
QCoro::Task<LoopOutcome> checkEveryOccurrence(CheckRun& run, OccurrenceList list);

// Change of a booking: each entry to test gets the candidate values when
// accepted and stays as it was when skipped; a stop ends the loop, leaving the
// rest as they were (a cancel abandons the OK). An entry that is new (not
// stored yet) is not scheduled when skipped, nor when at or after a stop.
struct Candidate {
    std::size_t index = 0; // 0-based entry of the list
    Occurrence value;      // the entry as it would become
    bool isNew = false;
};
QCoro::Task<LoopOutcome> checkCandidates(CheckRun& run, OccurrenceList list,
                                         std::vector<Candidate> candidates);

} // namespace vel::bookings
