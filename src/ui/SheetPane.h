#pragma once

#include <QVBoxLayout>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/ChangedCells.h"
#include "overlay/SheetDescriptor.h"
#include "sheets/SetCells.h"
#include "sheets/SheetView.h"
#include "ui/SheetGridView.h"

namespace qx {
class Document;
class BusMessage;
}  // namespace qx

namespace qx::ui {

// The sheet pane of the main window: the open sheet in a grid whose cells the
// item handler answers and takes input for.
class SheetPane final : public QWidget {
    Q_OBJECT
public:
    explicit SheetPane(Document& doc, QWidget* parent = nullptr);
    ~SheetPane() override;

    void open(const SheetDescriptor& sheet);
    void close();
    // Asks every cell in view again.
    void refresh();
    // Lays the open sheet out again from the image, the cursor where it was.
    void reload();
    // Ctrl+C: the highlighted rows (or the current cell) as tab-separated
    // text on the clipboard, and the records on the record clipboard where
    // the cell offers that. Ctrl+V: tab-separated text typed in from the
    // current cell on.
    void copyCells();
    void pasteCells(const QString& text);
    // Edit > Set selected: `text` typed into every highlighted cell that
    // takes a value (the current cell without a highlight), as one step;
    // the status line counts the cells taken and refused.
    CellSetResult setSelected(const QString& text);
    // The cells setSelected would type into.
    std::vector<CellPos> selectedCells();
    bool isOpen() const { return grid_ != nullptr; }
    const SheetDescriptor& descriptor() const { return descriptor_; }
    SheetGridView* grid() const { return grid_; }
    // What the cell at (col, row) shows.
    QString textAt(int col, int row);
    // The first row whose first cell shows `caption`; -1 when none.
    int rowOf(const QString& caption);

    // Types `text` into the cell at (col, row) as the in-place editor would
    // hand it over; false when the cell refused it.
    bool typeInto(int col, int row, const QString& text);
    void setFontScale(int percent);
    // The bank an open channel sheet shows; -1 for other sheets.
    int bank() const;
    // What the warning or error mark of the cell at (col, row) means; empty
    // for a cell without one.
    QString whyMarkedAt(int col, int row);
    // Marks the cells that differ from the image as last saved or read,
    // when the settings ask for marks; unmarks all otherwise.
    void updateChangeMarks();
    const ChangedCells& changedCells() const { return changed_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    void edited();
    void fontSizeStepRequested(int step);

private:
    static void onBus(void* self, const BusMessage& message);

    Document& doc_;
    // Where the cursor was in each sheet opened before, for this run.
    std::map<std::string, SheetGridView::Position> positions_;
    HandlerItems items_;
    QVBoxLayout* layout_;
    SheetGridView* grid_ = nullptr;
    SheetDescriptor descriptor_;
    int fontPercent_ = 100;
    int shownCount_ = 0;  // the channels the open channel sheet has rows for
    ChangedCells changed_;
};

}  // namespace qx::ui
