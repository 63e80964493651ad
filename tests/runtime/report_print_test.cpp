// Painting and printing page models: the same routine draws on an image and into a PDF
// file; printing shows its progress, stops at Cancel and reports printers it cannot use.
#include "qstring_print.h"
#include "runtime/report/measure.h"
#include "runtime/report/paint.h"
#include "runtime/report/print.h"
#include "runtime/report/progress.h"
#include "runtime/report/report.h"
#include "runtime/testing/window_test.h"
#include "runtime/window/printer_setup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

using namespace vel;
using namespace vel::report;
using vel::testing::WindowTest;

namespace {

// Positions are thousandths of an inch, as the paint test shows: x 1000 lands on pixel 100 at 100
// dots per inch. The box covers 1000 to 3000 across and 1000 to 2000 down, and the texts start
// below it at 3000.
PageModel page(int number, const QString& words, int lines = 1) {
    PageModel p;
    p.number = number;
    PageItem box;
    box.kind = PageItem::Kind::Box;
    box.x = 1000, box.y = 1000, box.w = 2000, box.h = 1000;
    box.pen = 20;
    box.fill = QColor(200, 200, 200);
    p.items.push_back(box);
    PageItem t;
    t.kind = PageItem::Kind::Text;
    t.x = 1000, t.y = 3000, t.w = 5000, t.h = 200;
    t.text = words;
    t.font = arial(14, true);
    // Each push copies t, so moving t.y affects just the lines that follow. The step of 60 is less
    // than the height of 200, so lines overlap; 100 of them end at 3000 + 99 * 60 = 8940, still on
    // an 11-inch page.
    for (int i = 0; i < lines; ++i) {
        p.items.push_back(t);
        t.y += 60;
    }
    return p;
}

// The dash makes pdftotext write to standard output. If the tool cannot be started the result is
// empty, and the searches made in it find nothing.
QString pdfText(const QString& path) {
    QProcess p;
    p.start("pdftotext", {path, "-"});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Reads the count from the "Pages:" line of pdfinfo; mid(6) skips that label. With no such line
// the result is -1, which no expected count can match.
int pdfPages(const QString& path) {
    QProcess p;
    p.start("pdfinfo", {path});
    p.waitForFinished(20000);
    for (const QString& l : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
        if (l.startsWith("Pages:")) return l.mid(6).trimmed().toInt();
    return -1;
}

} // namespace

TEST(ReportPaint, ThePageIsDrawnWhereItsModelPlacesIt) {
    const PageModel p = page(1, "Calendar For All Resources");
    const QImage img = renderPage(p, QSize(850, 1100)); // 100 dots per inch
    ASSERT_EQ(img.size(), QSize(850, 1100));
    // The grey box from (100, 100) to (300, 200), framed; white paper around it.
    EXPECT_EQ(QColor(img.pixel(200, 150)), QColor(200, 200, 200));
    EXPECT_EQ(QColor(img.pixel(50, 50)), QColor(Qt::white));
    // The pen of 20 units is 2 pixels wide here, drawn about the box's left edge at x 100. The
    // limit of 100 tells its dark line from the fill, whose grey is 200.
    EXPECT_LT(qGray(img.pixel(100, 150)), 100); // the frame
    // Some ink in the text's line, none below it.
    int inkInLine = 0, inkBelow = 0;
    // The columns span the text's 5000 units. At 100 dots per inch 14 points are about 19 pixels,
    // so rows 300 to 321 hold the line and rows from 340 on must stay blank.
    for (int x = 100; x < 600; ++x) {
        for (int y = 300; y < 322; ++y)
            inkInLine += qGray(img.pixel(x, y)) < 128;
        for (int y = 340; y < 400; ++y)
            inkBelow += qGray(img.pixel(x, y)) < 128;
    }
    EXPECT_GT(inkInLine, 200);
    EXPECT_EQ(inkBelow, 0);
    // The proportions of the paper are kept in any box.
    const QSize square = renderPage(p, QSize(1000, 1000)).size();
    // Height is the limit in a square box: 1000 * 8.5 / 11 = 772.7, so the width may round either
    // way within one pixel.
    EXPECT_EQ(square.height(), 1000);
    EXPECT_NEAR(square.width(), 773, 1);
}

// A text in a small preview ends where it ends on paper: its ink never runs past the
// width measured for it into whatever follows on the line (the preview's page at its
// usual size, a 10-point bold line at about 27 dots per inch).
TEST(ReportPaint, ASmallPageKeepsEachTextWithinItsWidth) {
    PageModel p;
    PageItem t;
    t.kind = PageItem::Kind::Text;
    t.x = 500, t.y = 500, t.h = 200;
    t.font = arial(10, true);
    t.text = "RESOURCES: 08:00AM 08:30AM Training course";
    t.w = int(textWidth(t.font, t.text));
    p.items.push_back(t);
    // At 226 pixels the page has 226 / 8.5, about 27, dots per inch. The box height of width * 11
    // / 8 is more than letter paper needs, so the width decides the scale.
    for (int width : {226, 340, 850}) {
        const QImage img = renderPage(p, QSize(width, width * 11 / 8));
        const double scale = double(img.width()) / p.width;
        // Finds the rightmost inked column. The limit of 160 is lighter than the 128 used above,
        // so the paler edges of small smoothed letters count as ink too.
        int right = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 160) right = std::max(right, x);
        // The lower bound keeps the upper one meaningful: a text left out or squeezed far too
        // narrow would also stay within its width. The extra pixel above allows for rounding and
        // smoothing.
        EXPECT_GT(right, (t.x + t.w * 0.8) * scale) << width;
        EXPECT_LE(right, (t.x + t.w) * scale + 1) << width;
    }
}

TEST(ReportPrint, PdfFileHoldsEveryPageAndItsTextsInOrder) {
    QTemporaryDir dir;
    const QString path = dir.filePath("out.pdf");
    PrintJob job(PrintTarget::pdf(path));
    // begin and finish return the error message, and an empty string means success. Pages are
    // added between the two calls, so a failed begin must end the test here.
    ASSERT_EQ(job.begin(), "");
    for (int i = 1; i <= 3; ++i)
        job.add(page(i, QString("Page text number %1").arg(i)));
    ASSERT_EQ(job.finish(), "");
    EXPECT_EQ(pdfPages(path), 3);
    const QString text = pdfText(path);
    const int a = text.indexOf("Page text number 1"), b = text.indexOf("Page text number 2"),
              c = text.indexOf("Page text number 3");
    // indexOf gives -1 for a missing text. Since a is at least 0 and each later position must be
    // greater, the three checks prove both presence and order.
    EXPECT_GE(a, 0);
    EXPECT_GT(b, a);
    EXPECT_GT(c, b);
}

TEST(ReportPrint, TargetsThatCannotPrintSaySoAndAnAbortLeavesNoFile) {
    QTemporaryDir dir;
    EXPECT_EQ(PrintJob(PrintTarget::queue("")).begin(), "There is no printer to print on.");
    EXPECT_EQ(PrintJob(PrintTarget::queue("NoSuchQueue42")).begin(),
              "The printer \"NoSuchQueue42\" is not available.");
    const QString bad = dir.filePath("missing/folder/out.pdf");
    EXPECT_EQ(PrintJob(PrintTarget::pdf(bad)).begin(),
              QString("The file \"%1\" could not be written.").arg(bad));
    EXPECT_EQ(PrintJob(PrintTarget::pdf("")).begin(), "No file was named for the PDF file.");

    const QString path = dir.filePath("dropped.pdf");
    {
        // The inner block ends the job before the file is looked for, so whatever its destructor
        // does has already happened.
        PrintJob job(PrintTarget::pdf(path));
        ASSERT_EQ(job.begin(), "");
        job.add(page(1, "never printed"));
        job.abort();
    }
    EXPECT_FALSE(QFile::exists(path));
    {
        PrintJob job(PrintTarget::pdf(path)); // neither finished nor aborted
        ASSERT_EQ(job.begin(), "");
        job.add(page(1, "never printed"));
    }
    EXPECT_FALSE(QFile::exists(path));
}

namespace {

// PRINTMANY takes no arguments, so its pages come in and its outcome goes out through these two
// variables. The pages must stay unchanged while it runs.
std::vector<PageModel> manyPages;
PrintOutcome outcome = PrintOutcome::Closed;

// Printing starts at OpenWindow, once the progress window exists, and the coroutine waits there
// until printPages ends. Closing the window then ends the accept loop, and with it the procedure
// the tests wait for.
QCoro::Task<> PRINTMANY() {
    Window w(progressWindow("PRINTMANY$PROGRESSWINDOW"));
    while (auto e = co_await w.accept()) {
        if (e.code != EventCode::OpenWindow) continue;
        outcome = co_await printPages(w, manyPages);
        w.close();
    }
}

} // namespace

class ReportPrintRun : public WindowTest {
protected:
    QTemporaryDir dir;
    void setPdf(const QString& path) {
        programPrinter().setOutputFormat(QPrinter::PdfFormat);
        programPrinter().setOutputFileName(path);
    }
    // The program printer is shared by the whole process, so its PDF settings are undone here;
    // otherwise the next test would start with this one's output file. The page list is shared as
    // well.
    void TearDown() override {
        programPrinter().setOutputFileName({});
        programPrinter().setOutputFormat(QPrinter::NativeFormat);
        manyPages.clear();
        WindowTest::TearDown();
    }
};

TEST_F(ReportPrintRun, PrintsEveryPageShowingItsProgress) {
    const QString path = dir.filePath("all.pdf");
    setPdf(path);
    for (int i = 1; i <= 40; ++i)
        manyPages.push_back(page(i, QString("page %1").arg(i)));
    h.open(PRINTMANY);
    // The outcome and the file are settled once PRINTMANY has returned, so the test waits for the
    // count of live procedures to reach zero before reading either.
    ASSERT_TRUE(h.waitUntil([] { return liveProcedures() == 0; }, 20000));
    EXPECT_EQ(outcome, PrintOutcome::Printed);
    EXPECT_EQ(pdfPages(path), 40);
}

TEST_F(ReportPrintRun, CancelWhilePrintingStopsAndLeavesNoFile) {
    const QString path = dir.filePath("cancelled.pdf");
    setPdf(path);
    // 5000 pages of 100 lines each make the job long enough for the click on Cancel to arrive
    // while it is still printing.
    for (int i = 1; i <= 5000; ++i)
        manyPages.push_back(page(i, QString("page %1").arg(i), 100));
    // Started without settling: the harness would settle only once every page is printed.
    start(PRINTMANY);
    QElapsedTimer clock;
    clock.start();
    Window* w = nullptr;
    // Handles events in slices of up to 5 ms until the window exists and its lower text says that
    // printing has begun, for at most 10 seconds. Clicking earlier would test a cancel before
    // printing.
    while (clock.elapsed() < 10000 && !((w = Window::find("PRINTMANY$PROGRESSWINDOW")) &&
                                        w->text(PROGRESS_BELOW) == "Printing Report"))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_NE(w, nullptr);
    // The window is a local of PRINTMANY and goes when that coroutine ends, so the harness is
    // pointed at it for the click and released before the wait.
    h.target(w);
    h.click(PROGRESS_CANCEL);
    h.target(nullptr);
    ASSERT_TRUE(h.waitUntil([] { return liveProcedures() == 0; }, 5000));
    EXPECT_EQ(outcome, PrintOutcome::Cancelled);
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(ReportPrintRun, AMissingPrinterIsReportedAndAPdfFileMayBeNamedInstead) {
    programPrinter().setOutputFormat(QPrinter::NativeFormat);
    programPrinter().setOutputFileName({});
    programPrinter().setPrinterName({}); // no print system here to name a queue of
    manyPages.push_back(page(1, "instead"));
    const QString path = dir.filePath("instead.pdf");
    // Both replies are set before the window opens, because the question and the file dialog come
    // up while h.open is running the procedure.
    h.answer(Button::Yes);
    h.answerFile(dir.filePath("instead")); // ".pdf" is added
    h.open(PRINTMANY);
    ASSERT_TRUE(h.waitUntil([] { return liveProcedures() == 0; }, 10000));
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].text,
              "There is no printer to print on. Save the report as a PDF file instead?");
    EXPECT_EQ(outcome, PrintOutcome::Printed);
    EXPECT_EQ(pdfPages(path), 1);

    // Declined: the user is told that nothing was printed.
    h.answer(Button::No);
    // The message list still holds the first run's question at index 0. This run adds the question
    // again, answered No, and then the notice at index 2, which makes three.
    h.open(PRINTMANY);
    ASSERT_TRUE(h.waitUntil([] { return liveProcedures() == 0; }, 10000));
    ASSERT_EQ(h.messages.size(), 3u);
    EXPECT_EQ(h.messages[2].text, "The report was not printed.");
    EXPECT_EQ(outcome, PrintOutcome::NotPrinted);
}
