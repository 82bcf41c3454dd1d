#pragma once

namespace qx {

// The overlay files may carry double-byte (Shift JIS) text; a separator byte
// that is the second byte of such a character must not split a field or a row.
inline bool isDoubleByteLead(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

}  // namespace qx
