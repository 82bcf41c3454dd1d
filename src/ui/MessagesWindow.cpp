/*
 * Shows the message log as a two-column list and keeps it in step with the log without rebuilding
 * it each time. listed_ holds the log's running total as of the last listing; the log's added
 * callback, set in the constructor and cleared in the destructor, calls follow, which appends only
 * the entries counted since then. A hidden window skips that work, and showEvent lists it anew
 * when the totals differ. When more arrived than the log still keeps, or the list would outgrow
 * the log, the whole list is rebuilt.
 */
#include "ui/MessagesWindow.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/MessageLog.h"

namespace qx::ui {

MessagesWindow::MessagesWindow(MessageLog& log, QWidget* parent)
    : QDialog(parent), log_(log), summary_(new QLabel(this)), list_(new QTreeWidget(this)) {
    setObjectName(QStringLiteral("messagesWindow"));
    setWindowTitle(tr("Messages"));
    setModal(false);
    list_->setObjectName(QStringLiteral("messagesList"));
    list_->setColumnCount(2);
    list_->setHeaderLabels({tr("Time"), tr("Message")});
    list_->setRootIsDecorated(false);
    list_->setAlternatingRowColors(true);
    list_->setWordWrap(true);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->header()->setStretchLastSection(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary_);
    layout->addWidget(list_);
    resize(760, 320);
    refresh();
    // The callback is set only after the first listing; the destructor clears it so the log does
    // not call into a deleted window.
    log_.added = [this] { follow(); };
}

MessagesWindow::~MessagesWindow() {
    log_.added = nullptr;
}

void MessagesWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // While hidden, follow added nothing, so differing totals mean the list is stale.
    if (listed_ != log_.total()) refresh();
}

void MessagesWindow::addItem(const LoggedMessage& m) {
    // The status line's own red: a message reads as it did there.
    static const QColor notice = QColor::fromRgb(QRgb(StatusColours::notice().text));
    auto* item = new QTreeWidgetItem(list_);
    item->setText(0, QString::fromStdString(m.time));
    item->setText(1, QString::fromStdString(m.text));
    item->setToolTip(1, item->text(1));
    if (m.notice) item->setForeground(1, notice);
}

void MessagesWindow::refresh() {
    list_->clear();
    for (const LoggedMessage& m : log_.entries())
        addItem(m);
    listed_ = log_.total();
    list_->resizeColumnToContents(0);
    showSummary();
    list_->scrollToBottom();
}

void MessagesWindow::follow() {
    if (!isVisible()) return;
    // Example: the total goes from 40 to 43 with 50 entries kept, so fresh is 3 and the last three
    // entries are appended; had the list already held 49 rows, 52 would pass 50 and the list would
    // be rebuilt.
    const std::size_t fresh = log_.total() - listed_;
    const auto& entries = log_.entries();
    // Some went beyond the limit meanwhile: the list is made anew.
    if (fresh > entries.size() || list_->topLevelItemCount() + fresh > entries.size()) {
        refresh();
        return;
    }
    // Read before adding rows, since new rows move the scroll bar's maximum.
    const bool atEnd = list_->verticalScrollBar()->value() == list_->verticalScrollBar()->maximum();
    for (std::size_t i = entries.size() - fresh; i < entries.size(); ++i)
        addItem(entries[i]);
    listed_ = log_.total();
    showSummary();
    // The newest stays in sight unless the user scrolled back to read.
    if (atEnd) list_->scrollToBottom();
}

void MessagesWindow::showSummary() {
    summary_->setText(log_.entries().empty()
                          ? tr("Nothing has been said yet.")
                          : tr("What the status line and the message boxes said since the "
                               "program started, the newest last."));
}

}  // namespace qx::ui
