/*
 * Checks the field codecs on hand-built byte buffers. Each test writes raw bytes or a value, then
 * compares the encoded bytes and the decoded result against a table of expected values. The tables
 * cover which neighbouring bits an encoder must leave alone, and how input that is out of range,
 * invalid or too long is clamped or replaced.
 */
#include "image/FieldCodecs.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace qx::codec {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Decoding masks off the top bit as a flag, so 0x80000000 + 146520000 reads as 146520000. Any
// value above 799999950 after masking, such as 0x7FFFFFFF, reads as 799999950.
TEST(FieldCodecs, FrequencyMasksItsFlagAndClamps) {
    struct Case {
        std::uint32_t raw;
        std::int64_t hz;
    } cases[] = {
        {0x80000000u + 146520000u, 146520000},
        {146520000u, 146520000},
        {799999950u, 799999950},
        {799999951u, 799999950},
        {0x7FFFFFFFu, 799999950},
        {0xFFFFFFFFu, 799999950},
    };
    for (const Case& c : cases) {
        std::array<std::uint8_t, 4> b{};
        writeBe(b.data(), 4, c.raw);
        EXPECT_EQ(decodeFrequency(b.data()), c.hz) << std::hex << c.raw;
    }
}

// Encoding rewrites only the low 31 bits. A set flag survives, and a clear flag stays clear even
// when the old low bits were all ones. 900000000 is clamped to 799999950 and -5 to 0.
TEST(FieldCodecs, FrequencyStoreKeepsTheFlagBit) {
    struct Case {
        std::uint32_t before;
        std::int64_t hz;
        std::uint32_t after;
    } cases[] = {
        {0x80000000u, 146520000, 0x80000000u + 146520000u},
        {0x7FFFFFFFu, 146520000, 146520000u},
        {0x80000000u, 900000000, 0x80000000u + 799999950u},
        {0x00000000u, -5, 0},
    };
    for (const Case& c : cases) {
        std::array<std::uint8_t, 4> b{};
        writeBe(b.data(), 4, c.before);
        encodeFrequency(b.data(), c.hz);
        EXPECT_EQ(readBe(b.data(), 4), c.after) << c.hz;
    }
}

TEST(FieldCodecs, ToneSettings) {
    struct Case {
        ToneSetting tone;
        Bytes before;
        Bytes after;
    } cases[] = {
        // DTCS 754 inverted: on, DTCS, inverted, code bit 8.
        {{true, true, true, 0, 0754}, {0x00, 0x00}, {0x61, 0xEC}},
        {{true, true, false, 0, 023}, {0x00, 0x00}, {0x40, 0x13}},
        // CTCSS clears the code bit and the polarity but not bits 1-4.
        {{true, false, false, 12, 0}, {0xFF, 0xFF}, {0x1E, 12}},
        {{false, false, false, 0, 0}, {0x00, 0x33}, {0x80, 0x00}},
        {{false, true, false, 0, 0x1FF}, {0x1E, 0x00}, {0xDF, 0xFF}},
    };
    // Each case starts from bytes with other bits set, so the expected bytes show which bits the
    // encoder owns. In the last case the kept 0x1E combines with 0x80 (off), 0x40 (DTCS) and 0x01
    // (code bit 8) to give 0xDF. Decoding must then return the same setting.
    for (const Case& c : cases) {
        Bytes b = c.before;
        encodeTone(b.data(), c.tone);
        EXPECT_EQ(b, c.after) << c.tone.dtcsCode;
        EXPECT_EQ(decodeTone(b.data()), c.tone);
    }
}

