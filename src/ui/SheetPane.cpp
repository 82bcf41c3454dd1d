#include "ui/SheetPane.h"

#include <QHeaderView>
#include <QInputDialog>

#include "app/Controller.h"
#include "image/Banks.h"
#include "overlay/ImageConditions.h"
#include "sheets/SheetContext.h"

namespace qx::ui {
namespace {

QString fromUtf8(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).trimmed();
}

int bankOf(const cmcSheetDescriptor& d) {
    const std::string_view prefix = "Bank ";
    if (d.rest.rfind(prefix, 0) != 0) return 0;
    return std::atoi(d.rest.c_str() + prefix.size());
}

}  // namespace

SheetPane::SheetPane(indMain& app, QWidget* parent) : QWidget(parent), app_(app) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    grid_ = new QTableWidget(this);
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
    layout->addWidget(grid_);
    connect(grid_, &QTableWidget::cellDoubleClicked, this, &SheetPane::edit);
}

void SheetPane::open(const cmcSheetDescriptor& d) {
    descriptor_ = d;
    bank_ = bankOf(d);
    cmcImageConditions conditions(app_.kind(), app_.images.main());
    cmcSheetOptions options;
    options.kind = d.sheetKind();
    options.conditions = &conditions;
    if (options.kind == SheetKind::Channel)
        options.openLoopCount = bankCount(app_.images.main().bytes(), bank_) + 1;
    sheet_.emplace(d.key, app_.texts, app_.parser, options);
    refresh();
}

void SheetPane::close() {
    sheet_.reset();
    grid_->clear();
    grid_->setRowCount(0);
    grid_->setColumnCount(0);
}

void SheetPane::refresh() {
    if (!sheet_) return;
    grid_->setRowCount(sheet_->rowCount());
    grid_->setColumnCount(sheet_->colCount());
    sheet_->forEachCell(app_.handler, [&](int c, int r, const cmcCell& cell, const ItemAnswer& a) {
        auto* item = grid_->item(r, c);
        if (!item) {
            item = new QTableWidgetItem;
            grid_->setItem(r, c, item);
        }
        item->setText(fromUtf8(a.text));
        const bool title = cell.item >= kNoItem || !cell.selectable();
        item->setFlags(title ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        if (a.error())
            item->setForeground(QColor(0xC0, 0x39, 0x2B));
        else if (a.warning())
            item->setForeground(QColor(0xB0, 0x80, 0x10));
        else
            item->setForeground(palette().color(QPalette::Text));
    });
    grid_->resizeColumnsToContents();
}

bool SheetPane::typeInto(int col, int row, const QString& text) {
    if (!sheet_ || row < 0 || col < 0 || row >= sheet_->rowCount() || col >= sheet_->colCount())
        return false;
    const cmcCell& cell = sheet_->layout().cell(col, row);
    if (cell.item >= kNoItem) return false;
    const TypedResult r = typeIntoCell(app_.handler, CellRef::of(cell), text.toStdString());
    app_.ops.updateModified();
    refresh();
    Q_EMIT edited();
    return r.taken;
}

void SheetPane::edit(int row, int col) {
    if (!sheet_) return;
    const cmcCell& cell = sheet_->layout().cell(col, row);
    if (cell.item >= kNoItem) return;
    bool ok = false;
    const QString current = grid_->item(row, col) ? grid_->item(row, col)->text() : QString();
    const QString text =
        QInputDialog::getText(this, windowTitle(), QString(), QLineEdit::Normal, current, &ok);
    if (ok) typeInto(col, row, text);
}

}  // namespace qx::ui
