#pragma once

#include <cstdint>
#include <string_view>

#include "image/Kinds.h"

namespace qx {

struct Font;

// What the directive lines of a sheet ask about the radio: the model variant
// and bits of the memory image. The application controller provides it.
class LayoutConditions {
public:
    virtual ~LayoutConditions() = default;
    virtual ModelKind modelKind() const = 0;
    virtual std::uint8_t imageByte(std::int64_t address) const = 0;
};

// Size of one line of text in a font, in pixels. The desktop program measures
// with real fonts (or the printer's); tests and the command-line tool with a
// fixed-width stand-in.
class TextMeasure {
public:
    struct Extent {
        int width = 0;
        int height = 0;
    };
    virtual ~TextMeasure() = default;
    virtual Extent lineExtent(const Font& font, std::string_view line) = 0;
};

// Cells whose values are texts of up to n of the printable characters (32 to
// 126), names typed by the user: their columns hold n of the widest of those
// characters, whatever the texts are now.
class CellTexts {
public:
    virtual ~CellTexts() = default;
    // n for such an item; 0 for any other.
    virtual int textLength(int item) const = 0;
};

// Width of the widest line and height of all lines of a text ('\n' between
// lines); an empty text measures as one empty line.
TextMeasure::Extent measureText(TextMeasure& measure, const Font& font, std::string_view text);

}  // namespace qx
