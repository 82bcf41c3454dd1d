#pragma once

#include <QFrame>
#include <QObject>
#include <QPointer>
#include <string>

#include "sheets/SheetView.h"

namespace qx::ui {

class ChoicePopup;
class PopupEditorWindow;
class SheetGridView;

// The windows a grid opens over its cells, one of each kind at a time: the
// choice window of a selection list, and a popup editor (the bit-field or
// the text entry popup). Each is placed under its cell, kept on the screen.
class CellPopups : public QObject {
    Q_OBJECT
public:
    explicit CellPopups(SheetGridView& grid);

    void openChoice(const ChoiceRequest& request);
    void openTextEntry(const TextEntryRequest& request);
    ChoicePopup* choice() const;
    PopupEditorWindow* editor() const;
    // Finish-edits: the choice window closes unpicked, a popup editor hands
    // back what it holds.
    void finishEdits();
    // The grid's sheet goes or is built anew: everything closes, and nothing
    // is handed back to cells about to go.
    void closeAll();

private:
    void openEditor(PopupEditorWindow* popup, CellPos cell);
    void closeEditor();
    QRect onScreen(CellPos cell) const;
    QRect workArea() const;

    SheetGridView& grid_;
    QPointer<ChoicePopup> choice_;
    QPointer<PopupEditorWindow> editor_;
};

// The framed window of a selection list under a cell. It closes on
// Escape, when it loses activation, and once an entry is picked.
class ChoicePopup : public QFrame {
    Q_OBJECT
public:
    ChoicePopup(std::string list, SheetGridView& parentView, CellPos parentCell);
    SheetGridView& grid() { return *grid_; }
    // Under the cell, its left edge on the cell's, kept inside `work`.
    void place(const QRect& cellOnScreen, const QRect& work);

private:
    SheetGridView* grid_;
};

}  // namespace qx::ui
