#include "ui/SheetPane.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTimer>
#include <QToolTip>

#include "app/CheckReport.h"
#include "app/Document.h"
#include "app/Settings.h"
#include "comm/BusMessages.h"
#include "comm/EvMan.h"
#include "image/Banks.h"
#include "items/ChannelBanks.h"
#include "overlay/Names.h"
#include "sheets/HeadlessSheet.h"
#include "ui/AfterInput.h"
#include "ui/SheetGridView.h"

namespace qx::ui {

SheetPane::SheetPane(Document& doc, QWidget* parent)
    : QWidget(parent),
      doc_(doc),
      items_(doc.cells()),
      layout_(new QVBoxLayout(this)),
      changed_(doc) {
    layout_->setContentsMargins(0, 0, 0, 0);
    if (doc_.bus()) doc_.bus()->registerListener(&SheetPane::onBus, this);
    // Whatever the user did in the sheet may have changed or restored a cell.
    connect(this, &SheetPane::edited, this, &SheetPane::updateChangeMarks);
}

SheetPane::~SheetPane() {
    if (doc_.bus()) doc_.bus()->unregisterListener(&SheetPane::onBus, this);
    close();
}

int SheetPane::bank() const {
    return grid_ && descriptor_.sheetKind() == SheetKind::Channel ? grid_->layout().bank() : -1;
}

void SheetPane::onBus(void* self, const BusMessage& m) {
    auto* pane = static_cast<SheetPane*>(self);
    const int bank = pane->bank();
    if (bank < 0) return;
    const cmcEeprom& image = pane->doc_.image();
    if (m.type() == busmsg::kQueryCurrentBank) {
        // A cell that does not name its bank (a command of the Edit menu)
        // is in the one on screen.
        BusSheetContext::reply(*pane->doc_.bus(), bankRange(image, bank));
    } else if (m.type() == busmsg::kBankDataChanged &&
               bankCount(image.bytes(), bank) != pane->shownCount_) {
        // A channel came or went: the sheet is laid out again once the input
        // that did it has been carried out, the cursor where it was.
        afterInput(pane, 1, [pane] {
            if (pane->grid_) pane->open(pane->descriptor_);
        });
    }
}

void SheetPane::open(const SheetDescriptor& sheet) {
    // A copy first: the sheet going may rebuild the model tree that `sheet`
    // lives in.
    const SheetDescriptor d = sheet;
    close();
    descriptor_ = d;
    const SheetSetup setup = doc_.sheet(d);
    SheetOptions options = setup.options;
    options.fontScalePercent = fontPercent_;
    shownCount_ = setup.records.count;
    grid_ = new SheetGridView(d.key, doc_.texts(), doc_.parser(), items_, options, this);
    if (doc_.bus()) grid_->attachBus(*doc_.bus());
    grid_->installEventFilter(this);
    grid_->viewport()->installEventFilter(this);
    layout_->addWidget(grid_);
    connect(grid_, &SheetGridView::fontSizeStepRequested, this, &SheetPane::fontSizeStepRequested);
    connect(grid_, &SheetGridView::dispatched, this, &SheetPane::edited);
    grid_->setChangedCells(&changed_);
    grid_->rangeCells = [this] { return selectedCells(); };
    grid_->typeIntoRange = [this](const std::vector<CellPos>& cells, const std::string& text) {
        if (!grid_) return;
        doc_.setCells(grid_->model(), cells, text);
        refresh();
        Q_EMIT edited();
    };
    updateChangeMarks();
    if (auto it = positions_.find(d.text); it != positions_.end()) grid_->setPosition(it->second);
    grid_->show();
    grid_->setFocus();
}

void SheetPane::close() {
    if (!grid_) return;
    positions_[descriptor_.text] = grid_->position();
    // Its viewport still sends events to the filter while the grid is taken
    // apart: the pane no longer holds it by then.
    SheetGridView* going = grid_;
    grid_ = nullptr;
    delete going;
}

void SheetPane::updateChangeMarks() {
    const bool before = !changed_.empty();
    if (grid_ && doc_.settings().markChanges)
        changed_.update(descriptor_, bank());
    else
        changed_.clear();
    if (grid_ && (before || !changed_.empty())) grid_->viewport()->update();
}

void SheetPane::refresh() {
    if (grid_) grid_->viewport()->update();
}

QString SheetPane::textAt(int col, int row) {
    if (!grid_) return {};
    const Cell& cell = grid_->layout().cell(col, row);
    if (cell.item >= kNoItem) return QString::fromStdString(cell.text).trimmed();
    ItemAnswer a;
    doc_.cells().query(grid_->model().cellRef(col, row), a);
    return QString::fromStdString(a.text).trimmed();
}

int SheetPane::rowOf(const QString& caption) {
    if (!grid_) return -1;
    for (int r = 0; r < grid_->layout().rowCount(); ++r)
        if (textAt(0, r) == caption) return r;
    return -1;
}

bool SheetPane::typeInto(int col, int row, const QString& text) {
    if (!grid_ || row < 0 || col < 0 || row >= grid_->layout().rowCount() ||
        col >= grid_->layout().colCount())
        return false;
    const Cell& cell = grid_->layout().cell(col, row);
    if (cell.item >= kNoItem) return false;
    const TypedResult r =
        typeIntoCell(doc_.cells(), grid_->model().cellRef(col, row), text.toStdString());
    doc_.commands().updateModified();
    refresh();
    Q_EMIT edited();
    return r.taken;
}

void SheetPane::reload() {
    if (grid_) open(descriptor_);
}

void SheetPane::copyCells() {
    if (!grid_ || !grid_->model().hasCursor()) return;
    const std::string text = copySheetText(grid_->model());
    // The record clipboard first: its command must not overwrite the text.
    grid_->runCommand(item::CL_PMenu_Copy);
    QApplication::clipboard()->setText(QString::fromStdString(text));
}

void SheetPane::pasteCells(const QString& text) {
    if (!grid_ || !grid_->model().hasCursor() || text.isEmpty()) return;
    doc_.pasteText(grid_->model(), text.toStdString());
    refresh();
    Q_EMIT edited();
}

std::vector<CellPos> SheetPane::selectedCells() {
    return grid_ ? qx::selectedCells(grid_->model(), doc_.cells()) : std::vector<CellPos>{};
}

CellSetResult SheetPane::setSelected(const QString& text) {
    if (!grid_) return {};
    const CellSetResult r = doc_.setCells(grid_->model(), selectedCells(), text.toStdString());
    refresh();
    Q_EMIT edited();
    return r;
}

QString SheetPane::whyMarkedAt(int col, int row) {
    if (!grid_ || col < 0 || row < 0 || col >= grid_->layout().colCount() ||
        row >= grid_->layout().rowCount() || grid_->layout().cell(col, row).item >= kNoItem)
        return {};
    const CellRef ref = grid_->model().cellRef(col, row);
    ItemAnswer a;
    doc_.cells().query(ref, a);
    if (!(a.marks & (kMarkWarning | kMarkError))) return {};
    return QString::fromStdString(whyMarked(checkReport(doc_), ref));
}

bool SheetPane::eventFilter(QObject* watched, QEvent* event) {
    // A marked cell tells what its mark means. The event's type is asked
    // first: the grid's own destruction sends events here after it has
    // stopped being a scroll area, when its viewport must not be asked for.
    if (event->type() == QEvent::ToolTip && grid_ && watched == grid_->viewport()) {
        auto* help = static_cast<QHelpEvent*>(event);
        const CellPos at = grid_->cellAt(help->pos());
        const QString text = whyMarkedAt(at.col, at.row);
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, grid_->viewport(),
                               grid_->cellRect(at.col, at.row));
        return true;
    }
    if (grid_ && watched == grid_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy)) {
            copyCells();
            return true;
        }
        if (key->matches(QKeySequence::Paste)) {
            // Not inside the grid's own key event: the paste's message box
            // runs events, and a channel added lays the sheet out anew.
            QTimer::singleShot(0, this, [this] { pasteCells(QApplication::clipboard()->text()); });
            return true;
        }
    }
    if (grid_ && watched == grid_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1 && grid_->model().hasCursor()) {
        // Help on the cell, whatever its popup menu offers: the item finds
        // the topic (a programmable key's is its function's).
        grid_->apply(grid_->model().popupCommand(item::CL_PMenu_Help));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SheetPane::setFontScale(int percent) {
    fontPercent_ = percent;
    if (grid_) grid_->setFontScale(percent);
}

}  // namespace qx::ui
