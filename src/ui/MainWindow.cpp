#include "ui/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "app/CheckReport.h"
#include "app/Controller.h"
#include "app/FileMessages.h"
#include "app/ImageCompare.h"
#include "app/KeyWatcher.h"
#include "comm/BusMessages.h"
#include "common/AtomicFile.h"
#include "common/Paths.h"
#include "common/Screen.h"
#include "common/TextCase.h"
#include "image/MemoryMap.h"
#include "items/ItemEvent.h"
#include "overlay/Names.h"
#include "sim/RadioMemory.h"
#include "sim/VirtualRadio.h"
#include "ui/AfterInput.h"
#include "ui/CharacterEditorWindow.h"
#include "ui/CompareWindow.h"
#include "ui/DebugWindows.h"
#include "ui/FindBar.h"
#include "ui/FleetWindow.h"
#include "ui/Icons.h"
#include "ui/MessagesWindow.h"
#include "ui/PortDialog.h"
#include "ui/PrintPreview.h"
#include "ui/RepeaterSetWindow.h"
#include "ui/SheetPane.h"
#include "ui/SheetPrinter.h"
#include "ui/WarningsWindow.h"

namespace qx::ui {
namespace {

constexpr int kTreeIconSize = 16;

QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

const cmcCell* cellOf(const QAction* action) {
    return static_cast<const cmcCell*>(action->data().value<void*>());
}

ModelTreeNode* nodeOf(const QTreeWidgetItem* item) {
    return item ? static_cast<ModelTreeNode*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

// "Clone data files (*.dat)|*.dat|All files (*.*)|*.*" as Qt writes filters.
QString fileFilter(const std::string& overlay) {
    const QStringList parts = qs(overlay).split('|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i];
    return filters.join(";;");
}

}  // namespace

MainWindow::MainWindow(indMain& app, QWidget* parent)
    : QMainWindow(parent),
      openUrl(&QDesktopServices::openUrl),
      serialDevices([] { return listSerialDevices(); }),
      app_(app) {
    setWindowIcon(appIcon());
    debug_ = new DebugWindows(app_, *this);
    buildMenus();
    buildToolBar();

    splitter_ = new QSplitter(Qt::Horizontal, this);
    tree_ = new QTreeWidget(splitter_);
    tree_->setHeaderHidden(true);
    // A caption wider than the pane scrolls rather than losing its end: the
    // root's names the model variant, and a bank's name is the user's.
    tree_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tree_->header()->setStretchLastSection(false);
    tree_->setIconSize(QSize(kTreeIconSize, kTreeIconSize));
    tree_->viewport()->installEventFilter(this);
    pane_ = new SheetPane(app_.doc, splitter_);
    splitter_->addWidget(tree_);
    splitter_->addWidget(pane_);
    splitter_->setStretchFactor(1, 1);
    splitter_->setChildrenCollapsible(false);
    tree_->setMinimumWidth(8);
    setCentralWidget(splitter_);
    splitter_->setSizes({std::max(app_.settings.splitter, 8), 600});

    status_ = new QLabel(this);
    statusBar()->addWidget(status_, 1);

    find_ = new FindBar(app_, this);
    addToolBar(Qt::BottomToolBarArea, find_);
    find_->hide();
    find_->place = [this] {
        SheetGridView* grid = pane_->grid();
        if (!grid) return FindPlace{};
        const CellPos at = grid->model().current();
        return FindPlace{pane_->descriptor().text, at.col, at.row};
    };
    connect(find_, &FindBar::goTo, this, [this](const QString& sheet, int col, int row) {
        // A sheet opening takes the keyboard; Enter in the bar goes on to the
        // next cell.
        const bool typing = find_->edit()->hasFocus();
        goToCell(sheet.toStdString(), col, row, false);
        if (typing) find_->edit()->setFocus();
    });
    connect(find_, &FindBar::closed, this, [this] {
        if (pane_->grid()) pane_->grid()->setFocus();
    });

    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (rebuilding_) return;
        // The core's tree was rebuilt and the items point at nodes gone: the
        // sheet opens once they follow it.
        if (treeRefreshPending_) {
            afterInput(this, 2, [this] {
                if (treeRefreshPending_) refreshTree();
                if (ModelTreeNode* node = nodeOf(tree_->currentItem())) openSheet(*node);
            });
            return;
        }
        if (ModelTreeNode* node = nodeOf(item)) openSheet(*node);
    });
    auto expansion = [this](QTreeWidgetItem* item, bool expanded) {
        if (rebuilding_ || treeRefreshPending_) return;
        ModelTreeNode* node = nodeOf(item);
        if (!node || !app_.tree) return;
        app_.tree->setExpanded(*node, expanded);  // the checks run again
        refreshTree();
    };
    connect(tree_, &QTreeWidget::itemExpanded, this,
            [expansion](QTreeWidgetItem* i) { expansion(i, true); });
    connect(tree_, &QTreeWidget::itemCollapsed, this,
            [expansion](QTreeWidgetItem* i) { expansion(i, false); });
    connect(pane_, &SheetPane::edited, this, [this] { refreshStates(); });
    connect(debug_, &DebugWindows::edited, this, [this] {
        pane_->refresh();
        refreshStates();
    });
    // Ctrl+plus and Ctrl+minus in a sheet: the View menu's font sizes a step
    // up or down, within what the settings allow.
    connect(pane_, &SheetPane::fontSizeStepRequested, this, [this](int step) {
        const int percent = std::clamp(app_.doc.ops.fontSizeIndex() + 10 * step, 25, 1000);
        app_.doc.ops.applyFontSize(percent);
    });

    app_.shell.setDesktop(this);
    editMenuChanged(app_.editMenu);

