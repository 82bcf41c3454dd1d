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

#include "app/Controller.h"
#include "app/Document.h"
#include "comm/TimerHost.h"
#include "common/AtomicFile.h"
#include "common/Paths.h"
#include "common/Screen.h"
#include "ui/QtTimerHost.h"
#include "ui/SheetGridView.h"

namespace qx::ui {
namespace {

// Paper is white and ink black, whatever the desktop's colours are.
QPalette paperPalette() {
    QPalette p;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Base, Qt::white);
        p.setColor(group, QPalette::Window, Qt::white);
        p.setColor(group, QPalette::Text, Qt::black);
        p.setColor(group, QPalette::WindowText, Qt::black);
        p.setColor(group, QPalette::Button, QColor(0xE0, 0xE0, 0xE0));
        p.setColor(group, QPalette::Highlight, QColor(0xC0, 0xC0, 0xC0));
        p.setColor(group, QPalette::HighlightedText, Qt::black);
    }
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x60, 0x60, 0x60));
    return p;
}

int overlayNumber(cmcGTex& texts, const char* key) {
    return std::atoi(texts.text(key).c_str());
}

QString qs(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

SheetPrinter::SheetPrinter(Document& doc, QPagedPaintDevice& device,
                           std::function<bool()> cancelled)
    : doc_(doc), device_(device), cancelled_(std::move(cancelled)), items_(doc.handler) {}

SheetPrinter::~SheetPrinter() {
    if (painter_.isActive()) painter_.end();
}

void SheetPrinter::beginDocument() {
    started_ = false;
    pages_ = 0;
    // One resolution both ways, as the layout measures in square pixels.
    dpi_ = device_.logicalDpiY();
    page_ = pageRectangle(device_.width(), device_.height(), dpi_,
                          parseMargins(doc_.texts.text("GI_Sys_Printer_Margins")));
    failed_ = !painter_.begin(&device_);
}

void SheetPrinter::endDocument() {
    if (painter_.isActive()) painter_.end();
}

int SheetPrinter::printSheet(const cmcSheetDescriptor& d, int site) {
    if (failed_ || !painter_.isActive()) return 0;
    cmcGTex& texts = doc_.texts;
    const cmcSheetStyle style = parseSheetStyle(texts.text(d.key + "_Style"));

    // The frame's font: the sheet's title face at the frame's size.
    QFont frameFont = QApplication::font();
    if (style.titleFont && !style.titleFont->face.empty())
        frameFont.setFamily(qs(style.titleFont->face));
    frameFont.setPixelSize(
        std::max(1, pointsToPixels(overlayNumber(texts, "GI_Sys_Printer_FrameFont"), dpi_)));
    frameFont.setBold(false);
    frameFont.setItalic(false);
    const PageFrame frame = pageFrame(page_, QFontMetrics(frameFont, &device_).height());

    // The sheet's cells name its bank or repeater site: they show its
    // records, whatever sheet the screen shows.
    cmcSheetOptions options = doc_.sheet(d, site, true).options;
    options.printerDpi = dpi_;
    const PrintTitleSource titleSource = doc_.printTitleSource(options);

    std::unique_ptr<SheetGridView> grid;
    std::string title;
    SheetPrinting printing;
    printing.build = [&](int fontHeight) -> const cmcSheetLayout& {
        if (grid) {
            grid->setFontHeight(fontHeight);
        } else {
            options.fontHeight = fontHeight;
            grid = std::make_unique<SheetGridView>(d.key, texts, doc_.parser, items_, options);
            grid->setPalette(paperPalette());
            title = printTitle(texts, grid->layout(), d.key, titleSource);
        }
        return grid->layout();
    };
    printing.stop = [this](const cmcSheetLayout& sheet) {
        return sheet.style().noPrint || (cancelled_ && cancelled_());
    };
    printing.page = [&](const cmcSheetLayout&, const PrintSpan& cols, const PrintSpan& rows) {
        if (started_) device_.newPage();
        started_ = true;
        drawFrame(frame, frameFont, title);
        painter_.save();
        painter_.translate(frame.grid.x, frame.grid.y);
        painter_.setClipRect(QRect(0, 0, frame.grid.width, frame.grid.height));
        grid->paintBlock(painter_, CellSpan{cols.first, rows.first, cols.last, rows.last});
        painter_.restore();
        ++pages_;
    };
    const int fontHeight = -pointsToPixels(overlayNumber(texts, "GI_Sys_Printer_FontPoints"), dpi_);
    return printSheetPages(printing, fontHeight, frame.grid);
}

void SheetPrinter::drawFrame(const PageFrame& f, const QFont& font, const std::string& title) {
    QPainter& p = painter_;
    p.save();
    p.setFont(font);
    p.setPen(Qt::black);
    const int left = page_.x;
    const int width = f.textRight - left;
    p.drawText(QRect(left, f.titleTop, page_.width, f.fontHeight), Qt::AlignLeft | Qt::AlignTop,
               qs(title));
    p.drawText(QRect(left, f.titleTop, width, f.fontHeight), Qt::AlignRight | Qt::AlignTop,
               qs(doc_.texts.text("GI_Sys_AppTitleRev")));
    for (const PixelRect& r : {f.topRule, f.bottomRule})
        p.fillRect(QRect(r.x, r.y, r.width, r.height), Qt::black);
    p.drawText(QRect(left, f.makerTop, width, f.fontHeight), Qt::AlignRight | Qt::AlignTop,
               qs(doc_.texts.text("GI_Sys_Maker")));
    p.restore();
}

namespace {

// Without a window every message goes to standard error, and questions are
// answered with their first button.
class ConsoleScreen final : public cmcScreen {
public:
    MsgAnswer messageBox(const std::string& caption, const std::string& text, MsgIcon,
                         MsgButtons buttons) override {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        return buttons == MsgButtons::Ok || buttons == MsgButtons::OkCancel ? MsgAnswer::Ok
                                                                            : MsgAnswer::Yes;
    }
};

}  // namespace

int printPdf(const QString& file, const QString& out, const QString& sheetKey) {
    const QByteArray prog = QApplication::applicationName().toUtf8();
    // Without ligatures a PDF's words come out as typed when searched or
    // copied ("configuration", not a ligature glyph in the middle).
    QFont plain = QApplication::font();
    plain.setStyleStrategy(QFont::PreferNoShaping);
    QApplication::setFont(plain);
    QtTimerHost timers;
    cmcTimerHostScope timerScope(timers);
    ConsoleScreen screen;
    cmcSettings settings;
    indMain app(screen, settings);
    app.start();
    if (!QFile::exists(file) || !app.doc.ops.openPath(file.toStdString())) {
        std::fprintf(stderr, "%s: cannot open the clone data file %s\n", prog.constData(),
                     file.toUtf8().constData());
        return 2;
    }
    std::vector<cmcSheetDescriptor> sheets;
    if (sheetKey.isEmpty()) {
        app.tree->forEach([&](const ModelTreeNode& node) {
            if (!node.sheet.key.empty()) sheets.push_back(node.sheet);
        });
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
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setTitle(QFileInfo(file).fileName());
        writer.setCreator(qs(app.texts.text("GI_Sys_AppTitleRev")));
        SheetPrinter printer(app.doc, writer, [&app] { return app.printJob.cancelled(); });
        app.printJob.start(printer, sheets, app.doc.image().bytes(), false);
        while (app.printJob.step()) {
        }
        if (printer.failed()) {
            std::fprintf(stderr, "%s: cannot make the document for %s\n", prog.constData(),
                         out.toUtf8().constData());
            return 3;
        }
        pages = printer.pages();
    }
    const QByteArray& bytes = document.data();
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
