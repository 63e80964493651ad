// One week of bookings for the calendar reports, written through the runtime's file
// operations, and verbs to run the reports on it and read their pages.
//
// Week of Monday 2 March 2026:
//   1 "Board Meeting"   Acme Ltd    Mon 09:00-10:30  ANN PROJ ROOM1   notes
//   2 "Team Lunch"      No Client   Mon 12:00-13:00, Wed 12:00-13:00  ANN BOB
//   3 "Client Visit"    Baker & Co  Mon 14:00-15:00 and 16:00-17:00    CAROL ROOM2
//   4 "Training"        Acme Ltd    Tue 08:30-12:00  PROJ ROOM1       two-line notes
//   5 (no ACTIVITY)                 Thu 10:00-11:00  ROOM1
//   6 "Sunday Cleanup"  No Client   Sun 15:00-16:00  BOB
//   7 "Next Week"       No Client   Mon 9 March 09:00-10:00  ANN
// Groups: MEETING = ROOM1, ROOM2; PEOPLE = ANN, BOB, CAROL.
#pragma once

#include "core/calendarglobals.h"
#include "masterdata_fixture.h"
#include "qstring_print.h"
#include "reports/calendarbuilder.h"
#include "runtime/datetime.h"
#include "runtime/report/page.h"

#include <QProcess>

namespace reptest {

using namespace vel;
using namespace vel::dict;
using vel::reports::CalendarKind;

inline const rt::Date kMonday = rt::dateOf(3, 2, 2026);
inline const rt::Date kToday = rt::dateOf(2, 27, 2026); // "Printed on:"

inline rt::Time at(int h, int m) {
    return rt::timeOf(h, m);
}

class ReportTest : public mdtest::DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        rt::setFixedClock(kToday, at(8, 15));
        bindCalendarGlobals();
    }
    void TearDown() override {
        rt::setClock({});
        DataTest::TearDown();
    }

    void activity(int32_t number, const char* name, const char* client, const char* notes = "") {
        ri::clearBuffer(ACTIVITY);
        ri::clearMemos(ACTIVITY);
        ACT.ACTNUMBER = number;
        rt::assign(ACT.NAME, name);
        rt::assign(ACT.CLIENT, client);
        rt::assign(memoText(ACT_t::NOTES), notes);
        added(ACTIVITY);
    }
    void date(int32_t number, rt::Date d, rt::Time from, rt::Time to) {
        ri::clearBuffer(DATES);
        DAT.ACTNUMBER = number;
        DAT.DATE = d;
        DAT.TIME = from;
        DAT.ENDTIME = to;
        added(DATES);
    }
    void uses(int32_t number, std::vector<const char*> resources) {
        for (const char* r : resources) {
            ri::clearBuffer(RESACT);
            RAC.ACTNUMBER = number;
            rt::assign(RAC.RESOURCE, r);
            added(RESACT);
        }
    }

    void week() {
        activity(1, "Board Meeting", "Acme Ltd", "Bring the quarterly figures.");
        date(1, kMonday, at(9, 0), at(10, 30));
        uses(1, {"ROOM1", "ANN", "PROJ"});
        activity(2, "Team Lunch", "No Client");
        date(2, kMonday, at(12, 0), at(13, 0));
        date(2, kMonday + 2, at(12, 0), at(13, 0));
        uses(2, {"BOB", "ANN"});
        activity(3, "Client Visit", "Baker & Co");
        date(3, kMonday, at(16, 0), at(17, 0));
        date(3, kMonday, at(14, 0), at(15, 0));
        uses(3, {"ROOM2", "CAROL"});
        activity(4, "Training", "Acme Ltd", "Projector in ROOM1.\r\nLunch is not included.");
        date(4, kMonday + 1, at(8, 30), at(12, 0));
        uses(4, {"PROJ", "ROOM1"});
        date(5, kMonday + 3, at(10, 0), at(11, 0));
        uses(5, {"ROOM1"});
        activity(6, "Sunday Cleanup", "No Client");
        date(6, kMonday + 6, at(15, 0), at(16, 0));
        uses(6, {"BOB"});
        activity(7, "Next Week", "No Client");
        date(7, kMonday + 7, at(9, 0), at(10, 0));
        uses(7, {"ANN"});
        group("MEETING");
        member("MEETING", "ROOM1");
        member("MEETING", "ROOM2");
        group("PEOPLE");
        for (const char* r : {"ANN", "BOB", "CAROL"})
            member("PEOPLE", r);
    }

    // Sets the calendar globals as the calendar options window does.
    static void choose(rt::Date start, rt::Date end = 0, const char* resources = "All",
                       const char* code = "", bool notes = true) {
        Calstart = start;
        CalEnd = end;
        CalResourceChoice = resources;
        CalResource = std::string_view(rt::equal(resources, "One") ? code : "");
        CalGroup = std::string_view(rt::equal(resources, "Group") ? code : "");
        CalIncludeNotes = notes ? 1 : 0;
    }

    static reports::CalendarPages pagesOf(CalendarKind kind) {
        return reports::buildCalendar(kind, reports::takeCalendarChoice());
    }
};

// The texts of pdftotext, one line of output per entry, blank lines dropped.
inline QStringList pdfLines(const QString& path) {
    QProcess p;
    p.start("pdftotext", {"-layout", path, "-"});
    p.waitForFinished(30000);
    QStringList out;
    for (const QString& l : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
        if (!l.trimmed().isEmpty()) out << l.simplified();
    return out;
}

} // namespace reptest
