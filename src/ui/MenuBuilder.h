#pragma once

#include <QObject>
#include <vector>

#include "overlay/Outline.h"

class QAction;
class QMenu;
class QToolBar;

namespace qx {
struct ItemAnswer;
}  // namespace qx

namespace qx::ui {

class MainWindow;

// The menus and the toolbar of the main window, built from the overlay. Each
// entry and button stands for an item: its state comes from the item
// handler's query, a click goes to it as Enter. This desktop adds its own
// entries where they belong (channel plans and the comparison beside Save
// As, the fleet write, the bench, the print preview, the warnings and messages windows).
class MenuBuilder final : public QObject {
    Q_OBJECT
public:
    // Builds the menu bar and the toolbar of `main`.
    explicit MenuBuilder(MainWindow& main);

    // The items' states may have changed: the menus, or the toolbar, ask again.
    void refreshMenuStates();
    void refreshToolStates();
    QToolBar* toolBar() const { return toolBar_; }
    // The Edit menu, filled by the sheet with the focus.
    QMenu* editMenu() const { return editMenu_; }

private:
    void buildMenus();
    void fill(QMenu* menu, std::vector<OutlineNode>& nodes);
    void addDesktopEntries(QMenu* menu, int item);
    void addViewEntries(QMenu* menu);
    void buildToolBar();
    void runItem(const Cell& cell);
    void refreshAction(QAction* action);

    MainWindow& main_;
    Outline menuOutline_;
    Outline toolOutline_;
    // The actions that stand for items: of the menus, of the toolbar.
    std::vector<QAction*> menuActions_;
    std::vector<QAction*> toolActions_;
    QToolBar* toolBar_ = nullptr;
    QMenu* editMenu_ = nullptr;
    // Where the Port menu's devices go, found while the menus are built.
    QMenu* portMenu_ = nullptr;
    QAction* otherPort_ = nullptr;
};

// An action that stands for the item of `cell`, which outlives it.
void standFor(QAction& action, const Cell& cell);
// The cell an action stands for; null for the desktop's own actions.
const Cell* cellOf(const QAction* action);
// The item's state as the action shows it: checked, hidden, disabled.
void showState(QAction& action, const ItemAnswer& answer);

}  // namespace qx::ui
