// The printed scans: their pages as page models, and whole runs to a PDF file
// read back with pdftotext.
#include "scans_fixture.h"

#include "core/calendarglobals.h"
#include "core/request.h"
#include "runtime/report/page.h"
#include "runtime/window/printer_setup.h"
#include "scans/printpages.h"
#include "scans/scans.h"

#include <QPrinter>
#include <QProcess>
#include <gtest/gtest.h>

using namespace sctest;
using namespace vel::scans;

namespace {

// The texts of pdftotext, one line of output per entry, blank lines dropped.
QStringList pdfLines(const QString& path) {
    QProcess p;
    p.start("pdftotext", {"-layout", path, "-"});
    p.waitForFinished(30000);
    QStringList out;
    for (const QString& l : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
        if (!l.trimmed().isEmpty()) out << l.simplified();
    return out;
}
int pdfPages(const QString& path) {
    QProcess p;
    p.start("pdfinfo", {path});
    p.waitForFinished(30000);
    for (const QString& l : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
        if (l.startsWith("Pages:")) return l.mid(6).trimmed().toInt();
    return -1;
}
// Whether `lines` holds lines containing each of `wanted`, in that order.
bool inOrder(const QStringList& lines, const QStringList& wanted) {
    int at = 0;
    for (const QString& l : lines)
        if (at < wanted.size() && l.contains(wanted[at])) ++at;
    return at == wanted.size();
}

const ScanDay standard = scanDayOf(defaultWorkingDay());

class ScanPrint : public ScanTest {
protected:
    QString pdf;
    void SetUp() override {
        ScanTest::SetUp();
        fixtureWeek();
        bindCalendarGlobals();
        pdf = dir.filePath("scan.pdf");
        programPrinter().setOutputFormat(QPrinter::PdfFormat);
        programPrinter().setOutputFileName(pdf);
    }
    void TearDown() override {
        // VEL_SCAN_PDF=folder keeps each run's PDF there, for a look at its pages.
        if (const QString keep = qEnvironmentVariable("VEL_SCAN_PDF"); !keep.isEmpty())
            QFile::copy(pdf, keep + "/" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                 ".pdf");
        programPrinter().setOutputFileName({});
        programPrinter().setOutputFormat(QPrinter::NativeFormat);
        ScanTest::TearDown();
    }
    // Runs a printed scan to its end, as the calendar options window starts it.
    void run(Procedure p) {
        RequestCode = 4;
        ResponseCode = 0;
        start(p, 25000);
        h.settle(); // the start is queued: let it begin
        ASSERT_TRUE(h.waitUntil([] { return liveProcedures() == 0; }, 20000));
    }
};

} // namespace

// The week of a Wednesday prints from the Monday before it, and the calendar
// globals say so afterwards; the default day takes an upper and a lower page.
TEST_F(ScanPrint, AResourcesWeekToAPdfFile) {
    Calstart = d(1, 7);
    CalResourceChoice = "One";
    CalResource = "ROOM1";
    run(vel::SCANRESRPT);
    EXPECT_EQ(ResponseCode, RESPONSE_COMPLETED);
    EXPECT_EQ(RequestCode, 0);
    EXPECT_EQ(Calstart, monday);
    ASSERT_EQ(pdfPages(pdf), 2);
    const QStringList lines = pdfLines(pdf);
    EXPECT_TRUE(inOrder(lines, {"Calendar For Resource: ROOM1 For: Jan 5 to Jan 11,2026 Page 1/2",
                                "Monday Tuesday Wednesday Thursday Friday Saturday Sunday",
                                "Jan 5 Jan 6 Jan 7 Jan 8 Jan 9 Jan 10 Jan 11", "Before 08:00",
                                "09:00 Acme Acme", "13:00 Crane", "15:30", "Page 2/2", "15:45",
                                "17:30 Crane", "After 18:00 Crane"}))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.join('\n').contains("Printed on: Jan 7,2026"));
    EXPECT_FALSE(lines.join('\n').contains("Bolt")); // the week before
}

// The day of a group: a column per member, headed by its code.
TEST_F(ScanPrint, AGroupsDayToAPdfFile) {
    Calstart = d(1, 7);
    CalResourceChoice = "Group";
    CalGroup = "SALES";
    run(vel::SCANGROUPRPT);
    EXPECT_EQ(ResponseCode, RESPONSE_COMPLETED);
    ASSERT_EQ(pdfPages(pdf), 2);
    const QStringList lines = pdfLines(pdf);
    EXPECT_TRUE(inOrder(lines, {"Calendar For Group: SALES FOR: Jan 7,2026 Page 1/2",
                                "ANNA ROOM1 ROOM2", "08:00 Delta", "09:00 Delta Acme",
                                "09:30 Delta Acme Bolt", "10:00 Delta", "11:45 Delta", "Page 2/2"}))
        << lines.join('\n').toStdString();
}

// A group without members prints nothing, and says so.
TEST_F(ScanPrint, AGroupWithoutMembersPrintsNothing) {
    Calstart = d(1, 7);
    CalGroup = "EMPTY";
    h.answer(Button::Ok);
    run(vel::SCANGROUPRPT);
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].text, "The group EMPTY has no members, so there is nothing to print.");
    EXPECT_FALSE(QFile::exists(pdf));
}