    // Where it was last time, pulled back onto the screen.
    const QRect area = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    const WindowRect r = cmcSettings::pullOntoWorkArea(
        app_.settings.window, {area.left(), area.top(), area.width(), area.height()});
    setMinimumSize(400, 200);
    setGeometry(r.left, r.top, std::max(r.width, 400), std::max(r.height, 200));
}

MainWindow::~MainWindow() {
    // The sheets about to go tell of it: nobody is here to show it any more.
    if (app_.shell.desktop() == this) app_.shell.setDesktop(nullptr);
}

std::string MainWindow::chooseOpenPath() {
    const std::string filter = app_.texts.text("GI_Sys_Dialog_FOpen", 1);
    return QFileDialog::getOpenFileName(this, QString(), qs(app_.settings.currentDirectory),
                                        fileFilter(filter))
        .toStdString();
}

std::string MainWindow::chooseSavePath() {
    const std::string filter = app_.texts.text("GI_Sys_Dialog_FOpen", 1);
    QFileDialog dialog(this, QString(), qs(app_.settings.currentDirectory), fileFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(qs(app_.texts.text("GI_Sys_Dialog_FOpen", 0)));
    dialog.selectFile(qs(app_.doc.images.title()));
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().front().toStdString()
               : std::string();
}

void MainWindow::showSheet(std::string_view layoutKey) {
    selectSheet(layoutKey);
}

void MainWindow::showRepeaterGroup(int group) {
    // One group at a time: two windows would both claim to be the current group.
    if (auto* open = findChild<RepeaterSetWindow*>(); open && open->isVisible())
        return open->activateWindow();
    auto* w = new RepeaterSetWindow(app_, group, this);
    connect(w, &RepeaterSetWindow::edited, this, [this] {
        pane_->refresh();
        refreshStates();
    });
    w->show();
}

void MainWindow::showCharacterEditor(const CharacterPatternRequest& request) {
    // One pattern at a time: a second Enter finds the open editor.
    if (patternEditor_ && patternEditor_->isVisible()) return patternEditor_->activateWindow();
    auto* w = new CharacterEditorWindow(app_.doc, request, app_.settings.fontPercent, this);
    // The pattern cells redraw from the bus; the menus follow the change.
    connect(w, &CharacterEditorWindow::stored, this, [this] { refreshStates(); });
    patternSheet_ = 0;
    if (SheetGridView* grid = pane_->grid(); grid && grid->model().current().valid()) {
        patternSheet_ = grid->model().id();
        const CellPos at = grid->model().current();
        const QRect cell = grid->cellRect(at.col, at.row);
        w->placeUnder(QRect(grid->viewport()->mapToGlobal(cell.topLeft()), cell.size()));
    }
    patternEditor_ = w;
    w->show();
}

void MainWindow::sheetClosed(int sheet) {
    // A pattern handed back to a sheet that is gone would land in whatever
    // record has its number in the image now.
    if (patternEditor_ && sheet == patternSheet_) {
        patternSheet_ = 0;
        patternEditor_->reject();
    }
}

bool MainWindow::canPrintSheet() {
    return pane_->isOpen();
}

void MainWindow::showStatus(std::string_view text, StatusColours colours) {
    status_->setText(qs(text));
    // The status bar's own colours unless the text asks for others.
    QPalette palette = statusBar()->palette();
    if (colours.text != StatusColours::kSystem)
        palette.setColor(QPalette::WindowText, QColor::fromRgb(QRgb(colours.text)));
    if (colours.background != StatusColours::kSystem)
        palette.setColor(QPalette::Window, QColor::fromRgb(QRgb(colours.background)));
    status_->setAutoFillBackground(colours.background != StatusColours::kSystem);
    status_->setPalette(palette);
}

void MainWindow::copyToClipboard(std::string_view text) {
    QApplication::clipboard()->setText(qs(text));
}

void MainWindow::showTitle(std::string_view caption) {
    setWindowTitle(qs(caption));
    // Saved, read or opened: the image is the saved one again.
    if (pane_) pane_->updateChangeMarks();
}

void MainWindow::treeChanged() {
    // The core may rebuild or re-mark its tree from inside a signal of the
    // tree view (a node opening a sheet whose cells announce changes): the
    // view follows once that signal has returned, never under its own feet.
    if (treeRefreshPending_) return;
    treeRefreshPending_ = true;
    // A timer, not a posted call: showing a window delivers the posted
    // events of its widgets on the way. A tree built anew opens its sheet,
    // which must not happen inside a box that a command of the sheet asked.
    afterInput(this, 1, [this] {
        treeRefreshPending_ = false;
        refreshTree();
    });
}

void MainWindow::menuStatesChanged() {
    for (QAction* a : menuActions_)
        refreshAction(a);
    refreshEditEntries();
    refreshUndoActions();
}

void MainWindow::toolStatesChanged() {
    for (QAction* a : toolActions_)
        refreshAction(a);
}

void MainWindow::fontSizeChanged(int percent) {
    pane_->setFontScale(percent);
}

void MainWindow::toolBarChanged(bool visible) {
    toolBar_->setVisible(visible);
}

void MainWindow::showAbout() {
    QMessageBox box(
        QMessageBox::Information, qs(app_.texts.text("GI_App_About_Caption")),
        qs(app_.texts.text("GI_Sys_AppTitleRev")) + "\n" + tr("Version %1").arg(programVersion()),
        QMessageBox::Ok, this);
    box.setIconPixmap(appIcon().pixmap(64, 64));
    // The maker's word typed while the box is shown opens maker mode.
    struct Watch : QObject {
        KeyWatcher watcher;
        bool heard = false;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::KeyPress) {
                const QString text = static_cast<QKeyEvent*>(e)->text();
                for (QChar c : text)
                    if (c.unicode() < 128 && watcher.typed(static_cast<char>(c.unicode()))) {
                        heard = true;
                        if (auto* w = qobject_cast<QWidget*>(o)) w->window()->close();
                    }
            }
            return false;
        }
    } watch;
    box.installEventFilter(&watch);
    for (QWidget* child : box.findChildren<QWidget*>())
        child->installEventFilter(&watch);
    box.exec();
    if (watch.heard) app_.openMakerMode();
}

