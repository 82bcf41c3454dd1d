#include "ui/WarningsWindow.h"

#include <QHeaderView>
#include <QVBoxLayout>

#include "app/Document.h"
#include "ui/QtText.h"

namespace qx::ui {

WarningsWindow::WarningsWindow(Document& doc, QWidget* parent)
    : QDialog(parent), doc_(doc), summary_(new QLabel(this)), list_(new QTreeWidget(this)) {
    setObjectName(QStringLiteral("warningsWindow"));
    setWindowTitle(tr("Warnings"));
    setModal(false);
    list_->setObjectName(QStringLiteral("warningsList"));
    list_->setColumnCount(4);
    list_->setHeaderLabels({tr("Kind"), tr("Sheet"), tr("Cell"), tr("What the check asks for")});
    list_->setRootIsDecorated(false);
    list_->setSortingEnabled(true);
    list_->setAlternatingRowColors(true);
    list_->setWordWrap(true);
    list_->header()->setStretchLastSection(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary_);
    layout->addWidget(list_);
    connect(list_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        const int index = item->data(0, Qt::UserRole).toInt();
        if (index >= 0 && index < static_cast<int>(lines_.size())) Q_EMIT goTo(lines_[index]);
    });
    resize(760, 320);
    refresh();
}

void WarningsWindow::refresh() {
    lines_ = checkReport(doc_);
    list_->setSortingEnabled(false);
    list_->clear();
    int errors = 0, warnings = 0;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const FindingLine& line = lines_[i];
        (line.error ? errors : warnings)++;
        auto* item = new QTreeWidgetItem(list_);
        item->setData(0, Qt::UserRole, static_cast<int>(i));
        item->setText(0, line.error ? tr("Error") : tr("Warning"));
        item->setText(1, qs(line.sheetCaption));
        item->setText(2, qs(line.cellName));
        item->setText(3, qs(line.why));
        item->setToolTip(3, qs(line.why));
    }
    list_->setSortingEnabled(true);
    for (int c = 0; c < 3; ++c)
        list_->resizeColumnToContents(c);
    const auto count = [](int n, const char* one, const char* many) {
        return QString::number(n) + ' ' + (n == 1 ? one : many);
    };
    summary_->setText(lines_.empty() ? tr("The checks find nothing to warn of.")
                                     : count(errors, "error", "errors") + ", " +
                                           count(warnings, "warning", "warnings") +
                                           tr(": double-click a line to go to its cell."));
}

}  // namespace qx::ui
