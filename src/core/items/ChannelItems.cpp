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
#include "image/BankEditor.h"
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

constexpr std::string_view kOnOff = "GI_Sheet_Sel_Misc_OnOff";
constexpr std::string_view kOnOff2 = "GI_Sheet_Sel_Misc_OnOff2";
constexpr std::string_view kTxInh = "GI_Sheet_Sel_Mch_CH_TxInh";
constexpr std::string_view kNarrow = "GI_Sheet_Sel_Mch_Nar";

// The receive codes a channel answers, 1..n, as a set.
constexpr FormSpec members(int n) {
    FormSpec f = of(Form::Number);
    f.digits = static_cast<std::uint8_t>(n);
    return f;
}

constexpr FormSpec pmrList(std::string_view other, std::string_view pmr) {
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
    {item::CL_Mch_RxNac,          R::ReceiveNac,   Fi::Mch_RxNac,        hex(3, 0, 0xFFF),    S::Analogue},
    {item::CL_Mch_TxNac,          R::Field,        Fi::Mch_TxNac,        hex(3, 0, 0xFFF),    S::Analogue},
    {item::CL_Mch_Unit_Hex,       R::Field,        Fi::Mch_Unit_Hex,     hex(6, 0, 0).toUnitId(), S::Analogue},
    {item::CL_Mch_Unit_Dec,       R::UnitDec,      Fi::Mch_Unit_Hex,     number(0, 0).toUnitId(), S::Analogue},
    {item::CL_Mch_TG_List,        R::Field,        Fi::Mch_TG_List,      list("GI_Sheet_Sel_TGList"), S::Analogue},
    {item::CL_Mch_Fast_Mute,      R::Field,        Fi::Mch_Fast_Mute,    list(kOnOff2),       S::Analogue},
    {item::CL_Mch_SQL_Type,       R::Field,        Fi::Mch_SQL_Type,     list("GI_Sheet_Sel_Mch_SQL_Type"), S::Analogue},
    {item::CL_Grp_RxId,           R::GroupRxId,    Fi::Grp_RxId,         number(0, 250)},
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
    {item::CL_Mch_LTR,            R::BankGroup,    Fi::K15_Flag,         list(kOnOff2)},
    {item::CL_Mch_Rpt,            R::BankRepeaters, Fi::K15_Text,        of(Form::Number)},
    {item::CL_Mch_UsedCHs,        R::BankUsed,     Fi::K15_Text,         of(Form::Number)},
    {item::CL_Mch_AreaBit,        R::BankAreaBit,  Fi::K15_Byte0,        list(kOnOff2)},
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
    {item::CL_Rpt_Phone,          R::RepeaterField, Fi::K24_Byte8Bit0,   list(kOnOff2)},
    {item::CL_Rpt_Nar,            R::RepeaterField, Fi::Rpt_Nar,         list(kNarrow)},
    {item::CL_Rpt_Text,           R::RepeaterText, Fi::Rpt_FreqR,        textForm()},
    {item::CL_Rpt_AreaBit,        R::RepeaterAreaBit, Fi::K24_Byte8Bit0, of(Form::Number)},
    {item::CL_Rpt_Atr,            R::RepeaterMark, Fi::K24_Mark,         list("GI_Sheet_Sel_Rpt_Atr")},
    {item::CL_Rpt_RfPo,           R::RepeaterPower, Fi::K24_Byte8Bits3_4, list("GI_Sheet_Sel_Mch_RfPwr")},
};
// clang-format on

constexpr item::Id kConventional[] = {
    item::CL_Mch_FreqR,   item::CL_Mch_FreqT,   item::CL_Mch_TxInh,  item::CL_Mch_Nar,
    item::CL_Mch_CTone_R, item::CL_Mch_CTone_T, item::CL_Mch_Lockout};

}  // namespace

std::span<const ChannelRow> channelRows() {
    return kRows;
}

int cellTypeOf(const ChannelRow& row) {
    if (row.rule >= ChannelRule::RepeaterNumber) return cell::CT_Rpt;
    if (row.rule >= ChannelRule::BankSize) return cell::CT_BankOp;
    return cell::CT_Mch;
}

bool conventionalCell(int item) {
    return std::find(std::begin(kConventional), std::end(kConventional), item) !=
           std::end(kConventional);
}

bool groupCell(int item) {
    return item >= item::CL_Grp_RxId && item <= item::CL_Grp_BlockIdEnd;
}

}  // namespace items
}  // namespace qx

