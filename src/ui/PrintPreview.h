#pragma once

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <map>
#include <memory>

#include "ui/SheetPrinter.h"

namespace qx::ui {

// The pages of a print preview drawn one under the other, each on its paper,
// at a zoom.
class PreviewPagesView final : public QWidget {
    Q_OBJECT
public:
    explicit PreviewPagesView(const PreviewPages& pages, QWidget* parent = nullptr);

    // Screen pixels per printer pixel.
    void setZoom(double zoom);
    double zoom() const { return zoom_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Where page `i`'s paper goes, in this widget.
    QRect paperRect(std::size_t i) const;
    // Page `i` drawn on its paper at the zoom, made when first in view.
    const QImage& pageImage(std::size_t i);

    const PreviewPages& pages_;
    double zoom_ = 0.1;
    std::map<std::size_t, QImage> images_;  // the pages lately in view
};

// File > Print preview: the pages exactly as a print lays them out (the same
// sheets, turned and cut the same way), to be read before they go to paper.
// Its Print button goes on to the print dialog.
class PrintPreviewWindow final : public QDialog {
    Q_OBJECT
public:
    // Takes the pages made for it; `print` runs the print it previews.
    PrintPreviewWindow(std::unique_ptr<PreviewPages> pages, std::function<void()> print,
                       QWidget* parent = nullptr);

    const PreviewPages& pages() const { return *pages_; }
    PreviewPagesView* view() const { return view_; }
    // "22 pages, 2 across" as the window tells it.
    QString summary() const;
    // The pages as wide as the window shows them.
    void fitWidth();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<PreviewPages> pages_;
    PreviewPagesView* view_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* summary_ = nullptr;
};

}  // namespace qx::ui
