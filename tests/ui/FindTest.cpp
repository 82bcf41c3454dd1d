// Find (Ctrl+F) and setting many cells at once in the main window, on the
// offscreen platform: the bar goes from hit to hit across sheets and round
// the ends, and a value typed over highlighted rows (or Set selected) goes
// into each of them as one step, counted in the status line.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>

#include "common/Screen.h"
#include "support/FakeScreen.h"
#include "ui/EditActions.h"
#include "ui/FindBar.h"
#include "ui/MenuBuilder.h"
#include "ui/WindowFixture.h"

namespace qx::ui {
namespace {

// The sample open, the window shown and active, as a user has it.
struct SampleWindow : WindowFixture {
    // Passes true as the fixture's second argument, then activates the window and waits for it:
    // the key clicks below reach a widget only in an active window. The sample is opened and the
    // test waits until caughtUp before any sheet is chosen, so the sheets searched hold the
    // sample's channels.
    SampleWindow() : WindowFixture(ModelKind::Lmr, true) {
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        EXPECT_TRUE(controller.doc.commands().openPath(QX_TEST_BIN_DIR "/sample.dat"));
        EXPECT_TRUE(caughtUp(*this)) << "the tree of the opened file";
    }
    SheetPane& pane() { return *window.sheetPane(); }
    // Takes the first QLabel that findChildren returns. It returns null only when the status bar
    // holds no label, so callers dereference it without a check.
    QLabel* status() {
        for (QLabel* l : window.statusBar()->findChildren<QLabel*>())
            return l;
        return nullptr;
    }
    // True only while a grid exists, the pane shows the sheet whose caption (descriptor().text,
    // not its key) equals `sheet`, and the grid's current cell is (col, row).
    bool at(const char* sheet, int col, int row) {
        return pane().grid() && pane().descriptor().text == sheet &&
               pane().grid()->model().current() == CellPos{col, row};
    }
};

// A sheet caption, not a key: at() and the check after Return compare it against
// descriptor().text.
constexpr const char* kBank1 = "[St_ChBank]GI_Sheet_Mch_Lmr,Bank 0";

TEST(Find, CtrlFFindsCellsOnAnySheetAndStepsRoundThem) {
    SampleWindow w;
    ASSERT_TRUE(w.window.selectSheet("GI_Sheet_Common"));
    FindBar* bar = w.window.findBar();
    ASSERT_FALSE(bar->isVisible());

    // Ctrl+F goes to the grid, not to the bar. The bar's showing and its focus come through the
    // event loop, hence QTRY.
    QTest::keyClick(w.pane().grid(), Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(bar->isVisible());
    QTRY_VERIFY(bar->edit()->hasFocus());
    QTest::keyClicks(bar->edit(), "462.55");
    // The count covers every sheet, not only the open one: the search starts on Common, but both
    // hits are on the bank sheet.
    QTRY_COMPARE(bar->report(), QStringLiteral("2 cells show it"));

    // The first Return jumps to the first hit, so the pane switches from Common to the bank sheet.
    QTest::keyClick(bar->edit(), Qt::Key_Return);
    QTRY_VERIFY(w.pane().grid() && w.pane().descriptor().text == kBank1);
    const int rx = columnOf(w.pane(), "Rx (MHz)");
    ASSERT_GE(rx, 0);
    // The two hits are rows 2 and 3 of the Rx column, and the report numbers them 1 and 2.
    QTRY_VERIFY(w.at(kBank1, rx, 2));
    EXPECT_EQ(bar->report(), QStringLiteral("1 of 2 \u2014 Bank 1: Rx (MHz), 1-  2"));
    EXPECT_TRUE(bar->edit()->hasFocus()) << "Enter again goes on";

    QTest::keyClick(bar->edit(), Qt::Key_Return);
    QTRY_VERIFY(w.at(kBank1, rx, 3));
    EXPECT_EQ(bar->report(), QStringLiteral("2 of 2 \u2014 Bank 1: Rx (MHz), 1-  3"));
    QTest::keyClick(bar->edit(), Qt::Key_Return);
    // Return on the last hit (row 3) wraps to the first (row 2), with no stop at the end.
    QTRY_VERIFY(w.at(kBank1, rx, 2));  // round from the last to the first
    // Shift+Return steps backwards, so from the first hit it wraps to the last, row 3.
    QTest::keyClick(bar->edit(), Qt::Key_Return, Qt::ShiftModifier);
    QTRY_VERIFY(w.at(kBank1, rx, 3));  // and back

    // F3 from the sheet goes on from where its cursor stands.
    w.pane().grid()->setFocus();
    // Row 1 lies above both hits, so F3 from there lands on the next one below it, row 2.
    ASSERT_TRUE(w.pane().grid()->model().select(rx, 1, false));
    QTest::keyClick(w.pane().grid(), Qt::Key_F3);
    QTRY_VERIFY(w.at(kBank1, rx, 2));

    // A text no cell shows leaves the cursor where it is.
    bar->edit()->setFocus();
    // The old search text is selected so that the typed text replaces it instead of adding to it.
    bar->edit()->selectAll();
    QTest::keyClicks(bar->edit(), "no such text");
    QTest::keyClick(bar->edit(), Qt::Key_Return);
    // Checked at once, without QTRY: a miss is reported while Return is handled, and the cursor is
    // not moved.
    EXPECT_EQ(bar->report(), QStringLiteral("No cell shows \u201cno such text\u201d"));
    EXPECT_TRUE(w.at(kBank1, rx, 2));

    // Puts the earlier text back before closing, so the F3 below repeats the search for 462.55
    // from row 2.
    bar->edit()->setText("462.55");
    QTest::keyClick(bar->edit(), Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    QTRY_VERIFY(w.pane().grid()->hasFocus());

    // Closed, F3 goes on with what was looked for last, and shows the bar.
    QTest::keyClick(w.pane().grid(), Qt::Key_F3);
    // From row 2 the next hit is row 3, and F3 shows the closed bar again.
    QTRY_VERIFY(w.at(kBank1, rx, 3));
    EXPECT_TRUE(bar->isVisible());
}

// The typed text differs in case from the caption "Time-out timer (s)" and is only part of it, yet
// it is found on another sheet. The sheet is checked by key here, not by caption.
TEST(Find, ASettingIsFoundByItsCaptionOnItsOwnSheet) {
    SampleWindow w;
    ASSERT_TRUE(w.window.selectSheet("GI_Sheet_Mch_Lmr"));
    FindBar* bar = w.window.findBar();
    bar->open();
    bar->edit()->setText("time-out timer");
    // findNext is called directly and returns true when a hit was reached.
    ASSERT_TRUE(bar->findNext());
    QTRY_VERIFY(w.pane().descriptor().key == "GI_Sheet_Common");
    const int row = w.pane().rowOf("Time-out timer (s)");
    ASSERT_GE(row, 0);
    // Only the row is compared: the column the cursor lands in is not checked.
    QTRY_COMPARE(w.pane().grid()->model().current().row, row);
}

TEST(SetMany, AValueTypedOverHighlightedRowsGoesIntoEachAsOneStep) {
    SampleWindow w;
    ASSERT_TRUE(w.window.selectSheet("GI_Sheet_Mch_Lmr"));
    SheetGridView& grid = *w.pane().grid();
    const int rx = columnOf(w.pane(), "Rx (MHz)");
    ASSERT_GE(rx, 0);
    // Row 4 lies just below the highlight, so its text is kept to show the write stops at row 3.
    const QString fourth = w.pane().textAt(rx, 4);
    // No undo step exists before the edit, so after one undo the action being disabled shows that
    // the three cells were a single step.
    ASSERT_FALSE(w.window.editActions()->undoAction()->isEnabled());

    grid.setFocus();
    // The cursor starts on row 1, and two Shift+Down presses extend the highlight over rows 1 to
    // 3.
    ASSERT_TRUE(grid.model().select(rx, 1, false));
    QTest::keyClick(&grid, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&grid, Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_TRUE(grid.model().rangeHighlighted());
    // A digit key opens the editor over the whole highlight, and the status line names the column
    // and the count of rows (3).
    QTest::keyClick(&grid, Qt::Key_1);
    ASSERT_TRUE(grid.editorOpen());
    EXPECT_EQ(w.status()->text(),
              QStringLiteral("Enter types the value into the Rx (MHz) cells of 3 rows"));
    // setText replaces the "1" the key press put into the editor.
    grid.editor()->setText("155.5");
    QTest::keyClick(grid.editor(), Qt::Key_Return);

    // The count arrives after Return has been carried out, hence QTRY_COMPARE.
    QTRY_COMPARE(w.status()->text(), QStringLiteral("3 cells taken, 0 refused"));
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(w.pane().textAt(rx, row), QStringLiteral("155.500000")) << row;
    EXPECT_EQ(w.pane().textAt(rx, 4), fourth) << "the row below the highlight keeps its value";
    EXPECT_TRUE(w.window.windowTitle().contains('*'));

    w.window.editActions()->undoAction()->trigger();
    EXPECT_FALSE(w.window.editActions()->undoAction()->isEnabled())
        << "the three cells were one step";
    // One undo puts back the sample's own values in rows 1 and 3.
    EXPECT_EQ(w.pane().textAt(rx, 1), QStringLiteral("151.625000"));
    EXPECT_EQ(w.pane().textAt(rx, 3), QStringLiteral("462.550000"));
}

TEST(SetMany, SetSelectedNamesTheCellsThatRefusedInTheStatusLine) {
    SampleWindow w;
    ASSERT_TRUE(w.window.selectSheet("GI_Sheet_Mch_Lmr"));
    SheetGridView& grid = *w.pane().grid();
    const int tone = columnOf(w.pane(), "Rx tone");
    ASSERT_GE(tone, 0);
    // The Edit menu holds these actions under these object names.
    for (const char* name : {"find", "findNext", "findPrevious", "setSelected"})
        EXPECT_NE(w.window.menus()->editMenu()->findChild<QAction*>(name), nullptr) << name;

    // false places the cursor on row 1, and true then extends the selection down to row 4, which
    // gives the four cells counted below.
    ASSERT_TRUE(grid.model().select(tone, 1, false));
    ASSERT_TRUE(grid.model().select(tone, 4, true));
    EXPECT_EQ(w.pane().selectedCells().size(), 4U);
    const QString before = w.pane().textAt(tone, 1);
    // No tone cell takes "banana", so every selected cell is refused and returned in r.refused.
    const CellSetResult r = w.pane().setSelected("banana");
    EXPECT_EQ(r.refused.size(), 4U);
    // The line begins with the counts, followed by the place of the first refused cell and its
    // reason.
    EXPECT_TRUE(w.status()->text().startsWith("0 cells taken, 4 refused: Rx tone, 1-  1: it takes"))
        << w.status()->text().toStdString();
    // statusColours is what the fake screen recorded for the status line: the notice colours.
    EXPECT_EQ(w.screen.statusColours, StatusColours::notice());
    EXPECT_EQ(w.pane().textAt(tone, 1), before);
    // Nothing was taken, so no undo step was made.
    EXPECT_FALSE(w.window.editActions()->undoAction()->isEnabled()) << "nothing changed, no step";

    // The new row alone: no channel is added by setting many.
    const int rows = grid.layout().rowCount();
    // The last row is the sheet's new-channel row. Setting many cells never creates a channel
    // there, and the row count stays the same.
    ASSERT_TRUE(grid.model().select(tone, rows - 1, false));
    w.pane().setSelected("100.0");
    EXPECT_EQ(w.status()->text(), QStringLiteral("No selected cell takes a value."));
    EXPECT_EQ(w.pane().grid()->layout().rowCount(), rows);
}

}  // namespace
}  // namespace qx::ui
