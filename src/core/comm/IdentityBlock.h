#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

// Places in the identity a radio sends before every clone operation. Byte 0
// counts the identity bytes; 34, 35, 51 and 56-59 steer the clone commands;
// the rest is what the clone information window shows about the set.
namespace identity {
inline constexpr int kCount = 0;
inline constexpr int kComment1 = 1;  // 16 characters, padded with blanks
inline constexpr int kComment2 = 17;
inline constexpr int kCommentLength = 16;
inline constexpr int kFirmwareRevision = 33;  // major in the high nibble, minor in the low
inline constexpr int kBandEdge = 34;
inline constexpr int kDataRevision = 35;
inline constexpr int kSerialNumber = 36;  // 12 characters, "%04X%02X%06X"
inline constexpr int kSerialNumberLength = 12;
inline constexpr int kChecksum = 48;  // 16 bits, high byte first
// Bits 0-1 the model version, bits 2-3 the keypad, bit 4 over-voltage seen.
inline constexpr int kBuild = 50;
inline constexpr std::uint8_t kOverVoltageBit = 0x10;
inline constexpr int kKind = 51;
inline constexpr std::uint8_t kHandHeldBit = 0x04;
inline constexpr int kOptionUnits = 52;  // bit n: option unit n + 1 fitted
inline constexpr int kUsedEnd = 56;      // four ASCII hexadecimal digits
// Per option unit: revision as two characters, then a 16-bit code.
inline constexpr int kOptions = 60;
inline constexpr int kOptionSize = 4;
inline constexpr int kOptionCount = 4;
inline constexpr int kLength = kOptions + kOptionSize * kOptionCount;

// The block the controller keeps: model code and second value (two bytes
// each, high first), then the first identity bytes.
inline constexpr int kBlockHeader = 4;
inline constexpr int kKept = 127;
inline constexpr int kBlockSize = kBlockHeader + kKept;
}  // namespace identity

// The identity byte at `identityIndex` of a kept block; 0 past its end.
int identityByte(std::span<const std::uint8_t> block, int identityIndex);

// The printable characters of a text the identity holds at `start` (counted
// in identity bytes), blanks and zeros at its end dropped; anything else
// shows as a blank so that no cell or file name ever holds control codes.
std::string identityText(std::span<const std::uint8_t> block, int start, int length);

// The serial number as the radio stores it ("%04X%02X%06X"); empty before
// an identity read.
std::string serialNumberStored(std::span<const std::uint8_t> block);

// The serial number as the program shows it everywhere (windows, file names
// of kept reads, the fleet): the stored hexadecimal parts in decimal, 4, 2
// and 5 digits ("12340100482"); a serial not in the usual form as stored.
std::string serialNumberShown(std::span<const std::uint8_t> block);
// The shown form of a serial number in its stored form ("%04X%02X%06X"); a
// text not in that form as it is.
std::string serialNumberShownForm(std::string_view stored);

// The other way: the stored form of a shown serial number of 11 digits;
// nothing for any other text.
std::optional<std::string> serialNumberStoredForm(std::string_view shown);

// The shown serial number `k` after `first`: its last five digits count on,
// so that the stored form stays what a radio holds. A `first` not of 11
// characters comes back as it is; one counted past 99999, empty.
std::string serialNumberAfter(const std::string& first, int k);

// The stored forms of `count` radios numbered on from the shown `first`, as
// radios served side by side are numbered; shorter when the numbers run out
// or `first` is no serial number of 11 digits.
std::vector<std::string> successiveSerialNumbers(const std::string& first, int count);

}  // namespace qx
