/*
 * Maps channel, bank-operation and repeater sheet items to rows of one table. Each row names the
 * rule that handles the cell, the record field it edits, the form its text takes and the shade
 * that can blank or grey it. ItemHandler's channel methods take each cell event in through
 * channelItem, which picks by rule range between bankItem (record = bank), repeaterItem and
 * channelValue. Cells past the end of a bank or group go to newRecord, which appends a record and
 * keeps it only if the value is taken. The shared accessor fa_ must already hold the cell's
 * record; edits run prepareContext, a format or editValue call and finishContext, then
 * storeAndReload and bus messages.
 */
#include "sheets/ChannelItems.h"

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
#include "image/MemoryMap.h"
#include "overlay/GTex.h"
#include "overlay/Names.h"
#include "sheets/AppOperations.h"
#include "sheets/ChannelBanks.h"
#include "sheets/ItemHandler.h"

namespace qx {

namespace items {
namespace {

using namespace setting;
using Fi = FieldId;
using R = ChannelRule;
using S = ChannelShade;

// Selection-list keys, passed on to list forms; they are looked up, not shown as they stand.
constexpr std::string_view kOnOff = "GI_Sheet_Sel_Misc_OnOff";
constexpr std::string_view kOnOff2 = "GI_Sheet_Sel_Misc_OnOff2";
constexpr std::string_view kTxInh = "GI_Sheet_Sel_Mch_CH_TxInh";
constexpr std::string_view kNarrow = "GI_Sheet_Sel_Mch_Nar";

// Same as a list form, but the choice between the two lists is made by ListBy::Pmr.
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
    {item::CL_Mch_Scrm_Code,      R::Field,        Fi::Mch_B5,           number(1, 32),       S::Scrambler},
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
    {item::CL_Mch_RxCNo,          R::Field,        Fi::Mch_RxCNo,        number(0, 255),      S::FiveTone},
    {item::CL_Mch_RxCNo2,         R::Field,        Fi::Mch_RxCNo,        number(0, 1023)},
    {item::CL_Mch_RxCNoDtmf,      R::Field,        Fi::Mch_RxCNoDtmf,    list("GI_Sheet_Sel_Mch_RxCNoDtmf")},
    {item::CL_Mch_DtmfDec,        R::Field,        Fi::Mch_DtmfDec,      list(kOnOff)},
    {item::CL_Mch_Msk_Sig,        R::Field,        Fi::Mch_Msk_Sig,      list(kOnOff)},
    {item::CL_Mch_Msk_SendStatus, R::Field,        Fi::Mch_Msk_SendStatus, list(kOnOff),      S::Msk},
    {item::CL_Mch_Msk_Rpt,        R::Field,        Fi::Mch_Msk_Rpt,      list("GI_Sheet_Sel_Mch_Msk_Rpt"), S::Msk},
    {item::CL_Mch_Msk_Stn,        R::Field,        Fi::Mch_Stn_C,        list("GI_Sheet_Sel_Mch_Msk_Stn"), S::Msk},
    {item::CL_Mch_Msk_RxCNo,      R::Field,        Fi::Mch_RxCNo,        number(0, 255),      S::Msk},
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
    {item::CL_Grp_BlockIdStart,   R::Field,        Fi::Grp_BlockIdStart, number(1, 250)},
    {item::CL_Grp_BlockIdEnd,     R::Field,        Fi::Grp_BlockIdEnd,   number(1, 250)},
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

// rowOf indexes this table with the row number of the item's entry, so reordering kRows also means
// renumbering those entries.
std::span<const ChannelRow> channelRows() {
    return kRows;
}

// Relies on the order of ChannelRule: channel rules come before BankSize, bank rules run from
// BankSize up to before RepeaterNumber, and repeater rules come last. A rule enumerator added out
// of that order lands in the wrong sheet.
int cellTypeOf(const ChannelRow& row) {
    if (row.rule >= ChannelRule::RepeaterNumber) return cell::CT_Rpt;
    if (row.rule >= ChannelRule::BankSize) return cell::CT_BankOp;
    return cell::CT_Mch;
}

// These cells make sense only with a receive frequency. firstValueCell sends them there first, and
// channelValue greys them in a group bank.
bool conventionalCell(int item) {
    return std::find(std::begin(kConventional), std::end(kConventional), item) !=
           std::end(kConventional);
}

// Assumes the group item ids run without gaps from CL_Grp_RxId to CL_Grp_BlockIdEnd.
bool groupCell(int item) {
    return item >= item::CL_Grp_RxId && item <= item::CL_Grp_BlockIdEnd;
}

}  // namespace items
}  // namespace qx

namespace qx {

namespace {

using items::ChannelRow;
using items::ChannelRule;
using items::ChannelShade;

// Shown where a record or field does not exist, or where a shade hides the value.
constexpr std::string_view kNoValue = "----";
// Shown in bank-sheet cells that apply only to group banks.
constexpr std::string_view kNotGroupBank = "---";
constexpr const char* kNewChannelTitle = "GI_NewChTitle";
constexpr const char* kAreaTexts = "GI_AreaSetBit_Bar";
// Message keys passed to channelError.
constexpr const char* kOverflow = "GI_AppMess_ChErr_Overflow";
constexpr const char* kNoChannels = "GI_AppMess_ChErr_NoCh";
constexpr const char* kNotBlank = "GI_AppMess_ChErr_NotBlank";

// Bus messages of the channel items.

constexpr int kTotalsRow = banks::kLastBank + 1;
// Upper bound for typed bank counts, kept above any real room so that a too-large count is parsed
// and then clamped with a message instead of refused as a form error.
constexpr int kBankCountMax = 0xFFFF;
constexpr int kNameBytes = 12;
// Scan list bits in the channel field; also the member count given to the member-set form.
constexpr int kScanLists = 11;
// Repeater group records: byte 0 holds the group's area bit (bit 0).

void showOnly(ItemAnswer& out, std::string_view shown) {
    // Selects the whole text, so an editor opened on it replaces rather than appends.
    out.text.assign(shown);
    out.caretStart = 0;
    out.caretLength = static_cast<int>(out.text.size());
}

// Lets the value paths show a text and return "no change stored" in one statement.
bool nothingStored(ItemAnswer& out, std::string_view shown) {
    showOnly(out, shown);
    return false;
}

// The caption of the new-channel row.
void showNewRow(ItemAnswer& out, cmcGTex& texts) {
    // A missing text key leaves the title empty.
    std::string title;
    texts.tryText(kNewChannelTitle, 0, title);
    showOnly(out, title);
}

const ChannelRow& rowOf(int item) {
    return items::channelRows()[items::entryOf(item).row];
}

// The keys that start a value on the new-channel row.
bool addKey(const ItemEvent& e) {
    // Commands, and events other than Plain, do not count. Digits, '.', space, backspace and Enter
    // do, because each of them can begin or step a first value.
    if (e.kind != CallKind::Plain || e.command != 0) return false;
    const int c = e.code;
    return c == ev::kSpace || c == ev::kBackspace || c == ev::kEnter || c == '.' ||
           (c >= '0' && c <= '9');
}

// Scan list k (from 0) is bit k of the field; the member-set form counts
// members from the most significant of its 11 bits.
std::int64_t toMembers(std::int64_t field) {
    // Bit k of the field becomes member k + 1 at memberBit's position, so list 1 (field bit 0)
    // lands where memberBit(1, 11) says.
    std::int64_t m = 0;
    for (int k = 0; k < kScanLists; ++k)
        if (field >> k & 1) m |= std::int64_t{1} << memberBit(k + 1, kScanLists);
    return m;
}
// The inverse of toMembers. Only the 11 list bits are built, so field bits above them come back as
// 0 when this result is stored.
std::int64_t fromMembers(std::int64_t members) {
    std::int64_t f = 0;
    for (int k = 0; k < kScanLists; ++k)
        if (members >> memberBit(k + 1, kScanLists) & 1) f |= std::int64_t{1} << k;
    return f;
}

}  // namespace

// Channel errors are reported through the app's error message.
void ItemHandler::channelError(std::string_view key) {
    app_.errorMessage(key);
}

// The cell of a blank channel, or of the new-channel row, that takes the
// first value (the receive frequency, or in a group bank the receive group
// ID) when `cell` is another; -1 when `cell` takes a value now.
int ItemHandler::firstValueCell(const CellRef& cell, const RecordRange& range) {
    // Reads fa_, so the cell's record must be loaded unless it lies outside the range. A blank
    // repeater sends every cell except receive frequency, text and area bit to the receive
    // frequency.
    const int item = cell.item;
    if (cell.cellType == cell::CT_Rpt) {
        const bool blank = range.outside(cell.record) || fa_.value(FieldId::Rpt_FreqR) == 0;
        if (blank && item != item::CL_Rpt_FreqR && item != item::CL_Rpt_Text &&
            item != item::CL_Rpt_AreaBit)
            return item::CL_Rpt_FreqR;
        return -1;
    }
    const bool outside = range.outside(cell.record);
    // A cell outside the range is the new-channel row, treated as a channel with neither value
    // set.
    const std::int64_t freq = outside ? 0 : fa_.value(FieldId::Mch_FreqR);
    const std::int64_t id = outside ? 0 : fa_.value(FieldId::Grp_RxId);
    const bool groupBank = bankFlagB(image_.bytes(), range.number);
    // The first value depends on the bank: a group bank starts with the receive group ID, a plain
    // bank with the receive frequency.
    const int home = groupBank ? item::CL_Grp_RxId : item::CL_Mch_FreqR;
    // The attribute cell is let through on a blank channel that is in range, so marks can be set
    // there without a frequency.
    if (item != home && (outside || (id == 0 && freq == 0 && item != item::CL_Mch_Atr)))
        return home;
    // In a group bank a channel with an ID but no frequency still sends the conventional cells to
    // the receive frequency; likewise group cells go to the group ID while it is 0.
    if (items::conventionalCell(item) && freq == 0 && item != item::CL_Mch_FreqR)
        return item::CL_Mch_FreqR;
    if (items::groupCell(item) && id == 0 && item != item::CL_Grp_RxId) return item::CL_Grp_RxId;
    return -1;
}

// A key on a cell that cannot take a value yet goes to the cell that can.
bool ItemHandler::channelRedirect(const CellRef& cell, const ItemEvent& event,
                                  const RecordRange& range, ItemAnswer& out) {
    // Queries and non-plain events never move the caret; only plain keys are passed on.
    if (event.code == ev::kQuery || event.kind != CallKind::Plain) return false;
    const int target = firstValueCell(cell, range);
    if (target < 0) return false;
    out.jump = true;
    out.jumpCellType = cell.cellType;
    out.jumpItem = target;
    out.jumpRecord = cell.record;
    // The key is sent again on the target cell, so the keystroke that triggered the jump is not
    // lost.
    out.redeliver = event.code;
    return true;
}

// A blank channel (or repeater) at the end of the bank (or group), loaded,
// with `range` covering it; false, after the message, when nothing fits. The
// caller tells the views once the record stays.
bool ItemHandler::addRecord(const CellRef& cell, RecordRange& range, banks::Change& added) {
    // The repeater branch checks repeater room and appends to the group; the channel branch
    // further down does the same for the bank. In both, the image is packed before fa_ is loaded
    // and the range is rebuilt from the image, so the range covers the new record.
    const int kind = channelFamily();
    if (cell.cellType == cell::CT_Rpt) {
        const int group = range.number;
        if (!banks::roomForRepeaters(image_, group)) {
            channelError(kOverflow);
            return false;
        }
        added = banks::appendRepeaters(image_, app_.initialImage(), group);
        packImage(image_, kind_, PackMode::File);
        fa_.load(recordKindOfCellType(cell.cellType, kind), added.first);
        range = repeaterGroupRange(image_, group);
        return true;
    }
    const int bank = range.number;
    if (!banks::roomForChannels(image_, bank)) {
        channelError(kOverflow);
        return false;
    }
    added = banks::appendChannels(image_, app_.initialImage(), bank);
    packImage(image_, kind_, PackMode::File);
    fa_.load(kind, added.first);
    range = bankRange(image_, bank);
    return true;
}

// The new row: a value typed (or a key that steps one) adds the record at the
// end of its bank or group, and the record stays only when the value is taken,
// so that a refused or empty text leaves the image as it was. A key that opens
// the editor adds nothing yet: the text committed from it does.
void ItemHandler::newRecord(const CellRef& cell, const ItemEvent& event, ItemAnswer& out,
                            RecordRange range) {
    const bool repeater = cell.cellType == cell::CT_Rpt;
    // Only cells that can carry a first value add a record. Every other cell on the new row is
    // refused as FirstValue.
    const bool adds = repeater
                          ? cell.item == item::CL_Rpt_FreqR
                          : cell.item == item::CL_Mch_FreqR || cell.item == item::CL_Grp_RxId ||
                                cell.item == item::CL_Grp_HomeRptCh;
    // Plain keys add only if addKey accepts them. Grid-less events never add.
    const bool acting = event.kind != CallKind::Plain || addKey(event);
    if (!adds || !event.grid || !acting) {
        showOnly(out, "");
        out.refusal = Refusal::FirstValue;
        return;
    }
    // A full copy of the image, so a refused or empty value can undo the append and the repacking
    // together.
    const cmcEeprom before = image_;
    banks::Change change;
    if (!addRecord(cell, range, change)) {
        showOnly(out, "");
        out.refusal = Refusal::NoRoom;
        return;
    }
    CellRef added = cell;
    // The new record's slot, as fa_ was loaded by addRecord; it can differ from the row the event
    // came from.
    added.record = fa_.index();
    const bool stored =
        repeater ? repeaterValue(added, event, out) : channelValue(added, event, out, range);
    // Non-plain events, such as a commit from the editor, keep the record only with a Taken
    // verdict. Plain keys keep it whenever a value was stored.
    if (!stored || (event.kind != CallKind::Plain && out.verdict != Verdict::Taken)) {
        image_.copyFrom(before);
        // Reloads the original cell's record so that fa_ matches the restored image; the refresh
        // flags are cleared since nothing changed on screen.
        fa_.load(recordKindOfCellType(cell.cellType, channelFamily()), cell.record);
        out.refresh = 0;
        // The blank record's own value makes no record either.
        if (out.verdict == Verdict::Unchanged) {
            out.verdict = Verdict::Refused;
            out.refusal = Refusal::Form;
        }
        return;
    }
    announce(bus_, change);
    out.refresh |= kRefreshRow | kRefreshAll;
    // Moves the caret to the appended record when the new row's index was not its slot.
    if (added.record != cell.record) {
        out.jump = true;
        out.jumpRecord = added.record;
    }
}

void ItemHandler::channelItem(const CellRef& cell, const ItemEvent& event, ItemAnswer& out,
                              RecordRange range) {
    const ChannelRow& row = rowOf(cell.item);
    // Bank-sheet rules use the record as a bank number and need no range.
    if (row.rule >= ChannelRule::BankSize && row.rule <= ChannelRule::QuarterPillar)
        return bankItem(cell, event, out);
    // A repeater's items belong to repeater cells, a channel's to channel
    // cells: asked with another cell type they have no record to show.
    if (row.rule >= ChannelRule::RepeaterNumber) {
        if (cell.cellType == cell::CT_Rpt) return repeaterItem(cell, event, out, range);
        showOnly(out, kNoValue);
        out.refusal = Refusal::NotOnModel;
        return;
    }
    if (!isChannelCell(cell.cellType)) {
        showOnly(out, kNoValue);
        out.refusal = Refusal::NotOnModel;
        return;
    }

    if (row.rule == ChannelRule::Number) {
        if (range.outside(cell.record)) return showNewRow(out, texts_);
        // The bank number and position from 1: bank 2, record first + 9 reads "3- 10".
        textnum::assignFormat(out.text, "%d-%3d", range.number + 1, cell.record - range.first + 1);
        out.refusal = Refusal::ReadOnly;
        return;
    }
    // Records past the bank's end belong to the new-channel row.
    if (range.outside(cell.record)) return newRecord(cell, event, out, range);
    channelValue(cell, event, out, range);
}

// One value of a channel in its bank; true when it stored a change.
bool ItemHandler::channelValue(const CellRef& cell, const ItemEvent& event, ItemAnswer& out,
                               const RecordRange& range) {
    const ChannelRow& row = rowOf(cell.item);
    const int family = channelFamily();
    // Expects fa_ to hold the cell's record. A model whose record lacks the row's field shows the
    // no-value mark.
    if (!fa_.hasRecord() || !fa_.has(row.field)) {
        showOnly(out, kNoValue);
        out.refusal = Refusal::NotOnModel;
        return false;
    }

    const std::int64_t freq = fa_.value(FieldId::Mch_FreqR);
    const std::int64_t rxId = fa_.value(FieldId::Grp_RxId);
    const bool groupBank = fa_.value(FieldId::Mch_BankFlagB) != 0;
    const std::int64_t mode = fa_.value(FieldId::Mch_Dig_Sig);
    // The MSK flag counts only in channel family 5.
    const bool msk = family == 5 && fa_.value(FieldId::Mch_Msk_Sig) != 0;

    switch (row.shade) {
        // Shades that hide a value: five-tone rows under MSK signalling, MSK rows in family 5
        // without it, and the scrambler code when the scrambler type is 1.
        case ChannelShade::FiveTone:
            if (msk) return nothingStored(out, kNoValue);
            break;
        case ChannelShade::Msk:
            if (family == 5 && !msk) return nothingStored(out, kNoValue);
            break;
        case ChannelShade::Scrambler:
            if (fa_.value(FieldId::Mch_Scrm_Type) == 1) return nothingStored(out, kNoValue);
            break;
        default:
            break;
    }
    // A blank channel shows nothing until a key reaches its first cell, and
    // takes no other value before that one.
    if (freq == 0 && rxId == 0 && !event.acts()) return nothingStored(out, "");
    // Commits and other non-plain events on a cell that is not the first value are refused instead
    // of redirected.
    if (event.kind != CallKind::Plain && firstValueCell(cell, range) >= 0) {
        nothingStored(out, "");
        out.refusal = Refusal::FirstValue;
        return false;
    }

    prepareContext(event);
    bool changed = false;
    int redraw = kRefreshCell;
    const int item = cell.item;
    switch (row.rule) {
        case ChannelRule::Field: {
            std::int64_t v = fa_.value(row.field);
            // Rows flagged upToUnitId take their upper bound from the unit ID maximum at run time
            // instead of the form.
            const std::int64_t hi = row.form.upToUnitId ? unitIdMax() : row.form.maximum;
            const std::int64_t before = v;
            // A value edited back to what it was counts as no change, so nothing is stored or
            // announced.
            changed = editValue(row.form, item, v, row.form.minimum, hi) && v != before;
            if (changed) fa_.setValue(row.field, v);
            // Items whose value changes what other cells show or shade redraw the whole sheet, not
            // just the cell.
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
            if (msk) {
                // The choices a channel with MSK signalling cannot use.
                const std::int64_t now = changed ? v : before;
                switch (item) {
                    case item::CL_Mch_Moni:
                    case item::CL_Mch_Moni_Zeph:
                        if (now != 6 && now != 7) out.marks |= kMarkWarning;
                        break;
                    case item::CL_Mch_CH_Mute:
                        if (now == 0) out.marks |= kMarkWarning;
                        break;
                    case item::CL_Mch_Sel:
                    case item::CL_Mch_Sel_Zeph:
                        if (now != 1) out.marks |= kMarkError;
                        break;
                    case item::CL_Mch_Call:
                    case item::CL_Mch_Call_Zeph:
                    case item::CL_Mch_PTT:
                    case item::CL_Mch_PTT_Zeph:
                        if (now != 0) out.marks |= kMarkError;
                        break;
                    default:
                        break;
                }
            }
            break;
        }
        case ChannelRule::Power: {
            // Power bits 0 are no choice of the list: the set sends at full power.
            std::int64_t v = codec::powerLevel(fa_.value(row.field));
            const std::int64_t before = v;
            changed = editValue(row.form, item, v, 1, 3) && v != before;
            if (changed) fa_.setValue(row.field, v);
            break;
        }
        case ChannelRule::Attribute: {
            // The three mark bits are packed into 0-7. Mark0 is bit 0, so a choice of 5 sets Mark0
            // and Mark2 and clears Mark1.
            std::int64_t v = fa_.value(FieldId::Mch_Mark0) | fa_.value(FieldId::Mch_Mark1) << 1 |
                             fa_.value(FieldId::Mch_Mark2) << 2;
            const std::int64_t before = v;
            changed = editValue(row.form, item, v, 0, 7) && v != before;
            if (changed) {
                fa_.setValue(FieldId::Mch_Mark0, v & 1);
                fa_.setValue(FieldId::Mch_Mark1, v >> 1 & 1);
                fa_.setValue(FieldId::Mch_Mark2, v >> 2 & 1);
                redraw = kRefreshColumn | kRefreshAll;
            }
            break;
        }
        case ChannelRule::Frequency:
            changed = formatFrequency(
                ctx_, fa_, FrequencyParams::channelCell(row.field == FieldId::Mch_FreqR));
            redraw = kRefreshAll;
            break;
        case ChannelRule::Tone:
            changed = formatTone(ctx_, fa_,
                                 ToneParams::channelCell(row.field == FieldId::Mch_CTone_R, item),
                                 ctcss(), lists_);
            redraw = kRefreshRow;
            break;
        case ChannelRule::Text:
            changed = formatText(ctx_, fa_, row.field, kNameBytes);
            break;
        case ChannelRule::ScanLists: {
            std::int64_t m = toMembers(fa_.value(row.field));
            changed = formatMemberSet(ctx_, m, kScanLists);
            if (changed) fa_.setValue(row.field, fromMembers(m));
            break;
        }
        case ChannelRule::GroupRxId: {
            std::int64_t v = rxId;
            // 0 is never stored as a change. When the transmit ID equalled the old receive ID, it
            // follows: Rx 12 and Tx 12, changed to 30, gives 30 and 30, while Tx 15 would stay 15.
            changed = editValue(row.form, item, v, 0, 250) && v != rxId && v != 0;
            if (changed) {
                if (fa_.value(FieldId::Grp_TxId) == rxId) fa_.setValue(FieldId::Grp_TxId, v);
                fa_.setValue(row.field, v);
            }
            redraw = kRefreshAll;
            break;
        }
        case ChannelRule::GroupTxId: {
            std::int64_t v = fa_.value(row.field);
            const std::int64_t before = v;
            // "<-" is what the cell shows for the receive group ID.
            const std::string receive = std::to_string(rxId);
            // Swaps the arrow for the receive ID's digits before parsing, so it passes the 1-250
            // bounds.
            if (ctx_.committing() && textnum::trim(ctx_.typed) == "<-") ctx_.typed = receive;
            changed = editValue(row.form, item, v, 1, 250) && v != before;
            if (changed) fa_.setValue(row.field, v);
            // Shown only on display, so an open editor still sees the number.
            if (v == rxId && !ctx_.keyPressed() && !ctx_.committing()) ctx_.show("<-");
            redraw = kRefreshAll;
            break;
        }
        case ChannelRule::HomeRepeater: {
            std::int64_t v = fa_.value(row.field);
            const std::int64_t before = v;
            // Uses the repeater group limit as its bound. A change to 0 is not stored.
            changed = editValue(row.form, item, v, 0, banks::kMaxRepeatersInGroup) && v != before &&
                      v != 0;
            if (changed) fa_.setValue(row.field, v);
            redraw = kRefreshAll;
            break;
        }
        case ChannelRule::ReceiveNac: {
            std::int64_t v = fa_.value(row.field);
            const std::int64_t before = v;
            changed = editValue(row.form, item, v, 0, 0xFFF) && v != before;
            if (changed) {
                // Transmit NAC follows receive NAC only when it matched the old value, like the
                // group IDs.
                if (fa_.value(FieldId::Mch_TxNac) == before) fa_.setValue(FieldId::Mch_TxNac, v);
                fa_.setValue(row.field, v);
                redraw = kRefreshRow;
            }
            break;
        }
        case ChannelRule::UnitDec: {
            std::int64_t v = fa_.value(row.field);
            const std::int64_t before = v;
            changed = editValue(row.form, item, v, 0, unitIdMax()) && v != before;
            if (changed) fa_.setValue(row.field, v);
            redraw = kRefreshRow;
            break;
        }
        default:
            break;
    }
    if (changed) {
        // The bus message carries the bank number and the record; finishContext runs whether or
        // not anything changed.
        fa_.storeAndReload();
        out.refresh |= redraw;
        if (bus_) bus_->send(busmsg::kBankDataChanged, range.number, cell.record);
    }
    finishContext(out);

    bool grey = false;
    // A group bank greys the conventional cells, a plain bank the group cells. The shade then adds
    // greying by digital mode or by the matching transmit inhibit.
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
            grey |=
                fa_.value(item == item::CL_Grp_TxId ? FieldId::Grp_TxInh : FieldId::Mch_TxInh) != 0;
            break;
        default:
            break;
    }
    if (grey) out.color = ItemColor::Grey;
    return changed;
}

void ItemHandler::bankItem(const CellRef& cell, const ItemEvent& event, ItemAnswer& out) {
    const ChannelRow& row = rowOf(cell.item);
    // On the bank sheet the record is the bank number. The row after the last bank is the totals
    // row, and later rows give free counts by bank.
    const int bank = cell.record;
    const bool isBank = bank >= 0 && bank <= banks::kLastBank;
    const int family = channelFamily();
    std::uint8_t* bytes = image_.bytes();
    switch (row.rule) {
        case ChannelRule::BankSize: {
            if (bank == kTotalsRow) {
                // The totals row shows the channels of all banks and takes no edits.
                textnum::assignFormat(out.text, "%d", banks::channelsInAllBanks(image_));
                return;
            }
            if (!isBank) return showOnly(out, "");
            const int count = bankCount(bytes, bank);
            prepareContext(event);
            std::int64_t wanted = count;
            bool changed = false;
            // Space and backspace step the count by one: up only within the room left, down only
            // over trailing blank channels. Count 10 with 2 trailing blanks gives 11 (if room
            // allows) or 9.
            if (ctx_.key == kKeySpace || ctx_.key == kKeyBackspace) {
                const int room = std::max(banks::roomInBank(image_, bank), 0);
                const int trailing = banks::trailingBlanks(image_, family, bank);
                wanted = ctx_.key == kKeySpace ? std::min(count + 1, count + room)
                                               : std::max(count - 1, count - trailing);
                const int key = ctx_.key;
                // The key is held back while the stepped count is formatted, so the formatter
                // shows it instead of acting on the key; it is restored for finishContext.
                ctx_.key = 0;
                std::int64_t shown = wanted;
                formatDecimalId(ctx_, shown, {0, 0, kChannelSlots, true, false});
                ctx_.key = key;
                changed = wanted != count;
            } else {
                // Typed counts beyond the bounds are taken as typed, so that
                // the refusal can say why.
                changed = formatDecimalId(ctx_, wanted, {0, 0, kBankCountMax, true, false}) &&
                          wanted != count;
            }
            if (changed) {
                const int room = std::max(banks::roomInBank(image_, bank), 0);
                const int trailing = banks::trailingBlanks(image_, family, bank);
                // Typed counts are clamped with a message. Count 10, 3 trailing blanks, typed 5:
                // kNotBlank and 7. kNoChannels is chosen only when the wanted count is below 0.
                if (wanted > count + room) {
                    channelError(kOverflow);
                    wanted = count + room;
                } else if (wanted < count - trailing) {
                    channelError(count - wanted > count ? kNoChannels : kNotBlank);
                    wanted = count - trailing;
                }
                banks::Change resized;
                if (wanted > count)
                    resized = banks::appendChannels(image_, app_.initialImage(), bank,
                                                    static_cast<int>(wanted) - count);
                if (wanted < count)
                    resized = banks::shrinkBank(image_, app_.initialImage(), bank,
                                                count - static_cast<int>(wanted));
                // Packed after any resize so the free-area words stay current. The cell is then
                // redrawn as the count that was kept, which can differ from what was typed.
                packImage(image_, kind_, PackMode::File);
                if (resized.changed()) out.refresh |= kRefreshColumn | kRefreshAll;
                announce(bus_, resized);
                std::int64_t shown = wanted;
                ctx_.mode = CellMode::Display;
                ctx_.key = 0;
                formatDecimalId(ctx_, shown, {0, 0, kChannelSlots, true, false});
            }
            return finishContext(out);
        }
        case ChannelRule::BankText: {
            if (!isBank || !fa_.hasRecord()) return showOnly(out, "");
            prepareContext(event);
            if (formatText(ctx_, fa_, FieldId::K15_Text, kNameBytes)) {
                fa_.storeAndReload();
                out.refresh |= kRefreshCell;
                if (bus_)
                    bus_->sendText(busmsg::kBankNameChanged, bank, 0,
                                   textnum::trim(fa_.text(FieldId::K15_Text)));
            }
            return finishContext(out);
        }
        case ChannelRule::BankSmarTrunk:
        case ChannelRule::BankGroup: {
            if (!isBank) return showOnly(out, kNoValue);
            const bool group = row.rule == ChannelRule::BankGroup;
            // SmarTrunk edits bank flag A and the group setting edits flag B, each as 0 or 1
            // straight in the image.
            std::int64_t v = group ? bankFlagB(bytes, bank) : bankFlagA(bytes, bank);
            const std::int64_t before = v;
            prepareContext(event);
            if (editValue(row.form, cell.item, v, 0, 1) && v != before) {
                if (group)
                    setBankFlagB(bytes, bank, v != 0);
                else
                    setBankFlagA(bytes, bank, v != 0);
                out.refresh |= kRefreshAll;
                if (bus_) bus_->send(busmsg::kBankDataChanged, bank, 0);
            }
            return finishContext(out);
        }
        case ChannelRule::BankRepeaters:
            // Only group banks have repeaters. The count shows only while the bank holds channels;
            // Enter on the grid opens the group window.
            if (!isBank || !bankFlagB(bytes, bank)) {
                out.color = ItemColor::Grey;
                return showOnly(out, kNotGroupBank);
            }
            if (bankCount(bytes, bank) > 0)
                textnum::assignFormat(out.text, "%2d", repeaterGroupCount(bytes, bank));
            if (event.grid && event.code == ev::kEnter && event.kind == CallKind::Plain)
                app_.openRepeaterGroup(bank);
            return;
        case ChannelRule::BankAreaBit: {
            if (!isBank || !bankFlagB(bytes, bank)) {
                out.color = ItemColor::Grey;
                return showOnly(out, kNotGroupBank);
            }
            // The group's record in the group table; only bit 0 is edited and the other bits are
            // kept.
            const std::int32_t at = place::kGroupRecords + place::kGroupRecordBytes * bank;
            std::int64_t v = image_.GetByte(at) & 1;
            const std::int64_t before = v;
            prepareContext(event);
            if (editValue(row.form, cell.item, v, 0, 1) && v != before) {
                image_.SetByte(at, static_cast<std::uint8_t>((image_.GetByte(at) & ~1) | (v & 1)));
                out.refresh |= kRefreshCell;
            }
            return finishContext(out);
        }
        case ChannelRule::BankUsed: {
            int n = 0;
            if (isBank) {
                // A bank row counts its used channels. The totals row and the rows after it sum
                // all banks, and row kTotalsRow + 1 + b shows the room left in bank b plus the
                // blank channels in the banks.
                n = usedInBank(bytes, bank, family);
            } else {
                int used = 0;
                for (int b = 0; b < kBanks; ++b)
                    used += usedInBank(bytes, b, family);
                n = used;
                if (bank > kTotalsRow)
                    n = std::max(banks::roomInBank(image_, bank - kTotalsRow - 1), 0) +
                        banks::channelsInAllBanks(image_) - used;
            }
            textnum::assignFormat(out.text, "%d", n);
            return;
        }
        case ChannelRule::UsedTotal:
            // Counted over every slot, including slots behind the banks.
            textnum::assignFormat(out.text, "%d", banks::usedChannels(image_, family));
            return;
        case ChannelRule::UsedLeft:
            textnum::assignFormat(out.text, "%d",
                                  kChannelSlots - banks::usedChannels(image_, family));
            return;
        case ChannelRule::UsedQty:
            // The image keeps no free bank-selection mode: the count stays out.
            return showOnly(out, kNotGroupBank);
        case ChannelRule::SelBankFree: {
            // Shown as the image's mode (fixed); a pick is announced, not stored.
            std::int64_t v = 0;
            prepareContext(event);
            if (editValue(row.form, cell.item, v, 0, 1) && v != 0) {
                out.refresh |= kRefreshAll;
                if (bus_) {
                    bus_->send(busmsg::kTreeRebuild, static_cast<int>(v), 0);
                    bus_->send(busmsg::kRedrawAll);
                }
            }
            return finishContext(out);
        }
        case ChannelRule::FixedNon:
            return showOnly(out, "Non");
        case ChannelRule::QuarterPillar:
            // Drawn by the sheet as a bar; the cell has no text.
            return showOnly(out, "");
        default:
            return showOnly(out, kNoValue);
    }
}

void ItemHandler::repeaterItem(const CellRef& cell, const ItemEvent& event, ItemAnswer& out,
                               RecordRange range) {
    const ChannelRow& row = rowOf(cell.item);
    const int group = range.number;
    if (row.rule == ChannelRule::RepeaterNumber) {
        // The site sheet has a row for every repeater a group can hold: only
        // the one after the last repeater is the new row.
        if (range.outside(cell.record))
            return cell.record == range.first + std::max(range.count, 0) ? showNewRow(out, texts_)
                                                                         : showOnly(out, "");
        textnum::assignFormat(out.text, "%3d", cell.record - range.first + 1);
        out.refusal = Refusal::ReadOnly;
        return;
    }
    if (row.rule == ChannelRule::RepeaterText) {
        if (group < 0 || group > banks::kLastBank) return showOnly(out, "");
        prepareContext(event);
        // Group names are 12 bytes each in their own table, edited in the image directly rather
        // than through fa_.
        std::uint8_t* name = image_.bytes() + place::kGroupNames + kNameBytes * group;
        if (formatText(ctx_, std::span<std::uint8_t>(name, kNameBytes)))
            out.refresh |= kRefreshColumn;
        return finishContext(out);
    }
    if (row.rule == ChannelRule::RepeaterAreaBit) {
        if (group < 0 || group > banks::kLastBank) return showOnly(out, "");
        // Read-only here: bit 0 picks the text shown, and the bank sheet edits it.
        const int bit = image_.GetByte(place::kGroupRecords + place::kGroupRecordBytes * group) & 1;
        std::string text;
        texts_.tryText(kAreaTexts, bit, text);
        return showOnly(out, text);
    }
    // Rows past the group's end add a repeater through newRecord.
    if (range.outside(cell.record)) return newRecord(cell, event, out, range);
    repeaterValue(cell, event, out);
}

// One value of a repeater in its group; true when it stored a change.
bool ItemHandler::repeaterValue(const CellRef& cell, const ItemEvent& event, ItemAnswer& out) {
    const ChannelRow& row = rowOf(cell.item);
    // Like channelValue, expects fa_ to hold the repeater's record.
    if (!fa_.hasRecord()) {
        showOnly(out, kNoValue);
        out.refusal = Refusal::NotOnModel;
        return false;
    }
    // A repeater with receive frequency 0 is blank: shown empty until an event acts, and taking no
    // committed value but the receive frequency.
    if (fa_.value(FieldId::Rpt_FreqR) == 0) {
        if (!event.acts()) return nothingStored(out, "");
        // A blank repeater takes its receive frequency first.
        if (event.kind != CallKind::Plain && cell.item != item::CL_Rpt_FreqR) {
            nothingStored(out, "");
            out.refusal = Refusal::FirstValue;
            return false;
        }
    }

    prepareContext(event);
    bool changed = false;
    int redraw = kRefreshCell;
    switch (row.rule) {
        case ChannelRule::RepeaterFrequency: {
            const bool receive = row.field == FieldId::Rpt_FreqR;
            changed = formatFrequency(ctx_, fa_, FrequencyParams::repeaterCell(receive));
            // A new receive frequency redraws the sheet, as it ends the blank state of the other
            // cells.
            if (receive) redraw = kRefreshAll;
            break;
        }
        case ChannelRule::RepeaterField: {
            std::int64_t v = fa_.value(row.field);
            const std::int64_t before = v;
            changed = editValue(row.form, cell.item, v, 0, 1) && v != before;
            if (changed) fa_.setValue(row.field, v);
            break;
        }
        case ChannelRule::RepeaterPower: {
            std::int64_t v = codec::powerLevel(fa_.value(row.field));
            const std::int64_t before = v;
            // Levels 0 to 3, mapped back through codec::powerLevel before storing.
            changed = editValue(row.form, cell.item, v, 0, 3) && v != before;
            if (changed) fa_.setValue(row.field, codec::powerLevel(v));
            break;
        }
        case ChannelRule::RepeaterMark: {
            // Offered at its first entry; picking the second marks the repeater.
            std::int64_t v = 0;
            // One way only: the edit always starts at 0, so picking the second choice sets the
            // mark and nothing here clears it.
            changed = editValue(row.form, cell.item, v, 0, 1) && v == 1;
            if (changed) {
                fa_.setValue(FieldId::K24_Mark, 1);
                redraw = kRefreshAll;
            }
            if (fa_.value(FieldId::K24_Mark) != 0 && !ctx_.keyPressed()) ctx_.show("H");
            break;
        }
        default:
            break;
    }
    if (changed) {
        fa_.storeAndReload();
        out.refresh |= redraw;
    }
    finishContext(out);
    return changed;
}

}  // namespace qx
