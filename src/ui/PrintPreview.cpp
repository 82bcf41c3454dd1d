/*
 * Draws the preview pages stacked vertically in a scrolling widget, and wraps that widget in a
 * dialog with zoom, fit-width, print and close buttons. PreviewPagesView works out each page's
 * rectangle from the page sizes and the zoom. It renders a page into a cached image the first time
 * that page is painted, and drops the whole cache whenever the zoom changes. PrintPreviewWindow
 * owns the PreviewPages that the view holds only by reference, so the view must not outlive it.
 * The buttons only change the view's zoom, and fitWidth sizes the widest page to the viewport once
 * the window is shown.
 */
#include "ui/PrintPreview.h"

#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace qx::ui {
namespace {

constexpr int kGap = 16;  // around and between the pages, in screen pixels
// Zoom in multiplies by this and Zoom out divides by it, so one of each returns to the same zoom
// unless the clamp in setZoom cut in.
constexpr double kZoomStep = 1.25;
// At most this many page images are cached. When full, erasing the map's first entry drops the
// cached page with the lowest index.
constexpr std::size_t kKeptImages = 8;

}  // namespace

PreviewPagesView::PreviewPagesView(const PreviewPages& pages, QWidget* parent)
    : QWidget(parent), pages_(pages) {
    setBackgroundRole(QPalette::Dark);
    setAutoFillBackground(true);
}

void PreviewPagesView::setZoom(double zoom) {
    // The zoom is clamped to 0.01..2.0. Cached images were made at the old zoom, so they are all
    // discarded, and the widget is resized to the new layout before repainting.
    zoom_ = std::clamp(zoom, 0.01, 2.0);
    images_.clear();
    resize(sizeHint());
    update();
}

// Scans every page for the widest scaled width, then adds the height and one gap of each page
// above `i`. Example: zoom 0.1, page 0 is 2000x3000 and page 1 is 3000x2000. Widest is 300, page
// 1's top is 16+300+16=332, and page 0's x is 16+(300-200)/2=66.
QRect PreviewPagesView::paperRect(std::size_t i) const {
    int top = kGap;
    int widest = 0;
    for (const auto& page : pages_.pages())
        widest = std::max(widest, static_cast<int>(page->paper.width() * zoom_));
    for (std::size_t k = 0; k < i; ++k)
        top += static_cast<int>(pages_.pages()[k]->paper.height() * zoom_) + kGap;
    const QSize paper = pages_.pages()[i]->paper * zoom_;
    // Centred on the widest page: upright and turned pages line up.
    return {kGap + (widest - paper.width()) / 2, top, paper.width(), paper.height()};
}

QSize PreviewPagesView::sizeHint() const {
    // With no pages a fixed 200x200 is returned, since paperRect would index an empty list.
    if (pages_.pages().empty()) return {200, 200};
    int width = 0;
    for (std::size_t i = 0; i < pages_.pages().size(); ++i)
        width = std::max(width, paperRect(i).right() + 1);
    // The width is the rightmost paper edge plus a gap; the height ends one gap below the last
    // page.
    return {width + kGap, paperRect(pages_.pages().size() - 1).bottom() + 1 + kGap};
}

const QImage& PreviewPagesView::pageImage(std::size_t i) {
    auto found = images_.find(i);
    if (found != images_.end()) return found->second;
    // A few pages are in view at a time: those long out of it go.
    if (images_.size() >= kKeptImages) images_.erase(images_.begin());
    const PreviewPages::Page& page = *pages_.pages()[i];
    // The image is the paper scaled by the zoom. The painter is scaled the same way, so the
    // picture is drawn in printer pixels, offset by the printable area's corner.
    QImage image(page.paper * zoom_, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Played into an image, not straight onto the widget: a window's painter
    // drops some of a picture's texts.
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(zoom_, zoom_);
    p.drawPicture(page.printable.topLeft(), page.picture);
    p.end();
    // The returned reference stays valid until this entry is erased, either by a later cache
    // overflow or by setZoom.
    return images_.emplace(i, std::move(image)).first->second;
}

void PreviewPagesView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    for (std::size_t i = 0; i < pages_.pages().size(); ++i) {
        const QRect paper = paperRect(i);
        // Pages outside the exposed area are skipped, so their images are never made. The 3-pixel
        // margin covers the shadow drawn below and to the right.
        if (!event->rect().intersects(paper.adjusted(0, 0, 3, 3))) continue;
        p.fillRect(paper.translated(3, 3), QColor(0, 0, 0, 80));
        p.drawImage(paper.topLeft(), pageImage(i));
    }
}

