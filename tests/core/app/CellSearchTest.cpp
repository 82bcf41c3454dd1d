// Find over every sheet of the model tree: what counts as a hit, the order
// of the hits, and the steps forwards and backwards round the ends.
#include "app/CellSearch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "image/Banks.h"
#include "items/ChannelBanks.h"
#include "overlay/ItemIds.h"
#include "sheets/HeadlessSheet.h"
#include "support/TestDocument.h"

namespace qx {
namespace {

TEST(FindText, IgnoresLetterCaseAndFindsANumberHoweverItIsWritten) {
    const struct {
        const char* typed;
        const char* shown;
        bool hit;
    } cases[] = {
        {"dispatch", "DISPATCH", true},
        {"Patc", "DISPATCH", true},
        {"  151.625 ", "151.625000", true},  // blanks around what is typed do not count
        {"151.6250", "151.625000", true},    // the same value with more zeros
        {"0151.625", "151.625000", true},
        {"67", "67.0", true},
        {"100.00", "100.0", true},
        {"151.62", "151.625000", true},  // part of the text
        {"100.01", "100.0", false},
        {"151.6251", "151.625000", false},
        {"5", "15", true},     // part of the text ...
        {"5.0", "15", false},  // ... but no number of the value
        {"12", "1-  2", false},
        {"d023", "D023N", true},
        {"", "anything", false},
        {"   ", "anything", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindText(c.typed).matches(c.shown), c.hit) << c.typed << " in " << c.shown;
}

class Search : public ::testing::Test {
protected:
    Search() {
        EXPECT_EQ(t.doc.open(QX_TEST_BIN_DIR "/sample.dat").code, 0);
        tree = t.doc.buildTree(false);
    }
    CellSearch find(std::string_view text) { return CellSearch(t.doc, *tree, text); }
    // Where a hit stands, as the window names the sheet it opens.
    FindPlace placeOf(const CellSearch& s, int hit) {
        const CellHit& h = s.hits()[static_cast<std::size_t>(hit)];
        return {s.sheetOf(h).descriptor, h.col, h.row};
    }

    test::TestDocument t;
    std::unique_ptr<ModelTree> tree;
};

TEST_F(Search, FindsWhatTheCellsShowOnEverySheetNamedAsTheSheetNamesThem) {
    const CellSearch names = find("talkaround");
    ASSERT_EQ(names.hits().size(), 1U);
    const CellHit& name = names.hits()[0];
    EXPECT_EQ(name.text, "TALKAROUND");
    EXPECT_EQ(name.cell, "Name, 1-  3");
    EXPECT_EQ(name.item, item::CL_Mch_Text);
    EXPECT_EQ(names.sheetOf(name).caption, "Bank 1");
    EXPECT_EQ(names.sheetOf(name).bank, 0);
    EXPECT_EQ(names.sheetOf(name).descriptor, "[St_ChBank]GI_Sheet_Mch_Lmr,Bank 0");

    // 462.55 is shown as 462.550000 by both channels that receive on it.
    const CellSearch rx = find("462.55");
    ASSERT_EQ(rx.hits().size(), 2U);
    EXPECT_EQ(rx.hits()[0].cell, "Rx (MHz), 1-  2");
    EXPECT_EQ(rx.hits()[1].cell, "Rx (MHz), 1-  3");
    EXPECT_EQ(rx.hits()[0].text, "462.550000");

    // A setting by its caption, where its value says nothing of it.
    const CellSearch setting = find("time-out TIMER");
    ASSERT_FALSE(setting.hits().empty());
    EXPECT_EQ(setting.sheetOf(setting.hits()[0]).caption, "Common");
    EXPECT_EQ(setting.hits()[0].cell, "Time-out timer (s)");
    EXPECT_EQ(setting.hits()[0].item, item::CL_Comm_Tot_Timer);

    EXPECT_TRUE(find("no such text anywhere").hits().empty());
    EXPECT_TRUE(find("").hits().empty());
}

TEST_F(Search, HitsComeSheetBySheetInTreeOrderRowByRowAndNeverFromTheNewRow) {
    // "Off" is shown by many cells of many sheets.
    const CellSearch s = find("off");
    ASSERT_GT(s.hits().size(), 20U);
    for (std::size_t i = 1; i < s.hits().size(); ++i) {
        const CellHit& a = s.hits()[i - 1];
        const CellHit& b = s.hits()[i];
        EXPECT_LT(std::tie(a.sheet, a.row, a.col), std::tie(b.sheet, b.row, b.col)) << i;
    }
    // Every sheet of the tree once, banks among them; the bank holding no
    // channel is gone through without a hit, its new row shows none.
    ASSERT_GE(s.sheets().size(), 2U);
    EXPECT_EQ(s.sheets()[0].caption, "Memory channels");
    EXPECT_EQ(s.sheets()[1].caption, "Bank operation");
    int banks = 0;
    for (const SearchedSheet& sheet : s.sheets())
        if (sheet.bank >= 0) ++banks;
    EXPECT_EQ(banks, kBanks);
    for (const CellHit& hit : s.hits()) {
        const SearchedSheet& sheet = s.sheetOf(hit);
        if (sheet.bank < 0) continue;
        EXPECT_LT(hit.record - bankRange(t.doc.image(), sheet.bank).first,
                  bankCount(t.doc.image().bytes(), sheet.bank))
            << sheet.caption << " " << hit.cell;
    }
}

TEST_F(Search, StepsGoRoundTheEndsFromWhereTheCursorStands) {
    const CellSearch s = find("462.55");
    ASSERT_EQ(s.hits().size(), 2U);
    EXPECT_EQ(s.step(placeOf(s, 0)), 1);
    EXPECT_EQ(s.step(placeOf(s, 1)), 0) << "from the last hit round to the first";
    EXPECT_EQ(s.step(placeOf(s, 0), true), 1) << "and backwards from the first to the last";
    EXPECT_EQ(s.step(placeOf(s, 1), true), 0);
    EXPECT_EQ(s.indexOf(placeOf(s, 1)), 1);

    // From a cell between the two hits: the first channel's name lies after
    // channel 2's frequency and before channel 3's row.
    FindPlace between = placeOf(s, 0);
    between.col += 1;
    EXPECT_EQ(s.step(between), 1);
    EXPECT_EQ(s.step(between, true), 0);
    EXPECT_EQ(s.indexOf(between), -1);

    // From a sheet before the bank's, and from one the search has not gone
    // through (a window's).
    EXPECT_EQ(s.step({"GI_Sheet_BankOp", 1, 1}), 0);
    EXPECT_EQ(s.step({"GI_Sheet_CloneInfo", 1, 1}), 0);
    EXPECT_EQ(s.step({"GI_Sheet_CloneInfo", 1, 1}, true), 1);
    // From a sheet after it: round to the first.
    EXPECT_EQ(s.step({"[St_Common]GI_Sheet_Common", 0, 0}), 0);
    EXPECT_EQ(s.step({"[St_Common]GI_Sheet_Common", 0, 0}, true), 1);

    EXPECT_EQ(find("no such text").step(placeOf(s, 0)), -1);
}

}  // namespace
}  // namespace qx
