/*
 * Builds the main window's menu bar and toolbar from two outlines taken from the overlay, ties
 * each action to the outline cell it stands for, and routes clicks and state queries through the
 * document's cell handler. An action's data holds a raw pointer to its Cell inside menuOutline_ or
 * toolOutline_, which the builder keeps for its lifetime; cellOf reads it back and gives null for
 * the desktop's own actions, which carry none. runItem sends Enter to the item and then refreshes
 * all states; refreshAction asks one item's state and shows it, running for each menu just before
 * it opens and for every item action on refreshMenuStates or refreshToolStates.
 */
#include "ui/MenuBuilder.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <algorithm>
#include <functional>

#include "app/Main.h"
#include "items/ItemEvent.h"
#include "overlay/Names.h"
#include "ui/DebugWindows.h"
#include "ui/EditActions.h"
#include "ui/Icons.h"
#include "ui/MainWindow.h"
#include "ui/PlanDialogs.h"
#include "ui/PortMenu.h"
#include "ui/PrintDialogs.h"
#include "ui/QtText.h"
#include "ui/SheetPane.h"
#include "ui/SideWindows.h"

namespace qx::ui {

// QVariant holds the pointer as void*, so const is cast away only to store it; cellOf hands it
// back as const.
void standFor(QAction& action, const Cell& cell) {
    action.setData(QVariant::fromValue(static_cast<void*>(const_cast<Cell*>(&cell))));
}

// An action with no data gives a null pointer here, which is how refreshAction tells the desktop's
// own actions apart.
const Cell* cellOf(const QAction* action) {
    return static_cast<const Cell*>(action->data().value<void*>());
}

void showState(QAction& action, const ItemAnswer& answer) {
    // Only checked items become checkable, so a plain command never shows an empty tick box.
    action.setCheckable(answer.state & kStateChecked);
    action.setChecked(answer.state & kStateChecked);
    action.setVisible(!(answer.state & kStateHidden));
    action.setEnabled(!(answer.state & kStateDisabled));
}

MenuBuilder::MenuBuilder(MainWindow& main) : QObject(&main), main_(main) {
    buildMenus();
    buildToolBar();
}

// Walks the outline recursively: "-" becomes a separator, a node with children a submenu, and any
// other node an action.
void MenuBuilder::fill(QMenu* menu, std::vector<OutlineNode>& nodes) {
    for (OutlineNode& n : nodes) {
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
            // No action is added; the menu is only remembered, and buildMenus later hands it to
            // PortMenu::follow.
            portMenu_ = menu;
            continue;
        }
        // Each item action gets the cell's text, its argument as a shortcut when there is one, a
        // trigger that runs the item and a place in menuActions_ for later refreshes.
        QAction* a = menu->addAction(qs(n.cell.text));
        standFor(*a, n.cell);
        if (n.cell.item == item::CL_Menu_Port_Usb) otherPort_ = a;
        // Recent-file entries carry their full path as a tooltip, and QMenu shows action tooltips
        // only when told to.
        if (n.cell.item == item::CL_Menu_File_Recent) menu->setToolTipsVisible(true);
        if (!n.cell.argument.empty()) a->setShortcut(QKeySequence(qs(n.cell.argument)));
        // The lambda captures the action, not the cell, and reads the cell back from it at click
        // time.
        connect(a, &QAction::triggered, this, [this, a] { runItem(*cellOf(a)); });
        menuActions_.push_back(a);
        addDesktopEntries(menu, n.cell.item);
    }
}

