/*
 * Describes, in constexpr tables, where each record kind's fields lie in the memory image and how
 * they are encoded, then checks those tables at compile time. A kind's layout has parts and
 * fields. Parts are record arrays with a base, stride and count, bitmaps indexed by record number,
 * bank bitmaps, group records, or the whole image. Each field names an encoding and up to several
 * pieces, and each piece refers to one part by its position in the kind's part list. The five
 * channel kinds share a head and a tail and take one of two middle lists. kKinds is indexed by
 * kind number, and nameOf, layoutOf, fieldsOf and findField look things up in it.
 */
#include "image/FieldLayout.h"

#include <algorithm>
#include <initializer_list>

#include "image/Banks.h"
#include "image/BlockTable.h"
#include "image/FixedPlaces.h"

namespace qx::fields {

namespace {

// Working-area places of the records (first record of each block).
constexpr std::int32_t kChannelA = blockWork(2);   // block 2, 30 bytes per slot
// Mark 0 is the 16-bit slot here and mark 1 the one two bytes after it, as kChannelHead uses them.
constexpr std::int32_t kMarks01 = place::kMark0;   // block 7: marks 0 and 1
// Scan bitmap k starts at kScanMaps + 64 * k; each 64-byte map holds 512 bits.
constexpr std::int32_t kScanMaps = blockWork(15);  // block 15: 11 bitmaps of 64 bytes
constexpr std::int32_t kBlock18 = blockWork(18);   // 5-tone transmit codes / 2-tone frequencies
constexpr std::int32_t kBlock27 = blockWork(27);   // MSK call list addresses
constexpr std::int32_t kChannelB = blockWork(3);   // block 3, 22 bytes per slot
constexpr std::int32_t kMark2 = place::kMark2;     // 16-bit slot of mark 2
// An absolute address read through an image part, so every index of kinds 10 and 11 reads and
// writes this one byte.
constexpr std::int32_t kRepeatDigit = 0x16CF9;     // 5-tone repeat digit
constexpr std::int32_t kMark2Enable = place::kMark2Enable;  // bit 5
// Forty bits take 5 bytes, so this map ends exactly where kNacFlags begins.
constexpr std::int32_t kToneFlags = 0x16D4E;                // 40-bit bitmap of kind 9
constexpr std::int32_t kNacFlags = 0x16D53;                 // 40-bit bitmap of kind 22
constexpr std::int32_t kBlock10 = blockWork(10);
constexpr std::int32_t kBlock11 = blockWork(11);
constexpr std::int32_t kUserToneEncode = blockWork(12);  // block 12
constexpr std::int32_t kUserToneDecode = 0x17354;
constexpr std::int32_t kTwoToneLimits = blockWork(12);
constexpr std::int32_t kTwoTonePeriods = 0x1739A;  // 0x17398 + 2 * index, index from 1
constexpr std::int32_t kBlock13 = blockWork(13);
constexpr std::int32_t kBlock14 = blockWork(14);
constexpr std::int32_t kBlock16 = blockWork(16);
constexpr std::int32_t kBlock17 = blockWork(17);
constexpr std::int32_t kBlock19 = blockWork(19);
constexpr std::int32_t kBlock20 = blockWork(20);
constexpr std::int32_t kBlock29 = blockWork(29);
constexpr std::int32_t kBlock28 = blockWork(28);
constexpr std::int32_t kBlock30 = blockWork(30);
constexpr std::int32_t kBlock31 = blockWork(31);
constexpr std::int32_t kBlock33 = blockWork(33);
constexpr std::int32_t kBlock34 = blockWork(34);
constexpr std::int32_t kBlock35 = blockWork(35);
constexpr std::int32_t kBlock36 = blockWork(36);
constexpr std::int32_t kBlock48 = blockWork(48);
constexpr std::int32_t kBlock49 = blockWork(49);
constexpr std::int32_t kBlock42 = blockWork(42);   // repeater group records
constexpr std::int32_t kBlock43 = blockWork(43);   // repeaters
constexpr std::int32_t kChannelC = blockWork(45);  // block 45, 6 bytes per slot
constexpr std::int32_t kBlock46 = blockWork(46);
constexpr std::int32_t kBlock32 = blockWork(32);

// kScanLists matches the 11 maps of kScanMaps and the 11 records of kind 8.
constexpr int kChannels = kChannelSlots;
constexpr int kRepeaters = kRepeaterSlots;
constexpr int kScanLists = 11;

// ---- parts ----

constexpr PartDef record(std::int32_t base, std::int32_t stride, std::int32_t count,
                         std::int8_t offset = 0, bool optional = false) {
    // The offset and optional flag are what kParts13 passes as -1 and true, so that its index 0
    // keeps only its block-20 record.
    return PartDef{Shape::Record, base, stride, count, offset, optional};
}
constexpr PartDef bitmap(std::int32_t base, std::int32_t bits) {
    // Stride is 0 and count is the number of bits; pieceFits requires the map to fit in (count +
    // 7) / 8 bytes and pieces on it to have byte 0.
    return PartDef{Shape::Bitmap, base, 0, bits, 0, false};
}
constexpr PartDef bankBitmap(std::int32_t base) {
    // A fixed 128-bit map, marked optional.
    return PartDef{Shape::BankBitmap, base, 0, 128, 0, true};
}
constexpr PartDef groupRecord(std::int32_t base, std::int32_t stride) {
    // A fixed count of 128 records, marked optional.
    return PartDef{Shape::GroupRecord, base, stride, 128, 0, true};
}
constexpr PartDef image() {
    // Base 0, so a piece's byte on this part is an absolute image address; pieceFits keeps it
    // inside the working area.
    return PartDef{Shape::Image, 0, 0, 0, 0, false};
}

// ---- fields ----

constexpr Piece bitsAt(int part, std::int32_t byte, int lowBit, int width, int valueShift = 0) {
    // A one-byte piece: lowBit is the shift inside that byte and valueShift is where those bits
    // land in the field's value, which lets split fields gather scattered bits.
    return Piece{std::uint8_t(part),      byte, 1, std::uint8_t(lowBit), std::uint8_t(width),
                 std::uint8_t(valueShift)};
}
constexpr Piece span(int part, std::int32_t byte, int bytes) {
    // Spans of up to 4 bytes get a width of 8 bits per byte; longer spans such as text get width
    // 0.
    return Piece{std::uint8_t(part),
                 byte,
                 std::uint8_t(bytes),
                 0,
                 std::uint8_t(bytes <= 4 ? 8 * bytes : 0),
                 0};
}
constexpr Piece indexedBit(int part, int valueShift = 0) {
    // Byte 0 with shift kIndexedBit marks a bit chosen by record number in a bitmap part;
    // pieceFits allows this marker only on bitmap parts and requires it there.
    return Piece{std::uint8_t(part), 0, 1, kIndexedBit, 1, std::uint8_t(valueShift)};
}

constexpr FieldDef make(FieldId id, Enc enc, std::initializer_list<Piece> pieces) {
    // Pieces are kept in the given order, and pieceCount ends equal to their number.
    FieldDef f;
    f.id = id;
    f.enc = enc;
    for (const Piece& p : pieces)
        f.pieces[f.pieceCount++] = p;
    return f;
}
constexpr FieldDef split(FieldId id, std::initializer_list<Piece> pieces) {
    // Example: Mch_Moni joins B byte 0 bit 6 as value bit 0, byte 1 bit 3 as bit 1, and byte 2
    // bits 4-5 as bits 2-3, so its value runs 0 to 15.
    return make(id, Enc::Bits, pieces);
}
constexpr FieldDef bits(FieldId id, int part, std::int32_t byte, int lowBit, int width) {
    return make(id, Enc::Bits, {bitsAt(part, byte, lowBit, width)});
}
constexpr FieldDef flag(FieldId id, int part, std::int32_t byte, int bit) {
    return bits(id, part, byte, bit, 1);
}
// Unsigned big-endian number of 1, 2 or 4 bytes.
constexpr FieldDef word(FieldId id, int part, std::int32_t byte, int bytes) {
    return make(id, Enc::Bits, {span(part, byte, bytes)});
}
constexpr FieldDef bitmapFlag(FieldId id, int part) {
    return make(id, Enc::Bits, {indexedBit(part)});
}
constexpr FieldDef freq(FieldId id, int part, std::int32_t byte) {
    // The frequency codec keeps bit 31, which is bit 7 of the first byte. For channels that is
    // where Mch_Inh and Mch_TxInh lie, at A bytes 0 and 4.
    return make(id, Enc::Frequency, {span(part, byte, 4)});
}
constexpr FieldDef text(FieldId id, int part, std::int32_t byte, int n) {
    return make(id, Enc::Text, {span(part, byte, n)});
}
constexpr FieldDef textBlank(FieldId id, int part, std::int32_t byte, int n, int blankPart,
                             std::int32_t blankByte, int blankBit) {
    FieldDef f = text(id, part, byte, n);
    f.hasAux = true;
    f.aux = bitsAt(blankPart, blankByte, blankBit, 1);
    return f;
}
constexpr FieldDef rawBytes(FieldId id, int part, std::int32_t byte, int n) {
    return make(id, Enc::Bytes, {span(part, byte, n)});
}
constexpr FieldDef digits(FieldId id, int part, std::int32_t byte, int count) {
    // count is in digits, two per byte, so 24 digits take 12 bytes.
    return make(id, Enc::Digits, {span(part, byte, count / 2)});
}
constexpr FieldDef bcd4(FieldId id, int part, std::int32_t byte) {
    return make(id, Enc::Bcd4, {span(part, byte, 2)});
}
constexpr FieldDef tone(FieldId id, int part, std::int32_t byte) {
    return make(id, Enc::Tone, {span(part, byte, 2)});
}
constexpr FieldDef nonZero(FieldId id, int part, std::int32_t byte) {
    return make(id, Enc::NonZero, {span(part, byte, 1)});
}
constexpr FieldDef constant(FieldId id, std::int32_t value) {
    // The only encoding without pieces; tablesAreSound requires Enc::Constant exactly when
    // pieceCount is 0.
    FieldDef f = make(id, Enc::Constant, {});
    f.constant = value;
    return f;
}
constexpr FieldDef mark(FieldId id, int imagePart, std::int32_t address) {
    // imagePart must be an image part, because address is absolute.
    return make(id, Enc::Mark, {span(imagePart, address, 2)});
}
constexpr FieldDef markEnabled(FieldId id, int imagePart, std::int32_t address,
                               std::int32_t enableAddress, int enableBit) {
    // Adds the enable bit as aux; for Mch_Mark2 this is bit 5 at kMark2Enable.
    FieldDef f = make(id, Enc::MarkEnabled, {span(imagePart, address, 2)});
    f.hasAux = true;
    f.aux = bitsAt(imagePart, enableAddress, enableBit, 1);
    return f;
}
constexpr FieldDef groupMark(FieldId id, int part, std::int32_t byte) {
    return make(id, Enc::GroupMark, {span(part, byte, 1)});
}
constexpr FieldDef setNibble(FieldId id, int part, std::int32_t byte) {
    return make(id, Enc::SetNibble, {span(part, byte, 1)});
}

template <size_t... N>
constexpr auto concat(const std::array<FieldDef, N>&... lists) {
    std::array<FieldDef, (N + ...)> out{};
    size_t at = 0;
    ((std::copy(lists.begin(), lists.end(), out.begin() + static_cast<std::ptrdiff_t>(at)),
      at += N),
     ...);
    return out;
}

using F = FieldId;

// ---- channels, kinds 1-5 ----

enum ChannelPart : int { A, B, C, BankA, BankB, Img, Scan0 };

constexpr auto kChannelParts = [] {
    // Part positions follow the ChannelPart enum, and the scan maps fill positions Scan0 to Scan0
    // + 10.
    std::array<PartDef, Scan0 + kScanLists> p{};
    p[A] = record(kChannelA, 30, kChannels);
    p[B] = record(kChannelB, 22, kChannels);
    p[C] = record(kChannelC, 6, kChannels);
    p[BankA] = bankBitmap(place::kBankFlagsA);
    p[BankB] = bankBitmap(place::kBankFlagsB);
    p[Img] = image();
    for (int k = 0; k < kScanLists; ++k)
        p[Scan0 + k] = bitmap(kScanMaps + 64 * k, kChannels);
    return p;
}();

// Bit k of the value is the slot's bit in scan bitmap k.
constexpr FieldDef scanMembership() {
    // One piece per scan list; value bit k is the slot's bit in map k. A channel in lists 0 and 3
    // reads 9.
    FieldDef f = make(F::Mch_Scan_Zeph, Enc::Bits, {});
    for (int k = 0; k < kScanLists; ++k)
        f.pieces[f.pieceCount++] = indexedBit(Scan0 + k, k);
    return f;
}

// Store order: marks, bank flags, frequencies, inhibit flags, the other fields
// of A, B and C, the name, the scan bits.
constexpr auto kChannelHead = std::to_array<FieldDef>({
    mark(F::Mch_Mark0, Img, kMarks01),
    mark(F::Mch_Mark1, Img, kMarks01 + 2),
    markEnabled(F::Mch_Mark2, Img, kMark2, kMark2Enable, 5),
    bitmapFlag(F::Mch_BankFlagA, BankA),
    bitmapFlag(F::Mch_BankFlagB, BankB),
    freq(F::Mch_FreqR, A, 0),
    freq(F::Mch_FreqT, A, 4),
    flag(F::Mch_Inh, A, 0, 7),
    flag(F::Mch_TxInh, A, 4, 7),
    tone(F::Mch_CTone_R, A, 8),
    tone(F::Mch_CTone_T, A, 10),
    bits(F::Mch_Dig_Sig, A, 12, 0, 2),
    flag(F::Mch_Nar, A, 12, 6),
    word(F::Mch_RxNac, A, 26, 2),
    word(F::Mch_TxNac, A, 28, 2),
    bits(F::Mch_RfPo, B, 0, 0, 2),
    flag(F::Mch_Tot, B, 0, 4),
    flag(F::Mch_PwrSave, B, 0, 7),
    split(F::Mch_Lockout_Dig, {bitsAt(B, 0, 2, 2, 0), bitsAt(B, 17, 0, 3, 2)}),
    split(F::Mch_Moni, {bitsAt(B, 0, 6, 1, 0), bitsAt(B, 1, 3, 1, 1), bitsAt(B, 2, 4, 2, 2)}),
    flag(F::Mch_CH_Mute, B, 1, 0),
    flag(F::Mch_Scan_Inc, B, 1, 1),
    flag(F::Mch_Sql_Tight, B, 1, 2),
    bits(F::Mch_Log_Pmr, B, 1, 4, 4),
    flag(F::Mch_PTT, B, 2, 2),
    flag(F::Mch_Call, B, 2, 3),
    bits(F::Mch_Sel, B, 2, 6, 2),
    flag(F::Mch_AutoChScan, B, 3, 0),
    flag(F::Mch_Msk_SendStatus, B, 3, 1),
    flag(F::Mch_Msk_Rpt, B, 3, 2),
    flag(F::Mch_Msk_Sig, B, 3, 3),
    flag(F::Mch_Compander, B, 3, 4),
    bits(F::Mch_Scrm_On, B, 3, 5, 2),
    word(F::Mch_B5, B, 5, 1),
    word(F::Mch_Unit_Hex, B, 12, 4),
    word(F::Mch_TG_List, B, 16, 1),
    bits(F::Mch_SQL_Type, B, 17, 4, 2),
    flag(F::Mch_Fast_Mute, B, 17, 7),
    flag(F::Mch_B17Bit3, B, 17, 3),
});

// Lmr, LmrLtr, LmrP25 (kinds 1-3).
constexpr auto kChannelLow = std::to_array<FieldDef>({
    flag(F::Mch_AutoReset, B, 2, 1),
    bits(F::Mch_2Tone, B, 8, 0, 7),
    constant(F::Mch_Stn_C, 1),
    make(F::Mch_RxCNo, Enc::Bits, {Piece{B, 10, 2, 6, 10, 0}}),
    flag(F::Mch_DtmfDec, B, 18, 5),
    bits(F::Mch_Scrm_Type, B, 18, 6, 2),
    word(F::Mch_RxCNoDtmf, B, 20, 1),
});

// Pmr, ZephPmr (kinds 4-5).
constexpr auto kChannelHigh = std::to_array<FieldDef>({
    split(F::Mch_AutoReset, {bitsAt(B, 2, 1, 1, 0), bitsAt(B, 2, 0, 1, 1)}),
    bits(F::Mch_Form_Zeph, B, 6, 0, 4),
    bits(F::Mch_Pos, B, 6, 6, 2),
    bits(F::Mch_Rpt_C_Zeph, B, 7, 0, 7),
    flag(F::Mch_B7Bit7, B, 7, 7),
    bits(F::Mch_Stn_C, B, 8, 0, 7),
    flag(F::Mch_B8Bit7, B, 8, 7),
    bits(F::Mch_Id_C, B, 9, 0, 7),
    flag(F::Mch_B9Bit7, B, 9, 7),
    word(F::Mch_RxCNo, B, 10, 1),
});

// A byte 12 also holds Mch_Dig_Sig bits 0-1 and Mch_Nar bit 6, so the blank bit of Mch_Text at bit
// 5 shares its byte with them.
constexpr auto kChannelTail = std::to_array<FieldDef>({
    word(F::Grp_RxId, C, 0, 1),
    word(F::Grp_TxId, C, 1, 1),
    word(F::Grp_HomeRptCh, C, 2, 1),
    flag(F::Grp_TxInh, C, 3, 7),
    flag(F::Grp_PhonePriv, C, 3, 6),
    flag(F::Grp_BlockIdEnable, C, 3, 5),
    word(F::Grp_BlockIdStart, C, 4, 1),
    word(F::Grp_BlockIdEnd, C, 5, 1),
    textBlank(F::Mch_Text, A, 14, 12, A, 12, 5),
    scanMembership(),
});

// The two lists give some ids different layouts. In kinds 1-3 Mch_Stn_C is the constant 1, and
// Mch_RxCNo is the top 10 bits of the 16-bit word at B bytes 10-11 (shift 6, width 10). In kinds
// 4-5 Mch_Stn_C is 7 bits of byte 8, and Mch_RxCNo is byte 10 alone.
constexpr auto kChannelLowFields = concat(kChannelHead, kChannelLow, kChannelTail);
constexpr auto kChannelHighFields = concat(kChannelHead, kChannelHigh, kChannelTail);

// ---- kinds 6-25 ----

constexpr auto kParts6 = std::to_array({record(kBlock10, 24, 16), record(kBlock11, 49, 16)});
// The 49-byte block-11 record is 48 raw bytes followed by one byte at 48.
constexpr auto kFields6 = std::to_array<FieldDef>({
    text(F::K6_Text, 0, 0, 24),
    rawBytes(F::CEdit, 1, 0, 48),
    word(F::K6_Byte48, 1, 48, 1),
});

constexpr auto kParts7 = std::to_array({record(kBlock17, 37, 8)});
// Digits take bytes 24-35 and the count is byte 36, the last byte of the 37-byte record.
constexpr auto kFields7 = std::to_array<FieldDef>({
    text(F::K7_Text, 0, 0, 24),
    digits(F::Dtmf_ChNo, 0, 24, 24),
    word(F::Dtmf_ChNo_Count, 0, 36, 1),
});

constexpr auto kParts8 = std::to_array({record(kBlock16, 28, 11)});
// ScanMode takes byte 24 bits 0-3 and 5-7 at the same positions and byte 25 bit 5 as value bit 8;
// byte 24 bit 4 belongs to the separate PwrSave flag.
constexpr auto kFields8 = std::to_array<FieldDef>({
    text(F::K8_Text, 0, 0, 24),
    split(F::ScanList_ScanMode,
          {bitsAt(0, 24, 0, 4, 0), bitsAt(0, 24, 5, 3, 5), bitsAt(0, 25, 5, 1, 8)}),
    split(F::ScanList_DispText, {bitsAt(0, 25, 7, 1, 0), bitsAt(0, 25, 6, 1, 1)}),
    flag(F::ScanList_PwrSave, 0, 24, 4),
});

// Forty 4-byte tone pairs and a 40-bit select map; record n's select flag is bit n of kToneFlags.
constexpr auto kParts9 = std::to_array({record(kBlock14, 4, 40), bitmap(kToneFlags, 40)});
constexpr auto kFields9 = std::to_array<FieldDef>({
    tone(F::CTone_TX, 0, 0),
    tone(F::CTone_RX, 0, 2),
    bitmapFlag(F::CTone_Sel, 1),
});

// The sheets offer indexes 1 to 8 while block 20 holds 11 records; the image part carries the
// shared repeat digit.
constexpr auto kParts10 = std::to_array({record(kBlock20, 34, 11), image()});
constexpr auto kFields10 = std::to_array<FieldDef>({
    word(F::N5TRx_RxCode, 0, 0, 4),
    word(F::N5TRx_RxCode_Marks, 0, 28, 1),
    textBlank(F::K10_Text, 0, 4, 24, 0, 31, 2),
    word(F::N5TRx_Abc, 0, 29, 1),
    bits(F::N5TRx_Beep, 0, 30, 0, 3),
    flag(F::N5TRx_Sfunc, 0, 30, 3),
    bits(F::N5TRx_Scan, 0, 30, 4, 2),
    bits(F::N5TRx_Aud, 0, 30, 6, 2),
    bits(F::N5TRx_Bell, 0, 31, 0, 2),
    bits(F::N5TRx_Stun, 0, 31, 3, 2),
    flag(F::N5TRx_AutoTx, 0, 31, 5),
    flag(F::N5TRx_IdDec, 0, 31, 6),
    flag(F::N5TRx_Exo, 0, 31, 7),
    flag(F::N5TRx_EmerCancel, 0, 32, 7),
    word(F::RepeatDigit, 1, kRepeatDigit, 1),
});

// Index n reads the 4-byte code of block 18 and the 14-byte name of block 19 at the same record
// number.
constexpr auto kParts11 =
    std::to_array({record(kBlock18, 4, 32), record(kBlock19, 14, 32), image()});
constexpr auto kFields11 = std::to_array<FieldDef>({
    word(F::N5TTx_TxCode, 0, 0, 4),
    textBlank(F::K11_Text, 1, 0, 12, 1, 13, 5),
    flag(F::K11_Byte12Bit0, 1, 12, 0),
    bits(F::K11_Byte12Bits1_7, 1, 12, 1, 7),
    flag(F::K11_Byte13Bit7, 1, 13, 7),
    flag(F::K11_Byte13Bit6, 1, 13, 6),
    flag(F::K11_Byte13Bit4, 1, 13, 4),
    word(F::RepeatDigit, 2, kRepeatDigit, 1),
});

// Fifteen 2-byte encode values and fifteen 4-byte low and high decode pairs at matching record
// numbers.
constexpr auto kParts12 =
    std::to_array({record(kUserToneEncode, 2, 15), record(kUserToneDecode, 4, 15)});
constexpr auto kFields12 = std::to_array<FieldDef>({
    word(F::UTone_Encode, 0, 0, 2),
    word(F::UTone_Dec_Low, 1, 0, 2),
    word(F::UTone_Dec_High, 1, 2, 2),
});

// Index 0 has only its block-20 record; the other parts belong to index - 1.
constexpr auto kParts13 = std::to_array({
    record(kBlock20, 34, 11),
    record(kBlock18, 4, 32, -1, true),
    record(kBlock19, 14, 32, -1, true),
    record(kTwoToneLimits, 8, 10, -1, true),
    record(kTwoTonePeriods, 2, 10, -1, true),
});
// Text and flags come from the 34-byte block-20 record; its blank bit is byte 31 bit 2, as in kind
// 10.
constexpr auto kFields13 = std::to_array<FieldDef>({
    word(F::N2T_GroupCall, 0, 0, 1),  textBlank(F::K13_Text, 0, 4, 24, 0, 31, 2),
    nonZero(F::N2T_ANS, 0, 29),       bits(F::N2T_Beep, 0, 30, 0, 3),
    flag(F::N2T_Sfunc, 0, 30, 3),     bits(F::N2T_Scan, 0, 30, 4, 2),
    bits(F::N2T_Bell, 0, 31, 0, 2),   bits(F::N2T_Stun, 0, 31, 3, 2),
    flag(F::N2T_AutoTx, 0, 31, 5),    flag(F::N2T_EXO, 0, 31, 7),
    word(F::N2T_RxFreq_1st, 1, 0, 2), word(F::N2T_RxFreq_2nd, 1, 2, 2),
    word(F::K13_DecLow1, 3, 0, 2),    word(F::K13_DecHigh1, 3, 2, 2),
    word(F::K13_DecLow2, 3, 4, 2),    word(F::K13_DecHigh2, 3, 6, 2),
    word(F::N2T_1st_Period, 4, 0, 1), word(F::N2T_2nd_Period, 4, 1, 1),
    text(F::K13_TxText, 2, 0, 12),    setNibble(F::K13_TxSet, 2, 12),
});

// The third part is the same bitmap that channel kinds read as BankB, so bit n is kind 15's
// Mch_LTR for index n and Mch_BankFlagB for channel slot n.
constexpr auto kParts15 = std::to_array(
    {record(kBlock13, 12, 128), record(kBlock42, 8, 128), bitmap(place::kBankFlagsB, 128)});
constexpr auto kFields15 = std::to_array<FieldDef>({
    text(F::K15_Text, 0, 0, 12),
    word(F::Mch_AreaBit, 1, 0, 1),
    rawBytes(F::K15_Bytes1_7, 1, 1, 7),
    bitmapFlag(F::Mch_LTR, 2),
});

constexpr auto kParts16 = std::to_array({record(kBlock29, 32, 8)});
constexpr auto kFields16 = std::to_array<FieldDef>({
    word(F::Msk_IdGroup_Adr, 0, 0, 2),
    text(F::K16_Text, 0, 2, 12),
    bits(F::Msk_IdGroup_Alert, 0, 28, 0, 3),
    flag(F::Msk_IdGroup_SFunc, 0, 28, 3),
    bits(F::Msk_IdGroup_Bell, 0, 29, 0, 2),
    flag(F::K16_TextSet, 0, 29, 2),
});

// The call list address is four BCD digits in the 4-byte block-27 record; name and flags lie in
// block 28.
constexpr auto kParts17 = std::to_array({record(kBlock27, 4, 32), record(kBlock28, 14, 32)});
constexpr auto kFields17 = std::to_array<FieldDef>({
    bcd4(F::Msk_CallList_Adr, 0, 0),
    text(F::Msk_CallList_Text, 1, 0, 12),
    flag(F::K17_Byte12Bit0, 1, 12, 0),
    bits(F::K17_Byte12Bits1_7, 1, 12, 1, 7),
    flag(F::K17_Byte13Bit4, 1, 13, 4),
    flag(F::K17_TextSet, 1, 13, 5),
});

// Both blocks hold 24 records while kKinds offers indexes 0 to 22.
constexpr auto kParts18 = std::to_array({record(kBlock30, 16, 24), record(kBlock31, 16, 24)});
constexpr auto kFields18 = std::to_array<FieldDef>({
    text(F::K18_Text, 1, 0, 12),
    bits(F::K18_Byte12Bits0_3, 1, 12, 0, 4),
    flag(F::K18_Byte12Bit6, 1, 12, 6),
    flag(F::K18_Byte12Bit7, 1, 12, 7),
    flag(F::K18_Blk30Byte12Bit0, 0, 12, 0),
    flag(F::K18_Blk30Byte12Bit1, 0, 12, 1),
});

constexpr auto kParts19 = std::to_array({record(kBlock32, 12, 8), record(kBlock33, 2, 8)});
constexpr auto kFields19 = std::to_array<FieldDef>({
    text(F::K19_Text, 0, 0, 12),
    flag(F::K19_Blk33Byte1Bit1, 1, 1, 1),
});

constexpr auto kParts20 = std::to_array({record(kBlock34, 16, 100)});
constexpr auto kFields20 = std::to_array<FieldDef>({
    word(F::Digi_Ind_Id_Hex, 0, 0, 4),
    text(F::Digi_Ind_Id_Name, 0, 4, 12),
});

constexpr auto kParts21 = std::to_array({record(kBlock35, 14, 250)});
constexpr auto kFields21 = std::to_array<FieldDef>({
    word(F::Digi_Grp_Id_Hex, 0, 0, 2),
    text(F::Digi_Grp_Id_Name, 0, 2, 12),
});

constexpr auto kParts22 = std::to_array({record(kBlock36, 4, 40), bitmap(kNacFlags, 40)});
constexpr auto kFields22 = std::to_array<FieldDef>({
    word(F::Digi_NacCh_RxNac, 0, 0, 2),
    word(F::Digi_NacCh_TxNac, 0, 2, 2),
    bitmapFlag(F::Digi_NacCh_Sel, 1),
});

constexpr auto kParts23 = std::to_array({record(kBlock48, 16, 32), record(kBlock49, 16, 32)});
constexpr auto kFields23 = std::to_array<FieldDef>({
    text(F::K23_Text, 1, 0, 12),
    bits(F::K23_Byte12Bits0_3, 1, 12, 0, 4),
    flag(F::K23_Blk48Byte12Bit1, 0, 12, 1),
});

// Rpt_Atr comes from byte 7 of an 8-byte record in block 42, the block that kind 15 reads as its
// second part.
constexpr auto kParts24 =
    std::to_array({record(kBlock43, 10, kRepeaters), groupRecord(kBlock42, 8)});
constexpr auto kFields24 = std::to_array<FieldDef>({
    freq(F::Rpt_FreqR, 0, 0),
    freq(F::Rpt_FreqT, 0, 4),
    flag(F::Rpt_RxDat, 0, 8, 7),
    flag(F::Rpt_TxDat, 0, 8, 6),
    flag(F::Rpt_Nar, 0, 8, 5),
    bits(F::Rpt_RfPo, 0, 8, 3, 2),
    flag(F::Rpt_Phone, 0, 8, 0),
    groupMark(F::Rpt_Atr, 1, 7),
});

// Digits take bytes 0-11 and the text bytes 12-35; the count is byte 42 of the 44-byte record.
constexpr auto kParts25 = std::to_array({record(kBlock46, 44, 10)});
constexpr auto kFields25 = std::to_array<FieldDef>({
    digits(F::Dtmf_Decode_Code, 0, 0, 24),
    text(F::K25_Text, 0, 12, 24),
    word(F::Dtmf_Decode_Code_Count, 0, 42, 1),
    word(F::Dtmf_Decode_Abc, 0, 37, 1),
    bits(F::Dtmf_Decode_Beep, 0, 38, 0, 3),
    flag(F::Dtmf_Decode_Sfunc, 0, 38, 3),
    bits(F::Dtmf_Decode_Scan, 0, 38, 4, 2),
    bits(F::Dtmf_Decode_Aud, 0, 38, 6, 2),
    bits(F::Dtmf_Decode_Bell, 0, 39, 0, 2),
    bits(F::Dtmf_Decode_Stun, 0, 39, 3, 2),
    flag(F::Dtmf_Decode_AutoTx, 0, 39, 5),
    flag(F::Dtmf_Decode_IdDec, 0, 39, 6),
    flag(F::Dtmf_Decode_Exo, 0, 39, 7),
    flag(F::Dtmf_Decode_EmerCancel, 0, 40, 7),
});

constexpr KindLayout channel(std::span<const FieldDef> fields) {
    // All five channel kinds share kChannelParts, attribute 3 and the Channel status rule; only
    // the field list differs.
    return KindLayout{0, kChannels - 1, 3, StatusRule::Channel, kChannelParts, fields};
}
constexpr KindLayout kind(int first, int last, int attribute, std::span<const PartDef> parts,
                          std::span<const FieldDef> fields) {
    // Kinds built here all get the Always status rule.
    return KindLayout{first, last, attribute, StatusRule::Always, parts, fields};
}

// Entry 0 stands for RecordKind::None, so index n is kind n. Kind 14 has no parts or fields.
// Attribute 3 goes to channels, kind 6 and repeaters, 0 to kind 12, and 2 to the rest.
constexpr std::array<KindLayout, kRecordKindCount + 1> kKinds = {
    KindLayout{},
    channel(kChannelLowFields),
    channel(kChannelLowFields),
    channel(kChannelLowFields),
    channel(kChannelHighFields),
    channel(kChannelHighFields),
    kind(0, 15, 3, kParts6, kFields6),
    kind(0, 7, 2, kParts7, kFields7),
    kind(0, 10, 2, kParts8, kFields8),
    kind(0, 39, 2, kParts9, kFields9),
    kind(1, 8, 2, kParts10, kFields10),
    kind(0, 31, 2, kParts11, kFields11),
    kind(0, 14, 0, kParts12, kFields12),
    kind(1, 10, 2, kParts13, kFields13),
    kind(0, 9, 2, {}, {}),
    kind(0, 127, 2, kParts15, kFields15),
    kind(0, 7, 2, kParts16, kFields16),
    kind(0, 31, 2, kParts17, kFields17),
    kind(0, 22, 2, kParts18, kFields18),
    kind(0, 7, 2, kParts19, kFields19),
    kind(0, 99, 2, kParts20, kFields20),
    kind(0, 249, 2, kParts21, kFields21),
    kind(0, 39, 2, kParts22, kFields22),
    kind(0, 31, 2, kParts23, kFields23),
    KindLayout{0, kRepeaters - 1, 3, StatusRule::Repeater, kParts24, kFields24},
    kind(0, 9, 2, kParts25, kFields25),
};

// ---- checks of the tables, at compile time ----

constexpr int footprintBytes(const FieldDef& f, const Piece& p) {
    // Encodings with a fixed size give it here; pieceFits requires it to equal the piece's byte
    // count, so a piece of the wrong size fails the build.
    switch (f.enc) {
        case Enc::Frequency:
            return 4;
        case Enc::Bcd4:
        case Enc::Tone:
        case Enc::Mark:
        case Enc::MarkEnabled:
            return 2;
        case Enc::NonZero:
        case Enc::GroupMark:
        case Enc::SetNibble:
            return 1;
        default:
            return p.bytes;
    }
}

// Must agree with the type each FieldId was declared with; tablesAreSound compares the two.
constexpr FieldType typeOfEncoding(Enc enc) {
    switch (enc) {
        case Enc::Text:
        case Enc::Bytes:
        case Enc::Digits:
            return FieldType::Text;
        case Enc::Tone:
            return FieldType::Tone;
        default:
            return FieldType::Int;
    }
}

// Bits pieces must be at most 4 bytes with valueShift + width within 40 bits, and a non-indexed
// piece must lie inside its bytes. Example: flag(B, 17, 7) on the 22-byte B record passes, since
// 17 + 1 <= 22 and 7 + 1 <= 8.
constexpr bool pieceFits(const KindLayout& k, const FieldDef& f, const Piece& p) {
    if (p.part >= k.parts.size()) return false;
    const PartDef& part = k.parts[p.part];
    const int n = footprintBytes(f, p);
    if (n != p.bytes || n < 1) return false;
    if (f.enc == Enc::Bits) {
        if (p.bytes > 4 || p.valueShift + p.width > 40) return false;
        const bool indexed = p.shift == kIndexedBit;
        const bool bitmapPart = part.shape == Shape::Bitmap || part.shape == Shape::BankBitmap;
        if (indexed != bitmapPart) return false;
        if (!indexed && p.shift + p.width > 8 * p.bytes) return false;
    }
    switch (part.shape) {
        case Shape::Record:
        case Shape::GroupRecord:
            // The whole record array must lie in the working area. Example: kind 7 needs 37 * 8 =
            // 296 bytes from block 17.
            return part.base >= place::kWorkStart &&
                   part.base + part.stride * part.count <= place::kImageSize && p.byte >= 0 &&
                   p.byte + n <= part.stride;
        case Shape::Bitmap:
        case Shape::BankBitmap:
            return part.base >= place::kWorkStart &&
                   part.base + (part.count + 7) / 8 <= place::kImageSize && p.byte == 0;
        case Shape::Image:
            return p.byte >= place::kWorkStart && p.byte + n <= place::kImageSize;
    }
    return false;
}

constexpr bool tablesAreSound() {
    // Checks each kind's part count and index range, each field's type, its constant rule and its
    // pieces. The aux piece is checked as a one-bit Bits piece, and every earlier field is
    // compared against the current one for a duplicate id.
    for (RecordKind kind : allRecordKinds()) {
        const KindLayout& k = kKinds[static_cast<size_t>(numberOf(kind))];
        if (k.parts.size() > static_cast<size_t>(kMaxParts) || k.first > k.last) return false;
        for (size_t i = 0; i < k.fields.size(); ++i) {
            const FieldDef& f = k.fields[i];
            if (typeOf(f.id) != typeOfEncoding(f.enc)) return false;
            if ((f.enc == Enc::Constant) != (f.pieceCount == 0)) return false;
            for (int j = 0; j < f.pieceCount; ++j)
                if (!pieceFits(k, f, f.pieces[static_cast<size_t>(j)])) return false;
            if (f.hasAux) {
                FieldDef bit = f;
                bit.enc = Enc::Bits;
                if (!pieceFits(k, bit, f.aux)) return false;
            }
            for (size_t j = 0; j < i; ++j)
                if (k.fields[j].id == f.id) return false;
        }
    }
    return true;
}
static_assert(tablesAreSound(), "a field lies outside its record or the image");

// Built from the same QX_FIELDS list as FieldId, so entry i is the name of id i; the assertion
// below ties the count to kFieldCount.
constexpr const char* kNames[] = {
#define QX_FIELD_NAME(name, type) #name,
    QX_FIELDS(QX_FIELD_NAME)
#undef QX_FIELD_NAME
};
static_assert(std::size(kNames) == static_cast<size_t>(kFieldCount));

}  // namespace

// An id outside the table gives "?".
const char* nameOf(FieldId id) {
    const auto i = static_cast<size_t>(id);
    return i < std::size(kNames) ? kNames[i] : "?";
}

const KindLayout* layoutOf(RecordKind kind) {
    const int n = numberOf(kind);
    // RecordKind::None and any number outside 1..kRecordKindCount give nullptr.
    return n >= 1 && n <= kRecordKindCount ? &kKinds[static_cast<size_t>(n)] : nullptr;
}

std::span<const FieldDef> fieldsOf(RecordKind kind) {
    const KindLayout* k = layoutOf(kind);
    // An unknown kind gives an empty span, and so does kind 14, whose table is empty.
    return k ? k->fields : std::span<const FieldDef>{};
}

const FieldDef* findField(RecordKind kind, FieldId id) {
    // A linear search that returns the first match; tablesAreSound guarantees ids are unique
    // within a kind.
    for (const FieldDef& f : fieldsOf(kind))
        if (f.id == id) return &f;
    return nullptr;
}

}  // namespace qx::fields
