#pragma once

#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPageLayout>
#include <QPointer>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/PrintJob.h"
#include "app/Shell.h"
#include "comm/SerialDevices.h"
#include "overlay/Outline.h"
#include "sheets/ModelTree.h"

namespace qx {
class indMain;
struct FindingLine;
namespace sim {
class VirtualRadio;
}
}  // namespace qx

class QPrinter;

namespace qx::ui {

class CharacterEditorWindow;
class DebugWindows;
class SheetPane;
class SheetPrinter;
class WarningsWindow;
class CompareWindow;
class FleetWindow;
class FindBar;
class MessagesWindow;
class PrintPreviewWindow;

// The program's one window: menu, toolbar, model tree, sheet pane and status
// bar, all built from the overlay. Every menu entry, button and tree node is
// an item: states come from the item handler's query, clicks go to it as
// Enter. The window holds no radio logic: it is the desktop of the
// controller's shell, which it attaches itself to, and shows what the core
// asks it to.
class MainWindow final : public QMainWindow,
                         public ShellDialogs,
                         public ShellWindows,
                         public ShellPrinting,
                         public ShellStatus,
                         public ShellClipboard,
                         public ShellFrame {
    Q_OBJECT
public:
    explicit MainWindow(indMain& app, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The desktop.
    std::string chooseOpenPath() override;
    std::string chooseSavePath() override;
    // The port dialog: a device, a typed path, or the virtual radio.
    void choosePort() override;
    void showSheet(std::string_view layoutKey) override;
    // The help pages in the user's browser, at a topic's anchor (0: the
    // contents); the address is kept for tests. Without a browser to take
    // it, a message says where the page is.
    void showHelp(int context) override;
    void showRepeaterGroup(int group) override;
    void showCharacterEditor(const CharacterPatternRequest& request) override;
    // The clone information window: what the radio said of itself in its
    // last identity, in a sheet of its own beside the main window.
    void showCloneInformation() override;
    void showComparison(const std::string& path) override { compareWith(path); }
    // The About box; the maker's word typed into it opens maker mode.
    void showAbout() override;
    void sheetClosed(int sheet) override;
    void closeMainWindow() override { close(); }
    bool canPrintSheet() override;
    void printSheets(bool allSheets) override { print(allSheets); }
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
    // The Edit menu, filled by the sheet with the focus.
    QMenu* editMenu() const { return editMenu_; }
    QMenu* portMenu() const { return portMenu_; }
    // Opens the sheet of a node, or of a descriptor's layout key.
    void openSheet(const ModelTreeNode& node);
    bool selectSheet(std::string_view key);
    // The sheet the first tree shows in place of the first node's, so a
    // start that names one lays out only that sheet.
    void setStartSheet(std::string key) { startSheet_ = std::move(key); }
    // A rebuilt controller tree the view has yet to follow.
    bool treeRefreshPending() const { return treeRefreshPending_; }
    // How an address reaches the browser; tests keep it to themselves.
    std::function<bool(const QUrl&)> openUrl;
    // The serial devices the Port menu offers, as the port dialog lists them;
    // tests give their own.
    std::function<std::vector<SerialDevice>()> serialDevices;
    // Serves the virtual radio (a new radio of the current variant) and
    // makes it the port; false when the system has no pseudo-terminal.
    bool useVirtualRadio();
    // File > Import / Export channel plan; an empty path asks for one, and
    // an export from a bank's sheet first whether that bank alone or every
    // bank goes out. A path given takes the bank in view.
    void importChannelPlan(const QString& path = {});
    void exportChannelPlan(const QString& path = {});
    QDialog* cloneInformationWindow() const { return cloneInfo_; }
    // The maker-mode panel of the status bar; null outside maker mode.
    QLabel* makerPanel() const { return makerPanel_; }

    // File > Print current / Print all: the printer dialog, then one sheet
    // per tick into the chosen printer. Without a printer installed the
    // dialog makes a PDF file. Print all takes the banks and repeater sites
    // that hold records, or with the dialog's option all of them.
    void print(bool allSheets);
    // The print after the dialog: one sheet per tick into `printer`; when it
    // ends, the status line says how many pages went where (a failure says
    // so in a box). False when no print could start.
    bool printWith(std::unique_ptr<QPrinter> printer, bool allSheets,
                   RecordSheets records = RecordSheets::Filled);
    // File > Print preview: the pages of Print all laid out as the print lays
    // them out, on the paper of the last print, in a window of their own.
    PrintPreviewWindow* printPreview(bool allSheets);
    // The sheets a print job prints: the open one, or every node's in tree
    // order but the banks without channels unless `records` is All.
    std::vector<cmcSheetDescriptor> sheetsToPrint(
        bool allSheets, RecordSheets records = RecordSheets::Filled) const;

    // Edit > Undo and Redo; the open sheet is laid out again from the image.
    void undo();
    void redo();
    QAction* undoAction() const { return undo_; }
    QAction* redoAction() const { return redo_; }

    // The maker's debug windows, asked for from the Debug menu.
    DebugWindows* debugWindows() const { return debug_; }

    QTreeWidget* tree() const { return tree_; }
    SheetPane* sheetPane() const { return pane_; }

    // View > Warnings: the checks' findings in a window of their own, which
    // follows every new run while it is open.
    WarningsWindow* showWarnings();
    // View > Messages: every text of the status line since the start.
    MessagesWindow* showMessages();
    // Opens the sheet a finding is on and puts the cursor on its cell.
    void goToFinding(const FindingLine& line);
    // Opens the sheet of a tree node's descriptor with the cursor on the cell
    // at (col, row) (col -1: the sheet alone); `focus` gives the sheet the
    // keyboard.
    void goToCell(const std::string& sheet, int col, int row, bool focus);
    // Edit > Find (Ctrl+F), Find next (F3) and Find previous (Shift+F3).
    FindBar* findBar() const { return find_; }
    // Edit > Set selected...: asks for a text (the current cell's to begin
    // with), then types it into every highlighted cell of the open sheet.
    void setSelected();
    // File > Compare with...: the image at `path` (asked for when empty)
    // compared with the one being edited, in a window of its own; none when
    // the file was not chosen or could not be opened (its message told).
    CompareWindow* compareWith(std::string path = {});
    // Clone > Fleet write...: the open image or a file written into many
    // radios at once, in a window of its own; the one already open is raised.
    FleetWindow* showFleetWrite();

protected:
    void closeEvent(QCloseEvent* event) override;
    // A marked tree node tells what its marks mean.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildMenus();
    // What became of the print that just ended, told to the user.
    void printEnded();
    void buildToolBar();
    void showMakerPanel();
    void addEditEntries(QMenu& menu, const std::vector<cmcOutlineNode>& nodes);
    void refreshEditEntries();
    void runEditEntry(int item);
    void runItem(const cmcCell& cell);
    void refreshAction(QAction* action);
    // The Port menu's entries of the devices there are now, before "Other
    // port...", in place of numbered ports that may not exist.
    void refreshPortEntries();
    // A full tree's root names the model: the pane is widened to show it.
    void fitTreeToRoot();
    void addTreeNodes(QTreeWidgetItem* parent, std::vector<ModelTreeNode>& nodes);
    void refreshTreeItem(QTreeWidgetItem* item);
    // Points the items at a rebuilt tree of the same shape; false when the
    // shape differs.
    bool syncTree(QTreeWidgetItem* parent, std::vector<ModelTreeNode>& nodes);
    QIcon nodeIcon(int imageIndex, TreeMark mark);
    void addUndoActions(QMenu* edit);
    void addFindActions(QMenu* edit);
    QString modelName() const;
    void refreshUndoActions();

    indMain& app_;
    cmcOutline menuOutline_;
    cmcOutline toolOutline_;
    // The actions that stand for items: of the menus, of the toolbar.
    std::vector<QAction*> menuActions_;
    std::vector<QAction*> toolActions_;
    QToolBar* toolBar_ = nullptr;
    QMenu* editMenu_ = nullptr;
    QMenu* portMenu_ = nullptr;
    QAction* otherPort_ = nullptr;
    QList<QAction*> portEntries_;
    QAction* undo_ = nullptr;
    QAction* redo_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    SheetPane* pane_ = nullptr;
    QPointer<QDialog> cloneInfo_;
    QLabel* makerPanel_ = nullptr;
    QList<QAction*> editEntries_;      // what the sheet put into the Edit menu
    QList<QAction*> editItemActions_;  // those of its entries, submenus' too, that are items
    QPointer<CharacterEditorWindow> patternEditor_;
    QPointer<WarningsWindow> warnings_;
    QPointer<CompareWindow> compare_;
    QPointer<FleetWindow> fleet_;
    FindBar* find_ = nullptr;
    QPointer<MessagesWindow> messages_;
    QPointer<PrintPreviewWindow> preview_;
    // The paper of the last print: the next print and the preview start from it.
    std::optional<QPageLayout> pageSetup_;
    int patternSheet_ = 0;  // the sheet the pattern editor was opened from
    DebugWindows* debug_ = nullptr;
    QLabel* status_ = nullptr;
    bool rebuilding_ = false;
    bool treeRefreshPending_ = false;
    bool fitTreePending_ = false;
    std::string startSheet_;
    std::unique_ptr<sim::VirtualRadio> virtualRadio_;
    std::map<int, QIcon> nodeIcons_;
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<SheetPrinter> sheetPrinter_;
};

}  // namespace qx::ui