void MainWindow::buildMenus() {
    menuOutline_ = buildOutline("GI_Menu_Main", app_.texts, app_.doc.parser);
    std::function<void(QMenu*, std::vector<cmcOutlineNode>&)> fill =
        [&](QMenu* menu, std::vector<cmcOutlineNode>& nodes) {
            for (cmcOutlineNode& n : nodes) {
                if (n.cell.text == "-") {
                    menu->addSeparator();
                    continue;
                }
                if (!n.children.empty()) {
                    QMenu* sub = menu->addMenu(qs(n.cell.text));
                    fill(sub, n.children);
                    continue;
                }
                // The numbered ports give way to the devices there are.
                if (n.cell.item == item::CL_Menu_Port_Com) {
                    portMenu_ = menu;
                    continue;
                }
                QAction* a = menu->addAction(qs(n.cell.text));
                a->setData(QVariant::fromValue(static_cast<void*>(&n.cell)));
                if (n.cell.item == item::CL_Menu_Port_Usb) otherPort_ = a;
                if (n.cell.item == item::CL_Menu_File_Recent) menu->setToolTipsVisible(true);
                if (!n.cell.argument.empty()) a->setShortcut(QKeySequence(qs(n.cell.argument)));
                connect(a, &QAction::triggered, this, [this, a] { runItem(*cellOf(a)); });
                menuActions_.push_back(a);
                // Channel plans go in and out beside Save As.
                if (n.cell.item == item::CL_Menu_File_SaveAs) {
                    menu->addSeparator();
                    QAction* in = menu->addAction(tr("Import channel plan (CSV)..."));
                    in->setObjectName(QStringLiteral("importPlan"));
                    connect(in, &QAction::triggered, this, [this] { importChannelPlan(); });
                    QAction* out = menu->addAction(tr("Export channel plan (CSV)..."));
                    out->setObjectName(QStringLiteral("exportPlan"));
                    connect(out, &QAction::triggered, this, [this] { exportChannelPlan(); });
                    menu->addSeparator();
                    QAction* compare = menu->addAction(tr("Compare with..."));
                    compare->setObjectName(QStringLiteral("compareWith"));
                    connect(compare, &QAction::triggered, this, [this] { compareWith(); });
                    menu->addSeparator();
                }
                if (n.cell.item == item::CL_Menu_Clone_Write) {
                    QAction* fleet = menu->addAction(tr("Fleet write..."));
                    fleet->setObjectName(QStringLiteral("fleetWrite"));
                    connect(fleet, &QAction::triggered, this, [this] { showFleetWrite(); });
                }
                if (n.cell.item == item::CL_Menu_Debug_Compare) debug_->addReferenceEntry(*menu);
                // This desktop adds a preview of what "Print all" prints.
                if (n.cell.item == item::CL_Menu_File_Print_All) {
                    QAction* preview = menu->addAction(tr("Print preview..."));
                    connect(preview, &QAction::triggered, this, [this] { printPreview(true); });
                }
            }
        };
    for (cmcOutlineNode& top : menuOutline_.roots) {
        QMenu* menu = menuBar()->addMenu(qs(top.cell.text));
        const bool edit = top.cell.item == item::CL_Menu_Edit_Top;
        if (edit) {
            // Its entries are the sheet's (editMenuChanged); the item of the
            // menu itself fills an empty one with a placeholder when asked.
            editMenu_ = menu;
            menu->setObjectName(QStringLiteral("editMenu"));
            menu->menuAction()->setData(QVariant::fromValue(static_cast<void*>(&top.cell)));
            menuActions_.push_back(menu->menuAction());
            addUndoActions(menu);
            addFindActions(menu);
        }
        fill(menu, top.children);
        // The checks' findings, one a line, beside the view's settings.
        const bool view = std::any_of(top.children.begin(), top.children.end(), [](auto& n) {
            return n.cell.item == item::CL_Menu_View_ToolBar;
        });
        if (view) {
            menu->addSeparator();
            QAction* warnings = menu->addAction(tr("&Warnings..."));
            warnings->setObjectName(QStringLiteral("showWarnings"));
            connect(warnings, &QAction::triggered, this, [this] { showWarnings(); });
            QAction* messages = menu->addAction(tr("M&essages..."));
            messages->setObjectName(QStringLiteral("showMessages"));
            connect(messages, &QAction::triggered, this, [this] { showMessages(); });
            QAction* marks = menu->addAction(tr("&Mark changed cells"));
            marks->setObjectName(QStringLiteral("markChanges"));
            marks->setCheckable(true);
            marks->setChecked(app_.settings.markChanges);
            connect(marks, &QAction::toggled, this, [this](bool on) {
                app_.settings.markChanges = on;
                if (pane_) pane_->updateChangeMarks();
            });
        }
        connect(menu, &QMenu::aboutToShow, this, [this, menu, edit] {
            if (edit) refreshAction(menu->menuAction());
            for (QAction* a : menu->actions())
                refreshAction(a);
            if (edit) refreshEditEntries();
        });
    }
    if (portMenu_) connect(portMenu_, &QMenu::aboutToShow, this, &MainWindow::refreshPortEntries);
}

void MainWindow::refreshPortEntries() {
    for (QAction* a : std::as_const(portEntries_)) {
        portMenu_->removeAction(a);
        a->deleteLater();
    }
    portEntries_.clear();
    const auto add = [this](const QString& text) {
        auto* a = new QAction(text, portMenu_);
        portMenu_->insertAction(otherPort_, a);
        portEntries_.append(a);
        return a;
    };
    const std::vector<SerialDevice> devices =
        serialDevices ? serialDevices() : std::vector<SerialDevice>{};
    for (const SerialDevice& d : devices) {
        // Kept by its stable name: the cable is found again in another socket.
        const std::string keep = d.settingsPath();
        QString caption = qs(d.byId.empty() ? d.path : fileNameOf(d.byId));
        QAction* a = add(caption.replace('&', QStringLiteral("&&")));
        const QString names = qs(d.maker + " " + d.product).trimmed();
        a->setStatusTip(names.isEmpty() ? qs(d.path) : qs(d.path) + "  —  " + names);
        a->setCheckable(true);
        a->setChecked(app_.settings.port == keep || app_.settings.port == d.path);
        connect(a, &QAction::triggered, this, [this, keep] {
            app_.doc.ops.selectPortPath(keep);
            app_.shell.showStatus(tr("Port: %1").arg(qs(keep)).toStdString());
            refreshStates();
        });
    }
    if (devices.empty()) add(tr("No serial device found"))->setEnabled(false);
}

