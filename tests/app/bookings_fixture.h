// Booking windows on real engine files: every file the booking form opens,
// the reference records, a fixed today, and verbs to fill and read bookings.
#pragma once

#include "bookings/session.h"
#include "core/referencedata.h"
#include "masterdata_fixture.h"
#include "runtime/picture.h"

#include <string>
#include <vector>

namespace bktest {

using namespace mdtest;
using namespace vel::bookings;

// Month comes before day, and the year defaults to 2026: d(1, 5) is January 5, 2026.
inline Date d(int month, int day, int year = 2026) {
    return rt::dateOf(month, day, year);
}
inline Time t(int h, int m = 0) {
    return rt::timeOf(h, m);
}

class BookingTest : public DataTest {
protected:
    // openMore and closeMore both walk this list, so a file added here is opened, bound, counted
    // and closed with the others.
    static std::vector<FileBlock*> moreFiles() { return {&CONTROL, &USERPREF, &WEEKDAY}; }
    void SetUp() override {
        DataTest::SetUp();
        // Today is pinned to January 2, 2026, 9:00, so results that depend on the current date do
        // not vary with the day of the run.
        rt::setFixedClock(d(1, 2), t(9));
        openMore();
        ensureReferenceData();
    }
    void TearDown() override {
        // Teardown runs in the reverse order of SetUp: these files close before the base fixture
        // takes down its own.
        closeMore();
        rt::setClock({});
        DataTest::TearDown();
    }
    void openMore() {
        for (FileBlock* f : moreFiles()) {
            rt::Open(*f);
            // A file that does not exist yet is created and opened again. Any other error goes
            // straight to the assertion below.
            if (rt::errorCode() == TWL_ENOTFOUND) {
                rt::Create(*f);
                rt::Open(*f);
            }
            // A failure returns before the use count is raised, so closeMore will skip this file.
            ASSERT_EQ(rt::errorCode(), 0) << ri::fileLabel(*f);
            rt::Bindings::global().bindFile(*f);
            ++useCountOf(*f);
        }
    }
    void closeMore() {
        for (FileBlock* f : moreFiles())
            if (useCountOf(*f) > 0) {
                // The count drops to zero before the single Close, whatever it was, so a second
                // closeMore does nothing.
                useCountOf(*f) = 0;
                rt::Close(*f);
            }
    }
    void reopenAll() {
        closeMore();
        closeAll();
        openAll();
        openMore();
    }

    // A session as the booking form has it when it calls a repeat window.
    BookingSession session(int32_t act, Occurrence current, const char* rule = "No Repeats") {
        BookingSession s;
        s.prefs = readPreferences();
        // The empty first entry lets day numbers 1 to 7 index the names directly: 1 is Monday, 7
        // is Sunday.
        const char* names[] = {"",         "Monday", "Tuesday",  "Wednesday",
                               "Thursday", "Friday", "Saturday", "Sunday"};
        for (int n = 1; n <= 7; ++n)
            s.dayNames[static_cast<std::size_t>(n)] = names[n];
        s.booking.act.ACTNUMBER = act;
        rt::assign(s.booking.act.REPEATTYPE, rule);
        // The booking number must be set before the two copies below, so that both carry act
        // whatever number the caller's occurrence held.
        current.act = act;
        s.current = current;
        s.occurrences = {current};
        s.currentPos = 1;
        return s;
    }

    static std::vector<Date> datesOf(const OccurrenceList& l) {
        std::vector<Date> out;
        for (const Occurrence& o : l)
            out.push_back(o.date);
        return out;
    }

    void resources(std::vector<const char*> codes) {
        for (const char* c : codes)
            resource(c);
    }

    // The booking files as text, for "nothing changed" comparisons.
    std::string dump() {
        // Each line starts with a letter for its file, and dates and times stay raw numbers, so
        // even a change of a hundredth of a second shows. USERPREF and WEEKDAY are not covered.
        std::string out;
        for (const std::string& s : all(ACTIVITY, ACT_t::ACTNUMBER_KEY, [] {
                 return std::to_string(ACT.ACTNUMBER()) + "|" + text(rt::view(ACT.NAME)) + "|" +
                        text(rt::view(ACT.CLIENT)) + "|" + text(rt::view(ACT.REPEATTYPE)) + "|" +
                        std::string(rt::clip(std::string_view(
                            reinterpret_cast<const char*>(memoBytes(ACT.NOTES).data()),
                            memoBytes(ACT.NOTES).size())));
             }))
            out += "A " + s + "\n";
        for (const std::string& s : all(DATES, DAT_t::ACTDATES_KEY, [] {
                 return std::to_string(DAT.ACTNUMBER()) + "|" + std::to_string(DAT.DATE()) + "|" +
                        std::to_string(DAT.TIME()) + "|" + std::to_string(DAT.ENDTIME());
             }))
            out += "D " + s + "\n";
        for (const std::string& s : booked())
            out += "R " + s + "\n";
        for (const std::string& s :
             all(CONTROL, CON_t::NUMBER_KEY, [] { return std::to_string(CON.NUMBER()); }))
            out += "C " + s + "\n";
        return out;
    }
    // Every DATES record of a booking: "date start-end" in DAT:ACTDATES_KEY order.
    std::vector<std::string> datesOfBooking(int32_t act) {
        std::vector<std::string> out;
        // Records of other bookings yield an empty string, which the loop drops.
        for (const std::string& s : all(DATES, DAT_t::ACTDATES_KEY, [act] {
                 if (DAT.ACTNUMBER() != act) return std::string();
                 // January 5 from 10:00:04 to 10:30 gives "Jan  5,2026 10:00:04-10:30:00"; the day
                 // is padded to two places.
                 return rt::formatPicture("D3", DAT.DATE()).toStdString() + " " +
                        rt::formatPicture("T4", DAT.TIME()).toStdString() + "-" +
                        rt::formatPicture("T4", DAT.ENDTIME()).toStdString();
             }))
            if (!s.empty()) out.push_back(s);
        return out;
    }
};

} // namespace bktest
