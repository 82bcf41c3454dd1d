/*
 * Runs a bench over a watched folder of serial cables, with one tile per cable and the archive's
 * job list beneath the tiles. start() first reads the optional fleet table and checks it against
 * the template, then builds BenchJobSources from that table and the archive. It then creates and
 * starts a Bench whose onChange callback leads to radioChanged. Two timers share the later work:
 * progressTimer_ redraws the tiles and looks for a finished stop every 200 ms during a run, and
 * jobsTimer_ asks the archive for the jobs every three seconds while the window is shown. Stopping
 * takes two steps: stop() tells the bench to stop, and checkStopped() ends the run only once no
 * radio is busy, records it, and closes the window if a close was waiting for that.
 */
#include "ui/BenchWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "app/Bench.h"
#include "app/FleetTable.h"
#include "app/Main.h"
#include "archive/Store.h"
#include "comm/DeviceWatcher.h"
#include "common/AtomicFile.h"
#include "ui/QtText.h"

namespace qx::ui {
namespace {

// Five redraws a second; the same tick also checks whether a stop under way has ended.
constexpr int kProgressMs = 200;
// The jobs queued meanwhile, by this bench or any other, appear within this.
constexpr int kJobsMs = 3000;
// placeTiles puts tile n at row n / 3, column n % 3, so the fifth tile (index 4) sits in row 1,
// column 1.
constexpr int kTileColumns = 3;
// An unplugged radio's tile stays, faint, until another takes its cable.
constexpr double kDimmed = 0.45;

// Indexes of the job list's columns; kJobColumns counts them (five) and is also the column count
// given to the tree.
enum JobColumn { kJobSerial, kJobState, kJobTemplate, kJobBench, kJobResult, kJobColumns };

// Read from a step away: the tile's texts well above the desktop's size.
QFont scaledFont(const QFont& base, double factor, bool bold) {
    // The base is copied, so the caller's font is left as it was; a 10 pt base with factor 3.2
    // gives 32 pt.
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * factor);
    font.setBold(bold);
    return font;
}

// The alarm is checked before the outcome, so it wins over any of them. After it come green for
// done now or before, grey for no job, and a plain blue border for failed or still working. The
// selector matches the object name the tile's constructor sets.
QString tileStyle(const BenchRadio& radio) {
    // A radio left partly written is red while it is written again too.
    if (benchAlarm(radio))
        return QStringLiteral("#benchTile { background: #ffd6d6; border: 3px solid #b00000; }");
    switch (radio.outcome) {
        case BenchOutcome::Done:
        case BenchOutcome::DoneBefore:
            return QStringLiteral("#benchTile { background: #c8f0c8; border: 3px solid #2e8b2e; }");
        case BenchOutcome::NoJob:
            return QStringLiteral("#benchTile { background: #ececec; border: 3px solid #888888; }");
        case BenchOutcome::Failed:
        case BenchOutcome::Working:
            break;
    }
    return QStringLiteral("#benchTile { border: 3px solid #5a7fb5; }");
}

}  // namespace

// A framed column holding the port, the serial with its row on the right, the phase, the bar, the
// advice and the message; showRadio fills every text.
BenchTile::BenchTile(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("benchTile"));
    // No fixed width: one would override what the serial needs, and cut
    // its last digits off at the size it is read at.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 12);
    const QFont base = font();
    port_ = new QLabel(this);
    port_->setFont(scaledFont(base, 1.1, false));
    // The port can be selected with the mouse, so a long cable path can be copied off the tile.
    port_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* line = new QHBoxLayout;
    serial_ = new QLabel(this);
    // The serial is what is read from across the bench: well over a
    // centimetre high on a desktop screen.
    serial_->setFont(scaledFont(base, 3.2, true));
    row_ = new QLabel(this);
    row_->setFont(scaledFont(base, 1.5, false));
    line->addWidget(serial_);
    // The stretch pushes the row number to the tile's right edge, away from the serial.
    line->addStretch(1);
    line->addWidget(row_);
    phase_ = new QLabel(this);
    phase_->setFont(scaledFont(base, 1.4, false));
    progress_ = new QProgressBar(this);
    // The bar's range matches the 0 to 100 percent that showRadio works out.
    progress_->setRange(0, 100);
    progress_->setMinimumHeight(26);
    advice_ = new QLabel(this);
    advice_->setFont(scaledFont(base, 1.9, true));
    advice_->setWordWrap(true);
    message_ = new QLabel(this);
    message_->setFont(scaledFont(base, 1.2, false));
    message_->setWordWrap(true);
    layout->addWidget(port_);
    layout->addLayout(line);
    layout->addWidget(phase_);
    layout->addWidget(progress_);
    layout->addWidget(advice_);
    layout->addWidget(message_);
    // The trailing stretch keeps the labels at the top when the tile is given more height than
    // they need.
    layout->addStretch(1);
}

