#pragma once

#include <cstdint>

// Every fixed place of the radio family's memory image that the program reads
// or writes by address rather than through a block's records: the geometry of
// the image, the EEPROM header the radio and the files test, the places the
// memory map keeps its bookkeeping in, and the single settings that sheets,
// checks and layouts look at. Addresses are image addresses; multi-byte values
// are stored high byte first. The block table checks at compile time that the
// places lying inside blocks agree with it.
namespace qx::place {

// Geometry of the image.
inline constexpr std::int32_t kEepromSize = 0xFF80;  // 0x0000-0xFF7F, exchanged and stored
inline constexpr std::int32_t kWorkStart = 0xFF80;   // working area, program side only
inline constexpr std::int32_t kWorkEnd = 0x2186C;    // one past the last working byte
inline constexpr std::int32_t kImageSize = kWorkEnd > kEepromSize ? kWorkEnd : kEepromSize;
static_assert(kImageSize == 137324);

// EEPROM header.
inline constexpr std::int32_t kRadioId = 0x0000;  // 0x55 0x21
inline constexpr std::uint8_t kRadioIdHigh = 0x55;
inline constexpr std::uint8_t kRadioIdLow = 0x21;
inline constexpr std::int32_t kFormatByte = 0x0002;  // must be 1
inline constexpr std::int32_t kHandHeldByte = 0x000C;
inline constexpr std::uint8_t kHandHeldBit = 0x20;
inline constexpr std::int32_t kSaccByte = 0x000B;
inline constexpr std::uint8_t kSaccBit = 0x08;
inline constexpr std::int32_t kMakerText = 0x0100;  // 8 bytes, no terminator
inline constexpr char kMakerTextValue[] = "TARN Inc";
inline constexpr std::int32_t kMakerTextLength = 8;
inline constexpr std::int32_t kDataRevision = 0x0108;
inline constexpr std::uint8_t kMaxDataRevision = 5;
inline constexpr std::int32_t kModelCode = 0x010A;  // high byte first
inline constexpr std::uint16_t kModelCodeValue = 0x5513;
inline constexpr std::int32_t kBank127End = 0x0110;     // behind blocks 4 and 5
inline constexpr std::int32_t kPackedEndMark = 0x0112;  // high byte first
inline constexpr std::int32_t kPackedStart = 0x0114;    // high byte first, always 0x0200
inline constexpr std::int32_t kPackedStartValue = 0x0200;
inline constexpr std::int32_t kPtblDescriptor = 0x0120;

// Bookkeeping of the memory map in the working area.
inline constexpr std::int32_t kWorkPtbl = 0x21678;  // 50 entries of 10 bytes
inline constexpr int kPtblEntrySize = 10;
inline constexpr int kPtblMaxEntries = 50;
inline constexpr std::int32_t kChannelsA = 0x0FF80;  // 30 bytes a channel (block 2)
inline constexpr std::int32_t kChannelsB = 0x140D0;  // 22 bytes a channel (block 3)
inline constexpr std::int32_t kNewerDataMarker = 0x17FE8;
inline constexpr std::int32_t kVariantBits = 0x16E82;
inline constexpr std::int32_t kFillBank127 = 0x16D4C;  // bit 6
inline constexpr std::uint8_t kFillBank127Bit = 0x40;

// Channel slots: three records a slot, one bit a slot in each scan list, and
// the marks that hold the slot number of their channel.
inline constexpr int kChannelABytes = 30;
inline constexpr int kChannelBBytes = 22;
inline constexpr std::int32_t kChannelsC = 0x208C0;  // 6 bytes a channel (block 45, LTR)
inline constexpr int kChannelCBytes = 6;
inline constexpr std::int32_t kScanMaps = 0x13B90;  // block 15: one bitmap of slots a list
inline constexpr int kScanMapCount = 11;
inline constexpr int kScanMapBytes = 64;
inline constexpr std::int32_t kMark0 = 0x13B80;  // block 7
inline constexpr std::int32_t kMark1 = 0x13B82;
inline constexpr std::int32_t kMark2 = 0x16CF4;  // counts only while its bit is set
inline constexpr std::int32_t kMark2Enable = 0x16CFE;
inline constexpr std::uint8_t kMark2EnableBit = 0x20;
// A mark whose channel is gone holds no slot number.
inline constexpr std::uint16_t kNoMarkedSlot = 0xFFFF;

// Banks and repeater groups.
inline constexpr std::int32_t kBankCounts = 0x16D6C;      // 128 x 16-bit
inline constexpr std::int32_t kBankFlagsA = 0x16CE4;      // 128-bit bitmap
inline constexpr std::int32_t kBankFlagsB = 0x16E6C;      // 128-bit bitmap: group banks (LTR)
inline constexpr std::int32_t kRepeaterCounts = 0x1A03C;  // 128 x 8-bit
inline constexpr std::int32_t kGroupNames = 0x173B6;      // 128 names (block 13)
inline constexpr int kGroupNameBytes = 12;
inline constexpr std::int32_t kGroupRecords = 0x1A0C0;  // 128 records (block 42)
inline constexpr int kGroupRecordBytes = 8;
inline constexpr std::int32_t kRepeaterRecords = 0x1A4C0;  // 2560 records (block 43)
inline constexpr int kRepeaterRecordBytes = 10;
// Byte 7 of a group record: the place (from 1) of the group's marked
// repeater, 0 for none.
inline constexpr int kGroupMarkByte = 7;
// Byte 0 of a group record: bit 7 is the group's area bit, the one the radio
// reads (the repeater window shows it, the bank and repeater sheets edit it).
inline constexpr int kGroupAreaByte = 0;
inline constexpr std::uint8_t kGroupAreaBit = 0x80;

// Single settings that layouts test.
inline constexpr std::int32_t kFontByte = 0x16D00;
inline constexpr std::uint8_t kNFontBit = 0x04;

// The two comment texts stored with a clone data file.
inline constexpr std::int32_t kCloneComment1 = 0x16E86;
inline constexpr std::int32_t kCloneComment2 = 0x16E96;
inline constexpr std::int32_t kCloneCommentLength = 16;

}  // namespace qx::place
