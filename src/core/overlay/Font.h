#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "overlay/Colors.h"

namespace qx {

enum FontStyleBit : std::uint8_t {
    kFontBold = 1,
    kFontItalic = 2,
    kFontUnderline = 4,
    kFontStrikeOut = 8,
};

enum class FontPitch : std::uint8_t { Default, Variable, Fixed };

// A font as the overlay describes it, free of any toolkit: the desktop program
// makes a real font of it, the printing code scales it. Heights follow the
// overlay's convention: negative is the character height in pixels, positive
// the cell height; sizes in points convert at 96 pixels per inch.
struct Font {
    static constexpr int kPixelsPerInch = 96;
    static constexpr int kDefaultHeight = -12;
    static constexpr int kDefaultCharset = 1;  // DEFAULT_CHARSET

    int charset = kDefaultCharset;
    std::string face;  // empty: the desktop's default face
    Color color = clWindowText;
    int height = kDefaultHeight;
    std::uint8_t style = 0;  // FontStyleBit
    FontPitch pitch = FontPitch::Default;

    int size() const;  // points
    void setSize(int points);

    bool bold() const { return style & kFontBold; }
    bool operator==(const Font&) const = default;
};

// Applies "charset,face,colour,height,size,style,pitch"; an empty or missing
// field keeps that property, unknown names are ignored.
void applyFontSpec(Font& font, std::string_view spec);

// The overlay's name of a character set, or -1.
int charsetOfName(std::string_view name);

}  // namespace qx
