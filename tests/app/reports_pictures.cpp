// The printed calendars as pictures: every report's PDF pages have ink where a calendar
// has it, and the week calendar's page is kept as a picture (tests/app/fixtures/reports)
// so that any change of its layout is noticed. VEL_UPDATE_PICTURES=1 writes the picture
// anew after a change made on purpose; look at it before committing it.
#include "reports_fixture.h"
#include "runtime/report/print.h"

#include <QDir>
#include <QImage>

using namespace reptest;
using namespace vel::reports;

namespace {

QString fixture(const QString& name) {
    return QString(VEL_TEST_SOURCE_DIR) + "/tests/app/fixtures/reports/" + name;
}

QString writePdf(const std::vector<report::PageModel>& pages, const QString& path) {
    report::PrintJob job(report::PrintTarget::pdf(path));
    QString why = job.begin();
    if (!why.isEmpty()) return why;
    for (const report::PageModel& p : pages)
        job.add(p);
    return job.finish();
}

// pdftoppm's grey pictures of every page at 40 dots per inch.
std::vector<QImage> pictures(const QString& pdf, const QString& stem) {
    QProcess p;
    p.start("pdftoppm", {"-r", "40", "-gray", "-png", pdf, stem});
    p.waitForFinished(60000);
    std::vector<QImage> out;
    for (int i = 1;; ++i) {
        QImage img(QString("%1-%2.png").arg(stem).arg(i));
        if (img.isNull()) break;
        out.push_back(img.convertToFormat(QImage::Format_Grayscale8));
    }
    return out;
}

// Share of the page that is not white.
double ink(const QImage& img) {
    long dark = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            dark += qGray(img.pixel(x, y)) < 200;
    return double(dark) / (img.width() * img.height());
}

// 8 x 8 blocks whose mean grey differs by more than `limit` (of 255): a glyph drawn a
// shade differently passes, a text, band or column moved by a twentieth of an inch
// does not.
int changedBlocks(const QImage& a, const QImage& b, int limit = 8) {
    if (a.size() != b.size()) return -1;
    int changed = 0;
    for (int by = 0; by < a.height(); by += 8)
        for (int bx = 0; bx < a.width(); bx += 8) {
            long sa = 0, sb = 0, n = 0;
            for (int y = by; y < std::min(by + 8, a.height()); ++y)
                for (int x = bx; x < std::min(bx + 8, a.width()); ++x, ++n) {
                    sa += qGray(a.pixel(x, y));
                    sb += qGray(b.pixel(x, y));
                }
            changed += std::abs(sa - sb) / n > limit;
        }
    return changed;
}

} // namespace

TEST_F(ReportTest, EveryCalendarPrintsPagesWithInkOnThem) {
    week();
    struct Case {
        CalendarKind kind;
        const char* name;
        rt::Date end;
    };
    for (const Case& c :
         {Case{CalendarKind::Day, "day", 0}, Case{CalendarKind::Week, "week", kMonday + 6},
          Case{CalendarKind::Period, "period", kMonday + 7},
          Case{CalendarKind::ByResource, "peo", 0}}) {
        choose(kMonday, c.end, "All", "", true);
        const CalendarPages p = pagesOf(c.kind);
        const QString pdf = dir.filePath(QString("%1.pdf").arg(c.name));
        ASSERT_EQ(writePdf(p.pages, pdf), "") << c.name;
        const std::vector<QImage> pics = pictures(pdf, dir.filePath(c.name));
        ASSERT_EQ(pics.size(), p.pages.size()) << c.name;
        for (const QImage& img : pics) {
            EXPECT_EQ(img.size(), QSize(340, 440)); // Letter at 40 dots per inch
            EXPECT_GT(ink(img), 0.004) << c.name;
            EXPECT_LT(ink(img), 0.2) << c.name;
            // The margins stay white: nothing is printed off the page's area.
            for (int y = 0; y < img.height(); ++y)
                EXPECT_GT(qGray(img.pixel(5, y)), 250) << c.name << " left margin";
        }
    }
}

TEST_F(ReportTest, TheWeekCalendarLooksAsItDid) {
    week();
    choose(kMonday, kMonday + 6, "All", "", true);
    CalendarChoice c = takeCalendarChoice();
    c.end = kMonday + 6;
    const CalendarPages p = buildCalendar(CalendarKind::Week, c);
    const QString pdf = dir.filePath("week.pdf");
    ASSERT_EQ(writePdf(p.pages, pdf), "");
    const std::vector<QImage> pics = pictures(pdf, dir.filePath("week"));
    ASSERT_EQ(pics.size(), 1u);
    const QString kept = fixture("weekport-1.png");
    if (qEnvironmentVariableIsSet("VEL_UPDATE_PICTURES")) {
        ASSERT_TRUE(pics[0].save(kept));
        GTEST_SKIP() << "wrote " << kept.toStdString();
    }
    const QImage before(kept);
    ASSERT_FALSE(before.isNull()) << kept.toStdString();
    EXPECT_EQ(changedBlocks(pics[0], before.convertToFormat(QImage::Format_Grayscale8)), 0)
        << "the week calendar's page changed; compare " << dir.filePath("week-1.png").toStdString()
        << " with " << kept.toStdString();
}
