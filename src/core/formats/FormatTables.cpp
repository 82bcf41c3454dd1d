/*
 * Holds the per-item parameter tables of the numeric formats: fixed-point items, timers and
 * minute/second items. Each table is a constexpr array searched in order by item id. The span
 * accessors return a whole table, and the find functions return the first entry for an item or
 * nullptr. Bounds are written in shown units or seconds and turned into stored units by the
 * formats that use them.
 */
#include "formats/FormatTables.h"

#include <algorithm>

namespace qx {
namespace {

// clang-format off
constexpr FixedPointSpec kFixedPoint[] = {
    // item                                    a  b  minimum  maximum  step   spin   unit
    {item::CL_Msk_TimingErr_TAC,               2, 2, 0.01,    2.55,    1,     true,  "s"},
    {item::CL_Msk_TimingErr_LetAck,            2, 2, 0,       2.55,    1,     true,  "s"},
    {item::CL_Msk_TimingErr_LetCall,           2, 2, 0,       2.55,    1,     true,  "s"},
    {item::CL_Msk_Cfg_Dec_BeepRepeatTimer,     0, 3, 0,       60,      1,     true,  "s"},
    {item::CL_Digi_Config_Emer_Tans,           0, 3, 0,       60,      1,     true,  "s"},
    {item::CL_Digi_Config_BeepRepeatTimer,     0, 3, 0,       60,      1,     true,  "s"},
    {item::CL_Comm_Tot_Reset,                  0, 3, 0,       15,      1,     true,  "s"},
    {item::CL_Exp_UserCtcss,                   1, 1, 60,      300,     1,     false, "Hz"},
    {item::CL_2T_RxFreq_1st,                   1, 1, 250,     3300,    1,     true,  "Hz"},
    {item::CL_2T_RxFreq_2nd,                   1, 1, 250,     3300,    1,     true,  "Hz"},
    {item::CL_2TTx_Freq_1st,                   1, 1, 250,     3300,    1,     true,  "Hz"},
    {item::CL_2TTx_Freq_2nd,                   1, 1, 250,     3300,    1,     true,  "Hz"},
    {item::CL_2T_NotoneTimer,                  2, 3, 0.02,    0.3,     2,     true,  "s"},
    {item::CL_UTone_NotoneTimer,               2, 3, 0.02,    0.3,     2,     true,  "s"},
    {item::CL_2T_BeepRepeatTimer,              0, 3, 0,       60,      1,     true,  "s"},
    {item::CL_5TRx_BeepRepeatTimer,            0, 3, 0,       60,      1,     true,  "s"},
    {item::CL_UTone_Encode,                    1, 1, 400,     3000,    1,     true,  "Hz"},
    {item::CL_UTone_Dec_Low,                   1, 1, 400,     3000,    1,     true,  "Hz"},
    {item::CL_UTone_Dec_High,                  1, 1, 400,     3000,    1,     true,  "Hz"},
    {item::CL_UTone_TonePeriod,                3, 3, 0,       0.255,   1,     true,  "s"},
    {item::CL_Maker_IfFreq,                    6, 4, -99.975, 99.975,  25000, false, "MHz"},
    {item::CL_Maker_Pll_Reference,             6, 4, 0,       99.975,  25000, false, "MHz"},
    {item::CL_Maker_VcoControl,                1, 4, 0,       799.9,   1,     true,  "MHz"},
};

// Each unit constant is a count of timer steps per second, used as TimerSpec::unitsPerSecond.
constexpr int kS = 1;      // seconds
constexpr int kDs = 10;    // tenths
constexpr int kCs = 100;   // hundredths
constexpr int kMs = 1000;  // thousandths

// The shown range is maximum / unitsPerSecond seconds. A kDs byte timer with maximum 255 reaches
// 25.5 s, and a kMs one reaches 0.255 s. The twentieths entries reach 100/20 = 5 s, 20/20 = 1 s
// and 10/20 = 0.5 s. off=true makes 0 show the off text. The two record-field entries have no
// address, and their trim of 2 drops two trailing zeros from the shown text.
constexpr TimerSpec kTimers[] = {
    // byte timers: item                       address  unit min max  off
    {item::CL_Msk_Cfg_Dec_ANI_Disp_Timer,      0x18308, kDs, 0, 255, false},
    {item::CL_Digi_Grp_Op_Hang,                0x19A1A, kDs, 0, 255, false},
    {item::CL_Digi_Trunk_SU_Busy_Wait,         0x19A32, kS,  0, 255, true},
    {item::CL_Digi_Trunk_SU_Grp_Wait,          0x19A33, kDs, 0, 255, true},
    {item::CL_Digi_Trunk_SU_RAccess_Timer,     0x19A34, kDs, 0, 255, true},
    {item::CL_Digi_Config_SS_Wait,             0x19A1D, kCs, 0, 255, false},
    {item::CL_Ltr_Op_Tim_OutOfRange,           0x1A0BD, kS,  0, 255, true},
    {item::CL_Ltr_Op_Tim_FadeTimer,            0x1A0BE, kDs, 0, 255, false},
    {item::CL_KDisp_ScrollTimer,               0x1830A, kDs, 0, 255, true},
    {item::CL_Comm_AtResetTimer_A,             0x16D1C, kS,  0, 255, true},
    {item::CL_Comm_AtResetTimer_B,             0x16D1D, kS,  0, 255, true},
    {item::CL_Comm_InactiveTimer,              0x16D1E, kS,  0, 255, false},
    {item::CL_Comm_Tot_Timer,                  0x16D18, kS,  0, 255, false},
    {item::CL_Comm_Tot_PenaltyTimer,           0x16D19, kS,  0, 255, true},
    {item::CL_Comm_LockoutPenaltyTimer,        0x16D1A, kS,  0, 255, true},
    {item::CL_Comm_Ctcss_ReverseBurst,         0x16D06, kCs, 0, 255, true},
    {item::CL_Comm_PwrSave_Timer1,             0x16D44, kDs, 0, 255, false},
    {item::CL_Comm_PwrSave_Timer2,             0x16D45, kS,  0, 255, false},
    {item::CL_Comm_ManDown_Timer,              0x16D46, kDs, 0, 255, false},
    {item::CL_Comm_ManDown_TS1,                0x182F7, kDs, 0, 255, false},
    {item::CL_Comm_ManDown_TS2,                0x182F8, kDs, 0, 255, false},
    {item::CL_Comm_ManDown_TS3,                0x182F9, kDs, 0, 255, false},
    {item::CL_Comm_LowBatt1_Periods,           0x16D5F, kS,  0, 255, true},
    {item::CL_Comm_LowBatt2_Periods,           0x16D60, kS,  0, 255, true},
    {item::CL_Exp_Emer_SwOnTimer,              0x16D15, kDs, 0, 255, false},
    {item::CL_Exp_Emer_SwOffTimer,             0x16D16, kDs, 0, 255, false},
    {item::CL_Exp_Emer_StartRepeat,            0x16D17, kS,  0, 255, false},
    {item::CL_Exp_RxExo_Delay,                 0x16D21, kDs, 0, 255, true},
    {item::CL_Exp_ExPttDelay,                  0x16D22, kDs, 0, 255, true},
    {item::CL_Dtmf_PttDelayTimer,              0x16D5B, kCs, 0, 255, false},
    {item::CL_Dtmf_DtmfTimer,                  0x16D0D, kCs, 0, 255, false},
    {item::CL_Dtmf_FirstTimer,                 0x16D0E, kCs, 0, 255, false},
    {item::CL_Dtmf_MarkTimer,                  0x16D0F, kCs, 0, 255, false},
    {item::CL_Dtmf_NotoneTimer,                0x16D5C, kCs, 0, 255, false},
    {item::CL_ScanComm_StopTimer,              0x16D11, kDs, 0, 255, false},
    {item::CL_ScanComm_StopTimerB,             0x16D47, kDs, 0, 255, false},
    {item::CL_ScanComm_ResumeTimer,            0x16D12, kDs, 0, 255, false},
    {item::CL_ScanComm_TalkBackTimer,          0x16D48, kDs, 0, 255, false},
    {item::CL_ScanComm_ScanTimer_Fast,         0x16D04, kMs, 0, 255, false},
    {item::CL_ScanComm_ScanTimer_Slow,         0x16D05, kCs, 0, 255, false},
    {item::CL_ScanComm_VoteTimer_LeadIn,       0x16E7C, kCs, 0, 255, false},
    {item::CL_ScanComm_VoteTimer_Dwell,        0x16E7D, kMs, 0, 255, false},
    {item::CL_2T_GroupTimer,                   0x16D10, kDs, 0, 255, false},
    // The 2-tone and 5-tone timers of one byte edit the same setting.
    {item::CL_2T_ExoTimer,                     0x16D20, kS,  0, 255, false},
    {item::CL_5TRx_ExoTimer,                   0x16D20, kS,  0, 255, false},
    {item::CL_2T_AutoTxTimer,                  0x16D1F, kS,  0, 255, false},
    {item::CL_5TRx_AutoTxTimer,                0x16D1F, kS,  0, 255, false},
    {item::CL_5TRx_LinkATimer,                 0x16D0A, kCs, 0, 255, false},
    {item::CL_5TRx_IdDecodeTimer,              0x16D13, kDs, 0, 255, false},
    {item::CL_5TTx_LongToneTimer,              0x16D0B, kCs, 0, 255, false},
    {item::CL_5TTx_LinkRTimer,                 0x16D07, kCs, 0, 255, false},
    {item::CL_5TTx_Link1Timer,                 0x16D08, kCs, 0, 255, false},
    {item::CL_5TTx_Link2Timer,                 0x16D09, kCs, 0, 255, false},
    {item::CL_5TTx_LeadOutDelayTimer,          0x16D0C, kCs, 0, 255, false},
    {item::CL_5TTx_AbcDecTimer,                0x16D14, kDs, 0, 255, false},
    {item::CL_Maker_SqlDelay_ResetTimer,       0x0001A, kMs, 0, 255, false},
    {item::CL_Maker_Sql_SigDetTimer,           0x00018, kMs, 0, 255, false},
    {item::CL_Maker_Sql_NoiseDetTimer,         0x00019, kMs, 0, 255, false},
    {item::CL_Maker_PwrOffTimer,               0x00025, kCs, 0, 255, false},
    {item::CL_Maker_ON_Timer1,                 0x00026, kCs, 0, 255, false},
    {item::CL_Maker_ON_Timer2,                 0x00027, kCs, 0, 255, false},
    {item::CL_Maker_Pll_TxFastTimer,           0x0001B, kMs, 0, 255, false},
    {item::CL_Maker_Pll_RxFastTimer,           0x0001C, kMs, 0, 255, false},
    {item::CL_Maker_Pll_TxFastTimer2,          0x0002A, kMs, 0, 255, false},
    {item::CL_Maker_Pll_RxFastTimer2,          0x0002B, kMs, 0, 255, false},
    {item::CL_Maker_MuteTimer_Tx,              0x0001D, kMs, 0, 255, false},
    {item::CL_Maker_MuteTimer_Rx,              0x0001E, kMs, 0, 255, false},
    {item::CL_Maker_DaSw_DelayTimer,           0x0002C, kCs, 0, 255, false},
    // twentieths of a second, narrower bounds
    {item::CL_Digi_Config_FSSP_Wait,           0x19A2D, 20,  0, 100, false},
    {item::CL_Digi_Config_T_LONG_Wait,         0x19A2F, 20,  0, 100, false},
    {item::CL_Digi_Config_T_ACK_Wait,          0x19A2E, 20,  0, 20,  false},
    {item::CL_Digi_Config_T_SHORT_Wait,        0x19A30, 20,  0, 10,  false},
    // fields of the 2-tone records, shown with one decimal
    {item::CL_2T_1st_Period,                   kNoAddress, kDs, 0, 255, false, 2},
    {item::CL_2T_2nd_Period,                   kNoAddress, kDs, 0, 255, false, 2},
};

// Bounds are in seconds, and values are counted in units of unitSeconds. With unit 30, 3570 s is
// 119 units and 7200 s is 240 units, and the interval timer cannot go below one unit.
constexpr MinSecSpec kMinSec[] = {
    {item::CL_Msk_Cfg_Gps_TimeMarker,          0,  3570, 30},
    {item::CL_Msk_Cfg_Gps_IntervalTimer,       30, 3570, 30},
    {item::CL_Exp_IgnitionTimer,               0,  7200, 30},
};
// clang-format on

template <typename Spec, std::size_t N>
const Spec* find(const Spec (&table)[N], item::Id item) {
    // A linear scan in table order, so a second entry for the same item would never be found.
    const auto it = std::find_if(std::begin(table), std::end(table),
                                 [&](const Spec& s) { return s.item == item; });
    return it == std::end(table) ? nullptr : it;
}

}  // namespace

// In the fixed-point table, column a is stored and b is shown. TAC's bounds 0.01 and 2.55 at
// stored 2 become 1 and 255 stored units. The no-tone timers store 2 decimals but show 3, so
// stored 2 shows as "0.020" and their step of 2 moves by 0.02. The IF frequency stores 6 decimals,
// so a step of 25000 is 0.025 MHz.
std::span<const FixedPointSpec> fixedPointItems() {
    return kFixedPoint;
}
std::span<const TimerSpec> timerItems() {
    return kTimers;
}
std::span<const MinSecSpec> minSecItems() {
    return kMinSec;
}

// nullptr tells the caller the item is not a fixed-point item.
const FixedPointSpec* findFixedPoint(item::Id item) {
    return find(kFixedPoint, item);
}
const TimerSpec* findTimer(item::Id item) {
    return find(kTimers, item);
}
const MinSecSpec* findMinSec(item::Id item) {
    return find(kMinSec, item);
}

}  // namespace qx
