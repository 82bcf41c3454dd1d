#pragma once

#include <QObject>
#include <QPageLayout>
#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

#include "app/ImageCompare.h"
#include "app/PrintJob.h"
#include "app/Shell.h"
#include "overlay/SheetDescriptor.h"

class QPrinter;

namespace qx::ui {

class MainWindow;
class PrintPreviewWindow;
class SheetPrinter;

// File > Print current, Print all and Print preview: the printer dialog,
// then one sheet per tick into the chosen printer while the window answers;
// the preview lays the pages out as the print would.
class PrintDialogs final : public QObject, public ShellPrinting {
    Q_OBJECT
public:
    explicit PrintDialogs(MainWindow& main);
    ~PrintDialogs() override;

    bool canPrintSheet() override;
    void printSheets(bool allSheets) override { print(allSheets); }

    // The printer dialog, then one sheet per tick into the chosen printer.
    // Without a printer installed the dialog makes a PDF file. Print all
    // takes the banks and repeater sites that hold records, or with the
    // dialog's option all of them.
    void print(bool allSheets);
    // The print after the dialog: one sheet per tick into `printer`; when it
    // ends, the status line says how many pages went where (a failure says
    // so in a box). False when no print could start.
    bool printWith(std::unique_ptr<QPrinter> printer, bool allSheets,
                   RecordSheets records = RecordSheets::Filled);
    // The pages of Print all laid out as the print lays them out, on the
    // paper of the last print, in a window of their own.
    PrintPreviewWindow* printPreview(bool allSheets);
    // A comparison's report after the same printer dialog, on the paper of
    // the last print; told as a print of sheets is.
    void printReport(const ComparisonReport& report);
    // The report into `printer` at once. False when it could not be printed.
    bool printReportWith(QPrinter& printer, const ComparisonReport& report);
    // The sheets a print job prints: the open one, or every node's in tree
    // order but the banks without channels unless `records` is All.
    std::vector<SheetDescriptor> sheetsToPrint(bool allSheets,
                                               RecordSheets records = RecordSheets::Filled) const;

private:
    // A printer on the paper of the last print; without a printer
    // installed, a PDF file named `baseName` in the folder the files were
    // last taken from.
    std::unique_ptr<QPrinter> newPrinter(const QString& baseName) const;
    // A PDF file that cannot be written, said before the pages are made. True
    // when it can.
    bool canWriteTo(const QPrinter& printer);
    // What became of a print, told to the user.
    void tellPrinted(const QPrinter& printer, int pages, bool failed, bool cancelled);
    void printEnded();

    MainWindow& main_;
    QPointer<PrintPreviewWindow> preview_;
    // The paper of the last print: the next print and the preview start from it.
    std::optional<QPageLayout> pageSetup_;
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<SheetPrinter> sheetPrinter_;
};

}  // namespace qx::ui
