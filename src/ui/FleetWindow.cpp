/*
 * Runs a fleet write from a dialog. The user picks a template (the open image or a clone data
 * file), a table file and ports, and a FleetRun writes to every ticked port, one row per radio.
 * recheck checks the table against the template path, saving the open image to a scratch file when
 * it is the template. start repeats that check, asks for confirmation and launches the run. The
 * run reports through onChange and a 200 ms timer. runEnded collects the final radios, fills the
 * summary and keeps the radios not written for a rerun of only those, a set a loaded report can
 * also supply. Port ticks are kept by path in ticked_, so they survive every rebuild of the port
 * list.
 */
#include "ui/FleetWindow.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/Document.h"
#include "app/FileCommands.h"
#include "app/FileMessages.h"
#include "app/Settings.h"
#include "app/Shell.h"
#include "comm/IdentityBlock.h"
#include "common/AtomicFile.h"
#include "common/Paths.h"
#include "common/Screen.h"
#include "image/FileResult.h"
#include "overlay/GTex.h"
#include "sim/RadioMemory.h"
#include "sim/VirtualRadio.h"
#include "ui/QtText.h"

namespace qx::ui {
namespace {

// Column indices of the result table in header order; Columns is their count and sizes the
// colouring loop.
enum FleetColumn {
    Port,
    Serial,
    Model,
    Row,
    Phase,
    Progress,
    Result,
    Code,
    Changes,
    Message,
    Columns
};

// Progress is polled every 200 ms besides the onChange calls, and the serial devices are listed
// again every 2 s.
constexpr int kProgressMs = 200;
constexpr int kDeviceCheckMs = 2000;
// Partly written rows use dark red text on pale red; problems in the check list use the same dark
// red.
const QColor kPartlyText(170, 0, 0);
const QColor kPartlyBack(255, 222, 222);
const QColor kProblemText(170, 0, 0);

// Compares path and by-id name position by position, so the same devices in another order count as
// changed and rebuild the port list.
bool sameDevices(const std::vector<SerialDevice>& a, const std::vector<SerialDevice>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].path != b[i].path || a[i].byId != b[i].byId) return false;
    return true;
}

// counted(1, "row", "rows") gives "1 row" and counted(3, ...) gives "3 rows"; zero takes the
// plural.
QString counted(std::size_t n, const QString& one, const QString& many) {
    return QString::number(n) + " " + (n == 1 ? one : many);
}

// The desktop's way to write a partly written radio again.
QString writeAgainAdvice() {
    return FleetWindow::tr(
        "Write it again: tick \u201cOnly the radios not written last time\u201d and press "
        "Start.");
}

}  // namespace

