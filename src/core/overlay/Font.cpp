/*
 * Reads the overlay's comma-separated font specs into a Font and converts between its pixel
 * heights and point sizes. applyFontSpec walks the spec field by field and hands each field to a
 * charset name table, to colorOfName, to scaledValue or to the style and pitch names. size and
 * setSize both go through mulDiv and bounded, so every height and size stays within ±4096.
 */
#include "overlay/Font.h"

#include <algorithm>

#include "overlay/TextScan.h"

namespace qx {
namespace {

struct NamedCharset {
    const char* name;
    int value;
};

constexpr NamedCharset kCharsets[] = {
    {"ANSI_CHARSET", 0},      {"DEFAULT_CHARSET", 1},    {"SYMBOL_CHARSET", 2},
    {"MAC_CHARSET", 77},      {"SHIFTJIS_CHARSET", 128}, {"HANGEUL_CHARSET", 129},
    {"JOHAB_CHARSET", 130},   {"GB2312_CHARSET", 134},   {"CHINESEBIG5_CHARSET", 136},
    {"GREEK_CHARSET", 161},   {"TURKISH_CHARSET", 162},  {"VIETNAMESE_CHARSET", 163},
    {"HEBREW_CHARSET", 177},  {"ARABIC_CHARSET", 178},   {"BALTIC_CHARSET", 186},
    {"RUSSIAN_CHARSET", 204}, {"THAI_CHARSET", 222},     {"EASTEUROPE_CHARSET", 238},
    {"OEM_CHARSET", 255},
};

// Face names are cut to at most this many bytes, and the cut never falls inside a character as
// scan::charWidth measures it.
constexpr std::size_t kMaxFaceLength = 31;

// Heights and sizes far beyond any screen or printed font are an overlay's
// typing error; bounded, every width and height measured from them stays far
// inside the integers.
constexpr std::int64_t kMaxFontHeight = 4096;

int bounded(std::int64_t v) {
    return static_cast<int>(std::clamp(v, -kMaxFontHeight, kMaxFontHeight));
}

// a * b / c rounded half away from zero, in 64 bits.
std::int64_t mulDiv(std::int64_t a, std::int64_t b, std::int64_t c) {
    const std::int64_t p = a * b;
    // Example: mulDiv(10, 96, 72) gives 960, then 996 after adding 36, then 13 after integer
    // division. So setSize(10) stores height -13, and size() then maps -13 back to 10 points.
    return (p >= 0 ? p + c / 2 : p - c / 2) / c;
}

// A height or size field: a number (0 keeps the value) or "%p", p percent of
// the current value (a result of 0 becomes 1). Returns false to keep it.
bool scaledValue(std::string_view field, int current, int& out) {
    field = scan::trimBlanks(field);
    if (field.empty()) return false;
    if (field[0] == '%') {
        // Example: "%150" on height -12 gives -12 * 150 / 100 = -18. The division truncates toward
        // zero, and only a result of exactly 0 is replaced by 1.
        const std::int64_t v = std::int64_t(current) * scan::decimal(field.substr(1)) / 100;
        out = v == 0 ? 1 : bounded(v);
        return true;
    }
    const int v = scan::decimal(field);
    // A plain 0 means "keep the current value" rather than setting a zero height or size.
    if (v == 0) return false;
    out = bounded(v);
    return true;
}

}  // namespace

int Font::size() const {
    return bounded(-mulDiv(height, 72, kPixelsPerInch));
}

void Font::setSize(int points) {
    height = bounded(-mulDiv(points, kPixelsPerInch, 72));
}

// Names must match exactly, case included. The search is a linear walk of the fixed list.
int charsetOfName(std::string_view name) {
    for (const NamedCharset& c : kCharsets) {
        if (name == c.name) return c.value;
    }
    return -1;
}

void applyFontSpec(Font& font, std::string_view spec) {
    // Each field is the text up to the next comma, or the whole rest when there is none. A spec
    // with fewer commas stops early, and anything after the seventh field is ignored.
    for (int field = 0; field < 7; ++field) {
        const std::size_t comma = spec.find(',');
        const std::string_view f = spec.substr(0, comma);
        switch (field) {
            case 0:
                if (int cs = charsetOfName(scan::trimBlanks(f)); cs >= 0) font.charset = cs;
                break;
            case 1: {
                const std::string_view face = scan::skipBlanks(f);
                if (face.empty()) break;
                std::size_t n = 0;
                // Whole characters are added while they fit in kMaxFaceLength bytes.
                while (n < face.size()) {
                    const std::size_t w = scan::charWidth(face, n);
                    if (n + w > kMaxFaceLength) break;
                    n += w;
                }
                font.face.assign(face.substr(0, n));
                break;
            }
            case 2:
                if (auto c = colorOfName(scan::trimBlanks(f))) font.color = *c;
                break;
            case 3:
                // The height is both the current value and the output, so it stays untouched when
                // scaledValue declines.
                scaledValue(f, font.height, font.height);
                break;
            case 4: {
                int points;
                // A size goes through points and back. Example: "%200" on height -12 takes size 9,
                // scales it to 18, and stores height -24, so the result is rounded twice.
                if (scaledValue(f, font.size(), points)) font.setSize(points);
                break;
            }
            case 5: {
                bool first = true;
                std::string_view rest = f;
                while (true) {
                    const std::size_t plus = rest.find('+');
                    const std::string_view name = scan::trimBlanks(rest.substr(0, plus));
                    std::uint8_t bit = name == "fsBold"        ? kFontBold
                                       : name == "fsItalic"    ? kFontItalic
                                       : name == "fsUnderline" ? kFontUnderline
                                       : name == "fsStrikeOut" ? kFontStrikeOut
                                                               : 0;
                    if (bit) {
                        // The old style is replaced only once a known name appears.
                        // "fsBold+fsItalic" sets style 3 and drops any earlier underline, while a
                        // field holding only unknown names keeps the old style.
                        if (first) font.style = 0;
                        first = false;
                        font.style |= bit;
                    }
                    if (plus == std::string_view::npos) break;
                    rest = rest.substr(plus + 1);
                }
                break;
            }
            case 6: {
                const std::string_view name = scan::trimBlanks(f);
                // An unknown or empty pitch name leaves the pitch as it was.
                if (name == "fpDefault") font.pitch = FontPitch::Default;
                if (name == "fpVariable") font.pitch = FontPitch::Variable;
                if (name == "fpFixed") font.pitch = FontPitch::Fixed;
                break;
            }
        }
        if (comma == std::string_view::npos) break;
        spec = spec.substr(comma + 1);
    }
}

}  // namespace qx
