#pragma once

#include <QPagedPaintDevice>
#include <QPainter>
#include <QPalette>
#include <QString>
#include <functional>
#include <string>
#include <string_view>

#include "app/PrintJob.h"
#include "sheets/PrintLayout.h"
#include "sheets/SheetView.h"
#include "ui/CellPainting.h"

namespace qx {
class Document;
}

namespace qx::ui {

// A sheet laid out for paper: the core's layout at the printer's resolution
// and its cells as the items answer them on paper. No window is involved.
class PaperSheet {
public:
    // `options` as the document builds the sheet for paper, with the
    // printer's resolution (and the font height and measure) set.
    PaperSheet(std::string_view key, cmcGTex& texts, cmcCellParser& parser, SheetItems& items,
               const cmcSheetOptions& options);
    PaperSheet(const PaperSheet&) = delete;
    PaperSheet& operator=(const PaperSheet&) = delete;

    const cmcSheetLayout& layout() const { return layout_; }
    SheetView& model() { return view_; }
    // A page's cells: the fixed columns and rows, then the block's columns
    // and rows, from (0, 0) of the painter on.
    void paintBlock(QPainter& painter, CellPainter& cells, const PrintSpan& cols,
                    const PrintSpan& rows);

private:
    cmcSheetLayout layout_;
    SheetView view_;
};

// The printer of a print job on a Qt paint device (a system printer or a PDF
// file): each sheet is laid out anew at the device's resolution, its pages
// turned across when it is wider than tall, cut into page blocks by the core,
// and every page gets its frame and the block's cells painted as on screen,
// in paper colours.
class SheetPrinter final : public PrintDevice {
public:
    // `cancelled` is asked between pages.
    SheetPrinter(Document& doc, QPagedPaintDevice& device, std::function<bool()> cancelled = {});
    ~SheetPrinter() override;

    void beginDocument() override;
    int printSheet(const cmcSheetDescriptor& sheet, int site) override;
    void endDocument() override;

    // Pages keep the device's way rather than turn with their sheet: a
    // print preview shows every page in the shape its printer ends with.
    void keepOrientation() { turnPages_ = false; }

    // The document could not be started: the device cannot be written.
    bool failed() const { return failed_; }
    int pages() const { return pages_; }
    int dpi() const { return dpi_; }

private:
    // The pages that follow upright or across; the page rectangle follows.
    void turn(bool across);
    // A new page of the document; false when the device cannot be written.
    bool startPage();
    void drawFrame(const PageFrame& frame, const QFont& font, const std::string& title);

    Document& doc_;
    QPagedPaintDevice& device_;
    std::function<bool()> cancelled_;
    HandlerItems items_;
    QPainter painter_;
    CellFonts fonts_;
    QtTextMeasure measure_;
    CellPainter cells_;
    QPalette paper_;
    int dpi_ = 0;
    PrintMargins margins_;
    PixelRect page_;
    bool turnPages_ = true;
    bool started_ = false;
    bool failed_ = false;
    int pages_ = 0;
};

// What `qx-r4410 --print-pdf` does: opens `file` (a clone data file), prints
// every sheet of its tree (the banks and repeater sites as `records` says),
// or the sheet of layout key `sheetKey`, to the PDF file `out` without a
// window. Messages go to standard error; returns the process's exit status.
int printPdf(const QString& file, const QString& out, const QString& sheetKey,
             RecordSheets records = RecordSheets::Filled);

}  // namespace qx::ui
