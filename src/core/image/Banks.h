#pragma once

#include <cstdint>

// Banks of memory channels and groups of repeaters in the working area of a
// full memory image. The 512 channel slots follow the banks in order (bank g
// holds the slots from the sum of the counts before it), and the 2560 repeater
// slots follow the repeater groups the same way.
namespace qx {

inline constexpr int kBanks = 128;
inline constexpr int kNoBank = 128;  // bankOfSlot and groupOfRepeater when none holds the slot
inline constexpr int kChannelSlots = 512;
inline constexpr int kRepeaterSlots = 2560;

// 0 outside 0..127.
int bankCount(const std::uint8_t* image, int g);
// Ignored outside 0..127; n is clamped to 0..65535.
void setBankCount(std::uint8_t* image, int g, int n);
// Sum of the counts of banks 0..g-1 (all 128 for g above 127, 0 for g <= 0).
int firstSlot(const std::uint8_t* image, int g);
// The first bank whose slots contain s; kNoBank if none.
int bankOfSlot(const std::uint8_t* image, int s);

// Bit g of the bitmaps at 0x16CE4 and 0x16E6C; false and ignored outside 0..127.
bool bankFlagA(const std::uint8_t* image, int g);
void setBankFlagA(std::uint8_t* image, int g, bool on);
bool bankFlagB(const std::uint8_t* image, int g);
void setBankFlagB(std::uint8_t* image, int g, bool on);

// 0 outside 0..127.
int repeaterGroupCount(const std::uint8_t* image, int g);
// Ignored outside 0..127; n is clamped to 0..255.
void setRepeaterGroupCount(std::uint8_t* image, int g, int n);
int firstRepeater(const std::uint8_t* image, int g);
int groupOfRepeater(const std::uint8_t* image, int r);

// The channels of bank g whose status bit 0 ("in use") is set, loaded with the
// channel kind of the model's family (1-5): how many, and the 1-based position
// of the last one (0 when none). Slots beyond the 512 channels hold nothing.
int usedInBank(std::uint8_t* image, int g, int channelKind);
int lastUsedInBank(std::uint8_t* image, int g, int channelKind);

}  // namespace qx