// The index is the radio's place in the bench's radios(). It and the cable are kept so
// refreshTiles can find this tile by cable and read its radio back by index. Every label is set on
// each call, so a tile reused for a newly plugged radio keeps nothing of the last one.
void BenchTile::showRadio(int index, const BenchRadio& b) {
    const FleetRadio& r = b.radio;
    index_ = index;
    cable_ = r.port;
    // An unplugged radio keeps its port text with a note after it; the tooltip always carries the
    // bare port.
    port_->setText(b.plugged ? qs(r.port) : tr("%1  (unplugged)").arg(qs(r.port)));
    port_->setToolTip(qs(r.port));
    serial_->setText(r.serial.empty() ? tr("serial not read yet") : qs(r.serial));
    // A row of 0 stands for none, and the label is emptied.
    row_->setText(r.row ? tr("row %1").arg(r.row) : QString());
    // While it works the phase and its bar say all; once it has ended the
    // advice takes their place, large, with why a radio was not written.
    const bool working = b.outcome == BenchOutcome::Working;
    phase_->setText(qs(fleetPhaseName(r.phase)));
    // The phase is visible only while working and plugged, and the advice in exactly the other
    // cases, so one of the two always shows.
    phase_->setVisible(working && b.plugged);
    // Integer share: 3 of 8 done gives 300 / 8 = 37. A total of 0 gives 0 instead of dividing by
    // zero, and Done forces 100 whatever the counters say.
    int percent = r.total > 0 ? int(r.done * 100 / r.total) : 0;
    if (b.outcome == BenchOutcome::Done) percent = 100;
    // A radio not written shows no share of a write it never finished.
    const bool notWritten = b.outcome == BenchOutcome::NoJob || b.outcome == BenchOutcome::Failed;
    alarm_ = benchAlarm(b);
    progress_->setValue(notWritten ? 0 : percent);
    progress_->setFormat(notWritten ? QString() : QStringLiteral("%p%"));
    progress_->setVisible(!notWritten);
    advice_->setText(qs(benchAdvice(b)));
    advice_->setVisible(!working || !b.plugged);
    message_->setText(notWritten ? qs(r.message) : QString());
    message_->setVisible(notWritten && !r.message.empty());
    const bool green = b.outcome == BenchOutcome::Done || b.outcome == BenchOutcome::DoneBefore;
    // Red for the alarm comes before green for done, so a radio in alarm never reads green.
    advice_->setStyleSheet(alarm_  ? QStringLiteral("color: #a00000;")
                           : green ? QStringLiteral("color: #1d6b1d;")
                                   : QString());
    // Restyled only when it changes: the tiles are shown again five times a
    // second.
    if (const QString style = tileStyle(b); style != styleSheet()) setStyleSheet(style);
    // The effect changes only when the plugged state does. A new QGraphicsOpacityEffect on every
    // redraw would replace, and so delete, the old one five times a second.
    if (dimmed_ != !b.plugged) {
        dimmed_ = !b.plugged;
        if (dimmed_) {
            auto* faint = new QGraphicsOpacityEffect(this);
            faint->setOpacity(kDimmed);
            setGraphicsEffect(faint);
        } else {
            setGraphicsEffect(nullptr);
        }
    }
}

// The getters return the labels' shown text, so they read exactly what the user sees, such as the
// "(unplugged)" note or the placeholder for an unread serial.
QString BenchTile::port() const {
    return port_->text();
}
QString BenchTile::serial() const {
    return serial_->text();
}
QString BenchTile::row() const {
    return row_->text();
}
QString BenchTile::phase() const {
    return phase_->text();
}
QString BenchTile::advice() const {
    return advice_->text();
}
QString BenchTile::message() const {
    return message_->text();
}
// The bar's value, which is 0 for a radio that was not written.
int BenchTile::percent() const {
    return progress_->value();
}

