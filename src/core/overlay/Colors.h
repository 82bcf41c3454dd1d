#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qx {

// 0x00BBGGRR for fixed colours; 0x80000000 plus an index for the desktop's
// system colours, which the desktop program resolves.
using cmcColor = std::uint32_t;

inline constexpr cmcColor kSystemColorBit = 0x80000000u;
inline constexpr cmcColor clBlack = 0x00000000u;
inline constexpr cmcColor clGray = 0x00808080u;
inline constexpr cmcColor clSilver = 0x00C0C0C0u;
inline constexpr cmcColor clWhite = 0x00FFFFFFu;
inline constexpr cmcColor clHighlight = 0x8000000Du;
inline constexpr cmcColor clHighlightText = 0x8000000Eu;
inline constexpr cmcColor clBtnFace = 0x8000000Fu;
inline constexpr cmcColor clWindow = 0x80000005u;
inline constexpr cmcColor clWindowText = 0x80000008u;
inline constexpr cmcColor clGrayText = 0x80000011u;

// The overlay's colour names (clRed, clWindow, ...); nothing for any other text.
std::optional<cmcColor> colorOfName(std::string_view name);

}  // namespace qx