// A booking whose booking record is missing is printed with its times, and the
// user is told which it is.
TEST_F(ScanPrint, ABookingWithoutItsRecordIsPrintedAndNamed) {
    occurrence(77, d(1, 8), t(11), t(12));
    ri::clearBuffer(RESACT);
    RAC.ACTNUMBER = 77;
    rt::assign(RAC.RESOURCE, "ROOM1");
    added(RESACT);
    Calstart = d(1, 8);
    CalResource = "ROOM1";
    run(vel::SCANRESRPT);
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_TRUE(h.messages[0].text.contains("booking 77")) << h.messages[0].text.toStdString();
    EXPECT_TRUE(inOrder(pdfLines(pdf), {"11:00 xxxxxxx", "11:45 xxxxxxx"}));
}

// A group of 9 members prints four pages: members 1 to 8 upper, member 9 upper,
// members 1 to 8 lower, member 9 lower.
TEST(ScanPrintPages, NineMembersFourPages) {
    PrintedScan s;
    s.group = true;
    s.code = "NINE";
    s.first = d(1, 7);
    for (int i = 1; i <= 9; ++i)
        s.members.push_back(QString("M%1").arg(i));
    s.bookings = {{9, t(9) + 400, t(10), "Ninth"}, {1, t(17) + 400, t(17, 30), "First"}};
    const std::vector<vel::report::PageModel> pages = printedPages(standard, s);
    ASSERT_EQ(pages.size(), 4u);
    const auto has = [&](int page, const QString& text) {
        return pages[size_t(page)].texts().contains(text);
    };
    for (int p = 0; p < 4; ++p)
        EXPECT_TRUE(has(p, QString("Page %1/4").arg(p + 1))) << p;
    EXPECT_TRUE(has(0, "M1") && has(0, "M8") && !has(0, "M9"));
    EXPECT_TRUE(has(1, "M9") && !has(1, "M1"));
    EXPECT_TRUE(has(2, "M1") && has(2, "M8") && has(3, "M9"));
    EXPECT_TRUE(has(1, "Ninth") && !has(0, "Ninth"));
    EXPECT_TRUE(has(2, "First") && !has(0, "First"));
    EXPECT_TRUE(has(0, "Before 08:00") && has(2, "After 18:00") && has(3, "15:45"));
    EXPECT_EQ(pages[0].width, 11000);
    EXPECT_EQ(pages[0].height, 8500);
}

// Two bookings in one printed cell print "MULPTIPLE"; a day of exactly 31 time
// rows keeps its After row (on a page of its own) and the bookings in it.
TEST(ScanPrintPages, SharedCellsAndTheAfterRow) {
    const ScanDay thirtyOne = scanDayOf({t(8), t(15, 45), rt::timeOf(0, 15)});
    PrintedScan s;
    s.code = "ROOM1";
    s.first = monday;
    s.bookings = {{1, t(9) + 400, t(10), "Acme"},
                  {1, t(9, 30) + 400, t(10), "Bolt"},
                  {2, t(16) + 400, t(17), "Late"}};
    const std::vector<vel::report::PageModel> pages = printedPages(thirtyOne, s);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_TRUE(pages[0].texts().contains("MULPTIPLE"));
    EXPECT_FALSE(pages[0].texts().contains("Late"));
    EXPECT_TRUE(pages[1].texts().contains("After 15:45"));
    EXPECT_TRUE(pages[1].texts().contains("Late"));
}
