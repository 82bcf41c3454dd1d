/*
 * Tests HeadlessSheet, which lays out a sheet from overlay text without a window and answers each
 * cell through the item handler, along with itemSummary, findItemByName and typeIntoCell. The
 * fixture builds an in-memory overlay, a field cache with its selection lists, a fake app and fake
 * sheets, and the Lmr factory image, then hands them all to one ItemHandler. Reading tests check
 * that answers come only from queries, with no app calls and no modified updates.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/FCacheLists.h"
#include "overlay/CellParser.h"
#include "overlay/GTex.h"
#include "overlay/ItemIds.h"
#include "overlay/SelList.h"
#include "sheets/CellWords.h"
#include "sheets/HeadlessSheet.h"
#include "support/HandlerFixture.h"

namespace qx {
namespace {

// Sections open with a "#Name" line and close with a lone "#". The sheet "S" reads S_Style,
// S_BasicCell and S_Cells, where each line is a row and "|" separates its two columns, giving the
// 4 by 2 sheet checked below.
std::vector<std::string> sheetOverlay() {
    return {
        "#S_Style",
        "(FixedCols=1)(FixedRows=1)",
        "#S_BasicCell",
        "{($Basic)}",
        "#S_Cells",
        "{($iNo)}Setting|{($iNo)}Value",
        "{($iNo)}Time-out|{($eWh)(%CT_Null.CL_Comm_Tot_Timer)}",
        "{($iNo)}Beep|{($eWh)(%CT_Null.CL_Comm_Tot_Beep)}",
        "{($iNo)}Channel|{($eWh)(%CT_Mch.CL_Mch_FreqR[3])}",
        "#",
        "#GI_Sheet_Sel_Misc_OnOff_Cells",
        "{(%CL_Comm_Tot_Beep[0])}Off|{(%CL_Comm_Tot_Beep[1])}On",
        "#",
        "#GI_AppInd_TimerOff",
        "Off",
        "#",
        "#CellModel_Basic",
        "<-(Color=clWindow)(Font=DEFAULT_CHARSET,,clWindowText,-17,,,)",
        "#CellModel_iNo",
        "^-WH(Color=clGray)(Font=,,clWhite,,,fsBold,)",
        "#CellModel_eWh",
        "S<_WHB",
    };
}

class Headless : public ::testing::Test {
protected:
    // Members are built in declaration order, and each one takes those declared above it, so this
    // order must be kept.
    test::MemoryOverlay ovl{sheetOverlay()};
    cmcFCache cache{ovl.texts, ovl.parser};
    FCacheSelectionLists lists{cache};
    test::FakeApp app;
    test::FakeSheets sheets;
    cmcEeprom image = test::factoryImage(ModelKind::Lmr);
    ItemHandler handler{image, ovl.texts, lists, sheets, app};
    SheetOptions options;
};

TEST_F(Headless, EveryCellIsAnsweredThroughTheQuery) {
    // 0x16D18 is the time-out byte, as the ItemSummary case below shows, and the value 45 is shown
    // as " 45.000".
    image.SetByte(0x16D18, 45);
    image.SetByte(0x16CFF, 0x10);  // beep on
    const HeadlessSheet sheet("S", ovl.texts, ovl.parser, options);
    std::vector<std::string> shown;
    // Cells are visited row by row and left to right: the header pair first, then each label with
    // its value.
    sheet.forEachCell(handler,
                      [&](int, int, const Cell&, const ItemAnswer& a) { shown.push_back(a.text); });
    EXPECT_EQ(shown, (std::vector<std::string>{"Setting", "Value", "Time-out", " 45.000", "Beep",
                                               "On", "Channel", ""}));
    EXPECT_TRUE(app.calls.empty());
    EXPECT_EQ(app.modifiedUpdates, 0);
}

TEST_F(Headless, BuiltForTheModelVariantOfTheImage) {
    const HeadlessSheet sheet = HeadlessSheet::forVariant(
        "S", ovl.texts, ovl.parser, ModelKind::Lmr, image, SheetKind::Settings);
    EXPECT_EQ(sheet.rowCount(), 4);
    EXPECT_EQ(sheet.colCount(), 2);
    ItemAnswer a;
    // The arguments are column, then row. Row 0 is the header, so column 0 of row 2 is the Beep
    // label.
    sheet.query(handler, 0, 2, a);
    EXPECT_EQ(a.text, "Beep");
}

// A setting's summary gives its hex place, its width or bits, and its form. Field items are named
// by their field. Items that are not settings name only their kind.
TEST(ItemSummary, FamilyPlaceAndForm) {
    const struct {
        item::Id item;
        const char* summary;
    } cases[] = {
        {item::CL_Comm_Tot_Timer, "setting 0x16D18 byte: seconds from 0.000 to 255.000"},
        {item::CL_Ltr_AtbRingBack, "setting 0x1A0BC bit 0: a choice of GI_Sheet_Sel_Misc_OnOff"},
        {item::CL_SetM_VoxDelay,
         "setting 0x13FB6 bits 4-7: a choice of GI_Sheet_Sel_SetM_VoxDelay"},
        {item::CL_ScanComm_VoteLevel_Fast,
         "setting 0x16E7F signed byte: a number from -120 to -80"},
        {item::CL_KDisp_OpeningText, "setting 0x17FF0, 24 bytes: printable text"},
        {item::CL_Msk_CallList_Adr,
         "field Msk_CallList_Adr: a number of four digits from 0 to 4095"},
        {item::CL_Comm_Tot_PenaltyTimer,
         "setting 0x16D19 byte: seconds from 0.000 to 255.000, or \"off\""},
        {item::CL_Msk_TimingErr_TAC, "setting 0x182F6 byte: a decimal number from 0.01 to 2.55"},
        {item::CL_Menu_File_New, "menu"},
        {item::CL_Mch_FreqR, "channel"},
        {item::CL_Maker_mSFBW, "none"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(itemSummary(c.item), c.summary);
}

// The CL_ prefix is optional and case is ignored, but the rest must match exactly: an extra "s",
// an empty name or a bare prefix finds nothing.
TEST(FindItem, ByNameWithOrWithoutPrefixInAnyCase) {
    const struct {
        const char* name;
        std::optional<int> id;
    } cases[] = {
        {"CL_Comm_Tot_Timer", item::CL_Comm_Tot_Timer},
        {"comm_tot_timer", item::CL_Comm_Tot_Timer},
        {"cl_COMM_TOT_TIMER", item::CL_Comm_Tot_Timer},
        {"Flex0", item::Flex0},
        {"flexmark", item::FlexMark},
        {"CallSheet", item::CallSheet},
        {"Comm_Tot_Timers", std::nullopt},
        {"", std::nullopt},
        {"CL_", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(findItemByName(c.name), c.id) << c.name;
}

// The cases run in order on one image, so a refused entry shows the value left by the case before
// it, for example "abc" still shows " 12.000".
TEST_F(Headless, TypingTakesWhatTheEditorTakes) {
    const struct {
        item::Id item;
        const char* typed;
        bool taken;
        const char* shown;
    } cases[] = {
        {item::CL_Comm_Tot_Timer, "12", true, " 12.000"},
        {item::CL_Comm_Tot_Timer, "abc", false, " 12.000"},
        {item::CL_Comm_Tot_Beep, "on", true, "On"},
        {item::CL_Comm_Tot_Beep, "Off", true, "Off"},
        {item::CL_Comm_Tot_Beep, "maybe", false, "Off"},
        {item::CL_KDisp_OpeningText, "WELCOME", true, "WELCOME"},
    };
    for (const auto& c : cases) {
        const TypedResult r =
            typeIntoCell(handler, CellRef::temporary(cell::CT_Null, c.item, 0), c.typed);
        EXPECT_EQ(r.taken, c.taken) << c.typed;
        EXPECT_EQ(r.shown, c.shown) << c.typed;
        // The reason is empty exactly when the text was taken.
        EXPECT_EQ(r.reason.empty(), c.taken) << r.reason;
    }
    const TypedResult refused =
        typeIntoCell(handler, CellRef::temporary(cell::CT_Null, item::CL_Comm_Tot_Beep, 0), "x");
    // The choices are listed in the order of the GI_Sheet_Sel_Misc_OnOff_Cells line.
    EXPECT_EQ(refused.reason, "it takes one of Off, On");
    // CL_Maker_mSFBW, whose summary is "none", refuses any typing.
    const TypedResult yet =
        typeIntoCell(handler, CellRef::temporary(cell::CT_Null, item::CL_Maker_mSFBW, 0), "1");
    EXPECT_FALSE(yet.taken);
    // Text typed at a command never runs it.
    const TypedResult menu =
        typeIntoCell(handler, CellRef::temporary(cell::CT_Null, item::CL_Menu_File_Exit, 0), "\r");
    EXPECT_FALSE(menu.taken);
    EXPECT_TRUE(app.calls.empty());
    EXPECT_EQ(yet.reason, "it takes no typed text");
}

}  // namespace
}  // namespace qx
