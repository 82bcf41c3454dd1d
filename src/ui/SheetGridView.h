#pragma once

#include <QAbstractScrollArea>
#include <QMenu>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "overlay/SheetLayout.h"
#include "sheets/SheetView.h"
#include "ui/CellPainting.h"
#include "ui/CellPopups.h"
#include "ui/GridGeometry.h"

class QLineEdit;

namespace qx {
class cmcEvMan;
class cmcGTex;
class CellParser;
}  // namespace qx

namespace qx::ui {

class CellEditor;
class CommandMenu;
class Redelivery;

// One overlay sheet on screen. It paints only the cells in view, each as the
// core's sheet model answers it, and hands every key and click to the model;
// what the model asks for (repaints, the in-place editor, a choice window,
// re-delivery waits) it carries out.
class SheetGridView : public QAbstractScrollArea {
    Q_OBJECT
public:
    SheetGridView(std::string key, cmcGTex& texts, CellParser& parser, SheetItems& items,
                  SheetOptions options = {}, QWidget* parent = nullptr);
    ~SheetGridView() override;

    SheetView& model() { return *model_; }
    const SheetLayout& layout() const { return *layout_; }
    const std::string& key() const { return key_; }
    // What the sheet is built from and answered by; popups on it use the same.
    cmcGTex& texts() { return texts_; }
    CellParser& parser() { return parser_; }
    SheetItems& items() { return items_; }
    const SheetOptions& options() const { return options_; }
    CellFonts& fonts() { return fonts_; }
    cmcEvMan* bus() const { return bus_; }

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
    // The cells to mark as changed since saving; none marks none.
    void setChangedCells(const ChangedCells* changed) { changed_ = changed; }

    // Where cells are, in the viewport's coordinates.
    QRect cellRect(int col, int row) const { return geometry_.cellRect(col, row, scroll()); }
    CellPos cellAt(QPoint viewportPos) const { return geometry_.cellAt(viewportPos, scroll()); }
    // The scrolled cells in view (fixed ones are always in view).
    CellSpan visibleSpan() const;
    // The whole grid's size, title included.
    QSize fullSize() const { return geometry_.fullSize(); }
    // The font a cell shows its text in.
    QFont cellFont(CellPos cell);
    // Scrolls `at` into view; `scrollLeft` and `scrollTop` scroll fully back first.
    void ensureVisible(CellPos at, bool scrollLeft, bool scrollTop);
    // Repaints the cell, its joined neighbours, or its row when the row shows the cursor.
    void updateCell(CellPos at);

    // Listens on the bus: redraw messages repaint, finish-edits commits the
    // editor and closes the choice window.
    void attachBus(cmcEvMan& bus);

    // Repaints what a refresh mask names (the bus's redraw messages).
    void redraw(const RefreshRequest& request);
    // Carries out what one input did. A re-delivery the item asks for waits
    // on a timer after a repaint; input arriving meanwhile first runs the
    // rest of the re-deliveries at once, so none of it is lost or overtaken.
    void apply(DispatchOutcome outcome);
    // A re-delivery waits for its timer.
    bool redeliveryPending() const;

    // Paints the cells that `area` (viewport coordinates) touches.
    void paintCells(QPainter& painter, const QRect& area);

    bool editorOpen() const;
    QLineEdit* editor() const;
    void commitEditor();
    void cancelEditor();
    ChoicePopup* choiceWindow() const { return popups_->choice(); }
    // The bit-field or text entry popup open over a cell, if any.
    PopupEditorWindow* popupEditor() const { return popups_->editor(); }

    // The current cell's context menu, its entries' states asked as it opens.
    void showPopupMenu(QPoint globalPos);
    // The same entries, for the current cell, appended to the main window's
    // Edit menu; the actions added are returned so the menu can drop them.
    QList<QAction*> addEditEntries(QMenu& menu);
    // Runs the command `item` of the current cell's command menu as its entry
    // would; false when the menu has no such entry or greys it out.
    bool runCommand(int item);
    QMenu* popupMenu() const;

    // Cells painted by the last paintCells(): a measure of the work a repaint did.
    int paintedCells() const { return painter_.painted(); }

    // A value typed over highlighted rows: which cells it goes to, and what
    // puts it there; both the pane's, which holds the document. Without
    // them, or with one cell, the editor's cell alone takes it.
    std::function<std::vector<CellPos>()> rangeCells;
    std::function<void(const std::vector<CellPos>&, const std::string&)> typeIntoRange;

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

private:
    friend class ChoicePopup;
    // A choice window's grid: entries of `list` picking for `parentCell`.
    SheetGridView(std::string list, SheetGridView& parentView, CellPos parentCell, QWidget* parent);

    void setUp();
    void build();
    QPoint scroll() const;
    void timedScroll();
    void updateScrollBars();
    // One step of what an input did; false once a choice window closed on it.
    bool carryOut(DispatchOutcome& outcome);
    bool closeEditor(bool commit, bool keepOnRefusal = false);

    std::string key_;
    cmcGTex& texts_;
    CellParser& parser_;
    SheetItems& items_;
    SheetOptions options_;
    CellFonts fonts_;
    QtTextMeasure measure_;
    CellPainter painter_;
    const ChangedCells* changed_ = nullptr;
    std::unique_ptr<SheetLayout> layout_;
    std::unique_ptr<SheetView> model_;
    GridGeometry geometry_;
    cmcEvMan* bus_ = nullptr;
    CellPos shownCurrent_;  // the cell last painted as the current one
    CellLanes cols_;        // reused by every paint
    CellLanes rows_;

    // Choice windows: the grid that opened this one.
    SheetGridView* parentView_ = nullptr;
    CellPos parentCell_;

    // The parts that do the grid's other jobs; children of the grid.
    CellEditor* editor_ = nullptr;
    CommandMenu* menu_ = nullptr;
    CellPopups* popups_ = nullptr;
    Redelivery* redelivery_ = nullptr;
    QTimer dragTimer_;  // scrolls while a drag is outside the cells
    QPoint dragPos_;
};

}  // namespace qx::ui
