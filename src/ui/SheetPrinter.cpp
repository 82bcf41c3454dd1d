/*
 * Lays sheets out for paper and paints them page by page onto any PaperPages destination: a paged
 * paint device (printer or PDF) through DevicePages, or a list of pictures for a preview through
 * PreviewPages. SheetPrinter is the print job's device. beginDocument must come first, since it
 * resets the failure flag and page count and takes the resolution, margins and page rectangle.
 * Each printSheet then lays the sheet out, turns the pages, and draws a frame plus a block of
 * cells on every page; endDocument closes the destination. printPdf runs the same path without a
 * window, into an in-memory PDF that is written out whole.
 */
#include "ui/SheetPrinter.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPdfWriter>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/Document.h"
#include "app/Main.h"
#include "comm/TimerHost.h"
#include "common/AtomicFile.h"
#include "common/Paths.h"
#include "common/Screen.h"
#include "ui/QtText.h"
#include "ui/QtTimerHost.h"

namespace qx::ui {
namespace {

// Text that does not start with a number gives 0, so a setting that is not numeric reads as zero.
int overlayNumber(cmcGTex& texts, const char* key) {
    return std::atoi(texts.text(key).c_str());
}

}  // namespace

// layout_ is declared before view_, so it is built first and exists when view_ is made from it.
// Printing mode is set before any cell is painted.
PaperSheet::PaperSheet(std::string_view key, cmcGTex& texts, CellParser& parser, SheetItems& items,
                       const SheetOptions& options)
    : layout_(buildSheet(key, texts, parser, options)), view_(layout_, items) {
    view_.setPrinting(true);
}

void PaperSheet::paintBlock(QPainter& p, CellPainter& cells, const PrintSpan& cols,
                            const PrintSpan& rows) {
    // The fixed columns and rows on every page, the block's after them.
    CellLanes across;
    across.clear(0);
    for (int c = 0; c < layout_.fixedCols(); ++c)
        across.add(c, layout_.colWidth(c));
    for (int c = std::max(cols.first, layout_.fixedCols()); c <= cols.last; ++c)
        across.add(c, layout_.colWidth(c));
    CellLanes down;
    down.clear(0);
    for (int r = 0; r < layout_.fixedRows(); ++r)
        down.add(r, layout_.rowHeight(r));
    for (int r = std::max(rows.first, layout_.fixedRows()); r <= rows.last; ++r)
        down.add(r, layout_.rowHeight(r));

    // Built on the first call only and shared by every later page.
    static const QPalette paper = paperPalette();
    CellSurface surface;
    surface.palette = &paper;
    surface.printing = true;
    // The block reaches to the last lane edge each way, so it covers exactly the lanes added
    // above.
    const QRect block(0, 0, across.edge.back(), down.edge.back());
    // The ground is filled before the cells so that they paint over it.
    p.fillRect(block, cells.ground(layout_, surface));
    cells.paint(p, view_, surface, across, down, block, false);
}

DevicePages::~DevicePages() {
    if (painter_.isActive()) painter_.end();
}

void DevicePages::turn(bool across) {
    const auto orientation = across ? QPageLayout::Landscape : QPageLayout::Portrait;
    // Before the next page is started: the pages printed keep their way.
    if (device_.pageLayout().orientation() != orientation) device_.setPageOrientation(orientation);
}

// The first page comes from beginning the painter on the device, and later pages from newPage.
// After one failure every call returns null, and started_ becomes true only after a success.
QPainter* DevicePages::startPage() {
    if (failed_) return nullptr;
    if (started_)
        failed_ = !device_.newPage();
    else
        failed_ = !painter_.begin(&device_);
    started_ = started_ || !failed_;
    return failed_ ? nullptr : &painter_;
}

bool DevicePages::end() {
    // A job that printed nothing still makes a whole (blank) document.
    if (!started_ && !failed_) failed_ = !painter_.begin(&device_);
    if (painter_.isActive()) painter_.end();
    const bool written = !failed_;
    // The next job on the device starts a document of its own.
    started_ = failed_ = false;
    return written;
}

PreviewPages::~PreviewPages() {
    if (painter_.isActive()) painter_.end();
}

void PreviewPages::turn(bool across) {
    layout_.setOrientation(across ? QPageLayout::Landscape : QPageLayout::Portrait);
}

QSize PreviewPages::pageSize() const {
    return layout_.paintRectPixels(dpi_).size();
}

// The previous picture's painter is ended first, because the painter can be active on only one
// picture. Size and orientation are read from the current layout, so a turn affects only pages
// started after it. On a failed begin the page is still kept, but null is returned.
QPainter* PreviewPages::startPage() {
    if (painter_.isActive()) painter_.end();
    auto page = std::make_unique<Page>();
    page->paper = layout_.fullRectPixels(dpi_).size();
    page->printable = layout_.paintRectPixels(dpi_);
    page->across = layout_.orientation() == QPageLayout::Landscape;
    pages_.push_back(std::move(page));
    if (!painter_.begin(&pages_.back()->picture)) return nullptr;
    return &painter_;
}

bool PreviewPages::end() {
    if (painter_.isActive()) painter_.end();
    // Pictures are in memory, so ending cannot fail.
    return true;
}

SheetPrinter::SheetPrinter(Document& doc, PaperPages& pages, std::function<bool()> cancelled)
    : doc_(doc),
      paper_(pages),
      cancelled_(std::move(cancelled)),
      items_(doc.cells()),
      fonts_(QApplication::font()),
      measure_(fonts_),
      cells_(fonts_) {}

// ownPages_ is declared before paper_, so the owned DevicePages exists when paper_ is bound to it.
SheetPrinter::SheetPrinter(Document& doc, QPagedPaintDevice& device,
                           std::function<bool()> cancelled)
    : doc_(doc),
      ownPages_(std::make_unique<DevicePages>(device)),
      paper_(*ownPages_),
      cancelled_(std::move(cancelled)),
      items_(doc.cells()),
      fonts_(QApplication::font()),
      measure_(fonts_),
      cells_(fonts_) {}

SheetPrinter::~SheetPrinter() = default;

void SheetPrinter::beginDocument() {
    failed_ = false;
    pages_ = 0;
    painter_ = nullptr;
    dpi_ = paper_.dpi();
    margins_ = parseMargins(doc_.texts().text("GI_Sys_Printer_Margins"));
    const QSize size = paper_.pageSize();
    // The page rectangle is the printable size less the margins taken from the texts.
    page_ = pageRectangle(size.width(), size.height(), dpi_, margins_);
}

void SheetPrinter::endDocument() {
    if (!paper_.end()) failed_ = true;
    painter_ = nullptr;
}

void SheetPrinter::turn(bool across) {
    paper_.turn(across);
    const QSize size = paper_.pageSize();
    // Orientation swaps the page's width and height, so the rectangle is computed again from the
    // new size.
    page_ = pageRectangle(size.width(), size.height(), dpi_, margins_);
}

bool SheetPrinter::startPage() {
    // Failure sticks: once a page cannot be started, later pages are refused until beginDocument.
    if (failed_) return false;
    painter_ = paper_.startPage();
    failed_ = painter_ == nullptr;
    return !failed_;
}

// Returns the pages this sheet added, and 0 when the document has already failed.
int SheetPrinter::printSheet(const SheetDescriptor& d, int site) {
    if (failed_) return 0;
    cmcGTex& texts = doc_.texts();
    const SheetStyle style = parseSheetStyle(texts.text(d.key + "_Style"));

    // The sheet's cells name its bank or repeater site: they show its
    // records, whatever sheet the screen shows.
    SheetOptions options = doc_.sheet(d, site, true).options;
    options.printerDpi = dpi_;
    options.measure = &measure_;
    const PrintTitleSource titleSource = doc_.printTitleSource(options);

    std::unique_ptr<PaperSheet> sheet;
    SheetPrinting printing;
    // The layout is kept and rebuilt only when asked for a font height other than the one it was
    // last built with.
    printing.build = [&](int fontHeight) -> const SheetLayout& {
        if (!sheet || options.fontHeight != fontHeight) {
            options.fontHeight = fontHeight;
            sheet.reset();
            sheet = std::make_unique<PaperSheet>(d.key, texts, doc_.parser(), items_, options);
        }
        return sheet->layout();
    };
    const int fontHeight = -pointsToPixels(overlayNumber(texts, "GI_Sys_Printer_FontPoints"), dpi_);
    // The first build decides the orientation before the frame is measured, because the frame uses
    // page_, which the turn recomputes.
    turn(printsAcross(printing.build(fontHeight)));
    // sheet is set here, because the build call above always creates it.
    const std::string title = printTitle(texts, sheet->layout(), d.key, titleSource);

    // The frame's font: the sheet's title face at the frame's size.
    QFont frameFont = QApplication::font();
    if (style.titleFont && !style.titleFont->face.empty())
        frameFont.setFamily(qs(style.titleFont->face));
    // At least 1 pixel, so a zero or missing frame size still gives a valid font.
    frameFont.setPixelSize(
        std::max(1, pointsToPixels(overlayNumber(texts, "GI_Sys_Printer_FrameFont"), dpi_)));
    frameFont.setBold(false);
    frameFont.setItalic(false);
    // Measured as the cells are, whatever the pages go to: a preview cuts
    // them where the printer does.
    const PageFrame frame = pageFrame(page_, QFontMetrics(frameFont).height());

    // Stops a sheet marked not to print, a failed document, or a cancelled job.
    printing.stop = [this](const SheetLayout& laidOut) {
        return laidOut.style().noPrint || failed_ || (cancelled_ && cancelled_());
    };
    // When no page can be started, nothing is drawn and nothing is counted. The frame is drawn
    // unclipped; the cells are then shifted to the grid's origin and clipped to it so they cannot
    // spill onto the frame.
    printing.page = [&](const SheetLayout&, const PrintSpan& cols, const PrintSpan& rows) {
        if (!startPage()) return;
        drawFrame(frame, frameFont, title);
        painter_->save();
        painter_->translate(frame.grid.x, frame.grid.y);
        painter_->setClipRect(QRect(0, 0, frame.grid.width, frame.grid.height));
        sheet->paintBlock(*painter_, cells_, cols, rows);
        painter_->restore();
        ++pages_;
    };
    const int before = pages_;
    printSheetPages(printing, fontHeight, frame.grid);
    return pages_ - before;
}

// The title (left-aligned across the page width) and the application title (right-aligned up to
// textRight) share one line. The rules and the maker's line follow.
void SheetPrinter::drawFrame(const PageFrame& f, const QFont& font, const std::string& title) {
    QPainter& p = *painter_;
    p.save();
    p.setFont(font);
    p.setPen(Qt::black);
    const int left = page_.x;
    const int width = f.textRight - left;
    p.drawText(QRect(left, f.titleTop, page_.width, f.fontHeight), Qt::AlignLeft | Qt::AlignTop,
               qs(title));
    p.drawText(QRect(left, f.titleTop, width, f.fontHeight), Qt::AlignRight | Qt::AlignTop,
               qs(doc_.texts().text("GI_Sys_AppTitleRev")));
    for (const PixelRect& r : {f.topRule, f.bottomRule})
        p.fillRect(QRect(r.x, r.y, r.width, r.height), Qt::black);
    p.drawText(QRect(left, f.makerTop, width, f.fontHeight), Qt::AlignRight | Qt::AlignTop,
               qs(doc_.texts().text("GI_Sys_Maker")));
    p.restore();
}

namespace {

// Without a window every message goes to standard error, and questions are
// answered with their first button.
class ConsoleScreen final : public Screen {
public:
    MsgAnswer messageBox(const std::string& caption, const std::string& text, MsgIcon,
                         MsgButtons buttons) override {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        // Ok for questions that offer Ok, Yes for the others.
        return buttons == MsgButtons::Ok || buttons == MsgButtons::OkCancel ? MsgAnswer::Ok
                                                                            : MsgAnswer::Yes;
    }
};

}  // namespace

// Exits with 2 when the input file or sheet cannot be found, 3 when the output cannot be made or
// written, and 0 on success.
int printPdf(const QString& file, const QString& out, const QString& sheetKey,
             RecordSheets records) {
    const QByteArray prog = QApplication::applicationName().toUtf8();
    // Without ligatures a PDF's words come out as typed when searched or
    // copied ("configuration", not a ligature glyph in the middle).
    QFont plain = QApplication::font();
    plain.setStyleStrategy(QFont::PreferNoShaping);
    // Set application-wide before the application starts, so every sheet is measured and drawn
    // with it.
    QApplication::setFont(plain);
    QtTimerHost timers;
    TimerHostScope timerScope(timers);
    ConsoleScreen screen;
    Settings settings;
    indMain app(screen, settings);
    app.start();
    if (!QFile::exists(file) || !app.doc.commands().openPath(file.toStdString())) {
        std::fprintf(stderr, "%s: cannot open the clone data file %s\n", prog.constData(),
                     file.toUtf8().constData());
        return 2;
    }
    std::vector<SheetDescriptor> sheets;
    if (sheetKey.isEmpty()) {
        // Without a key, every sheet of the tree is printed, with banks and sites chosen by
        // `records`.
        sheets = sheetsToPrint(*app.tree, app.doc.image().bytes(), records);
    } else if (const ModelTreeNode* node = app.tree->findSheet(sheetKey.toStdString())) {
        sheets.push_back(node->sheet);
    } else {
        std::fprintf(stderr, "%s: no sheet %s in the tree of this model\n", prog.constData(),
                     sheetKey.toUtf8().constData());
        return 2;
    }

    // Checked first, as a print takes a while; the document is made in memory
    // and written whole at the end, so an older OUT.pdf stays until then.
    const std::string outPath = QFile::encodeName(out).toStdString();
    if (const int error = probeFileWrite(outPath)) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", prog.constData(),
                     out.toUtf8().constData(), std::strerror(error));
        return 3;
    }

    QBuffer document;
    document.open(QIODevice::WriteOnly);
    int pages = 0;
    {
        QPdfWriter writer(&document);
        writer.setResolution(600);
        // No device margins: the margins come from the texts in beginDocument, applied to the
        // whole A4 sheet at 600 dpi.
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setTitle(QFileInfo(file).fileName());
        writer.setCreator(qs(app.texts.text("GI_Sys_AppTitleRev")));
        SheetPrinter printer(app.doc, writer, [&app] { return app.printJob.cancelled(); });
        app.printJob.start(printer, sheets, app.doc.image().bytes(), false, records);
        // The whole job runs at once, since each step returns false when nothing is left.
        while (app.printJob.step()) {
        }
        // Returning here leaves any existing output file untouched, because nothing has been
        // written yet.
        if (printer.failed()) {
            std::fprintf(stderr, "%s: cannot make the document for %s\n", prog.constData(),
                         out.toUtf8().constData());
            return 3;
        }
        pages = printer.pages();
    }
    const QByteArray& bytes = document.data();
    // Written atomically, so an older file is replaced only by a complete document.
    if (const FileWrite written =
            writeFileAtomically(outPath, std::string_view(bytes.constData(), bytes.size()));
        !written) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", prog.constData(),
                     out.toUtf8().constData(), std::strerror(written.error));
        return 3;
    }
    std::printf("%s: %zu sheets printed on %d pages\n", out.toUtf8().constData(), sheets.size(),
                pages);
    return 0;
}

}  // namespace qx::ui
