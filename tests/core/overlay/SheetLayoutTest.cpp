/*
 * Builds sheets from small in-memory overlays and checks the grid buildSheet returns: which Cells
 * line each row came from under directives and loops, the parsed cells, selection state, sizes and
 * fonts, and the popup outlines of one layout. Each test writes a Style, BasicCell and Cells
 * entry, reads it through cmcGTex and CellParser, and builds with FakeMeasure (10 pixels a byte,
 * 12 when bold) and FakeConditions choosing the model kind and image bytes. SheetOverlay packs
 * this for a sheet named "K", and its rowLines turns a build into line numbers. Broken overlays
 * must end in the fatal errors that EXPECT_FATAL names.
 */
#include <gtest/gtest.h>

#include "OverlayFixture.h"
#include "overlay/ItemIds.h"
#include "overlay/Names.h"
#include "overlay/Outline.h"
#include "overlay/SheetLayout.h"
#include "support/FatalTrap.h"
#include "support/KindNames.h"

namespace qx {
namespace {

// The in-memory layout of the bit-field popup for flags first..last, labels
// written by `label`, one array element per line.
std::vector<std::string> bitFieldLayout(int first, int last, std::string (*label)(int)) {
    // Builds sheet GI_Sheet_FBitsR with its cell models and two popup menus. The Cells entry opens
    // with an empty line, so the rows are: empty, headers, empty, flags, empty, empty. Odd columns
    // hold flag b = c/2 + 1 under label(b); even columns hold an empty header and, from column 2
    // on, a quarter-pillar cell.
    std::vector<std::string> l = {
        "#GI_Sheet_FBitsR_Style",     "(FixedCols=1)(FixedRows=1)",
        "#GI_Sheet_FBitsR_BasicCell", "{($Basic)(PopupMenu=GI_PMenu_NoItem)}",
        "#GI_Sheet_FBitsR_Cells",     ""};
    std::string header, flags;
    for (int a = first; a <= last; ++a)
        header += "|{($iChI)}" + label(a) + "|";
    for (int b = 1; b <= last - first + 1; ++b) {
        if (b > 1) flags += "{($iQp)}";
        flags += "|{($eWh)^(%CL_FBits[" + std::to_string(b) + "])}9|";
    }
    for (std::string s :
         {header,
          std::string(),
          flags,
          std::string(),
          std::string(),
          std::string("#"),
          std::string("#CellModel_iChI"),
          std::string("^-WH(Color=clGray)(Font=,,clWhite,,,fsBold,)"),
          std::string("#CellModel_eWh"),
          std::string("S<_WHB"),
          std::string("#CellModel_iQp"),
          std::string("(%CT_Null.CL_Misc_QuarterPillar)"),
          std::string("#CellModel_Basic"),
          std::string("<-(Color=clWindow)(Font=DEFAULT_CHARSET,,clWindowText,-17,,,)"
                      "(PopupMenu=GI_PMenu_Edit)"),
          std::string("#GI_PMenu_NoItem_BasicCell"),
          std::string("{($Basic)}"),
          std::string("#GI_PMenu_NoItem_Body"),
          std::string("+No item\t{(%CT_PopupMenu.CL_PMenu_NoItem)}"),
          std::string("#"),
          std::string("#GI_PMenu_Edit_BasicCell"),
          std::string("{($Basic)(%CT_PopupMenu.)}"),
          std::string("#GI_PMenu_Edit_Body"),
          std::string("+Edit...\t{(%CT_PopupMenu.CL_PMenu_Edit:Enter)}"),
          std::string("#"),
          std::string("#End_Of_Ovl"),
          std::string()})
        l.push_back(s);
    return l;
}

// The last digit of a, so flag 10's column is headed "0".
std::string decimalTenIsZero(int a) {
    return std::to_string(a % 10);
}

TEST(SheetLayout, TheBitFieldPopupLayoutBuildsCellByCell) {
    const std::vector<std::string> lines = bitFieldLayout(1, 10, decimalTenIsZero);
    // Six lines before the loop plus twenty-six pushed in it.
    ASSERT_EQ(lines.size(), 32u);
    cmcGTex texts;
    texts.setLineSource(&lines);
    CellParser parser(texts);
    test::FakeMeasure measure;
    SheetOptions options;
    options.measure = &measure;
    const SheetLayout sheet = buildSheet("GI_Sheet_FBitsR", texts, parser, options);

    // Six rows, one per Cells line up to its closing "#"; the style's FixedCols and FixedRows are
    // kept as given.
    ASSERT_EQ(sheet.rowCount(), 6);
    ASSERT_EQ(sheet.colCount(), 20);
    EXPECT_EQ(sheet.fixedCols(), 1);
    EXPECT_EQ(sheet.fixedRows(), 1);
    EXPECT_EQ(sheet.titleHeight(), 0);

    const Cell& basic = sheet.basicCell();
    EXPECT_EQ(basic.layoutFlags, 4);  // "<-"
    EXPECT_EQ(basic.color, clWindow);
    // The BasicCell line's own PopupMenu overrides the GI_PMenu_Edit of the Basic model it names.
    EXPECT_EQ(basic.popupMenu, "GI_PMenu_NoItem");
    ASSERT_TRUE(basic.font);
    EXPECT_EQ(basic.font->charset, 1);
    EXPECT_EQ(basic.font->color, clWindowText);
    EXPECT_EQ(basic.font->height, -17);

    // No directives, so row r is line r; the style has no MultiSelect, so no row may join a range.
    for (int r = 0; r < 6; ++r) {
        EXPECT_EQ(sheet.row(r).line, r);
        EXPECT_FALSE(sheet.mayJoinRange(r));
    }
    for (int c = 0; c < 20; ++c) {
        SCOPED_TRACE("column " + std::to_string(c));
        const bool flagColumn = c % 2 == 1;
        for (int r : {0, 2, 4, 5}) {  // spacer rows: no cells of their own
            const Cell& cell = sheet.cell(c, r);
            EXPECT_EQ(cell.item, kNoItem);
            EXPECT_EQ(cell.layoutFlags, 0);
            EXPECT_EQ(cell.text, "");
            // Spacer cells still report the basic cell's popup menu.
            EXPECT_EQ(cell.popupMenuKey(), "GI_PMenu_NoItem");
        }
        const Cell& head = sheet.cell(c, 1);
        const Cell& value = sheet.cell(c, 3);
        EXPECT_EQ(head.basic, &basic);
        EXPECT_EQ(value.basic, &basic);
        EXPECT_EQ(head.item, kNoItem);
        if (flagColumn) {
            const int b = c / 2 + 1;
            EXPECT_EQ(head.text, std::to_string(b % 10));
            EXPECT_EQ(head.layoutFlags, 1 | 4 | kFlagW | kFlagH);
            EXPECT_EQ(head.color, clGray);
            ASSERT_TRUE(head.font);
            // Blank fields of the model's Font take the basic font's charset and height; colour
            // and bold come from the model.
            EXPECT_EQ(*head.font, (Font{1, "", clWhite, -17, kFontBold}));

            EXPECT_EQ(value.cellType, kNoCellType);
            EXPECT_EQ(value.item, item::CL_FBits);
            EXPECT_EQ(value.index, b);
            EXPECT_EQ(value.text, "9");
            EXPECT_EQ(value.layoutFlags, 1 | 8 | kFlagW | kFlagH | kFlagB);
            EXPECT_EQ(value.optionFlags, kFlagS);
            EXPECT_EQ(value.color, clWindow);
            EXPECT_FALSE(value.font);
            // The value cell has no font of its own and falls back to the basic cell's.
            EXPECT_EQ(value.effectiveFont(), &*basic.font);
            EXPECT_EQ(value.popupMenuKey(), "GI_PMenu_NoItem");
            // Bold label: 12 px + 8 margins beats "9" in the basic font.
            EXPECT_EQ(sheet.colWidth(c), 20);
        } else {
            EXPECT_EQ(head.text, "");
            EXPECT_EQ(head.layoutFlags, 4);
            EXPECT_FALSE(head.font);
            if (c == 0) {
                EXPECT_EQ(value.item, kNoItem);
            } else {
                EXPECT_EQ(value.cellType, cell::CT_Null);
                EXPECT_EQ(value.item, item::CL_Misc_QuarterPillar);
            }
            EXPECT_EQ(value.layoutFlags, 4);
            EXPECT_EQ(value.optionFlags, 0);
            // Columns without a W cell keep the 1-pixel default.
            EXPECT_EQ(sheet.colWidth(c), 1);
        }
    }
    // Rows with H cells are the basic font's 17 plus 2; spacer rows keep the 1-pixel default.
    const int heights[] = {1, 19, 1, 19, 1, 1};
    for (int r = 0; r < 6; ++r)
        EXPECT_EQ(sheet.rowHeight(r), heights[r]) << r;

    // The popup menus of the same table.
    const Outline noItem = buildOutline("GI_PMenu_NoItem", texts, parser);
    // In a menu body the text before the tab is the caption, and the cell after it gives type and
    // item.
    ASSERT_EQ(noItem.roots.size(), 1u);
    EXPECT_EQ(noItem.roots[0].cell.text, "No item");
    EXPECT_EQ(noItem.roots[0].depth, 0);
    EXPECT_EQ(noItem.roots[0].cell.cellType, cell::CT_PopupMenu);
    EXPECT_EQ(noItem.roots[0].cell.item, item::CL_PMenu_NoItem);
    const Outline edit = buildOutline("GI_PMenu_Edit", texts, parser);
    ASSERT_EQ(edit.roots.size(), 1u);
    // The menu's basic cell supplies CT_PopupMenu; ":Enter" after the item becomes the argument.
    EXPECT_EQ(edit.basic->cellType, cell::CT_PopupMenu);
    EXPECT_EQ(edit.roots[0].cell.text, "Edit...");
    EXPECT_EQ(edit.roots[0].cell.item, item::CL_PMenu_Edit);
    EXPECT_EQ(edit.roots[0].cell.argument, "Enter");
    EXPECT_EQ(edit.roots[0].cell.popupMenuKey(), "GI_PMenu_Edit");
    // The Basic model's -17 reaches the item through the menu's basic cell.
    EXPECT_EQ(edit.roots[0].cell.effectiveFont()->height, -17);
}

// A sheet "K" of the given cell lines, an empty style and a plain basic cell.
struct SheetOverlay : test::MemoryOverlay {
    // The default basic font is 10 high, so with FakeMeasure every row is 10 high and every
    // character 10 wide.
    explicit SheetOverlay(const std::vector<std::string>& cells, const std::string& style = "",
                          const std::string& basic = "{(Font=,,,-10,,,)}")
        : MemoryOverlay(linesOf(cells, style, basic)) {}
    static std::vector<std::string> linesOf(const std::vector<std::string>& cells,
                                            const std::string& style, const std::string& basic) {
        // MemoryOverlay appends "#End_Of_Ovl" after the closing "#".
        std::vector<std::string> l = {"#K_Style", style, "#K_BasicCell", basic, "#K_Cells"};
        l.insert(l.end(), cells.begin(), cells.end());
        l.push_back("#");
        return l;
    }
    // Fills in the fixture's measure and conditions only where the caller left them null; every
    // call parses afresh, so measure.calls adds up across builds.
    SheetLayout build(SheetOptions options = {}) {
        if (!options.measure) options.measure = &measure;
        if (!options.conditions) options.conditions = &conditions;
        return buildSheet("K", texts, parser, options);
    }
    // Each row's index within the Cells entry, directive lines counted, so directive and loop
    // effects read as line lists.
    std::vector<int> rowLines(SheetOptions options = {}) {
        const SheetLayout s = build(options);
        std::vector<int> lines;
        for (int r = 0; r < s.rowCount(); ++r)
            lines.push_back(s.row(r).line);
        return lines;
    }
    test::FakeMeasure measure;
    test::FakeConditions conditions;
};

using Lines = std::vector<int>;

TEST(SheetLayout, DirectivesSkipLines) {
    const std::vector<std::string> rows = {":(Only_Mob 2)", "a", "b", "c"};
    SheetOverlay handy(rows);
    // The default Lmr is not mobile, so Only_Mob 2 skips "a" and "b"; the directive line itself
    // never becomes a row.
    EXPECT_EQ(handy.rowLines(), (Lines{3}));
    SheetOverlay mobile(rows);
    mobile.conditions.kind = ModelKind::Pmr_Mob;
    EXPECT_EQ(mobile.rowLines(), (Lines{1, 2, 3}));

    struct {
        std::vector<std::string> cells;
        Lines want;
    } cases[] = {
        {{":(Never 1)", "a", "b"}, {2}},
        {{":(Never)", "a", "b"}, {1, 2}},
        {{":(Never 2)", ":(Never 5)", "a", "b"}, {3}},  // a skipped directive line does nothing
        {{":(Only_Handy 1)(Never 2)", "a", "b", "c"}, {3}},
        {{":(Only_Handy 1)", "a"}, {1}},
        {{":(Only_NFont 1)", "a", ":(Only_TFont 1)", "b", "c"}, {3, 4}},
        {{":(Only_Pmr 1)(Only_SACC 1)(Only_Ltr)", "a"}, {1}},  // settings only
        {{":(Unknown 3)", "a"}, {1}},
        {{":(Only_Print 1)", "a"}, {1}},  // repeater site sheets only
    };
    // A count-less Never skips nothing; a directive line skipped by another is not applied;
    // Only_Handy holds on the default kind, so only Never 2 acts in its line; unknown names are
    // ignored.
    for (const auto& c : cases) {
        SheetOverlay s(c.cells);
        EXPECT_EQ(s.rowLines(), c.want) << c.cells[0];
    }
    SheetOverlay font({":(Only_NFont 1)", "a", ":(Only_TFont 1)", "b", "c"});
    font.conditions.bytes[0x16D00] = 0x04;
    // With this image byte set the two fonts swap: "a" shows and "b" is skipped, where the default
    // keeps "b" and "c".
    EXPECT_EQ(font.rowLines(), (Lines{1, 4}));
}

TEST(SheetLayout, SettingsDirectivesFollowTheModelVariant) {
    const std::vector<std::string> rows = {":(Only_Pmr 1)",  "pmr",  ":(Only_Lmr 1)",     "lmr",
                                           ":(Only_ZEPH 1)", "zeph", ":(Only_notZEPH 1)", "nz",
                                           ":(Only_P25 1)",  "p25",  ":(Only_Analog 1)",  "analog",
                                           ":(Only_Ltr 1)",  "ltr",  ":(Only_SACC 1)",    "sacc"};
    // Each directive guards the one text line after it; on a settings sheet these directives hide
    // rows, on other sheets they do not.
    struct {
        ModelKind kind;
        std::uint8_t sacc;
        std::vector<std::string> want;
    } cases[] = {
        {ModelKind::Lmr, 0, {"lmr", "nz", "analog"}},
        {ModelKind::LmrLtr_Mob, 0x08, {"lmr", "nz", "analog", "ltr", "sacc"}},
        {ModelKind::LmrP25, 0xF7, {"lmr", "nz", "p25"}},
        {ModelKind::Pmr, 0, {"pmr", "nz", "analog"}},
        {ModelKind::PmrZ_Mob, 0, {"pmr", "zeph", "analog"}},
    };
    for (const auto& c : cases) {
        SheetOverlay s(rows);
        s.conditions.kind = c.kind;
        // Only LmrLtr_Mob, with 0x08 at this address, shows "ltr" and "sacc".
        s.conditions.bytes[0x000B] = c.sacc;
        SheetOptions options;
        options.kind = SheetKind::Settings;
        const SheetLayout sheet = s.build(options);
        std::vector<std::string> texts;
        for (int r = 0; r < sheet.rowCount(); ++r)
            texts.push_back(sheet.cell(0, r).text);
        EXPECT_EQ(texts, c.want) << c.kind;
    }
    SheetOverlay site({":(Only_Print 1)", "a", "b"});
    SheetOptions options;
    options.kind = SheetKind::RepeaterSite;
    // Only_Print on a repeater site skips its line unless options.printCondition holds.
    EXPECT_EQ(site.rowLines(options), (Lines{2}));
    options.printCondition = true;
    EXPECT_EQ(site.rowLines(options), (Lines{1, 2}));
}

TEST(SheetLayout, OneLineLoopsCopyTheRowAbove) {
    SheetOverlay s({"{H(%CL_Mch_No[0])}head|x", ":(LoopFrom 4)",
                    "{WH(%CT_Mch.CL_Mch_Text[7])}row\\(@ch1)|{(%CL_Mch_FreqR[7]:a)}f", ":(LoopTo)",
                    "tail"});
    const SheetLayout sheet = s.build();
    EXPECT_EQ(s.measure.calls, 2);  // the head and the first pass; copies measure nothing
    EXPECT_EQ(s.rowLines(), (Lines{0, 2, 2, 2, 2, 4}));
    ASSERT_EQ(sheet.rowCount(), 6);
    for (int r = 1; r <= 4; ++r) {
        const Cell& name = sheet.cell(0, r);
        EXPECT_EQ(name.item, item::CL_Mch_Text);
        EXPECT_EQ(name.cellType, cell::CT_Mch);
        // Copies advance the index by one per pass, 7 to 10, but keep the first pass's text, so
        // "@ch1" stays 0.
        EXPECT_EQ(name.index, 7 + r - 1);
        EXPECT_EQ(name.text, "row0");
        EXPECT_EQ(sheet.cell(1, r).index, 7 + r - 1);
        EXPECT_EQ(sheet.cell(1, r).argument, "a");
        // The H name cell: the basic font's 10 plus 2.
        EXPECT_EQ(sheet.rowHeight(r), 12);
    }
    // "row0" is the widest W text of column 0: 4 × 10 + 8; the head cell has no W.
    EXPECT_EQ(sheet.colWidth(0), 48);

    // A sheet opened for an item and index starts on its first selectable cell.
    int col = -1, row = -1;
    // Loop cells carry no S flag, so no selectable CL_Mch_Text[8] is found.
    EXPECT_FALSE(sheet.findSelectable(item::CL_Mch_Text, 8, col, row));  // not selectable
    SheetOverlay pick(
        {"{S(%CL_Mch_No[1])}|{(%CL_Mch_Text[2])}", "{(%CL_Mch_Text[2])}|{S(%CL_Mch_Text[2])}"});
    // Row 0 column 1 and row 1 column 0 match item and index but are not selectable; row 1 column
    // 1 is the first that is.
    ASSERT_TRUE(pick.build().findSelectable(item::CL_Mch_Text, 2, col, row));
    EXPECT_EQ(col, 1);
    EXPECT_EQ(row, 1);
    // The only CL_Mch_No cell has index 1, not 2.
    EXPECT_FALSE(pick.build().findSelectable(item::CL_Mch_No, 2, col, row));

    SheetOverlay once({":(LoopFrom 0)", "a", ":(LoopTo)"});
    // A zero count still shows the body once.
    EXPECT_EQ(once.rowLines(), (Lines{1}));
}

TEST(SheetLayout, MultiLineLoopsParseEachPassAndContinueTheCounters) {
    SheetOverlay s({":(LoopFrom 3)", "{(@ch1++)(%CL_Mch_No[@ch1])}\\(@ch1)", "sub", ":(LoopTo)",
                    "{(@ch1++)}\\(@ch1)"});
    const SheetLayout sheet = s.build();
    // Each pass reparses its lines, so "@ch1++" counts 1, 2, 3 through the loop and 4 on the tail
    // line after it.
    EXPECT_EQ(s.rowLines(), (Lines{1, 2, 1, 2, 1, 2, 4}));
    const char* want[] = {"1", "sub", "2", "sub", "3", "sub", "4"};
    for (int r = 0; r < 7; ++r)
        EXPECT_EQ(sheet.cell(0, r).text, want[r]);
    // Row 4 is the third pass, whose index [@ch1] read 3.
    EXPECT_EQ(sheet.cell(0, 4).index, 3);
    EXPECT_EQ(sheet.counters()[1], 4);

    // A loop without its end runs once; a stray LoopTo does not spoil the next loop.
    SheetOverlay open({":(LoopFrom 3)", "a", "b"});
    EXPECT_EQ(open.rowLines(), (Lines{1, 2}));
    SheetOverlay stray({":(LoopTo)", ":(LoopFrom 2)", "a", ":(LoopTo)"});
    EXPECT_EQ(stray.rowLines(), (Lines{2, 2}));

    // The repetition takes the lines after the loop's start, so a directive
    // line in the body comes back as a row; its cells beyond the grid are
    // dropped.
    SheetOverlay wide({":(LoopFrom 2)", "a", ":(SelectON)|x|y|z", "b", ":(LoopTo)"});
    const SheetLayout w = wide.build();
    // The first pass gives two rows, "a" and "b"; the copy takes the two lines after LoopFrom, "a"
    // and the directive line, so "b" is not repeated.
    EXPECT_EQ(wide.rowLines(), (Lines{1, 3, 1, 2}));
    ASSERT_EQ(w.colCount(), 1);
    // The directive line's first cell keeps its text; x, y and z fall outside the one column the
    // sheet has.
    EXPECT_EQ(w.cell(0, 3).text, ":(SelectON)");
}

// A loop count is the overlay's word, up to the integer limit: a sheet is
// bounded, beyond it the overlay is as broken as one without cells.
TEST(SheetLayout, LoopCountsCannotAskForUnboundedSheets) {
    SheetOverlay repeaters({":(LoopFrom 2560)", "a|b", ":(LoopTo)"});
    // 2560 passes of a two-cell line still build.
    EXPECT_EQ(repeaters.build().rowCount(), 2560);
    SheetOverlay empty({":(LoopFrom 2147483647)", ":(LoopTo)", "a"});
    // An empty body repeated INT_MAX times adds no rows; only "a" remains.
    EXPECT_EQ(empty.rowLines(), (Lines{2}));
    const std::string wide(200, '|');
    for (auto cells :
         std::vector<std::vector<std::string>>{{":(LoopFrom 2147483647)", "a", ":(LoopTo)"},
                                               {":(LoopFrom 99999999999)", "a", "b", ":(LoopTo)"},
                                               {":(LoopFrom 5000)", "a" + wide, ":(LoopTo)"}}) {
        SCOPED_TRACE(cells[0]);
        SheetOverlay s(cells);
        // INT_MAX passes with a row, a count beyond the int range, and 5000 passes of a 201-cell
        // line each end in the fatal error.
        EXPECT_FATAL(s.build(), "Illegal Cell assign");
    }
}

TEST(SheetLayout, LoopFromWithoutANumberBelongsToTheChannelSheet) {
    const std::vector<std::string> rows = {"head", ":(LoopFrom)", "ch", ":(LoopTo)"};
    SheetOverlay plain(rows);
    // On a plain sheet a count-less LoopFrom runs the body once; on a channel sheet
    // options.openLoopCount sets the passes.
    EXPECT_EQ(plain.rowLines(), (Lines{0, 2}));
    SheetOverlay channel(rows);
    SheetOptions options;
    options.kind = SheetKind::Channel;
    options.openLoopCount = 3;
    EXPECT_EQ(channel.rowLines(options), (Lines{0, 2, 2, 2}));
}

TEST(SheetLayout, SelectionStateOfRows) {
    const std::vector<std::string> rows = {"a", ":(SelectOFF)",        "b", ":(LoopFrom 2)",
                                           "c", ":(SelectON)(LoopTo)", "d"};
    for (const char* style :
         {"", "(MultiSelect=Line)", "(MultiSelect=Cell)", "(MultiSelect=line)"}) {
        SheetOverlay s(rows, style);
        const SheetLayout sheet = s.build();
        // Rows: "a", "b", the first pass of "c", its copy, "d".
        ASSERT_EQ(sheet.rowCount(), 5);
        // Only the exact words Line and Cell turn multi-select on; "line" in lower case leaves
        // None.
        const bool multi = sheet.style().multiSelect != MultiSelect::None;
        EXPECT_EQ(multi, std::string(style) == "(MultiSelect=Line)" ||
                             std::string(style) == "(MultiSelect=Cell)");
        // The loop's repetition takes the state at its end.
        const bool select[] = {true, false, false, true, true};
        // Rows start selectable; SelectOFF clears it for "b" and the first "c", and the SelectON
        // on the LoopTo line sets it for the copy and "d".
        for (int r = 0; r < 5; ++r) {
            EXPECT_EQ(sheet.row(r).select, select[r]) << r;
            // A row may join a range only when multi-select is on and the row is selectable.
            EXPECT_EQ(sheet.mayJoinRange(r), multi && select[r]) << style << r;
        }
    }
}

TEST(SheetLayout, SectionsWithoutCellsOrRowsAreFatal) {
    // No lines, only empty lines, every line skipped, or only a directive: each leaves the grid
    // without a cell.
    for (auto cells : std::vector<std::vector<std::string>>{
             {}, {"", ""}, {":(Never 1)", "a"}, {":(SelectON)"}}) {
        SheetOverlay s(cells);
        EXPECT_FATAL(s.build(), "Illegal Cell assign");
    }
    SheetOverlay s({"a|b", "c"});
    const SheetLayout sheet = s.build();
    EXPECT_EQ(sheet.cell(1, 1).item, kNoItem);  // beyond the line's cells
    EXPECT_EQ(sheet.cell(1, 1).text, "");
    // Any coordinate outside the 2 × 2 grid, negative or at the count, is fatal; so are colWidth
    // and rowHeight past the end.
    for (auto [c, r] : std::vector<std::pair<int, int>>{{-1, 0}, {2, 0}, {0, 2}, {0, -1}}) {
        EXPECT_FATAL(sheet.cell(c, r), "Illegal Cell selection");
    }
    EXPECT_FATAL(sheet.colWidth(2), "Illegal Cell selection");
    EXPECT_FATAL(sheet.rowHeight(2), "Illegal Cell selection");
}

TEST(SheetLayout, Style) {
    // Unknown groups such as Other=1 are ignored.
    const SheetStyle style = parseSheetStyle(
        "(TitleString=Scan (list))(TitleColor=clRed)(TitleFont=,,clWhite,-20,,fsItalic,)"
        "(FixedCols=5)(FixedRows=9)(NoPrint)(PrintFontRatio=80)(MultiSelect=Cell)(Other=1)");
    EXPECT_EQ(style.title, "Scan (list");  // groups end at the first ")"
    EXPECT_EQ(style.titleColor, 0x000000FFu);
    ASSERT_TRUE(style.titleFont);
    EXPECT_EQ(*style.titleFont, (Font{1, "", clWhite, -20, kFontItalic}));
    EXPECT_TRUE(style.noPrint);
    EXPECT_EQ(style.printFontRatio, 80);
    EXPECT_EQ(style.multiSelect, MultiSelect::Cell);
    // A space after NoPrint leaves it unrecognised, and TitleString or FixedCols without "=" set
    // nothing; the defaults are clGrayText and a ratio of 100.
    const SheetStyle none = parseSheetStyle("(NoPrint )(TitleString)(FixedCols)");
    EXPECT_FALSE(none.noPrint);
    EXPECT_EQ(none.title, "");
    EXPECT_EQ(none.titleColor, clGrayText);
    EXPECT_EQ(none.printFontRatio, 100);

    SheetOverlay s({"a|b", "c"}, "(FixedCols=5)(FixedRows=5)(TitleString=Title)");
    const SheetLayout sheet = s.build();
    // Fixed counts are cut to fit the grid: with two columns and two rows, the requested 5 become
    // 1.
    EXPECT_EQ(sheet.fixedCols(), 1);
    EXPECT_EQ(sheet.fixedRows(), 1);
    EXPECT_EQ(sheet.titleHeight(), 10 + 2 + 8);  // basic font, bevel, 8
}

// A typed name may be all of the widest character: its column holds that many,
// in the cell's own font, however short the caption above it.
TEST(SheetLayout, ANameColumnHoldsItsLengthOfTheWidestCharacter) {
    // 'W' is 9 wide and any other character 5, both doubled in bold; every line is 10 high.
    struct WideW : TextMeasure {
        Extent lineExtent(const Font& font, std::string_view line) override {
            int w = 0;
            for (char c : line)
                w += (c == 'W' ? 9 : 5) * (font.bold() ? 2 : 1);
            return {w, 10};
        }
    } measure;
    // Only CL_Mch_Text reports a length, 4.
    struct Names : CellTexts {
        int textLength(int item) const override { return item == item::CL_Mch_Text ? 4 : 0; }
    } names;
    SheetOverlay s({"{W}Name|{W}Tone", "{W(%CT_Mch.CL_Mch_Text[0])}|{W(%CT_Mch.CL_Mch_Tot[0])}",
                    "{W(Font=,,,,,fsBold,)(%CT_Mch.CL_Mch_Text[1])}|x"});
    SheetOptions options;
    options.measure = &measure;
    // Without options.cellTexts, "Name" sets the width: 4 × 5 + 8 = 28.
    EXPECT_EQ(s.build(options).colWidth(0), 4 * 5 + 8) << "without the names, the caption";
    options.cellTexts = &names;
    const SheetLayout sheet = s.build(options);
    // Row 2's bold name cell gives 4 × 9 × 2 + 8 = 80, above the 4 × 9 + 8 = 44 of row 1.
    EXPECT_EQ(sheet.colWidth(0), 4 * 9 * 2 + 8) << "four bold Ws";
    EXPECT_EQ(sheet.colWidth(1), 4 * 5 + 8) << "another item keeps its caption's width";
}

TEST(SheetLayout, SizesFollowWAndHCellsAndNeverShrink) {
    SheetOverlay s({"{W}abc|{H}x\\ny|{WH(Font=,,,-20,,fsBold,)}z", "{W}a|{WH}long text|q"});
    const SheetLayout sheet = s.build();
    // "abc" at 30 + 8 beats "a" at 10 + 8 in the row below: widths never shrink.
    EXPECT_EQ(sheet.colWidth(0), 30 + 8);
    // Column 1 takes "long text" only; the H-only cell above does not widen it.
    EXPECT_EQ(sheet.colWidth(1), 90 + 8);
    EXPECT_EQ(sheet.colWidth(2), 12 + 8);
    EXPECT_EQ(sheet.rowHeight(0), 20 + 2);  // the bold cell's own font
    EXPECT_EQ(sheet.rowHeight(1), 10 + 2);
    // Two lines of text are twice as high.
    SheetOverlay two({"{H}x\\ny"});
    EXPECT_EQ(two.build().rowHeight(0), 20 + 2);

    // On paper the defaults and margins grow with the printer's resolution,
    // and the print ratio scales the basic font.
    SheetOverlay paper({"{WH}ab|c"}, "(PrintFontRatio=50)");
    SheetOptions options;
    options.printerDpi = 600;
    const SheetLayout printed = paper.build(options);
    // At 600 dpi margin() is 5 and every default scales by it: column 0 is "ab" at 10 a byte plus
    // 8 × 5, the non-W column 1 × 5, the row 5 plus 2 × 5.
    EXPECT_EQ(printed.margin(), 5);
    // PrintFontRatio 50 halves the basic font's -10.
    EXPECT_EQ(printed.basicCell().font->height, -5);
    EXPECT_EQ(printed.colWidth(0), 2 * 10 + 8 * 5);
    EXPECT_EQ(printed.colWidth(1), 5);
    EXPECT_EQ(printed.rowHeight(0), 5 + 2 * 5);
    options.printerDpi = 100;
    EXPECT_EQ(paper.build(options).margin(), 1);
}

TEST(SheetLayout, TheBasicCellCarriesTheViewFont) {
    SheetOverlay s({"a"});
    SheetOptions options;
    options.fontScalePercent = 150;
    // 150 percent of the basic font's -10.
    EXPECT_EQ(s.build(options).basicCell().font->height, -15);
    options.fontHeight = -22;
    // An explicit fontHeight wins over the scale percent.
    EXPECT_EQ(s.build(options).basicCell().font->height, -22);
    // The print ratio applies on paper only.
    SheetOverlay r({"a"}, "(PrintFontRatio=50)");
    EXPECT_EQ(r.build().basicCell().font->height, -10);
    // Without a font of its own the basic cell gets a fresh one, then scaled.
    SheetOverlay fresh({"a"}, "", "");
    options = {};
    options.fontScalePercent = 200;
    EXPECT_EQ(fresh.build(options).basicCell().font->height, 2 * Font::kDefaultHeight);
}

}  // namespace
}  // namespace qx
