// TEMPORARY: writes the pictures to look at.
#include "reports_fixture.h"
#include "runtime/report/print.h"
#include "runtime/report/paint.h"

using namespace reptest;

// The DISABLED_ prefix keeps GoogleTest from running this unless disabled tests are asked for. It
// leaves one PDF per calendar kind in /tmp, overwriting nothing else.
TEST_F(ReportTest, DISABLED_Look) {
    week();
    struct K { CalendarKind k; const char* name; rt::Date start, end; };
    for (K k : {K{CalendarKind::Day, "day", kMonday, 0}, K{CalendarKind::Week, "week", kMonday, kMonday + 6},
                K{CalendarKind::Period, "period", kMonday, kMonday + 7}, K{CalendarKind::ByResource, "peo", kMonday, 0}}) {
        // The choice lives in globals that pagesOf reads, so it has to be set before each build.
        choose(k.start, k.end);
        auto p = pagesOf(k.k);
        report::PrintJob job(report::PrintTarget::pdf(QString("/tmp/look-%1.pdf").arg(k.name)));
        ASSERT_EQ(job.begin(), "");
        for (auto& pg : p.pages) job.add(pg);
        ASSERT_EQ(job.finish(), "");
    }
}

#include "reports/calendarreports.h"
#include "runtime/window/printer_setup.h"
TEST_F(ReportTest, DISABLED_ShowPreview) {
    week();
    choose(kMonday, kMonday + 6);
    h.open(WEEKPORT);
    // The preview must exist before the clicks below can reach it.
    h.waitUntil([this] { return h.window("Print Preview") != nullptr; });
    h.wait(2500);
    h.click(7);
    h.wait(2500);
    h.click(3);
    h.wait(2500);
}
