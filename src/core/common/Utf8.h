#pragma once

#include <cstddef>
#include <string_view>

namespace qx {

// The overlay files, and so every text that reaches a screen, are UTF-8.
// Separators of the overlay's markup are ASCII and never occur inside a
// multi-byte character; scanners still step a whole character at a time so
// that a text cut to a length never ends in the middle of one.

// Bytes of the character at s[i]: the length its lead byte announces when the
// continuation bytes are all there, else 1 (a stray byte counts alone).
inline std::size_t utf8Width(std::string_view s, std::size_t i) {
    const unsigned char lead = static_cast<unsigned char>(s[i]);
    const std::size_t n = lead >= 0xC2 && lead <= 0xDF   ? 2
                          : lead >= 0xE0 && lead <= 0xEF ? 3
                          : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                         : 1;
    if (n == 1 || i + n > s.size()) return 1;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    return n;
}

}  // namespace qx