void MainWindow::addUndoActions(QMenu* edit) {
    undo_ = edit->addAction(tr("&Undo"));
    undo_->setShortcut(QKeySequence::Undo);
    redo_ = edit->addAction(tr("&Redo"));
    redo_->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    edit->addSeparator();
    connect(undo_, &QAction::triggered, this, &MainWindow::undo);
    connect(redo_, &QAction::triggered, this, &MainWindow::redo);
    refreshUndoActions();
}

void MainWindow::addFindActions(QMenu* edit) {
    QAction* find = edit->addAction(tr("&Find..."));
    find->setObjectName(QStringLiteral("find"));
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, this, [this] { find_->open(); });
    QAction* next = edit->addAction(tr("Find &next"));
    next->setObjectName(QStringLiteral("findNext"));
    next->setShortcut(QKeySequence(Qt::Key_F3));
    QAction* previous = edit->addAction(tr("Find &previous"));
    previous->setObjectName(QStringLiteral("findPrevious"));
    previous->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    for (auto [action, backwards] : {std::pair{next, false}, std::pair{previous, true}})
        connect(action, &QAction::triggered, this, [this, backwards] {
            // Nothing to look for yet: the bar asks for it.
            if (find_->edit()->text().trimmed().isEmpty()) return find_->open();
            find_->show();
            find_->findNext(backwards);
        });
    QAction* set = edit->addAction(tr("&Set selected..."));
    set->setObjectName(QStringLiteral("setSelected"));
    connect(set, &QAction::triggered, this, &MainWindow::setSelected);
    edit->addSeparator();
}

void MainWindow::setSelected() {
    SheetGridView* grid = pane_->grid();
    if (!grid) return;
    const std::vector<CellPos> cells = pane_->selectedCells();
    // Nothing to ask for: the document says no cell takes a value.
    if (cells.empty()) return void(pane_->setSelected({}));
    const CellPos at = grid->model().current();
    bool ok = false;
    const QString text = QInputDialog::getText(
        this, tr("Set selected"), tr("Value for %1:").arg(qs(selectionName(grid->model(), cells))),
        QLineEdit::Normal, pane_->textAt(at.col, at.row), &ok);
    if (ok) pane_->setSelected(text);
}

void MainWindow::refreshUndoActions() {
    if (undo_) undo_->setEnabled(app_.doc.canUndo());
    if (redo_) redo_->setEnabled(app_.doc.canRedo());
}

void MainWindow::undo() {
    if (!app_.doc.undo()) return;
    pane_->reload();
    refreshStates();
}

void MainWindow::redo() {
    if (!app_.doc.redo()) return;
    pane_->reload();
    refreshStates();
}

std::vector<cmcSheetDescriptor> MainWindow::sheetsToPrint(bool allSheets,
                                                          RecordSheets records) const {
    if (allSheets)
        return app_.tree ? qx::sheetsToPrint(*app_.tree, app_.doc.image().bytes(), records)
                         : std::vector<cmcSheetDescriptor>{};
    std::vector<cmcSheetDescriptor> sheets;
    if (pane_->isOpen()) sheets.push_back(pane_->descriptor());
    return sheets;
}

void MainWindow::print(bool allSheets) {
    if (!pane_->isOpen() || app_.printJob.active()) return;
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (pageSetup_) printer->setPageLayout(*pageSetup_);
    // Without a printer the dialog still makes a PDF file, named after the
    // image in the folder the files were last taken from.
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        const QString base = QFileInfo(qs(app_.doc.images.title())).completeBaseName();
        printer->setOutputFileName(
            QDir(qs(app_.settings.currentDirectory))
                .absoluteFilePath(base.isEmpty() ? "sheets.pdf" : base + ".pdf"));
    }
    QPrintDialog dialog(printer.get(), this);
    dialog.setObjectName(QStringLiteral("printDialog"));
    QCheckBox* everyRecord = nullptr;
    if (allSheets) {
        auto* options = new QWidget;
        options->setWindowTitle(tr("Sheets"));
        everyRecord = new QCheckBox(tr("Empty banks and repeater sites too"), options);
        everyRecord->setObjectName(QStringLiteral("everyRecordSheet"));
        (new QVBoxLayout(options))->addWidget(everyRecord);
        dialog.setOptionTabs({options});
    }
    if (dialog.exec() != QDialog::Accepted) return;
    pageSetup_ = printer->pageLayout();
    const RecordSheets records =
        everyRecord && everyRecord->isChecked() ? RecordSheets::All : RecordSheets::Filled;
    printWith(std::move(printer), allSheets, records);
}

bool MainWindow::printWith(std::unique_ptr<QPrinter> printer, bool allSheets,
                           RecordSheets records) {
    if (!pane_->isOpen() || app_.printJob.active() || !printer) return false;
    // A file that cannot be written is said before the pages are made, by
    // its name and the system's reason.
    if (printer->outputFormat() == QPrinter::PdfFormat) {
        const QString file = printer->outputFileName();
        if (const int error = probeFileWrite(QFile::encodeName(file).toStdString())) {
            app_.shell.messageBox(app_.texts.text("GI_Sys_AppTitle"),
                                  tr("The pages could not be printed to %1.\nReason: %2")
                                      .arg(file, QString::fromLocal8Bit(std::strerror(error)))
                                      .toStdString(),
                                  MsgIcon::Error, MsgButtons::Ok);
            return false;
        }
    }
    printer_ = std::move(printer);
    printer_->setCopyCount(1);
    sheetPrinter_ = std::make_unique<SheetPrinter>(app_.doc, *printer_,
                                                   [this] { return app_.printJob.cancelled(); });
    app_.printJob.start(*sheetPrinter_, sheetsToPrint(allSheets, records),
                        app_.doc.images.main().bytes(), false, records);
    // One sheet a tick, the window answering between them; the printer goes
    // once the job says its document has ended.
    auto* ticks = new QTimer(this);
    connect(ticks, &QTimer::timeout, this, [this, ticks] {
        if (app_.printJob.step()) return;
        ticks->deleteLater();
        printEnded();
        sheetPrinter_.reset();
        printer_.reset();
        refreshStates();
    });
    ticks->start(PrintJob::kTickMs);
    return true;
}

