/*
 * Puts one overlay sheet in a scroll area, painting its cells and turning each key and mouse event
 * into a call on the sheet model. build() makes a SheetLayout from the key and options, a
 * SheetView model over that layout, and the pixel geometry; it runs once at set-up and again after
 * each font change. Each model call returns a DispatchOutcome that apply() carries out: repaints,
 * scrolling, the in-place editor and popups, and re-deliveries that run at once or wait on the
 * Redelivery part. The second constructor makes the grid inside a choice window, sharing the
 * parent grid's texts, parser and items and reporting its pick back through the parent's apply().
 */
#include "ui/SheetGridView.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "comm/EvMan.h"
#include "overlay/CellParser.h"
#include "overlay/GTex.h"
#include "ui/CellEditor.h"
#include "ui/CommandMenu.h"
#include "ui/PopupEditors.h"
#include "ui/Redelivery.h"

namespace qx::ui {
namespace {

// While a drag holds the pointer outside the cells, timedScroll runs at this interval and moves
// one scroll-bar single step each time.
constexpr int kDragScrollMs = 50;

// Navigation keys map straight to SheetKey; F1 to F12 give SheetKey::Function and their number in
// `function`, which is left untouched for any other key. nullopt sends the caller on to Enter,
// Backspace and printable characters.
std::optional<SheetKey> sheetKeyOf(int key, int& function) {
    switch (key) {
        case Qt::Key_Left:
            return SheetKey::Left;
        case Qt::Key_Right:
            return SheetKey::Right;
        case Qt::Key_Up:
            return SheetKey::Up;
        case Qt::Key_Down:
            return SheetKey::Down;
        case Qt::Key_PageUp:
            return SheetKey::PageUp;
        case Qt::Key_PageDown:
            return SheetKey::PageDown;
        case Qt::Key_Home:
            return SheetKey::Home;
        case Qt::Key_End:
            return SheetKey::End;
        default:
            break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
        // F3, for example, gives Key_F3 - Key_F1 + 1 = 3.
        function = key - Qt::Key_F1 + 1;
        return SheetKey::Function;
    }
    return std::nullopt;
}

}  // namespace

// fonts_ must come before measure_ and painter_ in the header's member order, because both are
// built from it here.
SheetGridView::SheetGridView(std::string key, cmcGTex& texts, CellParser& parser, SheetItems& items,
                             SheetOptions options, QWidget* parent)
    : QAbstractScrollArea(parent),
      key_(std::move(key)),
      texts_(texts),
      parser_(parser),
      items_(items),
      options_(options),
      fonts_(QApplication::font()),
      measure_(fonts_),
      painter_(fonts_) {
    // The viewport does not fill itself; paintCells fills the damaged area with the sheet's ground
    // colour first.
    viewport()->setAutoFillBackground(false);
    setUp();
}

// The choice grid copies the parent's options but always shows as a plain sheet. Mouse tracking
// lets moves without a button reach the model as hover.
SheetGridView::SheetGridView(std::string list, SheetGridView& parentView, CellPos parentCell,
                             QWidget* parent)
    : QAbstractScrollArea(parent),
      key_(std::move(list)),
      texts_(parentView.texts_),
      parser_(parentView.parser_),
      items_(parentView.items_),
      options_(parentView.options_),
      fonts_(QApplication::font()),
      measure_(fonts_),
      painter_(fonts_),
      parentView_(&parentView),
      parentCell_(parentCell) {
    options_.kind = SheetKind::Plain;
    viewport()->setMouseTracking(true);
    setUp();
}

// The parts are made before build(), which already uses the redelivery, editor, popups and menu.
void SheetGridView::setUp() {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    editor_ = new CellEditor(*this);
    menu_ = new CommandMenu(*this);
    popups_ = new CellPopups(*this);
    redelivery_ = new Redelivery(*this);
    dragTimer_.setInterval(kDragScrollMs);
    connect(&dragTimer_, &QTimer::timeout, this, &SheetGridView::timedScroll);
    build();
}

SheetGridView::~SheetGridView() {
    // The parts outlive the grid's own members: nothing may reach the model
    // through them while the widget comes down, and an open editor's text
    // is not committed to a sheet that goes.
    redelivery_->cancel();
    closeEditor(false);
    popups_->closeAll();
}

// Pending re-deliveries run first, while the old model they were meant for still exists. The
// position is kept only when there was a model to read it from.
void SheetGridView::build() {
    // What the user did before goes to the cells it was meant for.
    redelivery_->rush();
    std::optional<Position> keep;
    if (model_) keep = position();
    closeEditor(false);
    // Their cells belong to the model about to go.
    popups_->closeAll();
    painter_.forgetTexts();  // laid out in fonts about to go
    fonts_.clear();
    menu_->forget();
    // buildSheet measures texts through this, in the fonts just cleared.
    options_.measure = &measure_;
    auto layout = std::make_unique<SheetLayout>(buildSheet(key_, texts_, parser_, options_));
    auto model = std::make_unique<SheetView>(*layout, items_);
    if (parentView_) {
        // In choice mode the model knows the parent's model and cell, and starts on the entry
        // showing the text the parent cell shows now.
        model->setChoiceMode(parentView_->model(), parentCell_, key_);
        ItemAnswer shown;
        parentView_->model().query(parentCell_.col, parentCell_.row, shown);
        model->placeOnText(shown.text);
    }
    // The model is replaced before the layout, so the old model, which refers to the old layout,
    // goes while that layout still exists.
    model_ = std::move(model);
    layout_ = std::move(layout);
    // Bus hooks were given to the old model; the new one needs them again.
    if (bus_) attachBus(*bus_);
    if (hasFocus()) model_->setFocused(true);
    geometry_.build(*layout_);

    const int line = fonts_.of(layout_->basicCell().effectiveFont()).metrics.height();
    // The line height of the basic cell's font is one scroll step; max keeps the step at 1 or more
    // even for a zero height.
    verticalScrollBar()->setSingleStep(std::max(1, line));
    horizontalScrollBar()->setSingleStep(std::max(1, line));
    // A sheet without a cursor takes no input, except in a choice window.
    setEnabled(model_->hasCursor() || parentView_);
    updateScrollBars();
    // Restored after the scroll ranges are set, so scroll values are not clamped to the old grid's
    // ranges.
    if (keep) setPosition(*keep);
    shownCurrent_ = model_->current();
    viewport()->update();
}

QPoint SheetGridView::scroll() const {
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

SheetGridView::Position SheetGridView::position() const {
    const CellSpan span = visibleSpan();
    return {model_->current(), span.left, span.top};
}

// Fixed columns and rows never scroll, so a saved first column below fixedCols is ignored, as is a
// column past the new grid's end (say column 12 in a grid rebuilt to 10 columns).
void SheetGridView::setPosition(const Position& p) {
    // Kept only where it still lies inside the grid.
    const auto inside = [&](int col, int row) {
        return col >= 0 && row >= 0 && col < layout_->colCount() && row < layout_->rowCount();
    };
    if (inside(p.cell.col, p.cell.row)) model_->select(p.cell.col, p.cell.row, false);
    shownCurrent_ = model_->current();
    if (inside(p.leftCol, 0) && p.leftCol >= layout_->fixedCols())
        horizontalScrollBar()->setValue(geometry_.scrollForCol(p.leftCol));
    if (inside(0, p.topRow) && p.topRow >= layout_->fixedRows())
        verticalScrollBar()->setValue(geometry_.scrollForRow(p.topRow));
    viewport()->update();
}

void SheetGridView::attachBus(cmcEvMan& bus) {
    bus_ = &bus;
    SheetView::BusHooks hooks;
    // The hooks capture this grid, so they refer to it only while it holds this model.
    hooks.redraw = [this](const RefreshRequest& r) { redraw(r); };
    hooks.finishEdits = [this] {
        commitEditor();
        popups_->finishEdits();
    };
    model_->attachBus(bus, std::move(hooks));
}

void SheetGridView::setFontScale(int percent) {
    options_.fontScalePercent = percent;
    // A fixed height overrides the percent, so it is dropped for the percent to take effect.
    options_.fontHeight.reset();
    build();
}

void SheetGridView::setFontHeight(std::optional<int> height) {
    options_.fontHeight = height;
    build();
}

void SheetGridView::updateScrollBars() {
    const QSize full = fullSize();
    const QSize view = viewport()->size();
    // Example: a grid 900 wide in a 600-wide viewport scrolls 0 to 300; with 100 pixels of fixed
    // columns a page step is 500, the scrolled part's width.
    horizontalScrollBar()->setRange(0, std::max(0, full.width() - view.width()));
    horizontalScrollBar()->setPageStep(std::max(1, view.width() - geometry_.fixedWidth()));
    verticalScrollBar()->setRange(0, std::max(0, full.height() - view.height()));
    verticalScrollBar()->setPageStep(std::max(1, view.height() - geometry_.fixedHeight()));
}

CellSpan SheetGridView::visibleSpan() const {
    return geometry_.visibleSpan(viewport()->size(), scroll());
}

// Cells in fixed columns or rows are never scrolled to. Example: a cell ending at x 650 in a
// 600-wide view moves the bar by 650 + 1 - 600 = 51.
void SheetGridView::ensureVisible(CellPos at, bool scrollLeft, bool scrollTop) {
    if (!at.valid()) return;
    if (scrollLeft) horizontalScrollBar()->setValue(0);
    if (scrollTop) verticalScrollBar()->setValue(0);
    const QRect r = cellRect(at.col, at.row);
    if (at.col >= layout_->fixedCols()) {
        QScrollBar* h = horizontalScrollBar();
        if (r.right() >= viewport()->width())
            h->setValue(h->value() + r.right() + 1 - viewport()->width());
        // Asked again because the bar may just have moved; if the left edge now lies under the
        // fixed columns, it scrolls back so the left edge shows, even when that pushes the right
        // edge out again.
        const int left = cellRect(at.col, at.row).left();
        if (left < geometry_.fixedWidth())
            h->setValue(h->value() - (geometry_.fixedWidth() - left));
    }
    if (at.row >= layout_->fixedRows()) {
        QScrollBar* v = verticalScrollBar();
        if (r.bottom() >= viewport()->height())
            v->setValue(v->value() + r.bottom() + 1 - viewport()->height());
        const int top = cellRect(at.col, at.row).top();
        if (top < geometry_.fixedHeight())
            v->setValue(v->value() - (geometry_.fixedHeight() - top));
    }
}

void SheetGridView::updateCell(CellPos at) {
    if (!at.valid()) return;
    // A row showing the cursor is repainted across all its columns.
    if (model_->rowShowsCursor(at.row)) {
        viewport()->update(geometry_.spanRect(0, at.row, layout_->colCount(), scroll()));
        return;
    }
    // A joined cell is repainted from its origin over its whole span.
    const int origin = model_->joinOrigin(at.col, at.row);
    viewport()->update(
        geometry_.spanRect(origin, at.row, model_->joinSpan(origin, at.row), scroll()));
}

void SheetGridView::redraw(const RefreshRequest& request) {
    std::vector<CellPos> cells;
    // The model lists only the visible cells the request touches; their joined spans are unioned
    // into a single update.
    model_->refreshCells(request, visibleSpan(), cells);
    QRegion region;
    for (const CellPos& c : cells) {
        const int origin = model_->joinOrigin(c.col, c.row);
        region += geometry_.spanRect(origin, c.row, model_->joinSpan(origin, c.row), scroll());
    }
    if (!region.isEmpty()) viewport()->update(region);
}

// Carrying out what input did.

void SheetGridView::apply(DispatchOutcome outcome) {
    // carryOut returns false once a choice window closed, which ends the loop. A re-delivery with
    // a delay goes to the timer and ends the loop, unless pending ones are being rushed; then it
    // and any that follow are redelivered at once. dispatched is emitted once per input, even when
    // a re-delivery is left waiting.
    while (carryOut(outcome)) {
        if (!outcome.redeliver) break;
        if (outcome.waitMs > 0 && !redelivery_->rushing()) {
            redelivery_->wait(std::move(outcome));
            break;
        }
        outcome = model_->redeliver(outcome);
    }
    Q_EMIT dispatched();
}

bool SheetGridView::carryOut(DispatchOutcome& outcome) {
    // A value not taken as given is heard at once; the core has put the
    // reason in the status line.
    if (!outcome.notice.empty()) {
        QApplication::beep();
        Q_EMIT noticed(QString::fromStdString(outcome.notice));
    }
    for (const RefreshRequest& r : outcome.refresh)
        redraw(r);
    if (outcome.rangeChanged) viewport()->update();
    // The current cell is compared too, since the model can move it without setting cursorMoved.
    if (outcome.cursorMoved || model_->current() != shownCurrent_) {
        ensureVisible(model_->current(), outcome.scrollLeft, outcome.scrollTop);
        // The model has moved on already: the cell painted as current is the old one.
        updateCell(shownCurrent_);
        shownCurrent_ = model_->current();
        updateCell(shownCurrent_);
        Q_EMIT currentCellChanged(shownCurrent_.col, shownCurrent_.row);
    }
    if (outcome.closeChoice) {
        // The parent grid carries out its part of the pick before this window closes, and false
        // stops this grid's loop.
        if (parentView_ && outcome.parent) parentView_->apply(std::move(*outcome.parent));
        if (auto* popup = qobject_cast<ChoicePopup*>(window())) popup->close();
        return false;
    }
    if (outcome.editor) editor_->open(*outcome.editor);
    if (outcome.choice) popups_->openChoice(*outcome.choice);
    if (outcome.textEntry) popups_->openTextEntry(*outcome.textEntry);
    return true;
}

bool SheetGridView::redeliveryPending() const {
    return redelivery_->pending();
}

// Painting.

void SheetGridView::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    paintCells(p, event->rect());
}

// surface.active keeps the grid looking focused while its in-place editor has the focus, and in a
// choice window.
void SheetGridView::paintCells(QPainter& p, const QRect& area) {
    painter_.resetCount();
    const QPalette& pal = palette();
    CellSurface surface;
    surface.palette = &pal;
    surface.active = hasFocus() || model_->choiceMode() || editor_->hasFocus();
    surface.changed = changed_;
    if (editorOpen()) surface.editing = editor_->cell();
    p.fillRect(area, painter_.ground(*layout_, surface));

    const int title = geometry_.titleHeight();
    if (title > 0 && area.top() < title)
        painter_.paintTitle(p, *layout_, pal, QRect(0, 0, viewport()->width(), title));

    const int fixedCols = layout_->fixedCols();
    const int fixedRows = layout_->fixedRows();
    const CellSpan span = visibleSpan();
    const QRect view = viewport()->rect();
    const int fw = geometry_.fixedWidth();
    const int fh = geometry_.fixedHeight();
    struct Zone {
        int col0, col1, row0, row1;
        QRect clip;
    };
    // Four zones, each with its own clip: the scrolled body, the fixed rows over the scrolled
    // columns, the fixed columns beside the scrolled rows, and the fixed corner. The title strip
    // above is left out of all of them.
    const Zone zones[] = {
        {span.left, span.right, span.top, span.bottom, QRect(QPoint(fw, fh), view.bottomRight())},
        {span.left, span.right, 0, fixedRows - 1, QRect(fw, title, view.width() - fw, fh - title)},
        {0, fixedCols - 1, span.top, span.bottom, QRect(0, fh, fw, view.height() - fh)},
        {0, fixedCols - 1, 0, fixedRows - 1, QRect(0, title, fw, fh - title)},
    };
    for (const Zone& z : zones) {
        const QRect clip = z.clip.intersected(area);
        // With no fixed rows the row range is 0 to -1, so the zones of fixed rows are skipped.
        if (clip.isEmpty() || z.col0 > z.col1 || z.row0 > z.row1) continue;
        // cols_ and rows_ are refilled for each zone and kept between paints.
        geometry_.colLanes(z.col0, z.col1, scroll(), cols_);
        geometry_.rowLanes(z.row0, z.row1, scroll(), rows_);
        p.save();
        p.setClipRect(clip);
        painter_.paint(p, *model_, surface, cols_, rows_, clip, true);
        p.restore();
    }
}

void SheetGridView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

// The whole viewport is repainted rather than shifted, because the fixed zones must stay where
// they are; the editor is moved to where its cell now is.
void SheetGridView::scrollContentsBy(int, int) {
    editor_->follow();
    viewport()->update();
}

// Input.

void SheetGridView::keyPressEvent(QKeyEvent* event) {
    // Font steps are taken before anything else, so they neither commit the editor nor reach the
    // model.
    const Qt::KeyboardModifiers mods = event->modifiers();
    const int k = event->key();
    if (mods & Qt::ControlModifier) {
        if (k == Qt::Key_Plus || k == Qt::Key_Equal) {
            Q_EMIT fontSizeStepRequested(1);
            return;
        }
        if (k == Qt::Key_Minus) {
            Q_EMIT fontSizeStepRequested(-1);
            return;
        }
    }
    // A modifier pressed alone, on its way to Ctrl+A or a capital letter in
    // the editor, is no key of the grid's: it must not commit the editor.
    if (k == Qt::Key_Control || k == Qt::Key_Shift || k == Qt::Key_Alt || k == Qt::Key_Meta ||
        k == Qt::Key_AltGr) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // Escape in a choice window closes the window without touching the model.
    if (k == Qt::Key_Escape && parentView_) {
        if (auto* popup = qobject_cast<ChoicePopup*>(window())) popup->close();
        return;
    }
    // Any other key commits an open editor first; the key then acts on the committed sheet.
    closeEditor(true);
    if (!parentView_ && menu_->runKey(*event)) return;
    if (k == Qt::Key_Menu && model_->hasCursor()) {
        const CellPos at = model_->current();
        showPopupMenu(viewport()->mapToGlobal(cellRect(at.col, at.row).bottomLeft()));
        return;
    }
    const bool shift = mods & Qt::ShiftModifier;
    int function = 0;
    if (auto key = sheetKeyOf(k, function)) {
        // Ctrl alone counts with or without the keypad flag; Ctrl with Shift or Alt does not.
        const bool ctrlAlone = (mods & ~Qt::KeypadModifier) == Qt::ControlModifier;
        apply(model_->key(*key, function, shift, ctrlAlone));
        return;
    }
    int code = 0;
    if (k == Qt::Key_Return || k == Qt::Key_Enter)
        code = ev::kEnter;
    else if (k == Qt::Key_Backspace)
        code = ev::kBackspace;
    else if (!(mods & (Qt::ControlModifier | Qt::AltModifier)) && event->text().size() == 1 &&
             event->text()[0].unicode() >= 32 && event->text()[0].unicode() < 127)
        code = event->text()[0].unicode();
    if (code) {
        // The rows highlighted now are gone once the editor opens.
        std::vector<CellPos> block;
        if (model_->rangeHighlighted() && rangeCells) block = rangeCells();
        apply(model_->character(code));
        // The block is kept only when more than one cell was highlighted and the character opened
        // the editor.
        if (block.size() > 1 && editorOpen()) editor_->setBlock(std::move(block));
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void SheetGridView::mousePressEvent(QMouseEvent* event) {
    // The grid takes focus before the press, so the model counts as focused when it handles the
    // press.
    setFocus(Qt::MouseFocusReason);
    const CellPos at = cellAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        apply(model_->leftPress(at, event->modifiers() & Qt::ShiftModifier));
    else if (event->button() == Qt::RightButton) {
        // The right press moves the current cell first, so the menu that follows is for the cell
        // clicked.
        apply(model_->rightPress(at));
        showPopupMenu(event->globalPosition().toPoint());
    }
}

void SheetGridView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (!(event->buttons() & Qt::LeftButton)) {
        apply(model_->hover(cellAt(pos)));
        return;
    }
    // Kept for timedScroll, which repeats the drag at this point while the timer runs.
    dragPos_ = pos;
    if (geometry_.outside(pos, viewport()->size()) != 0) {
        if (!dragTimer_.isActive()) dragTimer_.start();
    } else {
        dragTimer_.stop();
    }
    // The point is clamped to the cells, so a pointer beyond the edge drags to the edge cell.
    apply(model_->leftDrag(cellAt(geometry_.clampedToCells(pos, viewport()->size()))));
}

void SheetGridView::mouseReleaseEvent(QMouseEvent* event) {
    dragTimer_.stop();
    if (event->button() == Qt::LeftButton)
        apply(model_->leftRelease(cellAt(event->position().toPoint())));
}

void SheetGridView::timedScroll() {
    // The pointer left the cells with the button down: the grid scrolls
    // towards it and the range follows the cell at the edge.
    const int bits = geometry_.outside(dragPos_, viewport()->size());
    // The timer stops itself once the pointer is back over the cells or the model no longer sees
    // the button down.
    if (bits == 0 || !model_->leftButtonDown()) {
        dragTimer_.stop();
        return;
    }
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    // Two bits can be set at once, scrolling diagonally towards a corner.
    if (bits & GridGeometry::kLeft) h->setValue(h->value() - h->singleStep());
    if (bits & GridGeometry::kRight) h->setValue(h->value() + h->singleStep());
    if (bits & GridGeometry::kUp) v->setValue(v->value() - v->singleStep());
    if (bits & GridGeometry::kDown) v->setValue(v->value() + v->singleStep());
    apply(model_->leftDrag(cellAt(geometry_.clampedToCells(dragPos_, viewport()->size()))));
}

void SheetGridView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        apply(model_->doubleClick(cellAt(event->position().toPoint())));
}

void SheetGridView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // The model is told of focus as well as the repaint, because its answers depend on focus.
    model_->setFocused(true);
    viewport()->update();
}

