/*
 * Tests three readers built on a test::MemoryOverlay. buildOutline turns "<prefix>_Body" into a
 * tree by the number of characters before "+" and uses "<prefix>_BasicCell" as the default cell.
 * cmcFCache builds one selection list per section and item from the "|"-separated cells of
 * "<section>_Cells", keeps it, and answers caption and step queries from it. parseSheetDescriptor
 * splits a "[kind]key,rest" argument into its parts.
 */
#include <gtest/gtest.h>

#include "OverlayFixture.h"
#include "overlay/ItemIds.h"
#include "overlay/Outline.h"
#include "overlay/SelList.h"
#include "overlay/SheetDescriptor.h"
#include "support/FatalTrap.h"

namespace qx {
namespace {

// Caption and depth of every node, depth first.
void flatten(const std::vector<OutlineNode>& nodes, int level, std::vector<std::string>& out) {
    // Writes each node as one dot per level followed by its caption, depth first, so the expected
    // vector shows the tree's shape.
    for (const auto& n : nodes) {
        out.push_back(std::string(static_cast<std::size_t>(level), '.') + n.cell.text);
        flatten(n.children, level + 1, out);
    }
}

using Strings = std::vector<std::string>;

// "abc" has no "+", so all three characters count toward depth 3; it nests under Settings, at
// depth 1, and shows as "..". "x+a" has depth 1 and nests under "Second".
TEST(Outline, DepthFromTheCharactersBeforeThePlus) {
    test::MemoryOverlay ovl({
        "#T_BasicCell",
        "{(Color=clYellow)(Font=,Face,,-13,,,)(PopupMenu=GI_PMenu_Tree)}",
        "#T_Body",
        "+Radio{(ImageIndex=2)(%CL_Check_Mch:[St_ChBank]GI_Sheet_Mch_Lmr,Bank 0)}",
        " +Channels",
        "  +Bank 1",
        "  +Bank 2",
        " +Settings",
        "abc",
        "+Second",
        "x+a",
        "xx+b",
        "xx+c",
        "x+d",
        "#",
        "#M_BasicCell",
        "{(%CT_PopupMenu.)}",
        "#M_Body",
        "   +deep",
        "+shallow\t{(%CL_PMenu_Copy:Ctrl+C)(ImageIndex=5)}",
        "#",
    });
    // Reads T_BasicCell and T_Body. The basic cell gives defaults, such as colour and popup menu,
    // to nodes that don't set them.
    const Outline tree = buildOutline("T", ovl.texts, ovl.parser);
    Strings got;
    flatten(tree.roots, 0, got);
    EXPECT_EQ(got, (Strings{"Radio", ".Channels", "..Bank 1", "..Bank 2", ".Settings", "..",
                            "Second", ".a", "..b", "..c", ".d"}));
    EXPECT_EQ(tree.nodeCount(), 11);
    EXPECT_EQ(tree.basic->color, 0x0000FFFFu);
    EXPECT_EQ(tree.basic->font->face, "Face");
    // Radio sets only the image and item, so its colour and popup key come from the basic cell.
    const Cell& radio = tree.roots[0].cell;
    EXPECT_EQ(radio.imageIndex, 2);
    EXPECT_EQ(radio.item, item::CL_Check_Mch);
    EXPECT_EQ(radio.argument, "[St_ChBank]GI_Sheet_Mch_Lmr,Bank 0");
    EXPECT_EQ(radio.color, 0x0000FFFFu);
    EXPECT_EQ(radio.popupMenuKey(), "GI_PMenu_Tree");
    // The path is Radio, then its second child Settings, then that child's first child, the "abc"
    // line.
    const OutlineNode& noPlus = tree.roots[0].children[1].children[0];
    EXPECT_EQ(noPlus.depth, 3);
    EXPECT_EQ(noPlus.cell.text, "");
    EXPECT_EQ(noPlus.cell.item, kNoItem);

    // A line shallower than the first ends the first level; the entries go on
    // at the top.
    const Outline menu = buildOutline("M", ovl.texts, ovl.parser);
    ASSERT_EQ(menu.roots.size(), 2u);
    EXPECT_EQ(menu.roots[0].depth, 3);
    // A tab separates the caption from the cell. The cell type comes from M_BasicCell, and the "+"
    // inside "Ctrl+C" has no effect on depth.
    const Cell& copy = menu.roots[1].cell;
    EXPECT_EQ(copy.text, "shallow");
    EXPECT_EQ(copy.cellType, cell::CT_PopupMenu);
    EXPECT_EQ(copy.item, item::CL_PMenu_Copy);
    EXPECT_EQ(copy.argument, "Ctrl+C");
    EXPECT_EQ(copy.imageIndex, 5);
    // With no "+", the whole line length is the depth.
    EXPECT_EQ(outlineDepth("+No item"), 0);
    EXPECT_EQ(outlineDepth("abcd"), 4);
}

// T has rows of 3, 2 and 1 cells, so colCount is 3. Flex0 appears with values 2, 0, 1, 2 and 9,
// and the last caption is worked out from @ch0=8 as 9.
class SelectionLists : public ::testing::Test {
protected:
    test::MemoryOverlay ovl{{
        "#GI_Sheet_Sel_T_Cells",
        "{(%Flex0[2])}Two|{(%Flex0[0])}Zero|{(%Flex1[5])}Other",
        "{(%Flex0[1]:One caption)}one|{(%Flex0[2])}Two again",
        "{(@ch0=8)(%Flex0[9])}\\(@ch0+1)",
        "#",
        "#GI_Sheet_Sel_Grid_Cells",
        "{(%Flex2[10])}a|{(%Flex2[30])}d",
        "{(%Flex2[20])}b|{(%Flex2[40])}e",
        "{(%Flex2[50])}c",
        "#",
    }};
    cmcFCache cache{ovl.texts, ovl.parser};
};

// choiceCount counts all five Flex0 cells, the repeated value 2 included. The first cell for a
// value gives its caption, and a ":" caption replaces the cell text.
TEST_F(SelectionLists, CaptionsByValue) {
    const SelList& list = cache.list("GI_Sheet_Sel_T", item::Flex0);
    EXPECT_EQ(list.rowCount, 3);
    EXPECT_EQ(list.colCount, 3);
    EXPECT_EQ(list.choiceCount(), 5);
    struct {
        int value;
        const char* caption;
    } cases[] = {{0, "Zero"},  {1, "One caption"}, {2, "Two"},   {9, "9"},
                 {5, "error"}, {-1, "error"},      {10, "error"}};
    // Values with no cell, such as 5, -1 and 10, give "error".
    for (const auto& c : cases)
        EXPECT_EQ(cache.caption("GI_Sheet_Sel_T", item::Flex0, c.value), c.caption) << c.value;
    // Another item of the same section has its own list.
    EXPECT_EQ(cache.caption("GI_Sheet_Sel_T", item::Flex1, 5), "Other");
    EXPECT_EQ(cache.caption("GI_Sheet_Sel_T", item::Flex1, 2), "error");
    // Built once: the same list answers again without reading the overlay.
    const auto reads = ovl.texts.rawLinesRead();
    // The list comes back as the same object, so cached lists must not be rebuilt while callers
    // still hold references to them.
    EXPECT_EQ(&cache.list("GI_Sheet_Sel_T", item::Flex0), &list);
    EXPECT_EQ(cache.caption("GI_Sheet_Sel_T", item::Flex0, 1), "One caption");
    EXPECT_EQ(ovl.texts.rawLinesRead(), reads);
}

// Positions run down each column: a, b, c, then d, e, which are 10, 20, 50, 30, 40.
TEST_F(SelectionLists, SteppingByPositionWrapsAround) {
    // Column by column: a b c, then d e.
    struct {
        int from, direction, to;
    } cases[] = {
        {10, 1, 20},  {20, 1, 50},
        {50, 1, 30},  {40, 1, 10},  // the last wraps to the first
        {10, -1, 40}, {30, -1, 50},
        {99, 1, 10},  {99, -1, 40},  // no choice: the first forward, the last backward
    };
    for (const auto& c : cases)
        EXPECT_EQ(cache.step("GI_Sheet_Sel_Grid", item::Flex2, c.from, c.direction), c.to)
            << c.from << " " << c.direction;
    // Three rows and two columns; d, at byPosition[3], sits in row 0 of column 1.
    const SelList& grid = cache.list("GI_Sheet_Sel_Grid", item::Flex2);
    EXPECT_EQ(grid.rowCount, 3);
    EXPECT_EQ(grid.colCount, 2);
    EXPECT_EQ(grid.byPosition[3].row, 0);
    EXPECT_EQ(grid.byPosition[3].col, 1);

    // A section in which no cell names the item has no choices.
    EXPECT_EQ(cache.list("GI_Sheet_Sel_Grid", item::Flex0).choiceCount(), 0);
    EXPECT_EQ(cache.caption("GI_Sheet_Sel_Grid", item::Flex0, 10), "error");
    // With no choices, step returns the value it was given.
    EXPECT_EQ(cache.step("GI_Sheet_Sel_Grid", item::Flex0, 7, 1), 7);
    // The section name gets "_Cells" added, and a missing key takes the reader's fatal path.
    EXPECT_FATAL(cache.list("GI_Sheet_Sel_None", item::Flex0),
                 "GTEX Error !\nThe index 'GI_Sheet_Sel_None_Cells' was not found.");
}

// A "[kind]" prefix is taken only when "]" comes before the first comma. Otherwise the text up to
// the first comma is the key, bracket included. rest is everything after the first comma, such as
// "a,b".
TEST(SheetDescriptor, KindKeyAndRest) {
    struct {
        const char* text;
        const char* kind;
        const char* key;
        const char* rest;
        SheetKind sheet;
    } cases[] = {
        {"[St_ChBank]GI_Sheet_Mch_Lmr,Bank 3", "St_ChBank", "GI_Sheet_Mch_Lmr", "Bank 3",
         SheetKind::Channel},
        {"[St_Common]GI_Sheet_Common", "St_Common", "GI_Sheet_Common", "", SheetKind::Settings},
        {"GI_Sheet_RptSite,R2", "", "GI_Sheet_RptSite", "R2", SheetKind::RepeaterSite},
        {"[St_ChBank]GI_Sheet_Mch,R", "St_ChBank", "GI_Sheet_Mch", "R", SheetKind::Channel},
        {"[Other]K,a,b", "Other", "K", "a,b", SheetKind::Plain},
        {"GI_Sheet_Dtmf", "", "GI_Sheet_Dtmf", "", SheetKind::Plain},
        {"[St_Common K,x]", "", "[St_Common K", "x]", SheetKind::Plain},
        {"", "", "", "", SheetKind::Plain},
    };
    // sheetKind is Channel for St_ChBank, Settings for St_Common, and RepeaterSite for key
    // GI_Sheet_RptSite without a kind; anything else is Plain.
    for (const auto& c : cases) {
        const SheetDescriptor d = parseSheetDescriptor(c.text);
        EXPECT_EQ(d.text, c.text);
        EXPECT_EQ(d.kind, c.kind) << c.text;
        EXPECT_EQ(d.key, c.key) << c.text;
        EXPECT_EQ(d.rest, c.rest) << c.text;
        EXPECT_EQ(d.sheetKind(), c.sheet) << c.text;
    }
}

}  // namespace
}  // namespace qx
