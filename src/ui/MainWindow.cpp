/*
 * Builds the main window from its helper parts, lays out the model tree and the sheet pane in a
 * splitter, and answers the shell's status, clipboard and frame calls by handing each to the part
 * that owns it. The constructor creates the parts, then the splitter, tree and pane, then the
 * TreeMirror that links them, and only then attaches the window and its parts to app_.shell.
 * Signals from the mirror, pane, find bar and debug windows come back here and mostly end in
 * refreshStates, which refreshes menus, toolbar, Debug menu and caption together. closeEvent
 * decides whether the program may close and writes the geometry and splitter width into the
 * settings.
 */
#include "ui/MainWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <algorithm>

#include "app/Main.h"
#include "ui/DebugWindows.h"
#include "ui/Dialogs.h"
#include "ui/EditActions.h"
#include "ui/FindBar.h"
#include "ui/Icons.h"
#include "ui/MenuBuilder.h"
#include "ui/PortMenu.h"
#include "ui/PrintDialogs.h"
#include "ui/QtText.h"
#include "ui/SheetGridView.h"
#include "ui/SheetPane.h"
#include "ui/SideWindows.h"
#include "ui/TreeMirror.h"

namespace qx::ui {

MainWindow::MainWindow(indMain& app, QWidget* parent) : QMainWindow(parent), app_(app) {
    setWindowIcon(appIcon());
    debug_ = new DebugWindows(app_, *this);
    edit_ = new EditActions(*this);
    ports_ = new PortMenu(*this);
    side_ = new SideWindows(*this);
    printing_ = new PrintDialogs(*this);
    dialogs_ = new Dialogs(*this);
    // MenuBuilder must come after EditActions, PortMenu and DebugWindows: its constructor builds
    // the menus, which call editActions(), ports() and debugWindows() on this window.
    menus_ = new MenuBuilder(*this);

    splitter_ = new QSplitter(Qt::Horizontal, this);
    tree_ = new QTreeWidget(splitter_);
    pane_ = new SheetPane(app_.doc, splitter_);
    splitter_->addWidget(tree_);
    splitter_->addWidget(pane_);
    splitter_->setStretchFactor(1, 1);
    splitter_->setChildrenCollapsible(false);
    tree_->setMinimumWidth(8);
    setCentralWidget(splitter_);
    // The tree gets its saved width, but never less than the 8-pixel minimum set above; 600 is
    // only the pane's starting share, and stretch factor 1 gives it any space beyond that.
    splitter_->setSizes({std::max(app_.settings.splitter, 8), 600});
    // The mirror takes references to the tree, the splitter and the pane, so it can only be built
    // once all three exist.
    mirror_ = new TreeMirror(app_, *tree_, *splitter_, *pane_, *this);

    status_ = new QLabel(this);
    statusBar()->addWidget(status_, 1);

    find_ = new FindBar(app_, this);
    addToolBar(Qt::BottomToolBarArea, find_);
    find_->hide();
    // The find bar asks here where a search starts: the open sheet's name and its current cell, or
    // an empty place when no grid is open.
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
        mirror_->goToCell(sheet.toStdString(), col, row, false);
        if (typing) find_->edit()->setFocus();
    });
    connect(find_, &FindBar::closed, this, [this] {
        if (pane_->grid()) pane_->grid()->setFocus();
    });

    connect(mirror_, &TreeMirror::refreshing, this, &MainWindow::followTree);
    connect(mirror_, &TreeMirror::refreshed, this, &MainWindow::showCaption);
    connect(pane_, &SheetPane::edited, this, [this] { refreshStates(); });
    connect(debug_, &DebugWindows::edited, this, [this] {
        pane_->refresh();
        refreshStates();
    });
    // Ctrl+plus and Ctrl+minus in a sheet: the View menu's font sizes a step
    // up or down, within what the settings allow.
    connect(pane_, &SheetPane::fontSizeStepRequested, this, [this](int step) {
        // fontSizeIndex is read as a percent: at 100, one step up gives 110; at 30, one step down
        // gives 20, which the clamp raises to 25.
        const int percent = std::clamp(app_.doc.commands().fontSizeIndex() + 10 * step, 25, 1000);
        app_.doc.commands().applyFontSize(percent);
    });

    // The shell gets the dialogs, the side windows, the printing part and this window three times,
    // once for each shell interface it implements.
    app_.shell.attach({dialogs_, side_, printing_, this, this, this});
    // The Edit menu is filled with what app_.editMenu holds now instead of waiting for the first
    // editMenuChanged call.
    editMenuChanged(app_.editMenu);

    // Where it was last time, pulled back onto the screen.
    const QRect area = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    // The saved rectangle is moved onto the screen's available area, or onto 1024x768 at the
    // origin when there is no screen; width and height are then held to the 400x200 minimum.
    const WindowRect r = Settings::pullOntoWorkArea(
        app_.settings.window, {area.left(), area.top(), area.width(), area.height()});
    setMinimumSize(400, 200);
    setGeometry(r.left, r.top, std::max(r.width, 400), std::max(r.height, 200));
}

