// The grid marks what the user changed since the image was saved or read:
// a cell after an edit, a channel added, nothing after undo back to the
// saved bytes or after saving, and nothing when the user turns marks off.
#include <gtest/gtest.h>

#include <QImage>
#include <QMenuBar>

#include "app/FileCommands.h"
#include "support/TempDir.h"
#include "ui/EditActions.h"
#include "ui/WindowFixture.h"

namespace qx::ui {
namespace {

TEST(ChangeMarks, AnEditIsMarkedUntilUndoneOrSavedAndTheMarksCanBeTurnedOff) {
    WindowFixture w(ModelKind::Lmr, true);
    ASSERT_TRUE(w.window.selectSheet("GI_Sheet_Common"));
    SheetPane& pane = *w.window.sheetPane();
    const int row = pane.rowOf("Time-out timer (s)");
    ASSERT_GE(row, 0);
    EXPECT_TRUE(pane.changedCells().empty()) << "the image as read";

    ASSERT_TRUE(pane.typeInto(1, row, "120"));
    EXPECT_TRUE(pane.changedCells().at(1, row));
    EXPECT_FALSE(pane.changedCells().at(1, row + 1));
    // The painter draws the mark in the cell's top right corner.
    SheetGridView& grid = *w.window.sheetPane()->grid();
    const QRect cell = grid.cellRect(1, row);
    const QImage shot = grid.viewport()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(cell.right() - 1, cell.top() + 1),
              grid.palette().color(QPalette::Highlight));

    w.window.editActions()->undo();
    EXPECT_TRUE(w.window.sheetPane()->changedCells().empty()) << "back at the saved bytes";

    // Turned off, nothing is marked; on again, the edit is.
    ASSERT_TRUE(w.window.sheetPane()->typeInto(1, row, "120"));
    QAction* marks = w.window.menuBar()->findChild<QAction*>("markChanges");
    ASSERT_NE(marks, nullptr) << "View > Mark changed cells";
    marks->setChecked(false);
    EXPECT_FALSE(w.settings.markChanges);
    EXPECT_TRUE(w.window.sheetPane()->changedCells().empty());
    marks->setChecked(true);
    EXPECT_TRUE(w.window.sheetPane()->changedCells().at(1, row));

    // Saved, the image is the saved one: no mark.
    test::TempDir dir;
    Document& doc = w.controller.doc;
    ASSERT_EQ(saveMainImage(dir.file("saved.dat"), doc.image(), doc.initialImage(), doc.kind()), 0);
    doc.markSaved(dir.file("saved.dat"));
    EXPECT_TRUE(w.window.sheetPane()->changedCells().empty());
}

TEST(ChangeMarks, AChannelAddedSinceSavingIsMarkedWhole) {
    WindowFixture w(ModelKind::Lmr, true);
    ASSERT_TRUE(w.window.selectSheet("GI_Sheet_Mch_Lmr"));
    SheetPane& pane = *w.window.sheetPane();
    const int rx = columnOf(pane, "Rx (MHz)");
    ASSERT_GE(rx, 0);
    const int newRow = pane.grid()->layout().rowCount() - 1;
    ASSERT_TRUE(pane.typeInto(rx, newRow, "150.5"));
    SheetPane& now = *w.window.sheetPane();
    EXPECT_TRUE(now.changedCells().at(rx, newRow));
    EXPECT_TRUE(now.changedCells().at(rx + 1, newRow)) << "every cell of the new channel";
}

}  // namespace
}  // namespace qx::ui