void MenuBuilder::addDesktopEntries(QMenu* menu, int item) {
    // Channel plans go in and out beside Save As.
    if (item == item::CL_Menu_File_SaveAs) {
        menu->addSeparator();
        QAction* in = menu->addAction(tr("Import channel plan (CSV)..."));
        in->setObjectName(QStringLiteral("importPlan"));
        connect(in, &QAction::triggered, this, [this] { importChannelPlan(main_); });
        QAction* out = menu->addAction(tr("Export channel plan (CSV)..."));
        out->setObjectName(QStringLiteral("exportPlan"));
        connect(out, &QAction::triggered, this, [this] { exportChannelPlan(main_); });
        menu->addSeparator();
        QAction* compare = menu->addAction(tr("Compare with..."));
        compare->setObjectName(QStringLiteral("compareWith"));
        connect(compare, &QAction::triggered, this, [this] { main_.sideWindows()->compareWith(); });
        menu->addSeparator();
    }
    // Fleet write, bench mode and the radio archive follow the outline's Write entry.
    if (item == item::CL_Menu_Clone_Write) {
        QAction* fleet = menu->addAction(tr("Fleet write..."));
        fleet->setObjectName(QStringLiteral("fleetWrite"));
        connect(fleet, &QAction::triggered, this,
                [this] { main_.sideWindows()->showFleetWrite(); });
        QAction* bench = menu->addAction(tr("Bench mode..."));
        bench->setObjectName(QStringLiteral("benchMode"));
        connect(bench, &QAction::triggered, this, [this] { main_.sideWindows()->showBench(); });
        QAction* archive = menu->addAction(tr("Radio &archive..."));
        archive->setObjectName(QStringLiteral("radioArchive"));
        connect(archive, &QAction::triggered, this, [this] { main_.sideWindows()->showArchive(); });
    }
    if (item == item::CL_Menu_Debug_Compare) main_.debugWindows()->addReferenceEntry(*menu);
    // This desktop adds a preview of what "Print all" prints.
    if (item == item::CL_Menu_File_Print_All) {
        QAction* preview = menu->addAction(tr("Print preview..."));
        connect(preview, &QAction::triggered, this,
                [this] { main_.printing()->printPreview(true); });
    }
}

// Only the menu that holds the ToolBar toggle gets these entries; buildMenus decides which one
// that is.
void MenuBuilder::addViewEntries(QMenu* menu) {
    // The checks' findings, one a line, beside the view's settings.
    menu->addSeparator();
    QAction* warnings = menu->addAction(tr("&Warnings..."));
    warnings->setObjectName(QStringLiteral("showWarnings"));
    connect(warnings, &QAction::triggered, this, [this] { main_.sideWindows()->showWarnings(); });
    QAction* messages = menu->addAction(tr("M&essages..."));
    messages->setObjectName(QStringLiteral("showMessages"));
    connect(messages, &QAction::triggered, this, [this] { main_.sideWindows()->showMessages(); });
    QAction* marks = menu->addAction(tr("&Mark changed cells"));
    marks->setObjectName(QStringLiteral("markChanges"));
    marks->setCheckable(true);
    marks->setChecked(main_.app().settings.markChanges);
    // The toggle writes straight into the settings and redraws the marks; it stands for no item,
    // so refreshAction leaves its check alone.
    connect(marks, &QAction::toggled, this, [this](bool on) {
        main_.app().settings.markChanges = on;
        if (SheetPane* pane = main_.sheetPane()) pane->updateChangeMarks();
    });
}

// Each top-level outline node becomes one menu of the bar.
void MenuBuilder::buildMenus() {
    indMain& app = main_.app();
    menuOutline_ = buildOutline("GI_Menu_Main", app.texts, app.doc.parser());
    for (OutlineNode& top : menuOutline_.roots) {
        QMenu* menu = main_.menuBar()->addMenu(qs(top.cell.text));
        const bool edit = top.cell.item == item::CL_Menu_Edit_Top;
        if (edit) {
            // Its entries are the sheet's (editMenuChanged); the item of the
            // menu itself fills an empty one with a placeholder when asked.
            editMenu_ = menu;
            menu->setObjectName(QStringLiteral("editMenu"));
            standFor(*menu->menuAction(), top.cell);
            menuActions_.push_back(menu->menuAction());
            // The sheet's edit actions go in before the outline's own Edit entries.
            main_.editActions()->addTo(*menu);
        }
        fill(menu, top.children);
        // The View menu is recognised by holding the ToolBar entry, not by its title.
        const bool view = std::any_of(top.children.begin(), top.children.end(), [](auto& n) {
            return n.cell.item == item::CL_Menu_View_ToolBar;
        });
        if (view) addViewEntries(menu);
        // States are asked fresh just before a menu opens; for the Edit menu its own action is
        // asked first and the sheet's entries are refreshed after the outline's.
        connect(menu, &QMenu::aboutToShow, this, [this, menu, edit] {
            if (edit) refreshAction(menu->menuAction());
            for (QAction* a : menu->actions())
                refreshAction(a);
            if (edit) main_.editActions()->refreshEntries();
        });
    }
    // Port devices are wired only when the outline had a Com entry; otherPort_ may still be null
    // if it had no USB entry.
    if (portMenu_) main_.ports()->follow(*portMenu_, otherPort_);
}

