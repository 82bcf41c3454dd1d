#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qx {

// 0x00BBGGRR for fixed colours; 0x80000000 plus an index for the desktop's
// system colours, which the desktop program resolves.
using Color = std::uint32_t;

inline constexpr Color kSystemColorBit = 0x80000000u;
inline constexpr Color clBlack = 0x00000000u;
inline constexpr Color clGray = 0x00808080u;
inline constexpr Color clSilver = 0x00C0C0C0u;
inline constexpr Color clWhite = 0x00FFFFFFu;
inline constexpr Color clHighlight = 0x8000000Du;
inline constexpr Color clHighlightText = 0x8000000Eu;
inline constexpr Color clBtnFace = 0x8000000Fu;
inline constexpr Color clWindow = 0x80000005u;
inline constexpr Color clWindowText = 0x80000008u;
inline constexpr Color clGrayText = 0x80000011u;

// The overlay's colour names (clRed, clWindow, ...); nothing for any other text.
std::optional<Color> colorOfName(std::string_view name);

}  // namespace qx
