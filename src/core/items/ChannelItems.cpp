/*
 * Holds the row table for channel, talk-group, bank-operation and repeater items, and answers
 * channel cells from it. channelItem sends bank rules to bankItem and repeater rules to
 * repeaterItem, and shows the Number column itself. A row past the bank's range goes to newRecord.
 * Any other row goes to channelValue, which checks that the model has the field, that the row is
 * not switched off and that a blank record gets its first value first. It then runs the row's
 * value rule from kValueRules, stores through FieldAccess and sends a bank-data message. Beside
 * this path, firstValueCell and redirectToFirstValue move keys to the cell a blank record must
 * fill first, and mskChoiceMark flags choices that MSK signalling rules out.
 */
#include "items/ChannelItems.h"

#include <algorithm>

#include "comm/BusMessages.h"
#include "comm/EvMan.h"
#include "formats/Frequency.h"
#include "formats/Identifiers.h"
#include "formats/MemberSet.h"
#include "formats/TextFormat.h"
#include "formats/TextNumbers.h"
#include "formats/Tone.h"
#include "image/Banks.h"
#include "image/Eeprom.h"
#include "image/FixedPlaces.h"
#include "items/AppOperations.h"
#include "items/ChannelBanks.h"
#include "items/ChannelCells.h"
#include "overlay/GTex.h"
#include "overlay/Names.h"

