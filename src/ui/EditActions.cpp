/*
 * Builds the Edit menu in two layers. addTo adds the fixed Undo, Redo, Find and Set selected
 * actions once; below them, after a separator, fill places the entries the focused sheet supplies.
 * Sheet entries are built recursively from outline nodes. Their captions and states come from
 * querying the application's edit menu, and a click goes to the grid whose model id equals that
 * edit menu's owner. After undo, redo or an entry runs, the main window refreshes its states.
 */
#include "ui/EditActions.h"

#include <QAction>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <utility>

#include "app/Main.h"
#include "items/ItemEvent.h"
#include "sheets/SetCells.h"
#include "ui/FindBar.h"
#include "ui/MainWindow.h"
#include "ui/MenuBuilder.h"
#include "ui/QtText.h"
#include "ui/SheetGridView.h"
#include "ui/SheetPane.h"

namespace qx::ui {

EditActions::EditActions(MainWindow& main) : QObject(&main), main_(main) {}

void EditActions::addTo(QMenu& edit) {
    // fill appends to edit_, so addTo must run before the first fill.
    edit_ = &edit;
    addUndoActions(edit);
    addFindActions(edit);
}

void EditActions::addUndoActions(QMenu& edit) {
    undo_ = edit.addAction(tr("&Undo"));
    undo_->setShortcut(QKeySequence::Undo);
    redo_ = edit.addAction(tr("&Redo"));
    // Redo answers both Ctrl+Shift+Z and Ctrl+Y.
    redo_->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    edit.addSeparator();
    connect(undo_, &QAction::triggered, this, &EditActions::undo);
    connect(redo_, &QAction::triggered, this, &EditActions::redo);
    // The enabled states are set at once, so a fresh menu does not offer Undo with an empty
    // history.
    refreshUndoActions();
}

void EditActions::addFindActions(QMenu& edit) {
    QAction* find = edit.addAction(tr("&Find..."));
    find->setObjectName(QStringLiteral("find"));
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, this, [this] { main_.findBar()->open(); });
    QAction* next = edit.addAction(tr("Find &next"));
    next->setObjectName(QStringLiteral("findNext"));
    next->setShortcut(QKeySequence(Qt::Key_F3));
    QAction* previous = edit.addAction(tr("Find &previous"));
    previous->setObjectName(QStringLiteral("findPrevious"));
    previous->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    // Each direction gets one lambda that captures only its flag: next searches forward, previous
    // backward.
    for (auto [action, backwards] : {std::pair{next, false}, std::pair{previous, true}})
        connect(action, &QAction::triggered, this, [this, backwards] {
            FindBar* find = main_.findBar();
            // Nothing to look for yet: the bar asks for it.
            if (find->edit()->text().trimmed().isEmpty()) return find->open();
            // show, unlike open, leaves the field unfocused and its text unselected while
            // stepping.
            find->show();
            find->findNext(backwards);
        });
    QAction* set = edit.addAction(tr("&Set selected..."));
    set->setObjectName(QStringLiteral("setSelected"));
    connect(set, &QAction::triggered, this, &EditActions::setSelected);
    edit.addSeparator();
}

void EditActions::setSelected() {
    SheetPane* pane = main_.sheetPane();
    SheetGridView* grid = pane->grid();
    // Without a grid in the open pane there is nothing to set.
    if (!grid) return;
    const std::vector<CellPos> cells = pane->selectedCells();
    // Nothing to ask for: the document says no cell takes a value.
    if (cells.empty()) return void(pane->setSelected({}));
    // The dialog starts with the text of the current cell.
    const CellPos at = grid->model().current();
    bool ok = false;
    const QString text =
        QInputDialog::getText(&main_, tr("Set selected"),
                              tr("Value for %1:").arg(qs(selectionName(grid->model(), cells))),
                              QLineEdit::Normal, pane->textAt(at.col, at.row), &ok);
    // Cancel leaves every cell as it was, while an accepted empty text is still passed on.
    if (ok) pane->setSelected(text);
}

void EditActions::refreshUndoActions() {
    Document& doc = main_.app().doc;
    if (undo_) undo_->setEnabled(doc.canUndo());
    if (redo_) redo_->setEnabled(doc.canRedo());
}

void EditActions::undo() {
    // undo returns false when nothing was undone, and then the sheet and states are left alone.
    if (!main_.app().doc.undo()) return;
    main_.sheetPane()->reload();
    main_.refreshStates();
}

void EditActions::redo() {
    if (!main_.app().doc.redo()) return;
    main_.sheetPane()->reload();
    main_.refreshStates();
}

// Only the actions this class added last time are removed, so the fixed entries above stay.
void EditActions::fill(const EditMenu& menu) {
    // Dropped later: the menu may change under one of its own entries' clicks.
    for (QAction* a : std::as_const(entries_)) {
        edit_->removeAction(a);
        if (QMenu* sub = a->menu()) sub->deleteLater();
        a->deleteLater();
    }
    entries_.clear();
    itemActions_.clear();
    if (menu.entries().empty()) return;
    // Counting the actions first lets mid(before) pick out exactly the separator and the new
    // entries for the next removal. After addTo there are 8 actions (Undo, Redo, separator, Find,
    // Find next, Find previous, Set selected, separator), so before is 8 and everything from index
    // 8 on belongs to the sheet.
    const qsizetype before = edit_->actions().size();
    if (before > 0) edit_->addSeparator();
    addEntries(*edit_, menu.entries());
    entries_ = edit_->actions().mid(before);
    refreshEntries();
}

void EditActions::addEntries(QMenu& menu, const std::vector<OutlineNode>& nodes) {
    for (const OutlineNode& node : nodes) {
        // In the outline, a caption made of a single dash is a separator.
        if (node.cell.text == "-") {
            menu.addSeparator();
            continue;
        }
        // A node with children becomes a submenu. Its leaves still go into itemActions_, so that
        // list holds more than entries_, which has only the top level.
        if (!node.children.empty()) {
            addEntries(*menu.addMenu(qs(node.cell.text)), node.children);
            continue;
        }
        QAction* a = menu.addAction(qs(node.cell.text));
        standFor(*a, node.cell);
        const int item = node.cell.item;
        // The item number is captured, not the node, so the lambda does not depend on the outline
        // passed in.
        connect(a, &QAction::triggered, this, [this, item] { runEntry(item); });
        itemActions_.append(a);
    }
}

void EditActions::refreshEntries() {
    // As the popup menu of the cell shows them: the states are the items'
    // for the cell the menu was filled for. The key is named, not bound:
    // the sheet takes it itself.
    ItemAnswer answer;
    for (QAction* a : std::as_const(itemActions_)) {
        const Cell* cell = cellOf(a);
        main_.app().editMenu.query(*cell, answer);
        QString caption = qs(answer.text);
        // A tab makes Qt draw the argument in the shortcut column on the right.
        if (!cell->argument.empty()) caption += '\t' + qs(cell->argument);
        a->setText(caption);
        showState(*a, answer);
    }
}

void EditActions::runEntry(int item) {
    // The sheet that filled the menu runs the command at its current cell,
    // as its own popup menu does.
    const int owner = main_.app().editMenu.owner();
    for (SheetGridView* grid : main_.findChildren<SheetGridView*>()) {
        // An owner of 0 matches no grid, so nothing runs, but the states are still refreshed.
        if (owner == 0 || grid->model().id() != owner) continue;
        grid->runCommand(item);
        // Only the first grid whose id matches runs the command.
        break;
    }
    main_.refreshStates();
}

}  // namespace qx::ui