void SheetGridView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    // A context menu over the grid leaves the Edit menu as it is.
    if (event->reason() != Qt::PopupFocusReason) model_->setFocused(false);
    viewport()->update();
}

// The in-place editor and the command menu.

bool SheetGridView::editorOpen() const {
    return editor_->isOpen();
}

QLineEdit* SheetGridView::editor() const {
    return editor_->lineEdit();
}

// keepOnRefusal defaults to false for every caller in this file.
bool SheetGridView::closeEditor(bool commit, bool keepOnRefusal) {
    return editor_->closeEditor(commit, keepOnRefusal);
}

void SheetGridView::commitEditor() {
    closeEditor(true);
}

void SheetGridView::cancelEditor() {
    closeEditor(false);
}

void SheetGridView::showPopupMenu(QPoint globalPos) {
    menu_->show(globalPos);
}

QList<QAction*> SheetGridView::addEditEntries(QMenu& menu) {
    return menu_->addEditEntries(menu);
}

bool SheetGridView::runCommand(int item) {
    return menu_->run(item);
}

QMenu* SheetGridView::popupMenu() const {
    return menu_->menu();
}

QFont SheetGridView::cellFont(CellPos cell) {
    // The cell's own font choice, looked up in the fonts of the current build.
    return fonts_.of(layout_->cell(cell.col, cell.row).effectiveFont()).font;
}

}  // namespace qx::ui
