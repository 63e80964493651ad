// The calendar reports through their real windows: progress, preview, printing to a PDF
// file (read back with pdftotext), Cancel, read errors, and the two weak points: the
// preview's answer goes to its own report, and a run keeps the calendar it started with.
#include "core/frame/printcalendars.h"
#include "core/frame/procedures.h"
#include "core/request.h"
#include "core/usecounts.h"
#include "reports/calendarreports.h"
#include "reports/reportpreview.h"
#include "reports_fixture.h"
#include "runtime/report/progress.h"
#include "runtime/window/printer_setup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPrinter>

using namespace reptest;
using namespace vel::reports;

namespace {

// Whether `want` appear in `lines` in this order, each inside some line.
::testing::AssertionResult inOrder(const QStringList& lines, const QStringList& want) {
    int at = 0;
    for (const QString& w : want) {
        while (at < lines.size() && !lines[at].contains(w))
            ++at;
        if (at == lines.size())
            return ::testing::AssertionFailure()
                   << "\"" << w.toStdString() << "\" not found in order in:\n"
                   << lines.join('\n').toStdString();
    }
    return ::testing::AssertionSuccess();
}

} // namespace

class ReportRunTest : public ReportTest {
protected:
    QString pdf;
    void SetUp() override {
        ReportTest::SetUp();
        pdf = dir.filePath("calendar.pdf");
        programPrinter().setOutputFormat(QPrinter::PdfFormat);
        programPrinter().setOutputFileName(pdf);
    }
    void TearDown() override {
        programPrinter().setOutputFileName({});
        programPrinter().setOutputFormat(QPrinter::NativeFormat);
        ReportTest::TearDown();
    }
    Window* preview() { return h.window("Print Preview"); }
    // Starts a report and returns as soon as its progress window is open. (The harness's
    // settle would run a long report to its preview first: its slices follow each other.)
    Window* launch(Procedure report, const char* progress) {
        start(report);
        QElapsedTimer clock;
        clock.start();
        while (!Window::find(progress) && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return Window::find(progress);
    }
    bool waitForPreview() {
        return h.waitUntil([this] { return preview() != nullptr; }, 10000);
    }
    bool waitForEnd() {
        return h.waitUntil([] { return liveProcedures() == 0; }, 20000);
    }
    // Many bookings on one day, added in one stream.
    void many(int n, rt::Date d) {
        for (FileBlock* f : {&ACTIVITY, &DATES, &RESACT})
            rt::BeginStream(*f);
        for (int i = 1; i <= n; ++i) {
            activity(1000 + i, "Bulk", "Acme Ltd");
            date(1000 + i, d, at(8, 0) + (i % 500) * rt::kMinute, at(9, 0));
            uses(1000 + i, {"ROOM1", "ANN"});
        }
        for (FileBlock* f : {&ACTIVITY, &DATES, &RESACT})
            rt::EndStream(*f);
    }
};

TEST_F(ReportRunTest, DayCalendarPreviewsThenPrintsItsPagesToThePdfFile) {
    week();
    choose(kMonday, 0, "All", "", true);
    const FileUseCounts before = UseCount;
    h.open(DAYPORT);
    ASSERT_NE(h.window("DAYPORT$PROGRESSWINDOW"), nullptr);
    EXPECT_EQ(h.window("DAYPORT$PROGRESSWINDOW")->title(), "Progress...");
    ASSERT_TRUE(waitForPreview());
    EXPECT_EQ(h.window("DAYPORT$PROGRESSWINDOW")->text(report::PROGRESS_ABOVE), "100% Completed");
    h.target(preview());
    EXPECT_EQ(h.status(4), "Page 1 of 1");
    EXPECT_FALSE(h.enabled(PV_FACING));
    h.click(PV_PRINT);
    h.target(nullptr);
    ASSERT_TRUE(waitForEnd());
    EXPECT_TRUE(h.messages.empty());
    EXPECT_TRUE(inOrder(pdfLines(pdf),
                        {"Calendar For", "All Resources", "Monday", "Mar 2,2026",
                         "09:00AM 10:30AM Board Meeting", "Acme Ltd", "RESOURCES: ANN, PROJ, ROOM1",
                         "NOTES: Bring the quarterly figures.", "12:00PM 01:00PM Team Lunch",
                         "02:00PM 03:00PM Client Visit", "04:00PM 05:00PM Client Visit",
                         "Printed on: Feb 27,2026 1"}));
    // Every file the run opened is released again.
    EXPECT_EQ(UseCount.ACTIVITY, before.ACTIVITY);
    EXPECT_EQ(UseCount.DATES, before.DATES);
    EXPECT_EQ(UseCount.GROUP, before.GROUP);
    EXPECT_EQ(UseCount.GROUPRESOURCES, before.GROUPRESOURCES);
    EXPECT_EQ(UseCount.RESACT, before.RESACT);
}

TEST_F(ReportRunTest, WeekAndPeriodCalendarsPrintTheirDaysInOrder) {
    week();
    choose(kMonday + 2, 0, "Group", "PEOPLE", true); // a Wednesday
    h.open(WEEKPORT);
    // The week runs Monday to Sunday, and the globals say so afterwards.
    EXPECT_EQ(Calstart, kMonday);
    EXPECT_EQ(CalEnd, kMonday + 6);
    ASSERT_TRUE(waitForPreview());
    h.target(preview());
    h.click(PV_PRINT);
    h.target(nullptr);
    ASSERT_TRUE(waitForEnd());
    EXPECT_TRUE(inOrder(pdfLines(pdf),
                        {"Calendar For PEOPLE", "For the Week of: Mar 2,2026 to Mar 8,2026",
                         "Monday Mar 2,2026", "Board Meeting", "RESOURCES: ANN", "Team Lunch",
                         "RESOURCES: ANN, BOB", "Client Visit", "RESOURCES: CAROL", "Client Visit",
                         "Wednesday Mar 4,2026", "Team Lunch", "Sunday Mar 8,2026",
                         "Sunday Cleanup", "RESOURCES: BOB", "Printed On: Feb 27,2026 1"}));
    EXPECT_FALSE(pdfLines(pdf).join('\n').contains("Training")); // no one of PEOPLE on it

    choose(kMonday + 1, kMonday + 7, "One", "ANN", true);
    h.open(FLEXPER);
    ASSERT_TRUE(waitForPreview());
    h.target(preview());
    h.click(PV_PRINT);
    h.target(nullptr);
    ASSERT_TRUE(waitForEnd());
    const QStringList lines = pdfLines(pdf);
    EXPECT_TRUE(
        inOrder(lines, {"Calendar For ANN", "For the Period: Mar 3,2026 to Mar 9,2026",
                        "Wednesday Mar 4,2026", "Team Lunch", "Monday Mar 9,2026", "Next Week"}));
    EXPECT_FALSE(lines.join('\n').contains("NOTES:"));
}

TEST_F(ReportRunTest, DayByResourceGoesStraightToThePrinter) {
    week();
    choose(kMonday, 0, "All", "", false);
    ResponseCode = 0;
    h.open(DAYPEO);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(preview(), nullptr);
    EXPECT_EQ(ResponseCode, RESPONSE_COMPLETED);
    EXPECT_TRUE(inOrder(pdfLines(pdf),
                        {"Calendar by Resource for: All Resources", "Monday Mar 2,2026", "ANN",
                         "09:00AM 10:30AM Board Meeting", "12:00PM 01:00PM Team Lunch", "BOB",
                         "CAROL", "PROJ", "ROOM1", "ROOM2", "04:00PM 05:00PM Client Visit",
                         "Printed on: Feb 27,2026 1"}));
}

TEST_F(ReportRunTest, AnEmptyCalendarIsShownButNeverSentToThePrinter) {
    week();
    choose(kMonday + 4); // Friday: nothing
    h.open(DAYPORT);
    ASSERT_TRUE(waitForPreview());
    h.target(preview());
    EXPECT_EQ(h.status(4), "Page 1 of 1"); // the headers-only page is shown
    h.click(PV_PRINT);
    h.target(nullptr);
    ASSERT_TRUE(waitForEnd());
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].title, "Nothing to Print");
    EXPECT_EQ(h.messages[0].text,
              "There are no bookings for this day, so there is nothing to print.");
    EXPECT_FALSE(QFile::exists(pdf));

    h.open(DAYPEO);
    ASSERT_TRUE(waitForEnd());
    ASSERT_EQ(h.messages.size(), 2u);
    EXPECT_EQ(h.messages[1].title, "Nothing to Print");
    EXPECT_FALSE(QFile::exists(pdf));
}

