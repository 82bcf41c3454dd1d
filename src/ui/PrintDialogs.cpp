/*
 * Drives the printing of sheets and comparison reports. print() and printPreview() need an open
 * sheet pane and no active print job. print runs the dialog and hands the printer to printWith,
 * which starts the shared print job and steps it one sheet per timer tick; at the end it reports
 * and frees the printer. Reports go straight through a QTextDocument, while a preview runs the
 * whole job at once into PreviewPages. The page layout from the last accepted dialog is kept in
 * pageSetup_ and used by each new printer and preview.
 */
#include "ui/PrintDialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <cstring>

#include "app/Main.h"
#include "common/AtomicFile.h"
#include "ui/MainWindow.h"
#include "ui/PrintPreview.h"
#include "ui/QtText.h"
#include "ui/SheetPane.h"
#include "ui/SheetPrinter.h"

namespace qx::ui {

PrintDialogs::PrintDialogs(MainWindow& main) : QObject(&main), main_(main) {}

PrintDialogs::~PrintDialogs() = default;

bool PrintDialogs::canPrintSheet() {
    return main_.sheetPane()->isOpen();
}

std::vector<SheetDescriptor> PrintDialogs::sheetsToPrint(bool allSheets,
                                                         RecordSheets records) const {
    indMain& app = main_.app();
    // For all sheets, the list comes from the tree with the image bytes and the record choice, and
    // is empty without a tree. Otherwise only the sheet open in the pane goes, or nothing at all.
    if (allSheets)
        return app.tree ? qx::sheetsToPrint(*app.tree, app.doc.image().bytes(), records)
                        : std::vector<SheetDescriptor>{};
    std::vector<SheetDescriptor> sheets;
    if (main_.sheetPane()->isOpen()) sheets.push_back(main_.sheetPane()->descriptor());
    return sheets;
}

std::unique_ptr<QPrinter> PrintDialogs::newPrinter(const QString& baseName) const {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // The page layout from the last accepted dialog carries over to the new printer.
    if (pageSetup_) printer->setPageLayout(*pageSetup_);
    // Without a printer the dialog still makes a PDF file.
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(
            QDir(qs(main_.app().settings.currentDirectory)).absoluteFilePath(baseName + ".pdf"));
    }
    return printer;
}

bool PrintDialogs::canWriteTo(const QPrinter& printer) {
    // Only PDF output is checked here; printer output is not probed before printing.
    if (printer.outputFormat() != QPrinter::PdfFormat) return true;
    indMain& app = main_.app();
    const QString file = printer.outputFileName();
    // probeFileWrite returns an errno value, 0 when the file can be written, and strerror turns
    // that value into the reason shown.
    const int error = probeFileWrite(QFile::encodeName(file).toStdString());
    if (error == 0) return true;
    app.shell.messageBox(app.texts.text("GI_Sys_AppTitle"),
                         tr("The pages could not be printed to %1.\nReason: %2")
                             .arg(file, QString::fromLocal8Bit(std::strerror(error)))
                             .toStdString(),
                         MsgIcon::Error, MsgButtons::Ok);
    return false;
}

void PrintDialogs::print(bool allSheets) {
    indMain& app = main_.app();
    if (!main_.sheetPane()->isOpen() || app.printJob.active()) return;
    // The file is named after the image.
    const QString base = QFileInfo(qs(app.doc.title())).completeBaseName();
    // A document with no title falls back to "sheets" for the file name.
    auto printer = newPrinter(base.isEmpty() ? QStringLiteral("sheets") : base);
    QPrintDialog dialog(printer.get(), &main_);
    dialog.setObjectName(QStringLiteral("printDialog"));
    QCheckBox* everyRecord = nullptr;
    if (allSheets) {
        // The extra tab appears only when all sheets are printed. It offers empty banks and
        // repeater sites as well as the filled ones.
        auto* options = new QWidget;
        options->setWindowTitle(tr("Sheets"));
        everyRecord = new QCheckBox(tr("Empty banks and repeater sites too"), options);
        everyRecord->setObjectName(QStringLiteral("everyRecordSheet"));
        (new QVBoxLayout(options))->addWidget(everyRecord);
        dialog.setOptionTabs({options});
    }
    if (dialog.exec() != QDialog::Accepted) return;
    // Only an accepted dialog stores its page layout for the next printer.
    pageSetup_ = printer->pageLayout();
    const RecordSheets records =
        everyRecord && everyRecord->isChecked() ? RecordSheets::All : RecordSheets::Filled;
    printWith(std::move(printer), allSheets, records);
}