namespace qx::items {

namespace {

constexpr int kScanLists = 11;

// Scan list k (from 0) is bit k of the field; the member-set form counts
// members from the most significant of its 11 bits.
std::int64_t toMembers(std::int64_t field) {
    std::int64_t m = 0;
    for (int k = 0; k < kScanLists; ++k)
        if (field >> k & 1) m |= std::int64_t{1} << memberBit(k + 1, kScanLists);
    return m;
}
std::int64_t fromMembers(std::int64_t members) {
    std::int64_t f = 0;
    for (int k = 0; k < kScanLists; ++k)
        if (members >> memberBit(k + 1, kScanLists) & 1) f |= std::int64_t{1} << k;
    return f;
}

// A cell that shows "----" while the setting it follows is off, and takes
// nothing then.
bool switchedOff(ItemAnswer& out, std::string_view why) {
    nothingStored(out, kNoValue);
    out.refusal = Refusal::Inactive;
    out.why.assign(why);
    return false;
}

// A blank channel (or repeater) at the end of the bank (or group), loaded,
// with `range` covering it; false, after the message, when nothing fits. The
// caller tells the views once the record stays.
bool addRecord(ItemCall& call, RecordRange& range, banks::Change& added) {
    ItemScope& s = call.scope;
    const bool repeater = call.cell.cellType == cell::CT_Rpt;
    const int owner = range.number;
    banks::Editor edit(s.image, s.app.initialImage(), call.kind);
    added = repeater ? edit.addRepeater(owner) : edit.addChannel(owner);
    if (!added.changed()) {
        s.app.errorMessage(kOverflow);
        return false;
    }
    s.fa.load(call.recordKind, added.first);
    range = repeater ? repeaterGroupRange(s.image, owner) : bankRange(s.image, owner);
    return true;
}

// One value of a channel in its bank; true when it stored a change.
bool channelValue(ItemCall& call, const CellRef& cell) {
    ItemScope& s = call.scope;
    ItemAnswer& out = call.out;
    const ItemEvent& event = call.event;
    const RecordRange& range = call.range;
    const ChannelRow& row = rowOf(cell.item);
    const ModelFamily family = call.family;
    if (!s.fa.hasRecord() || !s.fa.has(row.field)) {
        showOnly(out, kNoValue);
        out.refusal = Refusal::NotOnModel;
        return false;
    }

    const std::int64_t freq = s.fa.value(FieldId::Mch_FreqR);
    const std::int64_t rxId = s.fa.value(FieldId::Grp_RxId);
    const bool groupBank = s.fa.value(FieldId::Mch_BankFlagB) != 0;
    const std::int64_t mode = s.fa.value(FieldId::Mch_Dig_Sig);
    const bool msk = hasMsk(family) && s.fa.value(FieldId::Mch_Msk_Sig) != 0;

    switch (row.shade) {
        case ChannelShade::FiveTone:
            if (msk) return switchedOff(out, "it takes no value while MSK signalling is on");
            break;
        case ChannelShade::Msk:
            if (hasMsk(family) && !msk)
                return switchedOff(out, "it takes no value while MSK signalling is off");
            break;
        case ChannelShade::Scrambler:
            if (s.fa.has(FieldId::Mch_Scrm_On) && s.fa.value(FieldId::Mch_Scrm_On) == 0)
                return switchedOff(out, "it takes no value while scrambling is off");
            if (s.fa.value(FieldId::Mch_Scrm_Type) == 1)
                return switchedOff(out, "it takes no value with this scrambler type");
            break;
        default:
            break;
    }
    // A blank channel shows nothing until a key reaches its first cell, and
    // takes no other value before that one.
    if (freq == 0 && rxId == 0 && !event.acts()) return nothingStored(out, "");
    if (event.kind != CallKind::Plain && firstValueCell(call, cell) >= 0)
        return firstValueFirst(out);

    bool changed = false;
    int redraw = kRefreshCell;
    const int item = cell.item;
    switch (row.rule) {
        case ChannelRule::Field: {
            std::int64_t v = s.fa.value(row.field);
            const std::int64_t hi = row.form.upToUnitId ? s.unitIdMax() : row.form.maximum;
            const std::int64_t before = v;
            changed = call.editValue(row.form, item, v, row.form.minimum, hi) && v != before;
            if (changed) s.fa.setValue(row.field, v);
            switch (item) {
                case item::CL_Mch_Moni:
                case item::CL_Mch_Moni_Zeph:
                case item::CL_Mch_Sel:
                case item::CL_Mch_Sel_Zeph:
                case item::CL_Mch_Call:
                case item::CL_Mch_Call_Zeph:
                case item::CL_Mch_PTT:
                case item::CL_Mch_PTT_Zeph:
                case item::CL_Mch_CH_Mute:
                case item::CL_Mch_Dig_Sig:
                case item::CL_Mch_Msk_Sig:
                case item::CL_Mch_Scrm_Type:
                case item::CL_Mch_TxInh:
                case item::CL_Mch_TxInh_Zeph:
                case item::CL_Grp_TxInh:
                    redraw = kRefreshAll;
                    break;
                default:
                    break;
            }
            // The choices a channel with MSK signalling cannot use.
            if (msk) out.marks |= mskChoiceMark(item, changed ? v : before);
            break;
        }
        case ChannelRule::Power: {
            // Power bits 0 are no choice of the list: the set sends at full power.
            std::int64_t v = codec::powerLevel(s.fa.value(row.field));
            const std::int64_t before = v;
            changed = call.editValue(row.form, item, v, 1, 3) && v != before;
            if (changed) s.fa.setValue(row.field, v);
            break;
        }
        case ChannelRule::Attribute: {
            std::int64_t v = s.fa.value(FieldId::Mch_Mark0) | s.fa.value(FieldId::Mch_Mark1) << 1 |
                             s.fa.value(FieldId::Mch_Mark2) << 2;
            const std::int64_t before = v;
            changed = call.editValue(row.form, item, v, 0, 7) && v != before;
            if (changed) {
                s.fa.setValue(FieldId::Mch_Mark0, v & 1);
                s.fa.setValue(FieldId::Mch_Mark1, v >> 1 & 1);
                s.fa.setValue(FieldId::Mch_Mark2, v >> 2 & 1);
                redraw = kRefreshColumn | kRefreshAll;
            }
            break;
        }
        case ChannelRule::Frequency:
            changed = formatFrequency(
                out, s.fa, FrequencyParams::channelCell(row.field == FieldId::Mch_FreqR));
            redraw = kRefreshAll;
            break;
        case ChannelRule::Tone:
            changed = formatTone(out, s.fa,
                                 ToneParams::channelCell(row.field == FieldId::Mch_CTone_R, item),
                                 s.ctcss(), s.lists);
            redraw = kRefreshRow;
            break;
        case ChannelRule::Text:
            changed = formatText(out, s.fa, row.field, kNameBytes);
            break;
        case ChannelRule::ScanLists: {
            std::int64_t m = toMembers(s.fa.value(row.field));
            changed = formatMemberSet(out, m, kScanLists);
            if (changed) s.fa.setValue(row.field, fromMembers(m));
            break;
        }
        case ChannelRule::Members: {
            std::int64_t m = s.fa.value(row.field);
            changed = formatMemberSet(out, m, row.form.digits);
            if (changed) s.fa.setValue(row.field, m);
            break;
        }
        case ChannelRule::GroupRxId: {
            std::int64_t v = rxId;
            changed = call.editValue(row.form, item, v, 0, 250) && v != rxId && v != 0;
            if (changed) {
                if (s.fa.value(FieldId::Grp_TxId) == rxId) s.fa.setValue(FieldId::Grp_TxId, v);
                s.fa.setValue(row.field, v);
            }
            redraw = kRefreshAll;
            break;
        }
        case ChannelRule::GroupTxId: {
            std::int64_t v = s.fa.value(row.field);
            const std::int64_t before = v;
            // "<-" is what the cell shows for the receive group ID.
            const std::string receive = std::to_string(rxId);
            if (out.committing() && textnum::trim(out.typed) == "<-") out.typed = receive;
            changed = call.editValue(row.form, item, v, 1, 250) && v != before;
            if (changed) s.fa.setValue(row.field, v);
            if (v == rxId && !out.keyPressed() && !out.committing()) out.show("<-");
            redraw = kRefreshAll;
            break;
        }
        case ChannelRule::HomeRepeater: {
            std::int64_t v = s.fa.value(row.field);
            const std::int64_t before = v;
            changed = call.editValue(row.form, item, v, 0, banks::kMaxRepeatersInGroup) &&
                      v != before && v != 0;
            if (changed) s.fa.setValue(row.field, v);
            redraw = kRefreshAll;
            break;
        }
        case ChannelRule::ReceiveNac: {
            std::int64_t v = s.fa.value(row.field);
            const std::int64_t before = v;
            changed = call.editValue(row.form, item, v, 0, 0xFFF) && v != before;
            if (changed) {
                if (s.fa.value(FieldId::Mch_TxNac) == before) s.fa.setValue(FieldId::Mch_TxNac, v);
                s.fa.setValue(row.field, v);
                redraw = kRefreshRow;
            }
            break;
        }
        case ChannelRule::UnitDec: {
            std::int64_t v = s.fa.value(row.field);
            const std::int64_t before = v;
            changed = call.editValue(row.form, item, v, 0, s.unitIdMax()) && v != before;
            if (changed) s.fa.setValue(row.field, v);
            redraw = kRefreshRow;
            break;
        }
        default:
            break;
    }
    if (changed) {
        s.fa.storeAndReload();
        out.refresh |= redraw;
        if (s.bus) s.bus->send(busmsg::kBankDataChanged, range.number, cell.record);
    }

    bool grey = false;
    if (groupBank ? items::conventionalCell(item) : items::groupCell(item)) grey = true;
    switch (row.shade) {
        case ChannelShade::DigitalMode3:
            grey |= mode == 3;
            break;
        case ChannelShade::DigitalMode2Or3:
            grey |= mode == 2 || mode == 3;
            break;
        case ChannelShade::Analogue:
            grey |= mode == 0;
            break;
        case ChannelShade::TxInhibit:
            grey |= s.fa.value(item == item::CL_Grp_TxId ? FieldId::Grp_TxInh
                                                         : FieldId::Mch_TxInh) != 0;
            break;
        default:
            break;
    }
    if (grey) out.color = ItemColor::Grey;
    return changed;
}
// Choices a channel with MSK signalling cannot use, marked in its cell and
// in the cell's choice window alike: a value outside `allowed` (bit v for
// value v) gets `mark`.
struct MskChoiceRule {
    item::Id item;
    std::uint32_t allowed;
    std::uint8_t mark;
};
constexpr std::uint32_t only(std::initializer_list<int> values) {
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
    call.out.text.assign(call.cell.caption());
    const CellRef* parent = call.event.parent;
    if (!hasMsk(call.family) || !parent || !isChannelCell(parent->cellType)) return;
    s.parentFa.rebind(s.image.bytes());
    s.parentFa.load(channelRecordKind(call.family), parent->record);
    if (!s.parentFa.hasRecord() || !s.parentFa.has(FieldId::Mch_Msk_Sig) ||
        s.parentFa.value(FieldId::Mch_Msk_Sig) == 0)
        return;
    call.out.marks |= mskChoiceMark(parent->item, call.cell.record);
}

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
    const bool groupBank = bankFlagB(s.image.bytes(), range.number);
    const int home = groupBank ? item::CL_Grp_RxId : item::CL_Mch_FreqR;
    if (item != home && (outside || (id == 0 && freq == 0 && item != item::CL_Mch_Atr)))
        return home;
    if (conventionalCell(item) && freq == 0 && item != item::CL_Mch_FreqR)
        return item::CL_Mch_FreqR;
    if (groupCell(item) && id == 0 && item != item::CL_Grp_RxId) return item::CL_Grp_RxId;
    return -1;
}

bool redirectToFirstValue(ItemCall& call) {
    const ItemEvent& event = call.event;
    if (event.code == ev::kQuery || event.kind != CallKind::Plain) return false;
    const int target = firstValueCell(call, call.cell);
    if (target < 0) return false;
    ItemAnswer& out = call.out;
    out.jump = true;
    out.jumpCellType = call.cell.cellType;
    out.jumpItem = target;
    out.jumpRecord = call.cell.record;
    out.redeliver = event.code;
    return true;
}

void newRecord(ItemCall& call) {
    ItemScope& s = call.scope;
    ItemAnswer& out = call.out;
    const CellRef& cell = call.cell;
    const ItemEvent& event = call.event;
    const bool repeater = cell.cellType == cell::CT_Rpt;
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
    added.record = s.fa.index();
    const bool stored = repeater ? repeaterValue(call, added) : channelValue(call, added);
    // The blank record's own value makes no record either, nor does a
    // receive frequency that leaves it blank (0 only inhibits a channel).
    const bool frequency = cell.item == item::CL_Mch_FreqR || cell.item == item::CL_Rpt_FreqR;
    s.fa.load(call.recordKind, added.record);
    const bool blank = frequency && !s.fa.inUse();
    if (!stored || blank || (event.kind != CallKind::Plain && out.verdict != Verdict::Taken)) {
        s.image.copyFrom(before);
        s.fa.load(call.recordKind, cell.record);
        out.refresh = 0;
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
    announce(s.bus, change);
    out.refresh |= kRefreshRow | kRefreshAll;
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
        if (range.outside(cell.record)) return showNewRow(out, call.scope.texts);
        textnum::assignFormat(out.text, "%d-%3d", bankNumber(range.number),
                              cell.record - range.first + 1);
        out.refusal = Refusal::ReadOnly;
        return;
    }
    if (range.outside(cell.record)) return newRecord(call);
    channelValue(call, cell);
}

}  // namespace qx::items
