#pragma once

#include <QList>
#include <QObject>
#include <vector>

#include "overlay/Outline.h"

class QAction;
class QMenu;

namespace qx {
class EditMenu;
}  // namespace qx

namespace qx::ui {

class MainWindow;

// The Edit menu: Undo and Redo, Find and Set selected, which this desktop
// adds, and below them the entries of the sheet with the focus, run by that
// sheet at its current cell as its own popup menu runs them.
class EditActions final : public QObject {
    Q_OBJECT
public:
    explicit EditActions(MainWindow& main);

    // The desktop's entries at the top of `edit`, which the sheet fills.
    void addTo(QMenu& edit);
    // The sheet's entries in place of those before; none clears them.
    void fill(const EditMenu& menu);
    // The states and captions of the sheet's entries, and Undo's and Redo's.
    void refreshEntries();
    void refreshUndoActions();

    // Edit > Undo and Redo; the open sheet is laid out again from the image.
    void undo();
    void redo();
    QAction* undoAction() const { return undo_; }
    QAction* redoAction() const { return redo_; }
    // Edit > Set selected...: asks for a text (the current cell's to begin
    // with), then types it into every highlighted cell of the open sheet.
    void setSelected();

private:
    void addUndoActions(QMenu& edit);
    void addFindActions(QMenu& edit);
    void addEntries(QMenu& menu, const std::vector<OutlineNode>& nodes);
    void runEntry(int item);

    MainWindow& main_;
    QMenu* edit_ = nullptr;
    QAction* undo_ = nullptr;
    QAction* redo_ = nullptr;
    QList<QAction*> entries_;      // what the sheet put into the Edit menu
    QList<QAction*> itemActions_;  // those of its entries, submenus' too, that are items
};

}  // namespace qx::ui