void MainWindow::printEnded() {
    const int pages = app_.printJob.pages();
    const bool toFile = printer_->outputFormat() == QPrinter::PdfFormat;
    const QString where =
        toFile ? printer_->outputFileName() : tr("the printer %1").arg(printer_->printerName());
    const QString counted = pages == 1 ? tr("1 page") : tr("%1 pages").arg(pages);
    if (sheetPrinter_->failed()) {
        const QString text = tr("The pages could not be printed to %1.").arg(where);
        app_.shell.showStatus(text.toStdString());
        app_.shell.messageBox(app_.texts.text("GI_Sys_AppTitle"), text.toStdString(),
                              MsgIcon::Error, MsgButtons::Ok);
        return;
    }
    QString text = toFile ? tr("%1 printed to %2").arg(counted, where)
                          : tr("%1 sent to %2").arg(counted, where);
    if (app_.printJob.cancelled()) text = tr("Printing stopped: ") + text;
    app_.shell.showStatus(text.toStdString());
}

PrintPreviewWindow* MainWindow::printPreview(bool allSheets) {
    if (!pane_->isOpen() || app_.printJob.active()) return nullptr;
    // The paper and resolution a print would start with: the pages are laid
    // out, turned and cut exactly as that print makes them.
    QPrinter paper(QPrinter::HighResolution);
    if (pageSetup_) paper.setPageLayout(*pageSetup_);
    auto pages = std::make_unique<PreviewPages>(paper.pageLayout(), paper.resolution());
    {
        SheetPrinter printer(app_.doc, *pages, [this] { return app_.printJob.cancelled(); });
        app_.printJob.start(printer, sheetsToPrint(allSheets), app_.doc.images.main().bytes(),
                            false);
        while (app_.printJob.step()) {
        }
    }
    if (preview_) preview_->close();
    preview_ = new PrintPreviewWindow(
        std::move(pages), [this, allSheets] { print(allSheets); }, this);
    preview_->setAttribute(Qt::WA_DeleteOnClose);
    preview_->setWindowModality(Qt::WindowModal);
    preview_->show();
    return preview_;
}

void MainWindow::buildToolBar() {
    toolBar_ = addToolBar(QString());
    toolBar_->setObjectName("main");
    toolBar_->setMovable(false);
    toolOutline_ = buildOutline("GI_ToolBar_Main", app_.texts, app_.doc.parser);
    for (cmcOutlineNode& n : toolOutline_.roots) {
        if (n.cell.text == "-" || n.cell.text == "/") {
            toolBar_->addSeparator();
            continue;
        }
        QAction* a = toolBar_->addAction(toolbarIcon(n.cell.imageIndex), qs(n.cell.text));
        a->setToolTip(qs(n.cell.text));
        a->setData(QVariant::fromValue(static_cast<void*>(&n.cell)));
        connect(a, &QAction::triggered, this, [this, a] { runItem(*cellOf(a)); });
        toolActions_.push_back(a);
    }
    toolBar_->setVisible(app_.doc.ops.toolBarVisible());
}

void MainWindow::runItem(const cmcCell& cell) {
    // A command moves on from whatever the line said; it tells its own.
    app_.shell.showStatus({});
    ItemAnswer answer;
    ItemEvent e = ItemEvent::key(ev::kEnter);
    e.grid = false;
    app_.doc.handler.event(CellRef::of(cell), e, answer);
    refreshStates();
    if (pane_->isOpen()) pane_->refresh();
}

void MainWindow::refreshAction(QAction* a) {
    const cmcCell* cell = cellOf(a);
    if (!cell) return;
    ItemAnswer answer;
    app_.doc.handler.query(CellRef::of(*cell), answer);
    a->setCheckable(answer.state & kStateChecked);
    a->setChecked(answer.state & kStateChecked);
    a->setVisible(!(answer.state & kStateHidden));
    a->setEnabled(!(answer.state & kStateDisabled));
    if (answer.state & kStateCaptionChanged) a->setText(qs(answer.text));
    if (cell->item == item::CL_Menu_File_Recent) {
        // The entry names the file; where it lies shows on pointing at it.
        const QString path = qs(app_.doc.ops.recentFile(cell->index));
        const QString name = QFileInfo(path).fileName();
        if (!path.isEmpty() && a->text().endsWith(path))
            a->setText(a->text().chopped(path.size()) + QString(name).replace('&', "&&"));
        a->setToolTip(path);
        a->setStatusTip(path);
    }
}

void MainWindow::refreshStates() {
    menuStatesChanged();
    toolStatesChanged();
    debug_->refreshMenu();
    setWindowTitle(qs(app_.doc.images.caption()));
}

bool MainWindow::syncTree(QTreeWidgetItem* parent, std::vector<ModelTreeNode>& nodes) {
    if (parent->childCount() != static_cast<int>(nodes.size())) return false;
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* item = parent->child(i);
        ModelTreeNode& n = nodes[static_cast<std::size_t>(i)];
        item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(&n)));
        refreshTreeItem(item);
        if (!syncTree(item, n.children)) return false;
    }
    return true;
}

