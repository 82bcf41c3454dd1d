#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace qx {

// The SHA-256 digest of `bytes` in lower-case hexadecimal: how a report
// names an image exactly, so that a technician can tell which data went out.
std::string sha256Hex(std::span<const std::uint8_t> bytes);

}  // namespace qx
