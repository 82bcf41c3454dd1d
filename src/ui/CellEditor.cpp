/*
 * Shows a borderless line edit over one grid cell and turns its keys and focus loss into commits
 * or cancels. open creates the line edit on first use as a child of the grid's viewport and places
 * it over the cell. The event filter routes keys and focus loss to closeEditor. closeEditor hides
 * the editor first, then commits either to a block given by setBlock (through typeIntoRange) or to
 * the model, and reopens on a refusal. follow only moves the editor after a scroll. closing_
 * exists because hiding a focused editor sends FocusOut back through the filter.
 */
#include "ui/CellEditor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>

#include "comm/BusMessages.h"
#include "comm/EvMan.h"
#include "common/Screen.h"
#include "sheets/SetCells.h"
#include "ui/SheetGridView.h"

namespace qx::ui {
namespace {

// Upper bound on the editor's length: a request limit of 40 gives 40, while 5000 or any limit of 0
// or less gives 1024.
constexpr int kMaxLength = 1024;

}  // namespace

CellEditor::CellEditor(SheetGridView& grid) : QObject(&grid), grid_(grid) {}

bool CellEditor::isOpen() const {
    return edit_ && edit_->isVisible();
}

bool CellEditor::hasFocus() const {
    return edit_ && edit_->hasFocus();
}

void CellEditor::open(const EditorRequest& request) {
    if (!edit_) {
        edit_ = new QLineEdit(grid_.viewport());
        edit_->setFrame(false);
        edit_->installEventFilter(this);
        edit_->hide();
    }
    const Cell& cell = grid_.layout().cell(request.cell.col, request.cell.row);
    const CellFonts::Entry& font = grid_.fonts().of(cell.effectiveFont());
    grid_.ensureVisible(request.cell, false, false);
    const QRect r = grid_.cellRect(request.cell.col, request.cell.row);
    const int lineH = font.metrics.height();
    // The editor is not shown over a cell with no width or one no taller than a line of its font;
    // state from an earlier opening is then left as it was.
    if (r.width() < 1 || r.height() <= lineH) return;
    // Worked example for a cell 30 high with a 16-pixel line: centred gives (30-16)/2 = 7, far
    // gives 14, and anything else keeps the top, 0.
    int offset = 0;
    if (cell.vertAlign() == Align::Centre)
        offset = (r.height() - lineH) / 2;
    else if (cell.vertAlign() == Align::Far)
        offset = r.height() - lineH;
    offset_ = offset;
    cell_ = request.cell;
    // A block from an earlier opening never carries over; setBlock must be called after open.
    block_.clear();
    edit_->setFont(font.font);
    edit_->setMaxLength(request.limit > 0 ? std::min(request.limit, kMaxLength) : kMaxLength);
    edit_->setText(QString::fromStdString(request.text));  // also clears the undo history
    edit_->setSelection(request.caretStart, request.caretLength);
    edit_->setGeometry(r.left(), r.top() + offset, r.width(), lineH);
    edit_->show();
    edit_->setFocus(Qt::OtherFocusReason);
    grid_.viewport()->update();
}

// Closing an editor that is already closed, or one whose close is in progress, counts as accepted.
bool CellEditor::closeEditor(bool commit, bool keepOnRefusal) {
    if (!isOpen() || closing_) return true;
    closing_ = true;
    // Text, cursor and cell are read before hiding, because hide() can send FocusOut into the
    // filter; closing_ keeps that from starting a second close.
    const std::string text = edit_->text().toStdString();
    const int cursor = edit_->cursorPosition();
    const CellPos at = cell_;
    const bool hadFocus = edit_->hasFocus();
    edit_->hide();
    // Focus goes back to the grid only if the editor had it, so a close caused by clicking
    // elsewhere leaves the focus where the click put it.
    if (hadFocus) grid_.setFocus(Qt::OtherFocusReason);
    closing_ = false;
    grid_.updateCell(at);
    // The block is taken out before committing, so a reopen after a refusal starts with no block.
    std::vector<CellPos> block = std::move(block_);
    block_.clear();
    if (!commit) return true;
    // Only a block of two or more cells, with a typeIntoRange handler set, goes to the range. It
    // always counts as accepted. Otherwise the editor's own cell is committed.
    if (block.size() > 1 && grid_.typeIntoRange) {
        grid_.typeIntoRange(block, text);
        return true;
    }
    DispatchOutcome outcome = grid_.model().commit(at.col, at.row, text);
    const bool refused = outcome.verdict == Verdict::Refused;
    grid_.apply(std::move(outcome));
    // A refused text stays where it was typed, to be mended.
    if (refused && keepOnRefusal && !isOpen()) {
        // Reopened over the same cell with the refused text and the cursor position it had; the
        // caller gets false.
        open(EditorRequest{at, text, cursor, 0, 0});
        return false;
    }
    return !refused;
}

// Ignored while closed; the status hint is sent only for a block of more than one cell.
void CellEditor::setBlock(std::vector<CellPos> cells) {
    if (!isOpen()) return;
    block_ = std::move(cells);
    if (cmcEvMan* bus = grid_.bus(); bus && block_.size() > 1)
        bus->sendText(busmsg::kStatus, StatusColours::kSystem, StatusColours::kSystem,
                      "Enter types the value into " + selectionName(grid_.model(), block_));
}

void CellEditor::follow() {
    if (!isOpen()) return;
    const QRect r = grid_.cellRect(cell_.col, cell_.row);
    edit_->move(r.left(), r.top() + offset_);
}

// Returning true swallows the key, so the line edit never handles it itself.
bool CellEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched != edit_) return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                closeEditor(true, true);
                return true;
            case Qt::Key_Escape:
                closeEditor(false);
                return true;
            case Qt::Key_Up:
            case Qt::Key_Down:
                // The cursor moves only if the commit was accepted; a refused text keeps the
                // editor open where it was.
                if (closeEditor(true, true))
                    grid_.apply(grid_.model().moveCursor(0, key->key() == Qt::Key_Up ? -1 : 1));
                return true;
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                // Committed, then the key pages the grid.
                closeEditor(true);
                // The same key event is forwarded to the grid after the commit. No refusal reopen
                // is asked for here, so the editor is closed when the grid pages.
                QApplication::sendEvent(&grid_, key);
                return true;
            default:
                break;
        }
    } else if (event->type() == QEvent::FocusOut && isOpen() && !closing_) {
        // Leaving the editor by clicking elsewhere keeps what was typed.
        closeEditor(true);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace qx::ui
