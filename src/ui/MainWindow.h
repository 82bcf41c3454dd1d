#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QSplitter>
#include <QTreeWidget>
#include <string>

#include "app/Shell.h"

namespace qx {
class indMain;
}  // namespace qx

namespace qx::ui {

class DebugWindows;
class Dialogs;
class EditActions;
class FindBar;
class MenuBuilder;
class PortMenu;
class PrintDialogs;
class SheetPane;
class SideWindows;
class TreeMirror;

// The program's one window: menu, toolbar, model tree, sheet pane and status
// bar, all built from the overlay. Every menu entry, button and tree node is
// an item: states come from the item handler's query, clicks go to it as
// Enter. The window holds no radio logic: its parts show what the core asks
// through the controller's shell, to which it attaches them. The window
// itself lays them out, keeps the status line and the title and decides
// whether the program may close.
class MainWindow final : public QMainWindow,
                         public ShellStatus,
                         public ShellClipboard,
                         public ShellFrame {
    Q_OBJECT
public:
    explicit MainWindow(indMain& app, QWidget* parent = nullptr);
    ~MainWindow() override;

    void showStatus(std::string_view text, StatusColours colours = {}) override;
    void copyToClipboard(std::string_view text) override;
    void showTitle(std::string_view caption) override;
    void treeChanged() override;
    void menuStatesChanged() override;
    void toolStatesChanged() override;
    void editMenuChanged(const EditMenu& menu) override;
    void fontSizeChanged(int percent) override;
    void toolBarChanged(bool visible) override;

    // Mirrors the controller's tree (after a rebuild or new marks).
    void refreshTree();
    // Menu and toolbar states and the caption, from the item handler.
    void refreshStates();
    // Opens the sheet of a tree node's layout key; false when no node has it.
    bool selectSheet(std::string_view key);
    // The sheet the first tree shows in place of the first node's, so a
    // start that names one lays out only that sheet.
    void setStartSheet(std::string key);

    indMain& app() const { return app_; }
    QTreeWidget* tree() const { return tree_; }
    SheetPane* sheetPane() const { return pane_; }
    // Edit > Find (Ctrl+F), Find next (F3) and Find previous (Shift+F3).
    FindBar* findBar() const { return find_; }
    // The maker's debug windows, asked for from the Debug menu.
    DebugWindows* debugWindows() const { return debug_; }
    // The maker-mode panel of the status bar; null outside maker mode.
    QLabel* makerPanel() const { return makerPanel_; }

    // The window's parts.
    MenuBuilder* menus() const { return menus_; }
    EditActions* editActions() const { return edit_; }
    PortMenu* ports() const { return ports_; }
    TreeMirror* treeMirror() const { return mirror_; }
    SideWindows* sideWindows() const { return side_; }
    PrintDialogs* printing() const { return printing_; }
    Dialogs* dialogs() const { return dialogs_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // What shows the checks and the image besides the tree follows it.
    void followTree();
    void showMakerPanel();
    void showCaption();

    indMain& app_;
    MenuBuilder* menus_ = nullptr;
    EditActions* edit_ = nullptr;
    PortMenu* ports_ = nullptr;
    TreeMirror* mirror_ = nullptr;
    SideWindows* side_ = nullptr;
    PrintDialogs* printing_ = nullptr;
    Dialogs* dialogs_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    SheetPane* pane_ = nullptr;
    FindBar* find_ = nullptr;
    DebugWindows* debug_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* makerPanel_ = nullptr;
};

}  // namespace qx::ui