FleetWindow::FleetWindow(Document& open, QWidget* parent)
    : QDialog(parent),
      serialDevices([] { return listSerialDevices(); }),
      openUrl(&QDesktopServices::openUrl),
      open_(open),
      templateKind_(open.kind()) {
    setWindowTitle(tr("Fleet write"));
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);

    auto* source = new QGroupBox(tr("Template and table"), this);
    auto* grid = new QGridLayout(source);
    openImage_ = new QRadioButton(source);
    templateFileChoice_ = new QRadioButton(tr("A clone data file:"), source);
    templatePath_ = new QLineEdit(source);
    templatePath_->setReadOnly(true);
    auto* browseTemplate = new QPushButton(tr("Choose..."), source);
    tablePathEdit_ = new QLineEdit(source);
    tablePathEdit_->setReadOnly(true);
    tablePathEdit_->setPlaceholderText(tr("serial, then one column a cell (ITEM or ITEM@RECORD)"));
    auto* browseTable = new QPushButton(tr("Choose..."), source);
    problems_ = new QListWidget(source);
    problems_->setMaximumHeight(80);
    grid->addWidget(new QLabel(tr("Template:"), source), 0, 0);
    grid->addWidget(openImage_, 0, 1, 1, 2);
    grid->addWidget(templateFileChoice_, 1, 1);
    grid->addWidget(templatePath_, 1, 2);
    grid->addWidget(browseTemplate, 1, 3);
    grid->addWidget(new QLabel(tr("Table:"), source), 2, 0);
    grid->addWidget(tablePathEdit_, 2, 1, 1, 2);
    grid->addWidget(browseTable, 2, 3);
    grid->addWidget(problems_, 3, 0, 1, 4);
    grid->setColumnStretch(2, 1);
    layout->addWidget(source);

    auto* portBox = new QGroupBox(tr("Ports"), this);
    auto* portLayout = new QVBoxLayout(portBox);
    ports_ = new QListWidget(portBox);
    ports_->setMaximumHeight(100);
    portLayout->addWidget(ports_);
    auto* portRow = new QHBoxLayout;
    virtualCount_ = new QSpinBox(portBox);
    // Between 1 and 16 virtual radios per press, 2 by default.
    virtualCount_->setRange(1, 16);
    virtualCount_->setValue(2);
    auto* startVirtual = new QPushButton(tr("Start virtual radios"), portBox);
    otherPort_ = new QLineEdit(portBox);
    otherPort_->setPlaceholderText(tr("Other port: a device path"));
    auto* addOther = new QPushButton(tr("Add"), portBox);
    portRow->addWidget(virtualCount_);
    portRow->addWidget(startVirtual);
    portRow->addSpacing(24);
    portRow->addWidget(otherPort_, 1);
    portRow->addWidget(addOther);
    portLayout->addLayout(portRow);
    layout->addWidget(portBox);

    auto* optionRow = new QHBoxLayout;
    backup_ = new QCheckBox(tr("Read each radio into a backup first"), this);
    backup_->setChecked(true);
    verify_ = new QCheckBox(tr("Read back and compare"), this);
    onlyFailed_ = new QCheckBox(tr("Only the radios not written last time"), this);
    // The option stays disabled until a finished run or a loaded report names radios that were not
    // written.
    onlyFailed_->setEnabled(false);
    optionRow->addWidget(backup_);
    optionRow->addWidget(verify_);
    optionRow->addWidget(onlyFailed_);
    optionRow->addStretch(1);
    start_ = new QPushButton(tr("Start"), this);
    cancel_ = new QPushButton(tr("Cancel"), this);
    cancel_->setToolTip(tr("Radios being written are finished and verified first"));
    optionRow->addWidget(start_);
    optionRow->addWidget(cancel_);
    layout->addLayout(optionRow);

    table_ = new QTreeWidget(this);
    table_->setRootIsDecorated(false);
    table_->setColumnCount(Columns);
    table_->setHeaderLabels({tr("Port"), tr("Serial number"), tr("Model"), tr("Row"), tr("Phase"),
                             tr("Progress"), tr("Result"), tr("Code"), tr("Changes"),
                             tr("Message")});
    table_->header()->setStretchLastSection(true);
    table_->setColumnWidth(Port, 190);
    table_->setColumnWidth(Serial, 110);
    table_->setColumnWidth(Model, 170);
    table_->setColumnWidth(Row, 40);
    table_->setColumnWidth(Phase, 80);
    table_->setColumnWidth(Progress, 120);
    table_->setColumnWidth(Result, 100);
    table_->setColumnWidth(Code, 45);
    layout->addWidget(table_, 1);

    auto* bottom = new QHBoxLayout;
    summary_ = new QLabel(this);
    summary_->setWordWrap(true);
    saveReport_ = new QPushButton(tr("Save report..."), this);
    openReport_ = new QPushButton(tr("Open report"), this);
    loadReport_ = new QPushButton(tr("Load report..."), this);
    loadReport_->setToolTip(
        tr("Take the radios an earlier report says were not written, to "
           "write only those"));
    auto* close = new QPushButton(tr("Close"), this);
    bottom->addWidget(summary_, 1);
    bottom->addWidget(loadReport_);
    bottom->addWidget(saveReport_);
    bottom->addWidget(openReport_);
    bottom->addWidget(close);
    layout->addLayout(bottom);

    openImage_->setChecked(true);
    connect(openImage_, &QRadioButton::clicked, this, &FleetWindow::useOpenImage);
    connect(templateFileChoice_, &QRadioButton::clicked, this, [this] {
        // With no file chosen yet, the picker opens. If it is cancelled, or the file cannot be
        // opened, the open image is selected again. fromOpenImage_ is changed only by a successful
        // useTemplateFile.
        if (templateFile_.empty())
            chooseTemplate();
        else
            useTemplateFile(qs(templateFile_));
        if (templateFile_.empty()) openImage_->setChecked(true);
    });
    connect(browseTemplate, &QPushButton::clicked, this, &FleetWindow::chooseTemplate);
    connect(browseTable, &QPushButton::clicked, this, &FleetWindow::chooseTable);
    connect(startVirtual, &QPushButton::clicked, this,
            [this] { startVirtualRadios(virtualCount_->value()); });
    connect(addOther, &QPushButton::clicked, this, [this] {
        addPort(otherPort_->text().trimmed());
        otherPort_->clear();
    });
    connect(otherPort_, &QLineEdit::returnPressed, addOther, &QPushButton::click);
    connect(ports_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // Ticks are mirrored into ticked_ by path, so refreshPorts can restore them after clearing
        // the list.
        const QString path = item->data(Qt::UserRole).toString();
        if (item->checkState() == Qt::Checked)
            ticked_.insert(path);
        else
            ticked_.remove(path);
        updateButtons();
    });
    connect(start_, &QPushButton::clicked, this, [this] { start(); });
    connect(cancel_, &QPushButton::clicked, this, &FleetWindow::cancel);
    connect(saveReport_, &QPushButton::clicked, this, &FleetWindow::askSaveReport);
    connect(openReport_, &QPushButton::clicked, this, &FleetWindow::openReport);
    connect(loadReport_, &QPushButton::clicked, this, &FleetWindow::chooseReport);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(&progressTimer_, &QTimer::timeout, this, &FleetWindow::refreshProgress);
    // A cable plugged in shows up.
    connect(&deviceTimer_, &QTimer::timeout, this, [this] {
        // The list is rebuilt only when the devices differ from those shown, not every two
        // seconds.
        if (serialDevices && !sameDevices(listedDevices_, serialDevices())) refreshPorts();
    });
    deviceTimer_.start(kDeviceCheckMs);

    // Return in a field must not press a button that opens a dialog.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);
    // Ports come first, then the check; both end by setting the button states.
    refreshPorts();
    recheck();
    resize(1080, 700);
}

