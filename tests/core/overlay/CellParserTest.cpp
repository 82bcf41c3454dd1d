/*
 * Checks the overlay cell markup parser. It covers splitting rows at unescaped bars, brace groups
 * with attributes and item references, flag letters, cell models taken from an in-memory overlay
 * and applied recursively, font specs, escapes in the display text, and counter expressions.
 * Faults end in fatal messages, which `EXPECT_FATAL` catches. Each parse may start from a basic
 * cell, whose values the parsed cell inherits unless its own groups change them.
 */
#include <gtest/gtest.h>

#include "OverlayFixture.h"
#include "overlay/ItemIds.h"
#include "support/FatalTrap.h"

namespace qx {
namespace {

class CellMarkup : public ::testing::Test {
protected:
    // The `Outer` model uses `eWh` inside it, and the `Loop` model names itself so that parsing it
    // runs into the nesting limit.
    test::MemoryOverlay ovl{{
        "#CellModel_iChI",
        "^-WH(Color=clGray)(Font=,,clWhite,,,fsBold,)",
        "#CellModel_eWh",
        "S<_WHB",
        "#CellModel_Outer",
        "(ImageIndex=4)($eWh)T",
        "#CellModel_Loop",
        "($Loop)",
    }};
    // Zeroed once per test and shared by every parse in that test. This is why counter steps in
    // the Counters test build on each other.
    Counters counters{};

