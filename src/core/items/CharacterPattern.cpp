/*
 * Picks the dot grid of a user display character from the set type and the display font bit, and
 * converts a stored pattern (one byte per row, leftmost dot in bit 7) to and from text. The
 * readers give a string of 0 and 1 per dot, two hexadecimal digits per row, or only the dots the
 * display can show. They all treat rows beyond the end of `stored` as zero. The writer checks the
 * whole input before it touches `stored`, so a rejected text leaves the bytes as they were.
 */
#include "items/CharacterPattern.h"

#include <vector>

#include "common/HexDigit.h"
#include "formats/TextNumbers.h"
#include "image/Eeprom.h"
#include "image/FixedPlaces.h"

namespace qx {
namespace {

// One table row: the set type and font bit that select a size, given as width, height, hidden top
// rows and hidden bottom rows.
struct SizeRow {
    bool mobile;
    bool fontBit;
    CharacterPatternSize size;
};

// clang-format off
constexpr SizeRow kSizes[] = {
    {false, false, {7, 32, 0, 0}},
    {false, true,  {7, 19, 1, 1}},
    {true,  false, {6, 17, 2, 3}},
    {true,  true,  {6, 8,  1, 0}},
};
// clang-format on

}  // namespace

// The four table rows cover every pair of flags, so the fallback to the first row is not reached
// with this table. A mobile set with the font bit gets 6 dots wide, 8 high, with the top row
// hidden.
CharacterPatternSize characterPatternSize(bool mobile, bool fontBit) {
    for (const SizeRow& row : kSizes)
        if (row.mobile == mobile && row.fontBit == fontBit) return row.size;
    return kSizes[0].size;
}

CharacterPatternSize characterPatternSize(const cmcEeprom& image, bool mobile) {
    return characterPatternSize(mobile, (image.GetByte(place::kFontByte) & place::kNFontBit) != 0);
}

// Hidden rows are dropped whole, and in each kept row the last column is dropped. With 7 by 19 and
// one hidden row at each end, rows 1 to 17 remain with 6 dots each: 102 dots, height 17, width 6.
void patternPicture(std::string& dots, int& width, int& height, std::string_view stored,
                    const CharacterPatternSize& size) {
    dots.clear();
    width = height = 0;
    for (int y = 0; y < size.height; ++y) {
        if (size.hidden(0, y)) continue;
        const auto row = static_cast<std::uint8_t>(
            static_cast<std::size_t>(y) < stored.size() ? stored[static_cast<std::size_t>(y)] : 0);
        for (int x = 0; x < size.width; ++x)
            if (!size.hidden(x, y)) dots += (row & (0x80 >> x)) ? '1' : '0';
        ++height;
    }
    // A size with every row hidden gives width 0 rather than a division by zero.
    width = height > 0 ? static_cast<int>(dots.size()) / height : 0;
}

// Unlike the picture, this keeps the hidden rows and column, so the length is always
// `size.dots()`.
std::string patternDigits(std::string_view stored, const CharacterPatternSize& size) {
    std::string out;
    out.reserve(static_cast<std::size_t>(size.dots()));
    for (int y = 0; y < size.height; ++y) {
        const auto row = static_cast<std::uint8_t>(
            static_cast<std::size_t>(y) < stored.size() ? stored[static_cast<std::size_t>(y)] : 0);
        for (int x = 0; x < size.width; ++x)
            out.push_back(row & (0x80 >> x) ? '1' : '0');
    }
    return out;
}

// Whole bytes are written, including the bits beyond the pattern's width, high nibble first.
void patternHex(std::string& out, std::string_view stored, const CharacterPatternSize& size) {
    out.clear();
    for (int y = 0; y < size.height; ++y) {
        const auto row = static_cast<std::uint8_t>(
            static_cast<std::size_t>(y) < stored.size() ? stored[static_cast<std::size_t>(y)] : 0);
        out.push_back(hexDigitChar(row >> 4));
        out.push_back(hexDigitChar(row));
    }
}

// A count of twice the height is read as hexadecimal, even if every digit is 0 or 1. The widths in
// the table are 6 and 7, so that count never equals a dot count: 7 by 32 takes 64 digits as hex
// and 224 as dots.
bool storePatternText(std::string& stored, std::string_view text,
                      const CharacterPatternSize& size) {
    std::vector<int> digits;
    bool binary = true;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
        const int d = textnum::hexValue(c);
        if (d < 0) return false;
        binary = binary && d <= 1;
        digits.push_back(d);
    }
    if (stored.size() < static_cast<std::size_t>(size.height)) return false;
    if (static_cast<int>(digits.size()) == 2 * size.height) {
        for (int y = 0; y < size.height; ++y)
            stored[static_cast<std::size_t>(y)] =
                static_cast<char>(digits[static_cast<std::size_t>(2 * y)] << 4 |
                                  digits[static_cast<std::size_t>(2 * y + 1)]);
        return true;
    }
    if (!binary || static_cast<int>(digits.size()) != size.dots()) return false;
    // Only the `width` leftmost bits of each row are set or cleared, from the digit at x + y *
    // width.
    for (int y = 0; y < size.height; ++y) {
        // The bits right of the pattern are not the editor's to clear.
        auto row = static_cast<std::uint8_t>(stored[static_cast<std::size_t>(y)]);
        for (int x = 0; x < size.width; ++x) {
            const auto bit = static_cast<std::uint8_t>(0x80 >> x);
            row = digits[static_cast<std::size_t>(x + y * size.width)]
                      ? static_cast<std::uint8_t>(row | bit)
                      : static_cast<std::uint8_t>(row & ~bit);
        }
        stored[static_cast<std::size_t>(y)] = static_cast<char>(row);
    }
    return true;
}

}  // namespace qx
