#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "items/ItemEvent.h"
#include "overlay/Outline.h"

class QAction;
class QKeyEvent;
class QMenu;
class QPoint;

namespace qx::ui {

class SheetGridView;

// The current cell's command (context) menu: its entries come from the
// cell's popup section, each shown as the item answers for the cell when the
// menu opens. The same entries go into the main window's Edit menu, and the
// keys they name run them from the grid.
class CommandMenu : public QObject {
    Q_OBJECT
public:
    explicit CommandMenu(SheetGridView& grid);

    void show(QPoint globalPos);
    QMenu* menu() const { return popup_; }
    // The entries appended to `menu`; the actions added are returned so the
    // menu can drop them.
    QList<QAction*> addEditEntries(QMenu& menu);
    // Runs the command `item` as its entry would; false when the menu has no
    // such entry or greys it out.
    bool run(int item);
    // A key that an entry names (Ins, Del, Ctrl+Up, ...) runs that command;
    // false when no entry names it.
    bool runKey(const QKeyEvent& event);
    // The sheet was built anew: menus are built again for its cells.
    void forget();

private:
    // The open cell's menu, built once per section.
    const Outline* outline();
    const OutlineNode* find(const std::function<bool(const Cell&)>& matches);
    bool runOffered(const Cell& entry);
    void addEntries(QMenu& menu, const std::vector<OutlineNode>& nodes);

    SheetGridView& grid_;
    QPointer<QMenu> popup_;
    std::map<std::string, Outline, std::less<>> outlines_;  // by popup section key
    ItemAnswer answer_;
};

}  // namespace qx::ui