bool PrintDialogs::printWith(std::unique_ptr<QPrinter> printer, bool allSheets,
                             RecordSheets records) {
    indMain& app = main_.app();
    // This refuses a closed pane, a job already running, or no printer. On false, the printer
    // passed in is destroyed with its unique_ptr.
    if (!main_.sheetPane()->isOpen() || app.printJob.active() || !printer) return false;
    if (!canWriteTo(*printer)) return false;
    // The printer and the sheet printer are members because the job uses them across ticks. They
    // are freed only in the last tick.
    printer_ = std::move(printer);
    printer_->setCopyCount(1);
    sheetPrinter_ = std::make_unique<SheetPrinter>(app.doc, *printer_,
                                                   [&app] { return app.printJob.cancelled(); });
    app.printJob.start(*sheetPrinter_, sheetsToPrint(allSheets, records), app.doc.image().bytes(),
                       false, records);
    // One sheet a tick, the window answering between them; the printer goes
    // once the job says its document has ended.
    auto* ticks = new QTimer(this);
    // step() returning true means more sheets remain. On false the timer is deleted and the result
    // reported, and only then are both printers freed, since printEnded reads them.
    connect(ticks, &QTimer::timeout, this, [this, &app, ticks] {
        if (app.printJob.step()) return;
        ticks->deleteLater();
        printEnded();
        sheetPrinter_.reset();
        printer_.reset();
        main_.refreshStates();
    });
    ticks->start(PrintJob::kTickMs);
    return true;
}

void PrintDialogs::printEnded() {
    indMain& app = main_.app();
    tellPrinted(*printer_, app.printJob.pages(), sheetPrinter_->failed(), app.printJob.cancelled());
}

void PrintDialogs::tellPrinted(const QPrinter& printer, int pages, bool failed, bool cancelled) {
    indMain& app = main_.app();
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat;
    const QString where =
        toFile ? printer.outputFileName() : tr("the printer %1").arg(printer.printerName());
    const QString counted = pages == 1 ? tr("1 page") : tr("%1 pages").arg(pages);
    // A failure is shown both on the status line and in a message box, and no page count is given.
    if (failed) {
        const QString text = tr("The pages could not be printed to %1.").arg(where);
        app.shell.showStatus(text.toStdString());
        app.shell.messageBox(app.texts.text("GI_Sys_AppTitle"), text.toStdString(), MsgIcon::Error,
                             MsgButtons::Ok);
        return;
    }
    QString text = toFile ? tr("%1 printed to %2").arg(counted, where)
                          : tr("%1 sent to %2").arg(counted, where);
    // A cancelled job still reports the pages it made, behind a prefix saying printing stopped.
    if (cancelled) text = tr("Printing stopped: ") + text;
    app.shell.showStatus(text.toStdString());
}

void PrintDialogs::printReport(const ComparisonReport& report) {
    auto printer = newPrinter(QStringLiteral("differences"));
    QPrintDialog dialog(printer.get(), &main_);
    dialog.setObjectName(QStringLiteral("printDialog"));
    if (dialog.exec() != QDialog::Accepted) return;
    pageSetup_ = printer->pageLayout();
    printReportWith(*printer, report);
}

bool PrintDialogs::printReportWith(QPrinter& printer, const ComparisonReport& report) {
    if (!canWriteTo(printer)) return false;
    // A few lines of text: the text layout of the toolkit pages them.
    QString html = "<h3>" + qs(report.title).toHtmlEscaped() + "</h3>";
    // The summary stands apart from the differences under it.
    for (std::size_t i = 0; i < report.lines.size(); ++i)
        html += QString("<p style=\"margin-top:0; margin-bottom:%1\">").arg(i == 0 ? 12 : 0) +
                qs(report.lines[i]).toHtmlEscaped() + "</p>";
    // The escaped title and lines become HTML. With lines {summary, a, b}, the bottom margins are
    // 12, 0 and 0.
    QTextDocument document;
    document.setHtml(html);
    // The page size is the printer's paint rectangle in points, so the document breaks pages where
    // the printer does.
    document.setPageSize(printer.pageLayout().paintRectPoints().size().toSizeF());
    printer.setCopyCount(1);
    document.print(&printer);
    // Failure is read from the printer's state after printing, because QTextDocument::print
    // returns nothing.
    const bool failed = printer.printerState() == QPrinter::Error;
    tellPrinted(printer, document.pageCount(), failed, false);
    return !failed;
}

PrintPreviewWindow* PrintDialogs::printPreview(bool allSheets) {
    indMain& app = main_.app();
    if (!main_.sheetPane()->isOpen() || app.printJob.active()) return nullptr;
    // The paper and resolution a print would start with: the pages are laid
    // out, turned and cut exactly as that print makes them.
    QPrinter paper(QPrinter::HighResolution);
    if (pageSetup_) paper.setPageLayout(*pageSetup_);
    // PreviewPages records the pages at the printer's layout and resolution instead of printing
    // them.
    auto pages = std::make_unique<PreviewPages>(paper.pageLayout(), paper.resolution());
    {
        // The sheet printer lives only inside this scope, and the job is stepped to its end before
        // it goes.
        SheetPrinter printer(app.doc, *pages, [&app] { return app.printJob.cancelled(); });
        app.printJob.start(printer, sheetsToPrint(allSheets), app.doc.image().bytes(), false);
        // The whole job runs at once, so the window does not answer until every page is laid out.
        while (app.printJob.step()) {
        }
    }
    // Only one preview is open at a time: an open one is closed and deletes itself.
    if (preview_) preview_->close();
    preview_ = new PrintPreviewWindow(
        std::move(pages), [this, allSheets] { print(allSheets); }, &main_);
    preview_->setAttribute(Qt::WA_DeleteOnClose);
    preview_->setWindowModality(Qt::WindowModal);
    preview_->show();
    return preview_;
}

}  // namespace qx::ui
