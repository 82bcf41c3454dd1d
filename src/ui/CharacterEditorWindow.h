#pragma once

#include <QDialog>
#include <QPointer>
#include <QToolBar>
#include <vector>

#include "overlay/Outline.h"
#include "sheets/CharacterEditor.h"

namespace qx {
class Document;
}

class QPushButton;

namespace qx::ui {

class PatternArea;
class PatternPreview;

// The character pattern editor: the enlarged dots to draw on, the pattern at
// true size, the drawing tools of the overlay's toolbar, OK and Cancel. It
// paints the core's editor and forwards the mouse and the keys to it; OK
// hands the pattern back to its cell. The main window takes no input while
// it is open.
class CharacterEditorWindow final : public QDialog {
    Q_OBJECT
public:
    CharacterEditorWindow(Document& doc, const CharacterPatternRequest& request, int scalePercent,
                          QWidget* owner);
    ~CharacterEditorWindow() override;

    cuiCEdit& editor() { return editor_; }
    QWidget* drawingArea() const;
    QToolBar* toolBar() const { return toolBar_; }
    const PatternGeometry& geometry() const { return geometry_; }
    // Below the cell (given on screen), 8 pixels in from its left edge,
    // inside the work area.
    void placeUnder(const QRect& cellOnScreen);

    // The n-th button of the toolbar (from 0), as a click; false when none.
    bool pressButton(int n);

    void accept() override;

Q_SIGNALS:
    // OK stored the pattern into its cell.
    void stored();

private:
    friend class PatternArea;
    void buildToolBar();
    void repaintPattern();

    Document& doc_;
    int record_;
    cuiCEdit editor_;
    PatternGeometry geometry_;
    Outline outline_;
    QToolBar* toolBar_ = nullptr;
    std::vector<QAction*> buttons_;  // without the separators
    PatternArea* area_ = nullptr;
    PatternPreview* preview_ = nullptr;
    QPointer<QWidget> owner_;
};

}  // namespace qx::ui
