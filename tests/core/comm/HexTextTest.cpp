/*
 * Checks conversion between hex text and bytes. hexTextToBytes and appendHexText pair hex digits
 * into bytes and skip every other character, and bytesToHexText writes upper-case pairs with an
 * optional separator. Each case also checks that appending keeps what the buffer already held.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comm/Buff.h"
#include "comm/HexText.h"

namespace qx {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(HexTextTest, DigitsPairIntoBytesAndEverythingElseIsSkipped) {
    struct Case {
        const char* text;
        Bytes bytes;
    } cases[] = {
        {"FEFE EE EF E0 5513 0000 FD",
         {0xFE, 0xFE, 0xEE, 0xEF, 0xE0, 0x55, 0x13, 0x00, 0x00, 0xFD}},
        {"abC", {0xAB, 0xC0}},          // odd last digit is the high nibble
        {"0x1g-2\t3\n", {0x01, 0x23}},  // x, g, punctuation and blanks skipped
        {"F E", {0xFE}},                // a blank does not end a byte
        {"", {}},
        {" -- zz ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(hexTextToBytes(c.text), c.bytes);
        cmcBuff b;
        b.append(0x42);
        // Appends after the existing 0x42, which must stay first.
        appendHexText(b, c.text);
        Bytes expected{0x42};
        expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(Bytes(b.view().begin(), b.view().end()), expected);
    }
}

TEST(HexTextTest, BytesBecomeUpperCaseText) {
    const Bytes bytes{0xFE, 0x0A, 0x00, 0x5b};
    EXPECT_EQ(bytesToHexText(bytes), "FE0A005B");
    EXPECT_EQ(bytesToHexText(bytes, " "), "FE 0A 00 5B");
    EXPECT_EQ(bytesToHexText(Bytes{}), "");
    // A round trip through separated text returns the original bytes.
    EXPECT_EQ(hexTextToBytes(bytesToHexText(bytes, " ")), bytes);
}

}  // namespace
}  // namespace qx