TEST(FieldCodecs, TextIsBlankOnlyWhenAllSpaces) {
    struct Case {
        std::string text;
        std::string stored;
        bool blank;
    } cases[] = {
        {"            ", "            ", true},
        {"", "            ", true},
        {"A", "A           ", false},
        {"           Z", "           Z", false},
        {std::string(1, '\0'), std::string(1, '\0') + "           ", false},
        {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKL", false},
    };
    // Text is padded with spaces to 12 bytes and cut at 12. The return value is true only when the
    // stored bytes are all spaces, so an empty string is blank but a single NUL byte is not.
    for (const Case& c : cases) {
        std::array<std::uint8_t, 12> b{};
        EXPECT_EQ(encodeText(b.data(), 12, c.text), c.blank) << c.text;
        EXPECT_EQ(decodeText(b.data(), 12), c.stored);
    }
}

TEST(FieldCodecs, DigitsHighNibbleFirst) {
    Bytes b = {0xAA, 0xAA, 0xAA};
    // Six digits fill three bytes. Lowercase hex is accepted, and decoding returns uppercase.
    encodeDigits(b.data(), 6, "12eF*");
    EXPECT_EQ(b, (Bytes{0x12, 0xEF, 0x00}));  // invalid and missing digits store 0
    EXPECT_EQ(decodeDigits(b.data(), 6), "12EF00");
    // Digit 3 is the low nibble of the second byte.
    EXPECT_EQ(digitAt(b.data(), 3), 0xF);
}

TEST(FieldCodecs, Bcd4) {
    struct Case {
        Bytes stored;
        int value;
    } decodes[] = {{{0x12, 0x34}, 1234},
                   {{0x00, 0x07}, 7},
                   {{0x1A, 0x00}, 0xFFFF},
                   {{0xFF, 0xFF}, 0xFFFF},
                   {{0x99, 0x9F}, 0xFFFF}};
    // Decoding yields 0xFFFF when any nibble is above 9, for example 0x1A.
    for (const Case& c : decodes)
        EXPECT_EQ(decodeBcd4(c.stored.data()), c.value);

    Case encodes[] = {{{0x12, 0x34}, 1234},
                      {{0x00, 0x07}, 7},
                      {{0xFF, 0xFF}, 0xFFFF},
                      {{0xFF, 0xFF}, 10000},
                      {{0xFF, 0xFF}, -1}};
    // Encoding writes 0xFF 0xFF both for 0xFFFF and for any value outside 0-9999.
    for (const Case& c : encodes) {
        Bytes b = {0x55, 0x55};
        encodeBcd4(b.data(), c.value);
        EXPECT_EQ(b, c.stored) << c.value;
    }
}

TEST(FieldCodecs, BitmapMostSignificantFirst) {
    Bytes map = {0x00, 0xFF};
    setBitmapBit(map.data(), 0, true);
    // Bit 9 is the 0x40 bit of the second byte, so clearing it turns 0xFF into 0xBF.
    setBitmapBit(map.data(), 9, false);
    EXPECT_EQ(map, (Bytes{0x80, 0xBF}));
    EXPECT_TRUE(bitmapBit(map.data(), 0));
    EXPECT_FALSE(bitmapBit(map.data(), 1));
    EXPECT_FALSE(bitmapBit(map.data(), 9));
    EXPECT_TRUE(bitmapBit(map.data(), 15));
}

TEST(FieldCodecs, BitsAcrossAWordKeepTheirNeighbours) {
    // 10 bits from bit 6 of a 16-bit word.
    Bytes b = {0xAB, 0xFF};
    // Taken as the word 0xABFF, bits 6-15 are 0xABFF >> 6 = 0x2AF. Writing 0x155 gives 0x5540 plus
    // the untouched low six bits 0x3F, which is 0x557F.
    EXPECT_EQ(readBits(b.data(), 2, 6, 10), 0x2AFu);
    writeBits(b.data(), 2, 6, 10, 0x155);
    EXPECT_EQ(b, (Bytes{0x55, 0x7F}));
    writeBits(b.data(), 2, 6, 10, 0xFFFFF);  // cut to the width
    EXPECT_EQ(b, (Bytes{0xFF, 0xFF}));
}

}  // namespace
}  // namespace qx::codec
