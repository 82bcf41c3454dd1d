/*
 * Checks FCacheSelectionLists, which answers choices, captions and steps from a cmcFCache parsed
 * from an overlay held in memory. The list-choice and code-selection formatters are driven over
 * it. Its sections lay choices out in several columns and mix in cells of other items. So the
 * tests show that choices come in the window's order, down each column, and only for the item
 * asked, and that the arrays are built once and kept.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Cells.h"
#include "core/overlay/OverlayFixture.h"
#include "formats/CodeSelection.h"
#include "formats/FCacheLists.h"
#include "formats/ListChoice.h"
#include "overlay/ItemIds.h"
#include "overlay/SelList.h"

namespace qx {
namespace {

using test::picked;
using test::press;

constexpr std::string_view kList = "GI_Sheet_Sel_Mch_2Tone";
constexpr int kItem = item::CL_Mch_2Tone;
constexpr int kCodeItem = item::CL_Dtmf_Decode_Abc;

// Each section starts with "#" and its name and ends with a lone "#". In a cell's braces, text
// after a colon becomes the caption, so value 1 reads "12.5 kHz" rather than Narrow.
std::vector<std::string> overlayLines() {
    // Two columns, so that the window's order (column, then row) differs from
    // both reading order and value order; a cell of another item sits among
    // the choices.
    std::vector<std::string> lines = {
        "#GI_Sheet_Sel_Mch_2Tone_Cells",
        "{(%CL_Mch_2Tone[0])}Off|{(%CL_Mch_2Tone[1]:12.5 kHz)}Narrow",
        "{(%CL_Mch_2Tone[2])}25 kHz|{(%CL_Mch_2Tone[3])}Auto",
        "{(%CL_Mch_Stn_C[7])}Station",
        "#",
        "#GI_Sheet_Sel_RxC_AbcSel_Cells",
        "{(%CL_Dtmf_Decode_Abc[0])}Off",
        "{(%CL_Dtmf_Decode_Abc[1])}Code...",
        "{(%CL_Dtmf_Decode_Abc[33])}All|{(%CL_5TRx_Abc[34])}Any",
        "#",
        "#GI_Sheet_Sel_RxC_AbcCode_Cells",
    };
    // Codes 1-32 in four columns of eight, numbered down each column.
    for (int row = 0; row < 8; ++row) {
        std::string line;
        for (int col = 0; col < 4; ++col) {
            // Row 0 gives 1, 9, 17 and 25 across the four columns, so each column holds eight
            // codes in a row.
            const int code = col * 8 + row + 1;
            if (col) line += '|';
            line += "{(%CL_Dtmf_Decode_Abc[" + std::to_string(code) + "])}" + std::to_string(code);
        }
        lines.push_back(line);
    }
    lines.push_back("#");
    return lines;
}

// The members are built in order: the overlay first, then the cache over its texts and parser,
// then the lists over the cache.
class FCacheLists : public ::testing::Test {
protected:
    test::MemoryOverlay ovl{overlayLines()};
    cmcFCache cache{ovl.texts, ovl.parser};
    FCacheSelectionLists lists{cache};
};

TEST_F(FCacheLists, ChoicesInWindowOrderOfTheirItemOnly) {
    std::vector<int> values;
    std::vector<std::string> captions;
    for (const SelectionChoice& c : lists.choices(kList, kItem)) {
        values.push_back(c.value);
        captions.emplace_back(c.caption);
    }
    // Read down each column, the window gives Off and 25 kHz, then 12.5 kHz and Auto, which is
    // values 0, 2, 1, 3.
    EXPECT_EQ(values, (std::vector<int>{0, 2, 1, 3}));
    EXPECT_EQ(captions, (std::vector<std::string>{"Off", "25 kHz", "12.5 kHz", "Auto"}));
    ASSERT_EQ(lists.choices(kList, item::CL_Mch_Stn_C).size(), 1u);
    EXPECT_EQ(lists.choices(kList, item::CL_Mch_Stn_C)[0].caption, "Station");
    // An item with no cells gets no choices, the caption "error", and a step that returns the
    // value unchanged.
    EXPECT_TRUE(lists.choices(kList, item::CL_Mch_Id_C).empty());
    EXPECT_EQ(lists.caption(kList, item::CL_Mch_Id_C, 0), "error");
    EXPECT_EQ(lists.step(kList, item::CL_Mch_Id_C, 5, 1), 5);
}

TEST_F(FCacheLists, ArraysAreBuiltOnceAndKept) {
    const auto first = lists.choices(kList, kItem);
    const auto reads = ovl.texts.rawLinesRead();
    std::int64_t v = 1;
    for (int n = 0; n < 3; ++n) {
        CellContext ctx;
        formatListChoice(ctx, v, {kList, kItem, ListMatch::Caption}, lists);
        EXPECT_EQ(ctx.text, "12.5 kHz");
        ctx = picked(kList, 3);
        formatListChoice(ctx, v, {kList, kItem, ListMatch::Caption}, lists);
        v = 1;
    }
    const auto again = lists.choices(kList, kItem);
    EXPECT_EQ(again.data(), first.data());
    EXPECT_EQ(again.size(), first.size());
    // An unchanged count of raw lines read after three rounds of formatting shows that the overlay
    // was not read again. The same data pointer shows the same array was returned.
    EXPECT_EQ(ovl.texts.rawLinesRead(), reads);
    // The answers point into the cache, which outlives the array.
    EXPECT_EQ(lists.caption(kList, kItem, 1).data(), cache.caption(kList, kItem, 1).data());
}

TEST_F(FCacheLists, ListChoice) {
    const ListChoiceParams number{kList, kItem, ListMatch::Number};
    const ListChoiceParams caption{kList, kItem, ListMatch::Caption};

    struct Shown {
        std::int64_t value;
        const char* text;
    } shown[] = {{0, "Off"},  {1, "12.5 kHz"}, {2, "25 kHz"},
                 {3, "Auto"}, {7, "error"},    {-1, "error"}};
    // Values without a cell, such as 7 and -1, show "error", and display alone returns false.
    for (const Shown& s : shown) {
        std::int64_t v = s.value;
        CellContext ctx;
        EXPECT_FALSE(formatListChoice(ctx, v, number, lists));
        EXPECT_EQ(ctx.text, s.text) << s.value;
    }

    // Stepping follows the window: Off, 25 kHz, 12.5 kHz, Auto, and around.
    struct Step {
        std::int64_t before;
        int key;
        std::int64_t after;
        const char* text;
    } steps[] = {
        {0, kKeySpace, 2, "25 kHz"},   {2, kKeySpace, 1, "12.5 kHz"},   {3, kKeySpace, 0, "Off"},
        {0, kKeyBackspace, 3, "Auto"}, {1, kKeyBackspace, 2, "25 kHz"}, {7, kKeySpace, 0, "Off"},
        {7, kKeyBackspace, 3, "Auto"},
    };
    // From a value not in the list, Space goes to the first choice in window order and Backspace
    // to the last.
    for (const Step& s : steps) {
        std::int64_t v = s.before;
        CellContext ctx = press(s.key);
        EXPECT_TRUE(formatListChoice(ctx, v, number, lists));
        EXPECT_EQ(v, s.after) << s.before << " " << s.key;
        EXPECT_EQ(ctx.text, s.text) << s.before << " " << s.key;
    }

    struct Typed {
        const ListChoiceParams* params;
        const char* typed;
        std::int64_t value;
    } typed[] = {
        {&number, "13", 1}, {&number, "of", 0}, {&number, "30", 2},
        {&caption, "a", 3}, {&caption, "2", 2}, {&caption, "st", 3},  // another item's caption
    };
    // Each starts from 3, so an expected 3 means the text was refused. "30" gives 25 kHz under
    // Number.
    for (const Typed& t : typed) {
        std::int64_t v = 3;
        CellContext ctx;
        ctx.mode = CellMode::Commit;
        ctx.typed = t.typed;
        formatListChoice(ctx, v, *t.params, lists);
        EXPECT_EQ(v, t.value) << t.typed;
    }

    std::int64_t v = 0;
    CellContext ctx = picked(kList, 3);
    EXPECT_TRUE(formatListChoice(ctx, v, number, lists));
    EXPECT_EQ(v, 3);
    EXPECT_EQ(ctx.text, "Auto");
    // The value of another item's cell in the same section is no choice.
    ctx = picked(kList, 7);
    EXPECT_FALSE(formatListChoice(ctx, v, number, lists));
    EXPECT_EQ(v, 3);
    // 5 has no cell, so the pick is refused and the display still shows the current Auto.
    ctx = picked(kList, 5);
    EXPECT_FALSE(formatListChoice(ctx, v, number, lists));
    EXPECT_EQ(ctx.text, "Auto");
}

TEST_F(FCacheLists, CodeSelection) {
    struct Shown {
        std::int64_t value;
        const char* text;
    } shown[] = {{0, "Off"}, {17, "17"}, {33, "All"}, {34, "error"}, {-1, "error"}};
    // 34 belongs to another item's cell in the selection section, so it shows "error".
    for (const Shown& s : shown) {
        std::int64_t v = s.value;
        CellContext ctx;
        formatCodeSelection(ctx, v, kCodeItem, lists);
        EXPECT_EQ(ctx.text, s.text) << s.value;
    }

    // Entry 1 leads to the codes and is stepped over both ways.
    struct Step {
        std::int64_t before;
        int key;
        std::int64_t after;
    } steps[] = {
        {0, kKeySpace, 33},     {33, kKeySpace, 0}, {0, kKeyBackspace, 33},
        {33, kKeyBackspace, 0}, {5, kKeySpace, 0},  {5, kKeyBackspace, 33},
    };
    for (const Step& s : steps) {
        std::int64_t v = s.before;
        CellContext ctx = press(s.key);
        formatCodeSelection(ctx, v, kCodeItem, lists);
        EXPECT_EQ(v, s.after) << s.before << " " << s.key;
    }

    std::int64_t v = 0;
    CellContext ctx = picked(kCodeSelectionList, kCodeEntryCodes);
    EXPECT_FALSE(formatCodeSelection(ctx, v, kCodeItem, lists));
    EXPECT_EQ(ctx.openList, kCodeList);
    ctx = picked(kCodeList, 9);
    EXPECT_TRUE(formatCodeSelection(ctx, v, kCodeItem, lists));
    EXPECT_EQ(v, 9);
    EXPECT_EQ(ctx.text, "9");
    ctx = picked(kCodeSelectionList, 33);
    EXPECT_TRUE(formatCodeSelection(ctx, v, kCodeItem, lists));
    EXPECT_EQ(ctx.text, "All");
    // Refused: a code the list lacks, another item's entry, an entry from the
    // wrong list.
    for (const auto& [list, value] :
         {std::pair{kCodeList, 40}, std::pair{kCodeSelectionList, 34}, std::pair{kCodeList, 0}}) {
        ctx = picked(list, value);
        EXPECT_FALSE(formatCodeSelection(ctx, v, kCodeItem, lists)) << list << " " << value;
        EXPECT_EQ(v, 33);
    }
    EXPECT_EQ(lists.choices(kCodeList, kCodeItem).size(), 32u);
    // The codes are numbered down each column, so window order here matches value order: 8 steps
    // to 9, and 32 wraps around to 1.
    EXPECT_EQ(lists.step(kCodeList, kCodeItem, 32, 1), 1);
    EXPECT_EQ(lists.step(kCodeList, kCodeItem, 8, 1), 9);
}

}  // namespace
}  // namespace qx
