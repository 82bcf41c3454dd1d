#pragma once

#include <QAbstractScrollArea>
#include <QFrame>
#include <QMenu>
#include <QPointer>
#include <QStaticText>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "overlay/Outline.h"
#include "overlay/SheetLayout.h"
#include "sheets/SheetView.h"
#include "ui/CellPainting.h"

class QLineEdit;

namespace qx {
class cmcEvMan;
class cmcGTex;
class cmcCellParser;
}  // namespace qx

namespace qx::ui {

class ChoicePopup;
class PopupEditorWindow;

// One overlay sheet on screen. It paints only the cells in view, each as the
// core's sheet model answers it, and hands every key and click to the model;
// what the model asks for (repaints, the in-place editor, a choice window,
// re-delivery waits) it carries out.
class SheetGridView : public QAbstractScrollArea {
    Q_OBJECT
public:
    SheetGridView(std::string key, cmcGTex& texts, cmcCellParser& parser, SheetItems& items,
                  cmcSheetOptions options = {}, QWidget* parent = nullptr);
    ~SheetGridView() override;

    SheetView& model() { return *model_; }
    const cmcSheetLayout& layout() const { return *layout_; }
    const std::string& key() const { return key_; }
    // What the sheet is built from and answered by; popups on it use the same.
    cmcGTex& texts() { return texts_; }
    cmcCellParser& parser() { return parser_; }
    SheetItems& items() { return items_; }
    const cmcSheetOptions& options() const { return options_; }

    // The font: a percent of the overlay's size, or a fixed height.
    void setFontScale(int percent);
    void setFontHeight(std::optional<int> height);
    int fontScale() const { return options_.fontScalePercent; }

    // The current cell and the first scrolled column and row in view; a
    // rebuild keeps them while they lie inside the grid.
    struct Position {
        CellPos cell;
        int leftCol = -1;
        int topRow = -1;
    };
    Position position() const;
    void setPosition(const Position& position);

    // Where cells are, in the viewport's coordinates.
    QRect cellRect(int col, int row) const;
    CellPos cellAt(QPoint viewportPos) const;
    // The scrolled cells in view (fixed ones are always in view).
    CellSpan visibleSpan() const;
    // The whole grid's size, title included.
    QSize fullSize() const;
    // The font a cell shows its text in.
    QFont cellFont(CellPos cell);

    // Listens on the bus: redraw messages repaint, finish-edits commits the
    // editor and closes the choice window.
    void attachBus(cmcEvMan& bus);

    // Repaints what a refresh mask names (the bus's redraw messages).
    void redraw(const RefreshRequest& request);
    // Carries out what one input did.
    void apply(DispatchOutcome outcome);

    // Paints the cells that `area` (viewport coordinates) touches.
    void paintCells(QPainter& painter, const QRect& area);

    bool editorOpen() const;
    QLineEdit* editor() const { return editor_; }
    void commitEditor();
    void cancelEditor();
    ChoicePopup* choiceWindow() const { return choice_; }
    // The bit-field or text entry popup open over a cell, if any.
    PopupEditorWindow* popupEditor() const;

    // The current cell's context menu, its entries' states asked as it opens.
    void showPopupMenu(QPoint globalPos);
    // The same entries, for the current cell, appended to the main window's
    // Edit menu; the actions added are returned so the menu can drop them.
    QList<QAction*> addEditEntries(QMenu& menu);
    // Runs the command `item` of the current cell's command menu as its entry
    // would; false when the menu has no such entry or greys it out.
    bool runCommand(int item);
    QMenu* popupMenu() const { return popup_; }

    // A printed page's cells: the fixed columns and rows, then the block's
    // columns and rows of `block`, from (0, 0) of the painter on.
    void paintBlock(QPainter& painter, const CellSpan& block);

    // Cells painted by the last paintCells(): a measure of the work a repaint did.
    int paintedCells() const { return painted_; }

Q_SIGNALS:
    // Ctrl+plus (+1) or Ctrl+minus (-1): the main window changes the font size.
    void fontSizeStepRequested(int step);
    // A refusal or a limit the user was just told of.
    void noticed(const QString& notice);
    void currentCellChanged(int col, int row);
    // After every input the view carried out: values may have changed.
    void dispatched();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class ChoicePopup;
    // A choice window's grid: entries of `list` picking for `parentCell`.
    SheetGridView(std::string list, SheetGridView& parentView, CellPos parentCell, QWidget* parent);