namespace qx {

namespace items {
namespace {

using namespace setting;
using Fi = FieldId;
using R = ChannelRule;
using S = ChannelShade;

// Text keys of choice lists that several rows share.
constexpr std::string_view kOnOff = "GI_Sheet_Sel_Misc_OnOff";
constexpr std::string_view kOnOff2 = "GI_Sheet_Sel_Misc_OnOff2";
constexpr std::string_view kTxInh = "GI_Sheet_Sel_Mch_CH_TxInh";
constexpr std::string_view kNarrow = "GI_Sheet_Sel_Mch_Nar";

// The receive codes a channel answers, 1..n, as a set.
constexpr FormSpec members(int n) {
    // digits carries the member count to membersRule, which hands it to formatMemberSet.
    FormSpec f = of(Form::Number);
    f.digits = static_cast<std::uint8_t>(n);
    return f;
}

constexpr FormSpec pmrList(std::string_view other, std::string_view pmr) {
    // A list form given both text keys and tagged ListBy::Pmr, so the list picks between them by
    // that rule.
    FormSpec f = make(Form::List, other, pmr);
    f.listBy = ListBy::Pmr;
    return f;
}

// clang-format off
constexpr ChannelRow kRows[] = {
    {item::CL_Mch_No,             R::Number,       Fi::Mch_FreqR,        of(Form::Number)},
    {item::CL_Mch_Atr,            R::Attribute,    Fi::Mch_Mark0,        p25List("GI_Sheet_Sel_Mch_Atr", "GI_Sheet_Sel_Mch_Atr2")},
    {item::CL_Mch_Inh,            R::Field,        Fi::Mch_Inh,          list("GI_Sheet_Sel_Mch_ChInh")},
    {item::CL_Mch_FreqR,          R::Frequency,    Fi::Mch_FreqR,        of(Form::Number)},
    {item::CL_Mch_FreqT,          R::Frequency,    Fi::Mch_FreqT,        of(Form::Number),    S::TxInhibit},
    {item::CL_Mch_TxInh,          R::Field,        Fi::Mch_TxInh,        list(kTxInh)},
    {item::CL_Mch_TxInh_Zeph,     R::Field,        Fi::Mch_TxInh,        list(kTxInh)},
    {item::CL_Mch_Nar,            R::Field,        Fi::Mch_Nar,          list(kNarrow),       S::DigitalMode3},
    {item::CL_Mch_Nar_Pmr,        R::Field,        Fi::Mch_Nar,          list(kNarrow),       S::DigitalMode3},
    {item::CL_Mch_CTone_R,        R::Tone,         Fi::Mch_CTone_R,      of(Form::Tone),      S::DigitalMode3},
    {item::CL_Mch_CTone_T,        R::Tone,         Fi::Mch_CTone_T,      of(Form::Tone),      S::DigitalMode2Or3},
    {item::CL_Mch_Text,           R::Text,         Fi::Mch_Text,         textForm()},
    {item::CL_Mch_Compander,      R::Field,        Fi::Mch_Compander,    list(kOnOff)},
    {item::CL_Mch_PwrSave,        R::Field,        Fi::Mch_PwrSave,      list(kOnOff)},
    {item::CL_Mch_PwrSave_Zeph,   R::Field,        Fi::Mch_PwrSave,      list(kOnOff)},
    {item::CL_Mch_Tot,            R::Field,        Fi::Mch_Tot,          list(kOnOff)},
    {item::CL_Mch_Tot_Zeph,       R::Field,        Fi::Mch_Tot,          list(kOnOff)},
    {item::CL_Mch_RfPo,           R::Power,        Fi::Mch_RfPo,         list("GI_Sheet_Sel_Mch_RfPwr")},
    {item::CL_Mch_Lockout,        R::Field,        Fi::Mch_Lockout_Dig,  p25List("GI_Sheet_Sel_Mch_Lockout_Lmr", "GI_Sheet_Sel_Mch_Lockout_LmrP25")},
    {item::CL_Mch_Lockout_Pmr,    R::Field,        Fi::Mch_Lockout_Dig,  pmrList("GI_Sheet_Sel_Mch_Lockout_Lmr", "GI_Sheet_Sel_Mch_Lockout_Pmr")},
    {item::CL_Mch_Lockout_Dig,    R::Field,        Fi::Mch_Lockout_Dig,  p25List("GI_Sheet_Sel_Mch_Lockout_Lmr", "GI_Sheet_Sel_Mch_Lockout_LmrP25")},
    {item::CL_Mch_Scan,           R::ScanLists,    Fi::Mch_Scan_Zeph,    of(Form::Number)},
    {item::CL_Mch_Scan_Zeph,      R::ScanLists,    Fi::Mch_Scan_Zeph,    of(Form::Number)},
    {item::CL_Mch_AutoChScan,     R::Field,        Fi::Mch_AutoChScan,   list(kOnOff)},
    {item::CL_Mch_AutoReset,      R::Field,        Fi::Mch_AutoReset,    list("GI_Sheet_Sel_Mch_AutoReset")},
    {item::CL_Mch_2Tone,          R::Field,        Fi::Mch_2Tone,        list("GI_Sheet_Sel_Mch_2Tone"), S::DigitalMode2Or3},
    {item::CL_Mch_Log,            R::Field,        Fi::Mch_Log_Pmr,      list("GI_Sheet_Sel_Mch_Log_Pmr")},
    {item::CL_Mch_Log_Pmr,        R::Field,        Fi::Mch_Log_Pmr,      list("GI_Sheet_Sel_Mch_Log_Pmr")},
    {item::CL_Mch_Msk_Log,        R::Field,        Fi::Mch_Log_Pmr,      list("GI_Sheet_Sel_Mch_Log_Pmr"), S::Msk},
    {item::CL_Mch_Scan_Inc,       R::Field,        Fi::Mch_Scan_Inc,     list(kOnOff)},
    {item::CL_Mch_Scrm_On,        R::Field,        Fi::Mch_Scrm_On,      list("GI_Sheet_Sel_Mch_Scrm_On")},
    {item::CL_Mch_Scrm_Type,      R::Field,        Fi::Mch_Scrm_Type,    list("GI_Sheet_Sel_Mch_Scrm_Type")},
    // A channel never given a scrambler code holds 0.
    {item::CL_Mch_Scrm_Code,      R::Field,        Fi::Mch_B5,           number(1, 32).unusedAt(0), S::Scrambler},
    {item::CL_Mch_Sql_Tight,      R::Field,        Fi::Mch_Sql_Tight,    list(kOnOff)},
    {item::CL_Mch_Moni,           R::Field,        Fi::Mch_Moni,         list("GI_Sheet_Sel_Mch_Moni")},
    {item::CL_Mch_Moni_Zeph,      R::Field,        Fi::Mch_Moni,         list("GI_Sheet_Sel_Mch_Moni")},
    {item::CL_Mch_Sel,            R::Field,        Fi::Mch_Sel,          list("GI_Sheet_Sel_Mch_Sel")},
    {item::CL_Mch_Sel_Zeph,       R::Field,        Fi::Mch_Sel,          list("GI_Sheet_Sel_Mch_Sel")},
    {item::CL_Mch_Call,           R::Field,        Fi::Mch_Call,         list("GI_Sheet_Sel_Mch_Call")},
    {item::CL_Mch_Call_Zeph,      R::Field,        Fi::Mch_Call,         list("GI_Sheet_Sel_Mch_Call")},
    {item::CL_Mch_PTT,            R::Field,        Fi::Mch_PTT,          list("GI_Sheet_Sel_Mch_PTT")},
    {item::CL_Mch_PTT_Zeph,       R::Field,        Fi::Mch_PTT,          list("GI_Sheet_Sel_Mch_PTT")},
    {item::CL_Mch_CH_Mute,        R::Field,        Fi::Mch_CH_Mute,      list("GI_Sheet_Sel_Mch_CH_Mute")},
    {item::CL_Mch_Form,           R::Field,        Fi::Mch_Form_Zeph,    list("GI_Sheet_Sel_Mch_Form"), S::FiveTone},
    {item::CL_Mch_Form_Zeph,      R::Field,        Fi::Mch_Form_Zeph,    list("GI_Sheet_Sel_Mch_Form"), S::FiveTone},
    {item::CL_Mch_Rpt_C,          R::Field,        Fi::Mch_Rpt_C_Zeph,   list("GI_Sheet_Sel_Mch_Rpt_C"), S::FiveTone},
    {item::CL_Mch_Rpt_C_Zeph,     R::Field,        Fi::Mch_Rpt_C_Zeph,   list("GI_Sheet_Sel_Mch_Rpt_C"), S::FiveTone},
    {item::CL_Mch_Rpt_L,          R::Field,        Fi::Mch_B7Bit7,       list(kOnOff),        S::FiveTone},
    {item::CL_Mch_Rpt_L_Zeph,     R::Field,        Fi::Mch_B7Bit7,       list(kOnOff),        S::FiveTone},
    {item::CL_Mch_Stn_C,          R::Field,        Fi::Mch_Stn_C,        list("GI_Sheet_Sel_Mch_Stn_C"), S::FiveTone},
    {item::CL_Mch_Stn_L,          R::Field,        Fi::Mch_B8Bit7,       list(kOnOff),        S::FiveTone},
    {item::CL_Mch_Id_C,           R::Field,        Fi::Mch_Id_C,         list("GI_Sheet_Sel_Mch_Id_C")},
    {item::CL_Mch_Id_L,           R::Field,        Fi::Mch_B9Bit7,       list(kOnOff)},
    {item::CL_Mch_Pos,            R::Field,        Fi::Mch_Pos,          list("GI_Sheet_Sel_Mch_Pos"), S::FiveTone},
    {item::CL_Mch_RxCNo,          R::Members,      Fi::Mch_RxCNo,        members(8),          S::FiveTone},
    {item::CL_Mch_RxCNo2,         R::Members,      Fi::Mch_RxCNo,        members(10)},
    {item::CL_Mch_RxCNoDtmf,      R::Field,        Fi::Mch_RxCNoDtmf,    list("GI_Sheet_Sel_Mch_RxCNoDtmf")},
    {item::CL_Mch_DtmfDec,        R::Field,        Fi::Mch_DtmfDec,      list(kOnOff)},
    {item::CL_Mch_Msk_Sig,        R::Field,        Fi::Mch_Msk_Sig,      list(kOnOff)},
    {item::CL_Mch_Msk_SendStatus, R::Field,        Fi::Mch_Msk_SendStatus, list(kOnOff),      S::Msk},
    {item::CL_Mch_Msk_Rpt,        R::Field,        Fi::Mch_Msk_Rpt,      list("GI_Sheet_Sel_Mch_Msk_Rpt"), S::Msk},
    {item::CL_Mch_Dig_Sig,        R::Field,        Fi::Mch_Dig_Sig,      list("GI_Sheet_Sel_Mch_Dig_Signal")},
    {item::CL_Mch_RxNac,          R::ReceiveNac,   Fi::Mch_RxNac,        hex(3, 0, 0xFFF),    S::Analogue, Fi::Mch_TxNac},
    {item::CL_Mch_TxNac,          R::Field,        Fi::Mch_TxNac,        hex(3, 0, 0xFFF),    S::Analogue},
    {item::CL_Mch_Unit_Hex,       R::Field,        Fi::Mch_Unit_Hex,     hex(6, 0, 0).toUnitId(), S::Analogue},
    {item::CL_Mch_Unit_Dec,       R::UnitDec,      Fi::Mch_Unit_Hex,     number(0, 0).toUnitId(), S::Analogue},
    {item::CL_Mch_TG_List,        R::Field,        Fi::Mch_TG_List,      list("GI_Sheet_Sel_TGList"), S::Analogue},
    {item::CL_Mch_Fast_Mute,      R::Field,        Fi::Mch_Fast_Mute,    list(kOnOff2),       S::Analogue},
    {item::CL_Mch_SQL_Type,       R::Field,        Fi::Mch_SQL_Type,     list("GI_Sheet_Sel_Mch_SQL_Type"), S::Analogue},
    {item::CL_Grp_RxId,           R::GroupRxId,    Fi::Grp_RxId,         number(0, 250),      S::None,     Fi::Grp_TxId},
    {item::CL_Grp_TxId,           R::GroupTxId,    Fi::Grp_TxId,         number(1, 250),      S::TxInhibit},
    {item::CL_Grp_TxInh,          R::Field,        Fi::Grp_TxInh,        list(kTxInh)},
    {item::CL_Grp_HomeRptCh,      R::HomeRepeater, Fi::Grp_HomeRptCh,    number(0, 20)},
    {item::CL_Grp_PhonePriv,      R::Field,        Fi::Grp_PhonePriv,    list("GI_Sheet_Sel_Misc_Enable2")},
    {item::CL_Grp_BlockIdEnable,  R::Field,        Fi::Grp_BlockIdEnable, list("GI_Sheet_Sel_Misc_OnOff_I")},
    {item::CL_Grp_BlockIdStart,   R::Field,        Fi::Grp_BlockIdStart, number(1, 250).unusedAt(0)},
    {item::CL_Grp_BlockIdEnd,     R::Field,        Fi::Grp_BlockIdEnd,   number(1, 250).unusedAt(0)},
    // bank operation sheet (record = bank)
    {item::CL_Mch_Bank,           R::BankSize,     Fi::K15_Text,         of(Form::Number)},
    {item::CL_Mch_BankText,       R::BankText,     Fi::K15_Text,         textForm()},
    {item::CL_Mch_SmarTrunk,      R::BankSmarTrunk, Fi::K15_Text,        list(kOnOff2)},
    {item::CL_Mch_LTR,            R::BankGroup,    Fi::Mch_LTR,         list(kOnOff2)},
    {item::CL_Mch_Rpt,            R::BankRepeaters, Fi::K15_Text,        of(Form::Number)},
    {item::CL_Mch_UsedCHs,        R::BankUsed,     Fi::K15_Text,         of(Form::Number)},
    {item::CL_Mch_AreaBit,        R::BankAreaBit,  Fi::Mch_AreaBit,        list(kOnOff2)},
    {item::CL_Bank_UsedTotal,     R::UsedTotal,    Fi::K15_Text,         of(Form::Number)},
    {item::CL_Bank_UsedLeft,      R::UsedLeft,     Fi::K15_Text,         of(Form::Number)},
    {item::CL_Bank_UsedQty,       R::UsedQty,      Fi::K15_Text,         of(Form::Number)},
    {item::CL_Bank_SelBankFree,   R::SelBankFree,  Fi::K15_Text,         list("GI_Sheet_Sel_Bank_SelBankFree")},
    {item::CL_Bank_SmarTrunk,     R::FixedNon,     Fi::K15_Text,         of(Form::Number)},
    {item::CL_Misc_QuarterPillar, R::QuarterPillar, Fi::K15_Text,        of(Form::Number)},
    // repeater sheet (record = repeater)
    {item::CL_Rpt_No,             R::RepeaterNumber, Fi::Rpt_FreqR,      of(Form::Number)},
    {item::CL_Rpt_FreqR,          R::RepeaterFrequency, Fi::Rpt_FreqR,   of(Form::Number)},
    {item::CL_Rpt_FreqT,          R::RepeaterFrequency, Fi::Rpt_FreqT,   of(Form::Number)},
    {item::CL_Rpt_RxDat,          R::RepeaterField, Fi::Rpt_RxDat,       list(kOnOff2)},
    {item::CL_Rpt_TxDat,          R::RepeaterField, Fi::Rpt_TxDat,       list(kOnOff2)},
    {item::CL_Rpt_Phone,          R::RepeaterField, Fi::Rpt_Phone,   list(kOnOff2)},
    {item::CL_Rpt_Nar,            R::RepeaterField, Fi::Rpt_Nar,         list(kNarrow)},
    {item::CL_Rpt_Text,           R::RepeaterText, Fi::Rpt_FreqR,        textForm()},
    {item::CL_Rpt_AreaBit,        R::RepeaterAreaBit, Fi::Rpt_Phone, of(Form::Number)},
    {item::CL_Rpt_Atr,            R::RepeaterMark, Fi::Rpt_Atr,         list("GI_Sheet_Sel_Rpt_Atr")},
    {item::CL_Rpt_RfPo,           R::RepeaterPower, Fi::Rpt_RfPo, list("GI_Sheet_Sel_Mch_RfPwr")},
};
// clang-format on

constexpr item::Id kConventional[] = {
    item::CL_Mch_FreqR,   item::CL_Mch_FreqT,   item::CL_Mch_TxInh,  item::CL_Mch_Nar,
    item::CL_Mch_CTone_R, item::CL_Mch_CTone_T, item::CL_Mch_Lockout};

}  // namespace

std::span<const ChannelRow> channelRows() {
    // rowOf indexes this span with entryOf(item).row.
    return kRows;
}

int cellTypeOf(const ChannelRow& row) {
    // Depends on the rule order: rules from RepeaterNumber on are repeater cells, rules from
    // BankSize up to it are bank-operation cells, and every earlier rule is a channel cell.
    if (row.rule >= ChannelRule::RepeaterNumber) return cell::CT_Rpt;
    if (row.rule >= ChannelRule::BankSize) return cell::CT_BankOp;
    return cell::CT_Mch;
}

// These are the seven items greyed in group banks, and the ones that need a receive frequency
// before they take a value.
bool conventionalCell(int item) {
    return std::find(std::begin(kConventional), std::end(kConventional), item) !=
           std::end(kConventional);
}

bool groupCell(int item) {
    // Depends on the item ids from CL_Grp_RxId through CL_Grp_BlockIdEnd being contiguous.
    return item >= item::CL_Grp_RxId && item <= item::CL_Grp_BlockIdEnd;
}

}  // namespace items
}  // namespace qx

