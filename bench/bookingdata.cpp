/*
 * Generates a reproducible set of bookings and writes it through the global record buffers of the
 * engine files. The caller opens the files first; writeBookingData then begins the streams, adds
 * reference records, resources, groups and clients, and walks the days in order, adding a booking
 * whenever a slot's weekly series starts and a date record for each slot on each day. The names
 * booked come from the same index functions that wrote the master records, so the references
 * match. The first failing add or stream call stops the rest through Writer.
 */
#include "bookingdata.h"

#include "core/dict/files.h"
#include "core/referencedata.h"
#include "core/ri/ri.h"
#include "runtime/files.h"
#include "runtime/text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vel::bench {

using namespace vel::dict;

namespace {

uint64_t mix(uint64_t x) { // splitmix64: the same set on every run
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The code below uses the lengths of these tables as plain numbers (40 first names, 10 last names,
// 25 companies, 20 trades, 20 groups, 30 kinds), so a table that changes length needs its modulus
// and range checks changed too.
const char* const kFirst[] = {
    "ANNA",  "BEN",   "CARLA", "DAVID", "EMMA",  "FRANK", "GRACE", "HENRY", "IRIS",  "JACK",
    "KAREN", "LEO",   "MARIA", "NOAH",  "OLGA",  "PETER", "QUINN", "ROSA",  "SAM",   "TINA",
    "UMAR",  "VERA",  "WILL",  "XENIA", "YUSUF", "ZOE",   "ALICE", "BORIS", "CLARA", "DENIS",
    "ELLA",  "FELIX", "GINA",  "HUGO",  "INES",  "JONAS", "LENA",  "MILO",  "NINA",  "OSCAR"};
const char* const kLast[] = {"Smith",  "Meyer",  "Brown",  "Novak", "Rossi",
                             "Dubois", "Jensen", "Garcia", "Kowal", "Lindqvist"};
const char* const kCompany[] = {"Acme",     "Baker",   "Castle",    "Delta",    "Ember",
                                "Falcon",   "Granite", "Harbor",    "Iris",     "Juniper",
                                "Keystone", "Lumen",   "Meridian",  "Northway", "Orchid",
                                "Pioneer",  "Quartz",  "Riverside", "Summit",   "Tandem",
                                "Union",    "Vantage", "Westfield", "Yardley",  "Zenith"};
const char* const kTrade[] = {"Trading",  "Legal",   "Health", "Logistics", "Media",
                              "Partners", "Systems", "Foods",  "Energy",    "Design",
                              "Builders", "Finance", "Travel", "Textiles",  "Labs",
                              "Motors",   "Press",   "Studio", "Dental",    "Schools"};
const char* const kGroups[] = {"SALES",     "ADMIN", "TRAINING", "SUPPORT",  "FLEET",
                               "ROOMS",     "IT",    "FINANCE",  "LEGAL",    "EVENTS",
                               "MARKETING", "HR",    "NORTH",    "SOUTH",    "EAST",
                               "WEST",      "NIGHT", "WEEKEND",  "PROJECTS", "VISITORS"};
const char* const kKinds[] = {
    "Staff meeting",    "Team briefing",   "Client visit",     "Training course",
    "Interview",        "Board meeting",   "Workshop",         "Sales call",
    "Site visit",       "Maintenance",     "Delivery run",     "Presentation",
    "Planning session", "Review",          "Induction",        "Customer demo",
    "Inventory check",  "Safety drill",    "Quarterly report", "Supplier meeting",
    "Coaching",         "Project kickoff", "Design review",    "Budget meeting",
    "Webinar",          "Focus group",     "Consultation",     "Exam",
    "Rehearsal",        "Open day"};
// Indexed by slot modulo 7: slot 0 runs series of 3 weeks, slot 1 of 10, slot 2 of 26, and slots 3
// to 6 of 52.
constexpr int kSeriesWeeks[] = {3, 10, 26, 52, 52, 52, 52};

// Keeps the first error: once rc is set, add and stream return false without touching a file, so
// stats.error goes on describing the call that failed first. The loops test rc to end early.
struct Writer {
    BookingDataStats& stats;
    int rc = 0;
    bool add(FileBlock& f, const char* what) {
        if (rc) return false;
        rt::Add(f);
        if ((rc = rt::errorCode()) != 0) {
            char buf[160];
            std::snprintf(buf, sizeof buf, "adding %s to %s failed with %d", what, ri::fileLabel(f),
                          rc);
            stats.error = buf;
            return false;
        }
        return true;
    }
    bool stream(FileBlock& f, bool begin) {
        if (rc) return false;
        if (begin)
            rt::BeginStream(f);
        else
            rt::EndStream(f);
        if ((rc = rt::errorCode()) != 0) {
            stats.error = std::string(begin ? "BeginStream" : "EndStream") + " of " +
                          ri::fileLabel(f) + " failed with " + std::to_string(rc);
            return false;
        }
        return true;
    }
};

void blankMemos(FileBlock& f) {
    ri::clearMemos(f);
}

} // namespace

// The ranges keep the codes distinct: 0-39 are ROOM01 to ROOM40, 40-49 VAN01 to VAN10, 50-59
// BEAMER01 to BEAMER10, and 60-419 the forty first names with a round number from 1 to 9, so 60 is
// ANNA1, 100 is ANNA2 and 419 is OSCAR9. From 420 on the index itself is the code, as in
// RES000420.
std::string resourceCode(int i) {
    char buf[16];
    if (i < 40)
        std::snprintf(buf, sizeof buf, "ROOM%02d", i + 1);
    else if (i < 50)
        std::snprintf(buf, sizeof buf, "VAN%02d", i - 39);
    else if (i < 60)
        std::snprintf(buf, sizeof buf, "BEAMER%02d", i - 49);
    else if (i < 60 + 40 * 9)
        std::snprintf(buf, sizeof buf, "%s%d", kFirst[(i - 60) % 40], (i - 60) / 40 + 1);
    else
        std::snprintf(buf, sizeof buf, "RES%06d", i);
    return buf;
}

// The company changes with each index and the trade every 25, which gives 500 different pairs: 1
// is "Baker Trading", 25 is "Acme Legal". From 500 on a number keeps the repeated pairs apart, so
// 500 is "Acme Trading 1".
std::string clientName(int i) {
    if (i == 0) return "No Client";
    std::string s = std::string(kCompany[i % 25]) + " " + kTrade[(i / 25) % 20];
    if (i >= 500) s += " " + std::to_string(i / 500);
    return s;
}

std::string groupName(int i) {
    if (i < 20) return kGroups[i];
    char buf[16];
    std::snprintf(buf, sizeof buf, "GROUP%04d", i);
    return buf;
}

// Stops at the first file that fails and returns its code; files opened before it stay open.
int openBookingFiles(std::string* error) {
    for (const FileInfo& info : engineFiles()) {
        FileBlock& f = *info.block;
        rt::Open(f);
        // A missing file is the one error answered by creating it. The second Open runs only if
        // Create succeeded, so the check below sees the code of whichever call came last.
        if (rt::errorCode() == TWL_ENOTFOUND) {
            rt::Create(f);
            if (rt::errorCode() == 0) rt::Open(f);
        }
        if (int rc = rt::errorCode()) {
            if (error)
                *error =
                    std::string("opening ") + info.label + " failed with " + std::to_string(rc);
            return rc;
        }
    }
    return 0;
}

void closeBookingFiles() {
    for (const FileInfo& info : engineFiles())
        rt::Close(*info.block);
}

int writeBookingData(const BookingDataSpec& spec, BookingDataStats* statsOut,
                     const std::function<void(int)>& progress) {
    BookingDataStats local;
    BookingDataStats& stats = statsOut ? *statsOut : local;
    stats = {};
    Writer w{stats};
    // The files that take the bulk of the records. ROUTINEACT is not among them; its few records
    // are added one by one.
    FileBlock* streamed[] = {&ACTIVITY, &DATES,     &RESACT,         &CONTROL,
                             &CLIENT,   &RESOURCES, &GROUPRESOURCES, &GROUP};
    for (FileBlock* f : streamed)
        w.stream(*f, true);
    if (w.rc) return w.rc;

    ensureReferenceData(); // preferences, weekdays, durations, "ALL", "No Client"
    for (const char* k :
         {"Staff meeting", "Client visit", "Training course", "Interview", "Board meeting"}) {
        ROU.clear();
        rt::assign(ROU.NAME, k);
        rt::Add(ROUTINEACT); // an existing one is a duplicate: left as it is
    }

    // At least 1, because R is the divisor wherever a resource is picked by remainder.
    const int R = std::max(1, spec.resources);
    for (int i = 0; i < R && !w.rc; ++i) {
        ri::clearBuffer(RESOURCES);
        blankMemos(RESOURCES);
        rt::assign(RES.RESOURCE, resourceCode(i));
        char name[40];
        // These ranges must match those of resourceCode, so that a ROOM code gets a room's name.
        // People's names can repeat while their codes differ: 60 and 100 are both "Anna Smith",
        // coded ANNA1 and ANNA2.
        if (i < 40)
            std::snprintf(name, sizeof name, "Meeting room %d", i + 1);
        else if (i < 50)
            std::snprintf(name, sizeof name, "Delivery van %d", i - 39);
        else if (i < 60)
            std::snprintf(name, sizeof name, "Projector %d", i - 49);
        else
            std::snprintf(name, sizeof name, "%c%s %s", kFirst[(i - 60) % 40][0],
                          rt::lower(kFirst[(i - 60) % 40] + 1).c_str(), kLast[i % 10]);
        rt::assign(RES.NAME, name);
        // Spreads the dates over the 30 days before firstDay, so each one lies before the first
        // occurrence.
        RES.DATE = spec.firstDay - 30 + i % 30;
        if (w.add(RESOURCES, "a resource")) ++stats.resources;
        ri::clearBuffer(GROUPRESOURCES);
        rt::assign(GRP.GROUP, "ALL");
        rt::assign(GRP.RESOURCES, resourceCode(i));
        if (w.add(GROUPRESOURCES, "an ALL member")) ++stats.members;
    }
    for (int g = 0; g < spec.groups && !w.rc; ++g) {
        ri::clearBuffer(GROUP);
        rt::assign(GRO.GROUP, groupName(g));
        if (w.add(GROUP, "a group")) ++stats.groups;
        for (int j = 0; j < std::min(10, R) && !w.rc; ++j) {
            ri::clearBuffer(GROUPRESOURCES);
            rt::assign(GRP.GROUP, groupName(g));
            // Steps through the resources so that the lists differ: with 200 resources, group 1
            // gets 7, 20, 33 and so on up to 124.
            rt::assign(GRP.RESOURCES, resourceCode((g * 7 + j * 13) % R));
            if (w.add(GROUPRESOURCES, "a group member")) ++stats.members;
        }
    }
    stats.groups += 1; // "ALL"
    const int C = std::max(1, spec.clients);
    // Starts at 1 because index 0 is "No Client", which ensureReferenceData supplies; it is
    // counted after the loop.
    for (int i = 1; i < C && !w.rc; ++i) {
        ri::clearBuffer(CLIENT);
        blankMemos(CLIENT);
        rt::assign(CLI.CLIENT, clientName(i));
        std::string contact = std::string(kFirst[i % 40]).substr(0, 1) +
                              rt::lower(std::string(kFirst[i % 40]).substr(1)) + " " +
                              kLast[(i / 40) % 10];
        rt::assign(CLI.CONTACT, contact);
        char phone[24];
        std::snprintf(phone, sizeof phone, "555-%04d", (i * 37) % 10000);
        rt::assign(CLI.PHONE, phone);
        if (w.add(CLIENT, "a client")) ++stats.clients;
    }
    stats.clients += 1; // "No Client"

    // The series running now, per (slot, weekday): its block of weeks and number.
    struct Running {
        // No week gives block -1, so the first visit to a slot and weekday always starts a series.
        int block = -1;
        int32_t number = 0;
    };
    const int slotCount = std::max(1, spec.perDay);
    std::vector<Running> running(static_cast<size_t>(slotCount) * 7);
    int32_t next = 0;
    int lastPercent = -1;
    for (int day = 0; day < spec.days && !w.rc; ++day) {
        // cls counts weekdays from firstDay, so 0 is the weekday of firstDay, whichever that is.
        const int cls = day % 7, week = day / 7;
        const int lastWeek = (spec.days - 1 - cls) / 7; // last week of this weekday
        for (int s = 0; s < slotCount && !w.rc; ++s) {
            const int len = kSeriesWeeks[s % 7];
            Running& run = running[static_cast<size_t>(s) * 7 + static_cast<size_t>(cls)];
            // The hour moves with each slot and the quarter hour every ten, so slot 23 starts at
            // 11:30 and slot 40 is back at 08:00. The 400 added here is taken off again before the
            // end is worked out.
            const rt::Time start = rt::timeOf(8 + s % 10, (s / 10) % 4 * 15) + 400;
            // Lengths cycle through 30, 60, 90 and 120 minutes. The s / 40 term shifts the cycle
            // when the start times repeat: slots 0 and 40 both start at 08:00 but last 30 and 60
            // minutes.
            const rt::Time end = start - 400 + rt::timeOf(0, 30 * (1 + (s + s / 40) % 4)) - 1;
            // Blocks are counted from week 0, so a 10-week slot changes booking at weeks 10, 20
            // and so on. Days are visited in order, which makes the numbers rise with the first
            // occurrence.
            if (run.block != week / len) {
                run.block = week / len;
                run.number = ++next;
                // The booking number is the only seed. Different bit ranges of h choose the kind,
                // client, group and notes, so adding a choice from unused bits leaves the existing
                // ones unchanged.
                const uint64_t h = mix(static_cast<uint64_t>(run.number));
                // The occurrences from this week to the end of the block, cut at the last week the
                // set contains. With 10,000 days, a 52-week series starting in week 1404 on
                // firstDay's weekday would run to week 1455, but the last week is 1428, so count
                // is 25 and REPEND falls on that 25th date.
                const int count = std::min(run.block * len + len - 1, lastWeek) - week + 1;
                ri::clearBuffer(ACTIVITY);
                // Only a fifth of the bookings write notes below; the others rely on the memo
                // being blank here, or they would carry the notes of an earlier booking.
                blankMemos(ACTIVITY);
                ACT.ACTNUMBER = run.number;
                rt::assign(ACT.NAME, kKinds[h % 30]);
                rt::assign(ACT.CLIENT, clientName(static_cast<int>((h >> 8) % C)));
                // The test for groups also guards the remainder below against a division by zero.
                if ((h >> 20) % 4 == 0 && spec.groups > 0)
                    rt::assign(ACT.GROUP, groupName(static_cast<int>((h >> 24) % spec.groups)));
                if (count > 1) {
                    rt::assign(ACT.REPEATTYPE, "Fixed Weeks");
                    ACT.REPNUMBER = int16_t(1);
                    ACT.REPEND = spec.firstDay + day + 7 * (count - 1);
                } else {
                    rt::assign(ACT.REPEATTYPE, "No Repeats");
                }
                if ((h >> 32) % 5 == 0) {
                    auto notes = memoText(ACT.NOTES);
                    std::string text = "Booked by " + std::string(kFirst[(h >> 40) % 40]) +
                                       "; bring the documents for " +
                                       clientName(int((h >> 8) % C)) + ".";
                    rt::assign(notes, text);
                }
                if (w.add(ACTIVITY, "a booking")) ++stats.bookings;
                CON.NUMBER = run.number;
                w.add(CONTROL, "a booking number");
                // Capped at R because the loop below looks for k different resources and would
                // never end if fewer existed.
                const int k = std::min(std::max(1, spec.resourcesPerBooking), R);
                std::vector<int> picked;
                uint64_t g = h;
                while (static_cast<int>(picked.size()) < k) {
                    // Hashes the previous value again for each draw; a resource already picked is
                    // dropped and the next draw tried.
                    g = mix(g);
                    int r = static_cast<int>(g % static_cast<uint64_t>(R));
                    if (std::find(picked.begin(), picked.end(), r) == picked.end())
                        picked.push_back(r);
                }
                for (int r : picked) {
                    ri::clearBuffer(RESACT);
                    RAC.ACTNUMBER = run.number;
                    rt::assign(RAC.RESOURCE, resourceCode(r));
                    if (w.add(RESACT, "a booked resource")) ++stats.booked;
                }
            }
            // Reached for each slot on each day, whether or not a booking was just added;
            // run.number ties the date to the series now running.
            ri::clearBuffer(DATES);
            DAT.ACTNUMBER = run.number;
            DAT.DATE = spec.firstDay + day;
            DAT.TIME = start;
            DAT.ENDTIME = end;
            if (w.add(DATES, "an occurrence")) ++stats.dates;
        }
        // 100LL makes the product 64-bit, so a large day count cannot overflow int. The callback
        // runs only when the percentage changes and ends at 100 on the last day.
        const int percent = static_cast<int>(100LL * (day + 1) / std::max(1, spec.days));
        if (progress && percent != lastPercent) progress(lastPercent = percent);
    }
    // A failing EndStream sets rc as well, so its code is returned and the remaining files are
    // skipped.
    for (FileBlock* f : streamed)
        if (!w.rc) w.stream(*f, false);
    stats.lastNumber = next;
    return w.rc;
}

} // namespace vel::bench