    void build();
    int dragDirections() const;
    QPoint clampedToCells(QPoint p) const;
    void timedScroll();
    void updateScrollBars();
    void ensureVisible(CellPos at, bool scrollLeft, bool scrollTop);
    void updateCell(CellPos at);
    void paintCell(QPainter& p, int col, int row, const QRect& rect);
    const QStaticText& staticText(const CellFonts::Entry& font, std::string_view line);
    void paintMarker(QPainter& p, const QRect& box, bool error);
    // Laid out for a printer: paper colours, no selection.
    bool printing() const { return options_.printerDpi > 0; }
    void openEditor(const EditorRequest& request);
    // Closes the in-place editor, committing its text; false when the cell
    // refused it (with `keepOnRefusal` the editor then stays open on it).
    bool closeEditor(bool commit, bool keepOnRefusal = false);
    // What a cell said of a commit, at once: a beep and the status line.
    void tell(const std::string& notice);
    void openChoice(const ChoiceRequest& request);
    void openPopupEditor(PopupEditorWindow* popup, CellPos cell);
    void closePopupEditor();
    void addPopupEntries(QMenu& menu, const std::vector<cmcOutlineNode>& nodes);
    // The open cell's command menu, built once per section.
    const cmcOutline* commandOutline();
    // A key that the cell's command menu names (Ins, Del, Ctrl+Up, ...) runs
    // that command; false when no entry names it.
    bool runCommandKey(const QKeyEvent& event);
    const cmcOutlineNode* findCommand(const std::function<bool(const cmcCell&)>& matches);
    bool runOffered(const cmcCell& entry);
    QRect spanRect(int col, int row, int span) const;
    int fixedWidth() const;
    int fixedHeight() const;

    std::string key_;
    cmcGTex& texts_;
    cmcCellParser& parser_;
    SheetItems& items_;
    cmcSheetOptions options_;
    CellFonts fonts_;
    QtTextMeasure measure_;
    std::unique_ptr<cmcSheetLayout> layout_;
    std::unique_ptr<SheetView> model_;
    cmcEvMan* bus_ = nullptr;
    CellPos shownCurrent_;   // the cell last painted as the current one
    std::vector<int> colX_;  // left edge of each column, unscrolled; one past the end
    std::vector<int> rowY_;

    // Choice windows: the grid that opened this one.
    SheetGridView* parentView_ = nullptr;
    CellPos parentCell_;

    QLineEdit* editor_ = nullptr;
    CellPos editorCell_;
    int editorOffset_ = 0;  // from the cell's top, as its vertical alignment says
    bool closingEditor_ = false;
    QPointer<ChoicePopup> choice_;
    QPointer<PopupEditorWindow> popupEditor_;
    QPointer<QMenu> popup_;
    QTimer dragTimer_;  // scrolls while a drag is outside the cells
    QPoint dragPos_;
    std::map<std::string, cmcOutline, std::less<>> outlines_;  // by popup section key
    ItemAnswer answer_;
    int painted_ = 0;
    // Laid-out texts by font and text.
    std::unordered_map<std::string, QStaticText> laidOut_;
    std::string textKey_;
    // What the painter holds while cells are painted, to set only changes.
    const CellFonts::Entry* penFont_ = nullptr;
    cmcColor penInk_ = 0;
};

// The frameless window of a selection list under a cell. It closes on
// Escape, when it loses activation, and once an entry is picked.
class ChoicePopup : public QFrame {
    Q_OBJECT
public:
    ChoicePopup(std::string list, SheetGridView& parentView, CellPos parentCell);
    SheetGridView& grid() { return *grid_; }
    // Under the cell (8 pixels right of its left edge), kept inside `work`.
    void place(const QRect& cellOnScreen, const QRect& work);

private:
    SheetGridView* grid_;
};

}  // namespace qx::ui