// Builds the settings, status line, scrolled tile grid, job list and bottom buttons, then wires
// them. It ends by asking for the jobs once, before the first show starts the timer.
BenchWindow::BenchWindow(indMain& app, QWidget* parent) : QDialog(parent), app_(app) {
    setWindowTitle(tr("Bench mode"));
    setSizeGripEnabled(true);
    setModal(false);
    auto* layout = new QVBoxLayout(this);

    auto* settings = new QGridLayout;
    template_ = new QLineEdit(this);
    template_->setPlaceholderText(tr("the clone data file the table personalises"));
    table_ = new QLineEdit(this);
    table_->setPlaceholderText(tr("none: only the jobs queued in the archive"));
    // The watched folder starts at kSerialByIdFolder, and the user may change it before Start.
    folder_ = new QLineEdit(QString::fromUtf8(kSerialByIdFolder), this);
    auto* chooseTemplate = new QPushButton(tr("Choose..."), this);
    auto* chooseTable = new QPushButton(tr("Choose..."), this);
    auto* chooseFolder = new QPushButton(tr("Choose..."), this);
    start_ = new QPushButton(tr("Start"), this);
    stop_ = new QPushButton(tr("Stop"), this);
    stop_->setToolTip(tr("No radio is taken on; radios being written are finished and verified"));
    settings->addWidget(new QLabel(tr("Fleet table:"), this), 0, 0);
    settings->addWidget(table_, 0, 1);
    settings->addWidget(chooseTable, 0, 2);
    settings->addWidget(new QLabel(tr("Template:"), this), 0, 3);
    settings->addWidget(template_, 0, 4);
    settings->addWidget(chooseTemplate, 0, 5);
    settings->addWidget(new QLabel(tr("Watch:"), this), 1, 0);
    settings->addWidget(folder_, 1, 1);
    settings->addWidget(chooseFolder, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(start_);
    buttons->addWidget(stop_);
    // Start and Stop share the second grid row, spanning the three columns under the template.
    settings->addLayout(buttons, 1, 3, 1, 3);
    // The two path fields take any extra width.
    settings->setColumnStretch(1, 1);
    settings->setColumnStretch(4, 1);
    layout->addLayout(settings);

    status_ = new QLabel(this);
    status_->setWordWrap(true);
    layout->addWidget(status_);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    tileArea_ = new QWidget(scroll);
    auto* tileColumn = new QVBoxLayout(tileArea_);
    tileGrid_ = new QGridLayout;
    tileGrid_->setSpacing(12);
    // Tiles keep one width however many radios there are.
    for (int c = 0; c < kTileColumns; ++c)
        tileGrid_->setColumnStretch(c, 1);
    // Shown until a run starts; start() hides it and nothing in this window shows it again.
    noRadio_ = new QLabel(tr("Press Start, then plug the radios in."), tileArea_);
    noRadio_->setFont(scaledFont(font(), 1.5, false));
    noRadio_->setAlignment(Qt::AlignCenter);
    tileColumn->addWidget(noRadio_);
    tileColumn->addLayout(tileGrid_);
    tileColumn->addStretch(1);
    scroll->setWidget(tileArea_);
    // The tiles get a stretch of 3 against the job list's 1, so three quarters of any extra height
    // goes to them.
    layout->addWidget(scroll, 3);

    jobCounts_ = new QLabel(this);
    jobCounts_->setWordWrap(true);
    layout->addWidget(jobCounts_);
    jobs_ = new QTreeWidget(this);
    jobs_->setRootIsDecorated(false);
    jobs_->setColumnCount(kJobColumns);
    jobs_->setHeaderLabels(
        {tr("Serial number"), tr("State"), tr("Template"), tr("Bench"), tr("Result")});
    jobs_->header()->setStretchLastSection(true);
    jobs_->setColumnWidth(kJobSerial, 130);
    jobs_->setColumnWidth(kJobState, 160);
    jobs_->setColumnWidth(kJobTemplate, 160);
    jobs_->setColumnWidth(kJobBench, 120);
    layout->addWidget(jobs_, 1);

    auto* bottom = new QHBoxLayout;
    auto* refresh = new QPushButton(tr("Refresh jobs"), this);
    auto* close = new QPushButton(tr("Close"), this);
    bottom->addStretch(1);
    bottom->addWidget(refresh);
    bottom->addWidget(close);
    layout->addLayout(bottom);

    connect(chooseTemplate, &QPushButton::clicked, this, [this] {
        const QString path = choosePath(tr("Template"), tr("Clone data (*.dat);;All files (*)"));
        if (!path.isEmpty()) setTemplatePath(path);
    });
    connect(chooseTable, &QPushButton::clicked, this, [this] {
        const QString path =
            choosePath(tr("Fleet table"), tr("Comma-separated values (*.csv);;All files (*)"));
        if (!path.isEmpty()) setTablePath(path);
    });
    connect(chooseFolder, &QPushButton::clicked, this, [this] {
        const QString path =
            QFileDialog::getExistingDirectory(this, tr("Folder to watch"), folder_->text());
        if (!path.isEmpty()) setWatchedFolder(path);
    });
    connect(start_, &QPushButton::clicked, this, [this] { start(); });
    connect(stop_, &QPushButton::clicked, this, &BenchWindow::stop);
    connect(refresh, &QPushButton::clicked, this, [this] {
        app_.archive.tryAgain();
        refreshJobs();
    });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // checkStopped returns at once unless a stop is under way, so during a normal run this tick
    // only redraws.
    connect(&progressTimer_, &QTimer::timeout, this, [this] {
        refreshTiles();
        checkStopped();
    });
    // Never two questions at once: a slow archive is asked again once it
    // has answered.
    connect(&jobsTimer_, &QTimer::timeout, this, [this] {
        if (!jobsCall_.pending()) refreshJobs();
    });
    // Return in a field must not press a button that opens a dialog.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);

    resize(1100, 760);
    // With no bench yet, running() is false: Start and the fields are enabled and Stop is
    // disabled.
    updateButtons();
    refreshJobs();
}

// bench_ is destroyed only after this body, and its callback captures this, so the callback is
// cleared first and cannot reach a window being destroyed.
BenchWindow::~BenchWindow() {
    if (bench_) bench_->onChange = nullptr;
}

// The jobs are polled only while the window is shown; hideEvent stops the timer again.
void BenchWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    jobsTimer_.start(kJobsMs);
}

