#pragma once

#include <QIcon>
#include <QObject>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "sheets/ModelTree.h"

class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

namespace qx {
class indMain;
class ShellStatus;
}  // namespace qx

namespace qx::ui {

class SheetPane;

// The controller's model tree in the window's tree view: one item a node,
// with its caption, picture and marks; the current item's sheet in the
// pane. The items point into the core's tree, which is built anew whenever
// the variant or maker mode changes: until they follow it they are not read.
class TreeMirror final : public QObject {
    Q_OBJECT
public:
    // The tree view sits in `splitter` beside `pane`; opening a sheet names
    // its node on `line`.
    TreeMirror(indMain& app, QTreeWidget& view, QSplitter& splitter, SheetPane& pane,
               ShellStatus& line);

    // The items follow the core's tree: in place when only captions,
    // pictures and marks changed, else built anew with the sheet open
    // before selected again.
    void refreshTree();
    // The core's tree changed: the view follows once the input being
    // carried out is done.
    void treeChanged();
    // A rebuilt controller tree the view has yet to follow.
    bool treeRefreshPending() const { return treeRefreshPending_; }
    void setStartSheet(std::string key) { startSheet_ = std::move(key); }

    // Opens the sheet of a node, or of a descriptor's layout key.
    void openSheet(const ModelTreeNode& node);
    bool selectSheet(std::string_view key);
    // Opens the sheet of a tree node's descriptor with the cursor on the cell
    // at (col, row) (col -1: the sheet alone); `focus` gives the sheet the
    // keyboard.
    void goToCell(const std::string& sheet, int col, int row, bool focus);
    // The panes have their widths once the window shows.
    void windowShown();

Q_SIGNALS:
    // A refresh begins: the checks may have run again.
    void refreshing();
    // The items follow the core's tree.
    void refreshed();

protected:
    // A marked tree node tells what its marks mean.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A full tree's root names the model: the pane is widened to show it.
    void fitTreeToRoot();
    void addTreeNodes(QTreeWidgetItem* parent, std::vector<ModelTreeNode>& nodes);
    void refreshTreeItem(QTreeWidgetItem* item);
    // Points the items at a rebuilt tree of the same shape; false when the
    // shape differs.
    bool syncTree(QTreeWidgetItem* parent, std::vector<ModelTreeNode>& nodes);
    QIcon nodeIcon(int imageIndex, TreeMark mark);

    indMain& app_;
    QTreeWidget* tree_;
    QSplitter* splitter_;
    SheetPane* pane_;
    ShellStatus& line_;
    bool rebuilding_ = false;
    bool treeRefreshPending_ = false;
    bool fitTreePending_ = false;
    std::string startSheet_;
    std::map<int, QIcon> nodeIcons_;
};

}  // namespace qx::ui
