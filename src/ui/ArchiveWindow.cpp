/*
 * Shows the archive's radios and the saved versions of the chosen radio in a non-modal dialog, and
 * lets the user open, compare or write those versions. Control runs in a chain of store questions:
 * refresh() and the search field call listRadios(), whose answer goes to showRadios(); that
 * rebuilds the radio list and may call listHistory(), whose answer goes to showHistory(). The
 * selection in the history list drives followChoice(), which enables the buttons by how many
 * versions are chosen. A failed question puts its reason in the status line through showProblem().
 * The window's place is restored on construction and remembered in done().
 */
#include "ui/ArchiveWindow.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <chrono>

#include "app/ArchiveVersions.h"
#include "app/Main.h"
#include "ui/QtText.h"
#include "ui/WindowPlaces.h"

namespace qx::ui {
namespace {

// Column indices of the two lists; the last enumerator of each equals the number of columns before
// it, so it can bound a loop over them.
enum RadioColumn { kRadio, kModel, kLastRead, kLastWrite, kVersions, kRadioColumns };
enum HistoryColumn { kNumber, kTime, kKind, kBench, kUser, kResult, kNotes, kHistoryColumns };

// Times are kept in UTC; the user reads them in the bench's own.
QString localTime(ArchiveTime time) {
    // The time's count is read as milliseconds since the epoch in UTC and only then turned into
    // local time.
    return QDateTime::fromMSecsSinceEpoch(time.time_since_epoch().count(), Qt::UTC)
        .toLocalTime()
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString localTime(const std::optional<ArchiveTime>& time) {
    // No time gives empty text, so a radio never read or never written shows a blank cell.
    return time ? localTime(*time) : QString();
}

QString resultText(const HistoryEntry& e) {
    // Code 0 means success; otherwise the stored message wins, and without one the code is shown,
    // e.g. code 5 with no message reads "failed (5)".
    if (e.resultCode == 0) return QObject::tr("done");
    return e.resultMessage.empty() ? QObject::tr("failed (%1)").arg(e.resultCode)
                                   : qs(e.resultMessage);
}

QString notesText(const HistoryEntry& e) {
    QStringList texts;
    // Simplifying collapses runs of whitespace and line breaks into single spaces, so every note
    // fits on one row.
    for (const Note& n : e.notes)
        texts << qs(n.text).simplified();
    return texts.join(QStringLiteral("; "));
}

QTreeWidget* newList(QWidget* owner, const char* name, const QStringList& headers) {
    auto* list = new QTreeWidget(owner);
    list->setObjectName(QString::fromLatin1(name));
    list->setColumnCount(int(headers.size()));
    list->setHeaderLabels(headers);
    // Both lists are flat: no branch indentation in the first column.
    list->setRootIsDecorated(false);
    list->setAlternatingRowColors(true);
    list->setUniformRowHeights(true);
    return list;
}

}  // namespace

// Lays out the status line above a vertical splitter, with the radio list and search row on top
// and the history with its buttons below, wires the signals, then asks the store at once.
ArchiveWindow::ArchiveWindow(indMain& app, QWidget* parent)
    : QDialog(parent),
      app_(app),
      status_(new QLabel(this)),
      refresh_(new QPushButton(tr("&Refresh"), this)),
      search_(new QLineEdit(this)),
      radios_(
          newList(this, "archiveRadios",
                  {tr("Radio"), tr("Model"), tr("Last read"), tr("Last write"), tr("Versions")})),
      history_(newList(
          this, "archiveHistory",
          {tr("No."), tr("Time"), tr("Kind"), tr("Bench"), tr("User"), tr("Result"), tr("Notes")})),
      open_(new QPushButton(tr("&Open"), this)),
      compare_(new QPushButton(tr("&Compare"), this)),
      write_(new QPushButton(tr("&Write this version..."), this)) {
    setObjectName(QStringLiteral("archiveWindow"));
    setWindowTitle(tr("Radio archive"));
    setModal(false);
    setSizeGripEnabled(true);
    status_->setObjectName(QStringLiteral("archiveStatus"));
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // One line however long the reason: the window keeps its width and the
    // whole text shows on pointing at it.
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Columns keep the widths that resizeColumnToContents gives them instead of the last one
    // taking up the rest.
    radios_->header()->setStretchLastSection(false);
    refresh_->setObjectName(QStringLiteral("archiveRefresh"));
    search_->setObjectName(QStringLiteral("archiveSearch"));
    search_->setPlaceholderText(tr("Search serial numbers, channel names and benches..."));
    search_->setClearButtonEnabled(true);
    // Extended selection is what lets two versions be chosen for Compare.
    history_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    open_->setObjectName(QStringLiteral("archiveOpen"));
    compare_->setObjectName(QStringLiteral("archiveCompare"));
    write_->setObjectName(QStringLiteral("archiveWrite"));
    open_->setToolTip(tr("Opens the chosen version as an untitled image"));
    compare_->setToolTip(tr("Compares the two chosen versions"));
    write_->setToolTip(tr("Opens the chosen version and writes it into the radio"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(open_);
    buttons->addWidget(compare_);
    buttons->addWidget(write_);
    auto* below = new QWidget(this);
    auto* belowLayout = new QVBoxLayout(below);
    belowLayout->setContentsMargins(0, 0, 0, 0);
    belowLayout->addWidget(history_);
    belowLayout->addLayout(buttons);
    auto* above = new QWidget(this);
    auto* aboveLayout = new QVBoxLayout(above);
    aboveLayout->setContentsMargins(0, 0, 0, 0);
    aboveLayout->addWidget(radios_);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(search_, 1);
    searchRow->addWidget(refresh_);
    aboveLayout->addLayout(searchRow);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(above);
    split->addWidget(below);
    // Neither half can be dragged down to nothing.
    split->setChildrenCollapsible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(status_);
    layout->addWidget(split);

    connect(refresh_, &QPushButton::clicked, this, &ArchiveWindow::refresh);
    // Typing relists radios without asking for the history again while the chosen radio stays the
    // same.
    connect(search_, &QLineEdit::textChanged, this, [this] { listRadios(false); });
    connect(radios_, &QTreeWidget::currentItemChanged, this, [this] { listHistory(); });
    connect(history_, &QTreeWidget::itemSelectionChanged, this, [this] { followChoice(); });
    // Double-click or Enter on a version does the same as the Open button.
    connect(history_, &QTreeWidget::itemActivated, this, [this] { openChosen(); });
    connect(open_, &QPushButton::clicked, this, [this] { openChosen(); });
    connect(write_, &QPushButton::clicked, this, [this] { writeChosen(); });
    connect(compare_, &QPushButton::clicked, this, [this] {
        const std::vector<int> chosen = chosenVersions();
        // Versions come newest first, so chosen[1] is the older one: choosing 7 and 4 emits
        // compare(radio, 4, 7).
        if (chosen.size() == 2) Q_EMIT compare(chosenRadio(), chosen[1], chosen[0]);
    });

    resize(820, 560);
    // Placed after the default size so that a remembered place overrides it.
    placeRemembered(*this, app_, kWindowName);
    refresh();
}

void ArchiveWindow::done(int result) {
    // Every way of closing the dialog passes through done(), so the place is saved however it
    // closes.
    app_.settings.rememberWindow(placeOf(*this, kWindowName));
    QDialog::done(result);
}

void ArchiveWindow::showProblem(const std::string& why) {
    status_->setText(qs(why));
    status_->setToolTip(qs(why));
    // Hidden when empty, so no blank line takes room above the lists.
    status_->setVisible(!why.empty());
}

void ArchiveWindow::refresh() {
    // Refresh also asks for the history again, unlike typing in the search.
    app_.archive.tryAgain();
    listRadios(true);
}

void ArchiveWindow::listRadios(bool historyToo) {
    RadioFilter filter;
    filter.search = search_->text().trimmed().toStdString();
    // Only the answer to the last question is shown: typing on replaces it.
    radiosCall_ = app_.archive.ask<std::vector<RadioSummary>>(
        [filter](Store& store) { return store.radios(filter); },
        [this, historyToo](Archived<std::vector<RadioSummary>> found) {
            showRadios(found, historyToo);
        });
}

void ArchiveWindow::showRadios(const Archived<std::vector<RadioSummary>>& found, bool historyToo) {
    // Kept before clearing so the same radio can be chosen again by its stored key.
    const std::string was = chosenRadio();
    // Without this, clearing and refilling would fire currentItemChanged and ask for a history per
    // item; listHistory() is called once at the end instead.
    const QSignalBlocker quiet(radios_);
    radios_->clear();
    // A good answer clears any earlier problem.
    showProblem(found ? std::string() : found.status.message);
    // With no radios known, the old history and the buttons enabled for it would refer to nothing.
    if (!found) {
        history_->clear();
        followChoice();
        return;
    }
    QTreeWidgetItem* chosen = nullptr;
    for (const RadioSummary& r : found.value) {
        auto* item = new QTreeWidgetItem(radios_);
        // The key goes in the user role because the shown text may be "no serial" for several
        // radios; chosenRadio() reads the key.
        item->setData(kRadio, Qt::UserRole, qs(r.radio));
        item->setText(kRadio, r.serial.empty() ? tr("no serial") : qs(r.serial));
        if (r.serial.empty() && !r.port.empty())
            item->setToolTip(kRadio, tr("Read through %1").arg(qs(r.port)));
        item->setText(kModel, qs(r.model));
        item->setText(kLastRead, localTime(r.lastRead));
        item->setText(kLastWrite, localTime(r.lastWrite));
        item->setText(kVersions, QString::number(r.versions));
        item->setTextAlignment(kVersions, Qt::AlignRight | Qt::AlignVCenter);
        // Matched by key, not by the shown text.
        if (r.radio == was) chosen = item;
    }
    for (int c = 0; c < kRadioColumns; ++c)
        radios_->resizeColumnToContents(c);
    // The radio chosen before stays chosen while the search still finds it;
    // otherwise the newest.
    if (!chosen) chosen = radios_->topLevelItem(0);
    // With an empty list this sets no current item, chosenRadio() becomes empty and listHistory()
    // clears the history.
    radios_->setCurrentItem(chosen);
    // Typing into the search keeps the history of a radio still chosen: one
    // question to the store a key.
    if (!historyToo && chosenRadio() == was && history_->topLevelItemCount() > 0) return;
    listHistory();
}

void ArchiveWindow::listHistory() {
    const std::string radio = chosenRadio();
    if (radio.empty()) {
        // Cancelling keeps a late answer for a radio no longer listed from filling the list.
        historyCall_.cancel();
        history_->clear();
        followChoice();
        return;
    }
    historyCall_ = app_.archive.ask<std::vector<HistoryEntry>>(
        [radio](Store& store) { return store.history(radio); },
        [this, radio](Archived<std::vector<HistoryEntry>> entries) {
            // Another radio chosen meanwhile asked for its own.
            if (radio == chosenRadio()) showHistory(entries);
        });
}

void ArchiveWindow::showHistory(const Archived<std::vector<HistoryEntry>>& entries) {
    history_->clear();
    // A failure shows its reason; on success the status set by showRadios() stays as it is.
    if (!entries) showProblem(entries.status.message);
    // The newest version on top, as the radios are.
    for (auto e = entries.value.rbegin(); e != entries.value.rend(); ++e) {
        auto* item = new QTreeWidgetItem(history_);
        // The number in the user role is what chosenVersions() reads back.
        item->setData(kNumber, Qt::UserRole, e->number);
        item->setText(kNumber, QString::number(e->number));
        item->setTextAlignment(kNumber, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(kTime, localTime(e->time));
        item->setText(kKind, QString::fromLatin1(versionKindName(e->kind)));
        item->setText(kBench, qs(e->bench));
        item->setText(kUser, qs(e->user));
        item->setText(kResult, resultText(*e));
        item->setText(kNotes, notesText(*e));
        item->setToolTip(kNotes, item->text(kNotes));
    }
    // Every column but the notes, the last one, fits its contents; long notes are read from the
    // tooltip.
    for (int c = 0; c < kNotes; ++c)
        history_->resizeColumnToContents(c);
    // The newest version is chosen at once, so Open and Write work without a click.
    if (history_->topLevelItemCount() > 0) history_->setCurrentItem(history_->topLevelItem(0));
    // Called directly so the buttons are right even when the list came back empty.
    followChoice();
}

void ArchiveWindow::followChoice() {
    const std::size_t chosen = chosenVersions().size();
    // Open and Write need exactly one version, Compare exactly two.
    open_->setEnabled(chosen == 1);
    write_->setEnabled(chosen == 1);
    compare_->setEnabled(chosen == 2);
}

std::string ArchiveWindow::chosenRadio() const {
    const QTreeWidgetItem* item = radios_->currentItem();
    return item ? item->data(kRadio, Qt::UserRole).toString().toStdString() : std::string();
}

std::vector<int> ArchiveWindow::chosenVersions() const {
    std::vector<int> numbers;
    // Rows are walked top down, so the numbers come newest first.
    for (int i = 0; i < history_->topLevelItemCount(); ++i)
        if (const QTreeWidgetItem* item = history_->topLevelItem(i); item->isSelected())
            numbers.push_back(item->data(kNumber, Qt::UserRole).toInt());
    return numbers;
}

bool ArchiveWindow::openChosen() {
    const std::vector<int> chosen = chosenVersions();
    // Nothing happens, and false is returned, unless exactly one version is chosen.
    if (chosen.size() != 1) return false;
    // Open and Write share one handle, so starting either replaces whichever call was kept before;
    // the result says whether the new one is still under way.
    openCall_ = openArchivedVersion(app_.doc, app_.archive, chosenRadio(), chosen.front());
    return openCall_.pending();
}

bool ArchiveWindow::writeChosen() {
    const std::vector<int> chosen = chosenVersions();
    if (chosen.size() != 1) return false;
    openCall_ = writeArchivedVersion(app_.doc, app_.archive, chosenRadio(), chosen.front());
    return openCall_.pending();
}

}  // namespace qx::ui
