#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "image/Kinds.h"

// Where every field of every record kind lives in the working area. The bit
// layout is kept here and nowhere else: field access walks these tables.
namespace qx {

enum class FieldType : std::uint8_t { Int, Text, Tone };

// Every field of every record kind, once. Names follow the item that shows the
// field ("CL_" dropped, "N" put before a leading digit; twins such as _Zeph
// items share the first name); fields without an item are named by what they
// hold, else by place.
//
// Fields named by place: no sheet shows them and the radio's documentation
// gives them no more than a shape, so they are decoded and stored back only so
// that every record goes out as it came in. What is known:
//   K6_Byte48              kind 6, block-11 byte 48: the byte after the
//                          48-byte character pattern (CEdit)
//   K11_Byte12Bit0         kind 11 (5-tone transmit), block-19 byte 12 bit 0: a flag
//   K11_Byte12Bits1_7      the same byte, bits 1-7: a value
//   K11_Byte13Bit7/6/4     block-19 byte 13: three flags (bit 4 read inverted)
//   K15_Bytes1_7           kind 15 (bank), block-42 bytes 1-7: one 7-byte value
//   K17_Byte12Bit0         kind 17 (MSK call list), block-28 byte 12 bit 0: a flag
//   K17_Byte12Bits1_7      the same byte, bits 1-7: a value
//   K17_Byte13Bit4         block-28 byte 13 bit 4: a flag (read inverted)
//   K18_Byte12Bits0_3      kind 18, block-31 byte 12 bits 0-3: a value
//   K18_Byte12Bit6/7       the same byte: two flags
//   K18_Blk30Byte12Bit0/1  block-30 byte 12: two flags
//   K19_Blk33Byte1Bit1     kind 19, block-33 byte 1 bit 1: a flag
//   K23_Byte12Bits0_3      kind 23, block-49 byte 12 low nibble: a value
//   K23_Blk48Byte12Bit1    block-48 byte 12 bit 1: a flag
// clang-format off
#define QX_FIELDS(X) \
    /* channels, kinds 1-5 */ \
    X(Mch_Mark0, Int) X(Mch_Mark1, Int) X(Mch_Mark2, Int) \
    X(Mch_BankFlagA, Int) X(Mch_BankFlagB, Int) \
    X(Mch_FreqR, Int) X(Mch_FreqT, Int) X(Mch_Inh, Int) X(Mch_TxInh, Int) \
    X(Mch_CTone_R, Tone) X(Mch_CTone_T, Tone) \
    X(Mch_Dig_Sig, Int) X(Mch_Nar, Int) X(Mch_RxNac, Int) X(Mch_TxNac, Int) \
    X(Mch_RfPo, Int) X(Mch_Tot, Int) X(Mch_PwrSave, Int) X(Mch_Lockout_Dig, Int) X(Mch_Moni, Int) \
    X(Mch_CH_Mute, Int) X(Mch_Scan_Inc, Int) X(Mch_Sql_Tight, Int) X(Mch_Log_Pmr, Int) \
    X(Mch_AutoReset, Int) X(Mch_PTT, Int) X(Mch_Call, Int) X(Mch_Sel, Int) \
    X(Mch_AutoChScan, Int) X(Mch_Msk_SendStatus, Int) X(Mch_Msk_Rpt, Int) X(Mch_Msk_Sig, Int) \
    X(Mch_Compander, Int) X(Mch_Scrm_On, Int) X(Mch_B5, Int) \
    X(Mch_Form_Zeph, Int) X(Mch_Pos, Int) X(Mch_Rpt_C_Zeph, Int) X(Mch_B7Bit7, Int) \
    X(Mch_2Tone, Int) X(Mch_Stn_C, Int) X(Mch_B8Bit7, Int) X(Mch_Id_C, Int) X(Mch_B9Bit7, Int) \
    X(Mch_RxCNo, Int) X(Mch_Unit_Hex, Int) X(Mch_TG_List, Int) X(Mch_SQL_Type, Int) \
    X(Mch_Fast_Mute, Int) X(Mch_B17Bit3, Int) X(Mch_DtmfDec, Int) X(Mch_Scrm_Type, Int) \
    X(Mch_RxCNoDtmf, Int) \
    X(Grp_RxId, Int) X(Grp_TxId, Int) X(Grp_HomeRptCh, Int) X(Grp_TxInh, Int) \
    X(Grp_PhonePriv, Int) X(Grp_BlockIdEnable, Int) X(Grp_BlockIdStart, Int) X(Grp_BlockIdEnd, Int) \
    X(Mch_Text, Text) X(Mch_Scan_Zeph, Int) \
    /* kind 6 */ \
    X(K6_Text, Text) X(CEdit, Text) X(K6_Byte48, Int) \
    /* kind 7 */ \
    X(K7_Text, Text) X(Dtmf_ChNo, Text) X(Dtmf_ChNo_Count, Int) \
    /* kind 8 */ \
    X(K8_Text, Text) X(ScanList_ScanMode, Int) X(ScanList_DispText, Int) X(ScanList_PwrSave, Int) \
    /* kind 9 */ \
    X(CTone_TX, Tone) X(CTone_RX, Tone) X(CTone_Sel, Int) \
    /* kinds 10 and 11 */ \
    X(N5TRx_RxCode, Int) X(N5TRx_RxCode_Marks, Int) X(K10_Text, Text) X(N5TRx_Abc, Int) \
    X(N5TRx_Beep, Int) X(N5TRx_Sfunc, Int) X(N5TRx_Scan, Int) X(N5TRx_Aud, Int) \
    X(N5TRx_Bell, Int) X(N5TRx_Stun, Int) X(N5TRx_AutoTx, Int) X(N5TRx_IdDec, Int) \
    X(N5TRx_Exo, Int) X(N5TRx_EmerCancel, Int) X(RepeatDigit, Int) \
    X(N5TTx_TxCode, Int) X(K11_Text, Text) X(K11_Byte12Bit0, Int) X(K11_Byte12Bits1_7, Int) \
    X(K11_Byte13Bit7, Int) X(K11_Byte13Bit6, Int) X(K11_Byte13Bit4, Int) \
    /* kind 12 */ \
    X(UTone_Encode, Int) X(UTone_Dec_Low, Int) X(UTone_Dec_High, Int) \
    /* kind 13 */ \
    X(N2T_GroupCall, Int) X(K13_Text, Text) X(N2T_ANS, Int) X(N2T_Beep, Int) X(N2T_Sfunc, Int) \
    X(N2T_Scan, Int) X(N2T_Bell, Int) X(N2T_Stun, Int) X(N2T_AutoTx, Int) X(N2T_EXO, Int) \
    X(N2T_RxFreq_1st, Int) X(N2T_RxFreq_2nd, Int) \
    X(K13_DecLow1, Int) X(K13_DecHigh1, Int) X(K13_DecLow2, Int) X(K13_DecHigh2, Int) \
    X(N2T_1st_Period, Int) X(N2T_2nd_Period, Int) X(K13_TxText, Text) X(K13_TxSet, Int) \
    /* kind 15 */ \
    X(K15_Text, Text) X(Mch_AreaBit, Int) X(K15_Bytes1_7, Text) X(Mch_LTR, Int) \
    /* kind 16 */ \
    X(Msk_IdGroup_Adr, Int) X(K16_Text, Text) X(Msk_IdGroup_Alert, Int) X(Msk_IdGroup_SFunc, Int) \
    X(Msk_IdGroup_Bell, Int) X(K16_TextSet, Int) \
    /* kind 17 */ \
    X(Msk_CallList_Adr, Int) X(Msk_CallList_Text, Text) X(K17_Byte12Bit0, Int) \
    X(K17_Byte12Bits1_7, Int) X(K17_Byte13Bit4, Int) X(K17_TextSet, Int) \
    /* kind 18 */ \
    X(K18_Text, Text) X(K18_Byte12Bits0_3, Int) X(K18_Byte12Bit6, Int) X(K18_Byte12Bit7, Int) \
    X(K18_Blk30Byte12Bit0, Int) X(K18_Blk30Byte12Bit1, Int) \
    /* kind 19 */ \
    X(K19_Text, Text) X(K19_Blk33Byte1Bit1, Int) \
    /* kinds 20-22 */ \
    X(Digi_Ind_Id_Hex, Int) X(Digi_Ind_Id_Name, Text) \
    X(Digi_Grp_Id_Hex, Int) X(Digi_Grp_Id_Name, Text) \
    X(Digi_NacCh_RxNac, Int) X(Digi_NacCh_TxNac, Int) X(Digi_NacCh_Sel, Int) \
    /* kind 23 */ \
    X(K23_Text, Text) X(K23_Byte12Bits0_3, Int) X(K23_Blk48Byte12Bit1, Int) \
    /* kind 24 */ \
    X(Rpt_FreqR, Int) X(Rpt_FreqT, Int) X(Rpt_RxDat, Int) X(Rpt_TxDat, Int) X(Rpt_Nar, Int) \
    X(Rpt_RfPo, Int) X(Rpt_Phone, Int) X(Rpt_Atr, Int) \
    /* kind 25 */ \
    X(Dtmf_Decode_Code, Text) X(K25_Text, Text) X(Dtmf_Decode_Code_Count, Int) X(Dtmf_Decode_Abc, Int) \
    X(Dtmf_Decode_Beep, Int) X(Dtmf_Decode_Sfunc, Int) X(Dtmf_Decode_Scan, Int) \
    X(Dtmf_Decode_Aud, Int) X(Dtmf_Decode_Bell, Int) X(Dtmf_Decode_Stun, Int) \
    X(Dtmf_Decode_AutoTx, Int) X(Dtmf_Decode_IdDec, Int) X(Dtmf_Decode_Exo, Int) \
    X(Dtmf_Decode_EmerCancel, Int)
// clang-format on

enum class FieldId : std::uint16_t {
#define QX_FIELD_ENUM(name, type) name,
    QX_FIELDS(QX_FIELD_ENUM)
#undef QX_FIELD_ENUM
};

namespace fields {

inline constexpr FieldType kFieldTypes[] = {
#define QX_FIELD_TYPE(name, type) FieldType::type,
    QX_FIELDS(QX_FIELD_TYPE)
#undef QX_FIELD_TYPE
};
inline constexpr int kFieldCount = static_cast<int>(std::size(kFieldTypes));

constexpr FieldType typeOf(FieldId id) {
    return kFieldTypes[static_cast<int>(id)];
}

constexpr int countOfType(FieldType type) {
    int n = 0;
    for (FieldType t : kFieldTypes)
        n += t == type ? 1 : 0;
    return n;
}

// Position of a field among the fields of its type: where a decoded record
// keeps its value.
inline constexpr auto kFieldSlots = [] {
    std::array<std::uint16_t, kFieldCount> positions{};
    int next[3] = {0, 0, 0};
    for (int i = 0; i < kFieldCount; ++i)
        positions[static_cast<size_t>(i)] = static_cast<std::uint16_t>(next[int(kFieldTypes[i])]++);
    return positions;
}();

constexpr int slotOf(FieldId id) {
    return kFieldSlots[static_cast<size_t>(id)];
}

const char* nameOf(FieldId id);

// How a field's bits become its value.
enum class Enc : std::uint8_t {
    Bits,         // unsigned, put together from one or more bit pieces
    Frequency,    // 32-bit Hz; the top bit belongs to a flag of its own
    Text,         // space-padded text; aux is its "blank" bit when present
    Bytes,        // raw bytes
    Digits,       // 4-bit digits, two per byte
    Bcd4,         // four BCD digits in 2 bytes
    Tone,         // 2-byte tone setting
    NonZero,      // byte read as "not 0"; rewritten as 0/1 only when that changes
    Constant,     // read as a fixed value, never stored
    Mark,         // 16-bit place holding the slot number of the marked channel
    MarkEnabled,  // a Mark that counts only while its enable bit (aux) is set
    GroupMark,    // byte of the repeater group's record holding the marked position
    SetNibble,    // byte: high nibble the record number, low nibble it or 0xF when unset
};

// How a record part is found from the loaded index.
enum class Shape : std::uint8_t {
    Record,       // base + stride * (index + offset), within `count` records
    Bitmap,       // bit (index + offset) of a bitmap of `count` bits
    BankBitmap,   // bit of the channel slot's bank; absent when the slot is in no bank
    GroupRecord,  // record of the repeater's group; absent when it is in no group
    Image,        // no record: pieces give absolute image addresses
};

struct PartDef {
    Shape shape = Shape::Record;
    std::int32_t base = 0;
    std::int32_t stride = 0;
    std::int32_t count = 0;
    std::int8_t offset = 0;
    bool optional = false;  // out of range leaves the part's fields alone instead of refusing
};

// Marks a bit piece on a bitmap part: the bit follows from the index.
inline constexpr std::uint8_t kIndexedBit = 0xFF;

// `bytes` bytes at `byte` of the part (big-endian word for Bits); for Bits the
// field's value bits valueShift.. take `width` bits from bit `shift` of that word.
struct Piece {
    std::uint8_t part = 0;
    std::int32_t byte = 0;
    std::uint8_t bytes = 1;
    std::uint8_t shift = 0;
    std::uint8_t width = 8;
    std::uint8_t valueShift = 0;
};

inline constexpr int kMaxPieces = 11;

struct FieldDef {
    FieldId id{};
    Enc enc = Enc::Bits;
    std::uint8_t pieceCount = 0;
    std::array<Piece, kMaxPieces> pieces{};
    bool hasAux = false;
    Piece aux{};
    std::int32_t constant = 0;
};

// Which derived status a kind computes after decoding.
enum class StatusRule : std::uint8_t { Always, Channel, Repeater };

struct KindLayout {
    int first = 0;  // index range the sheets offer
    int last = 0;
    int attribute = 0;
    StatusRule status = StatusRule::Always;
    std::span<const PartDef> parts;
    std::span<const FieldDef> fields;
};

inline constexpr int kMaxParts = 17;

// nullptr for None.
const KindLayout* layoutOf(RecordKind kind);

// The fields of a kind in store order; empty for None.
std::span<const FieldDef> fieldsOf(RecordKind kind);

// The definition of `id` in `kind`, nullptr when the kind has no such field.
const FieldDef* findField(RecordKind kind, FieldId id);

}  // namespace fields
}  // namespace qx
