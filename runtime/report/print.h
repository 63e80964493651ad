// print.h: sending page models to a printer queue or a PDF file.
//
//   PrintJob job(PrintTarget::fromPrinter(programPrinter()));
//   if (QString why = job.begin(); !why.isEmpty()) ... tell the user
//   for (const PageModel& p : pages) job.add(p);
//   if (QString why = job.finish(); !why.isEmpty()) ... tell the user
//
// Every job has a printer of its own, set up from the target, so that two reports
// printing at once never share one. Pages are drawn by paintPage, one page model per
// sheet, at their true size from the paper's corner.
#pragma once

#include "runtime/report/page.h"

#include <QString>
#include <QStringList>
#include <memory>

class QPrinter;

namespace vel::report {

struct PrintTarget {
    enum class Kind { Queue, PdfFile };
    Kind kind = Kind::PdfFile;
    QString name; // the queue's name, or the file's path
    int copies = 1;

    static PrintTarget queue(QString name);
    static PrintTarget pdf(QString path);
    // What a printer set-up chose (printer_setup.h): its PDF file when it prints to a
    // file, else its queue (empty when it names none).
    static PrintTarget fromPrinter(const QPrinter& printer);
    // "the printer "Office"" / "the file "/home/ann/week.pdf"", for messages.
    QString describe() const;
};

// The queues the print system offers now.
QStringList availableQueues();

class PrintJob {
public:
    explicit PrintJob(PrintTarget target);
    ~PrintJob(); // a job neither finished nor aborted is aborted
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    // Opens the queue or the file for pages of that paper size (thousandths of an inch).
    // Empty, or a sentence saying why it cannot print ("There is no printer ...").
    QString begin(int paperWidth = kLetterWidth, int paperHeight = kLetterHeight);
    void add(const PageModel& page);
    // Ends the job; empty, or why it failed. A failed PDF file is removed.
    QString finish();
    // Drops the job: nothing reaches the printer, a PDF file begun is removed.
    void abort();

    int pagesAdded() const { return pages_; }
    const PrintTarget& target() const { return target_; }

private:
    struct Impl;
    PrintTarget target_;
    std::unique_ptr<Impl> d_;
    int pages_ = 0;
};

} // namespace vel::report
