#pragma once

#include <QPagedPaintDevice>
#include <QPainter>
#include <QString>
#include <functional>
#include <string>

#include "app/PrintJob.h"
#include "sheets/PrintLayout.h"
#include "sheets/SheetView.h"

namespace qx {
class Document;
}

namespace qx::ui {

// The printer of a print job on a Qt paint device (a system printer or a PDF
// file): each sheet is laid out anew at the device's resolution, cut into
// page blocks by the core, and every page gets its frame and the block's
// cells as the desktop grid paints them on paper.
class SheetPrinter final : public PrintDevice {
public:
    // `cancelled` is asked between pages.
    SheetPrinter(Document& doc, QPagedPaintDevice& device, std::function<bool()> cancelled = {});
    ~SheetPrinter() override;

    void beginDocument() override;
    int printSheet(const cmcSheetDescriptor& sheet, int site) override;
    void endDocument() override;

    // The document could not be started: the device cannot be written.
    bool failed() const { return failed_; }
    int pages() const { return pages_; }
    int dpi() const { return dpi_; }

private:
    void drawFrame(const PageFrame& frame, const QFont& font, const std::string& title);

    Document& doc_;
    QPagedPaintDevice& device_;
    std::function<bool()> cancelled_;
    HandlerItems items_;
    QPainter painter_;
    int dpi_ = 0;
    PixelRect page_;
    bool started_ = false;
    bool failed_ = false;
    int pages_ = 0;
};

// What `qx-r4410 --print-pdf` does: opens `file` (a clone data file), prints
// every sheet of its tree, or the sheet of layout key `sheetKey`, to the PDF
// file `out` without a window. Messages go to standard error; returns the
// process's exit status.
int printPdf(const QString& file, const QString& out, const QString& sheetKey);

}  // namespace qx::ui