// Weak point: the preview's Cancel must cancel even when another window set
// ResponseCode to 1 meanwhile (here DAYPEO, which ends with ResponseCode 1).
TEST_F(ReportRunTest, CancelInThePreviewDoesNotPrintWhateverResponseCodeSays) {
    week();
    choose(kMonday, 0, "All", "", true);
    h.open(DAYPORT);
    ASSERT_TRUE(waitForPreview());
    Window* dayPreview = preview();
    h.open(DAYPEO); // independent of the preview: it runs and prints meanwhile
    ASSERT_TRUE(h.waitUntil([] { return liveProcedures() == 1; }, 20000));
    EXPECT_EQ(ResponseCode, RESPONSE_COMPLETED);
    const QString peo = pdfLines(pdf).join('\n');
    EXPECT_TRUE(peo.contains("Calendar by Resource for:"));
    QFile::remove(pdf);
    h.target(dayPreview);
    h.click(PV_CANCEL);
    h.target(nullptr);
    ASSERT_TRUE(waitForEnd());
    EXPECT_FALSE(QFile::exists(pdf)) << "the cancelled day calendar was printed";
}

// Weak point: a run reads the calendar it started with, whatever the globals say later
// (the options window edited meanwhile, or another report started).
TEST_F(ReportRunTest, ARunKeepsTheCalendarItStartedWith) {
    week();
    choose(kMonday, kMonday + 6, "All", "", true);
    ASSERT_NE(launch(FLEXPER, "FLEXPER$PROGRESSWINDOW"), nullptr);
    // Before the run's first slice: the options window changes every global and
    // starts another report.
    choose(kMonday + 7, kMonday + 8, "One", "NOBODY", false);
    h.open(FLEXPER);
    ASSERT_TRUE(h.waitUntil([this] { return h.windowCount() >= 4; }, 20000)); // two previews
    std::vector<Window*> previews;
    for (Window* w : Window::all())
        if (w->title() == "Print Preview") previews.push_back(w);
    ASSERT_EQ(previews.size(), 2u);
    for (Window* p : previews) {
        h.target(p);
        h.click(PV_PRINT);
        h.settle();
    }
    h.target(nullptr);
    ASSERT_TRUE(waitForEnd());
    // The second run found nothing for NOBODY; the first printed its own week in full.
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].text,
              "There are no bookings for this period, so there is nothing to print.");
    EXPECT_TRUE(inOrder(pdfLines(pdf),
                        {"Calendar For All Resources", "For the Period: Mar 2,2026 to Mar 8,2026",
                         "Monday Mar 2,2026", "Board Meeting", "Tuesday Mar 3,2026", "Training",
                         "Sunday Mar 8,2026", "Sunday Cleanup"}));
    EXPECT_FALSE(pdfLines(pdf).join('\n').contains("Next Week"));
}

