/*
 * Implements the byte-level encodings that records of the working area share: big-endian words and
 * bit fields inside them, 31-bit frequencies with a kept top bit, space-padded text, raw bytes,
 * nibble digits, four-digit BCD, most-significant-first bitmaps and tone pairs. readBe and writeBe
 * underlie the bit-field and frequency codecs, and digitAt and setDigitAt underlie the digit and
 * BCD codecs. Where a field shares its bytes with other bits, the encoder reads the stored bytes
 * first and rebuilds them so that only the field's own bits change.
 */
#include "image/FieldCodecs.h"

#include <algorithm>
#include "common/HexDigit.h"

namespace qx::codec {

namespace {

// Width 32 is handled on its own because 1u << 32 is undefined; width 3 gives 0b111.
std::uint32_t lowMask(int width) {
    return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1u;
}

}  // namespace

// Each byte shifts the earlier ones up by 8, so 0x12 0x34 reads as 0x1234; with n above 4 the
// first bytes would be shifted out of the 32-bit result.
std::uint32_t readBe(const std::uint8_t* p, int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Fills from the last byte backwards so the low byte lands at p[n - 1]; value bits above 8 * n are
// dropped.
void writeBe(std::uint8_t* p, int n, std::uint32_t value) {
    for (int i = n - 1; i >= 0; --i) {
        p[i] = static_cast<std::uint8_t>(value & 0xFF);
        value >>= 8;
    }
}

std::uint32_t readBits(const std::uint8_t* p, int n, int shift, int width) {
    return (readBe(p, n) >> shift) & lowMask(width);
}

// Read-modify-write of the whole n-byte word. Example with n 1, shift 4, width 2, value 3 on byte
// 0x0F: the mask is 0x30 and the result is 0x3F. Value bits beyond width are cut by the mask.
void writeBits(std::uint8_t* p, int n, int shift, int width, std::uint32_t value) {
    const std::uint32_t mask = lowMask(width) << shift;
    const std::uint32_t word = readBe(p, n);
    writeBe(p, n, (word & ~mask) | ((value << shift) & mask));
}

// After masking bit 31 the number cannot be negative, so only the upper limit is applied.
std::int64_t decodeFrequency(const std::uint8_t* p) {
    const std::int64_t hz = readBe(p, 4) & 0x7FFFFFFFu;
    return std::min(hz, kMaxFrequency);
}

// Bit 31 of the stored word is carried over unchanged; a negative hz stores 0.
void encodeFrequency(std::uint8_t* p, std::int64_t hz) {
    const auto clamped = static_cast<std::uint32_t>(std::clamp<std::int64_t>(hz, 0, kMaxFrequency));
    writeBe(p, 4, (readBe(p, 4) & 0x80000000u) | clamped);
}

std::string decodeText(const std::uint8_t* p, int n) {
    return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
}

// Characters past n are dropped. The blank test runs on the stored bytes, so an empty text or a
// text of spaces both report true.
bool encodeText(std::uint8_t* p, int n, std::string_view text) {
    for (int i = 0; i < n; ++i)
        p[i] = i < static_cast<int>(text.size()) ? static_cast<std::uint8_t>(text[i]) : ' ';
    return isBlankText(p, n);
}

bool isBlankText(const std::uint8_t* p, int n) {
    return std::all_of(p, p + n, [](std::uint8_t c) { return c == ' '; });
}

std::string decodeBytes(const std::uint8_t* p, int n) {
    return decodeText(p, n);
}

void encodeBytes(std::uint8_t* p, int n, std::string_view bytes) {
    for (int i = 0; i < n; ++i)
        p[i] = i < static_cast<int>(bytes.size()) ? static_cast<std::uint8_t>(bytes[i]) : 0;
}

// Example: byte 0x5A gives 5 for i 0 and 10 for i 1.
int digitAt(const std::uint8_t* p, int i) {
    const std::uint8_t b = p[i / 2];
    return i % 2 == 0 ? b >> 4 : b & 0x0F;
}

void setDigitAt(std::uint8_t* p, int i, int digit) {
    const auto d = static_cast<std::uint8_t>(digit & 0x0F);
    std::uint8_t& b = p[i / 2];
    b = i % 2 == 0 ? static_cast<std::uint8_t>((b & 0x0F) | (d << 4))
                   : static_cast<std::uint8_t>((b & 0xF0) | d);
}

std::string decodeDigits(const std::uint8_t* p, int count) {
    std::string s(static_cast<size_t>(count), '0');
    for (int i = 0; i < count; ++i)
        s[static_cast<size_t>(i)] = hexDigitChar(digitAt(p, i));
    return s;
}

// A negative result from hexDigitValue is stored as 0 through std::max; positions past the end of
// digits store 0 as well.
void encodeDigits(std::uint8_t* p, int count, std::string_view digits) {
    for (int i = 0; i < count; ++i)
        setDigitAt(p, i,
                   i < static_cast<int>(digits.size()) ? std::max(hexDigitValue(digits[i]), 0) : 0);
}

// Returns kBcdInvalid at the first nibble above 9. Example: 0x12 0x34 gives 1234.
int decodeBcd4(const std::uint8_t* p) {
    int v = 0;
    for (int i = 0; i < 4; ++i) {
        const int d = digitAt(p, i);
        if (d > 9) return kBcdInvalid;
        v = v * 10 + d;
    }
    return v;
}

// Both bytes are set to 0xFF first, so an out-of-range value leaves 0xFFFF, which decodes as
// kBcdInvalid. Example: 42 writes nibbles 2, 4, 0, 0 from position 3 down, giving 0x00 0x42.
void encodeBcd4(std::uint8_t* p, int value) {
    p[0] = p[1] = 0xFF;
    if (value < 0 || value > 9999) return;
    for (int i = 3; i >= 0; --i, value /= 10)
        setDigitAt(p, i, value % 10);
}

// Example: n 10 reads byte 1, mask 0x20.
bool bitmapBit(const std::uint8_t* map, int n) {
    return (map[n / 8] >> (7 - n % 8)) & 1;
}

void setBitmapBit(std::uint8_t* map, int n, bool on) {
    const auto bit = static_cast<std::uint8_t>(0x80 >> (n % 8));
    map[n / 8] = on ? static_cast<std::uint8_t>(map[n / 8] | bit)
                    : static_cast<std::uint8_t>(map[n / 8] & ~bit);
}

// A clear bit 7 means on. Only the fields of the chosen mode are set; the others keep their
// defaults.
ToneSetting decodeTone(const std::uint8_t* p) {
    ToneSetting t;
    t.on = (p[0] & 0x80) == 0;
    t.dtcs = (p[0] & 0x40) != 0;
    if (t.dtcs) {
        t.inverted = (p[0] & 0x20) != 0;
        t.dtcsCode = ((p[0] & 0x01) << 8) | p[1];
    } else {
        t.tone = p[1];
    }
    return t;
}

// The mask 0x1E keeps bits 1-4 of the old byte 0; every other bit of byte 0 is rebuilt. Example:
// DTCS code 0x1A5 sets bit 0 and stores 0xA5 in byte 1. In CTCSS mode bits 5 and 0 end up clear.
void encodeTone(std::uint8_t* p, const ToneSetting& tone) {
    std::uint8_t b0 = p[0] & 0x1E;
    if (!tone.on) b0 |= 0x80;
    if (tone.dtcs) {
        b0 |= 0x40;
        if (tone.inverted) b0 |= 0x20;
        b0 |= static_cast<std::uint8_t>((tone.dtcsCode >> 8) & 0x01);
        p[1] = static_cast<std::uint8_t>(tone.dtcsCode & 0xFF);
    } else {
        p[1] = static_cast<std::uint8_t>(tone.tone & 0xFF);
    }
    p[0] = b0;
}

}  // namespace qx::codec
