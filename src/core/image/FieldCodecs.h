#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The small encodings that records of the working area share. All multi-byte
// numbers are stored high byte first. Every encoder touches only the bits its
// encoding owns.
namespace qx {

// A CTCSS tone or DTCS code as a channel or tone pair carries it.
struct ToneSetting {
    bool on = false;
    bool dtcs = false;
    bool inverted = false;  // DTCS only
    int tone = 0;           // CTCSS list index, 0-255
    int dtcsCode = 0;       // 0-511
    bool operator==(const ToneSetting&) const = default;
};

namespace codec {

inline constexpr std::int64_t kMaxFrequency = 799999950;

// Unsigned big-endian number of n (1-4) bytes.
std::uint32_t readBe(const std::uint8_t* p, int n);
void writeBe(std::uint8_t* p, int n, std::uint32_t value);

// `width` bits starting at bit `shift` of an n-byte big-endian word.
std::uint32_t readBits(const std::uint8_t* p, int n, int shift, int width);
void writeBits(std::uint8_t* p, int n, int shift, int width, std::uint32_t value);

// 32-bit Hz whose top bit is a flag of its own: masked off on load and kept on
// store; the value is clamped to 0..kMaxFrequency both ways.
std::int64_t decodeFrequency(const std::uint8_t* p);
void encodeFrequency(std::uint8_t* p, std::int64_t hz);

// n bytes, space padded, no terminator. Encoding cuts or pads to n and tells
// whether the stored text is all spaces (the "blank" bit of some records).
std::string decodeText(const std::uint8_t* p, int n);
bool encodeText(std::uint8_t* p, int n, std::string_view text);
bool isBlankText(const std::uint8_t* p, int n);

// n raw bytes; encoding pads with zero bytes.
std::string decodeBytes(const std::uint8_t* p, int n);
void encodeBytes(std::uint8_t* p, int n, std::string_view bytes);

// Digits as 4-bit values, digit i in byte i / 2, high nibble for even i. The
// decoded form is one upper-case hexadecimal character per digit; on encoding
// a missing or non-hexadecimal character stores 0.
int digitAt(const std::uint8_t* p, int i);
void setDigitAt(std::uint8_t* p, int i, int digit);
std::string decodeDigits(const std::uint8_t* p, int count);
void encodeDigits(std::uint8_t* p, int count, std::string_view digits);

// Four decimal digits in 2 bytes, high nibble first. 0xFFFF when a nibble is
// not a decimal digit; a value outside 0..9999 stores 0xFF 0xFF.
inline constexpr int kBcdInvalid = 0xFFFF;
int decodeBcd4(const std::uint8_t* p);
void encodeBcd4(std::uint8_t* p, int value);

// Bit n of a bitmap is byte n / 8, bit 7 - n % 8 (most significant first).
bool bitmapBit(const std::uint8_t* map, int n);
void setBitmapBit(std::uint8_t* map, int n, bool on);

// Power bits of a channel or repeater: levels 1 (low) to 3 (high); 0 is no
// level of its own, the set sends at full power.
inline constexpr std::int64_t kHighPower = 3;
constexpr std::int64_t powerLevel(std::int64_t bits) {
    return bits == 0 ? kHighPower : bits;
}

// Byte 0: bit 7 set = off, bit 6 DTCS, bit 5 inverted (DTCS), bit 0 code bit 8;
// byte 1: tone number (CTCSS) or the low 8 code bits (DTCS). Bits 1-4 of
// byte 0 are not the tone's.
ToneSetting decodeTone(const std::uint8_t* p);
void encodeTone(std::uint8_t* p, const ToneSetting& tone);

}  // namespace codec
}  // namespace qx