void MainWindow::refreshTree() {
    showMakerPanel();
    if (warnings_ && warnings_->isVisible()) warnings_->refresh();
    if (compare_ && compare_->isVisible()) compare_->refresh();
    pane_->updateChangeMarks();
    if (!app_.tree) return;
    treeRefreshPending_ = false;  // the items follow the core's tree from here on
    rebuilding_ = true;
    // Captions, pictures and marks change far more often than the tree's
    // shape: the items follow in place, and the view keeps its state.
    if (tree_->topLevelItemCount() > 0 &&
        syncTree(tree_->invisibleRootItem(), app_.tree->roots())) {
        rebuilding_ = false;
        setWindowTitle(qs(app_.doc.images.caption()));
        return;
    }
    const QString current = tree_->currentItem() ? tree_->currentItem()->text(0) : QString();
    tree_->clear();
    QTreeWidgetItem* root = tree_->invisibleRootItem();
    addTreeNodes(root, app_.tree->roots());
    rebuilding_ = false;
    // The sheet open before, else the one asked for at start, else the first
    // node that opens one.
    QTreeWidgetItem* select = nullptr;
    if (current.isEmpty() && !startSheet_.empty()) {
        for (QTreeWidgetItemIterator it(tree_); *it && !select; ++it)
            if (nodeOf(*it) && nodeOf(*it)->sheet.key == startSheet_) select = *it;
    }
    for (QTreeWidgetItemIterator it(tree_); *it && !select; ++it) {
        const ModelTreeNode* n = nodeOf(*it);
        if (n && !n->sheet.key.empty() && (current.isEmpty() || (*it)->text(0) == current))
            select = *it;
    }
    if (!select && !current.isEmpty()) {
        for (QTreeWidgetItemIterator it(tree_); *it && !select; ++it)
            if (nodeOf(*it) && !nodeOf(*it)->sheet.key.empty()) select = *it;
    }
    if (select) tree_->setCurrentItem(select);
    setWindowTitle(qs(app_.doc.images.caption()));
    fitTreeToRoot();
}

void MainWindow::fitTreeToRoot() {
    QTreeWidgetItem* root = tree_->topLevelItem(0);
    if (!root) return;
    // The panes have their widths once the window shows.
    if (!splitter_->isVisible()) {
        fitTreePending_ = true;
        return;
    }
    fitTreePending_ = false;
    // Room for the branch mark, the picture, the caption and a scroll bar
    // the bank list may bring; never more than half the window.
    const int need = tree_->indentation() + kTreeIconSize + 12 +
                     tree_->fontMetrics().horizontalAdvance(root->text(0)) +
                     2 * tree_->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    QList<int> sizes = splitter_->sizes();
    if (sizes.size() < 2 || sizes[0] >= need) return;
    const int total = sizes[0] + sizes[1];
    const int width = std::min(need, std::max(sizes[0], total / 2));
    splitter_->setSizes({width, std::max(total - width, 1)});
}

void MainWindow::addTreeNodes(QTreeWidgetItem* parent, std::vector<ModelTreeNode>& nodes) {
    for (ModelTreeNode& n : nodes) {
        auto* item = new QTreeWidgetItem(parent);
        item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(&n)));
        refreshTreeItem(item);
        addTreeNodes(item, n.children);
        item->setExpanded(n.expanded);
    }
}

QIcon MainWindow::nodeIcon(int imageIndex, TreeMark mark) {
    // Marked pictures are painted once for each picture and mark.
    const int key = imageIndex * 4 + static_cast<int>(mark);
    auto it = nodeIcons_.find(key);
    if (it != nodeIcons_.end()) return it->second;
    QIcon icon = treeIcon(imageIndex);
    if (mark != TreeMark::None)
        icon = withMark(icon, mark == TreeMark::Error ? kTreeMarkError : kTreeMarkWarning,
                        kTreeIconSize);
    return nodeIcons_.emplace(key, icon).first->second;
}

void MainWindow::refreshTreeItem(QTreeWidgetItem* item) {
    const ModelTreeNode* n = nodeOf(item);
    if (!n) return;
    item->setText(0, qs(n->caption));
    item->setIcon(0, nodeIcon(n->imageIndex, n->mark));
}

void MainWindow::openSheet(const ModelTreeNode& node) {
    if (node.sheet.key.empty()) return;
    // The old sheet going may rebuild the tree `node` lives in.
    const QString caption = qs(node.caption);
    pane_->open(node.sheet);
    // Where the user is, in the line's own colours; no message to keep.
    showStatus(caption.toStdString());
}

bool MainWindow::selectSheet(std::string_view key) {
    // The items point into the core's tree: after a rebuild they are
    // followed up first, or they would be read after the nodes are gone.
    if (treeRefreshPending_) refreshTree();
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
        const ModelTreeNode* n = nodeOf(*it);
        if (n && n->sheet.key == key) {
            tree_->setCurrentItem(*it);
            return true;
        }
    }
    return false;
}

WarningsWindow* MainWindow::showWarnings() {
    if (!warnings_) {
        warnings_ = new WarningsWindow(app_.doc, this);
        connect(warnings_, &WarningsWindow::goTo, this, &MainWindow::goToFinding);
    } else {
        warnings_->refresh();
    }
    warnings_->show();
    warnings_->raise();
    warnings_->activateWindow();
    return warnings_;
}

MessagesWindow* MainWindow::showMessages() {
    if (!messages_) messages_ = new MessagesWindow(app_.shell.messages, this);
    messages_->show();
    messages_->raise();
    messages_->activateWindow();
    return messages_;
}

CompareWindow* MainWindow::compareWith(std::string path) {
    if (path.empty()) path = chooseOpenPath();
    if (path.empty()) return nullptr;
    Document& doc = app_.doc;
    std::unique_ptr<Document> other = doc.openBeside(path);
    if (!other) return nullptr;
    if (compare_) compare_->close();
    compare_ = new CompareWindow(doc, std::move(other), fileNameOf(path), this);
    compare_->setAttribute(Qt::WA_DeleteOnClose);
    connect(compare_, &CompareWindow::goTo, this, [this](const SettingDifference& d) {
        FindingLine line;
        line.sheet = d.sheet;
        // A record only the other image holds has no cell here: its sheet.
        const bool here = d.kind != SettingDifference::Kind::Added;
        line.col = here ? d.col : -1;
        line.row = here ? d.row : -1;
        goToFinding(line);
    });
    compare_->show();
    compare_->raise();
    compare_->activateWindow();
    return compare_;
}