PrintPreviewWindow::PrintPreviewWindow(std::unique_ptr<PreviewPages> pages,
                                       std::function<void()> print, QWidget* parent)
    : QDialog(parent), pages_(std::move(pages)) {
    setWindowTitle(tr("Print preview"));
    setObjectName(QStringLiteral("printPreview"));
    auto* box = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    summary_ = new QLabel(summary(), this);
    summary_->setObjectName(QStringLiteral("previewSummary"));
    bar->addWidget(summary_, 1);
    auto* smaller = new QPushButton(tr("Zoom out"), this);
    auto* larger = new QPushButton(tr("Zoom in"), this);
    auto* fit = new QPushButton(tr("Fit width"), this);
    auto* printButton = new QPushButton(tr("Print..."), this);
    printButton->setObjectName(QStringLiteral("previewPrint"));
    auto* close = new QPushButton(tr("Close"), this);
    for (QPushButton* b : {smaller, larger, fit, printButton, close}) {
        // No button becomes an auto default, so Enter does not press Print or Close.
        b->setAutoDefault(false);
        bar->addWidget(b);
    }
    box->addLayout(bar);

    scroll_ = new QScrollArea(this);
    view_ = new PreviewPagesView(*pages_, scroll_);
    scroll_->setWidget(view_);
    scroll_->setAlignment(Qt::AlignHCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    box->addWidget(scroll_, 1);

    connect(smaller, &QPushButton::clicked, this,
            [this] { view_->setZoom(view_->zoom() / kZoomStep); });
    connect(larger, &QPushButton::clicked, this,
            [this] { view_->setZoom(view_->zoom() * kZoomStep); });
    connect(fit, &QPushButton::clicked, this, &PrintPreviewWindow::fitWidth);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(printButton, &QPushButton::clicked, this, [this, print] {
        // The dialog of the print follows the preview, which has done its part.
        accept();
        if (print) print();
    });
    // At this point fitWidth sees the viewport's size before showing; showEvent runs it again once
    // the window is laid out.
    resize(900, 700);
    fitWidth();
}

QString PrintPreviewWindow::summary() const {
    const auto& pages = pages_->pages();
    const auto across =
        std::count_if(pages.begin(), pages.end(), [](const auto& page) { return page->across; });
    const auto count = static_cast<qsizetype>(pages.size());
    QString text = count == 1 ? tr("1 page") : tr("%1 pages").arg(count);
    // Examples: 3 pages with none turned gives "3 pages"; 3 of 3 turned adds ", all turned
    // across"; 1 of 3 adds ", 1 of them turned across". The count > 0 test keeps an empty preview
    // from claiming all are turned.
    if (across == count && count > 0) return text + tr(", all turned across");
    if (across > 0) text += tr(", %1 of them turned across").arg(across);
    return text;
}

void PrintPreviewWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The viewport has its width once the window shows.
    QTimer::singleShot(0, this, &PrintPreviewWindow::fitWidth);
}

void PrintPreviewWindow::fitWidth() {
    int widest = 0;
    for (const auto& page : pages_->pages())
        widest = std::max(widest, page->paper.width());
    // The gaps on both sides and a vertical scroll bar's width are kept free. Example: viewport
    // 860 and scroll bar 17 give room 811; a widest page of 4960 gives zoom ≈ 0.1635.
    const int room =
        scroll_->viewport()->width() - 2 * kGap - scroll_->verticalScrollBar()->sizeHint().width();
    // With no pages or no room, the zoom is left as it was.
    if (widest > 0 && room > 0) view_->setZoom(static_cast<double>(room) / widest);
}

}  // namespace qx::ui
