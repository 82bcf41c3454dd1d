// Values the radio takes as "unused" show blank on the factory images, never
// as a number a technician might believe, and an empty text makes a value
// unused again.
#include <gtest/gtest.h>

#include "app/Document.h"
#include "image/Banks.h"
#include "items/ItemEvent.h"
#include "overlay/ItemIds.h"
#include "sheets/HeadlessSheet.h"
#include "support/TestDocument.h"

namespace qx {
namespace {

TEST(UnusedValues, ShowBlankAndAnEmptyTextMakesThemUnusedAgain) {
    struct Case {
        ModelKind kind;
        int cellType;
        int item;
        int record;
        const char* value;  // a value the cell takes
        const char* shown;  // as it then shows it
    };
    const Case cases[] = {
        {ModelKind::PmrZ, cell::CT_MSK_CallList, item::CL_Msk_CallList_Adr, 0, "123", "0123"},
        {ModelKind::Lmr, cell::CT_UserTone, item::CL_UTone_Encode, 1, "1000", "1000.0"},
        {ModelKind::Lmr, cell::CT_2Tone_Code, item::CL_2T_RxFreq_1st, 1, "1000", "1000.0"},
        // A tone of 0 Hz and a no-tone time of 0 lie below what the cells take.
        {ModelKind::Lmr, cell::CT_Null, item::CL_Exp_UserCtcss, 0, "88.5", " 88.5"},
        {ModelKind::Lmr, cell::CT_Null, item::CL_2T_NotoneTimer, 0, "0.1", "  0.100"},
        {ModelKind::Lmr, cell::CT_UserTone, item::CL_UTone_NotoneTimer, 0, "0.1", "  0.100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        test::TestDocument t(c.kind);
        ItemHandler& h = t.doc.cells();
        const CellRef ref = CellRef::temporary(c.cellType, c.item, c.record);
        ItemAnswer a;
        h.query(ref, a);
        EXPECT_EQ(a.text, "") << "unused on the factory image";
        const cmcEeprom factory = t.doc.image();
        TypedResult typed = typeIntoCell(h, ref, "");
        EXPECT_EQ(typed.verdict, Verdict::Unchanged);
        EXPECT_TRUE(t.doc.image().equals(factory));
        typed = typeIntoCell(h, ref, c.value);
        EXPECT_EQ(typed.verdict, Verdict::Taken);
        EXPECT_EQ(typed.shown, c.shown);
        typed = typeIntoCell(h, ref, "");
        EXPECT_EQ(typed.verdict, Verdict::Taken);
        EXPECT_EQ(typed.shown, "");
    }
}

// A group channel's block IDs are unused until set: blank, not "0" outside
// their 1-250.
TEST(UnusedValues, AGroupChannelsBlockIdsAreBlankUntilSet) {
    test::TestDocument t(ModelKind::LmrLtr);
    ItemHandler& h = t.doc.cells();
    setBankFlagB(t.doc.image().bytes(), 0, true);
    const CellRef id = CellRef::temporary(cell::CT_Mch, item::CL_Grp_RxId, 0, 0);
    ASSERT_TRUE(typeIntoCell(h, id, "12").taken);
    ItemAnswer a;
    for (int item : {item::CL_Grp_BlockIdStart, item::CL_Grp_BlockIdEnd}) {
        h.query(CellRef::temporary(cell::CT_Mch, item, 0, 0), a);
        EXPECT_EQ(a.text, "") << item;
    }
}

}  // namespace
}  // namespace qx
