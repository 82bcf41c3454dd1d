/*
 * Checks the two helpers a sheet uses to paint a cell. The first test feeds a table of cell
 * colour, font colour, item colour and cell state through cellLook and compares the background,
 * fill, ink and rule it returns. The second test places text and markers in one cell spanning
 * [100, 200) x [10, 30) through textTop, lineLeft and markerLeft. Each case's `what` text or
 * position goes into the failure message.
 */
#include <gtest/gtest.h>

#include "sheets/CellDrawing.h"

namespace qx {
namespace {

TEST(CellLook, ScreenAndPaperColours) {
    // The first five fields are inputs and the last four are the expected look; `rule` is the
    // expected rule colour, and the rule itself is expected to be drawn in every case.
    const struct {
        const char* what;
        Color cellColor;
        Color fontColor;
        ItemColor itemColor;
        // The four flags, read from the case names, are: current cell, focused, under the editor,
        // drawn for paper.
        CellState state;
        Color background;
        bool fill;
        Color ink;
        Color rule;
    } cases[] = {
        {"plain",
         clWindow,
         clWindowText,
         ItemColor::Default,
         {},
         clWindow,
         true,
         clWindowText,
         clGray},
        {"own colour", clSilver, clBlack, ItemColor::Default, {}, clSilver, true, clBlack, clWhite},
        {"greyed by the item",
         clWindow,
         clWindowText,
         ItemColor::Grey,
         {},
         clWindow,
         true,
         clGrayText,
         clGray},
        {"current, focused",
         clWindow,
         clWindowText,
         ItemColor::Default,
         {true, true, false, false},
         clHighlight,
         true,
         clHighlightText,
         clGray},
        {"current, unfocused",
         clWindow,
         clWindowText,
         ItemColor::Default,
         {true, false, false, false},
         clBtnFace,
         true,
         clWindowText,
         clGray},
        {"grey on an unfocused highlight turns light",
         clWindow,
         clSilver,
         ItemColor::Default,
         {true, false, false, false},
         clBtnFace,
         true,
         clWindow,
         clGray},
        {"under the editor",
         clWindow,
         clWindowText,
         ItemColor::Default,
         {true, true, true, false},
         clWindow,
         true,
         clWindowText,
         clGray},
        {"paper, light",
         clWindow,
         clWindowText,
         ItemColor::Default,
         {true, true, false, true},
         clWhite,
         false,
         clBlack,
         clBlack},
        {"paper, dark",
         clGray,
         clWhite,
         ItemColor::Default,
         {false, false, false, true},
         kPrintDark,
         true,
         clWhite,
         clWhite},
    };
    // Each case gets a fresh cell and font, so nothing carries over between rows of the table.
    for (const auto& c : cases) {
        Cell cell;
        cell.color = c.cellColor;
        // Every case sets the same layout flag, so only colours and state differ between them.
        cell.layoutFlags = kFlagB;
        Font font;
        font.color = c.fontColor;
        ItemAnswer answer;
        answer.color = c.itemColor;
        const CellLook look = cellLook(cell, font, answer, c.state);
        EXPECT_EQ(look.background, c.background) << c.what;
        EXPECT_EQ(look.fillBackground, c.fill) << c.what;
        EXPECT_EQ(look.ink, c.ink) << c.what;
        // The rule is gray on screen, white on the silver cell and on dark paper, and black on
        // light paper.
        EXPECT_TRUE(look.rule) << c.what;
        EXPECT_EQ(look.ruleColor, c.rule) << c.what;
    }
}

TEST(CellPlacement, TextAndMarkers) {
    // A cell of [100, 200) x [10, 30), a text 8 high and a line 40 wide, margin 1.
    EXPECT_EQ(textTop(Align::Near, 10, 30, 8, 1), 11);
    // Centre: the free height 30 - 10 - 8 = 12 is halved and added to the top, giving 10 + 6 = 16;
    // Near is 10 + 1 and Far is 30 - 8 - 1 = 21.
    EXPECT_EQ(textTop(Align::Centre, 10, 30, 8, 1), 16);
    EXPECT_EQ(textTop(Align::Far, 10, 30, 8, 1), 21);
    // Near gives 104 with margin 1 and 112 with margin 3, while Far gives 200 - 40 - 3 = 157 and
    // Centre gives (100 + 200 - 40) / 2 = 130.
    EXPECT_EQ(lineLeft(Align::Near, 100, 200, 40, 1), 104);
    EXPECT_EQ(lineLeft(Align::Centre, 100, 200, 40, 1), 130);
    EXPECT_EQ(lineLeft(Align::Far, 100, 200, 40, 1), 157);
    EXPECT_EQ(lineLeft(Align::Near, 100, 200, 40, 3), 112);

    // Every marker uses size 16: position 1 sits at 100 + 16 / 8 = 102, position 2 sits at 183,
    // and positions 3 and 0 depend on where the text ends.
    const struct {
        int position;
        Align align;
        int textRight;
        int want;
    } markers[] = {
        {1, Align::Near, 140, 102},  // the left edge plus an eighth of the size
        {3, Align::Near, 140, 140},  // right after the text
        {3, Align::Near, 195, 183},  // but never past the right-edge place
        {2, Align::Near, 140, 183},  // the right edge
        {0, Align::Far, 190, 102},   // right-aligned text: at the left
        {0, Align::Near, 140, 140},  // otherwise after the text
        {0, Align::Centre, 160, 160},
    };
    // The cell is 100..200 in every row; only the position, the alignment and the text's right
    // edge change.
    for (const auto& m : markers)
        EXPECT_EQ(markerLeft(m.position, m.align, 100, 200, m.textRight, 16), m.want)
            << m.position << " " << m.textRight;
}

}  // namespace
}  // namespace qx