FleetWindow::~FleetWindow() {
    // Nothing may call back into a window gone.
    if (run_) run_->onChange = nullptr;
}

void FleetWindow::nameOpenImage() {
    const std::string& path = open_.commands().currentPath();
    // The label shows only the file name of the open image's current path, or "not saved".
    openImage_->setText(
        tr("The open image (%1)").arg(path.empty() ? tr("not saved") : qs(fileNameOf(path))));
}

void FleetWindow::useOpenImage() {
    fromOpenImage_ = true;
    openImage_->setChecked(true);
    // The kind follows the template, because startVirtualRadios loads the factory memory of
    // templateKind_.
    templateKind_ = open_.kind();
    recheck();
}

bool FleetWindow::useTemplateFile(const QString& path) {
    const std::string file = path.toStdString();
    // The file is opened only to check it and read its kind. The document is dropped when the call
    // returns, and the path is what templatePath hands on.
    const std::unique_ptr<Document> doc = open_.openBeside(file);
    // A file that cannot be opened changes nothing, so the earlier template stays in force.
    if (!doc) return false;
    templateFile_ = file;
    templateKind_ = doc->kind();
    fromOpenImage_ = false;
    templateFileChoice_->setChecked(true);
    templatePath_->setText(path);
    recheck();
    return true;
}

void FleetWindow::chooseTemplate() {
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Template"), QString(), tr("Clone data files (*.dat);;All files (*)"));
    if (!path.isEmpty()) useTemplateFile(path);
}

bool FleetWindow::loadTable(const QString& path) {
    FileRead table = readWholeFile(path.toStdString());
    // A read failure keeps any earlier table and reports the errno text.
    if (!table) {
        tell(tr("The table %1 cannot be read: %2")
                 .arg(path, QString::fromLocal8Bit(std::strerror(table.error))));
        return false;
    }
    tableText_ = std::move(table.bytes);
    tablePath_ = path;
    // Once tableLoaded_ is set, recheck runs the full check; before that it only asks for a table.
    tableLoaded_ = true;
    tablePathEdit_->setText(path);
    recheck();
    return true;
}

