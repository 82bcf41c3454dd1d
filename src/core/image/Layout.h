#pragma once

#include <cstdint>

// Fixed places of the radio family's memory image that several subsystems test.
namespace qx::layout {

inline constexpr std::int32_t kEepromSize = 0xFF80;  // 0x0000-0xFF7F, exchanged and stored
inline constexpr std::int32_t kWorkStart = 0xFF80;   // working area, program side only
inline constexpr std::int32_t kWorkEnd = 0x2186C;    // one past the last working byte
inline constexpr std::int32_t kImageSize = kWorkEnd > kEepromSize ? kWorkEnd : kEepromSize;
static_assert(kImageSize == 137324);

inline constexpr std::int32_t kRadioId = 0x0000;  // 0x55 0x21
inline constexpr std::uint8_t kRadioIdHigh = 0x55;
inline constexpr std::uint8_t kRadioIdLow = 0x21;
inline constexpr std::int32_t kFormatByte = 0x0002;  // must be 1
inline constexpr std::int32_t kMakerText = 0x0100;   // 8 bytes, no terminator
inline constexpr char kMakerTextValue[] = "TARN Inc";
inline constexpr std::int32_t kMakerTextLength = 8;
inline constexpr std::int32_t kDataRevision = 0x0108;
inline constexpr std::uint8_t kMaxDataRevision = 5;
inline constexpr std::int32_t kModelCode = 0x010A;  // high byte first
inline constexpr std::uint16_t kModelCodeValue = 0x5513;
inline constexpr std::int32_t kPackedEndMark = 0x0112;  // high byte first
inline constexpr std::int32_t kPackedStart = 0x0114;    // high byte first, always 0x0200

// Clone data files: header values and the map revision this program writes
// and the highest one it accepts.
inline constexpr std::uint32_t kFileModelCode = 0x5513;
inline constexpr std::uint32_t kFileExtraCode = 0x0000;
inline constexpr std::uint32_t kFileExtraCodeAlt = 0x0100;
inline constexpr std::int32_t kFileMapRevision = 5;
inline constexpr std::int32_t kFileMapRevisionLimit = 6;  // this and above are refused

// The two comment texts stored with the file.
inline constexpr std::int32_t kCloneComment1 = 0x16E86;
inline constexpr std::int32_t kCloneComment2 = 0x16E96;
inline constexpr std::int32_t kCloneCommentLength = 16;

}  // namespace qx::layout