void BenchWindow::hideEvent(QHideEvent* event) {
    jobsTimer_.stop();
    QDialog::hideEvent(event);
}

// The path setters only fill the fields; start() trims and checks them.
void BenchWindow::setTemplatePath(const QString& path) {
    template_->setText(path);
}

void BenchWindow::setTablePath(const QString& path) {
    table_->setText(path);
}

void BenchWindow::setWatchedFolder(const QString& path) {
    folder_->setText(path);
}

// An empty path comes back when the dialog is cancelled, and the callers then leave the field
// alone.
QString BenchWindow::choosePath(const QString& caption, const QString& filter) {
    return QFileDialog::getOpenFileName(this, caption, QString(), filter);
}

// Returns false with the reason in the status line, or true once the bench watches the folder. The
// table is read and every row checked before the old tiles and bench are replaced.
bool BenchWindow::start() {
    // running() stays true until a stop has ended, so a new run cannot begin while radios of the
    // last one are still being finished.
    if (running()) return false;
    const std::string tablePath = table_->text().trimmed().toStdString();
    const std::string templatePath = template_->text().trimmed().toStdString();
    std::unique_ptr<TableBenchJobs> table;
    QStringList notes;
    // With no table only the archive's queued jobs are taken, and no template is needed.
    if (!tablePath.empty()) {
        if (templatePath.empty()) {
            showStatus(tr("Choose the template the fleet table personalises."), true);
            return false;
        }
        const FileRead text = readWholeFile(tablePath);
        // The read failed: its errno is shown through strerror and nothing starts.
        if (!text) {
            showStatus(tr("The fleet table %1 cannot be read: %2")
                           .arg(qs(tablePath), QString::fromLocal8Bit(std::strerror(text.error))),
                       true);
            return false;
        }
        // Every row is checked before any radio is touched.
        FleetCheck check =
            checkFleetTable(app_.texts, app_.shell, app_.settings, templatePath, text.bytes);
        // Every problem found is listed, one per line, and nothing starts.
        if (!check.ready()) {
            QStringList problems;
            for (const FleetProblem& p : check.problems)
                problems << qs(p.text(check.table));
            showStatus(problems.join('\n'), true);
            return false;
        }
        for (const std::string& note : benchTableNotes(check.table))
            notes << qs(note);
        // The checked table moves into the job source; check.table is not read after this.
        table = std::make_unique<TableBenchJobs>(templatePath, std::move(check.table));
    }
    // With the archive off in the settings, both the job sources and the fleet options get no
    // recorder.
    Recorder* archive = app_.settings.archive ? &app_.archive : nullptr;
    auto sources = std::make_unique<BenchJobSources>(std::move(table), archive);
    FleetOptions options;
    options.highSpeed = app_.settings.highSpeed;
    options.archive = archive;
    const std::string folder = folder_->text().trimmed().toStdString();
    // The last run's tiles give way, and the new bench is in place before
    // it starts: radios already in the folder are told from its start on.
    if (bench_) bench_->onChange = nullptr;
    // The old tiles are children of tileArea_; deleting each one also takes it out of the grid.
    for (BenchTile* tile : tiles_)
        delete tile;
    tiles_.clear();
    // Both are keyed by radio index, and the new bench's radios() starts again at index 0, so old
    // entries would hide the new radios' beeps and job refreshes.
    told_.clear();
    jobShown_.clear();
    bench_ = std::make_unique<Bench>(app_.texts, app_.shell, app_.settings, sources->jobs(),
                                     options, std::vector<std::string>{folder});
    // The bench was given sources->jobs(), so the sources are kept beside it and dropped together
    // with it if it fails to start.
    sources_ = std::move(sources);
    stopping_ = false;
    // The callback is set before start(), so radios already plugged in are reported from the first
    // moment.
    bench_->onChange = [this](int index) { radioChanged(index); };
    std::string error;
    // On failure the bench and sources are both dropped, running() stays false, and the buttons
    // are left as they were.
    if (!bench_->start(&error)) {
        bench_.reset();
        sources_.reset();
        showStatus(tr("%1 cannot be watched: %2").arg(qs(folder), qs(error)), true);
        return false;
    }
    notes.prepend(tr("Watching %1: plug the radios in.").arg(qs(folder)));
    showStatus(notes.join('\n'), false);
    noRadio_->hide();
    progressTimer_.start(kProgressMs);
    updateButtons();
    return true;
}