void FleetWindow::chooseTable() {
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Fleet table"), QString(), tr("Comma-separated values (*.csv);;All files (*)"));
    if (!path.isEmpty()) loadTable(path);
}

std::string FleetWindow::templatePath(std::string& error) {
    // A template file is used as chosen. The open image is written again on each call under a new
    // numbered name, open-image-1.dat, then open-image-2.dat, so a later check does not write over
    // a file an earlier run was given.
    if (!fromOpenImage_) return templateFile_;
    if (!scratch_.isValid()) {
        error = "no temporary folder for the open image: " + scratch_.errorString().toStdString();
        return {};
    }
    // Saved as File Save saves it, from a copy: the open image stays as it is.
    const std::string path =
        scratch_.filePath(QStringLiteral("open-image-%1.dat").arg(++snapshots_)).toStdString();
    const FileOutcome saved = open_.saveSnapshot(path);
    // Overflow gets its own message, checked before the general failure.
    if (saved.code == kFileErrOverflow) {
        error = "the open image holds more than the radio's memory takes";
        return {};
    }
    if (!saved) {
        // A systemError of 0 is reported as EIO, so the message still names a reason.
        error = "the open image could not be saved as the template: " +
                std::string(std::strerror(saved.systemError ? saved.systemError : EIO));
        return {};
    }
    // The kind is read again from the open image at each snapshot.
    templateKind_ = open_.kind();
    return path;
}

void FleetWindow::recheck() {
    // While a run is going, the problem list and checked template stay as they were when it
    // started.
    if (running()) return;
    nameOpenImage();
    problems_->clear();
    problemCount_ = 0;
    auto problem = [this](const std::string& text) {
        auto* item = new QListWidgetItem(qs(text), problems_);
        item->setForeground(kProblemText);
        ++problemCount_;
    };
    if (!tableLoaded_) {
        new QListWidgetItem(tr("Choose a fleet table."), problems_);
        // No template path is kept while there is no table.
        checkedTemplate_.clear();
        updateButtons();
        return;
    }
    std::string error;
    checkedTemplate_ = templatePath(error);
    // A missing template is listed as a problem, but the table is still checked, with an empty
    // template path, so its own problems appear too.
    if (checkedTemplate_.empty()) problem(error);
    const FleetCheck check = checkFleetTable(open_.texts(), open_.shell(), open_.settings(),
                                             checkedTemplate_, tableText_);
    // fleetTable_ is kept even when problems are found; start uses it only after tableReady, which
    // needs problemCount_ to be zero.
    fleetTable_ = check.table;
    for (const FleetProblem& p : check.problems)
        problem(p.text(fleetTable_));
    // With 3 rows and 1 column the line reads "The table is ready: 3 rows, 1 cell each."
    if (problemCount_ == 0)
        new QListWidgetItem(tr("The table is ready: %1, %2 each.")
                                .arg(counted(fleetTable_.rows.size(), tr("row"), tr("rows")),
                                     counted(fleetTable_.columns.size(), tr("cell"), tr("cells"))),
                            problems_);
    updateButtons();
}

bool FleetWindow::tableReady() const {
    // All three conditions come from the last recheck: a loaded table, no problems, and a template
    // path.
    return tableLoaded_ && problemCount_ == 0 && !checkedTemplate_.empty();
}

void FleetWindow::refreshPorts() {
    // Signals are blocked while rebuilding, so the handler that mirrors ticks into ticked_ does
    // not run for items being built.
    const QSignalBlocker quiet(ports_);
    ports_->clear();
    auto add = [this](const QString& text, const QString& path) {
        auto* item = new QListWidgetItem(text, ports_);
        item->setData(Qt::UserRole, path);
        item->setToolTip(path);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(ticked_.contains(path) ? Qt::Checked : Qt::Unchecked);
    };
    // Without the hook, the list holds only virtual radios and ports added by hand.
    listedDevices_ = serialDevices ? serialDevices() : std::vector<SerialDevice>{};
    for (const SerialDevice& d : listedDevices_) {
        // Kept by its stable name: the cable is found again in another socket.
        QString text = qs(d.settingsPath());
        // When the device has a by-id name, its current device path follows in parentheses.
        if (!d.byId.empty()) text += "  (" + qs(d.path) + ")";
        const QString names = qs(d.maker + " " + d.product).trimmed();
        if (!names.isEmpty()) text += "  \u2014  " + names;
        add(text, qs(d.settingsPath()));
    }
    for (const auto& radio : virtualRadios_)
        add(tr("Virtual radio, serial %1  (%2)")
                .arg(qs(sim::serialShown(radio->identity())), qs(radio->devicePath())),
            qs(radio->devicePath()));
    for (const QString& path : std::as_const(otherPorts_))
        add(path, path);
    // The placeholder line has no flags, so it cannot be ticked or selected, and checkedPorts
    // reads it as unchecked.
    if (ports_->count() == 0) {
        auto* none = new QListWidgetItem(
            tr("No serial device found: plug in the cloning cables, or start virtual radios."),
            ports_);
        none->setFlags(Qt::NoItemFlags);
    }
    updateButtons();
}

