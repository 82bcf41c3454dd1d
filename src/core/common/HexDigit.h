#pragma once

namespace qx {

// One hexadecimal digit of either case; -1 for any other character.
constexpr int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The upper-case digit of the low four bits of v.
constexpr char hexDigitChar(int v) {
    return "0123456789ABCDEF"[v & 0xF];
}

}  // namespace qx
