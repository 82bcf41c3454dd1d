// One value set on many cells of a sheet at once: which cells a highlight
// gives it to, each typed as the in-place editor takes it, the refusals
// named as the sheet names the cells, and the whole one step of the history.
#include "sheets/SetCells.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "formats/TextNumbers.h"
#include "image/Banks.h"
#include "overlay/ItemIds.h"
#include "overlay/SheetDescriptor.h"
#include "sheets/HeadlessSheet.h"
#include "sheets/ItemHandler.h"
#include "support/TestDocument.h"

namespace qx {
namespace {

// Fixture for the bank 0 channel sheet of sample.dat. It finds the Rx, Rx tone and Power columns
// by their heading text, so the tests do not depend on column positions.
class SetCells : public ::testing::Test {
protected:
    SetCells() {
        // The document must open with code 0 before a bank can be opened and its sheet built.
        EXPECT_EQ(t.doc.open(QX_TEST_BIN_DIR "/sample.dat").code, 0);
        t.openBank(0);
        layout = t.doc.buildSheet(parseSheetDescriptor("[St_ChBank]GI_Sheet_Mch_Lmr,Bank 0"));
        view = std::make_unique<SheetView>(layout, items);
        rx = column("Rx (MHz)");
        tone = column("Rx tone");
        power = column("Power");
    }
    // Scans the heading row, row 0, for a caption, comparing it after trimming the padding the
    // cell adds. If no column matches, it records a failure and returns -1, and the test carries
    // on.
    int column(const std::string& caption) {
        ItemAnswer a;
        for (int c = 0; c < layout.colCount(); ++c) {
            view->query(c, 0, a);
            if (std::string(textnum::trim(a.text)) == caption) return c;
        }
        ADD_FAILURE() << "no column " << caption;
        return -1;
    }
    // Rows `first` to `last` of the channels (from 1) highlighted, from
    // column `from` to column `to`.
    void highlight(int from, int first, int to, int last) {
        // The first select sets the anchor; the second, with its last argument true, grows the
        // range to the other corner. Both must succeed and leave a range highlighted.
        ASSERT_TRUE(view->select(from, first, false));
        ASSERT_TRUE(view->select(to, last, true));
        ASSERT_TRUE(view->rangeHighlighted());
    }
    std::string shown(int col, int row) {
        ItemAnswer a;
        view->query(col, row, a);
        return std::string(textnum::trim(a.text));
    }

