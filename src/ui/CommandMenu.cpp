/*
 * Builds and runs the command menu of a grid's current cell from outlines built once per popup
 * section key and cached in outlines_ until forget clears them. show, addEditEntries, run and
 * runKey all go through outline(), which reads the popup key from the grid's model. Each entry's
 * caption and state come from queryPopupEntry at the moment it is shown or run. A chosen entry
 * applies the model's popupCommand for its item to the grid. run and runKey refuse when the model
 * has no cursor, and runOffered skips entries the model reports disabled or hidden.
 */
#include "ui/CommandMenu.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>

#include "ui/SheetGridView.h"

namespace qx::ui {

CommandMenu::CommandMenu(SheetGridView& grid) : QObject(&grid), grid_(grid) {}

void CommandMenu::forget() {
    outlines_.clear();
}

void CommandMenu::show(QPoint globalPos) {
    // One menu is open at a time; popup_ becomes null once WA_DeleteOnClose deletes a closed menu.
    if (popup_) popup_->close();
    const Outline* entries = outline();
    if (!entries) return;
    auto* menu = new QMenu(&grid_);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    addEntries(*menu, entries->roots);
    popup_ = menu;
    menu->popup(globalPos);
}

// An empty key means the cell has no menu and gives null. Otherwise the outline is built on first
// request; inserting into the std::map moves no element, so returned pointers stay valid until
// forget.
const Outline* CommandMenu::outline() {
    const std::string& key = grid_.model().popupKey();
    if (key.empty()) return nullptr;
    auto it = outlines_.find(key);
    if (it == outlines_.end())
        it = outlines_.emplace(key, buildOutline(key, grid_.texts(), grid_.parser())).first;
    return &it->second;
}

// A depth-first search that visits each node before its children, so the first match in menu order
// wins. std::function lets the lambda call itself.
const OutlineNode* CommandMenu::find(const std::function<bool(const Cell&)>& matches) {
    const Outline* entries = outline();
    if (!entries) return nullptr;
    std::function<const OutlineNode*(const std::vector<OutlineNode>&)> search =
        [&](const std::vector<OutlineNode>& nodes) -> const OutlineNode* {
        for (const OutlineNode& node : nodes) {
            if (matches(node.cell)) return &node;
            if (const OutlineNode* inner = search(node.children)) return inner;
        }
        return nullptr;
    };
    return search(entries->roots);
}

bool CommandMenu::runOffered(const Cell& entry) {
    // A command the menu would grey out is not run any other way either.
    grid_.model().queryPopupEntry(entry, answer_);
    // answer_ is shared and overwritten by each query, so it is read straight after the call.
    if (answer_.state & (kStateDisabled | kStateHidden)) return false;
    grid_.apply(grid_.model().popupCommand(entry.item));
    return true;
}

bool CommandMenu::run(int item) {
    if (!grid_.model().hasCursor()) return false;
    const OutlineNode* node = find([item](const Cell& c) { return c.item == item; });
    return node && runOffered(node->cell);
}

// Returns true once an entry names the key, even when runOffered refuses, so a greyed-out
// command's key is used up and not passed on.
bool CommandMenu::runKey(const QKeyEvent& event) {
    // Enter keeps its own way into the cell; the menu only names it.
    const int k = event.key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter || !grid_.model().hasCursor()) return false;
    const QKeySequence pressed(event.keyCombination());
    const OutlineNode* node = find([&pressed](const Cell& c) {
        return !c.argument.empty() && QKeySequence(QString::fromStdString(c.argument)) == pressed;
    });
    if (!node) return false;
    runOffered(node->cell);
    return true;
}

QList<QAction*> CommandMenu::addEditEntries(QMenu& menu) {
    // Only actions added here are returned: a menu that had 4 actions and gains 3 returns mid(4),
    // the last 3.
    const qsizetype before = menu.actions().size();
    if (const Outline* entries = outline()) addEntries(menu, entries->roots);
    return menu.actions().mid(before);
}

void CommandMenu::addEntries(QMenu& menu, const std::vector<OutlineNode>& nodes) {
    for (const OutlineNode& node : nodes) {
        // Only "-" makes a separator here.
        if (node.cell.text == "-") {
            menu.addSeparator();
            continue;
        }
        grid_.model().queryPopupEntry(node.cell, answer_);
        QString caption = QString::fromStdString(answer_.text);
        if (!node.children.empty()) {
            QMenu* sub = menu.addMenu(caption);
            addEntries(*sub, node.children);
            continue;
        }
        // Text after a tab shows as the key in QMenu without binding it; runKey does the key
        // handling.
        if (!node.cell.argument.empty())
            caption += '\t' + QString::fromStdString(node.cell.argument);
        QAction* action = menu.addAction(caption);
        action->setCheckable(answer_.state & kStateChecked);
        action->setChecked(answer_.state & kStateChecked);
        action->setVisible(!(answer_.state & kStateHidden));
        action->setEnabled(!(answer_.state & kStateDisabled));
        const int item = node.cell.item;
        SheetGridView* grid = &grid_;
        // Only the item is captured, not the node, so forget can free the outline while the menu
        // is open. The grid is the context object, so the connection ends with the grid.
        connect(action, &QAction::triggered, grid,
                [grid, item] { grid->apply(grid->model().popupCommand(item)); });
    }
}

}  // namespace qx::ui
