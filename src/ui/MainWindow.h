#pragma once

#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "overlay/Outline.h"
#include "sheets/ModelTree.h"

namespace qx {
class indMain;
namespace sim {
class VirtualRadio;
}
}  // namespace qx

class QPrinter;

namespace qx::ui {

class DebugWindows;
class SheetPane;
class SheetPrinter;

// The program's one window: menu, toolbar, model tree, sheet pane and status
// bar, all built from the overlay. Every menu entry, button and tree node is
// an item: states come from the item handler's query, clicks go to it as
// Enter. The window holds no radio logic.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(indMain& app, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Mirrors the controller's tree (after a rebuild or new marks).
    void refreshTree();
    // Menu and toolbar states and the caption, from the item handler.
    void refreshStates();
    // Opens the sheet of a node, or of a descriptor's layout key.
    void openSheet(const ModelTreeNode& node);
    bool selectSheet(std::string_view key);
    // The sheet the first tree shows in place of the first node's, so a
    // start that names one lays out only that sheet.
    void setStartSheet(std::string key) { startSheet_ = std::move(key); }
    // A rebuilt controller tree the view has yet to follow.
    bool treeRefreshPending() const { return treeRefreshPending_; }
    // The help pages in the user's browser, at a topic's anchor (0: the
    // contents); the address is kept for tests.
    void showHelp(int context);
    // How an address reaches the browser; tests keep it to themselves.
    std::function<bool(const QUrl&)> openUrl;
    // The About box; the maker's word typed into it opens maker mode.
    void about();
    // The port dialog: a device, a typed path, or the virtual radio.
    void choosePort();
    // Serves the virtual radio (a new radio of the current variant) and
    // makes it the port; false when the system has no pseudo-terminal.
    bool useVirtualRadio();
    // File > Import / Export channel plan; an empty path asks for one.
    void importChannelPlan(const QString& path = {});
    void exportChannelPlan(const QString& path = {});
    // The clone information window: what the radio said of itself in its
    // last identity, in a sheet of its own beside the main window.
    void showCloneInformation();
    QDialog* cloneInformationWindow() const { return cloneInfo_; }
    // The maker-mode panel of the status bar; null outside maker mode.
    QLabel* makerPanel() const { return makerPanel_; }

    // File > Print current / Print all: the printer dialog, then one sheet
    // per tick into the chosen printer. The preview lays the same pages out
    // on screen.
    void print(bool allSheets);
    void printPreview(bool allSheets);
    // The sheets a print job prints: the open one, or every node's in tree order.
    std::vector<cmcSheetDescriptor> sheetsToPrint(bool allSheets) const;

    // Edit > Undo and Redo; the open sheet is laid out again from the image.
    void undo();
    void redo();
    QAction* undoAction() const { return undo_; }
    QAction* redoAction() const { return redo_; }

    // The maker's debug windows, asked for from the Debug menu.
    DebugWindows* debugWindows() const { return debug_; }

    QTreeWidget* tree() const { return tree_; }
    SheetPane* sheetPane() const { return pane_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void buildToolBar();
    void wireOperations();
    void showMakerPanel();
    void refreshEditMenu(QMenu& menu);
    void runItem(const cmcCell& cell);
    void refreshAction(QAction* action);
    void addTreeNodes(QTreeWidgetItem* parent, std::vector<ModelTreeNode>& nodes);
    void refreshTreeItem(QTreeWidgetItem* item);
    // Points the items at a rebuilt tree of the same shape; false when the
    // shape differs.
    bool syncTree(QTreeWidgetItem* parent, std::vector<ModelTreeNode>& nodes);
    QIcon nodeIcon(int imageIndex, TreeMark mark);
    void addUndoActions(QMenu* edit);
    QString modelName() const;
    void refreshUndoActions();

    indMain& app_;
    cmcOutline menuOutline_;
    cmcOutline toolOutline_;
    std::vector<QAction*> itemActions_;  // every action that stands for an item
    QToolBar* toolBar_ = nullptr;
    QAction* undo_ = nullptr;
    QAction* redo_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    SheetPane* pane_ = nullptr;
    QPointer<QDialog> cloneInfo_;
    QLabel* makerPanel_ = nullptr;
    DebugWindows* debug_ = nullptr;
    QList<QAction*> editEntries_;  // what the open sheet put into the Edit menu
    QLabel* status_ = nullptr;
    bool rebuilding_ = false;
    bool treeRefreshPending_ = false;
    std::string startSheet_;
    std::unique_ptr<sim::VirtualRadio> virtualRadio_;
    std::map<int, QIcon> nodeIcons_;
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<SheetPrinter> sheetPrinter_;
};

}  // namespace qx::ui
