/*
 * Sends page models to a printer queue or a PDF file through a QPrinter and QPainter that belong
 * to one job. The calls run begin, add for each page, then finish or abort; the begun flag tells
 * whether a job is open and makes add and abort do nothing outside it. Failures come back as
 * sentences for the user, and an empty string means success.
 */
#include "runtime/report/print.h"

#include "runtime/report/paint.h"

#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace vel::report {

PrintTarget PrintTarget::queue(QString name) {
    return {Kind::Queue, std::move(name), 1};
}

PrintTarget PrintTarget::pdf(QString path) {
    return {Kind::PdfFile, std::move(path), 1};
}

PrintTarget PrintTarget::fromPrinter(const QPrinter& printer) {
    PrintTarget t;
    // A printer with an output file name counts as a file target even when its format is not PDF,
    // and begin then writes that file as PDF.
    if (printer.outputFormat() == QPrinter::PdfFormat || !printer.outputFileName().isEmpty()) {
        t.kind = Kind::PdfFile;
        t.name = printer.outputFileName();
    } else {
        t.kind = Kind::Queue;
        t.name = printer.printerName();
    }
    t.copies = std::max(1, printer.copyCount());
    return t;
}

QString PrintTarget::describe() const {
    return kind == Kind::Queue ? QStringLiteral("the printer \"%1\"").arg(name)
                               : QStringLiteral("the file \"%1\"").arg(name);
}

QStringList availableQueues() {
    return QPrinterInfo::availablePrinterNames();
}

struct PrintJob::Impl {
    // Members are destroyed in reverse order, so the painter goes before the printer it paints on.
    std::unique_ptr<QPrinter> printer;
    QPainter painter;
    bool begun = false;
};

PrintJob::PrintJob(PrintTarget target) : target_(std::move(target)), d_(std::make_unique<Impl>()) {}

PrintJob::~PrintJob() {
    if (d_->begun) abort();
}

QString PrintJob::begin(int paperWidth, int paperHeight) {
    // On a job already open this reports success and leaves the pages added so far alone.
    if (d_->begun) return {};
    pages_ = 0;
    if (target_.kind == PrintTarget::Kind::Queue) {
        if (target_.name.isEmpty()) {
            return QStringLiteral("There is no printer to print on.");
        }
        if (!availableQueues().contains(target_.name))
            return QStringLiteral("The printer \"%1\" is not available.").arg(target_.name);
    } else if (target_.name.isEmpty()) {
        return QStringLiteral("No file was named for the PDF file.");
    }
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (target_.kind == PrintTarget::Kind::Queue) {
        printer->setPrinterName(target_.name);
        if (!printer->isValid())
            return QStringLiteral("The printer \"%1\" cannot be used.").arg(target_.name);
    } else {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(target_.name);
    }
    printer->setCopyCount(target_.copies);
    // Full page together with the zero margins below puts the painter's origin at the corner of
    // the paper, which add relies on.
    printer->setFullPage(true);
    // Thousandths become inches, 8500 by 11000 giving 8.5 by 11, and the fuzzy match lets a size
    // close to a standard one be taken as that standard size.
    const QPageSize paper(QSizeF(paperWidth / 1000.0, paperHeight / 1000.0), QPageSize::Inch,
                          QString(), QPageSize::FuzzyMatch);
    printer->setPageLayout(QPageLayout(paper, QPageLayout::Portrait, QMarginsF()));
    if (!d_->painter.begin(printer.get())) {
        return target_.kind == PrintTarget::Kind::Queue
                   ? QStringLiteral("The printer \"%1\" could not be opened.").arg(target_.name)
                   : QStringLiteral("The file \"%1\" could not be written.").arg(target_.name);
    }
    // The job takes the printer over only once painting has begun. After any earlier return begun
    // is still false, so begin can be called again.
    d_->printer = std::move(printer);
    d_->begun = true;
    return {};
}

void PrintJob::add(const PageModel& page) {
    if (!d_->begun) return;
    // Beginning the painter already opened the first sheet; a new page before it would put out a
    // blank one.
    if (pages_ > 0) d_->printer->newPage();
    // The paper's corner is the painter's origin (full page); a page model is drawn at
    // its true size in the printer's dots.
    const double dots = d_->printer->resolution() / 1000.0;
    // At 1200 dots per inch dots is 1.2, so a Letter page of 8500 by 11000 units fills 10200 by
    // 13200 dots.
    paintPage(d_->painter, page, QRectF(0, 0, page.width * dots, page.height * dots));
    ++pages_;
}

QString PrintJob::finish() {
    if (!d_->begun) return QStringLiteral("Nothing was printed.");
    // Cleared before the outcome is known, so the destructor does not abort a job that was already
    // ended, failed or not.
    d_->begun = false;
    // The painter must end first: that completes the output, and only then does the printer's
    // state tell whether it failed.
    const bool ended = d_->painter.end();
    const bool failed = !ended || d_->printer->printerState() == QPrinter::Error ||
                        d_->printer->printerState() == QPrinter::Aborted;
    d_->printer.reset();
    if (!failed) return {};
    if (target_.kind == PrintTarget::Kind::PdfFile) {
        QFile::remove(target_.name);
        return QStringLiteral("The file \"%1\" could not be written.").arg(target_.name);
    }
    return QStringLiteral("The printer \"%1\" did not take the report.").arg(target_.name);
}

void PrintJob::abort() {
    if (!d_->begun) return;
    d_->begun = false;
    // The printer is aborted while the painter is still active, since ending the painter first
    // would complete the job instead of dropping it.
    d_->printer->abort();
    if (d_->painter.isActive()) d_->painter.end();
    d_->printer.reset();
    if (target_.kind == PrintTarget::Kind::PdfFile) QFile::remove(target_.name);
}

} // namespace vel::report