    Cell parse(const std::string& text, const Cell* basic = nullptr) {
        Cell cell;
        // Only the first cell is parsed; the rest of the text returned by `parseNextCell` is
        // thrown away.
        ovl.parser.parseNextCell(text, cell, basic, &counters);
        return cell;
    }
    std::vector<std::string> texts(std::string row) {
        std::vector<std::string> out;
        std::string_view rest = row;
        while (!rest.empty()) {
            Cell cell;
            // Each call consumes one cell up to and including its bar, and returns what is left. A
            // closing bar therefore ends the last cell without starting an empty one, so `|a|b|`
            // gives three texts and `|` gives one.
            rest = ovl.parser.parseNextCell(rest, cell, nullptr, &counters);
            out.push_back(cell.text);
        }
        return out;
    }
};

using Texts = std::vector<std::string>;

TEST_F(CellMarkup, RowsSplitAtUnescapedBars) {
    EXPECT_EQ(texts("|a|b|"), (Texts{"", "a", "b"}));
    EXPECT_EQ(texts("a|b"), (Texts{"a", "b"}));
    EXPECT_EQ(texts("a\\|b|c"), (Texts{"a|b", "c"}));
    EXPECT_EQ(texts("|"), (Texts{""}));
    // A multi-byte character before a bar neither splits nor swallows it.
    EXPECT_EQ(texts("\xE2\x80\x94|x|y"), (Texts{"\xE2\x80\x94", "x", "y"}));
    EXPECT_EQ(texts("\xE2|x"), (Texts{"\xE2", "x"}));
    EXPECT_EQ(CellParser::countCells(""), 0);
    // `|x1||x2|` counts four cells: an empty one, `x1`, an empty one and `x2`. The trailing bar
    // starts none.
    EXPECT_EQ(CellParser::countCells("|{($iChI)}1||{($iChI)}2|"), 4);
    // In C this string is `a\\|b`. The first backslash escapes the second, so the bar still splits
    // the text.
    EXPECT_EQ(CellParser::countCells("a\\\\|b"), 2);  // an escaped backslash escapes nothing
}

TEST_F(CellMarkup, AttributeAndDisplayText) {
    Cell c = parse("{($iChI)}12");
    EXPECT_EQ(c.text, "12");
    EXPECT_EQ(c.color, clGray);
    c = parse("{(%CT_PopupMenu.)}");
    EXPECT_EQ(c.text, "");
    EXPECT_EQ(c.cellType, cell::CT_PopupMenu);
    EXPECT_EQ(c.item, kNoItem);
    c = parse("a{W}b{H}c");  // several brace groups, text around them
    EXPECT_EQ(c.text, "abc");
    EXPECT_TRUE(c.has(kFlagW) && c.has(kFlagH));
}

TEST_F(CellMarkup, ItemReferences) {
    Cell mch;
    mch.cellType = cell::CT_Mch;
    struct {
        const char* text;
        const Cell* basic;
        int cellType, item, index;
        const char* argument;
    } cases[] = {
        {"{(%CT_PopupMenu.CL_PMenu_Edit:Enter)}", nullptr, cell::CT_PopupMenu, item::CL_PMenu_Edit,
         0, "Enter"},
        {"{(%CT_Null.CL_Misc_QuarterPillar)}", nullptr, cell::CT_Null, item::CL_Misc_QuarterPillar,
         0, ""},
        {"{(%CL_Mch_Text)}", &mch, cell::CT_Mch, item::CL_Mch_Text, 0, ""},
        {"{(%CL_FBits[3])}", &mch, cell::CT_Mch, item::CL_FBits, 3, ""},
        {"{(%CL_FBits[7)}", nullptr, kNoCellType, item::CL_FBits, 7, ""},
        {"{(%CL_FBits[-2]:x)}", nullptr, kNoCellType, item::CL_FBits, -2, "x"},
        {"{(%CL_Null:a\\:b\\\\c\\)d)}", nullptr, kNoCellType, item::CL_Null, 0, "a:b\\c)d"},
        // A dot in the argument is no cell-type separator.
        {"{(%CL_PMenu_Edit:Edit...)}", nullptr, kNoCellType, item::CL_PMenu_Edit, 0, "Edit..."},
        {"{(%CL_Check_Mch:[St_ChBank]GI_Sheet_Mch_Lmr,Bank 3)}", nullptr, kNoCellType,
         item::CL_Check_Mch, 0, "[St_ChBank]GI_Sheet_Mch_Lmr,Bank 3"},
        {"{(%.CL_Null)}", &mch, kNoCellType, item::CL_Null, 0, ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.text);
        Cell c = parse(k.text, k.basic);
        EXPECT_EQ(c.cellType, k.cellType);
        EXPECT_EQ(c.item, k.item);
        EXPECT_EQ(c.index, k.index);
        EXPECT_EQ(c.argument, k.argument);
    }
    EXPECT_FATAL(parse("{(%CL_Nope)}"), "Cannot use the specified cell.\n'CL_Nope'");
    EXPECT_FATAL(parse("{(%CT_Nope.CL_Null)}"), "Cannot use the specified category.\n'CT_Nope'");
}

TEST_F(CellMarkup, FlagLettersAndNegation) {
    // The basic flags are B and W for layout and S as an option. `^` and `-` add alignment bits 1
    // and 4. A letter the parser does not know, or one escaped with a backslash, changes nothing.
    Cell basic = parse("{B<~WS}");
    struct {
        const char* text;
        std::uint8_t layout, option;
    } cases[] = {
        {"{!B}", kFlagW, kFlagS},
        {"{^-}", kFlagB | kFlagW | 1 | 4, kFlagS},
        {"{^<}", kFlagB | kFlagW, kFlagS},
        {"{!^!W!S}", kFlagB | 1, 0},         // "!" does not negate an alignment letter
        {"{!xB}", kFlagB | kFlagW, kFlagS},  // ...and is spent on any letter
        {"{>_+HT}", kFlagB | kFlagW | kFlagJoin | kFlagH | 2 | 8, kFlagS | kFlagT},
        {"{\\BQ?}", kFlagB | kFlagW, kFlagS},  // escaped and unknown letters do nothing
    };
    for (const auto& k : cases) {
        Cell c = parse(k.text, &basic);
        EXPECT_EQ(c.layoutFlags, k.layout) << k.text;
        EXPECT_EQ(c.optionFlags, k.option) << k.text;
    }
}

TEST_F(CellMarkup, CellModelsApplyRecursively) {
    // The model sets colour, style and alignment. The height of -17 is kept from the basic cell's
    // font, because the model's font spec leaves that field empty.
    Cell basic = parse("{(Font=DEFAULT_CHARSET,,clWindowText,-17,,,)}");
    Cell c = parse("{($iChI)}x", &basic);
    EXPECT_EQ(c.horzAlign(), Align::Centre);
    EXPECT_EQ(c.vertAlign(), Align::Centre);
    EXPECT_TRUE(c.has(kFlagW) && c.has(kFlagH));
    EXPECT_EQ(c.color, clGray);
    ASSERT_TRUE(c.font);
    EXPECT_EQ(c.font->color, clWhite);
    EXPECT_EQ(c.font->style, kFontBold);
    EXPECT_EQ(c.font->height, -17);  // the basic cell's font, changed

    // `Outer` adds its image index and the flags of `eWh` (`S<_WHB`). These give a selectable cell
    // with row highlight, near horizontal and far vertical alignment.
    c = parse("{($Outer)}");
    EXPECT_TRUE(c.selectable());
    EXPECT_TRUE(c.showsRowHighlight());
    EXPECT_EQ(c.horzAlign(), Align::Near);
    EXPECT_EQ(c.vertAlign(), Align::Far);
    EXPECT_EQ(c.layoutFlags & (kFlagW | kFlagH | kFlagB), kFlagW | kFlagH | kFlagB);
    EXPECT_EQ(c.imageIndex, 4);

    EXPECT_FATAL(parse("{($Loop)}"), "Cell model nested too deeply.\n'Loop'");
    // A missing model is reported by its full index name, `CellModel_Nope`.
    EXPECT_FATAL(parse("{($Nope)}"), "GTEX Error !\nThe index 'CellModel_Nope' was not found.");
}

TEST_F(CellMarkup, OtherGroups) {
    Cell basic = parse("{(Color=clRed)(PopupMenu=GI_PMenu_Edit)(ImageIndex=3)(Flag7=1)}");
    // An unknown colour name keeps the basic cell's red. `Flag7=0` clears the flag inherited from
    // the basic cell, and `Flag1=2` leaves flag 1 clear. The popup menu field stays empty, but
    // `popupMenuKey` falls back to the basic cell's menu.
    Cell c =
        parse("{(Color=clNoSuch)(Flag0=1)(Flag5=1)(Flag6=1)(Flag7=0)(Flag8=1)(Flag1=2)}", &basic);
    EXPECT_EQ(c.color, 0x000000FFu);
    EXPECT_EQ(c.imageIndex, 3);
    EXPECT_EQ(c.optionFlags, 4 | 0x80);
    EXPECT_EQ(c.extraFlags, 1);
    EXPECT_TRUE(c.flag(0) && c.flag(5) && c.flag(6) && !c.flag(7) && !c.flag(1));
    EXPECT_EQ(c.popupMenu, "");
    EXPECT_EQ(c.popupMenuKey(), "GI_PMenu_Edit");
    c = parse("{(PopupMenu=GI_PMenu_NoItem)(ImageIndex=-1)(Unknown=1)}", &basic);
    EXPECT_EQ(c.popupMenuKey(), "GI_PMenu_NoItem");
    EXPECT_EQ(c.imageIndex, -1);
    EXPECT_EQ(parse("x").popupMenuKey(), "");
}

TEST_F(CellMarkup, ResetKeepsTheBasicCellsValuesButNotItsFontMenuOrText) {
    Cell basic = parse("{B(%CT_Mch.CL_Mch_Text[5]:arg)(Color=clRed)(Font=,,,-20,,,)}base");
    basic.popupMenu = "GI_PMenu_Edit";
    Cell c = parse("{(Font=,,clRed,,,,)}mine", &basic);  // a record used before
    // Parsing an empty text into a cell used before resets it to the basic cell's type, item,
    // index, argument, flags and colour. Font, popup menu and text are dropped, while
    // `effectiveFont` still reaches the basic cell's height of -20.
    ovl.parser.parseNextCell("", c, &basic, &counters);
    EXPECT_EQ(c.basic, &basic);
    EXPECT_EQ(c.cellType, cell::CT_Mch);
    EXPECT_EQ(c.item, item::CL_Mch_Text);
    EXPECT_EQ(c.index, 5);
    EXPECT_EQ(c.argument, "arg");
    EXPECT_EQ(c.layoutFlags, kFlagB);
    EXPECT_EQ(c.color, 0x000000FFu);
    EXPECT_FALSE(c.font);
    EXPECT_EQ(c.effectiveFont()->height, -20);
    EXPECT_EQ(c.popupMenu, "");
    EXPECT_EQ(c.text, "");
    // Without a basic cell every value is back to its default.
    ovl.parser.parseNextCell("", c, nullptr, &counters);
    EXPECT_EQ(c.cellType, kNoCellType);
    EXPECT_EQ(c.item, kNoItem);
    EXPECT_EQ(c.index, 0);
    EXPECT_EQ(c.color, clWindow);
    EXPECT_EQ(c.argument, "");
}

TEST_F(CellMarkup, Fonts) {
    Font f;
    applyFontSpec(f, "DEFAULT_CHARSET,,clWindowText,-17,,,");
    EXPECT_EQ(f.charset, 1);
    EXPECT_EQ(f.height, -17);
    EXPECT_EQ(f.color, clWindowText);
    // A percent height scales the current one: -17 × 150% = -25.5, kept as -25. Zero percent gives
    // 1 rather than 0.
    applyFontSpec(f, ",,,%150,,,");
    EXPECT_EQ(f.height, -25);
    applyFontSpec(f, ",,,%0,,,");
    EXPECT_EQ(f.height, 1);

    struct {
        const char* spec;
        Font want;
    } cases[] = {
        {" \tSHIFTJIS_CHARSET \t, Mono Face ,clRed,-20,,fsBold+fsItalic,fpFixed",
         {128, "Mono Face ", 0xFF, -20, kFontBold | kFontItalic, FontPitch::Fixed}},
        {"SHIFTJIS_CHARSETX,,clNoSuch,0,,fsNone,fpOdd", {}},
        {",abcdefghijklmnopqrstuvwxyz0123456789", {1, "abcdefghijklmnopqrstuvwxyz01234"}},
        {",,,,12", {1, "", clWindowText, -16}},
        {",,,,%200", {1, "", clWindowText, -24}},
        {",,,,,fsUnderline+junk+fsStrikeOut", {1, "", clWindowText, -12, 4 | 8}},
        {",,,,,,fpVariable,ignored,fields", {1, "", clWindowText, -12, 0, FontPitch::Variable}},
        // Heights beyond any font are bounded: text measured in them must
        // not overflow.
        {",,,-10888888888888,,,", {1, "", clWindowText, -4096}},
        {",,,%2000000000,,,", {1, "", clWindowText, -4096}},
        {",,,,99999999", {1, "", clWindowText, -4096}},
    };
    for (const auto& c : cases) {
        Font g;
        applyFontSpec(g, c.spec);
        EXPECT_EQ(g, c.want) << c.spec;
    }
    Font bold;
    bold.style = kFontBold | kFontItalic;
    // The first style name replaces the whole style, while an empty style field leaves it as it
    // was.
    applyFontSpec(bold, ",,,,,fsBold,");  // the first name clears the style
    EXPECT_EQ(bold.style, kFontBold);
    applyFontSpec(bold, ",,,,,,");
    EXPECT_EQ(bold.style, kFontBold);
}

TEST_F(CellMarkup, DisplayTextEscapes) {
    struct {
        const char* text;
        const char* want;
    } cases[] = {
        {"  \\_a\\_  ", " a "},
        {"\tNo item\t", "No item"},
        {"one\\Ntwo\\nthree", "one\ntwo\nthree"},
        {"\\\\\\\\", "\\\\"},
        {"a\\", "a"},
        {"\xC2\xB5\\_s", "\xC2\xB5 s"},  // an escape right behind a multi-byte character
        {"\\\xC2\xB5", "\xC2\xB5"},
        {"   ", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse(c.text).text, c.want) << c.text;
}

TEST_F(CellMarkup, Counters) {
    // With `ch2` at 9, `\(@ch2+1)` shows 10 and blanks inside the expression are allowed. A `++`
    // group runs before the text, so the shown value is the stepped one, and the step persists to
    // the next parse (10, then 11). A group can also set a counter and use it as an index.
    counters[2] = 9;
    EXPECT_EQ(parse("ch \\(@ch2+1)").text, "ch 10");
    EXPECT_EQ(parse("\\( @ch2 + 15 )").text, "24");
    // Groups come first, so the text shows the stepped counter.
    EXPECT_EQ(parse("{(@ch2++)}\\(@ch2)").text, "10");
    EXPECT_EQ(parse("{(@ch2 \t++)}\\(@ch2)").text, "11");
    EXPECT_EQ(parse("{(@ch3= 41)(%CL_FBits[@ch3])}").index, 41);
    counters[4] = -1234567;
    // Only the first six characters of the number are shown, so -1234567 appears as -12345.
    EXPECT_EQ(parse("\\(@ch4)").text, "-12345");  // at most 6 characters
    // Each of these ends in `Ch No. Error`: counter 10, subtraction, a misspelt `@c`, a non-digit
    // counter name, and a parse given no counters at all.
    EXPECT_FATAL(parse("{(@ch10++)}"), "Ch No. Error");
    EXPECT_FATAL(parse("\\(@ch2-1)"), "Ch No. Error");
    EXPECT_FATAL(parse("\\(@c2)"), "Ch No. Error");
    EXPECT_FATAL(parse("{(%CL_FBits[@chX])}"), "Ch No. Error");
    Cell c;
    EXPECT_FATAL(ovl.parser.parseNextCell("\\(@ch1)", c, nullptr, nullptr), "Ch No. Error");
    // Outlines and list bodies have no counter set: an index from a counter
    // is the same fault, found before any counter is touched.
    EXPECT_FATAL(ovl.parser.parseNextCell("{(%CL_FBits[@ch1])}", c, nullptr, nullptr),
                 "Ch No. Error");
}

}  // namespace
}  // namespace qx
