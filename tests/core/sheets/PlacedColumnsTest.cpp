// The channel columns whose place the records give beside their neighbours:
// on every model variant each sits on its channel sheet under its caption,
// takes a typed value back through the cell, shows it, and keeps it in the
// bits of its own record byte and nowhere else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Document.h"
#include "formats/TextNumbers.h"
#include "image/Banks.h"
#include "image/BlockTable.h"
#include "image/FixedPlaces.h"
#include "items/ChannelBanks.h"
#include "overlay/ItemIds.h"
#include "overlay/Names.h"
#include "overlay/SheetDescriptor.h"
#include "sheets/HeadlessSheet.h"
#include "support/TestDocument.h"

namespace qx {
namespace {

enum class Part { B, C };

constexpr FamilyMask kLmr = familyBit(ModelFamily::Lmr) | familyBit(ModelFamily::LmrLtr);
constexpr FamilyMask kLtr = familyBit(ModelFamily::LmrLtr);
constexpr FamilyMask kPmr = familyBit(ModelFamily::Pmr) | familyBit(ModelFamily::PmrZ);
constexpr FamilyMask kEvery = kLmr | kPmr | familyBit(ModelFamily::LmrP25);

struct Column {
    int item;
    FamilyMask families;
    const char* caption;
    const char* typed;
    const char* shown;
    Part part;
    int byte;           // in the channel's record
    std::uint8_t mask;  // the bits the value owns there
    std::uint8_t bits;  // those bits after the value is typed
};

// clang-format off
const Column kColumns[] = {
    {item::CL_Mch_Scrm_Code,   kEvery, "Scr. code",     "17",         "17",         Part::B, 5, 0xFF, 17},
    {item::CL_Mch_Lockout,     kLmr,   "Lockout",       "Busy",       "Busy",       Part::B, 0, 0x0C, 0x04},
    {item::CL_Mch_Lockout_Pmr, kPmr,   "Lockout",       "Signalling", "Signalling", Part::B, 0, 0x0C, 0x0C},
    {item::CL_Mch_Stn_L,       kPmr,   "Station flag",  "On",         "On",         Part::B, 8, 0x80, 0x80},
    {item::CL_Mch_Id_L,        kPmr,   "ID flag",       "On",         "On",         Part::B, 9, 0x80, 0x80},
    {item::CL_Mch_Rpt_L_Zeph,  kPmr,   "Repeater flag", "On",         "On",         Part::B, 7, 0x80, 0x80},
    {item::CL_Grp_HomeRptCh,   kLtr,   "Home rpt.",     "7",          "7",          Part::C, 2, 0xFF, 7},
};
// clang-format on

std::int32_t recordByte(Part part, int slot, int byte) {
    return part == Part::B ? blockWork(3) + 22 * slot + byte : blockWork(45) + 6 * slot + byte;
}

// Bank 0's first channel, typed on the new row, scrambling, which the
// scrambler code follows; an LTR channel also gets its receive group ID,
// which its group cells need first.
int addChannel(test::TestDocument& t) {
    ItemHandler& handler = t.doc.cells();
    const RecordRange bank = bankRange(t.doc.image(), 0);
    const int slot = bank.first + bank.count;
    EXPECT_TRUE(typeIntoCell(handler, CellRef::temporary(cell::CT_Mch, item::CL_Mch_FreqR, slot, 0),
                             "151.625")
                    .taken);
    EXPECT_TRUE(
        typeIntoCell(handler, CellRef::temporary(cell::CT_Mch, item::CL_Mch_Scrm_On, slot, 0), "On")
            .taken);
    if (familyOf(t.doc.kind()) == ModelFamily::LmrLtr) {
        const CellRef id = CellRef::temporary(cell::CT_Mch, item::CL_Grp_RxId, slot, 0);
        EXPECT_TRUE(typeIntoCell(handler, id, "12").taken);
    }
    return slot;
}

TEST(PlacedColumns, EachVariantShowsTypesAndStoresItsColumns) {
    for (ModelKind kind : allModelKinds()) {
        SCOPED_TRACE(kindShortName(kind));
        test::TestDocument t(kind);
        const int slot = addChannel(t);
        const std::string label = t.texts.text("GI_Tree_Branch_Mch_BankLabel", numberOf(kind));
        const SheetLayout sheet = t.doc.buildSheet(
            parseSheetDescriptor("[St_ChBank]GI_Sheet_Mch_" + label + ",Bank 0"), 0);
        int checked = 0;
        for (const Column& col : kColumns) {
            SCOPED_TRACE(itemName(col.item));
            int at = -1;
            for (int c = 0; c < sheet.colCount(); ++c)
                if (sheet.cell(c, 1).item == col.item) at = c;
            const bool wanted = inFamilies(col.families, familyOf(kind));
            ASSERT_EQ(at >= 0, wanted) << "GI_Sheet_Mch_" << label;
            if (!wanted) continue;
            EXPECT_EQ(textnum::trim(sheet.cell(at, 0).text), col.caption);

            const CellRef ref = CellRef::in(sheet, at, 1);
            ASSERT_EQ(ref.record, slot);
            const std::int32_t address = recordByte(col.part, slot, col.byte);
            const cmcEeprom before = t.doc.image();
            const TypedResult typed = typeIntoCell(t.doc.cells(), ref, col.typed);
            EXPECT_TRUE(typed.changed()) << typed.reason;
            ItemAnswer answer;
            t.doc.cells().query(ref, answer);
            EXPECT_EQ(textnum::trim(answer.text), col.shown);
            EXPECT_EQ(t.doc.image().GetByte(address) & col.mask, col.bits);
            // The working area holds every record; nothing else moved there.
            const cmcEeprom& after = t.doc.image();
            for (std::int32_t a = place::kWorkStart; a < after.size(); ++a) {
                const int moved = before.GetByte(a) ^ after.GetByte(a);
                const int own = a == address ? col.mask : 0;
                EXPECT_EQ(moved & ~own, 0) << "0x" << std::hex << a;
            }
            ++checked;
        }
        EXPECT_GE(checked, 1);
    }
}

// An own MSK ID group keeps its alert, bell and special function in the
// bits where a 5-tone receive code keeps its beep, bell and special function.
TEST(PlacedColumns, OwnIdGroupsShowTypeAndStoreTheirAlertBellAndFunction) {
    struct IdGroupColumn {
        int item;
        const char* caption;
        const char* typed;
        int byte;
        std::uint8_t mask;
        std::uint8_t bits;
    };
    const IdGroupColumn columns[] = {
        {item::CL_Msk_IdGroup_Alert, "Alert", "Beep 5", 28, 0x07, 5},
        {item::CL_Msk_IdGroup_Bell, "Bell", "Repeat", 29, 0x03, 2},
        {item::CL_Msk_IdGroup_SFunc, "Special function", "On", 28, 0x08, 0x08},
    };
    for (ModelKind kind : {ModelKind::PmrZ, ModelKind::PmrZ_Mob}) {
        SCOPED_TRACE(kindShortName(kind));
        test::TestDocument t(kind);
        const SheetLayout sheet =
            t.doc.buildSheet(parseSheetDescriptor("[St_Common]GI_Sheet_Msk_IdGroup"));
        constexpr int kGroup = 3;  // row kGroup + 1
        for (const IdGroupColumn& col : columns) {
            SCOPED_TRACE(itemName(col.item));
            int at = -1;
            for (int c = 0; c < sheet.colCount(); ++c)
                if (sheet.cell(c, kGroup + 1).item == col.item) at = c;
            ASSERT_GE(at, 0);
            EXPECT_EQ(textnum::trim(sheet.cell(at, 0).text), col.caption);
            const CellRef ref = CellRef::in(sheet, at, kGroup + 1);
            ASSERT_EQ(ref.record, kGroup);
            const std::int32_t address = blockWork(29) + 32 * kGroup + col.byte;
            const cmcEeprom before = t.doc.image();
            EXPECT_TRUE(typeIntoCell(t.doc.cells(), ref, col.typed).changed());
            ItemAnswer answer;
            t.doc.cells().query(ref, answer);
            EXPECT_EQ(textnum::trim(answer.text), col.typed);
            const cmcEeprom& after = t.doc.image();
            EXPECT_EQ(after.GetByte(address) & col.mask, col.bits);
            for (std::int32_t a = place::kWorkStart; a < after.size(); ++a) {
                const int moved = before.GetByte(a) ^ after.GetByte(a);
                EXPECT_EQ(moved & ~(a == address ? col.mask : 0), 0) << "0x" << std::hex << a;
            }
        }
    }
}

// No set keeps a bit error rate display of its own: the set-mode cell
// shows "----" on every variant and a typed text changes nothing.
TEST(PlacedColumns, TheSetModeBitErrorRateDisplayShowsNoValue) {
    for (ModelKind kind : allModelKinds()) {
        SCOPED_TRACE(kindShortName(kind));
        test::TestDocument t(kind);
        const SheetLayout sheet =
            t.doc.buildSheet(parseSheetDescriptor("[St_Common]GI_Sheet_SetMode"));
        bool found = false;
        for (int r = 0; r < sheet.rowCount(); ++r)
            for (int c = 0; c < sheet.colCount(); ++c) {
                if (sheet.cell(c, r).item != item::CL_SetM_BERDisp) continue;
                found = true;
                EXPECT_EQ(textnum::trim(sheet.cell(0, r).text), "Bit error rate display");
                const CellRef ref = CellRef::in(sheet, c, r);
                ItemAnswer answer;
                t.doc.cells().query(ref, answer);
                EXPECT_EQ(answer.text, "----");
                const cmcEeprom before = t.doc.image();
                EXPECT_FALSE(typeIntoCell(t.doc.cells(), ref, "1").changed());
                EXPECT_TRUE(t.doc.image().equals(before));
            }
        EXPECT_TRUE(found);
    }
}

}  // namespace
}  // namespace qx
