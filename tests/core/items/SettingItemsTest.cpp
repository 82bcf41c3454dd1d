/*
 * Checks that each radio setting row agrees with its form table, that twin items share one place
 * in the image, and that settings show, step, take typed text and picks as each family expects.
 * The `SettingItems` fixture registers fake selection lists in `SetUp`, and `run` walks each case
 * the same way: it picks the family, writes the starting bytes, sends one event, asks for the
 * shown text and compares the stored bytes. Later tests set bytes directly and then use `send`,
 * `ask` and `handler.checkMarks` to check dependent cells, refusals, clamps and warning or error
 * marks.
 */
#include <gtest/gtest.h>

#include <string>

#include "formats/FormatTables.h"
#include "image/FixedPlaces.h"
#include "items/RadioSettings.h"
#include "overlay/ItemIds.h"
#include "overlay/Names.h"
#include "support/HandlerFixture.h"

namespace qx {
namespace {

using test::HandlerTest;

// Short names for the families in the case tables: conventional, trunked, P25, the family with MSK
// settings, and the mobile build of the conventional family.
constexpr ModelKind kLmr = ModelKind::Lmr;
constexpr ModelKind kLtr = ModelKind::LmrLtr;
constexpr ModelKind kP25 = ModelKind::LmrP25;
constexpr ModelKind kZeph = ModelKind::PmrZ;
constexpr ModelKind kLmrMobile = ModelKind::Lmr_Mob;

TEST(RadioSettings, EveryRowHasItsFormParametersAndOnePlace) {
    // The table holds 273 rows. A change to this count means a setting row was added or removed
    // and the per-form checks below cover a different set.
    EXPECT_EQ(setting::rows().size(), 260u + 13u);  // and the maker's timers
    for (const setting::Row& row : setting::rows()) {
        const auto id = row.item;
        // Each form that relies on an extra table must find its entry there. A timer's entry must
        // also give the same address as its row, or the two would read different bytes.
        switch (row.form.form) {
            case setting::Form::Timer: {
                const TimerSpec* spec = findTimer(id);
                ASSERT_NE(spec, nullptr) << itemName(id);
                EXPECT_EQ(spec->address, row.place.address) << itemName(id);
                break;
            }
            case setting::Form::FixedPoint:
                EXPECT_NE(findFixedPoint(id), nullptr) << itemName(id);
                break;
            case setting::Form::MinSec:
                EXPECT_NE(findMinSec(id), nullptr) << itemName(id);
                break;
            default:
                break;
        }
    }
}

// Shared places show the same value whichever item edits them.
TEST(RadioSettings, TwinItemsShareTheirPlace) {
    // The `BeepRepeatTimer` item of two-tone appears in two pairs, so three items must share one
    // place. All three parts of a place are compared, because two items that differ only in shift
    // or width would still clash over the same byte.
    const std::pair<item::Id, item::Id> twins[] = {
        {item::CL_Comm_Tot_ID_Out, item::CL_Comm_Tot_Dtmf_ID_Out},
        {item::CL_KDisp_PwrSW, item::CL_KDisp_PwrSW_HH},
        {item::CL_SetM_Backlight, item::CL_SetM_Backlight_HH},
        {item::CL_2T_AutoTxTimer, item::CL_5TRx_AutoTxTimer},
        {item::CL_2T_ExoTimer, item::CL_5TRx_ExoTimer},
        {item::CL_2T_BeepRepeatTimer, item::CL_5TRx_BeepRepeatTimer},
        {item::CL_2T_BeepRepeatTimer, item::CL_Digi_Config_BeepRepeatTimer},
        {item::CL_2T_NotoneTimer, item::CL_UTone_NotoneTimer},
    };
    for (const auto& [a, b] : twins) {
        const setting::Row* ra = setting::find(a);
        const setting::Row* rb = setting::find(b);
        ASSERT_TRUE(ra && rb) << itemName(a);
        EXPECT_EQ(ra->place.address, rb->place.address) << itemName(a);
        EXPECT_EQ(ra->place.shift, rb->place.shift) << itemName(a);
        EXPECT_EQ(ra->place.width, rb->place.width) << itemName(a);
    }
}

// One setting: bytes before, an event, the text shown after it and the bytes
// stored.
struct Case {
    // The family under test. It selects which variant list, label and place apply.
    ModelKind kind;
    item::Id item;
    // Which entry of a table the cell edits. It matters for the user tone rows, and is 0 for
    // single settings.
    int record;
    std::int32_t address;
    // Written at `address` before the event. An empty vector leaves the image as the fixture built
    // it.
    std::vector<std::uint8_t> before;
    ItemEvent event;
    const char* shown;
    // Compared byte by byte from `address` on. An empty vector checks no bytes, only the shown
    // text.
    std::vector<std::uint8_t> after;
};

// Thin wrappers that keep each case row on one line: a key press, a committed text, and a pick of
// `value` from the named list.
ItemEvent key(int code) {
    return ItemEvent::key(code);
}
ItemEvent typed(const char* text) {
    return ItemEvent::commit(text);
}
ItemEvent picked(const char* list, int value) {
    return ItemEvent::choice(list, value);
}

class SettingItems : public HandlerTest {
protected:
    void SetUp() override {
        // Several items get two lists, such as the handheld and mobile power switch, the two
        // rotary lists and the LMR and PMR key popups. The cases then show which list each family
        // or build uses.
        const std::vector<test::FakeLists::Entry> onOff = {{0, "Off"}, {1, "On"}};
        lists.add("GI_Sheet_Sel_Misc_OnOff", item::CL_Ltr_AtbRingBack, onOff);
        lists.add("GI_Sheet_Sel_SetM_BeepLev", item::CL_SetM_BeepLev,
                  {{0, "0"}, {3, "3"}, {15, "15"}, {105, "Max"}});
        lists.add("GI_Sheet_Sel_Power_Switch_Handy", item::CL_KDisp_PwrSW,
                  {{0, "A"}, {1, "B"}, {2, "C"}, {3, "D"}});
        lists.add("GI_Sheet_Sel_Power_Switch", item::CL_KDisp_PwrSW,
                  {{0, "Mob A"}, {1, "Mob B"}, {2, "Mob C"}, {3, "Mob D"}});
        lists.add("GI_Sheet_Sel_KDisp_Rotary", item::CL_KDisp_RotarySel,
                  {{0, "Ch"}, {2, "Vol"}, {4, "Grp"}, {6, "Off"}});
        lists.add("GI_Sheet_Sel_KDisp_Rotary2", item::CL_KDisp_RotarySel,
                  {{0, "P25 Ch"}, {2, "P25 Vol"}, {4, "P25 Grp"}, {6, "P25 Off"}});
        lists.add("GI_Sheet_Sel_Batt_RfPwr", item::CL_KDisp_RfPoBatt, {{1, "Low"}, {2, "High"}});
        lists.add("GI_Sheet_Sel_KDisp_Key_LmrPopup", item::CL_KDisp_Key_Conv_P0,
                  {{0, "None"}, {5, "Scan"}});
        lists.add("GI_Sheet_Sel_KDisp_Key_PmrPopup", item::CL_KDisp_Key_Conv_P0,
                  {{0, "Nothing"}, {5, "Call"}});
    }

