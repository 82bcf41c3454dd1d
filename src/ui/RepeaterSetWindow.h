#pragma once

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <memory>

#include "sheets/RepeaterSet.h"
#include "sheets/SheetView.h"
#include "ui/SheetPane.h"

namespace qx {
class indMain;
}

namespace qx::ui {

class SheetGridView;

// The repeaters of one repeater group in a window of their own: the group's
// name as the radio shows it, the repeater site sheet, OK and Cancel. Edits
// go into the image as they are made; Cancel (or Escape, or the close box)
// asks before it puts back what the group held when the window opened. The
// window's place is remembered between openings and runs.
class RepeaterSetWindow final : public QDialog {
    Q_OBJECT
public:
    RepeaterSetWindow(indMain& app, int group, QWidget* opener);
    ~RepeaterSetWindow() override;

    RepeaterSet& repeaters() { return set_; }
    SheetGridView* grid() const { return grid_; }
    QLabel* siteTitle() const { return site_; }
    QLabel* sheetTitle() const { return sheetTitle_; }

    void accept() override;
    // Cancel, Escape and the close box: the revert question first.
    void reject() override;

Q_SIGNALS:
    // The image may have changed (an edit, or Cancel putting it back).
    void edited();

private:
    void placeWindow(QWidget* opener);
    void refreshTitles();
    void finish();

    indMain& app_;
    RepeaterSet set_;
    HandlerItems items_;
    SheetGridView* grid_ = nullptr;
    QLabel* site_ = nullptr;
    QLabel* area_ = nullptr;
    QLabel* sheetTitle_ = nullptr;
    bool closing_ = false;
};

}  // namespace qx::ui