void BenchWindow::stop() {
    // A second press, or a press with no bench, does nothing.
    if (!bench_ || stopping_) return;
    stopping_ = true;
    bench_->stop();
    showStatus(bench_->busy() ? tr("Stopping: each radio being written is finished and verified "
                                   "first.")
                              : tr("Stopped."),
               false);
    updateButtons();
    // Called at once so a bench with nothing busy ends its run now, without waiting for the next
    // tick.
    checkStopped();
}

// True from a successful start until checkStopped stops the progress timer; the ended bench stays
// in bench_, keeping its tiles.
bool BenchWindow::running() const {
    // Stopping ends where the tiles and buttons show it ended.
    return bench_ && (!stopping_ || progressTimer_.isActive());
}

void BenchWindow::checkStopped() {
    // The timer check makes this run once per stop: stopping the timer below makes every later
    // call return here.
    if (!bench_ || !stopping_ || bench_->busy() || !progressTimer_.isActive()) return;
    progressTimer_.stop();
    // The last redraw happens before recordRun, so the tiles show the final state.
    refreshTiles();
    bench_->recordRun();
    showStatus(tr("Stopped."), false);
    updateButtons();
    refreshJobs();
    Q_EMIT stopped();
    // close() reaches closeEvent, which now finds running() false and accepts. The flag is cleared
    // afterwards so a later stop does not close the window.
    if (closeWhenStopped_) close();
    closeWhenStopped_ = false;
}