    void run(const Case& c) {
        useKind(c.kind);
        const std::string label =
            std::string(itemName(c.item)) + " kind " + std::to_string(numberOf(c.kind));
        for (std::size_t i = 0; i < c.before.size(); ++i)
            image.SetByte(c.address + static_cast<std::int32_t>(i), c.before[i]);
        // Items whose ids lie from `CL_UTone_Encode` through `CL_UTone_Auto` are sent as user tone
        // cells. This depends on the order of the item ids; any other item is sent with no cell
        // type.
        const int cellType = c.item >= item::CL_UTone_Encode && c.item <= item::CL_UTone_Auto
                                 ? cell::CT_UserTone
                                 : cell::CT_Null;
        // The event is sent first and the text is asked for afterwards. The shown text therefore
        // comes from the bytes as stored after the event, not from the answer to the event.
        send(cellType, c.item, c.record, c.event);
        ask(cellType, c.item, c.record);
        EXPECT_EQ(answer.text, c.shown) << label;
        for (std::size_t i = 0; i < c.after.size(); ++i)
            EXPECT_EQ(image.GetByte(c.address + static_cast<std::int32_t>(i)), c.after[i])
                << label << " byte " << i;
    }
};

TEST_F(SettingItems, ShowStepTypeAndPick) {
    // Worked numbers from the rows below. The vote level is read as a signed byte, so 0x9C shows
    // -100 and 0xB0 shows -80. The preamble length is scaled by ten, so 5 shows as 60, and typing
    // 2550 stores 255. The beep frequency is two bytes, high byte first, with the stored value ten
    // times the shown one: typing 400 stores 0x0FA0, which is 4000. In the rotary list the value
    // sits two bits up, so 0x10 is 4 ("Grp"), picking 6 stores 0x18, and under P25 0x08 is 2 ("P25
    // Vol"). Passwords are two digits per byte: 0x12 0x34 0x56 shows "123456". Picking 3 for the
    // beep level turns 0xC5 into 0x83, so the 0x80 bit survives the pick.
    const Case cases[] = {
        // timers, with and without the "off" text
        {kLmr, item::CL_Comm_Tot_Timer, 0, 0x16D18, {30}, key(0), " 30.000", {30}},
        {kLmr, item::CL_Comm_Tot_PenaltyTimer, 0, 0x16D19, {0}, key(0), "Off", {0}},
        {kLmr, item::CL_Exp_RxExo_Delay, 0, 0x16D21, {5}, typed("OFF"), "Off", {0}},
        {kLmr, item::CL_Dtmf_DtmfTimer, 0, 0x16D0D, {255}, key(ev::kSpace), "  0.000", {0}},
        {kLmr, item::CL_Comm_Tot_Reset, 0, 0x16D49, {0}, key(0), "Off", {0}},
        // numbers: wrapping, signed, scaled both ways, clamped
        {kZeph, item::CL_Msk_TimingErr_NA, 0, 0x182F2, {8}, key(ev::kSpace), "1", {1}},
        {kLmr,
         item::CL_ScanComm_VoteLevel_Fast,
         0,
         0x16E7F,
         {0x88},
         key(ev::kBackspace),
         "-80",
         {0xB0}},
        {kLmr, item::CL_ScanComm_VoteLevel_L0, 0, 0x16E81, {0x9C}, key(0), "-100", {0x9C}},
        {kP25, item::CL_Digi_Grp_Op_Pre_Len, 0, 0x19A1B, {5}, key(ev::kSpace), "60", {6}},
        {kP25, item::CL_Digi_Grp_Op_Pre_Len, 0, 0x19A1B, {5}, typed("2550"), "2550", {255}},
        {kLmr,
         item::CL_Exp_BeepFreq_Low,
         0,
         0x16CDA,
         {0x27, 0x10},
         typed("400"),
         "400",
         {0x0F, 0xA0}},
        {kLmr, item::CL_5TRx_CompareDigit, 0, 0x16CF8, {7}, key(ev::kSpace), "7", {7}},
        {kZeph,
         item::CL_Msk_AdrRange_Common,
         0,
         0x1812C,
         {0x00, 0x2A},
         key(0),
         "0042",
         {0x00, 0x2A}},
        // lists: one bit among others, composite values, variants
        {kLtr,
         item::CL_Ltr_AtbRingBack,
         0,
         0x1A0BC,
         {0xF0},
         picked("GI_Sheet_Sel_Misc_OnOff", 1),
         "On",
         {0xF1}},
        {kLtr, item::CL_Ltr_AtbRingBack, 0, 0x1A0BC, {0xF1}, key(ev::kSpace), "Off", {0xF0}},
        {kLmr, item::CL_SetM_BeepLev, 0, 0x13FB2, {0xC5}, key(0), "Max", {0xC5}},
        {kLmr,
         item::CL_SetM_BeepLev,
         0,
         0x13FB2,
         {0xC5},
         picked("GI_Sheet_Sel_SetM_BeepLev", 3),
         "3",
         {0x83}},
        {kLmr, item::CL_KDisp_RotarySel, 0, 0x16D01, {0x10}, key(0), "Grp", {0x10}},
        {kLmr,
         item::CL_KDisp_RotarySel,
         0,
         0x16D01,
         {0x00},
         picked("GI_Sheet_Sel_KDisp_Rotary", 6),
         "Off",
         {0x18}},
        {kP25, item::CL_KDisp_RotarySel, 0, 0x16D01, {0x08}, key(0), "P25 Vol", {0x08}},
        {kLmr, item::CL_KDisp_RfPoBatt, 0, 0x16D4C, {0x00}, key(0), "Low", {0x00}},
        {kLmr, item::CL_KDisp_Key_Conv_P0, 0, 0x16D26, {5}, key(0), "Scan", {5}},
        {kZeph, item::CL_KDisp_Key_Conv_P0, 0, 0x16D26, {5}, key(0), "Call", {5}},
        // texts and digit codes
        {kLmr,
         item::CL_KDisp_OpeningText,
         0,
         0x17FF0,
         {},
         typed("HELLO"),
         "HELLO",
         {'H', 'E', 'L', 'L', 'O', ' ', ' '}},
        {kLmr,
         item::CL_Comm_CloneComment1,
         0,
         place::kCloneComment1,
         {},
         typed("A\x01"
               "B"),
         "A B",
         {'A', ' ', 'B', ' '}},
        {kLmr,
         item::CL_Comm_UserPassword,
         0,
         0x16CD0,
         {0x12, 0x34, 0x56},
         key(0),
         "123456",
         {0x12, 0x34, 0x56}},
        {kLmr,
         item::CL_Comm_DealerPasscode,
         0,
         0x16CD3,
         {0, 0, 0},
         typed("987654"),
         "987654",
         {0x98, 0x76, 0x54}},
        // user tone timing: one byte per entry, entry 15 in the common bytes
        {kLmr, item::CL_UTone_Length, 15, 0x173A2, {}, key(0), "----", {}},
        {kLmr, item::CL_UTone_NotoneTimer, 15, 0x173AC, {3}, key(ev::kSpace), "  0.050", {5}},
        {kLmr, item::CL_UTone_NotoneTimer, 0, 0x17399, {3}, key(0), "  0.030", {3}},
        // Entries past the ninth would write the next table: they take nothing.
        {kLmr, item::CL_UTone_TonePeriod, 9, 0x17399, {3}, key(ev::kSpace), "----", {3}},
        {kLmr,
         item::CL_UTone_Length,
         14,
         0x173B0,
         {0x0B, 0xB8},
         typed("1.000"),
         "----",
         {0x0B, 0xB8}},
    };
    // Every case runs in one fixture. Bytes written by an earlier case stay in the image unless a
    // later case overwrites them.
    for (const Case& c : cases)
        run(c);
}

TEST_F(SettingItems, PowerSwitchSpansTwoBytesAndFollowsTheSetsBuild) {
    // The power switch is two bits in two bytes: 0x10 at 0x16D00 as the low bit and 0x80 at
    // 0x16D4C as the high bit. With both set the value is 3 ("D"). Picking 2 ("C") clears 0x10 and
    // keeps 0x80.
    useKind(kLmr);
    image.SetByte(0x16D00, 0x10);
    image.SetByte(0x16D4C, 0x80);
    EXPECT_EQ(ask(cell::CT_Null, item::CL_KDisp_PwrSW).text, "D");
    send(cell::CT_Null, item::CL_KDisp_PwrSW, 0,
         ItemEvent::choice("GI_Sheet_Sel_Power_Switch_Handy", 2));
    EXPECT_EQ(image.GetByte(0x16D00) & 0x10, 0);
    EXPECT_EQ(image.GetByte(0x16D4C) & 0x80, 0x80);
    // In the mobile build, 0x10 set with 0x80 clear gives value 1, and the label comes from the
    // mobile list ("Mob B") rather than the handheld one.
    useKind(kLmrMobile);
    image.SetByte(0x16D00, 0x10);
    image.SetByte(0x16D4C, 0x00);
    EXPECT_EQ(ask(cell::CT_Null, item::CL_KDisp_PwrSW).text, "Mob B");
}

TEST_F(SettingItems, OtherFamiliesSettingsShowDashesAndTakeNoInput) {
    // An MSK setting asked for under the conventional family shows dashes. A step key leaves its
    // byte at 3 and asks for no refresh.
    useKind(kLmr);
    image.SetByte(0x182F2, 3);
    EXPECT_EQ(send(cell::CT_Null, item::CL_Msk_TimingErr_NA, 0, key(ev::kSpace)).text, "----");
    EXPECT_EQ(image.GetByte(0x182F2), 3);
    EXPECT_EQ(answer.refresh, 0);
}

TEST_F(SettingItems, MskAddressPlan) {
    useKind(kZeph);
    // Typing a group address of 100 stores it as a word and refreshes everything, because the
    // other rows of the address plan depend on it. The group row 1 then ends at 4095. The
    // individual rows run from 0000 to 0099, so 100 addresses lie below the group address, and row
    // 2 does not exist ("error").
    send(cell::CT_MSK_AdrRange, item::CL_Msk_AdrRange_Group, 0, typed("100"));
    EXPECT_EQ(image.GetWord(setting::kMskGroupAddress), 100);
    EXPECT_EQ(answer.refresh & kRefreshAll, kRefreshAll);
    EXPECT_EQ(ask(cell::CT_MSK_AdrRange, item::CL_Msk_AdrRange_Group, 1).text, "4095 (No Edit)");
    EXPECT_EQ(ask(cell::CT_MSK_AdrRange, item::CL_Msk_AdrRange_Individual, 0).text,
              "0000 (No Edit)");
    EXPECT_EQ(ask(cell::CT_MSK_AdrRange, item::CL_Msk_AdrRange_Individual, 1).text,
              "0099 (No Edit)");
    EXPECT_EQ(ask(cell::CT_MSK_AdrRange, item::CL_Msk_AdrRange_Individual, 2).text, "error");

    // The killer address and the fixed base ids must be individual addresses.
    image.SetWord(0x1812E, 100);
    // The killer address must lie inside the individual range 0..99: 100 is an error and 99 is
    // not. A fixed base id of 100 marks the MSK config check as an error. The same check stays
    // clear under another family, and checks that examine nothing stay clear with the fault still
    // in place.
    EXPECT_TRUE(ask(cell::CT_MSK_AdrRange, item::CL_Msk_AdrRange_Killer).error());
    image.SetWord(0x1812E, 99);
    EXPECT_FALSE(ask(cell::CT_MSK_AdrRange, item::CL_Msk_AdrRange_Killer).error());
    image.SetWord(0x18302, 100);
    EXPECT_TRUE(ask(cell::CT_MSK_Cfg, item::CL_Msk_Cfg_Status_FixBaseId).error());
    EXPECT_EQ(handler.checkMarks(cell::CT_Null, item::CL_Check_Msk_Config, 0, 0), kMarkError);
    image.SetWord(0x18302, 0);
    EXPECT_EQ(handler.checkMarks(cell::CT_Null, item::CL_Check_Msk_Config, 0, 0), 0);
    // Checks of other families, and checks that examine nothing, stay clear.
    image.SetWord(0x18302, 100);
    app.kind = kLmr;
    EXPECT_EQ(handler.checkMarks(cell::CT_Null, item::CL_Check_Msk_Config, 0, 0), 0);
    app.kind = kZeph;
    EXPECT_EQ(handler.checkMarks(cell::CT_Null, item::CL_Check_SetMode, 0, 0), 0);
    EXPECT_EQ(handler.checkMarks(cell::CT_Null, item::CL_Check_Common, 0, 0), 0);
    image.SetWord(0x18302, 0);

    // With a group address of 0 no individual range exists, so every individual row shows dashes.
    image.SetWord(setting::kMskGroupAddress, 0);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(ask(cell::CT_MSK_AdrRange, item::CL_Msk_AdrRange_Individual, row).text, "----");
}

TEST_F(SettingItems, EncryptionRangeKeepsMinimumBelowMaximum) {
    useKind(kP25);
    // Minimum 5 and maximum 10. The three bytes between them are cleared so that they do not
    // affect the range.
    image.SetByte(0x19A15, 5);  // minimum 5
    image.SetByte(0x19A19, 10);
    image.SetByte(0x19A16, 0);
    image.SetByte(0x19A17, 0);
    image.SetByte(0x19A18, 0);
    // Typing 20 for the minimum is refused, because it would exceed the maximum of 10. With the
    // minimum raised to 10, a step wraps it to 0, staying inside 0..maximum. Stepping the maximum
    // back then gives 9.
    send(cell::CT_DIG_Op, item::CL_Digi_Ind_Op_Enc_Min, 0, typed("20"));
    EXPECT_EQ(image.GetByte(0x19A15), 5);  // refused: above the maximum
    image.SetByte(0x19A15, 10);
    send(cell::CT_DIG_Op, item::CL_Digi_Ind_Op_Enc_Min, 0, key(ev::kSpace));
    EXPECT_EQ(image.GetByte(0x19A15), 0);  // wraps inside 0..maximum
    send(cell::CT_DIG_Op, item::CL_Digi_Ind_Op_Enc_Max, 0, key(ev::kBackspace));
    EXPECT_EQ(image.GetByte(0x19A19), 9);
}

TEST_F(SettingItems, UnitIdIsClampedAndGreyWhileGlobalIsOff) {
    useKind(kP25);
    // With the global bit of `kP25Config` clear, the unit id cells show grey. Typing `FFFFFF` is
    // clamped to `98967F`, and typing 0 is raised to 1. Setting 0x80 brings back the default
    // colour, and the decimal cell shows the same stored value as 1.
    image.SetByte(setting::kP25Config, 0x00);
    send(cell::CT_DIG_Op, item::CL_Digi_Config_Unit_Hex, 0, typed("FFFFFF"));
    EXPECT_EQ(answer.text, "98967F");  // 9999999, the overlay's largest unit id
    EXPECT_EQ(answer.color, ItemColor::Grey);
    EXPECT_EQ(answer.refresh & kRefreshAll, kRefreshAll);
    send(cell::CT_DIG_Op, item::CL_Digi_Config_Unit_Hex, 0, typed("0"));
    EXPECT_EQ(answer.text, "000001");
    image.SetByte(setting::kP25Config, 0x80);
    EXPECT_EQ(ask(cell::CT_DIG_Op, item::CL_Digi_Config_Unit_Dec).color, ItemColor::Default);
    EXPECT_EQ(answer.text, "1");
}

TEST_F(SettingItems, UserToneDecodeWindowFollowsTheTone) {
    useKind(kLmr);
    const struct {
        const char* typed;
        const char* low;
        const char* high;
    } cases[] = {{"1000.0", "970.0", "1030.0"}, {"2950.0", "2861.5", "3000.0"}};
    for (const auto& c : cases) {
        send(cell::CT_UserTone, item::CL_UTone_Encode, 3, typed(c.typed));
        EXPECT_EQ(answer.refresh & kRefreshRow, kRefreshRow);
        EXPECT_EQ(ask(cell::CT_UserTone, item::CL_UTone_Dec_Low, 3).text, c.low);
        EXPECT_EQ(ask(cell::CT_UserTone, item::CL_UTone_Dec_High, 3).text, c.high);
        EXPECT_FALSE(answer.warning());
    }
    // A low edge of 2999 above a high edge of 500 puts a warning on both cells and a warning mark
    // on the user tone check.
    send(cell::CT_UserTone, item::CL_UTone_Dec_Low, 3, typed("2999"));
    send(cell::CT_UserTone, item::CL_UTone_Dec_High, 3, typed("500"));
    EXPECT_TRUE(ask(cell::CT_UserTone, item::CL_UTone_Dec_Low, 3).warning());
    EXPECT_TRUE(ask(cell::CT_UserTone, item::CL_UTone_Dec_High, 3).warning());
    EXPECT_EQ(handler.checkMarks(cell::CT_Null, item::CL_Check_User_Tone_Encode, 0, 0),
              kMarkWarning);
}

TEST_F(SettingItems, DtmfChannelLabelsByFamily) {
    const struct {
        ModelKind kind;
        int record;
        const char* shown;
    } cases[] = {{kLmr, 0, "Autodial"}, {kLmr, 6, "Emergency"}, {kP25, 7, "Log/ID"},
                 {kZeph, 6, "7"},       {kZeph, 0, "Autodial"}, {kLmr, 3, "4"}};
    for (const auto& c : cases) {
        app.kind = c.kind;
        EXPECT_EQ(ask(cell::CT_DTMF, item::CL_Dtmf_ChNo, c.record).text, c.shown) << c.record;
    }
}

}  // namespace
}  // namespace qx

