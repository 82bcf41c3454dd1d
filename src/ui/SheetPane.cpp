#include "ui/SheetPane.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTimer>

#include "app/Controller.h"
#include "comm/BusMessages.h"
#include "comm/EvMan.h"
#include "image/Banks.h"
#include "overlay/Names.h"
#include "sheets/HeadlessSheet.h"
#include "ui/SheetGridView.h"

namespace qx::ui {
namespace {

int bankOf(const cmcSheetDescriptor& d) {
    const std::string_view prefix = "Bank ";
    if (d.rest.rfind(prefix, 0) != 0) return 0;
    return std::atoi(d.rest.c_str() + prefix.size());
}

}  // namespace

SheetPane::SheetPane(indMain& app, QWidget* parent)
    : QWidget(parent), app_(app), items_(app.handler), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    app_.bus.registerListener(&SheetPane::onBus, this);
}

SheetPane::~SheetPane() {
    app_.bus.unregisterListener(&SheetPane::onBus, this);
    close();
}

int SheetPane::bank() const {
    return grid_ && descriptor_.sheetKind() == SheetKind::Channel ? bankOf(descriptor_) : -1;
}

void SheetPane::onBus(void* self, const cmcEvMsg& m) {
    auto* pane = static_cast<SheetPane*>(self);
    const int bank = pane->bank();
    if (bank < 0) return;
    const std::uint8_t* image = pane->app_.images.main().bytes();
    if (m.type() == busmsg::kQueryCurrentBank) {
        // The item handler asks which channels the open sheet shows.
        RecordRange r;
        r.number = bank;
        r.first = firstSlot(image, bank);
        r.count = bankCount(image, bank);
        r.last = r.first + r.count - 1;
        BusSheetContext::reply(pane->app_.bus, r);
    } else if (m.type() == busmsg::kBankDataChanged &&
               bankCount(image, bank) != pane->shownCount_) {
        // A channel came or went: the sheet is laid out again once the input
        // that did it has been carried out, the cursor where it was.
        QTimer::singleShot(1, pane, [pane] {
            if (pane->grid_) pane->open(pane->descriptor_);
        });
    }
}

int OpenImageConditions::modelKind() const {
    return app_.kind();
}

std::uint8_t OpenImageConditions::imageByte(std::int64_t address) const {
    return app_.images.main().GetByte(address);
}

void SheetPane::open(const cmcSheetDescriptor& sheet) {
    // A copy first: the sheet going may rebuild the model tree that `sheet`
    // lives in.
    const cmcSheetDescriptor d = sheet;
    close();
    descriptor_ = d;
    cmcSheetOptions options;
    options.kind = d.sheetKind();
    options.conditions = &conditions_;
    options.fontScalePercent = fontPercent_;
    if (options.kind == SheetKind::Channel) {
        shownCount_ = bankCount(app_.images.main().bytes(), bankOf(d));
        options.openLoopCount = shownCount_ + 1;
        options.channelRecordBase = firstSlot(app_.images.main().bytes(), bankOf(d));
    }
    grid_ = new SheetGridView(d.key, app_.texts, app_.parser, items_, options, this);
    grid_->attachBus(app_.bus);
    grid_->installEventFilter(this);
    layout_->addWidget(grid_);
    connect(grid_, &SheetGridView::fontSizeStepRequested, this, &SheetPane::fontSizeStepRequested);
    connect(grid_, &SheetGridView::dispatched, this, &SheetPane::edited);
    if (auto it = positions_.find(d.text); it != positions_.end()) grid_->setPosition(it->second);
    grid_->show();
    grid_->setFocus();
}

void SheetPane::close() {
    if (!grid_) return;
    positions_[descriptor_.text] = grid_->position();
    delete grid_;
    grid_ = nullptr;
}

void SheetPane::refresh() {
    if (grid_) grid_->viewport()->update();
}

QString SheetPane::textAt(int col, int row) {
    if (!grid_) return {};
    const cmcCell& cell = grid_->layout().cell(col, row);
    if (cell.item >= kNoItem) return QString::fromStdString(cell.text).trimmed();
    ItemAnswer a;
    app_.handler.query(CellRef::of(cell), a);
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
    const cmcCell& cell = grid_->layout().cell(col, row);
    if (cell.item >= kNoItem) return false;
    const TypedResult r = typeIntoCell(app_.handler, CellRef::of(cell), text.toStdString());
    app_.ops.updateModified();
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
    app_.pasteText(grid_->model(), text.toStdString());
    refresh();
    Q_EMIT edited();
}

bool SheetPane::eventFilter(QObject* watched, QEvent* event) {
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
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        const CellPos at = grid_->model().current();
        if (at.valid()) {
            const cmcCell& cell = grid_->layout().cell(at.col, at.row);
            Q_EMIT helpRequested(cell.item, cell.index);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SheetPane::setFontScale(int percent) {
    fontPercent_ = percent;
    if (grid_) grid_->setFontScale(percent);
}

}  // namespace qx::ui
