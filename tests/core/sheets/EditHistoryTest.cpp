// Undo and redo through the item handler on factory images with the shipped
// overlay, and the spreadsheet clipboard of the sheets: random edits undone
// and redone byte for byte, the history's bounds, and tab-separated text
// copied from and typed into channel and settings sheets.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "formats/TextNumbers.h"
#include "image/Banks.h"
#include "overlay/CellParser.h"
#include "overlay/GTex.h"
#include "overlay/Names.h"
#include "sheets/HeadlessSheet.h"
#include "sheets/SheetClipboard.h"
#include "sheets/SheetView.h"
#include "support/KindNames.h"
#include "support/TestDocument.h"

namespace qx {
namespace {

class History : public ::testing::Test {
protected:
    std::vector<Cell> valueCells(std::string_view key) {
        const HeadlessSheet sheet =
            HeadlessSheet::forVariant(key, texts, parser, t.doc.kind(), image);
        std::vector<Cell> cells;
        for (int r = 0; r < sheet.rowCount(); ++r)
            for (int c = 0; c < sheet.colCount(); ++c) {
                const Cell& cell = sheet.layout().cell(c, r);
                if (!cell.selectable() || cell.item >= kNoItem) continue;
                const auto family = items::entryOf(cell.item).family;
                if (family == items::Family::Setting || family == items::Family::Field)
                    cells.push_back(cell);
            }
        return cells;
    }

    // One random user action: a key, a typed number or a picked choice on a
    // settings cell, or a bank typed to another size.
    void randomAction(std::mt19937& rng, const std::vector<Cell>& cells) {
        ItemAnswer a;
        if (rng() % 5 == 0) {
            const int bank = static_cast<int>(rng() % 4);
            handler.event(CellRef::temporary(cell::CT_BankOp, item::CL_Mch_Bank, bank),
                          ItemEvent::commit(std::to_string(rng() % 4)), a);
            return;
        }
        const Cell& cell = cells[rng() % cells.size()];
        const CellRef ref = CellRef::of(cell);
        const int result = handler.event(ref, ItemEvent::key(ev::kEnter), a);
        if (result == kResultWindow && !a.openList.empty()) {
            const std::string list(a.openList);
            const auto& choices = t.doc.listChoices(list, cell.item);
            if (!choices.empty())
                handler.event(ref, ItemEvent::choice(list, choices[rng() % choices.size()].value),
                              a);
        } else if (result == kResultEditor) {
            handler.event(ref, ItemEvent::commit(std::to_string(rng() % 300)), a);
        } else {
            handler.event(ref, ItemEvent::key(ev::kSpace), a);
        }
    }