int FleetWindow::startVirtualRadios(int count) {
    cmcEeprom memory;
    // Virtual radios start from the factory memory of the template's kind. Without that memory
    // none start and 0 is returned.
    if (sim::loadFactoryMemory(templateKind_, memory) != kFileOk) {
        tell(tr("The virtual radios could not start: the factory image of %1 is missing.")
                 .arg(qs(kindShortName(templateKind_))));
        return 0;
    }
    // Serial numbers continue across presses. The first press starts from the serial shown for a
    // default identity, and nextSerial_ then advances by the number that actually started, not the
    // number asked for.
    if (nextSerial_.empty()) nextSerial_ = sim::serialShown(sim::RadioIdentity{});
    std::string error;
    auto radios = sim::startRadios(memory, successiveSerialNumbers(nextSerial_, count), error);
    const int started = int(radios.size());
    for (auto& radio : radios) {
        // New virtual radios are ticked before the list is rebuilt, so they show up checked.
        ticked_.insert(qs(radio->devicePath()));
        virtualRadios_.push_back(std::move(radio));
    }
    nextSerial_ = serialNumberAfter(nextSerial_, started);
    // Radios that did start are kept even when an error is reported for the rest.
    if (!error.empty()) tell(tr("The virtual radio could not start: %1").arg(qs(error)));
    refreshPorts();
    return started;
}

void FleetWindow::addPort(const QString& path) {
    if (path.isEmpty()) return;
    // A path added twice is listed once but is ticked again.
    if (!otherPorts_.contains(path)) otherPorts_.append(path);
    ticked_.insert(path);
    refreshPorts();
}

std::vector<std::string> FleetWindow::checkedPorts() const {
    std::vector<std::string> ports;
    for (int i = 0; i < ports_->count(); ++i) {
        const QListWidgetItem* item = ports_->item(i);
        if (item->checkState() != Qt::Checked) continue;
        const std::string path = item->data(Qt::UserRole).toString().toStdString();
        // One line, one job: two would talk over each other into one radio.
        if (std::find(ports.begin(), ports.end(), path) == ports.end()) ports.push_back(path);
    }
    return ports;
}

bool FleetWindow::start() {
    if (running()) return false;
    // The open image as it is now, and the table checked against it again.
    recheck();
    const std::vector<std::string> ports = checkedPorts();
    if (!tableReady() || ports.empty()) return false;
    FleetOptions options;
    options.highSpeed = open_.settings().highSpeed;
    options.backup = backup_->isChecked();
    options.verify = verify_->isChecked();
    // The archive hook is passed on only when the settings ask for archiving.
    options.archive = open_.settings().archive ? archive : nullptr;
    if (onlyFailed_->isEnabled() && onlyFailed_->isChecked()) {
        // With the rerun option in force, only the radios not written go, and an empty set starts
        // nothing.
        options.only = notWritten_;
        if (options.only.empty()) return false;
    }
    const std::string what =
        fromOpenImage_ ? tr("the open image").toStdString() : fileNameOf(templateFile_);
    // The open image read from one radio is that radio's programming, and
    // the question says so.
    const std::string whose = fromOpenImage_ ? open_.origin().serial : std::string();
    if (confirmFleetWrite(open_.shell(), open_.texts(), what, fleetTable_, options, ports.size(),
                          whose) != FleetConfirmation::Confirmed)
        return false;

    // The previous run's callback is detached before the unique_ptr destroys that run.
    if (run_) run_->onChange = nullptr;
    run_ = std::make_unique<FleetRun>(open_.texts(), open_.shell(), open_.settings(),
                                      checkedTemplate_, fleetTable_, std::move(options));
    // onChange passes the index of the radio that changed, which is also its row in the table.
    run_->onChange = [this](int index) { radioChanged(index); };
    table_->clear();
    summary_->clear();
    summary_->setStyleSheet({});
    endPending_ = false;
    stopping_ = false;
    // A report saved before is of another run.
    reportPath_.clear();
    run_->start(ports);
    // The timer refreshes every row while the run lasts; runEnded stops it.
    progressTimer_.start(kProgressMs);
    updateButtons();
    return true;
}