FleetWindow* MainWindow::showFleetWrite() {
    if (!fleet_) {
        fleet_ = new FleetWindow(app_.doc, this);
        fleet_->setAttribute(Qt::WA_DeleteOnClose);
        fleet_->serialDevices = serialDevices;
        fleet_->refreshPorts();
    } else {
        // The open image may have changed since.
        fleet_->recheck();
    }
    fleet_->show();
    fleet_->raise();
    fleet_->activateWindow();
    return fleet_;
}

void MainWindow::goToFinding(const FindingLine& line) {
    goToCell(line.sheet, line.col, line.row, true);
}

void MainWindow::goToCell(const std::string& asked, int col, int row, bool focus) {
    // A copy: opening the sheet runs the checks, and the list the name came
    // from is made anew.
    const std::string sheet = asked;
    if (treeRefreshPending_) refreshTree();
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
        const ModelTreeNode* n = nodeOf(*it);
        if (!n || n->sheet.text.empty() || !equalsIgnoringCase(n->sheet.text, sheet)) continue;
        tree_->scrollToItem(*it);
        tree_->setCurrentItem(*it);
        // The sheet may open once the tree has followed the core's.
        QTimer::singleShot(5, this, [this, sheet, col, row, focus] {
            SheetGridView* grid = pane_->grid();
            if (!grid || col < 0 || !equalsIgnoringCase(pane_->descriptor().text, sheet)) return;
            grid->setPosition({CellPos{col, row}, -1, -1});
            grid->ensureVisible(CellPos{col, row}, false, false);
            if (focus) grid->setFocus();
        });
        return;
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tree_->viewport() && event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const ModelTreeNode* node = nodeOf(tree_->itemAt(help->pos()));
        const QString text = node && node->mark != TreeMark::None
                                 ? qs(whyMarked(checkReport(app_.doc), *node))
                                 : QString();
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, tree_->viewport());
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::showHelp(int context) {
    const QString page = qs(dataFilePath("help/index.html"));
    const auto tell = [this](const QString& text) {
        app_.shell.messageBox(app_.texts.text("GI_Sys_AppTitle"), text.toStdString(),
                              MsgIcon::Information, MsgButtons::Ok);
    };
    if (!QFileInfo::exists(page)) {
        tell(tr("The help pages are not installed: %1 is missing.").arg(page));
        return;
    }
    QUrl url = QUrl::fromLocalFile(page);
    if (context > 0) url.setFragment(QString("ctx-%1").arg(context));
    // F1 that does nothing at all leaves the user wondering: the page is
    // named, to be opened by hand.
    if (!openUrl(url))
        tell(tr("No web browser was found to show the help.\nThe help page is %1")
                 .arg(QDir::toNativeSeparators(page)));
}

QString MainWindow::modelName() const {
    // The name the model menu and the tree give the variant, not its code.
    std::string name;
    if (app_.texts.tryText("GI_AppInd_Model", numberOf(app_.kind()), name)) return qs(name);
    return QString::fromLatin1(kindShortName(app_.kind()));
}

void MainWindow::choosePort() {
    const QString label = tr("Virtual radio — no hardware (%1)").arg(modelName());
    PortDialog dialog(qs(app_.settings.port), label, this);
    if (dialog.exec() != QDialog::Accepted) return;
    if (dialog.virtualChosen()) {
        useVirtualRadio();
        return;
    }
    const QString path = dialog.chosenPath();
    if (path.isEmpty()) return;
    app_.doc.ops.selectPortPath(path.toStdString());
    app_.shell.showStatus(tr("Port: %1").arg(path).toStdString());
}

bool MainWindow::useVirtualRadio() {
    cmcEeprom memory;
    if (sim::loadFactoryMemory(app_.kind(), memory) != 0) return false;
    virtualRadio_ = std::make_unique<sim::VirtualRadio>(memory);
    std::string error;
    if (!virtualRadio_->start(&error)) {
        app_.shell.messageBox(
            app_.texts.text("GI_Sys_AppTitle"),
            tr("The virtual radio could not start: %1").arg(qs(error)).toStdString(),
            MsgIcon::Error, MsgButtons::Ok);
        virtualRadio_.reset();
        return false;
    }
    // Not kept in the settings: the device is gone when the program ends.
    app_.clone.setPort(virtualRadio_->devicePath());
    app_.shell.showStatus(tr("Port: virtual radio (%1)").arg(modelName()).toStdString());
    return true;
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (fitTreePending_) QTimer::singleShot(0, this, &MainWindow::fitTreeToRoot);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Radios half written when the program ends would be lost: the fleet
    // window stops them first.
    if (fleet_ && fleet_->running() && !fleet_->close()) {
        event->ignore();
        return;
    }
    if (!app_.doc.ops.askUnsavedChanges(false)) {
        event->ignore();
        return;
    }
    const QRect g = normalGeometry();
    app_.settings.window = {g.left(), g.top(), g.width(), g.height()};
    app_.settings.splitter = splitter_->sizes().value(0, 200);
    event->accept();
}

void MainWindow::showCloneInformation() {
    // One window: a second identity read refreshes the one already open.
    if (!cloneInfo_) {
        auto* window = new QDialog(this);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(qs(app_.texts.text("GI_Sys_AppTitle")));
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* pane = new SheetPane(app_.doc, window);
        pane->setObjectName(QStringLiteral("cloneInformation"));
        layout->addWidget(pane);
        pane->open(parseSheetDescriptor("GI_Sheet_CloneInfo"));
        window->resize(720, 280);
        cloneInfo_ = window;
    } else if (auto* pane = cloneInfo_->findChild<SheetPane*>()) {
        pane->refresh();
    }
    // What the open image holds otherwise than the last read of this radio:
    // what writing it would change there.
    auto* note = cloneInfo_->findChild<QLabel*>(QStringLiteral("cloneInformationChanges"));
    if (!note) {
        note = new QLabel(cloneInfo_);
        note->setObjectName(QStringLiteral("cloneInformationChanges"));
        note->setWordWrap(true);
        note->setContentsMargins(8, 4, 8, 8);
        cloneInfo_->layout()->addWidget(note);
    }
    const std::string kept = app_.cloneCommands.keptReadOfRadio();
    const int changes = kept.empty() ? -1 : settingsChangedFrom(kept, app_.doc);
    note->setVisible(changes >= 0);
    note->setText(qs("The read of this radio kept in " + fileNameOf(kept) +
                     (changes == 0 ? " holds the settings of the open image."
                                   : " differs from the open image in " + std::to_string(changes) +
                                         (changes == 1 ? " setting." : " settings."))));
    cloneInfo_->show();
    cloneInfo_->raise();
    cloneInfo_->activateWindow();
}