    test::TestDocument t;
    cmcGTex& texts = t.texts;
    CellParser& parser = t.doc.parser();
    cmcEeprom& image = t.doc.image();
    ItemHandler& handler = t.doc.cells();
};

TEST_F(History, RandomEditsUndoToTheOriginalAndRedoToTheEditedImageByteForByte) {
    for (ModelKind kind :
         {ModelKind::Lmr, ModelKind::LmrP25, ModelKind::PmrZ, ModelKind::LmrP25_Mob}) {
        SCOPED_TRACE(kind);
        t.useKind(kind);
        const std::vector<Cell> cells = valueCells("GI_Sheet_Common");
        ASSERT_FALSE(cells.empty());
        std::mt19937 rng(static_cast<unsigned>(numberOf(kind)) + 7);
        // The image after each action that changed it, the original first.
        std::vector<cmcEeprom> states{image};
        for (int i = 0; i < 150; ++i) {
            randomAction(rng, cells);
            if (!image.equals(states.back())) states.push_back(image);
            ASSERT_EQ(handler.history().undoCount(), states.size() - 1)
                << "one step per action that changed the image, none for the others";
        }
        ASSERT_GT(states.size(), 20U);
        for (std::size_t i = states.size() - 1; i > 0; --i) {
            ASSERT_TRUE(handler.history().undo());
            ASSERT_TRUE(image.equals(states[i - 1])) << "undo " << states.size() - i;
        }
        EXPECT_FALSE(handler.history().undo());
        for (std::size_t i = 1; i < states.size(); ++i) {
            ASSERT_TRUE(handler.history().redo());
            ASSERT_TRUE(image.equals(states[i])) << "redo " << i;
        }
        EXPECT_FALSE(handler.history().redo());
    }
}

TEST_F(History, ANewActionDropsTheRedoStepsAndTheBoundsDropTheOldest) {
    auto tot = [&](int seconds) {
        ItemAnswer a;
        handler.event(CellRef::temporary(kNoCellType, item::CL_Comm_Tot_Timer, 0),
                      ItemEvent::commit(std::to_string(seconds)), a);
    };
    EditHistory& h = handler.history();
    h.setLimits({3, 1 << 20});
    std::vector<cmcEeprom> states{image};
    for (int s = 10; s <= 50; s += 10) {
        tot(s);
        states.push_back(image);
    }
    EXPECT_EQ(h.undoCount(), 3U);
    while (h.undo()) {
    }
    EXPECT_TRUE(image.equals(states[2])) << "the two oldest steps were dropped";
    ASSERT_TRUE(h.redo());
    tot(120);
    EXPECT_FALSE(h.canRedo()) << "a new action ends the redo steps";
    EXPECT_EQ(h.undoCount(), 2U);

    // A byte bound: the newest step stays even when alone over it.
    h.setLimits({100, 1});
    tot(130);
    EXPECT_EQ(h.undoCount(), 1U);
    EXPECT_LE(h.bytes(), 64U);

    // Nested actions are one step; an action that leaves the bytes as they
    // were is none.
    h.setLimits({});
    h.clear();
    {
        const EditHistory::Action outer(h);
        tot(140);
        tot(150);
    }
    {
        const EditHistory::Action outer(h);
        tot(160);
        tot(150);
    }
    EXPECT_EQ(h.undoCount(), 1U);
}

// A digit on the new row adds the channel and opens the editor; with the
// frequency committed from it that is one step, and a cancelled editor
// leaves the added channel as a step of its own.
TEST_F(History, AKeyThatOpensTheEditorAndItsCommitAreOneStep) {
    ASSERT_EQ(bankCount(image.bytes(), 0), 0);
    const cmcEeprom before = image;
    ItemAnswer a;
    const CellRef rx = CellRef::temporary(cell::CT_Mch, item::CL_Mch_FreqR, 0);
    ASSERT_EQ(handler.event(rx, ItemEvent::key('4'), a), kResultEditor);
    handler.event(rx, ItemEvent::commit("446.1"), a);
    EXPECT_EQ(bankCount(image.bytes(), 0), 1);
    EXPECT_EQ(handler.history().undoCount(), 1U);
    ASSERT_TRUE(handler.history().undo());
    EXPECT_TRUE(image.equals(before));

    // The key on the new row adds nothing by itself; a commit to another
    // cell is a step of its own.
    ASSERT_EQ(handler.event(rx, ItemEvent::key('4'), a), kResultEditor);
    EXPECT_TRUE(image.equals(before));
    handler.event(rx, ItemEvent::commit("446.1"), a);
    const cmcEeprom added = image;
    handler.event(CellRef::temporary(kNoCellType, item::CL_Comm_Tot_Timer, 0),
                  ItemEvent::commit("30"), a);
    EXPECT_EQ(handler.history().undoCount(), 2U) << "another cell's text is another step";
    ASSERT_TRUE(handler.history().undo());
    EXPECT_TRUE(image.equals(added));
}

// Tab-separated text as spreadsheets write it.
TEST(TabText, JoinsAndSplitsQuotedCellsAndEveryLineEnd) {
    struct Case {
        const char* text;
        tabtext::Rows rows;
    };
    const Case cases[] = {
        {"a\tb\r\nc\td\r\n", {{"a", "b"}, {"c", "d"}}},
        {"a\tb\nc\td", {{"a", "b"}, {"c", "d"}}},
        {"a\t\t\n\n", {{"a", "", ""}, {""}}},
        {"\"x\ty\"\t\"say \"\"hi\"\"\"\t\"two\r\nlines\"\r\n",
         {{"x\ty", "say \"hi\"", "two\r\nlines"}}},
        {"one", {{"one"}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tabtext::split(c.text), c.rows);
        if (!c.rows.empty()) {
            EXPECT_EQ(tabtext::split(tabtext::join(c.rows)), c.rows);
        }
    }
    EXPECT_EQ(tabtext::join({{"a", "b"}, {"c", "d"}}, "\n"), "a\tb\nc\td\n");
    EXPECT_EQ(tabtext::join({{"only"}}), "only") << "a single cell is its text alone";
}

class Clipboard : public History {
protected:
    // The channel sheet of `bank`, laid out for its channels and the new row.
    const SheetLayout& openBank(int bank) {
        t.openBank(bank);
        view.reset();
        layout = t.doc.buildSheet(
            parseSheetDescriptor("[St_ChBank]GI_Sheet_Mch_Lmr,Bank " + std::to_string(bank)));
        view = std::make_unique<SheetView>(layout, items);
        return layout;
    }
    int column(int item) {
        for (int c = 0; c < layout.colCount(); ++c)
            if (layout.cell(c, layout.rowCount() - 1).item == item) return c;
        return -1;
    }
    int firstRow() {
        for (int r = 0; r < layout.rowCount(); ++r)
            if (layout.cell(column(item::CL_Mch_FreqR), r).selectable()) return r;
        return -1;
    }
    // Rows first..last of the sheet highlighted, then copied.
    std::string copyRows(int first, int last) {
        const int col = column(item::CL_Mch_FreqR);
        EXPECT_TRUE(view->select(col, first, false));
        EXPECT_TRUE(view->select(col, last, true));
        return copySheetText(*view);
    }
    // The first selectable cell of `row`.
    void placeAtRow(int row) {
        for (int c = 0; c < layout.colCount(); ++c)
            if (layout.cell(c, row).selectable()) {
                ASSERT_TRUE(view->select(c, row, false));
                return;
            }
        FAIL() << "row " << row << " takes no cursor";
    }

    HandlerItems items{handler};
    SheetLayout layout;
    std::unique_ptr<SheetView> view;
};

TEST_F(Clipboard, ChannelsCopiedAsTextPasteIntoAnEmptyBankAsTheSameChannels) {
    ItemAnswer a;
    openBank(0);
    const int rx = column(item::CL_Mch_FreqR);
    ASSERT_GE(rx, 0);
    const char* freqs[] = {"146.52", "151.625", "155.34"};
    for (const char* f : freqs) {
        const int row = layout.rowCount() - 1;
        ASSERT_TRUE(typeIntoCell(handler, CellRef::in(layout, rx, row), f).taken);
        openBank(0);
    }
    const int top = firstRow();
    const std::string text = copyRows(top, top + 2);
    const tabtext::Rows rows = tabtext::split(text);
    ASSERT_EQ(rows.size(), 3U) << text;
    EXPECT_NE(text.find("151.625000"), std::string::npos) << text;
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1) << "CRLF line ends";

    // Into bank 1 from its new row: the rows beyond the sheet's last row are
    // added there, and the whole paste is one step.
    openBank(1);
    placeAtRow(layout.rowCount() - 1);
    const std::size_t steps = handler.history().undoCount();
    const cmcEeprom before = image;
    const PasteResult r = pasteSheetText(*view, handler, text);
    EXPECT_EQ(bankCount(image.bytes(), 1), 3);
    EXPECT_EQ(handler.history().undoCount(), steps + 1);
    openBank(1);
    const tabtext::Rows again = tabtext::split(copyRows(firstRow(), firstRow() + 2));
    ASSERT_EQ(again.size(), 3U);
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t c = 1; c < rows[i].size(); ++c)
            EXPECT_EQ(again[i][c], rows[i][c]) << i << "," << c;
    // Only the channel numbers were not typed: they show the bank.
    for (const PasteRefusal& refusal : r.refused)
        EXPECT_EQ(refusal.column, 1) << refusal.text();
    ASSERT_TRUE(handler.history().undo());
    EXPECT_TRUE(image.equals(before));
}

TEST_F(Clipboard, RefusedCellsAreToldByRowAndColumnAndTheRestIsTaken) {
    openBank(0);
    ASSERT_TRUE(typeIntoCell(handler,
                             CellRef::in(layout, column(item::CL_Mch_FreqR), layout.rowCount() - 1),
                             "146.52")
                    .taken);
    openBank(0);
    // From the receive frequency on: frequency, then the cells right of it.
    const int rx = column(item::CL_Mch_FreqR);
    ASSERT_TRUE(view->select(rx, layout.rowCount() - 1, false));
    const PasteResult r = pasteSheetText(*view, handler, "147.0\r\nbanana\r\n148.5\r\n");
    ASSERT_EQ(r.refused.size(), 1U) << r.report();
    EXPECT_EQ(r.refused[0].row, 2);
    EXPECT_EQ(r.refused[0].column, 1);
    // Named by the caption over the column and the channel's label, with the
    // value and what the cell takes in the user's words.
    EXPECT_EQ(r.refused[0].text(),
              "row 2, Rx (MHz), 1-  2: refused \"banana\": it takes a frequency in MHz (such as "
              "151.625)");
    EXPECT_NE(r.report().find("banana"), std::string::npos);
    EXPECT_EQ(bankCount(image.bytes(), 0), 3) << "the good rows went in";

    // Values past the last column are left out and counted.
    openBank(0);
    int last = -1;
    for (int c = 0; c < layout.colCount(); ++c)
        if (layout.cell(c, firstRow()).selectable()) last = c;
    ASSERT_TRUE(view->select(last, firstRow(), false));
    const PasteResult clipped = pasteSheetText(*view, handler, "x\ty\tz\n");
    EXPECT_EQ(clipped.clipped, 2);
    EXPECT_NE(clipped.report().find("2 values lay beyond the end"), std::string::npos);
}

TEST_F(Clipboard, SettingsPastedBelowTheLastRowAreLeftOutAndACopyTypesBack) {
    const HeadlessSheet sheet =
        HeadlessSheet::forVariant("GI_Sheet_Common", texts, parser, t.doc.kind(), image);
    SheetView common(sheet.layout(), items);
    ASSERT_TRUE(common.hasCursor());
    ItemAnswer a;
    common.query(common.current().col, common.current().row, a);
    const std::string shown(textnum::trim(a.text));
    EXPECT_EQ(copySheetText(common), shown) << "one cell is its text alone";

    // What a cell shows types back to the same bytes.
    const cmcEeprom before = image;
    const PasteResult same = pasteSheetText(common, handler, shown + "\r\n");
    EXPECT_TRUE(same.complete()) << same.report();
    EXPECT_EQ(same.taken, 1);
    EXPECT_TRUE(image.equals(before));

    // On the last row that takes the cursor the second row of text is left out.
    int row = -1;
    int col = -1;
    for (int r = 0; r < common.rowCount(); ++r)
        for (int c = common.colCount() - 1; c >= 0; --c)
            if (common.cell(c, r).selectable()) {
                row = r;
                col = c;
            }
    ASSERT_EQ(row, common.rowCount() - 1);
    ASSERT_TRUE(common.select(col, row, false));
    const PasteResult r = pasteSheetText(common, handler, "1\n2\t3\n");
    EXPECT_EQ(r.clipped, 2) << r.report();
}

}  // namespace
}  // namespace qx