// Called through the bench's onChange with a radio's index; an index outside radios() is ignored.
void BenchWindow::radioChanged(int index) {
    const std::vector<BenchRadio>& radios = bench_->radios();
    if (std::size_t(index) >= radios.size()) return;
    refreshTiles();
    const BenchRadio& b = radios[std::size_t(index)];
    // The last radio's line told ends a stop at once, from the event loop.
    if (stopping_ && !bench_->busy()) QTimer::singleShot(0, this, &BenchWindow::checkStopped);
    // Its job taken, or its end: the list of jobs is asked again.
    const bool taken = !b.jobId.empty() && jobShown_.insert(index).second;
    // told_ marks the radios whose end was already announced, so the beep and radioEnded come once
    // per radio in a run.
    const bool ended = b.outcome != BenchOutcome::Working && !told_[index];
    if (ended) {
        told_[index] = true;
        QApplication::beep();
        Q_EMIT radioEnded(index);
    }
    if (!taken && !ended) return;
    // Asked from the event loop: the radio's clone job is still on the stack
    // of this call, and the archive may take a moment.
    if (!jobsPending_) {
        jobsPending_ = true;
        QTimer::singleShot(0, this, [this] {
            jobsPending_ = false;
            refreshJobs();
        });
    }
}

// Radios are walked in index order, and a cable whose tile shows an older index gets the newer
// radio and moves to the front. Say radios 0 on A and 1 on B give tiles [B(1), A(0)]; radio 2
// plugged into A moves A's tile first, giving [A(2), B(1)], newest first.
void BenchWindow::refreshTiles() {
    if (!bench_) return;
    const std::vector<BenchRadio>& radios = bench_->radios();
    bool moved = false;
    // A cable's tile shows the radio last plugged into it, and goes first
    // when another is plugged in.
    for (std::size_t i = 0; i < radios.size(); ++i) {
        const std::string& cable = radios[i].radio.port;
        auto at = std::find_if(tiles_.begin(), tiles_.end(),
                               [&](const BenchTile* t) { return t->cable() == cable; });
        BenchTile* tile = at == tiles_.end() ? nullptr : *at;
        if (tile && tile->radioIndex() >= int(i)) continue;
        if (tile) {
            tiles_.erase(at);
        } else {
            tile = new BenchTile(tileArea_);
        }
        tiles_.insert(tiles_.begin(), tile);
        tile->showRadio(int(i), radios[i]);
        moved = true;
    }
    // Every tile is redrawn from its index on each tick, since progress changes even when no tile
    // moves.
    for (BenchTile* tile : tiles_)
        tile->showRadio(tile->radioIndex(), radios[std::size_t(tile->radioIndex())]);
    // The grid is rebuilt only when the order changed.
    if (moved) placeTiles();
}

void BenchWindow::placeTiles() {
    // Every tile is taken out, then all are put back in list order, three across.
    for (BenchTile* tile : tiles_)
        tileGrid_->removeWidget(tile);
    for (std::size_t at = 0; at < tiles_.size(); ++at)
        tileGrid_->addWidget(tiles_[at], int(at) / kTileColumns, int(at) % kTileColumns);
}

// With the archive off, the list is hidden and the reason shown. Otherwise the jobs are asked of
// the archive's thread and showJobs receives the answer.
void BenchWindow::refreshJobs() {
    if (!app_.settings.archive) {
        jobs_->clear();
        jobCounts_->setText(tr("The archive is off in the settings: no queued job is taken."));
        jobs_->hide();
        return;
    }
    jobsCall_ = app_.archive.ask<std::vector<Job>>(
        [](Store& store) { return store.jobs(std::nullopt); },
        [this](Archived<std::vector<Job>> listed) { showJobs(listed); });
}

