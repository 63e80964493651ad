// The scans on real engine files: every file a scan opens, the reference
// records (the default preferences among them), a fixed today, and one fixture
// week of bookings that every scan test looks at.
//
// The week of Monday 5 January 2026 (today is Wednesday 7 January), resources
// ROOM1, ROOM2, ANNA, VAN; group SALES = ANNA, ROOM1, ROOM2; group EMPTY has
// no members.
//
//   #   name            client  resources      day  time
//   1   Board meeting   Acme    ROOM1          Mon  09:00-10:30
//   2   Interview       Bolt    ROOM2          Mon  10:00-11:00
//   3   Workshop        Crane   ROOM1, ANNA    Tue  13:00-15:00
//   4   Training        Delta   anna           Wed  08:00-12:00   (code stored in lower case)
//   5   Review          Acme    ROOM1          Wed  09:00-10:00
//   6   Call            Bolt    ROOM2          Wed  09:30-10:00
//   7   Sunday cleanup  Echo    ROOM2          Sun  14:00-15:00
//   8   Early van       Acme    VAN            Thu  07:00-09:00
//   9   Late show       Crane   ROOM1          Fri  17:30-19:00
//   10  Next week       Acme    ROOM1          Mon 12 Jan 09:00-10:00
//   11  Last week       Bolt    ROOM1          Fri 2 Jan 09:00-10:00
#pragma once

#include "core/preferences.h"
#include "core/referencedata.h"
#include "masterdata_fixture.h"
#include "runtime/datetime.h"

#include <string>
#include <vector>

namespace sctest {

using namespace mdtest;

inline int32_t d(int month, int day, int year = 2026) {
    return rt::dateOf(month, day, year);
}
inline int32_t t(int h, int m = 0) {
    return rt::timeOf(h, m);
}
inline const int32_t monday = d(1, 5);

class ScanTest : public DataTest {
protected:
    static std::vector<FileBlock*> moreFiles() { return {&CONTROL, &USERPREF, &WEEKDAY}; }
    void SetUp() override {
        DataTest::SetUp();
        rt::setFixedClock(d(1, 7), t(9));
        openMore();
        ensureReferenceData();
    }
    void TearDown() override {
        closeMore();
        rt::setClock({});
        DataTest::TearDown();
    }
    void openMore() {
        for (FileBlock* f : moreFiles()) {
            rt::Open(*f);
            if (rt::errorCode() == TWL_ENOTFOUND) {
                rt::Create(*f);
                rt::Open(*f);
            }
            ASSERT_EQ(rt::errorCode(), 0) << ri::fileLabel(*f);
            rt::Bindings::global().bindFile(*f);
            ++useCountOf(*f);
        }
    }
    void closeMore() {
        for (FileBlock* f : moreFiles())
            if (useCountOf(*f) > 0) {
                useCountOf(*f) = 0;
                rt::Close(*f);
            }
    }

    // A booking with one date (its start stored 400 units late, as the form does).
    void book(int32_t number, const char* name, const char* clientName, int32_t date, int32_t start,
              int32_t end, std::vector<const char*> resources) {
        ri::clearBuffer(ACTIVITY);
        ri::clearMemos(ACTIVITY);
        ACT.ACTNUMBER = number;
        rt::assign(ACT.NAME, name);
        rt::assign(ACT.CLIENT, clientName);
        rt::assign(ACT.REPEATTYPE, "No Repeats");
        added(ACTIVITY);
        occurrence(number, date, start, end);
        for (const char* r : resources) {
            ri::clearBuffer(RESACT);
            RAC.ACTNUMBER = number;
            rt::assign(RAC.RESOURCE, r);
            added(RESACT);
        }
    }
    // One more date of a booking.
    void occurrence(int32_t number, int32_t date, int32_t start, int32_t end) {
        ri::clearBuffer(DATES);
        DAT.ACTNUMBER = number;
        DAT.DATE = date;
        DAT.TIME = start + 400;
        DAT.ENDTIME = end;
        added(DATES);
    }
    void preferences(int32_t begin, int32_t end, int32_t interval, const char* scanText = "Client",
                     int16_t size = 40, uint8_t height = 8) {
        readPreferences();
        USP.BEGINDAY = begin;
        USP.ENDDAY = end;
        USP.INTERVAL = interval;
        rt::assign(USP.SCANTEXT, scanText);
        USP.SCANSIZE = size;
        USP.HEIGHT = height;
        rt::Put(USERPREF);
        ASSERT_EQ(rt::errorCode(), 0);
    }

    void fixtureWeek() {
        for (const char* r : {"ROOM1", "ROOM2", "ANNA", "VAN"})
            resource(r);
        for (const char* c : {"Acme", "Bolt", "Crane", "Delta", "Echo"})
            client(c);
        group("SALES");
        group("EMPTY");
        for (const char* r : {"ROOM1", "ROOM2", "ANNA"})
            member("SALES", r);
        book(1, "Board meeting", "Acme", d(1, 5), t(9), t(10, 30), {"ROOM1"});
        book(2, "Interview", "Bolt", d(1, 5), t(10), t(11), {"ROOM2"});
        book(3, "Workshop", "Crane", d(1, 6), t(13), t(15), {"ROOM1", "ANNA"});
        book(4, "Training", "Delta", d(1, 7), t(8), t(12), {"anna"});
        book(5, "Review", "Acme", d(1, 7), t(9), t(10), {"ROOM1"});
        book(6, "Call", "Bolt", d(1, 7), t(9, 30), t(10), {"ROOM2"});
        book(7, "Sunday cleanup", "Echo", d(1, 11), t(14), t(15), {"ROOM2"});
        book(8, "Early van", "Acme", d(1, 8), t(7), t(9), {"VAN"});
        book(9, "Late show", "Crane", d(1, 9), t(17, 30), t(19), {"ROOM1"});
        book(10, "Next week", "Acme", d(1, 12), t(9), t(10), {"ROOM1"});
        book(11, "Last week", "Bolt", d(1, 2), t(9), t(10), {"ROOM1"});
    }
};

} // namespace sctest