void MainWindow::showMakerPanel() {
    if (!app_.makerMode() || makerPanel_) return;
    // White on dark red, at the right of the status bar, for as long as the
    // maker's sheets are open: nobody should forget they are.
    makerPanel_ = new QLabel(qs(app_.texts.text("GI_StatusPanel_Maker")), this);
    makerPanel_->setObjectName(QStringLiteral("makerPanel"));
    makerPanel_->setAlignment(Qt::AlignCenter);
    makerPanel_->setAutoFillBackground(true);
    QPalette palette = makerPanel_->palette();
    palette.setColor(QPalette::Window, QColor(128, 0, 0));
    palette.setColor(QPalette::WindowText, Qt::white);
    makerPanel_->setPalette(palette);
    makerPanel_->setMinimumWidth(
        makerPanel_->fontMetrics().horizontalAdvance(makerPanel_->text() + QStringLiteral("XX")));
    statusBar()->addPermanentWidget(makerPanel_);
    refreshStates();  // the Debug menu is offered from now on
}

void MainWindow::editMenuChanged(const EditMenu& menu) {
    // Dropped later: the menu may change under one of its own entries' clicks.
    for (QAction* a : std::as_const(editEntries_)) {
        editMenu_->removeAction(a);
        if (QMenu* sub = a->menu()) sub->deleteLater();
        a->deleteLater();
    }
    editEntries_.clear();
    editItemActions_.clear();
    if (menu.entries().empty()) return;
    const qsizetype before = editMenu_->actions().size();
    if (before > 0) editMenu_->addSeparator();
    addEditEntries(*editMenu_, menu.entries());
    editEntries_ = editMenu_->actions().mid(before);
    refreshEditEntries();
}

void MainWindow::addEditEntries(QMenu& menu, const std::vector<cmcOutlineNode>& nodes) {
    for (const cmcOutlineNode& node : nodes) {
        if (node.cell.text == "-") {
            menu.addSeparator();
            continue;
        }
        if (!node.children.empty()) {
            addEditEntries(*menu.addMenu(qs(node.cell.text)), node.children);
            continue;
        }
        QAction* a = menu.addAction(qs(node.cell.text));
        a->setData(QVariant::fromValue(static_cast<void*>(const_cast<cmcCell*>(&node.cell))));
        const int item = node.cell.item;
        connect(a, &QAction::triggered, this, [this, item] { runEditEntry(item); });
        editItemActions_.append(a);
    }
}

void MainWindow::refreshEditEntries() {
    // As the popup menu of the cell shows them: the states are the items'
    // for the cell the menu was filled for. The key is named, not bound:
    // the sheet takes it itself.
    ItemAnswer answer;
    for (QAction* a : std::as_const(editItemActions_)) {
        const cmcCell* cell = cellOf(a);
        app_.editMenu.query(*cell, answer);
        QString caption = qs(answer.text);
        if (!cell->argument.empty()) caption += '\t' + qs(cell->argument);
        a->setText(caption);
        a->setCheckable(answer.state & kStateChecked);
        a->setChecked(answer.state & kStateChecked);
        a->setVisible(!(answer.state & kStateHidden));
        a->setEnabled(!(answer.state & kStateDisabled));
    }
}

void MainWindow::runEditEntry(int item) {
    // The sheet that filled the menu runs the command at its current cell,
    // as its own popup menu does.
    const int owner = app_.editMenu.owner();
    for (SheetGridView* grid : findChildren<SheetGridView*>()) {
        if (owner == 0 || grid->model().id() != owner) continue;
        grid->runCommand(item);
        break;
    }
    refreshStates();
}

// A channel sheet in view narrows a plan to its bank; elsewhere every bank
// goes out, and rows come in to the bank their Bank column names.
void MainWindow::importChannelPlan(const QString& chosen) {
    const QString path =
        !chosen.isEmpty() ? chosen
                          : QFileDialog::getOpenFileName(
                                this, tr("Import channel plan"), qs(app_.settings.currentDirectory),
                                tr("Channel plans (*.csv);;All files (*)"));
    if (path.isEmpty()) return;
    const int bank = pane_->isOpen() ? pane_->bank() : -1;
    if (app_.doc.importChannelPlanFile(path.toStdString(), {.bank = bank})) {
        pane_->reload();
        refreshStates();
    }
}

void MainWindow::exportChannelPlan(const QString& chosen) {
    int bank = pane_->isOpen() ? pane_->bank() : -1;
    QString path = chosen;
    if (path.isEmpty()) {
        const QTreeWidgetItem* node = tree_->currentItem();
        bank = app_.doc.planExportBanks(bank, node ? node->text(0).toStdString() : std::string());
        if (bank == Document::kNoExport) return;
        QFileDialog dialog(this, tr("Export channel plan"), qs(app_.settings.currentDirectory),
                           tr("Channel plans (*.csv);;All files (*)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("csv"));
        // Named after the image, as Save As names it.
        dialog.selectFile(QFileInfo(qs(app_.doc.images.title())).completeBaseName() + ".csv");
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
        path = dialog.selectedFiles().front();
    }
    if (app_.doc.exportChannelPlanFile(path.toStdString(), bank))
        app_.shell.showStatus(tr("Channel plan written to %1").arg(path).toStdString());
}

}  // namespace qx::ui
