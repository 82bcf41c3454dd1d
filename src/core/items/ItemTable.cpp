/*
 * Builds, once, the table that maps each item id to the family that answers it and to its row in
 * that family's table. It also holds the constant rows of the menu, check, field and own families.
 * build fills one array in a fixed order, so when an id appears in more than one source, the later
 * put overwrites the earlier. table builds on first use, and entryOf, answeredCount,
 * unansweredItems and the row spans all read from it. Handlers such as fieldItem find their row
 * through entryOf(item).row and index the span of their own family with it.
 */
#include "items/ItemTable.h"

#include "items/ChannelItems.h"
#include "items/ItemEvent.h"
#include "overlay/ItemIds.h"
#include "overlay/NameTable.h"

namespace qx::items {
namespace {

using namespace setting;
using item::Id;
using Fi = FieldId;

// Items answered as captions. Each gets row 0, since the caption family has no table of its own
// here.
constexpr Id kCaptionItems[] = {item::Flex0, item::Flex1, item::FlexDtcs, item::FlexKeyOpt};

// Popup-menu entries whose command the frame runs itself.
constexpr Id kPopupEntries[] = {item::CL_PMenu_NoItem, item::CL_PMenu_Edit, item::CL_PMenu_Help,
                                item::CL_PMenu_WinCopy};

// clang-format off
constexpr MenuRow kMenus[] = {
    {item::CL_Menu_File_New,            MenuAction::New},
    {item::CL_Menu_File_Open,           MenuAction::Open},
    {item::CL_Menu_File_Save,           MenuAction::Save},
    {item::CL_Menu_File_SaveAs,         MenuAction::SaveAs},
    {item::CL_Menu_File_Print_Current,  MenuAction::PrintCurrent},
    {item::CL_Menu_File_Print_All,      MenuAction::PrintAll},
    {item::CL_Menu_File_Recent,         MenuAction::Recent},
    {item::CL_Menu_File_Exit,           MenuAction::Exit},
    {item::CL_Menu_Edit_Top,            MenuAction::EditTop},
    {item::CL_Menu_View_FontSize,       MenuAction::FontSize},
    {item::CL_Menu_View_ToolBar,        MenuAction::ToolBar},
    {item::CL_Menu_Port_Com,            MenuAction::PortCom},
    {item::CL_Menu_Port_Usb,            MenuAction::PortUsb},
    {item::CL_Menu_Port_SpeedHigh,      MenuAction::SpeedHigh},
    {item::CL_Menu_Clone_Read,          MenuAction::CloneRead},
    {item::CL_Menu_Clone_Write,         MenuAction::CloneWrite},
    {item::CL_Menu_Clone_Info,          MenuAction::CloneInfo},
    {item::CL_Model_Lmr,                MenuAction::Model},
    {item::CL_Model_LmrLtr,             MenuAction::Model},
    {item::CL_Model_LmrP25,             MenuAction::Model},
    {item::CL_Model_Pmr,                MenuAction::Model},
    {item::CL_Model_ZephPmr,            MenuAction::Model},
    {item::CL_Model_Lmr_Mob,            MenuAction::Model},
    {item::CL_Model_LmrLtr_Mob,         MenuAction::Model},
    {item::CL_Model_LmrP25_Mob,         MenuAction::Model},
    {item::CL_Model_Pmr_Mob,            MenuAction::Model},
    {item::CL_Model_ZephPmr_Mob,        MenuAction::Model},
    {item::CL_Help_About,               MenuAction::About},
    {item::CL_Help_Contents,            MenuAction::HelpContents},
    {item::CL_Menu_Debug_Compare,       MenuAction::Debug},
    {item::CL_Menu_Debug_CorrectComp,   MenuAction::Debug},
    {item::CL_Menu_Debug_25kCheckComp,  MenuAction::Debug},
    {item::CL_Menu_Debug_Window,        MenuAction::Debug},
    {item::CL_Menu_Debug_EeWindow,      MenuAction::Debug},
    {item::CallSheet,                   MenuAction::CallSheet},
};

// kNone fills the watched slots a check row does not use.
constexpr Id kNone = item::CL_Null;
// Each row gives the check item, the families it applies to, the cell type it is shown on, what it
// scans, a count, up to three watched items, the mark it puts on watched cells and on its own
// cell, and the text key of its reason. One item can have several rows; CL_Check_Mch has three,
// one for each family and reason. The table entry records only the item's first row; the other
// rows can be reached only through checkRows.
constexpr CheckRow kChecks[] = {
    // item                           families cell type             scope                      n   watched                                                          watched      own
    {item::CL_Check_Mch,              kZeph, cell::CT_Mch_Check,    CheckScope::BankChannels,  0,  {item::CL_Mch_Moni, item::CL_Mch_CH_Mute, kNone},                 kMarkWarning, kMarkWarning, "GI_Check_Why_MskChoice"},
    {item::CL_Check_Mch,              kZeph, cell::CT_Mch_Check,    CheckScope::BankChannels,  0,  {item::CL_Mch_Sel, item::CL_Mch_Call, item::CL_Mch_PTT},          kMarkError,   kMarkError, "GI_Check_Why_MskCall"},
    {item::CL_Check_Mch,              kP25,  cell::CT_Mch_Check,    CheckScope::BankChannels,  0,  {item::CL_Mch_TxNac, kNone, kNone},                               kMarkError,   kMarkError, "GI_Check_Why_TxNac"},
    {item::CL_Check_User_Tone_Encode, kAll,  cell::CT_UserTone,     CheckScope::Entries,       15, {item::CL_UTone_Dec_Low, item::CL_UTone_Dec_High, kNone},         kMarkWarning, kMarkWarning, "GI_Check_Why_UserTone"},
    {item::CL_Check_Msk_IdRange,      kZeph, cell::CT_MSK_AdrRange, CheckScope::Entries,       1,  {item::CL_Msk_AdrRange_Killer, kNone, kNone},                     kMarkError,   kMarkError, "GI_Check_Why_MskKiller"},
    {item::CL_Check_Msk_OwnIdGroup,   kZeph, cell::CT_MSK_IdGroup,  CheckScope::Entries,       8,  {item::CL_Msk_IdGroup_Adr, kNone, kNone},                         kMarkError,   kMarkError, "GI_Check_Why_MskIdGroup"},
    {item::CL_Check_Msk_Config,       kZeph, cell::CT_MSK_Cfg,      CheckScope::Entries,       1,  {item::CL_Msk_Cfg_Status_FixBaseId, item::CL_Msk_Cfg_Gps_FixBaseId, kNone}, kMarkError, kMarkError, "GI_Check_Why_MskFixBase"},
    {item::CL_Check_Dig_Nacch,        kP25,  cell::CT_DIG_NacCh,    CheckScope::Entries,       40, {item::CL_Digi_NacCh_TxNac, kNone, kNone},                        kMarkError,   kMarkError, "GI_Check_Why_NacChannel"},
};

// The decoders of 2-tone, 5-tone and DTMF calls share the receive-code lists
// (GI_Sheet_Sel_RxC_<Field>) for the same choices, and their single switches
// the plain on/off list; any other list without a name of its own is named
// GI_Sheet_Sel_<Group>_<Field>.
constexpr std::string_view kBell = "GI_Sheet_Sel_RxC_Bell";

// Each field row ties an item to the record field it shows and the form the field takes. The hex
// and decimal rows for an individual or group id name the same field, so a value typed in one form
// shows at once in the other. Text rows get their width from the field's pieces (textBytes in
// FieldItems). Tone, DTMF, 5-tone and code-selection rows name only a form; their format does the
// rest.
constexpr FieldRow kFields[] = {
    {item::CL_Digi_Ind_Id_Hex,        Fi::Digi_Ind_Id_Hex,    hex(6, 1, 0).toUnitId()},
    {item::CL_Digi_Ind_Id_Dec,        Fi::Digi_Ind_Id_Hex,    number(1, 0).toUnitId()},
    {item::CL_Digi_Ind_Id_Name,       Fi::Digi_Ind_Id_Name,   textForm()},
    {item::CL_Digi_Grp_Id_Hex,        Fi::Digi_Grp_Id_Hex,    hex(4, 1, 0xFFFF)},
    {item::CL_Digi_Grp_Id_Dec,        Fi::Digi_Grp_Id_Hex,    number(1, 0xFFFF)},
    {item::CL_Digi_Grp_Id_Name,       Fi::Digi_Grp_Id_Name,   textForm()},
    {item::CL_Digi_NacCh_RxNac,       Fi::Digi_NacCh_RxNac,   hex(3, 0, 0xFFF)},
    {item::CL_Digi_NacCh_TxNac,       Fi::Digi_NacCh_TxNac,   hex(3, 0, 0xFFF)},
    // An entry never set holds BCD FF FF.
    {item::CL_Msk_CallList_Adr,       Fi::Msk_CallList_Adr,   fourDigits(0, kMskLastAddress).unusedAt(0xFFFF)},
    {item::CL_Msk_CallList_Text,      Fi::Msk_CallList_Text,  textForm()},
    {item::CL_Msk_IdGroup_Text,       Fi::K16_Text,           textForm()},
    // An own ID group keeps its alert, special function and bell where a
    // 5-tone receive code keeps its beep, special function and bell.
    {item::CL_Msk_IdGroup_Alert,      Fi::Msk_IdGroup_Alert,  list("GI_Sheet_Sel_RxC_Beep")},
    {item::CL_Msk_IdGroup_SFunc,      Fi::Msk_IdGroup_SFunc,     list("GI_Sheet_Sel_Misc_OnOff")},
    {item::CL_Msk_IdGroup_Bell,       Fi::Msk_IdGroup_Bell,  list(kBell)},
    {item::CL_ScanList_ScanMode,      Fi::ScanList_ScanMode,  list("GI_Sheet_Sel_ScanMode")},
    {item::CL_ScanList_DispText,      Fi::ScanList_DispText,  list("GI_Sheet_Sel_ScanList_DispText")},
    {item::CL_ScanList_PwrSave,       Fi::ScanList_PwrSave,   list("GI_Sheet_Sel_Misc_OnOff")},
    {item::CL_CTone_TX,               Fi::CTone_TX,           of(Form::Tone)},
    {item::CL_Dtmf_Code,              Fi::Dtmf_ChNo,          of(Form::Dtmf)},
    {item::CL_Dtmf_Decode_Code,       Fi::Dtmf_Decode_Code,   of(Form::Dtmf)},
    {item::CL_Dtmf_Decode_Abc,        Fi::Dtmf_Decode_Abc,    of(Form::CodeSelection)},
    {item::CL_Dtmf_Decode_Beep,       Fi::Dtmf_Decode_Beep,   list("GI_Sheet_Sel_RxC_Beep")},
    {item::CL_Dtmf_Decode_Sfunc,      Fi::Dtmf_Decode_Sfunc,  list("GI_Sheet_Sel_Misc_OnOff")},
    {item::CL_Dtmf_Decode_Scan,       Fi::Dtmf_Decode_Scan,   list("GI_Sheet_Sel_RxC_Scan")},
    {item::CL_Dtmf_Decode_Aud,        Fi::Dtmf_Decode_Aud,    list("GI_Sheet_Sel_RxC_Aud")},
    {item::CL_Dtmf_Decode_Bell,       Fi::Dtmf_Decode_Bell,   list(kBell)},
    {item::CL_Dtmf_Decode_Stun,       Fi::Dtmf_Decode_Stun,   list("GI_Sheet_Sel_RxC_Stun")},
    {item::CL_Dtmf_Decode_AutoTx,     Fi::Dtmf_Decode_AutoTx, list("GI_Sheet_Sel_Misc_OnOff")},
    {item::CL_Dtmf_Decode_IdDec,      Fi::Dtmf_Decode_IdDec,  list("GI_Sheet_Sel_Misc_OnOff")},
    {item::CL_Dtmf_Decode_Exo,        Fi::Dtmf_Decode_Exo,    list("GI_Sheet_Sel_Misc_OnOff")},
    {item::CL_Dtmf_Decode_EmerCancel, Fi::Dtmf_Decode_EmerCancel, list("GI_Sheet_Sel_Misc_OnOff")},
    {item::CL_5TRx_RxCode,            Fi::N5TRx_RxCode,       of(Form::FiveToneRx)},
    {item::CL_5TTx_TxCode,            Fi::N5TTx_TxCode,       of(Form::FiveToneTx)},
    {item::CL_5TRx_Abc,               Fi::N5TRx_Abc,          of(Form::CodeSelection)},
    {item::CL_5TRx_Beep,              Fi::N5TRx_Beep,         list("GI_Sheet_Sel_RxC_Beep")},
    {item::CL_5TRx_Sfunc,             Fi::N5TRx_Sfunc,        list("GI_Sheet_Sel_Misc_OnOff")},
    {item::CL_5TRx_Scan,              Fi::N5TRx_Scan,         list("GI_Sheet_Sel_RxC_Scan")},
    {item::CL_5TRx_Aud,               Fi::N5TRx_Aud,          list("GI_Sheet_Sel_RxC_Aud")},
    {item::CL_5TRx_Bell,              Fi::N5TRx_Bell,         list(kBell)},
    {item::CL_5TRx_Stun,              Fi::N5TRx_Stun,         list("GI_Sheet_Sel_RxC_Stun")},
    {item::CL_5TRx_AutoTx,            Fi::N5TRx_AutoTx,       list("GI_Sheet_Sel_Misc_OnOff")},
    {item::CL_5TRx_IdDec,             Fi::N5TRx_IdDec,        list("GI_Sheet_Sel_Misc_OnOff")},
    {item::CL_5TRx_Exo,               Fi::N5TRx_Exo,          list("GI_Sheet_Sel_Misc_OnOff")},
    {item::CL_5TRx_EmerCancel,        Fi::N5TRx_EmerCancel,   list("GI_Sheet_Sel_Misc_OnOff")},
    {item::CL_2T_GroupCall,           Fi::N2T_GroupCall,      list("GI_Sheet_Sel_2T_GroupCall")},
    {item::CL_2T_ANS,                 Fi::N2T_ANS,            list("GI_Sheet_Sel_Misc_OnOff")},
    {item::CL_2T_Beep,                Fi::N2T_Beep,           list("GI_Sheet_Sel_RxC_Beep")},
    {item::CL_2T_Sfunc,               Fi::N2T_Sfunc,          list("GI_Sheet_Sel_Misc_OnOff")},
    {item::CL_2T_Scan,                Fi::N2T_Scan,           list("GI_Sheet_Sel_RxC_Scan")},
    {item::CL_2T_Bell,                Fi::N2T_Bell,           list(kBell)},
    {item::CL_2T_Stun,                Fi::N2T_Stun,           list("GI_Sheet_Sel_RxC_Stun")},
    {item::CL_2T_AutoTx,              Fi::N2T_AutoTx,         list("GI_Sheet_Sel_Misc_OnOff")},
    {item::CL_2T_EXO,                 Fi::N2T_EXO,            list("GI_Sheet_Sel_Misc_OnOff")},
    {item::CL_Dtmf_Text,              Fi::K7_Text,            textForm()},
    {item::CL_ScanList_Text,          Fi::K8_Text,            textForm()},
    {item::CL_Dtmf_Decode_Text,       Fi::K25_Text,           textForm()},
    {item::CL_5TRx_Text,              Fi::K10_Text,           textForm()},
    {item::CL_2T_Text,                Fi::K13_Text,           textForm()},
    {item::CL_5TTx_Text,              Fi::K11_Text,           textForm()},
    {item::CL_CTone_RX,               Fi::CTone_RX,           of(Form::Tone)},
    {item::CL_CTone_Sel,              Fi::CTone_Sel,            list("GI_Sheet_Sel_Misc_OnOff")},
    {item::CL_Digi_NacCh_Sel,         Fi::Digi_NacCh_Sel,           list("GI_Sheet_Sel_Misc_OnOff")},
    {item::CL_2T_1st_Period,          Fi::N2T_1st_Period,     timer()},
    {item::CL_2T_2nd_Period,          Fi::N2T_2nd_Period,     timer()},
};

// Each own row ties an item to the rule that answers it and to the field that rule works on. All
// 16 EEPROM byte items (columns 0 to F) share one rule and recover their column from the item id
// (EepromView).
constexpr OwnRow kOwn[] = {
    {item::CL_Msk_AdrRange_Group,      OwnRule::MskGroupAddress,    Fi::Mch_Mark0},
    {item::CL_Msk_AdrRange_Individual, OwnRule::MskIndividualRange, Fi::Mch_Mark0},
    {item::CL_Msk_IdGroup_Adr,         OwnRule::MskIdGroupAddress,  Fi::Msk_IdGroup_Adr},
    {item::CL_UTone_Encode,            OwnRule::UserToneEncode,     Fi::UTone_Encode},
    {item::CL_UTone_Dec_Low,           OwnRule::UserToneDecode,     Fi::UTone_Dec_Low},
    {item::CL_UTone_Dec_High,          OwnRule::UserToneDecode,     Fi::UTone_Dec_High},
    {item::CL_2T_RxFreq_1st,           OwnRule::TwoToneReceive,     Fi::N2T_RxFreq_1st},
    {item::CL_2T_RxFreq_2nd,           OwnRule::TwoToneReceive,     Fi::N2T_RxFreq_2nd},
    {item::CL_Dtmf_ChNo,               OwnRule::DtmfChannelLabel,   Fi::Mch_Mark0},
    {item::CL_Misc_ChNo_0Base,         OwnRule::RecordNumber,       Fi::Mch_Mark0},
    {item::CL_Misc_ChNo_1Base,         OwnRule::RecordNumber,       Fi::Mch_Mark0},
    {item::CL_CloneInfo_Model,         OwnRule::CloneInfo,          Fi::Mch_Mark0},
    {item::CL_CloneInfo_Revision,      OwnRule::CloneInfo,          Fi::Mch_Mark0},
    {item::CL_CloneInfo_Comment1,      OwnRule::CloneInfo,          Fi::Mch_Mark0},
    {item::CL_CloneInfo_Comment2,      OwnRule::CloneInfo,          Fi::Mch_Mark0},
    {item::CL_CloneInfo_Option,        OwnRule::CloneInfo,          Fi::Mch_Mark0},
    {item::CL_CloneInfo_OverVolt,      OwnRule::CloneInfo,          Fi::Mch_Mark0},
    {item::CL_CloneInfo_Esn,           OwnRule::CloneInfo,          Fi::Mch_Mark0},
    {item::CL_CloneInfo_CheckSum,      OwnRule::CloneInfo,          Fi::Mch_Mark0},
    {item::CL_CEdit,                   OwnRule::CharacterPattern,   Fi::CEdit},
    // The set-mode bit error rate display: no set keeps a place for it.
    {item::CL_SetM_BERDisp,            OwnRule::NoSuchDisplay,      Fi::Mch_Mark0},
    // The maker's EEPROM view: a row of 16 bytes a record.
    {item::CL_EeDebugWin_Adr,          OwnRule::EepromAddress,      Fi::Mch_Mark0},
    {item::CL_EeDebugWin_0,            OwnRule::EepromByte,         Fi::Mch_Mark0},
    {item::CL_EeDebugWin_1,            OwnRule::EepromByte,         Fi::Mch_Mark0},
    {item::CL_EeDebugWin_2,            OwnRule::EepromByte,         Fi::Mch_Mark0},
    {item::CL_EeDebugWin_3,            OwnRule::EepromByte,         Fi::Mch_Mark0},
    {item::CL_EeDebugWin_4,            OwnRule::EepromByte,         Fi::Mch_Mark0},
    {item::CL_EeDebugWin_5,            OwnRule::EepromByte,         Fi::Mch_Mark0},
    {item::CL_EeDebugWin_6,            OwnRule::EepromByte,         Fi::Mch_Mark0},
    {item::CL_EeDebugWin_7,            OwnRule::EepromByte,         Fi::Mch_Mark0},
    {item::CL_EeDebugWin_8,            OwnRule::EepromByte,         Fi::Mch_Mark0},
    {item::CL_EeDebugWin_9,            OwnRule::EepromByte,         Fi::Mch_Mark0},
    {item::CL_EeDebugWin_A,            OwnRule::EepromByte,         Fi::Mch_Mark0},
    {item::CL_EeDebugWin_B,            OwnRule::EepromByte,         Fi::Mch_Mark0},
    {item::CL_EeDebugWin_C,            OwnRule::EepromByte,         Fi::Mch_Mark0},
    {item::CL_EeDebugWin_D,            OwnRule::EepromByte,         Fi::Mch_Mark0},
    {item::CL_EeDebugWin_E,            OwnRule::EepromByte,         Fi::Mch_Mark0},
    {item::CL_EeDebugWin_F,            OwnRule::EepromByte,         Fi::Mch_Mark0},
};
// clang-format on

struct Table {
    // The entries are indexed by item id. An id that no source puts keeps a value-initialised
    // entry.
    std::array<Entry, kItemCount> entries{};
    // answered is counted once after every put, so answeredCount needs no rescan.
    int answered = 0;
};

// The row is stored in 16 bits, which covers every table here.
void put(Table& t, int item, Family f, std::size_t row) {
    t.entries[static_cast<std::size_t>(item)] = {f, static_cast<std::uint16_t>(row)};
}

// Later puts replace earlier ones, so the order of the loops below decides which family answers an
// id named in more than one source. Channel rows come first and own rows last. An id appearing
// both as a setting and as a field is answered as a field.
Table build() {
    Table t;
    const auto channels = channelRows();
    for (std::size_t i = 0; i < channels.size(); ++i)
        put(t, channels[i].item, Family::Channel, i);
    // Every id from Copy to Insert is an editing entry, with row 0, since the editing family has
    // no table here.
    for (int id = item::CL_PMenu_Copy; id <= item::CL_PMenu_Insert; ++id)
        put(t, id, Family::Editing, 0);
    for (Id id : kCaptionItems)
        put(t, id, Family::Caption, 0);
    // The choice mark is the one item of its family.
    put(t, item::FlexMark, Family::ChoiceMark, 0);
    for (Id id : kPopupEntries)
        put(t, id, Family::PopupEntry, 0);
    // A menu row index lets the menu handler find the item's MenuAction; the model items all share
    // MenuAction::Model.
    for (std::size_t i = 0; i < std::size(kMenus); ++i)
        put(t, kMenus[i].item, Family::Menu, i);
    // The loop runs backwards so that the lowest row of a repeated item is put last. For
    // CL_Check_Mch, rows 2, 1 and 0 are put in that order, and the entry keeps row 0.
    for (std::size_t i = std::size(kChecks); i-- > 0;)  // the first row of an item wins
        put(t, kChecks[i].item, Family::Check, i);
    // Checks that examine nothing: always clear.
    for (Id id : {item::CL_Check_SetMode, item::CL_Check_Common})
        put(t, id, Family::Check, 0);
    // Setting rows follow the checks, so a setting item also named as a check would be answered as
    // a setting.
    const auto settings = setting::rows();
    for (std::size_t i = 0; i < settings.size(); ++i)
        put(t, settings[i].item, Family::Setting, i);
    for (std::size_t i = 0; i < std::size(kFields); ++i)
        put(t, kFields[i].item, Family::Field, i);
    for (std::size_t i = 0; i < std::size(kOwn); ++i)
        put(t, kOwn[i].item, Family::Own, i);
    // Counted after every put, so only the final family of each id counts.
    for (const Entry& e : t.entries)
        t.answered += answers(e.family) ? 1 : 0;
    return t;
}

const Table& table() {
    // A function-local static, built on the first call from any caller and shared after that; C++
    // runs this initialisation only once, even across threads.
    static const Table t = build();
    return t;
}

}  // namespace

// A readable name for each family. "?" is returned only for a value outside the enumerators.
const char* familyName(Family f) {
    switch (f) {
        case Family::None:
            return "none";
        case Family::Caption:
            return "caption";
        case Family::ChoiceMark:
            return "choice mark";
        case Family::PopupEntry:
            return "popup entry";
        case Family::Menu:
            return "menu";
        case Family::Check:
            return "check";
        case Family::Setting:
            return "setting";
        case Family::Field:
            return "field";
        case Family::Own:
            return "own";
        case Family::Channel:
            return "channel";
        case Family::Editing:
            return "editing";
    }
    return "?";
}

// An id outside 0 to kItemCount-1 gets a value-initialised entry instead of an out-of-range index.
const Entry& entryOf(int item) {
    static const Entry none{};
    if (item < 0 || item >= kItemCount) return none;
    return table().entries[static_cast<std::size_t>(item)];
}

// Read from the table, which was counted once when it was built.
int answeredCount() {
    return table().answered;
}

// Ids are visited in ascending order, so the list comes out sorted.
std::vector<int> unansweredItems() {
    std::vector<int> ids;
    for (int id = 0; id < kItemCount; ++id)
        if (!answers(entryOf(id).family)) ids.push_back(id);
    return ids;
}

// The spans view the static tables and stay valid for the whole program.
std::span<const MenuRow> menuRows() {
    return kMenus;
}
std::span<const CheckRow> checkRows() {
    return kChecks;
}
std::span<const FieldRow> fieldRows() {
    return kFields;
}
std::span<const OwnRow> ownRows() {
    return kOwn;
}

}  // namespace qx::items
