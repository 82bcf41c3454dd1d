#include "ui/CellPopups.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include "ui/PopupEditors.h"
#include "ui/SheetGridView.h"

namespace qx::ui {
namespace {

PixelRect toPixel(const QRect& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

}  // namespace

CellPopups::CellPopups(SheetGridView& grid) : QObject(&grid), grid_(grid) {}

ChoicePopup* CellPopups::choice() const {
    return choice_;
}

PopupEditorWindow* CellPopups::editor() const {
    return editor_;
}

QRect CellPopups::onScreen(CellPos cell) const {
    const QRect r = grid_.cellRect(cell.col, cell.row);
    return {grid_.viewport()->mapToGlobal(r.topLeft()), r.size()};
}

QRect CellPopups::workArea() const {
    const QScreen* screen = grid_.screen() ? grid_.screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

void CellPopups::openChoice(const ChoiceRequest& request) {
    if (request.bitField) {
        openEditor(new BitFieldWindow(grid_, request.cell, request.bits), request.cell);
        return;
    }
    if (choice_) choice_->close();
    auto* popup = new ChoicePopup(request.list, grid_, request.cell);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    choice_ = popup;
    popup->place(onScreen(request.cell), workArea());
    popup->show();
    popup->grid().setFocus(Qt::PopupFocusReason);
}

void CellPopups::openTextEntry(const TextEntryRequest& request) {
    auto* popup = new TextEntryWindow(grid_, request);
    popup->fitTo(workArea());
    openEditor(popup, request.cell);
}

void CellPopups::openEditor(PopupEditorWindow* popup, CellPos cell) {
    closeEditor();
    editor_ = popup;
    popup->adjustSize();
    popup->place(onScreen(cell), workArea());
    popup->show();
}

void CellPopups::finishEdits() {
    if (choice_) choice_->close();
    if (editor_) editor_->leave();
}

void CellPopups::closeAll() {
    if (choice_) choice_->close();
    closeEditor();
}

void CellPopups::closeEditor() {
    if (!editor_) return;
    PopupEditorWindow* popup = editor_;
    editor_ = nullptr;
    popup->ownerGoing();
    // Later: this may run while the popup's own call hands its result back.
    popup->deleteLater();
}

ChoicePopup::ChoicePopup(std::string list, SheetGridView& parentView, CellPos parentCell)
    : QFrame(&parentView, Qt::Popup | Qt::FramelessWindowHint),
      grid_(new SheetGridView(std::move(list), parentView, parentCell, this)) {
    // A line round the entries sets the list apart from the cells it covers.
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(grid_);
    // A scroll area's own minimum makes room for scroll bars it may never
    // show: a short list would get blank rows below its entries.
    grid_->setMinimumSize(1, 1);
}

void ChoicePopup::place(const QRect& cellOnScreen, const QRect& work) {
    const QSize full = grid_->fullSize() + QSize(2 * frameWidth(), 2 * frameWidth());
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    bool scroll = false;
    PixelRect at = placeChoiceWindow(toPixel(cellOnScreen), full.width(), full.height(),
                                     toPixel(work), scroll);
    // Only the way that is cut scrolls, and its bar takes room of its own
    // rather than the entries' (unless that cuts the other way too).
    bool down = at.height < full.height();
    bool across = at.width < full.width();
    if (down != across) {
        const QSize withBar = full + QSize(down ? bar : 0, across ? bar : 0);
        at = placeChoiceWindow(toPixel(cellOnScreen), withBar.width(), withBar.height(),
                               toPixel(work), scroll);
        down = down || at.height < withBar.height();
        across = across || at.width < withBar.width();
    }
    grid_->model().setScrollBars(scroll);
    grid_->setHorizontalScrollBarPolicy(across ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    grid_->setVerticalScrollBarPolicy(down ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setGeometry(at.x, at.y, at.width, at.height);
}

}  // namespace qx::ui