void FleetWindow::cancel() {
    // A second cancel while stopping does nothing, so stop is called once per run.
    if (!running() || stopping_) return;
    stopping_ = true;
    run_->stop();
    updateButtons();
}

bool FleetWindow::running() const {
    return run_ && !run_->finished();
}

std::vector<FleetRadio> FleetWindow::radios() const {
    // Empty while a run is going, so callers see only a finished run's results.
    return run_ && run_->finished() ? lastRadios_ : std::vector<FleetRadio>{};
}

void FleetWindow::radioChanged(int index) {
    const std::vector<FleetRadio>& radios = run_->radios();
    // An index past the run's list is ignored.
    if (size_t(index) < radios.size()) showRadio(index, radios[size_t(index)]);
    // Ended from the event loop: the radio's clone manager is still on the
    // stack of this call.
    if (run_->finished() && !endPending_) {
        // endPending_ makes sure later callbacks after the end do not queue runEnded again; start
        // clears it for the next run.
        endPending_ = true;
        QTimer::singleShot(0, this, &FleetWindow::runEnded);
    }
}

QString FleetWindow::modelName(const std::string& variant) const {
    // Falls back to the variant's own text when it names no known kind or the overlay has no model
    // name for that kind.
    const std::optional<ModelKind> kind = kindFromShortName(variant);
    std::string name;
    if (kind && open_.texts().tryText("GI_AppInd_Model", numberOf(*kind), name)) return qs(name);
    return qs(variant);
}

void FleetWindow::showRadio(int index, const FleetRadio& r) {
    // Rows are created up to the index, each with a progress bar; rows are addressed by the
    // radio's index in the run.
    while (table_->topLevelItemCount() <= index) {
        auto* item = new QTreeWidgetItem(table_);
        auto* bar = new QProgressBar(table_);
        bar->setRange(0, 100);
        bar->setValue(0);
        table_->setItemWidget(item, Progress, bar);
    }
    QTreeWidgetItem* item = table_->topLevelItem(index);
    const bool done = r.phase == FleetPhase::Done;
    item->setText(Port, qs(r.port));
    item->setToolTip(Port, qs(r.port));
    item->setText(Serial, qs(r.serial));
    item->setText(Model, r.variant.empty() ? QString() : modelName(r.variant));
    // A row number of 0 is left blank.
    item->setText(Row, r.row ? QString::number(r.row) : QString());
    item->setText(Phase, qs(fleetPhaseName(r.phase)));
    item->setText(Result, done ? qs(fleetStateName(r.state)) : QString());
    item->setText(Code, done ? QString::number(r.code) : QString());
    // The settings the write changed against the radio's backup; none told
    // without a backup.
    item->setText(Changes, r.changes >= 0 ? QString::number(r.changes) : QString());
    item->setText(Message, qs(r.message));
    if (auto* bar = qobject_cast<QProgressBar*>(table_->itemWidget(item, Progress))) {
        // While writing, the bar shows done over total: 300 of 1200 shows 25. A finished radio
        // shows 100 if written and 0 otherwise, with no percent text when not written.
        int percent = r.total > 0 ? int(r.done * 100 / r.total) : 0;
        if (done) percent = r.state == FleetState::Written ? 100 : 0;
        bar->setValue(percent);
        // A radio not written shows no share of a write it never finished.
        bar->setFormat(done && r.state != FleetState::Written ? QString() : QStringLiteral("%p%"));
    }
    // Only a partly written radio is coloured. Every other row is reset to the default brushes,
    // which matters because rows are updated again and again.
    const bool partly = done && r.state == FleetState::PartlyWritten;
    for (int c = 0; c < Columns; ++c) {
        item->setForeground(c, partly ? QBrush(kPartlyText) : QBrush());
        item->setBackground(c, partly ? QBrush(kPartlyBack) : QBrush());
    }
    const QString tip = partly ? qs(r.message) + "\n" + writeAgainAdvice() : qs(r.message);
    item->setToolTip(Message, tip);
    item->setToolTip(Result, tip);
}