TEST_F(ReportRunTest, TheRunsFilterReadsItsOwnPeriodNotTheGlobals) {
    week();
    choose(kMonday, kMonday + 6, "All", "", true);
    CalendarBuilder b(CalendarKind::Period, takeCalendarChoice());
    ASSERT_EQ(b.open(), CalendarBuilder::Status::More);
    choose(kMonday + 7, kMonday + 7); // the globals change after the run began
    while (b.step(std::chrono::hours(1)) == CalendarBuilder::Status::More) {
    }
    EXPECT_EQ(b.lines(), 8);
}

TEST_F(ReportRunTest, CancelWhileGeneratingEndsTheRunWithoutPreview) {
    many(6000, kMonday);
    choose(kMonday);
    const FileUseCounts before = UseCount;
    Window* progress = launch(DAYPORT, "DAYPORT$PROGRESSWINDOW");
    ASSERT_NE(progress, nullptr);
    h.target(progress);
    h.click(report::PROGRESS_CANCEL);
    h.target(nullptr);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(preview(), nullptr);
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(UseCount.DATES, before.DATES);
    EXPECT_EQ(UseCount.ACTIVITY, before.ACTIVITY);
}

TEST_F(ReportRunTest, ProgressMovesThroughThePeriodSliceBySlice) {
    many(3000, kMonday); // bookings on every day of the week, at many times
    for (int i = 1; i <= 300; ++i)
        date(1000 + i, kMonday + 1 + i % 6, at(8, 0) + i * rt::kMinute, at(9, 0));
    choose(kMonday, kMonday + 6);
    CalendarBuilder b(CalendarKind::Period, takeCalendarChoice());
    ASSERT_EQ(b.open(), CalendarBuilder::Status::More);
    std::vector<int> seen{b.percent()};
    CalendarBuilder::Status s;
    // A slice of no time still reads a few records: the percentage climbs step by step.
    while ((s = b.step(std::chrono::milliseconds(0))) == CalendarBuilder::Status::More)
        seen.push_back(b.percent());
    seen.push_back(b.percent());
    EXPECT_EQ(s, CalendarBuilder::Status::Done);
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(seen.back(), 100);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GE(std::set<int>(seen.begin(), seen.end()).size(), 7u);
    EXPECT_EQ(b.lines(), 3300);
}