namespace qx {
namespace {

// What Enter and a typed character open on a cell of each form.
TEST_F(SettingItems, EnterAndTypingOpenTheirWindow) {
    useKind(kLmr);
    // The starting timer and vote level bytes make Enter open the editor on text that is already
    // there. A typed character instead starts the editor on that character, with the caret after
    // it.
    image.SetByte(0x16D18, 30);
    image.SetByte(0x16E81, 0x9C);
    lists.add("GI_Sheet_Sel_Misc_OnOff", item::CL_Comm_Tot_Beep, {{0, "Off"}, {1, "On"}});
    const struct {
        item::Id item;
        int key;
        int result;
        const char* text;
        int caret;
    } cases[] = {
        {item::CL_Comm_Tot_Timer, ev::kEnter, kResultEditor, "30.000", 0},
        {item::CL_Comm_Tot_Timer, '5', kResultEditor, "5", 1},
        {item::CL_Comm_Tot_Timer, 'x', kResultNone, " 30.000", 0},
        {item::CL_Comm_Tot_Beep, ev::kEnter, kResultWindow, nullptr, 0},
        {item::CL_ScanComm_VoteLevel_L0, '-', kResultEditor, "-", 1},
        {item::CL_ScanComm_VoteLevel_L0, ev::kEnter, kResultEditor, "-100", 0},
        // A text the radio shows opens the text entry popup; typing still edits in place.
        {item::CL_KDisp_OpeningText, ev::kEnter, kResultWindow, "", 0},
        {item::CL_KDisp_OpeningText, 'a', kResultEditor, "a", 1},
        {item::CL_Comm_CloneComment1, ev::kEnter, kResultEditor, nullptr, 0},
        {item::CL_Comm_UserPassword, '1', kResultEditor, "1", 1},
        {item::CL_Exp_IgnitionTimer, ev::kEnter, kResultEditor, nullptr, 0},
        {item::CL_Comm_Tot_Timer, 0x2500, kResultNone, " 30.000", 0},  // arrow at the edge
    };
    // `text` is compared only as a prefix, and a null `text` skips the comparison. The caret is
    // checked only for editors whose case gives one. An unusable key such as `x`, or an arrow at
    // the edge, leaves the shown text unchanged and opens nothing.
    for (const auto& c : cases) {
        send(cell::CT_Null, c.item, 0, ItemEvent::key(c.key));
        EXPECT_EQ(answer.result, c.result) << itemName(c.item) << " " << c.key;
        if (c.text) {
            EXPECT_EQ(answer.text.substr(0, std::string(c.text).size()), c.text)
                << itemName(c.item) << " " << c.key;
        }
        if (c.result == kResultEditor && c.caret) {
            EXPECT_EQ(answer.caretStart, c.caret) << itemName(c.item);
        }
    }
}

}  // namespace
}  // namespace qx