void FleetWindow::refreshProgress() {
    if (!run_) return;
    const std::vector<FleetRadio>& radios = run_->radios();
    for (std::size_t i = 0; i < radios.size(); ++i)
        showRadio(int(i), radios[i]);
}

void FleetWindow::runEnded() {
    // Runs from the queued single shot. An unfinished run, or none, is left alone.
    if (!run_ || !run_->finished()) return;
    progressTimer_.stop();
    // lastRadios_ is the copy that reports, radios() and the buttons read after the run.
    lastRadios_ = run_->radios();
    refreshProgress();
    int written = 0, partly = 0, notWritten = 0;
    for (const FleetRadio& r : lastRadios_) {
        written += r.state == FleetState::Written;
        partly += r.state == FleetState::PartlyWritten;
    }
    std::map<std::string, int> failed;
    // The radios not written are taken from this run's own CSV report, parsed as a loaded report
    // is, so both reruns choose radios by one rule.
    failedInReport(fleetReportCsv(lastRadios_), failed);
    notWritten = int(failed.size());
    // An empty source makes the checkbox speak of the last run.
    takeNotWritten(std::move(failed), {});
    QString text = tr("%1 of %2 written.")
                       .arg(written)
                       .arg(counted(lastRadios_.size(), tr("radio"), tr("radios")));
    if (partly) {
        text += " " +
                tr("%1 partly written: memory incomplete.")
                    .arg(counted(std::size_t(partly), tr("radio"), tr("radios"))) +
                " " + writeAgainAdvice();
        summary_->setStyleSheet(QStringLiteral("color: #aa0000; font-weight: bold;"));
    }
    summary_->setText(text);
    // When every radio was written, the rerun option is unticked.
    if (notWritten == 0) onlyFailed_->setChecked(false);
    stopping_ = false;
    updateButtons();
    Q_EMIT runFinished();
    // A radio left half written stays in view, whatever was asked.
    if (closeWhenStopped_ && partly == 0) close();
    // The close request is cleared either way, so a later run does not close the window by itself.
    closeWhenStopped_ = false;
}

bool FleetWindow::saveReport(const QString& path) {
    // There is nothing to save before a finished run, or for the empty path of a cancelled dialog.
    if (lastRadios_.empty() || path.isEmpty()) return false;
    const std::string file = path.toStdString();
    // The report is written atomically. reportPath_ is set only on success, and openReport then
    // opens that same file.
    if (const FileWrite w = writeFileAtomically(file, fleetReportFor(file, lastRadios_)); !w) {
        tell(tr("The report could not be written to %1: %2")
                 .arg(path, QString::fromLocal8Bit(std::strerror(w.error))));
        return false;
    }
    reportPath_ = path;
    return true;
}

void FleetWindow::askSaveReport() {
    const QString path =
        QFileDialog::getSaveFileName(this, tr("Save report"), QStringLiteral("fleet-report.csv"),
                                     tr("Comma-separated values (*.csv);;JSON (*.json)"));
    saveReport(path);
}

void FleetWindow::takeNotWritten(std::map<std::string, int> radios, const QString& from) {
    // A new set replaces the old one. `from` names the report file it came from, or is empty for
    // the last run.
    notWritten_ = std::move(radios);
    onlyFailed_->setText(
        from.isEmpty()
            ? tr("Only the radios not written last time")
            : tr("Only the radios not written in %1").arg(qs(fileNameOf(from.toStdString()))));
    onlyFailed_->setToolTip(from);
    onlyFailed_->setEnabled(!notWritten_.empty());
}