namespace qx::items {

namespace {

// Number of scan-list bits in the channel field, and the member count the scan-list cell shows.
constexpr int kScanLists = 11;

// Scan list k (from 0) is bit k of the field; the member-set form counts
// members from the most significant of its 11 bits.
std::int64_t toMembers(std::int64_t field) {
    // Field 0x5 (lists 0 and 2) sets the member bits of members 1 and 3. Field bits above bit 10
    // are ignored.
    std::int64_t m = 0;
    for (int k = 0; k < kScanLists; ++k)
        if (field >> k & 1) m |= std::int64_t{1} << memberBit(k + 1, kScanLists);
    return m;
}
std::int64_t fromMembers(std::int64_t members) {
    // Reverses toMembers, so member bits outside the 11 scan-list positions are dropped.
    std::int64_t f = 0;
    for (int k = 0; k < kScanLists; ++k)
        if (members >> memberBit(k + 1, kScanLists) & 1) f |= std::int64_t{1} << k;
    return f;
}

// A cell that shows "----" while the setting it follows is off, and takes
// nothing then.
bool switchedOff(ItemAnswer& out, std::string_view why) {
    // The caller returns this result, so no value rule runs on the cell.
    nothingStored(out, kNoValue);
    out.refusal = Refusal::Inactive;
    out.why.assign(why);
    return false;
}

// A blank channel (or repeater) at the end of the bank (or group), loaded,
// with `range` covering it; false, after the message, when nothing fits. The
// caller tells the views once the record stays.
bool addRecord(ItemCall& call, RecordRange& range, banks::Change& added) {
    // On success, range is recomputed from the image so that the new record no longer lies outside
    // it. `added` is handed back so the caller can announce it once the record is kept.
    ItemScope& s = call.scope;
    const bool repeater = call.cell.cellType == cell::CT_Rpt;
    const int owner = range.number;
    banks::Editor edit(s.image, s.app.initialImage(), call.kind);
    added = repeater ? edit.addRepeater(owner) : edit.addChannel(owner);
    // No change means the editor found no room. The range and fa are left untouched.
    if (!added.changed()) {
        s.app.errorMessage(kOverflow);
        return false;
    }
    // Loads the new record into fa so that the value rule that follows edits it and not the record
    // that was loaded before.
    s.fa.load(call.recordKind, added.first);
    range = repeater ? repeaterGroupRange(s.image, owner) : bankRange(s.image, owner);
    return true;
}

// Why a cell of the row takes nothing now ("----"); null when it takes a value.
const char* offReason(const ChannelRow& row, const FieldAccess& fa, bool mskSets, bool msk) {
    // Five-tone rows close while MSK is on, and MSK rows close while a set that has MSK has it
    // off. Scrambler rows close when the channel has a scramble switch set to 0, or when the
    // scrambler type is 1.
    switch (row.shade) {
        case ChannelShade::FiveTone:
            return msk ? "it takes no value while MSK signalling is on" : nullptr;
        case ChannelShade::Msk:
            return mskSets && !msk ? "it takes no value while MSK signalling is off" : nullptr;
        case ChannelShade::Scrambler:
            if (fa.has(FieldId::Mch_Scrm_On) && fa.value(FieldId::Mch_Scrm_On) == 0)
                return "it takes no value while scrambling is off";
            return fa.value(FieldId::Mch_Scrm_Type) == 1
                       ? "it takes no value with this scrambler type"
                       : nullptr;
        default:
            return nullptr;
    }
}

// Whether the row's cell is drawn grey for the channel as it is now.
bool greyed(const ChannelRow& row, const FieldAccess& fa) {
    // A group bank (bank flag B set) greys the conventional cells, and any other bank greys the
    // talk-group cells. After that the shade decides.
    const bool groupBank = fa.value(FieldId::Mch_BankFlagB) != 0;
    if (groupBank ? conventionalCell(row.item) : groupCell(row.item)) return true;
    const std::int64_t mode = fa.value(FieldId::Mch_Dig_Sig);
    // For example, Mch_Dig_Sig 2 greys DigitalMode2Or3 rows but not DigitalMode3 rows, and 0 greys
    // Analogue rows.
    switch (row.shade) {
        case ChannelShade::DigitalMode3:
            return mode == 3;
        case ChannelShade::DigitalMode2Or3:
            return mode == 2 || mode == 3;
        case ChannelShade::Analogue:
            return mode == 0;
        case ChannelShade::TxInhibit:
            // The group transmit ID follows the group's own transmit inhibit. Every other
            // TxInhibit row follows the channel's.
            return fa.value(row.item == item::CL_Grp_TxId ? FieldId::Grp_TxInh
                                                          : FieldId::Mch_TxInh) != 0;
        default:
            return false;
    }
}

// One value of a channel, as a rule of the table answers it.
struct ChannelEdit {
    ItemCall& call;
    const ChannelRow& row;
    bool msk;                   // the channel uses MSK signalling
    int redraw = kRefreshCell;  // what a stored change redraws
};

// The row's field through the row's form, within the form's bounds (up to
// the largest unit id where the form says so). A value of 0 stores nothing
// where `zeroStores` is false. The field the row names as following it moves
// along while it held the same value.
bool editField(ChannelEdit& e, bool zeroStores = true) {
    // Reads the field, lets editValue edit it within the row's bounds, and writes back only a
    // value that differs from the one held.
    FieldAccess& fa = e.call.scope.fa;
    const ChannelRow& row = e.row;
    std::int64_t v = fa.value(row.field);
    const std::int64_t before = v;
    // Unit-id forms take their upper bound from the scope at call time instead of from the form.
    const std::int64_t hi = row.form.upToUnitId ? e.call.scope.unitIdMax() : row.form.maximum;
    const bool changed = e.call.editValue(row.form, row.item, v, row.form.minimum, hi) &&
                         v != before && (zeroStores || v != 0);
    if (!changed) return false;
    // A follower moves only if it matched the old value. With RxNac 0x293 and TxNac 0x293, setting
    // RxNac to 0x100 moves TxNac to 0x100 too. If TxNac held 0x2A0 it stays as it was.
    if (row.follower && fa.value(*row.follower) == before) fa.setValue(*row.follower, v);
    fa.setValue(row.field, v);
    return true;
}

// Items whose value changes what other cells of the sheet show.
constexpr item::Id kRedrawAll[] = {
    item::CL_Mch_Moni,    item::CL_Mch_Moni_Zeph,  item::CL_Mch_Sel,     item::CL_Mch_Sel_Zeph,
    item::CL_Mch_Call,    item::CL_Mch_Call_Zeph,  item::CL_Mch_PTT,     item::CL_Mch_PTT_Zeph,
    item::CL_Mch_CH_Mute, item::CL_Mch_Dig_Sig,    item::CL_Mch_Msk_Sig, item::CL_Mch_Scrm_Type,
    item::CL_Mch_TxInh,   item::CL_Mch_TxInh_Zeph, item::CL_Grp_TxInh,
};

bool fieldRule(ChannelEdit& e) {
    // Read before the edit, so that an unchanged cell is marked by the value it still holds.
    const std::int64_t before = e.call.scope.fa.value(e.row.field);
    const bool changed = editField(e);
    // These items affect other cells, so the whole sheet redraws even when nothing was stored.
    if (std::find(std::begin(kRedrawAll), std::end(kRedrawAll), e.row.item) != std::end(kRedrawAll))
        e.redraw = kRefreshAll;
    // The choices a channel with MSK signalling cannot use.
    if (e.msk)
        e.call.out.marks |=
            mskChoiceMark(e.row.item, changed ? e.call.scope.fa.value(e.row.field) : before);
    return changed;
}

// Power bits 0 are no choice of the list: the set sends at full power.
bool powerRule(ChannelEdit& e) {
    FieldAccess& fa = e.call.scope.fa;
    // The 1..3 bounds keep a typed or stepped level off 0. The chosen level is written straight to
    // the field.
    std::int64_t v = codec::powerLevel(fa.value(e.row.field));
    const std::int64_t before = v;
    const bool changed = e.call.editValue(e.row.form, e.row.item, v, 1, 3) && v != before;
    if (changed) fa.setValue(e.row.field, v);
    return changed;
}

// Priority A, priority B and skip as the bits of one list value.
bool attributeRule(ChannelEdit& e) {
    FieldAccess& fa = e.call.scope.fa;
    // Mark0 is bit 0, Mark1 bit 1 and Mark2 bit 2. Mark0 = 1 with Mark2 = 1 gives 5. Choosing 3
    // stores Mark0 = 1, Mark1 = 1 and Mark2 = 0.
    std::int64_t v = fa.value(FieldId::Mch_Mark0) | fa.value(FieldId::Mch_Mark1) << 1 |
                     fa.value(FieldId::Mch_Mark2) << 2;
    const std::int64_t before = v;
    if (!e.call.editValue(e.row.form, e.row.item, v, 0, 7) || v == before) return false;
    fa.setValue(FieldId::Mch_Mark0, v & 1);
    fa.setValue(FieldId::Mch_Mark1, v >> 1 & 1);
    fa.setValue(FieldId::Mch_Mark2, v >> 2 & 1);
    e.redraw = kRefreshColumn | kRefreshAll;
    return true;
}

bool frequencyRule(ChannelEdit& e) {
    // The redraw flag is set up front, but channelValue applies it only when formatFrequency
    // reports a change. The argument selects the receive-frequency form for Mch_FreqR.
    e.redraw = kRefreshAll;
    return formatFrequency(e.call.out, e.call.scope.fa,
                           FrequencyParams::channelCell(e.row.field == FieldId::Mch_FreqR));
}

bool toneRule(ChannelEdit& e) {
    ItemScope& s = e.call.scope;
    // The CTCSS table and choice lists come from the scope. Receive and transmit are told apart by
    // the row's field.
    e.redraw = kRefreshRow;
    return formatTone(e.call.out, s.fa,
                      ToneParams::channelCell(e.row.field == FieldId::Mch_CTone_R, e.row.item),
                      s.ctcss(), s.lists);
}

bool textRule(ChannelEdit& e) {
    // Channel names take up to kNameBytes (12) bytes.
    return formatText(e.call.out, e.call.scope.fa, e.row.field, kNameBytes);
}

bool scanListsRule(ChannelEdit& e) {
    FieldAccess& fa = e.call.scope.fa;
    // Converts the field to member order for formatMemberSet, and converts back before storing.
    std::int64_t m = toMembers(fa.value(e.row.field));
    const bool changed = formatMemberSet(e.call.out, m, kScanLists);
    if (changed) fa.setValue(e.row.field, fromMembers(m));
    return changed;
}

bool membersRule(ChannelEdit& e) {
    FieldAccess& fa = e.call.scope.fa;
    // The field is stored in member order already. The member count comes from the form's digits,
    // for example 8 or 10 for the two receive-code rows.
    std::int64_t m = fa.value(e.row.field);
    const bool changed = formatMemberSet(e.call.out, m, e.row.form.digits);
    if (changed) fa.setValue(e.row.field, m);
    return changed;
}

// A receive group ID of 0 makes no group channel: it is never stored.
bool groupRxIdRule(ChannelEdit& e) {
    e.redraw = kRefreshAll;
    // With zeroStores false, entering 0 leaves the field and its follower Grp_TxId as they were.
    return editField(e, false);
}

// "<-" is what the cell shows, and takes, for the receive group ID.
bool groupTxIdRule(ChannelEdit& e) {
    ItemAnswer& out = e.call.out;
    const std::int64_t rxId = e.call.scope.fa.value(FieldId::Grp_RxId);
    const std::string receive = std::to_string(rxId);
    // A committed "<-" is swapped for the receive ID's digits before editField parses it. With
    // RxId 12, typing "<-" stores 12.
    if (out.committing() && textnum::trim(out.typed) == "<-") out.typed = receive;
    const bool changed = editField(e);
    // When the transmit ID equals the receive ID, the cell shows "<-" unless a key is being typed
    // or a text committed.
    if (e.call.scope.fa.value(e.row.field) == rxId && !out.keyPressed() && !out.committing())
        out.show("<-");
    e.redraw = kRefreshAll;
    return changed;
}

// Repeater 0 is no home repeater: it is never stored.
bool homeRepeaterRule(ChannelEdit& e) {
    e.redraw = kRefreshAll;
    return editField(e, false);
}

bool receiveNacRule(ChannelEdit& e) {
    const bool changed = editField(e);
    // A new receive NAC may move its follower, the transmit NAC, so the row redraws, but only
    // after a change.
    if (changed) e.redraw = kRefreshRow;
    return changed;
}

bool unitDecRule(ChannelEdit& e) {
    // Shares the unit-id field with the hex row, so the row redraws to refresh both forms.
    e.redraw = kRefreshRow;
    return editField(e);
}

// The rules of channel values, each beside its function, in the order of
// the rules from Field on; true when the function stored a change.
using ChannelValueRule = bool (*)(ChannelEdit&);
// channelValue indexes this table by the rule's numeric value, so the entries must keep rule order
// and start at Field.
constexpr RuleRow<ChannelRule, ChannelValueRule> kValueRules[] = {
    {ChannelRule::Field, fieldRule},
    {ChannelRule::Number, nullptr},  // channelItem answers it: no value
    {ChannelRule::Attribute, attributeRule},
    {ChannelRule::Frequency, frequencyRule},
    {ChannelRule::Tone, toneRule},
    {ChannelRule::Text, textRule},
    {ChannelRule::Power, powerRule},
    {ChannelRule::ScanLists, scanListsRule},
    {ChannelRule::Members, membersRule},
    {ChannelRule::GroupRxId, groupRxIdRule},
    {ChannelRule::GroupTxId, groupTxIdRule},
    {ChannelRule::HomeRepeater, homeRepeaterRule},
    {ChannelRule::ReceiveNac, receiveNacRule},
    {ChannelRule::UnitDec, unitDecRule},
};
// Checks that each entry sits at its rule's index.
static_assert(inRuleOrder(kValueRules));
// Checks that every rule before BankSize has an entry, so the index at channelValue stays in
// bounds.
static_assert(std::size(kValueRules) == static_cast<std::size_t>(ChannelRule::BankSize));

// One value of a channel in its bank; true when it stored a change.
bool channelValue(ItemCall& call, const CellRef& cell) {
    ItemScope& s = call.scope;
    ItemAnswer& out = call.out;
    const ChannelRow& row = rowOf(cell.item);
    // No loaded record, or a field this model's layout lacks, shows "----" and takes nothing.
    if (!s.fa.hasRecord() || !s.fa.has(row.field)) {
        showOnly(out, kNoValue);
        out.refusal = Refusal::NotOnModel;
        return false;
    }
    const bool mskSets = hasMsk(call.family);
    // Sets without MSK never count as using it, whatever the field holds.
    const bool msk = mskSets && s.fa.value(FieldId::Mch_Msk_Sig) != 0;
    if (const char* why = offReason(row, s.fa, mskSets, msk)) return switchedOff(out, why);
    // A blank channel shows nothing until a key reaches its first cell, and
    // takes no other value before that one.
    const bool blank = s.fa.value(FieldId::Mch_FreqR) == 0 && s.fa.value(FieldId::Grp_RxId) == 0;
    if (blank && !call.event.acts()) return nothingStored(out, "");
    // A non-plain call is refused when the record still needs its first value elsewhere. Plain
    // keys are redirected to that cell by redirectToFirstValue instead.
    if (call.event.kind != CallKind::Plain && firstValueCell(call, cell) >= 0)
        return firstValueFirst(out);

    ChannelEdit edit{call, row, msk};
    // The Number rule has a null function, so it stores nothing.
    const ChannelValueRule rule = kValueRules[static_cast<std::size_t>(row.rule)].answer;
    const bool changed = rule && rule(edit);
    if (changed) {
        // The store and reload come before the bank-data message, so that listeners read the
        // stored record. The message names the bank (range.number) and the record.
        s.fa.storeAndReload();
        out.refresh |= edit.redraw;
        if (s.bus) s.bus->send(busmsg::kBankDataChanged, call.range.number, cell.record);
    }
    // Checked after storing, so that a change of digital mode, bank flag or transmit inhibit greys
    // the cell at once.
    if (greyed(row, s.fa)) out.color = ItemColor::Grey;
    return changed;
}
// Choices a channel with MSK signalling cannot use, marked in its cell and
// in the cell's choice window alike: a value outside `allowed` (bit v for
// value v) gets `mark`.
struct MskChoiceRule {
    // allowed is a bit set over the values 0..31. mark is the flag given to any other value.
    item::Id item;
    std::uint32_t allowed;
    std::uint8_t mark;
};
constexpr std::uint32_t only(std::initializer_list<int> values) {
    // only({6, 7}) gives 0xC0. ~only({0}) allows every value from 1 to 31.
    std::uint32_t m = 0;
    for (int v : values)
        m |= std::uint32_t{1} << v;
    return m;
}
// clang-format off
constexpr MskChoiceRule kMskChoices[] = {
    {item::CL_Mch_Moni,      only({6, 7}), kMarkWarning},
    {item::CL_Mch_Moni_Zeph, only({6, 7}), kMarkWarning},
    {item::CL_Mch_CH_Mute,   ~only({0}),   kMarkWarning},
    {item::CL_Mch_Sel,       only({1}),    kMarkError},
    {item::CL_Mch_Sel_Zeph,  only({1}),    kMarkError},
    {item::CL_Mch_Call,      only({0}),    kMarkError},
    {item::CL_Mch_Call_Zeph, only({0}),    kMarkError},
    {item::CL_Mch_PTT,       only({0}),    kMarkError},
    {item::CL_Mch_PTT_Zeph,  only({0}),    kMarkError},
};
// clang-format on

}  // namespace

// The first rule for the item decides. Items with no rule get no mark. Values below 0 or above 31
// always get the rule's mark. For example, CL_Mch_Sel with 0 gives kMarkError, and with 1 gives 0.
std::uint8_t mskChoiceMark(int item, std::int64_t value) {
    for (const MskChoiceRule& r : kMskChoices)
        if (r.item == item) {
            const bool allowed = value >= 0 && value < 32 && (r.allowed >> value & 1);
            return allowed ? 0 : r.mark;
        }
    return 0;
}

void choiceMarkItem(ItemCall& call) {
    ItemScope& s = call.scope;
    // In a choice window the cell's record is the choice value, and the parent is the channel cell
    // that opened the window.
    call.out.text.assign(call.cell.caption());
    const CellRef* parent = call.event.parent;
    if (!hasMsk(call.family) || !parent || !isChannelCell(parent->cellType)) return;
    // Uses parentFa, so the main fa keeps the record it has loaded.
    s.parentFa.rebind(s.image.bytes());
    s.parentFa.load(channelRecordKind(call.family), parent->record);
    if (!s.parentFa.hasRecord() || !s.parentFa.has(FieldId::Mch_Msk_Sig) ||
        s.parentFa.value(FieldId::Mch_Msk_Sig) == 0)
        return;
    // Marks are only added while the parent channel has MSK signalling on.
    call.out.marks |= mskChoiceMark(parent->item, call.cell.record);
}

// Returns the item a blank record must fill first, or -1 when the cell may take a value. Repeaters
// need FreqR first, except for the Text and AreaBit cells.
int firstValueCell(ItemCall& call, const CellRef& cell) {
    const ItemScope& s = call.scope;
    const RecordRange& range = call.range;
    const int item = cell.item;
    if (cell.cellType == cell::CT_Rpt) {
        const bool blank = range.outside(cell.record) || s.fa.value(FieldId::Rpt_FreqR) == 0;
        if (blank && item != item::CL_Rpt_FreqR && item != item::CL_Rpt_Text &&
            item != item::CL_Rpt_AreaBit)
            return item::CL_Rpt_FreqR;
        return -1;
    }
    const bool outside = range.outside(cell.record);
    const std::int64_t freq = outside ? 0 : s.fa.value(FieldId::Mch_FreqR);
    const std::int64_t id = outside ? 0 : s.fa.value(FieldId::Grp_RxId);
    // The bank's flag B decides the home cell: Grp_RxId in a group bank, Mch_FreqR in any other
    // bank.
    const bool groupBank = bankFlagB(s.image.bytes(), range.number);
    const int home = groupBank ? item::CL_Grp_RxId : item::CL_Mch_FreqR;
    // For example, in a bank without flag B, Mch_Text on a record past the range returns
    // Mch_FreqR. On a blank record inside the range, Mch_Atr is allowed.
    if (item != home && (outside || (id == 0 && freq == 0 && item != item::CL_Mch_Atr)))
        return home;
    // A channel with a group ID but no receive frequency still sends conventional cells to FreqR.
    // A channel with a frequency but no group ID sends group cells to Grp_RxId.
    if (conventionalCell(item) && freq == 0 && item != item::CL_Mch_FreqR)
        return item::CL_Mch_FreqR;
    if (groupCell(item) && id == 0 && item != item::CL_Grp_RxId) return item::CL_Grp_RxId;
    return -1;
}

bool redirectToFirstValue(ItemCall& call) {
    const ItemEvent& event = call.event;
    // Queries and non-plain calls are not moved. channelValue refuses the non-plain ones instead.
    if (event.code == ev::kQuery || event.kind != CallKind::Plain) return false;
    const int target = firstValueCell(call, call.cell);
    if (target < 0) return false;
    ItemAnswer& out = call.out;
    out.jump = true;
    out.jumpCellType = call.cell.cellType;
    out.jumpItem = target;
    out.jumpRecord = call.cell.record;
    // The same key is delivered again at the target cell of the same record, so the keystroke is
    // not lost.
    out.redeliver = event.code;
    return true;
}

void newRecord(ItemCall& call) {
    ItemScope& s = call.scope;
    ItemAnswer& out = call.out;
    const CellRef& cell = call.cell;
    const ItemEvent& event = call.event;
    const bool repeater = cell.cellType == cell::CT_Rpt;
    // Only the cell that holds a record's first value, or the home repeater cell, can start a new
    // record.
    const bool adds = repeater
                          ? cell.item == item::CL_Rpt_FreqR
                          : cell.item == item::CL_Mch_FreqR || cell.item == item::CL_Grp_RxId ||
                                cell.item == item::CL_Grp_HomeRptCh;
    const bool acting = event.kind != CallKind::Plain || addKey(event);
    if (!adds || !event.grid || !acting) {
        showOnly(out, "");
        out.refusal = Refusal::FirstValue;
        return;
    }
    // A value typed or a key that steps one adds the record; a key that
    // opens the editor adds nothing yet: the text committed from it does.
    // The record stays only when the value is taken, so that a refused or
    // empty text leaves the image as it was.
    const cmcEeprom before = s.image;
    banks::Change change;
    if (!addRecord(call, call.range, change)) {
        showOnly(out, "");
        out.refusal = Refusal::NoRoom;
        return;
    }
    CellRef added = cell;
    // The index of the record that addRecord loaded.
    added.record = s.fa.index();
    const bool stored = repeater ? repeaterValue(call, added) : channelValue(call, added);
    // The blank record's own value makes no record either, nor does a
    // receive frequency that leaves it blank (0 only inhibits a channel).
    const bool frequency = cell.item == item::CL_Mch_FreqR || cell.item == item::CL_Rpt_FreqR;
    // Reloaded after the value was stored, so that inUse reads what was actually written.
    s.fa.load(call.recordKind, added.record);
    const bool blank = frequency && !s.fa.inUse();
    // The image is restored when nothing was stored, when a frequency leaves the record unused, or
    // when a non-plain call was not taken. The old record is reloaded and refresh cleared, so no
    // view redraws.
    if (!stored || blank || (event.kind != CallKind::Plain && out.verdict != Verdict::Taken)) {
        s.image.copyFrom(before);
        s.fa.load(call.recordKind, cell.record);
        out.refresh = 0;
        // An unchanged or blank result is reported as a form refusal with its reason, so it is not
        // shown as accepted.
        if (out.verdict == Verdict::Unchanged || (out.verdict == Verdict::Taken && blank)) {
            out.verdict = Verdict::Refused;
            out.refusal = Refusal::Form;
            if (frequency)
                out.why = repeater ? "a new repeater takes a receive frequency above 0"
                                   : "a new channel takes a receive frequency above 0";
            else if (cell.item == item::CL_Grp_RxId)
                out.why = "a new channel takes a receive group ID above 0";
        }
        return;
    }
    // Announced only now, because a rolled-back record must not reach the tree or the sheets.
    announce(s.bus, change);
    out.refresh |= kRefreshRow | kRefreshAll;
    // The sheet jumps to the new record if it differs from the new-row cell's record.
    if (added.record != cell.record) {
        out.jump = true;
        out.jumpRecord = added.record;
    }
}

void channelItem(ItemCall& call) {
    ItemAnswer& out = call.out;
    const CellRef& cell = call.cell;
    const RecordRange& range = call.range;
    const ChannelRow& row = rowOf(cell.item);
    // Bank rules run on bank-operation cells, where the record is the bank.
    if (row.rule >= ChannelRule::BankSize && row.rule <= ChannelRule::QuarterPillar)
        return bankItem(call);
    // A repeater's items belong to repeater cells, a channel's to channel
    // cells: asked with another cell type they have no record to show.
    if (row.rule >= ChannelRule::RepeaterNumber) {
        if (cell.cellType == cell::CT_Rpt) return repeaterItem(call);
        return call.noInput(kNoValue, Refusal::NotOnModel);
    }
    if (!isChannelCell(cell.cellType)) return call.noInput(kNoValue, Refusal::NotOnModel);

    if (row.rule == ChannelRule::Number) {
        // A record past the bank's range is the new-channel row, which shows only its caption.
        if (range.outside(cell.record)) return showNewRow(out, call.scope.texts);
        // The second part is the record's 1-based position in the bank: record 37 with range.first
        // 35 gives position 3, padded to three places.
        textnum::assignFormat(out.text, "%d-%3d", bankNumber(range.number),
                              cell.record - range.first + 1);
        out.refusal = Refusal::ReadOnly;
        return;
    }
    // Every value rule below runs only on records within the bank.
    if (range.outside(cell.record)) return newRecord(call);
    channelValue(call, cell);
}

}  // namespace qx::items
