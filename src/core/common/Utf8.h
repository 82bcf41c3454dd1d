#pragma once

#include <cstddef>
#include <string>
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

// A byte as the character of its code (U+0000 to U+00FF): how a text of the
// radio's own single-byte character set goes into UTF-8, so that any byte
// goes out and comes back unchanged.
inline void appendByteAsCodePoint(std::string& out, unsigned char c) {
    if (c < 0x80) {
        out += char(c);
    } else {
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 0x3F));
    }
}

inline std::string bytesAsCodePoints(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes)
        appendByteAsCodePoint(out, static_cast<unsigned char>(c));
    return out;
}

}  // namespace qx
