#pragma once

#include <QObject>
#include <string>
#include <vector>

#include "sheets/SheetView.h"

class QLineEdit;

namespace qx::ui {

class SheetGridView;

// The grid's in-place editor: a borderless line over the cell, one line of
// the cell's font high. Enter commits, Up and Down commit and move, Escape
// leaves the value, and leaving it by clicking elsewhere commits. A text the
// cell refuses stays in it to be mended, and the user is told why at once.
class CellEditor : public QObject {
    Q_OBJECT
public:
    explicit CellEditor(SheetGridView& grid);

    bool isOpen() const;
    QLineEdit* lineEdit() const { return edit_; }
    CellPos cell() const { return cell_; }
    bool hasFocus() const;

    void open(const EditorRequest& request);
    // The editor was opened over highlighted rows: what it commits goes to
    // these cells (through the grid's typeIntoRange) instead of its own.
    void setBlock(std::vector<CellPos> cells);
    // Closes the editor, committing its text; false when the cell refused
    // it (with `keepOnRefusal` the editor then stays open on it).
    bool closeEditor(bool commit, bool keepOnRefusal = false);
    // The grid scrolled: the editor stays over its cell.
    void follow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SheetGridView& grid_;
    QLineEdit* edit_ = nullptr;
    CellPos cell_;
    std::vector<CellPos> block_;
    int offset_ = 0;  // from the cell's top, as its vertical alignment says
    bool closing_ = false;
};

}  // namespace qx::ui
