#pragma once

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPalette>
#include <QPicture>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
    PaperSheet(std::string_view key, cmcGTex& texts, CellParser& parser, SheetItems& items,
               const SheetOptions& options);
    PaperSheet(const PaperSheet&) = delete;
    PaperSheet& operator=(const PaperSheet&) = delete;

    const SheetLayout& layout() const { return layout_; }
    SheetView& model() { return view_; }
    // A page's cells: the fixed columns and rows, then the block's columns
    // and rows, from (0, 0) of the painter on.
    void paintBlock(QPainter& painter, CellPainter& cells, const PrintSpan& cols,
                    const PrintSpan& rows);

private:
    SheetLayout layout_;
    SheetView view_;
};

// Where printed pages go, one after another, each upright or turned across:
// a printer or a PDF file, or the pictures of a print preview. The sheets are
// laid out and drawn the same way whichever it is.
class PaperPages {
public:
    virtual ~PaperPages() = default;
    // Dots per inch, one resolution both ways.
    virtual int dpi() const = 0;
    // The pages from the next one on go upright or across.
    virtual void turn(bool across) = 0;
    // The printable part of the next page, in pixels.
    virtual QSize pageSize() const = 0;
    // Starts the next page; its painter, or none once the pages cannot be
    // written.
    virtual QPainter* startPage() = 0;
    // Ends the document, which is whole even without a page; false when it
    // could not be written.
    virtual bool end() = 0;
};

// The pages of a printer or PDF file: a paint device of pages.
class DevicePages final : public PaperPages {
public:
    explicit DevicePages(QPagedPaintDevice& device) : device_(device) {}
    ~DevicePages() override;
    int dpi() const override { return device_.logicalDpiY(); }
    void turn(bool across) override;
    QSize pageSize() const override { return {device_.width(), device_.height()}; }
    QPainter* startPage() override;
    bool end() override;

private:
    QPagedPaintDevice& device_;
    QPainter painter_;
    bool started_ = false;
    bool failed_ = false;
};

// The pages of a print preview: each a picture of its printable part, kept
// with its paper, at the resolution of the printer they preview.
class PreviewPages final : public PaperPages {
public:
    struct Page {
        QPicture picture;
        QSize paper;      // the whole sheet of paper, in pixels
        QRect printable;  // where the picture goes on it
        bool across = false;
    };

    // Pages of `layout` (its size and the printer's margins) at `dpi`.
    PreviewPages(const QPageLayout& layout, int dpi) : layout_(layout), dpi_(dpi) {}
    ~PreviewPages() override;
    int dpi() const override { return dpi_; }
    void turn(bool across) override;
    QSize pageSize() const override;
    QPainter* startPage() override;
    bool end() override;

    const std::vector<std::unique_ptr<Page>>& pages() const { return pages_; }

private:
    QPageLayout layout_;
    int dpi_;
    QPainter painter_;
    std::vector<std::unique_ptr<Page>> pages_;
};

// The printer of a print job: each sheet is laid out anew at the pages'
// resolution, its pages turned across when it is wider than tall, cut into
// page blocks by the core, and every page gets its frame and the block's
// cells painted as on screen, in paper colours.
class SheetPrinter final : public PrintDevice {
public:
    // `cancelled` is asked between pages.
    SheetPrinter(Document& doc, PaperPages& pages, std::function<bool()> cancelled = {});
    // Into the pages of a printer or PDF file.
    SheetPrinter(Document& doc, QPagedPaintDevice& device, std::function<bool()> cancelled = {});
    ~SheetPrinter() override;

    void beginDocument() override;
    int printSheet(const SheetDescriptor& sheet, int site) override;
    void endDocument() override;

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
    std::unique_ptr<DevicePages> ownPages_;
    PaperPages& paper_;
    std::function<bool()> cancelled_;
    HandlerItems items_;
    QPainter* painter_ = nullptr;
    CellFonts fonts_;
    QtTextMeasure measure_;
    CellPainter cells_;
    int dpi_ = 0;
    PrintMargins margins_;
    PixelRect page_;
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
