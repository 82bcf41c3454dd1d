#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

class cmcBuff;

// Byte text as speed scripts and frame templates write it: hexadecimal digits
// of either case pair up into bytes, first digit high; every other character
// is skipped. An odd last digit is the high nibble of a final byte.
std::vector<std::uint8_t> hexTextToBytes(std::string_view text);
// Appends the bytes of the text to the buffer.
void appendHexText(cmcBuff& buff, std::string_view text);

// Two upper-case digits per byte, `separator` between bytes.
std::string bytesToHexText(std::span<const std::uint8_t> bytes, std::string_view separator = {});

}  // namespace qx
