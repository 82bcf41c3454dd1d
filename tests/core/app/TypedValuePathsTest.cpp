// A frequency reaches the image by four paths: typed into its cell (and so
// by qxr set), pasted from a spreadsheet, a column of a fleet table, a row of
// a channel plan. All four refuse the same typos, for the same reason, and
// leave the image as it was.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/ChannelCsv.h"
#include "app/Document.h"
#include "app/FleetTable.h"
#include "formats/CtcssList.h"
#include "image/Banks.h"
#include "overlay/SheetDescriptor.h"
#include "sheets/HeadlessSheet.h"
#include "sheets/SheetClipboard.h"
#include "sheets/SheetView.h"
#include "support/TestDocument.h"

namespace qx {
namespace {

struct Typo {
    const char* typed;
    const char* why;
};
const Typo kTypos[] = {
    {"15l.625", "'l' is not a digit"},
    {"151..625", "a second decimal point"},
    {"-151.625", "a negative value"},
    {"1,5", "',' is not a digit (the decimal point is '.')"},
    {"12abc", "the unit is MHz, not 'abc'"},
    {"151 625", "a blank inside the number"},
    {"999.123", "above 799.99995 MHz"},
};

class TypedValuePaths : public ::testing::Test {
protected:
    // Channel 1-1 at 146.52 MHz.
    void SetUp() override {
        const SheetLayout empty = channelSheet();
        ASSERT_TRUE(typeIntoCell(t.doc.cells(),
                                 CellRef::in(empty, rxColumn(empty), empty.rowCount() - 1),
                                 "146.52")
                        .taken);
    }
    SheetLayout channelSheet() {
        t.openBank(0);
        return t.doc.buildSheet(parseSheetDescriptor("[St_ChBank]GI_Sheet_Mch_Lmr,Bank 0"));
    }
    static int rxColumn(const SheetLayout& layout) {
        for (int c = 0; c < layout.colCount(); ++c)
            if (layout.cell(c, layout.rowCount() - 1).item == item::CL_Mch_FreqR) return c;
        return -1;
    }

    test::TestDocument t;
};

TEST_F(TypedValuePaths, CellPasteFleetTableAndPlanRefuseTheSameTypos) {
    const cmcEeprom before = t.doc.image();
    const CtcssList tones = CtcssList::load(t.texts);
    for (const Typo& typo : kTypos) {
        SCOPED_TRACE(typo.typed);
        // Typed into the cell.
        const SheetLayout layout = channelSheet();
        const int rx = rxColumn(layout);
        int col = 0, row = 0;
        ASSERT_TRUE(layout.findSelectable(item::CL_Mch_FreqR, 0, col, row));
        ASSERT_EQ(col, rx);
        const TypedResult typed =
            typeIntoCell(t.doc.cells(), CellRef::in(layout, rx, row), typo.typed);
        EXPECT_FALSE(typed.taken);
        EXPECT_EQ(typed.reason, typo.why);

        // Pasted there.
        HandlerItems items(t.doc.cells());
        SheetView view(layout, items);
        ASSERT_TRUE(view.select(rx, row, false));
        const PasteResult pasted = pasteSheetText(view, t.doc.cells(), typo.typed);
        ASSERT_EQ(pasted.refused.size(), 1U) << pasted.report();
        EXPECT_EQ(pasted.refused[0].text(), std::string("row 1, Rx (MHz), 1-  1: refused \"") +
                                                typo.typed + "\": " + typo.why);

        // A fleet table's column.
        std::vector<FleetProblem> problems;
        const FleetTable table = parseFleetTable(
            std::string("serial,mch_freqr@0\n*,\"") + typo.typed + "\"\n", problems);
        ASSERT_TRUE(problems.empty());
        EXPECT_FALSE(personaliseImage(t.doc, table, table.rows[0], 1, problems));
        ASSERT_EQ(problems.size(), 1U);
        EXPECT_EQ(problems[0].text(table),
                  std::string("line 2, column 2 (mch_freqr@0): Rx (MHz), 1-  1: refused \"") +
                      typo.typed + "\": " + typo.why);

        // A channel plan's row.
        cmcEeprom image = t.doc.image();
        const CsvImportResult plan =
            importChannelCsv(image, t.doc.initialImage(), ModelKind::Lmr, tones,
                             std::string("Location,Frequency\n2,\"") + typo.typed + "\"\n");
        ASSERT_EQ(plan.refused.size(), 1U);
        EXPECT_EQ(plan.refused[0].text(),
                  std::string("line 2: Frequency: refused \"") + typo.typed + "\": " + typo.why);
        EXPECT_EQ(plan.imported, 0);

        EXPECT_TRUE(t.doc.image().equals(before)) << "nothing went in";
    }
}

// What each path takes, it takes alike: blanks around the number and its unit.
TEST_F(TypedValuePaths, EachPathTakesTheUnitAndBlanks) {
    const CtcssList tones = CtcssList::load(t.texts);
    for (const char* good : {" 151.625 MHz ", "151.625MHz", "151.625"}) {
        SCOPED_TRACE(good);
        std::vector<FleetProblem> problems;
        const FleetTable table =
            parseFleetTable(std::string("serial,mch_freqr@0\n*,\"") + good + "\"\n", problems);
        EXPECT_TRUE(personaliseImage(t.doc, table, table.rows[0], 1, problems))
            << (problems.empty() ? "" : problems[0].message);
        cmcEeprom image = t.doc.image();
        const CsvImportResult plan =
            importChannelCsv(image, t.doc.initialImage(), ModelKind::Lmr, tones,
                             std::string("Location,Frequency\n2,\"") + good + "\"\n");
        EXPECT_TRUE(plan.refused.empty()) << plan.refused.front().text();
        EXPECT_EQ(plan.imported, 1);
    }
    ItemAnswer a;
    t.doc.cells().query(CellRef::temporary(cell::CT_Mch, item::CL_Mch_FreqR, 0, 0), a);
    EXPECT_EQ(a.text, "151.625000");
}

}  // namespace
}  // namespace qx