TEST_F(ReportRunTest, OtherWindowsReadingTheSameFilesBetweenSlicesChangeNothing) {
    many(400, kMonday);
    week();
    choose(kMonday, kMonday + 6);
    const CalendarPages whole = pagesOf(CalendarKind::Week);
    CalendarChoice c = takeCalendarChoice();
    CalendarBuilder b(CalendarKind::Week, c);
    ASSERT_EQ(b.open(), CalendarBuilder::Status::More);
    int slices = 0;
    for (;;) {
        // Between two slices another window reads DATES, ACTIVITY and RESACT elsewhere.
        rt::SetKeyStart(DATES, DAT_t::ACTNUMBER_KEY);
        rt::Next(DATES);
        ACT.ACTNUMBER = 7;
        rt::GetByKey(ACTIVITY, ACT_t::ACTNUMBER_KEY);
        rt::SetKeyStart(RESACT, RAC_t::RESOURCE_KEY);
        rt::Next(RESACT);
        const lists::RecordCopy dates = ri::capture(DATES), act = ri::capture(ACTIVITY);
        const CalendarBuilder::Status s = b.step(std::chrono::milliseconds(0));
        // ... and finds its buffers as it left them.
        EXPECT_EQ(ri::capture(DATES), dates);
        EXPECT_EQ(ri::capture(ACTIVITY), act);
        ++slices;
        if (s != CalendarBuilder::Status::More) break;
    }
    EXPECT_GT(slices, 5);
    const std::vector<report::PageModel> pages = b.finish();
    ASSERT_EQ(pages.size(), whole.pages.size());
    for (size_t i = 0; i < pages.size(); ++i)
        EXPECT_EQ(pages[i].texts(), whole.pages[i].texts()) << "page " << i + 1;
}

TEST_F(ReportRunTest, AReadErrorIsReportedWithTheFileThatFailed) {
    week();
    choose(kMonday);
    rt::Close(RESACT); // open for the run's use count, but the engine has it closed
    h.open(DAYPORT);
    ASSERT_TRUE(waitForEnd());
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].title, "Record Retrieval Error");
    EXPECT_TRUE(h.messages[0].text.contains("from the RESACT file"))
        << h.messages[0].text.toStdString();
    EXPECT_EQ(preview(), nullptr);
    rt::Open(RESACT);
}

TEST_F(ReportRunTest, TheToolbarCalendarsPrintTodayAndThisWeekForEveryone) {
    week();
    rt::setFixedClock(kMonday + 1, at(7, 0)); // a Tuesday
    ASSERT_NE(findProcedure("PrintTodayCalendar"), nullptr);
    ASSERT_NE(findProcedure("PrintWeekCalendar"), nullptr);
    choose(kMonday + 5, 0, "One", "NOBODY", false); // whatever the options window held
    h.open(PrintTodayCalendar);
    ASSERT_TRUE(waitForPreview());
    h.target(preview());
    h.click(PV_PRINT);
    h.target(nullptr);
    ASSERT_TRUE(waitForEnd());
    EXPECT_TRUE(
        inOrder(pdfLines(pdf), {"Calendar For All Resources", "Tuesday Mar 3,2026", "Training",
                                "NOTES: Projector in ROOM1.", "Printed on: Mar 3,2026 1"}));
    h.open(PrintWeekCalendar);
    ASSERT_TRUE(waitForPreview());
    h.target(preview());
    h.click(PV_PRINT);
    h.target(nullptr);
    ASSERT_TRUE(waitForEnd());
    EXPECT_TRUE(inOrder(pdfLines(pdf), {"For the Week of: Mar 2,2026 to Mar 8,2026",
                                        "Board Meeting", "Sunday Cleanup"}));
}