    test::TestDocument t;
    HandlerItems items{t.doc.cells()};
    SheetLayout layout;
    std::unique_ptr<SheetView> view;
    int rx = -1, tone = -1, power = -1;
};

TEST_F(SetCells, AHighlightedColumnTakesTheValueAsOneStepAndTheNewRowIsLeftOut) {
    // The last row of the layout is the new row. With the heading in row 0, four channels fill
    // rows 1 to 4 and the new row is 5.
    const int newRow = layout.rowCount() - 1;
    ASSERT_EQ(bankCount(t.doc.image().bytes(), 0), 4);
    ASSERT_EQ(newRow, 5) << "four channels under the heading, then the new row";
    // Down to the new row: it is highlighted, but takes no part.
    highlight(rx, 1, rx, newRow);
    // The highlight covers rows 1 to 5, but selectedCells leaves out the new row, so rows 1 to 4
    // give four cells.
    const std::vector<CellPos> cells = selectedCells(*view, t.doc.cells());
    ASSERT_EQ(cells.size(), 4U);
    EXPECT_EQ(cells.front(), (CellPos{rx, 1}));
    EXPECT_EQ(cells.back(), (CellPos{rx, 4}));
    // A single column is named by its caption and its count of rows.
    EXPECT_EQ(selectionName(*view, cells), "the Rx (MHz) cells of 4 rows");

    const cmcEeprom before = t.doc.image();
    const std::size_t steps = t.doc.cells().history().undoCount();
    // The cell formats the typed value as it shows it, so "155.5" reads back as "155.500000".
    const CellSetResult r = setCells(*view, t.doc.cells(), cells, "155.5");
    EXPECT_EQ(r.taken, 4);
    EXPECT_TRUE(r.complete());
    EXPECT_EQ(r.summary(), "4 cells taken, 0 refused");
    for (int row = 1; row <= 4; ++row)
        EXPECT_EQ(shown(rx, row), "155.500000") << row;
    EXPECT_EQ(bankCount(t.doc.image().bytes(), 0), 4) << "no channel added";
    // All four writes go into the history as one undo step, and that single undo puts the image
    // back to the copy taken before.
    EXPECT_EQ(t.doc.cells().history().undoCount(), steps + 1) << "one step for every cell";
    ASSERT_TRUE(t.doc.cells().history().undo());
    EXPECT_TRUE(t.doc.image().equals(before));
}

TEST_F(SetCells, RefusingCellsKeepTheirValuesAndAreNamedTheOthersTakeIt) {
    // Rx tone and the columns up to Power, on channels 1 and 2: "High" is a
    // power, and no tone, name aside.
    highlight(tone, 1, power, 2);
    const std::vector<CellPos> cells = selectedCells(*view, t.doc.cells());
    ASSERT_GE(cells.size(), 4U);
    // A selection across several columns is named by its count of cells, not by a caption.
    EXPECT_EQ(selectionName(*view, cells),
              "the " + std::to_string(cells.size()) + " highlighted cells");
    const std::string toneBefore = shown(tone, 1);
    const CellSetResult r = setCells(*view, t.doc.cells(), cells, "High");
    ASSERT_FALSE(r.complete());
    EXPECT_EQ(shown(power, 1), "High");
    EXPECT_EQ(shown(power, 2), "High");
    EXPECT_EQ(shown(tone, 1), toneBefore) << "a refused cell keeps its value";
    // Every cell is counted once, either as taken or in the refused list.
    EXPECT_EQ(r.taken + static_cast<int>(r.refused.size()), static_cast<int>(cells.size()));
    // A refusal names the cell as the sheet does: its column caption, then the row label shown for
    // it.
    EXPECT_EQ(r.refused.front().cell, "Rx tone, 1-  1");
    const std::string summary = r.summary(1);
    // rfind from position 0 is a starts-with test. summary(1) spells out only the first refusal
    // after the counts, with the reason the cell gives.
    EXPECT_EQ(summary.rfind(r.counts() + ": Rx tone, 1-  1: it takes ", 0), 0U) << summary;
    // Refusals beyond the first are folded into one "and N more".
    EXPECT_NE(summary.find("; and " + std::to_string(r.refused.size() - 1) + " more"),
              std::string::npos)
        << summary;
}

TEST_F(SetCells, WithoutAHighlightTheCurrentCellAloneAndOnTheNewRowNone) {
    ASSERT_TRUE(view->select(power, 3, false));
    // With no range, the current cell alone is selected, and it is named by caption and row label.
    EXPECT_EQ(selectedCells(*view, t.doc.cells()), (std::vector<CellPos>{{power, 3}}));
    EXPECT_EQ(selectionName(*view, {{power, 3}}), "Power, 1-  3");
    // On the new row even the current cell is left out, so the selection is empty.
    ASSERT_TRUE(view->select(rx, layout.rowCount() - 1, false));
    EXPECT_TRUE(selectedCells(*view, t.doc.cells()).empty())
        << "a channel is added by typing into the new row, not by setting many";
}

// 99999 is beyond the first-tone bounds of both codes. Each cell takes its nearest bound, counts
// as taken and also adds to limited.
TEST_F(SetCells, AValueBeyondACellsBoundsIsTakenAsTheNearestAndCounted) {
    // The first tone of the 2-tone codes 1 and 2.
    const SheetLayout tones = t.doc.buildSheet(parseSheetDescriptor("[St_Common]GI_Sheet_2Tone"));
    SheetView sheet(tones, items);
    int col = 0, first = 0, last = 0;
    // findSelectable gives the column and row of the cell showing an item for a record. Both
    // records land in the same column, so col is shared and only the rows differ.
    ASSERT_TRUE(tones.findSelectable(item::CL_2T_RxFreq_1st, 1, col, first));
    ASSERT_TRUE(tones.findSelectable(item::CL_2T_RxFreq_1st, 2, col, last));
    ASSERT_TRUE(sheet.select(col, first, false));
    ASSERT_TRUE(sheet.select(col, last, true));
    const CellSetResult r =
        setCells(sheet, t.doc.cells(), selectedCells(sheet, t.doc.cells()), "99999");
    EXPECT_EQ(r.counts(), "2 cells taken (2 limited to their bounds), 0 refused");
    EXPECT_EQ(r.limited, 2);
}

}  // namespace
}  // namespace qx