// A failure shows its reason in red and hides the list.
void BenchWindow::showJobs(const Archived<std::vector<Job>>& listed) {
    jobs_->clear();
    if (!listed) {
        jobCounts_->setText(tr("The archive cannot be reached: %1").arg(qs(listed.status.message)));
        jobCounts_->setStyleSheet(QStringLiteral("color: #a00000;"));
        jobs_->hide();
        return;
    }
    // A job this bench is at is shown taken by it, whether or not the
    // archive's answer came before it was taken.
    std::set<std::string> atWork;
    if (bench_)
        for (const BenchRadio& r : bench_->radios())
            if (r.outcome == BenchOutcome::Working && !r.jobId.empty()) atWork.insert(r.jobId);
    const std::string here = benchName();
    int waiting = 0, taken = 0, done = 0, failed = 0;
    for (const Job& listedJob : listed.value) {
        // A copy, so the state can be changed for display without touching the answer.
        Job j = listedJob;
        // A job this bench works on that the archive still lists as waiting is shown as taken by
        // this bench.
        if (atWork.count(j.id) && j.state == JobState::Waiting) {
            j.state = JobState::Taken;
            j.bench = here;
        }
        // Each comparison adds 0 or 1 to its count.
        waiting += j.state == JobState::Waiting;
        taken += j.state == JobState::Taken;
        done += j.state == JobState::Done;
        failed += j.state == JobState::Failed;
        auto* item = new QTreeWidgetItem(jobs_);
        item->setText(kJobSerial, qs(j.serial));
        const bool ours = j.state == JobState::Taken && j.bench == here;
        item->setText(kJobState, ours ? tr("taken by this bench") : qs(jobStateName(j.state)));
        item->setText(kJobTemplate, qs(j.templateName));
        item->setText(kJobBench, qs(j.bench));
        const bool ended = j.state == JobState::Done || j.state == JobState::Failed;
        item->setText(kJobResult, ended ? qs(j.resultMessage) : QString());
        if (j.state == JobState::Failed)
            for (int c = 0; c < kJobColumns; ++c)
                item->setForeground(c, QColor(0xa0, 0, 0));
    }
    // Clears the red left behind by an earlier failed answer.
    jobCounts_->setStyleSheet({});
    // The taken part appears only when there are taken jobs: 2 waiting, 3 taken, 5 done and 1
    // failed read "2 waiting, 3 taken, 5 done, 1 failed"; with none taken the middle part drops
    // out.
    const QString takenText = taken ? tr("%1 taken, ").arg(taken) : QString();
    jobCounts_->setText(tr("Jobs in the archive: %1 waiting, %2%3 done, %4 failed.")
                            .arg(waiting)
                            .arg(takenText)
                            .arg(done)
                            .arg(failed));
    // An empty queue hides the list but keeps the counts.
    jobs_->setVisible(!listed.value.empty());
}

void BenchWindow::showStatus(const QString& text, bool problem) {
    status_->setText(text);
    status_->setStyleSheet(problem ? QStringLiteral("color: #a00000;") : QString());
}

// While running, or while a stop is still finishing, the settings are locked and Start is
// disabled.
void BenchWindow::updateButtons() {
    const bool busy = running();
    start_->setEnabled(!busy);
    stop_->setEnabled(busy && !stopping_);
    // During a stop, Stop stays disabled and says it is stopping.
    stop_->setText(busy && stopping_ ? tr("Stopping...") : tr("Stop"));
    template_->setEnabled(!busy);
    table_->setEnabled(!busy);
    folder_->setEnabled(!busy);
    // The Choose buttons are not kept as members and are found by their label here, so this
    // depends on them keeping that text.
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->text() == tr("Choose...")) b->setEnabled(!busy);
}

// Escape goes through close(), so it gets the same checks as the window's own close.
void BenchWindow::reject() {
    close();
}

// Idle or stopped, the window closes at once. Watching with nothing busy, it stops and closes.
// With radios being written, it asks once whether to finish them, and if Ok it stops and lets
// checkStopped close the window later.
void BenchWindow::closeEvent(QCloseEvent* event) {
    if (!running()) {
        event->accept();
        return;
    }
    if (!bench_->busy()) {
        // Watching with no radio on the line: nothing to wait for.
        stop();
        event->accept();
        return;
    }
    event->ignore();
    // A close already waiting for the stop is not asked about again.
    if (closeWhenStopped_) return;
    const std::string question =
        tr("Radios are being written. Finish each being written, take on no other, and close "
           "this window once they have ended?")
            .toStdString();
    if (app_.shell.messageBox(app_.texts.text("GI_Sys_AppTitle"), question, MsgIcon::Warning,
                              MsgButtons::OkCancel) != MsgAnswer::Ok)
        return;
    closeWhenStopped_ = true;
    stop();
}

}  // namespace qx::ui