void MenuBuilder::buildToolBar() {
    indMain& app = main_.app();
    toolBar_ = main_.addToolBar(QString());
    toolBar_->setObjectName("main");
    toolBar_->setMovable(false);
    toolOutline_ = buildOutline("GI_ToolBar_Main", app.texts, app.doc.parser());
    for (OutlineNode& n : toolOutline_.roots) {
        // On the toolbar "/" as well as "-" makes a separator.
        if (n.cell.text == "-" || n.cell.text == "/") {
            toolBar_->addSeparator();
            continue;
        }
        // The cell's imageIndex picks the picture; an index outside the toolbar set gives a null
        // icon.
        QAction* a = toolBar_->addAction(toolbarIcon(n.cell.imageIndex), qs(n.cell.text));
        a->setToolTip(qs(n.cell.text));
        standFor(*a, n.cell);
        connect(a, &QAction::triggered, this, [this, a] { runItem(*cellOf(a)); });
        toolActions_.push_back(a);
    }
    // The toolbar starts as the commands last left it; later changes arrive through
    // MainWindow::toolBarChanged.
    toolBar_->setVisible(app.doc.commands().toolBarVisible());
}

void MenuBuilder::refreshMenuStates() {
    for (QAction* a : menuActions_)
        refreshAction(a);
}

void MenuBuilder::refreshToolStates() {
    for (QAction* a : toolActions_)
        refreshAction(a);
}

void MenuBuilder::runItem(const Cell& cell) {
    indMain& app = main_.app();
    // A command moves on from whatever the line said; it tells its own.
    app.shell.showStatus({});
    ItemAnswer answer;
    // A click reaches the item as the Enter key, with the event's grid flag cleared.
    ItemEvent e = ItemEvent::key(ev::kEnter);
    e.grid = false;
    app.doc.cells().event(CellRef::of(cell), e, answer);
    // An item may change other items' states or the open sheet, so every state is refreshed and an
    // open sheet redrawn.
    main_.refreshStates();
    if (SheetPane* pane = main_.sheetPane(); pane->isOpen()) pane->refresh();
}

void MenuBuilder::refreshAction(QAction* a) {
    const Cell* cell = cellOf(a);
    // Desktop actions carry no cell and keep whatever state they set themselves.
    if (!cell) return;
    indMain& app = main_.app();
    ItemAnswer answer;
    app.doc.cells().query(CellRef::of(*cell), answer);
    showState(*a, answer);
    // The text is replaced only when the answer flags the caption as changed.
    if (answer.state & kStateCaptionChanged) a->setText(qs(answer.text));
    if (cell->item == item::CL_Menu_File_Recent) {
        // The entry names the file; where it lies shows on pointing at it.
        const QString path = qs(app.doc.commands().recentFile(cell->index));
        const QString name = QFileInfo(path).fileName();
        // When the text ends in the whole path, say "1 /home/u/a&b.qx", the path is cut off and
        // the file name put back as "a&&b.qx", so the menu shows the ampersand instead of reading
        // it as a shortcut marker.
        if (!path.isEmpty() && a->text().endsWith(path))
            a->setText(a->text().chopped(path.size()) + QString(name).replace('&', "&&"));
        a->setToolTip(path);
        a->setStatusTip(path);
    }
}

}  // namespace qx::ui
