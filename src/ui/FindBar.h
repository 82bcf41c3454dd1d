#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolBar>
#include <functional>

#include "app/CellSearch.h"

namespace qx {
class indMain;
}

namespace qx::ui {

// Edit > Find (Ctrl+F): a bar at the foot of the main window. What is typed
// is looked for in every sheet of the model tree (the core's search says
// which cells show it); the bar counts them as it is typed. Enter or F3 goes
// to the next such cell from the cursor, Shift+Enter or Shift+F3 to the one
// before, round from the last to the first; the bar says which of them it is
// and where. Escape closes it. The search runs afresh at every step, so a
// value changed in between is found as it is now.
class FindBar final : public QToolBar {
    Q_OBJECT
public:
    explicit FindBar(indMain& app, QWidget* parent = nullptr);

    // Shows the bar with its text selected, ready for typing.
    void open();
    // Goes to the next (previous) cell showing the text; false when none
    // does or nothing is typed.
    bool findNext(bool backwards = false);

    QLineEdit* edit() const { return edit_; }
    QString report() const { return report_->text(); }

    // Where the cursor stands now: the open sheet and its current cell.
    std::function<FindPlace()> place;

Q_SIGNALS:
    // Open this sheet (a tree node's descriptor) with the cursor on the cell.
    void goTo(const QString& sheet, int col, int row);
    // The bar closed: the sheet may take the keyboard again.
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // How many cells show the text, told while it is typed.
    void count();

    indMain& app_;
    QLineEdit* edit_;
    QLabel* report_;
    QTimer counting_;
};

}  // namespace qx::ui
