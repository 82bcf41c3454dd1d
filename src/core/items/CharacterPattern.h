#pragma once

#include <string>
#include <string_view>

namespace qx {

class cmcEeprom;

// The dots of one user display character: its size follows the set (the
// mobile sets have a narrower display) and the display font bit, and some of
// its dots lie outside what the display can show.
struct CharacterPatternSize {
    int width = 7;
    int height = 32;
    int hiddenTop = 0;     // rows the display cannot show, at the top
    int hiddenBottom = 0;  // ... and at the bottom; the last column never shows

    int dots() const { return width * height; }
    bool hidden(int x, int y) const {
        return x == width - 1 || y < hiddenTop || y >= height - hiddenBottom;
    }
};

CharacterPatternSize characterPatternSize(bool mobile, bool fontBit);
CharacterPatternSize characterPatternSize(const cmcEeprom& image, bool mobile);

// A pattern is stored one byte per row, its leftmost dot in bit 7; the rows
// beyond the pattern's height keep what they hold.
inline constexpr int kPatternBytes = 48;
std::string patternDigits(std::string_view stored, const CharacterPatternSize& size);
// The pattern's rows as the cell shows them: two hexadecimal digits a row.
void patternHex(std::string& out, std::string_view stored, const CharacterPatternSize& size);
// Takes either form: one 0 or 1 per dot (what the editor hands back; the
// bits beside a row stay), or two hexadecimal digits per row (what the cell
// shows; whole bytes). Blanks between them are allowed. False, and `stored`
// untouched, for anything else.
bool storePatternText(std::string& stored, std::string_view text, const CharacterPatternSize& size);

// The dots the display shows, '1' on and '0' off, row by row: the rows and
// the column it cannot show are left out. `width` and `height` give the size.
void patternPicture(std::string& dots, int& width, int& height, std::string_view stored,
                    const CharacterPatternSize& size);

// What opening the editor on a pattern cell carries.
struct CharacterPatternRequest {
    int record = 0;
    CharacterPatternSize size;
    std::string digits;  // one '0' or '1' per dot, row by row
};

}  // namespace qx