bool FleetWindow::loadReport(const QString& path) {
    const FileRead report = readWholeFile(path.toStdString());
    if (!report) {
        tell(tr("The report %1 cannot be read: %2")
                 .arg(path, QString::fromLocal8Bit(std::strerror(report.error))));
        return false;
    }
    std::map<std::string, int> failed;
    // A report that cannot be parsed leaves the earlier set as it was.
    if (std::string problem; !failedInReport(report.bytes, failed, &problem)) {
        tell(tr("%1: %2.").arg(path, qs(problem)));
        return false;
    }
    const bool any = !failed.empty();
    takeNotWritten(std::move(failed), path);
    // Loading ticks the rerun option when the report names any radio that failed.
    onlyFailed_->setChecked(any);
    summary_->setStyleSheet({});
    summary_->setText(any ? tr("%1 of %2 not written; Start writes only those.")
                                .arg(counted(notWritten_.size(), tr("radio"), tr("radios")),
                                     qs(fileNameOf(path.toStdString())))
                          : tr("%1 names no radio that failed: nothing to write again.")
                                .arg(qs(fileNameOf(path.toStdString()))));
    updateButtons();
    return true;
}

void FleetWindow::chooseReport() {
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Load report"), QString(), tr("Fleet reports (*.csv *.json);;All files (*)"));
    if (!path.isEmpty()) loadReport(path);
}

void FleetWindow::openReport() {
    if (lastRadios_.empty()) return;
    QString path = reportPath_;
    if (path.isEmpty()) {
        // Without a saved report, a CSV is written to the scratch folder and opened; each press
        // writes it again.
        if (!scratch_.isValid()) return;
        path = scratch_.filePath(QStringLiteral("fleet-report.csv"));
        const std::string file = path.toStdString();
        if (const FileWrite w = writeFileAtomically(file, fleetReportFor(file, lastRadios_)); !w) {
            tell(tr("The report could not be written to %1: %2")
                     .arg(path, QString::fromLocal8Bit(std::strerror(w.error))));
            return;
        }
    }
    // When the hook is missing or opening fails, the user is told the report's path instead.
    if (!openUrl || !openUrl(QUrl::fromLocalFile(path)))
        tell(tr("No program was found to open the report.\nIt is %1").arg(path));
}

void FleetWindow::tell(const QString& text) {
    // Errors go through the shell's message box, under the overlay's application title.
    open_.shell().messageBox(open_.texts().text("GI_Sys_AppTitle"), text.toStdString(),
                             MsgIcon::Error, MsgButtons::Ok);
}

void FleetWindow::updateButtons() {
    const bool busy = running();
    // Start needs no run going, a ready table and at least one ticked port; checkedPorts reads the
    // list on every call.
    start_->setEnabled(!busy && tableReady() && !checkedPorts().empty());
    cancel_->setEnabled(busy && !stopping_);
    cancel_->setText(busy && stopping_ ? tr("Stopping...") : tr("Cancel"));
    openImage_->setEnabled(!busy);
    templateFileChoice_->setEnabled(!busy);
    saveReport_->setEnabled(!busy && !lastRadios_.empty());
    openReport_->setEnabled(!busy && !lastRadios_.empty());
    loadReport_->setEnabled(!busy);
    onlyFailed_->setEnabled(!busy && !notWritten_.empty());
    // The Choose buttons are found by their caption, since no member holds them.
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->text() == tr("Choose...")) b->setEnabled(!busy);
}

void FleetWindow::reject() {
    // Escape goes through close, so closeEvent can refuse it while radios are being written.
    close();
}

void FleetWindow::closeEvent(QCloseEvent* event) {
    if (!running()) {
        event->accept();
        return;
    }
    // The window stays open while the run lasts. After an OK, cancel stops the run, and runEnded
    // closes the window unless a radio was partly written.
    event->ignore();
    // While the window already waits to close, a further close request asks nothing.
    if (closeWhenStopped_) return;
    const std::string question =
        tr("Radios are being written. Finish each being written, stop the others, and close "
           "this window once they have ended?")
            .toStdString();
    if (open_.shell().messageBox(open_.texts().text("GI_Sys_AppTitle"), question, MsgIcon::Warning,
                                 MsgButtons::OkCancel) != MsgAnswer::Ok)
        return;
    closeWhenStopped_ = true;
    cancel();
}

}  // namespace qx::ui
