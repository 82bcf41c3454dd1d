/*
 * Holds the table of radio-wide settings, one Row per item, and turns it into an item-indexed
 * lookup built at compile time. Each Row gives where the item's value sits in the memory image,
 * the form its value takes, extra flags, and which radio families it applies to. Two
 * static_asserts stop the build if an item has two rows or a row reaches past the image. Callers
 * list every row through rows() or fetch one with find(), then pass the row's place to read() and
 * write(), which move an integer into and out of the image as a big-endian bit field. Distinct
 * items may share one place, so writing one changes what the other reads.
 */
#include "items/RadioSettings.h"

#include <array>

#include "image/Eeprom.h"
#include "image/FixedPlaces.h"
#include "overlay/NameTable.h"

namespace qx::setting {
namespace {

// Timer units live in the format tables; every Timer, FixedPoint and MinSec
// row has its entry there.
// clang-format off
constexpr Row kRows[] = {
    {item::CL_Ltr_AtbRingBack, bit(0x1A0BC, 0), list("GI_Sheet_Sel_Misc_OnOff"), 0, kLtr},
    {item::CL_Msk_AdrRange_Common, word(0x1812C), fourDigits(0, 4095), 0, kZeph},
    {item::CL_Msk_AdrRange_CountryCode, byte(0x18130), list("GI_Sheet_Sel_MSK_Country_Code"), 0, kZeph},
    {item::CL_Msk_AdrRange_Killer, word(0x1812E), fourDigits(0, 4095), kErrorFromGroup, kZeph},
    {item::CL_Msk_TimingErr_NA, byte(0x182F2), number(1, 8), 0, kZeph},
    {item::CL_Msk_TimingErr_NM, byte(0x182F3), number(1, 8), 0, kZeph},
    {item::CL_Msk_TimingErr_NR, byte(0x182F4), number(1, 8), 0, kZeph},
    {item::CL_Msk_TimingErr_TAC, byte(0x182F6), fixedPoint(), 0, kZeph},
    {item::CL_Msk_TimingErr_BusyCheck, byte(0x182FC), number(0, 255), 0, kZeph},
    {item::CL_Msk_TimingErr_LetAck, byte(0x182FA), fixedPoint(), 0, kZeph},
    {item::CL_Msk_TimingErr_LetCall, byte(0x182FB), fixedPoint(), 0, kZeph},
    {item::CL_Msk_Cfg_Enc_PttCall, bit(0x1830D, 7), list("GI_Sheet_Sel_Misc_Enable3"), 0, kZeph},
    {item::CL_Msk_Cfg_Enc_PreEmphasis, bit(0x1830D, 6), list("GI_Sheet_Sel_Msk_PreEmphasis"), 0, kZeph},
    {item::CL_Msk_Cfg_Enc_SyncvWord, word(0x18306), hex(4, 0, 0xFFFF), 0, kZeph},
    {item::CL_Msk_Cfg_Enc_PttSideTone, bit(0x1830D, 2), list("GI_Sheet_Sel_Msk_PttSideTone"), 0, kZeph},
    {item::CL_Msk_Cfg_Dec_BeepRepeatTimer, byte(0x18309), fixedPoint(), 0, kZeph},
    {item::CL_Msk_Cfg_Dec_MuteMskTone, bit(0x1830D, 5), list("GI_Sheet_Sel_Misc_OnOff"), 0, kZeph},
    {item::CL_Msk_Cfg_Dec_ANI_Disp, bits(0x1830F, 4, 5), list("GI_Sheet_Sel_Msk_ANI_Disp"), 0, kZeph},
    {item::CL_Msk_Cfg_Dec_ANI_Disp_Timer, byte(0x18308), timer(), 0, kZeph},
    {item::CL_Msk_Cfg_Status_FixBaseId, word(0x18302), fourDigits(0, 4095), kErrorFromGroup, kZeph},
    {item::CL_Msk_Cfg_Status_Send_PrioA, bit(0x16D00, 6), list("GI_Sheet_Sel_Misc_Enable3"), 0, kZeph},
    {item::CL_Msk_Cfg_Status_Send_On, bit(0x1830E, 1), list("GI_Sheet_Sel_Misc_Enable3"), 0, kZeph},
    {item::CL_Msk_Cfg_Status_Send_Off, bit(0x1830E, 0), list("GI_Sheet_Sel_Misc_Enable3"), 0, kZeph},
    {item::CL_Msk_Cfg_Gps_FixBaseId, word(0x18304), fourDigits(0, 4095), kErrorFromGroup, kZeph},
    {item::CL_Msk_Cfg_Gps_Send_Base, bit(0x1830E, 6), list("GI_Sheet_Sel_Misc_Enable3"), 0, kZeph},
    {item::CL_Msk_Cfg_Gps_Auto, bit(0x1830D, 4), list("GI_Sheet_Sel_Misc_Enable3"), 0, kZeph},
    {item::CL_Msk_Cfg_Gps_TimeMarker, byte(0x1830B), minSec(), 0, kZeph},
    {item::CL_Msk_Cfg_Gps_IntervalTimer, byte(0x1830C), minSec(), 0, kZeph},
    {item::CL_Msk_Cfg_Gps_Send_Logoff, bit(0x1830E, 4), list("GI_Sheet_Sel_Misc_Enable3"), 0, kZeph},
    {item::CL_Msk_Cfg_Gps_Send_Status, bit(0x1830E, 3), list("GI_Sheet_Sel_Misc_Enable3"), 0, kZeph},
    {item::CL_Msk_Cfg_Gps_Send_Sdm, bit(0x1830E, 5), list("GI_Sheet_Sel_Misc_Enable3"), 0, kZeph},
    {item::CL_Msk_Cfg_Gps_Send_Emer, bit(0x1830E, 7), list("GI_Sheet_Sel_Misc_Enable3"), 0, kZeph},
    {item::CL_Msk_Cfg_Gps_Send_ManDown, bit(0x1830E, 2), list("GI_Sheet_Sel_Misc_Enable3"), 0, kZeph},
    {item::CL_Msk_Cfg_Gps_Sentence, bits(0x1830D, 0, 1), list("GI_Sheet_Sel_Msk_GpsSentence"), 0, kZeph},
    {item::CL_Msk_Cfg_Etc_PttEnableAtConnect, bit(0x1830F, 7), list("GI_Sheet_Sel_Misc_Enable3"), 0, kZeph},
    {item::CL_Digi_Ind_Op_Idmr, bit(0x19A2A, 7), list("GI_Sheet_Sel_Misc_OnOff"), 0, kP25},
    {item::CL_Digi_Ind_Op_Edit, bit(0x19A2A, 6), list("GI_Sheet_Sel_Misc_OnOff"), 0, kP25},
    {item::CL_Digi_Ind_Op_Enc_Min, longWord(0x19A12), number(0, 0), kUpToEncMax, kP25},
    {item::CL_Digi_Ind_Op_Enc_Max, longWord(0x19A16), number(0, 0), kFromEncMin, kP25},
    {item::CL_Digi_Ind_Op_Disp_RecieveUId, bit(0x19A2A, 5), list("GI_Sheet_Sel_Misc_OnOff_I"), 0, kP25},
    {item::CL_Digi_Grp_Op_Hang, byte(0x19A1A), timer(), 0, kP25},
    {item::CL_Digi_Grp_Op_Pre_Len, byte(0x19A1B), number(0, 2550).storedPer(10), 0, kP25},
    {item::CL_Digi_Grp_Op_Disp_Mode, bit(0x19A2B, 6), list("GI_Sheet_Sel_Misc_OnOff"), 0, kP25},
    {item::CL_Digi_Grp_Op_Disp_Recieve, bit(0x19A2B, 5), list("GI_Sheet_Sel_Misc_OnOff"), 0, kP25},
    {item::CL_Digi_Grp_Op_Disp_RecieveUId, bit(0x19A2B, 3), list("GI_Sheet_Sel_Misc_OnOff"), 0, kP25},
    {item::CL_Digi_Grp_Op_Disp_Ptt, bit(0x19A2B, 4), list("GI_Sheet_Sel_Misc_OnOff"), 0, kP25},
    {item::CL_Digi_Trunk_SU_Busy_Wait, byte(0x19A32), timer(), 0, kP25},
    {item::CL_Digi_Trunk_SU_Grp_Wait, byte(0x19A33), timer(), 0, kP25},
    {item::CL_Digi_Trunk_SU_RAccess_Timer, byte(0x19A34), timer(), 0, kP25},
    {item::CL_Digi_Trunk_SU_RAccess_Retry, byte(0x19A35), number(0, 255), 0, kP25},
    {item::CL_Digi_Trunk_SU_ReceiveBeep, bits(0x19A31, 4, 7), list("GI_Sheet_Sel_RxC_Beep"), 0, kP25},
    {item::CL_Digi_GPS_SendWithLogoff, bit(0x19A36, 7), list("GI_Sheet_Sel_Misc_OnOff"), 0, kP25},
    {item::CL_Digi_GPS_Sentence, bits(0x19A36, 5, 6), list("GI_Sheet_Sel_Msk_GpsSentence"), 0, kP25},
    {item::CL_Digi_Config_Grobal, bit(0x19A2C, 7), list("GI_Sheet_Sel_Dig_Global"), 0, kP25},
    {item::CL_Digi_Config_Unit_Hex, longWord(0x19A0E), hex(6, 1, 0), kUnitIdBounds | kGreyWhileGlobalOff | kRedrawAll, kP25},
    {item::CL_Digi_Config_Unit_Dec, longWord(0x19A0E), number(1, 0), kUnitIdBounds | kGreyWhileGlobalOff | kRedrawAll, kP25},
    {item::CL_Digi_Config_Beep, bits(0x19A2C, 0, 3), list("GI_Sheet_Sel_RxC_Beep"), 0, kP25},
    {item::CL_Digi_Config_BeepG, bits(0x19A31, 0, 3), list("GI_Sheet_Sel_RxC_Beep"), 0, kP25},
    {item::CL_Digi_Config_Emer_Tans, byte(0x19A1C), fixedPoint(), 0, kP25},
    {item::CL_Digi_Config_SS_Wait, byte(0x19A1D), timer(), 0, kP25},
    {item::CL_Digi_Config_FSSP_Wait, byte(0x19A2D), timer(), 0, kP25},
    {item::CL_Digi_Config_T_ACK_Wait, byte(0x19A2E), timer(), 0, kP25},
    {item::CL_Digi_Config_T_LONG_Wait, byte(0x19A2F), timer(), 0, kP25},
    {item::CL_Digi_Config_T_SHORT_Wait, byte(0x19A30), timer(), 0, kP25},
    {item::CL_Digi_Config_Emer_Text, text(0x18008, 24), textForm(), 0, kP25},
    {item::CL_Digi_Config_Emer_Beep, bits(0x16D4D, 0, 3), list("GI_Sheet_Sel_RxC_Beep"), 0, kP25},
    {item::CL_Digi_Config_ID_Disp, bit(0x16D4D, 4), list("GI_Sheet_Sel_Misc_OnOff"), 0, kP25},
    {item::CL_Digi_Config_BeepRepeatTimer, byte(0x16D1B), fixedPoint(), 0, kP25},
    {item::CL_Ltr_Op_DispOnPtt, bit(0x1A0BC, 7), list("GI_Sheet_Sel_Misc_OnOff"), 0, kLtr},
    {item::CL_Ltr_Op_DispOnRx, bit(0x1A0BC, 6), list("GI_Sheet_Sel_Misc_OnOff"), 0, kLtr},
    {item::CL_Ltr_Op_BeepOnRx, bit(0x1A0BC, 5), list("GI_Sheet_Sel_Misc_OnOff"), 0, kLtr},
    {item::CL_Ltr_Op_BeepWithinRange, bit(0x1A0BC, 4), list("GI_Sheet_Sel_Misc_OnOff"), 0, kLtr},
    {item::CL_Ltr_Op_BeepHandShake, bit(0x1A0BC, 3), list("GI_Sheet_Sel_Misc_OnOff"), 0, kLtr},
    {item::CL_Ltr_Op_TA_withinRange, bit(0x1A0BC, 2), list("GI_Sheet_Sel_Misc_Enable_I"), 0, kLtr},
    {item::CL_Ltr_Op_TA_OutOfRange, bit(0x1A0BC, 1), list("GI_Sheet_Sel_Ltr_TA_OutRange"), 0, kLtr},
    {item::CL_Ltr_Op_Tim_OutOfRange, byte(0x1A0BD), timer(), 0, kLtr},
    {item::CL_Ltr_Op_Tim_FadeTimer, byte(0x1A0BE), timer(), 0, kLtr},
    {item::CL_Ltr_Op_LSD_Decoder, bit(0x1A0BF, 7), list("GI_Sheet_Sel_LsdDecode"), 0, kLtr},
    {item::CL_KDisp_Key_Conv_RightUp, byte(0x16D24), keyFunction(), 0, kAll},
    {item::CL_KDisp_Key_Conv_RightDn, byte(0x16D25), keyFunction(), 0, kAll},
    {item::CL_KDisp_Key_Conv_DialCw, byte(0x16D2E), dialFunction(), 0, kAll},
    {item::CL_KDisp_Key_Conv_P0, byte(0x16D26), keyFunction(), 0, kAll},
    {item::CL_KDisp_Key_Conv_P1, byte(0x16D27), keyFunction(), 0, kAll},
    {item::CL_KDisp_Key_Conv_P2, byte(0x16D28), keyFunction(), 0, kAll},
    {item::CL_KDisp_Key_Conv_P3, byte(0x16D29), keyFunction(), 0, kAll},
    {item::CL_KDisp_Key_Conv_P4, byte(0x16D2A), keyFunction(), 0, kAll},
    {item::CL_KDisp_Key_Conv_Opf0, byte(0x16D2B), keyFunction(), 0, kAll},
    {item::CL_KDisp_Key_Conv_Opf1, byte(0x16D2C), keyFunction(), 0, kAll},
    {item::CL_KDisp_Key_Conv_Opf2, byte(0x16D2D), keyFunction(), 0, kAll},
    {item::CL_KDisp_Key_SmTr_RightUp, byte(0x16D34), list("GI_Sheet_Sel_KDisp_Key_SmTr"), 0, kAll},
    {item::CL_KDisp_Key_SmTr_RightDn, byte(0x16D35), list("GI_Sheet_Sel_KDisp_Key_SmTr"), 0, kAll},
    {item::CL_KDisp_Key_SmTr_DialCw, byte(0x16D3E), list("GI_Sheet_Sel_KDisp_Dial_SmTr"), 0, kAll},
    {item::CL_KDisp_Key_SmTr_P0, byte(0x16D36), list("GI_Sheet_Sel_KDisp_Key_SmTr"), 0, kAll},
    {item::CL_KDisp_Key_SmTr_P1, byte(0x16D37), list("GI_Sheet_Sel_KDisp_Key_SmTr"), 0, kAll},
    {item::CL_KDisp_Key_SmTr_P2, byte(0x16D38), list("GI_Sheet_Sel_KDisp_Key_SmTr"), 0, kAll},
    {item::CL_KDisp_Key_SmTr_P3, byte(0x16D39), list("GI_Sheet_Sel_KDisp_Key_SmTr"), 0, kAll},
    {item::CL_KDisp_Key_SmTr_P4, byte(0x16D3A), list("GI_Sheet_Sel_KDisp_Key_SmTr"), 0, kAll},
    {item::CL_KDisp_Key_SmTr_Opf0, byte(0x16D3B), list("GI_Sheet_Sel_KDisp_Key_SmTr"), 0, kAll},
    {item::CL_KDisp_Key_SmTr_Opf1, byte(0x16D3C), list("GI_Sheet_Sel_KDisp_Key_SmTr"), 0, kAll},
    {item::CL_KDisp_Key_SmTr_Opf2, byte(0x16D3D), list("GI_Sheet_Sel_KDisp_Key_SmTr"), 0, kAll},
    {item::CL_KDisp_Tenkey_Select, bit(0x16CFE, 4), list("GI_Sheet_Sel_KDisp_Tenkey"), 0, kAll},
    {item::CL_KDisp_HangAct_Moni, bit(0x16D03, 7), list("GI_Sheet_Sel_Misc_OnOff"), 0, kAll},
    {item::CL_KDisp_HangAct_Scan, bit(0x16D03, 5), list("GI_Sheet_Sel_Misc_OnOff"), 0, kAll},
    {item::CL_KDisp_HangAct_PrioA, bit(0x16D03, 6), list("GI_Sheet_Sel_Misc_Enable3"), 0, kAll},
    {item::CL_KDisp_AmpOnOff, bit(0x16D01, 0), list("GI_Sheet_Sel_Misc_OnOff_I"), 0, kAll},
    {item::CL_KDisp_OpeningText, text(0x17FF0, 24), textForm(), 0, kAll},
    {item::CL_KDisp_OpeningBeep, bits(0x16CFC, 6, 7), list("GI_Sheet_Sel_KDisp_Opening_Beep"), 0, kAll},
    {item::CL_KDisp_RotarySel, bits(0x16D01, 3, 4), p25List("GI_Sheet_Sel_KDisp_Rotary", "GI_Sheet_Sel_KDisp_Rotary2"), kRotaryBits, kAll},
    {item::CL_KDisp_ScrollTimer, byte(0x1830A), timer(), 0, kAll},
    {item::CL_KDisp_DispLines, bit(place::kFontByte, 2), list("GI_Sheet_Sel_KDisp_Lines"), 0, kAll},
    {item::CL_KDisp_ErrChDisplay, bit(0x16D58, 3), list("GI_Sheet_Sel_Misc_OnOff"), 0, kAll},
    {item::CL_KDisp_RfPoSel, bit(0x16D01, 2), list("GI_Sheet_Sel_KDisp_RfPwr"), 0, kAll},
    {item::CL_KDisp_MrCode, bits(0x16CFD, 0, 1), list("GI_Sheet_Sel_MrCode"), 0, kAll},
    {item::CL_KDisp_PwrSW, bit(0x16D00, 4), modelList("GI_Sheet_Sel_Power_Switch", "GI_Sheet_Sel_Power_Switch_Handy"), kPowerSwitch, kAll},
    {item::CL_KDisp_PwrSW_HH, bit(0x16D00, 4), modelList("GI_Sheet_Sel_Power_Switch", "GI_Sheet_Sel_Power_Switch_Handy"), kPowerSwitch, kAll},
    {item::CL_KDisp_RfPoBatt, bits(0x16D4C, 2, 3), list("GI_Sheet_Sel_Batt_RfPwr"), kZeroAsOne, kAll},
    {item::CL_KDisp_PrioA_SwOn, bit(0x16CFF, 1), list("GI_Sheet_Sel_Misc_Enable3"), 0, kAll},
    {item::CL_KDisp_PrioA_AutoReset, bit(0x16D58, 4), list("GI_Sheet_Sel_Misc_Enable3"), 0, kAll},
    {item::CL_KDisp_PrioA_ClearDown, bit(0x16D00, 7), list("GI_Sheet_Sel_Misc_Enable3"), 0, kAll},
    {item::CL_SetM_Backlight, bits(0x13FB8, 4, 7), modelList("GI_Sheet_Sel_SetM_Mob_Backlight", "GI_Sheet_Sel_SetM_Handy_Backlight"), 0, kAll},
    {item::CL_SetM_Backlight_HH, bits(0x13FB8, 4, 7), modelList("GI_Sheet_Sel_SetM_Mob_Backlight", "GI_Sheet_Sel_SetM_Handy_Backlight"), 0, kAll},
    {item::CL_SetM_LcdContrast, byte(0x13FB1), number(0, 127), 0, kAll},
    {item::CL_SetM_BeepOn, bit(0x13FB2, 7), list("GI_Sheet_Sel_Misc_OnOff"), 0, kAll},
    {item::CL_SetM_BeepLev, bits(0x13FB2, 0, 3), list("GI_Sheet_Sel_SetM_BeepLev"), kLevelBit6, kAll},
    {item::CL_SetM_RingerLev, bits(0x13FB3, 0, 3), list("GI_Sheet_Sel_SetM_BeepLev"), kLevelBit6, kAll},
    {item::CL_SetM_SqlLev, byte(0x13FB0), number(0, 255), 0, kAll},
    {item::CL_SetM_AFMinLev, byte(0x13FB4), number(0, 255), 0, kAll},
    {item::CL_SetM_MicGain, byte(0x13FB5), list("GI_Sheet_Sel_SetM_MicGain"), 0, kAll},
    {item::CL_SetM_VoxGain, bits(0x13FB6, 0, 3), list("GI_Sheet_Sel_SetM_VoxGain"), 0, kAll},
    {item::CL_SetM_VoxDelay, bits(0x13FB6, 4, 7), list("GI_Sheet_Sel_SetM_VoxDelay"), 0, kAll},
    {item::CL_SetM_HornOut, bit(0x13FB8, 3), list("GI_Sheet_Sel_Misc_OnOff_I"), 0, kAll},
    {item::CL_SetM_BATVDisp, bit(0x13FB8, 2), list("GI_Sheet_Sel_Misc_OnOff"), 0, kAll},
    {item::CL_SetM_SigMoni, bit(0x13FB8, 1), list("GI_Sheet_Sel_Misc_OnOff_I"), 0, kAll},
    {item::CL_USetM_Backlight, bit(0x16CE0, 7), list("GI_Sheet_Sel_UserSetEnable"), 0, kAll},
    {item::CL_USetM_LcdContrast, bit(0x16CE0, 6), list("GI_Sheet_Sel_UserSetEnable"), 0, kAll},
    {item::CL_USetM_BeepOn, bit(0x16CE0, 5), list("GI_Sheet_Sel_UserSetEnable"), 0, kAll},
    {item::CL_USetM_BeepLev, bit(0x16CE0, 4), list("GI_Sheet_Sel_UserSetEnable"), 0, kAll},
    {item::CL_USetM_RingerLev, bit(0x16CE0, 3), list("GI_Sheet_Sel_UserSetEnable"), 0, kAll},
    {item::CL_USetM_SqlLev, bit(0x16CE0, 2), list("GI_Sheet_Sel_UserSetEnable"), 0, kAll},
    {item::CL_USetM_AfMinLev, bit(0x16CE0, 1), list("GI_Sheet_Sel_UserSetEnable"), 0, kAll},
    {item::CL_USetM_MicGain, bit(0x16CE0, 0), list("GI_Sheet_Sel_UserSetEnable"), 0, kAll},
    {item::CL_USetM_VoxGain, bit(0x16CE1, 7), list("GI_Sheet_Sel_UserSetEnable"), 0, kAll},
    {item::CL_USetM_VoxDelay, bit(0x16CE1, 6), list("GI_Sheet_Sel_UserSetEnable"), 0, kAll},
    {item::CL_USetM_HornOut, bit(0x16CE1, 5), list("GI_Sheet_Sel_UserSetEnable"), 0, kAll},
    {item::CL_USetM_BATVDisp, bit(0x16CE1, 4), list("GI_Sheet_Sel_UserSetEnable"), 0, kAll},
    {item::CL_USetM_BERDisp, bit(0x16CE1, 3), list("GI_Sheet_Sel_UserSetEnable"), 0, kAll},
    {item::CL_USetM_SigMoni, bit(0x16CE1, 2), list("GI_Sheet_Sel_UserSetEnable"), 0, kAll},
    {item::CL_Comm_UserPassword, text(0x16CD0, 3), password(), 0, kAll},
    {item::CL_Comm_DealerPasscode, text(0x16CD3, 3), password(), 0, kAll},
    {item::CL_Comm_PwrOnPassword, bit(0x16D01, 5), list("GI_Sheet_Sel_Misc_OnOff"), 0, kAll},
    {item::CL_Comm_SetModeAccess, bit(0x16CFF, 3), list("GI_Sheet_Sel_Comm_SetModeAccess"), 0, kAll},
    {item::CL_Comm_AtResetTimer_A, byte(0x16D1C), timer(), 0, kAll},
    {item::CL_Comm_AtResetTimer_B, byte(0x16D1D), timer(), 0, kAll},
    {item::CL_Comm_InactiveTimer, byte(0x16D1E), timer(), 0, kAll},
    {item::CL_Comm_Tot_Timer, byte(0x16D18), timer(), 0, kAll},
    {item::CL_Comm_Tot_ID_Out, bit(0x16CFF, 5), list("GI_Sheet_Sel_Misc_OnOff"), 0, kAll},
    {item::CL_Comm_Tot_Dtmf_ID_Out, bit(0x16CFF, 5), list("GI_Sheet_Sel_Misc_OnOff"), 0, kAll},
    {item::CL_Comm_Tot_PenaltyTimer, byte(0x16D19), timer(), 0, kAll},
    {item::CL_Comm_Tot_Beep, bit(0x16CFF, 4), list("GI_Sheet_Sel_Misc_OnOff"), 0, kAll},
    {item::CL_Comm_Tot_Reset, byte(0x16D49), fixedPoint(), kOffAtZero, kAll},
    {item::CL_Comm_CloneComment1, text(place::kCloneComment1, place::kCloneCommentLength), textForm(), kPrintableText, kAll},
    {item::CL_Comm_CloneComment2, text(place::kCloneComment2, place::kCloneCommentLength), textForm(), kPrintableText, kAll},
    {item::CL_Comm_LockoutPenaltyTimer, byte(0x16D1A), timer(), 0, kAll},
    {item::CL_Comm_LockoutOverride, bit(0x16D01, 6), list("GI_Sheet_Sel_Misc_OnOff"), 0, kAll},
    {item::CL_Comm_Ctcss_ToneBurst, bit(0x16CFE, 3), list("GI_Sheet_Sel_Comm_Ctcss_BurstType"), 0, kAll},
    {item::CL_Comm_Ctcss_ReverseBurst, byte(0x16D06), timer(), 0, kAll},
    {item::CL_Comm_Ctcss_RxAfFilt, bit(0x16CFE, 2), list("GI_Sheet_Sel_Comm_RxAfSw"), 0, kAll},
    {item::CL_Comm_Ctcss_ChMuteCont, bit(0x16D4C, 1), list("GI_Sheet_Sel_Exp_ChMuteCont"), 0, kAll},
    {item::CL_Comm_Ctcss_Backup, bit(0x16D01, 1), list("GI_Sheet_Sel_Misc_OnOff_I"), 0, kAll},
    {item::CL_Comm_RS232C_SPPED, bits(0x16CFC, 0, 3), list("GI_Sheet_Sel_Comm_RS232C_SPEED"), 0, kAll},
    {item::CL_Comm_RS232C_Mode, bits(0x16CFC, 4, 5), list("GI_Sheet_Sel_Comm_RS232C_Mode"), 0, kAll},
    {item::CL_Comm_Scrm_Type, bit(0x16CD6, 3), list("GI_Sheet_Sel_Comm_Scrm_Type"), 0, kAll},
    {item::CL_Comm_Scrm_SyncCapture, bits(0x16CD6, 6, 7), list("GI_Sheet_Sel_Comm_Scrm_SyncCapture"), 0, kAll},
    {item::CL_Comm_Scrm_GroupCode, bits(0x16CD6, 0, 1), list("GI_Sheet_Sel_Comm_Scrm_GroupCode"), 0, kAll},
    {item::CL_Comm_Scrm_TStartTiming, bits(0x16CD6, 4, 5), list("GI_Sheet_Sel_Comm_Scrm_ToneStartTiming"), 0, kAll},
    {item::CL_Comm_PwrSave_Timer1, byte(0x16D44), timer(), 0, kAll},
    {item::CL_Comm_PwrSave_Timer2, byte(0x16D45), timer(), 0, kAll},
    {item::CL_Comm_ManDown_ON, bit(0x16CFD, 2), list("GI_Sheet_Sel_Misc_OnOff"), 0, kAll},
    {item::CL_Comm_ManDown_Timer, byte(0x16D46), timer(), 0, kAll},
    {item::CL_Comm_ManDown_TS1, byte(0x182F7), timer(), 0, kAll},
    {item::CL_Comm_ManDown_TS2, byte(0x182F8), timer(), 0, kAll},
    {item::CL_Comm_ManDown_TS3, byte(0x182F9), timer(), 0, kAll},
    {item::CL_Comm_ManDown_Sairen, bit(0x16CFE, 7), list("GI_Sheet_Sel_Comm_Sairen"), 0, kAll},
    {item::CL_Comm_ManDown_ReCycle, byte(0x182F5), number(1, 8), 0, kAll},
    {item::CL_Comm_LowBatt1_Periods, byte(0x16D5F), timer(), 0, kAll},
    {item::CL_Comm_LowBatt2_Periods, byte(0x16D60), timer(), 0, kAll},
    {item::CL_Comm_LowBatt1_TX_End, bit(0x16D5E, 7), list("GI_Sheet_Sel_Misc_OnOff"), 0, kAll},
    {item::CL_Comm_LowBatt2_TX_End, bit(0x16D5E, 6), list("GI_Sheet_Sel_Misc_OnOff"), 0, kAll},
    {item::CL_Comm_LowBatt1, bit(0x16D5E, 5), list("GI_Sheet_Sel_Misc_OnOff"), 0, kAll},
    {item::CL_Comm_LowBatt2, bit(0x16D5E, 4), list("GI_Sheet_Sel_Misc_OnOff"), 0, kAll},
    {item::CL_Comm_TRDataOut, bit(0x16CFF, 2), list("GI_Sheet_Sel_Comm_SetModeAccess"), 0, kAll},
    {item::CL_Comm_Tactical, bit(0x16D4C, 6), list("GI_Sheet_Sel_Comm_SetModeAccess"), 0, kAll},
    {item::CL_Comm_Wide, bit(0x16D01, 7), list("GI_Sheet_Sel_Comm_Wide"), 0, kAll},
    {item::CL_Comm_Sql_Tight_Ofs, byte(0x16D5D), number(0, 255), 0, kAll},
    {item::CL_Exp_UserCtcss, word(0x173B0), fixedPoint().unusedAt(0), 0, kAll},
    {item::CL_Exp_Emer_SwOnTimer, byte(0x16D15), timer(), 0, kAll},
    {item::CL_Exp_Emer_SwOffTimer, byte(0x16D16), timer(), 0, kAll},
    {item::CL_Exp_Emer_StartRepeat, byte(0x16D17), timer(), 0, kAll},
    {item::CL_Exp_BeepFreq_Low, word(0x16CDA), number(400, 3000).storedTimes(10), 0, kAll},
    {item::CL_Exp_BeepFreq_High, word(0x16CDC), number(400, 3000).storedTimes(10), 0, kAll},
    {item::CL_Exp_DtcsInv_Tx, bit(0x16CFD, 7), list("GI_Sheet_Sel_Exp_DtcsInv"), 0, kAll},
    {item::CL_Exp_DtcsInv_Rx, bit(0x16CFD, 6), list("GI_Sheet_Sel_Exp_DtcsInv"), 0, kAll},
    {item::CL_Exp_RxExo_On, bit(0x16D03, 3), list("GI_Sheet_Sel_Misc_OnOff"), 0, kAll},
    {item::CL_Exp_RxExo_Delay, byte(0x16D21), timer(), 0, kAll},
    {item::CL_Exp_ExPttDelay, byte(0x16D22), timer(), 0, kAll},
    {item::CL_Exp_ToneMuteExPtt, bit(0x16D03, 2), list("GI_Sheet_Sel_Misc_OnOff"), 0, kAll},
    {item::CL_Exp_Ignition, bit(0x13FC8, 4), list("GI_Sheet_Sel_Misc_Enable"), 0, kAll},
    {item::CL_Exp_IgnitionTimer, byte(0x16D23), minSec(), 0, kAll},
    {item::CL_Exp_ClShift, bits(0x16D00, 0, 1), list("GI_Sheet_Sel_Exp_ClShift"), 0, kAll},
    {item::CL_Exp_BattTypeChange, bit(0x16D00, 3), list("GI_Sheet_Sel_Misc_Enable3"), 0, kAll},
    {item::CL_Exp_BattChangeMode, bit(0x16D58, 7), list("GI_Sheet_Sel_BattChangeType"), 0, kAll},
    {item::CL_Dtmf_PttDelayTimer, byte(0x16D5B), timer(), 0, kAll},
    {item::CL_Dtmf_DtmfTimer, byte(0x16D0D), timer(), 0, kAll},
    {item::CL_Dtmf_FirstTimer, byte(0x16D0E), timer(), 0, kAll},
    {item::CL_Dtmf_MarkTimer, byte(0x16D0F), timer(), 0, kAll},
    {item::CL_Dtmf_NotoneTimer, byte(0x16D5C), timer(), 0, kAll},
    {item::CL_ScanComm_StopTimer, byte(0x16D11), timer(), 0, kAll},
    {item::CL_ScanComm_StopTimerB, byte(0x16D47), timer(), 0, kAll},
    {item::CL_ScanComm_ResumeTimer, byte(0x16D12), timer(), 0, kAll},
    {item::CL_ScanComm_TalkBackTimer, byte(0x16D48), timer(), 0, kAll},
    {item::CL_ScanComm_ScanTimer_Fast, byte(0x16D04), timer(), 0, kAll},
    {item::CL_ScanComm_ScanTimer_Slow, byte(0x16D05), timer(), 0, kAll},
    {item::CL_ScanComm_VoteTimer_LeadIn, byte(0x16E7C), timer(), 0, kAll},
    {item::CL_ScanComm_VoteTimer_Dwell, byte(0x16E7D), timer(), 0, kAll},
    {item::CL_ScanComm_VoteTimer_Rssi, byte(0x16E7E), number(0, 2550).storedPer(10), 0, kAll},
    {item::CL_ScanComm_VoteLevel_Fast, signedByte(0x16E7F), number(-120, -80), 0, kAll},
    {item::CL_ScanComm_VoteLevel_L2, signedByte(0x16E80), number(-120, -80), 0, kAll},
    {item::CL_ScanComm_VoteLevel_L0, signedByte(0x16E81), number(-120, -80), 0, kAll},
    {item::CL_ScanComm_PwrOnScan, bit(0x16CFF, 7), list("GI_Sheet_Sel_Misc_OnOff"), 0, kAll},
    {item::CL_ScanComm_AutoChCall_PmrOnly, bit(0x16CFE, 1), list("GI_Sheet_Sel_Misc_OnOff"), 0, kPmr | kZeph},  // PMR sets only
    {item::CL_ScanComm_BacklitatStopScan, bit(0x16D4C, 4), list("GI_Sheet_Sel_Misc_OnOff"), 0, kAll},
    {item::CL_ScanComm_VoteCheckCONT, bit(0x16D58, 6), list("GI_Sheet_Sel_Misc_OnOff"), 0, kAll},
    {item::CL_ScanComm_VoteOnFast, bit(0x16D58, 5), list("GI_Sheet_Sel_Misc_OnOff"), 0, kAll},
    {item::CL_ScanComm_NuisanceDelete, bit(0x16CFD, 3), list("GI_Sheet_Sel_Misc_OnOff"), 0, kAll},
    {item::CL_2T_NotoneTimer, byte(0x17399), fixedPoint().unusedAt(0), 0, kAll},
    {item::CL_2T_GroupTimer, byte(0x16D10), timer(), 0, kAll},
    {item::CL_2T_ExoTimer, byte(0x16D20), timer(), 0, kAll},
    {item::CL_2T_BeepRepeatTimer, byte(0x16D1B), fixedPoint(), 0, kAll},
    {item::CL_2T_AutoTxTimer, byte(0x16D1F), timer(), 0, kAll},
    {item::CL_5TRx_AutoTxTimer, byte(0x16D1F), timer(), 0, kAll},
    {item::CL_5TRx_LinkATimer, byte(0x16D0A), timer(), 0, kAll},
    {item::CL_5TRx_CompareDigit, byte(0x16CF8), number(1, 7).clamped(), 0, kAll},
    {item::CL_5TRx_IdDecodeTimer, byte(0x16D13), timer(), 0, kAll},
    {item::CL_5TRx_ExoTimer, byte(0x16D20), timer(), 0, kAll},
    {item::CL_5TRx_BeepRepeatTimer, byte(0x16D1B), fixedPoint(), 0, kAll},
    {item::CL_5TRx_CompareTone, bit(0x16D4C, 0), list("GI_Sheet_Sel_Misc_OnOff"), 0, kAll},
    {item::CL_5TTx_LongToneTimer, byte(0x16D0B), timer(), 0, kAll},
    {item::CL_5TTx_LinkRTimer, byte(0x16D07), timer(), 0, kAll},
    {item::CL_5TTx_Link1Timer, byte(0x16D08), timer(), 0, kAll},
    {item::CL_5TTx_Link2Timer, byte(0x16D09), timer(), 0, kAll},
    {item::CL_5TTx_LeadOutDelayTimer, byte(0x16D0C), timer(), 0, kAll},
    {item::CL_5TTx_AbcDecTimer, byte(0x16D14), timer(), 0, kAll},
    {item::CL_5TTx_DispDigit, byte(0x16CF7), number(1, 7).clamped(), 0, kAll},
    {item::CL_5TTx_SpTone_Group, byte(0x16CF9), specialTone(false), 0, kAll},
    {item::CL_5TTx_SpTone_Repeat, byte(0x16CFA), specialTone(false), 0, kAll},
    {item::CL_5TTx_SpTone_Link2, byte(0x16CFB), specialTone(true), 0, kAll},
    {item::CL_5TTx_PTTCallIna, bit(0x16CFF, 6), list("GI_Sheet_Sel_Misc_OnOff"), 0, kAll},
    {item::CL_UTone_TonePeriod, byte(0x17390), fixedPoint(), kUserToneEntry, kAll},
    {item::CL_UTone_NotoneTimer, byte(0x17399), fixedPoint().unusedAt(0), kUserToneEntry, kAll},
    {item::CL_UTone_Length, byte(0x173A2), toneLength(), kUserToneEntry, kAll},
    // maker adjustments, in the EEPROM area
    {item::CL_Maker_SqlDelay_ResetTimer, byte(0x0001A), timer(), 0, kAll},
    {item::CL_Maker_Sql_SigDetTimer, byte(0x00018), timer(), 0, kAll},
    {item::CL_Maker_Sql_NoiseDetTimer, byte(0x00019), timer(), 0, kAll},
    {item::CL_Maker_PwrOffTimer, byte(0x00025), timer(), 0, kAll},
    {item::CL_Maker_ON_Timer1, byte(0x00026), timer(), 0, kAll},
    {item::CL_Maker_ON_Timer2, byte(0x00027), timer(), 0, kAll},
    {item::CL_Maker_Pll_TxFastTimer, byte(0x0001B), timer(), 0, kAll},
    {item::CL_Maker_Pll_RxFastTimer, byte(0x0001C), timer(), 0, kAll},
    {item::CL_Maker_Pll_TxFastTimer2, byte(0x0002A), timer(), 0, kAll},
    {item::CL_Maker_Pll_RxFastTimer2, byte(0x0002B), timer(), 0, kAll},
    {item::CL_Maker_MuteTimer_Tx, byte(0x0001D), timer(), 0, kAll},
    {item::CL_Maker_MuteTimer_Rx, byte(0x0001E), timer(), 0, kAll},
    {item::CL_Maker_DaSw_DelayTimer, byte(0x0002C), timer(), 0, kAll},
};
// clang-format on

constexpr auto kByItem = [] {
    // Maps an item number to its row index in kRows, so find() costs one array access instead of a
    // scan. Entries are std::int16_t, which holds any row index below 32768 and leaves room for
    // the -1 marker.
    std::array<std::int16_t, kItemCount> at{};
    // Every slot starts at -1, meaning no row. Value-initialised slots would be 0, which is a real
    // index, so without this loop every item lacking a row would resolve to the first row.
    for (auto& a : at)
        a = -1;
    // Rows are indexed by their item value. If an item appeared twice, the later row would
    // silently take the slot, which is why eachItemOnce() counts the filled slots afterwards.
    for (std::size_t i = 0; i < std::size(kRows); ++i)
        at[static_cast<std::size_t>(kRows[i].item)] = static_cast<std::int16_t>(i);
    // The lambda is invoked immediately, so kByItem is a constant array fixed at compile time and
    // needs no start-up work.
    return at;
}();

// Detects an item listed twice. Each row claims one slot, so with n rows and no repeats exactly n
// slots are non-negative; a repeated item overwrites its slot and the count falls short by one per
// repeat. Example: three rows for items 4, 7 and 4 fill only slots 4 and 7, giving 2, not 3.
constexpr bool eachItemOnce() {
    // Counts filled slots, not rows, so the comparison below sees the collisions.
    int n = 0;
    for (auto a : kByItem)
        n += a >= 0 ? 1 : 0;
    // Equality only proves there are no repeats. It does not check that every item has a row, and
    // find() returns null for those that do not.
    return n == static_cast<int>(std::size(kRows));
}
// Fails the build rather than a run, so a duplicated item cannot ship. Two items sharing one place
// are still allowed and do occur in the table, for example the two power-switch rows.
static_assert(eachItemOnce(), "an item has two radio-wide setting rows");

// Checks each row's byte span, from address up to but not including address + bytes, against the
// image size. For any listed row, the offsets read() and write() pass to GetByte and SetByte then
// lie inside the image.
constexpr bool insideImage() {
    // A row ending exactly at kImageSize passes, since the span is half-open. A negative address
    // fails even when the sum would fit.
    for (const Row& r : kRows)
        if (r.place.address < 0 || r.place.address + r.place.bytes > place::kImageSize)
            return false;
    return true;
}
// A new row with a mistyped address stops compilation here instead of corrupting bytes at run
// time.
static_assert(insideImage(), "a radio-wide setting lies outside the image");

}  // namespace

// Gives the whole table in the order it is declared, which is not sorted by address. The span
// views static storage, so it stays valid for the life of the program.
std::span<const Row> rows() {
    return kRows;
}

// Looks an item up in constant time through kByItem. It returns null for a negative or too-large
// item and for an item with no row, so callers must check the result before using it.
const Row* find(int item) {
    // The range check comes first because kByItem has exactly kItemCount slots, and any index
    // outside that would read past the array.
    if (item < 0 || item >= kItemCount) return nullptr;
    // A slot of -1 means the item has no radio-wide row.
    const int at = kByItem[static_cast<std::size_t>(item)];
    // The pointer refers into the static table, so it never dangles and must not be freed.
    return at < 0 ? nullptr : &kRows[at];
}

// Reads the field described by p as an integer. Bytes are taken from p.address upward and packed
// most-significant first, so bytes 0x12, 0x34 give 0x1234. At most the first eight bytes take
// part, since that is all a 64-bit word holds.
std::int64_t read(const cmcEeprom& image, const Place& p) {
    // Starting at zero matters for places shorter than eight bytes: the unused high bits stay
    // zero, so unsigned fields read as non-negative.
    std::uint64_t word = 0;
    for (int i = 0; i < p.bytes && i < 8; ++i)
        word = word << 8 | image.GetByte(p.address + i);
    // A width of 0, or of 64 and above, returns the packed bytes unshifted and unmasked. Handling
    // that case here also keeps the mask below from shifting by 64, which C++ leaves undefined.
    if (p.width == 0 || p.width >= 64) return static_cast<std::int64_t>(word);
    // The mask has the low width bits set, for example 0b11 for width 2.
    const std::uint64_t mask = (std::uint64_t{1} << p.width) - 1;
    // Worked example: one byte 0xB6 with shift 4 and width 2 gives 0xB6 >> 4 = 0x0B, masked to
    // 0x3, so the field reads 3.
    const std::uint64_t v = (word >> p.shift) & mask;
    // For a signed field whose top bit is set, filling every bit above the field with ones
    // sign-extends it. The example above, if signed, becomes all ones, which is -1. Unsigned
    // fields, and signed fields with a clear top bit, fall through unchanged.
    if (p.isSigned && (v >> (p.width - 1)) & 1) return static_cast<std::int64_t>(v | ~mask);
    return static_cast<std::int64_t>(v);
}

// Stores value into the field described by p without disturbing the other bits of the bytes it
// spans, by reading those bytes, replacing the field and writing them back. Only the low width
// bits of value are kept, so an out-of-range value wraps silently: 5 into a 2-bit field stores 1,
// and -1 into an 8-bit field stores 0xFF.
void write(cmcEeprom& image, const Place& p, std::int64_t value) {
    // Uses the same eight-byte cap as read(), so both see the same span. For a place of more
    // bytes, only its first eight are touched.
    const int n = p.bytes < 8 ? p.bytes : 8;
    // Starts empty so that bytes beyond n cannot leak into the packed word.
    std::uint64_t word = 0;
    // The existing contents are needed so that the bits outside the field survive the write.
    for (int i = 0; i < n; ++i)
        word = word << 8 | image.GetByte(p.address + i);
    // A width of 0, or of 64 and above, replaces the whole packed word, matching read(). The
    // narrow case avoids a shift by 64.
    const std::uint64_t mask =
        p.width == 0 || p.width >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << p.width) - 1;
    // Clears the field's bits, then ORs in the masked value at the field's position. Continuing
    // read()'s example, writing 1 at shift 4, width 2 into byte 0xB6: 0xB6 with 0x30 cleared is
    // 0x86, and 1 << 4 is 0x10, so 0x96 is stored.
    word = (word & ~(mask << p.shift)) | ((static_cast<std::uint64_t>(value) & mask) << p.shift);
    // Bytes go back from the last address down, taking the low byte at each step, which restores
    // the most-significant-first order read() uses. For example, 0x1234 over two bytes writes 0x34
    // at address + 1, then 0x12 at address.
    for (int i = n - 1; i >= 0; --i, word >>= 8)
        image.SetByte(p.address + i, static_cast<std::uint8_t>(word));
}

}  // namespace qx::setting
