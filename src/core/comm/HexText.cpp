/*
 * Converts between bytes and hexadecimal text. One decoder pairs digits into bytes and passes them
 * either to a vector or to a cmcBuff, and an encoder writes two digits per byte.
 */
#include "comm/HexText.h"

#include "comm/Buff.h"
#include "common/HexDigit.h"

namespace qx {
namespace {

template <typename Sink>
void decode(std::string_view text, Sink&& put) {
    // Holds the pending high digit, -1 when there is none. For "1a b" the decoder emits 0x1A; then
    // b waits, and the check after the loop emits 0xB0.
    int high = -1;
    for (char c : text) {
        int v = hexDigitValue(c);
        if (v < 0) continue;
        if (high < 0) {
            high = v;
        } else {
            put(static_cast<std::uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    if (high >= 0) put(static_cast<std::uint8_t>(high << 4));
}

}  // namespace

std::vector<std::uint8_t> hexTextToBytes(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2 + 1);
    decode(text, [&](std::uint8_t b) { bytes.push_back(b); });
    return bytes;
}

void appendHexText(cmcBuff& buff, std::string_view text) {
    decode(text, [&](std::uint8_t b) { buff.append(b); });
}

std::string bytesToHexText(std::span<const std::uint8_t> bytes, std::string_view separator) {
    std::string text;
    // n bytes need 2n digits plus n - 1 separators, so this reserves room for one separator more
    // than is used.
    text.reserve(bytes.size() * (2 + separator.size()));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) text += separator;
        text += hexDigitChar(bytes[i] >> 4);
        text += hexDigitChar(bytes[i]);
    }
    return text;
}

}  // namespace qx