// Detaching happens only when this window is still the frame the shell shows, so a frame attached
// since then keeps its place.
MainWindow::~MainWindow() {
    // The sheets about to go tell of it: nobody is here to show it any more.
    if (app_.shell.frame.isShownBy(this)) app_.shell.attach({});
}

void MainWindow::showStatus(std::string_view text, StatusColours colours) {
    status_->setText(qs(text));
    // The status bar's own colours unless the text asks for others.
    QPalette palette = statusBar()->palette();
    // kSystem in either colour keeps the status bar's own palette entry for it.
    if (colours.text != StatusColours::kSystem)
        palette.setColor(QPalette::WindowText, QColor::fromRgb(QRgb(colours.text)));
    if (colours.background != StatusColours::kSystem)
        palette.setColor(QPalette::Window, QColor::fromRgb(QRgb(colours.background)));
    // The label paints a background only when one was asked for; otherwise the bar shows through
    // it.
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
    mirror_->treeChanged();
}

void MainWindow::menuStatesChanged() {
    menus_->refreshMenuStates();
    edit_->refreshEntries();
    edit_->refreshUndoActions();
}

void MainWindow::toolStatesChanged() {
    menus_->refreshToolStates();
}

void MainWindow::editMenuChanged(const EditMenu& menu) {
    edit_->fill(menu);
}

void MainWindow::fontSizeChanged(int percent) {
    pane_->setFontScale(percent);
}

void MainWindow::toolBarChanged(bool visible) {
    menus_->toolBar()->setVisible(visible);
}

void MainWindow::refreshTree() {
    mirror_->refreshTree();
}

// One call refreshes menus, toolbar, the Debug menu and the caption; pane edits, debug edits and
// every menu or toolbar command end here.
void MainWindow::refreshStates() {
    menuStatesChanged();
    toolStatesChanged();
    debug_->refreshMenu();
    showCaption();
}

bool MainWindow::selectSheet(std::string_view key) {
    return mirror_->selectSheet(key);
}

void MainWindow::setStartSheet(std::string key) {
    mirror_->setStartSheet(std::move(key));
}

// Runs on the mirror's refreshing signal, so the maker panel, the side windows' checks and the
// change marks keep up with each tree refresh.
void MainWindow::followTree() {
    showMakerPanel();
    side_->followChecks();
    pane_->updateChangeMarks();
}

void MainWindow::showCaption() {
    setWindowTitle(qs(app_.doc.caption()));
}

void MainWindow::showMakerPanel() {
    // The panel is built only once: later calls return while makerPanel_ is set, and outside maker
    // mode nothing is added at all.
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
    // The minimum width is the text plus two "X" widths, leaving a margin so the centred text is
    // not clipped.
    makerPanel_->setMinimumWidth(
        makerPanel_->fontMetrics().horizontalAdvance(makerPanel_->text() + QStringLiteral("XX")));
    statusBar()->addPermanentWidget(makerPanel_);
    refreshStates();  // the Debug menu is offered from now on
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The mirror is told only after the base class has done its own showing.
    mirror_->windowShown();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closing is refused while a running fleet write will not stop, and then while unsaved changes
    // are not settled; settings are written only when both pass.
    if (!side_->stopFleetWrite()) {
        event->ignore();
        return;
    }
    if (!app_.doc.commands().askUnsavedChanges(false)) {
        event->ignore();
        return;
    }
    // normalGeometry is the rectangle outside maximising, so a window closed maximised comes back
    // at its former size.
    const QRect g = normalGeometry();
    app_.settings.window = {g.left(), g.top(), g.width(), g.height()};
    // The tree's width, or 200 when the splitter reports no first size.
    app_.settings.splitter = splitter_->sizes().value(0, 200);
    event->accept();
}

}  // namespace qx::ui
