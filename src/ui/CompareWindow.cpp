/*
 * Shows a non-modal list of the setting differences between two document images. The public
 * constructors forward to one private one: either mine is borrowed and only the other image is
 * owned, or both are owned; mine_ refers to whichever is used. refresh recomputes the comparison
 * and rebuilds the rows, each storing its index into comparison_.differences so sorting keeps the
 * link. applyFilter hides rows with no column containing the filter text, Print emits the report,
 * and activating a row emits goTo only when mine is borrowed.
 */
#include "ui/CompareWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Document.h"
#include "ui/QtText.h"

namespace qx::ui {

namespace {

// Column indices for the rows; kColumns is the count, 5.
enum Column { kSheet, kRow, kColumn, kMine, kOther, kColumns };

}  // namespace

CompareWindow::CompareWindow(Document& mine, std::unique_ptr<Document> other,
                             const std::string& otherName, QWidget* parent)
    : CompareWindow(nullptr, &mine, mine.title(), std::move(other), otherName, parent) {}

CompareWindow::CompareWindow(std::unique_ptr<Document> mine, const std::string& mineName,
                             std::unique_ptr<Document> other, const std::string& otherName,
                             QWidget* parent)
    : CompareWindow(std::move(mine), nullptr, mineName, std::move(other), otherName, parent) {}

CompareWindow::CompareWindow(std::unique_ptr<Document> ownMine, Document* mine,
                             const std::string& mineName, std::unique_ptr<Document> other,
                             const std::string& otherName, QWidget* parent)
    : QDialog(parent),
      ownMine_(std::move(ownMine)),
      mine_(mine ? *mine : *ownMine_),
      other_(std::move(other)),
      mineName_(mineName),
      otherName_(otherName),
      summary_(new QLabel(this)),
      filter_(new QLineEdit(this)),
      list_(new QTreeWidget(this)) {
    setObjectName(QStringLiteral("compareWindow"));
    // An owned mine has no main window image, so both names appear in the title.
    setWindowTitle(ownMine_ ? tr("Compare %1 with %2").arg(qs(mineName), qs(otherName))
                            : tr("Compare with %1").arg(qs(otherName)));
    setModal(false);
    filter_->setObjectName(QStringLiteral("compareFilter"));
    filter_->setPlaceholderText(tr("Show only lines containing..."));
    filter_->setClearButtonEnabled(true);
    list_->setObjectName(QStringLiteral("compareList"));
    list_->setColumnCount(kColumns);
    list_->setHeaderLabels({tr("Sheet"), tr("Row"), tr("Column"),
                            ownMine_ ? qs(mineName) : tr("This image"), qs(otherName)});
    list_->setRootIsDecorated(false);
    list_->setSortingEnabled(true);
    list_->setAlternatingRowColors(true);
    list_->header()->setStretchLastSection(true);
    auto* printButton = new QPushButton(tr("&Print..."), this);
    printButton->setObjectName(QStringLiteral("comparePrint"));
    auto* top = new QHBoxLayout;
    top->addWidget(summary_, 1);
    top->addWidget(printButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(filter_);
    layout->addWidget(list_);
    connect(printButton, &QPushButton::clicked, this, [this] { Q_EMIT print(report()); });
    connect(filter_, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    connect(list_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        // Two images of the window's own have no cell in the main window.
        if (ownMine_) return;
        // The stored index, not the row position, finds the difference; it is range-checked
        // against the current comparison.
        const int index = item->data(0, Qt::UserRole).toInt();
        if (index >= 0 && index < static_cast<int>(comparison_.differences.size()))
            Q_EMIT goTo(comparison_.differences[static_cast<std::size_t>(index)]);
    });
    resize(860, 420);
    refresh();
}

CompareWindow::~CompareWindow() = default;

void CompareWindow::refresh() {
    comparison_ = compareImages(mine_, *other_);
    // Sorting is off while rows are added and turned back on after, which sorts the rebuilt list
    // by the current header column.
    list_->setSortingEnabled(false);
    list_->clear();
    for (std::size_t i = 0; i < comparison_.differences.size(); ++i) {
        const SettingDifference& d = comparison_.differences[i];
        auto* item = new QTreeWidgetItem(list_);
        // The index is stored before any sort, so it stays tied to its difference.
        item->setData(0, Qt::UserRole, static_cast<int>(i));
        item->setText(kSheet, qs(d.sheetCaption));
        item->setText(kRow, qs(d.rowLabel));
        switch (d.kind) {
            case SettingDifference::Kind::Changed:
                item->setText(kColumn, qs(d.column));
                break;
            case SettingDifference::Kind::Added:
                item->setText(kColumn, tr("(only in the other image)"));
                break;
            case SettingDifference::Kind::Removed:
                item->setText(kColumn, tr("(only in this image)"));
                break;
        }
        // simplified folds newlines and runs of spaces so each row stays on one line; the tooltips
        // keep the full text.
        item->setText(kMine, qs(d.before).simplified());
        item->setText(kOther, qs(d.after).simplified());
        item->setToolTip(kMine, qs(d.before));
        item->setToolTip(kOther, qs(d.after));
    }
    list_->setSortingEnabled(true);
    // Sizes Sheet through Mine to their contents; Other, the last column, stretches.
    for (int c = 0; c < kOther; ++c)
        list_->resizeColumnToContents(c);
    QString text = qs(comparisonSummary(comparison_));
    // The hint appears only when rows can lead somewhere: mine is borrowed and the comparison was
    // neither refused nor equal.
    if (!ownMine_ && !comparison_.refused() && !comparison_.equal())
        text += tr(" Double-click a line to go to its cell.");
    summary_->setText(text);
    // Keeps the current filter applied to the rebuilt rows.
    applyFilter();
}

ComparisonReport CompareWindow::report() const {
    return comparisonReport(comparison_, mineName_, otherName_);
}

void CompareWindow::applyFilter() {
    // An empty or all-space filter shows every row. Otherwise a row stays if any column's shown
    // (simplified) text contains it, ignoring case, so "abc" keeps "xABCy".
    const QString wanted = filter_->text().trimmed();
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list_->topLevelItem(i);
        bool shown = wanted.isEmpty();
        for (int c = 0; c < kColumns && !shown; ++c)
            shown = item->text(c).contains(wanted, Qt::CaseInsensitive);
        item->setHidden(!shown);
    }
}

}  // namespace qx::ui
