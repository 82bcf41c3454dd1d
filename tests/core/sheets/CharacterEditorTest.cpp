// The character pattern editor's logic: what the tools, the mouse and the keys
// do to the dots, the sizes and geometry, and the pattern cell that opens the
// editor and stores what it hands back.
#include "sheets/CharacterEditor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/FixedPlaces.h"
#include "overlay/GTex.h"
#include "support/FakeScreen.h"
#include "support/HandlerFixture.h"

namespace qx {
namespace {

// Rows written with "|" between them, for reading.
std::string dots(std::string rows) {
    // Turns "1000|0110|0000" into "100001100000": twelve digits, row by row, which is the form
    // digits() and accept() return.
    std::erase(rows, '|');
    return rows;
}

// A 4 x 3 pattern with nothing hidden: small enough to spell out.
constexpr CharacterPatternSize kSmall{4, 3, 0, 0};

// One scripted input. Its defaults are a left-button press on a dot, so {'p', 0, 0} needs no more
// fields. The booleans fill in the order left, right, onDot, so {'m', 3, 2, true, false, false}
// means a move with the left button held but off the dots.
struct Step {
    char op;  // p press, m move, r release, b toolbar button (x = image), k key (x = PatternKey)
    int x = 0;
    int y = 0;
    bool left = true;
    bool right = false;
    bool onDot = true;
};

// A named script: the editor starts from `start`, and `shownAfter` is what it must show once every
// step has run, both in the "|" row form.
struct ToolCase {
    const char* name;
    const char* start;
    std::vector<Step> steps;
    const char* shownAfter;
};

// Replays the steps in order on a fresh kSmall editor. The editor is returned so the caller can
// read the dots and the drag state afterwards.
cuiCEdit run(const ToolCase& c, test::FakeScreen& screen, cmcGTex& texts) {
    cuiCEdit e(kSmall, dots(c.start));
    for (const Step& s : c.steps) {
        switch (s.op) {
            case 'p':
                e.press(s.x, s.y, s.left, s.right);
                break;
            case 'm':
                e.move(s.x, s.y, s.onDot, s.left, s.right);
                break;
            case 'r':
                // Release always reports both buttons up, whichever button started the drag.
                e.release(false, false);
                break;
            case 'b':
                // For 'b', x is a toolbar image; the screen and texts are passed through in case
                // the image asks a question.
                e.button(s.x, screen, texts);
                break;
            case 'k':
                // For 'k', x is the PatternKey's integer value, cast back.
                e.key(static_cast<PatternKey>(s.x));
                break;
        }
    }
    return e;
}

// The overlay supplies the title and the two-line clear question. ClearAsksFirst expects the
// caption "QX" and the text "Clear it all?\nSure?" in the message box.
class CharacterEditor : public ::testing::Test {
protected:
    test::FakeScreen screen;
    test::MemoryOverlay ovl{{"#GI_Sys_AppTitle", "QX", "#", "#GI_AppMess_Confirm_CEdit_Clear",
                             "Clear it all?", "Sure?", "#"}};
};

// Integer shorthands, so images and keys fit into Step's int x field.
constexpr int kRect = cuiCEdit::kImageRectangle;
constexpr int kShift = cuiCEdit::kImageShift;
constexpr int kKeyRight = static_cast<int>(PatternKey::Right);
constexpr int kKeyDown = static_cast<int>(PatternKey::Down);
constexpr int kKeyDraw = static_cast<int>(PatternKey::Draw);
constexpr int kKeyErase = static_cast<int>(PatternKey::Erase);
constexpr int kKeyEscape = static_cast<int>(PatternKey::Escape);

// Trace of "rectangle: the pointer is clamped": the press is at (1,1) and the move goes to (9,-4),
// which clamps to (3,0). The rectangle then covers x 1..3 and y 0..1, giving 0111|0111|0000. Trace
// of "shift wraps": the drag from (1,1) to (-1,-1) moves dots by (-2,-2). The dot at (0,0) wraps
// to (2,1) in the 4 x 3 pattern.
TEST_F(CharacterEditor, ToolsMouseAndKeys) {
    const ToolCase cases[] = {
        {"pen draws along a left drag",
         "0000|0000|0000",
         {{'p', 0, 0}, {'m', 1, 1}, {'m', 2, 1}, {'r'}},
         "1000|0110|0000"},
        {"a right pen drag clears set dots",
         "1111|1111|0000",
         {{'p', 1, 0, false, true}, {'m', 2, 0, false, true}, {'m', 2, 1, false, true}, {'r'}},
         "1001|1101|0000"},
        {"pen off the dots draws nothing",
         "0000|0000|0000",
         {{'p', 0, 0}, {'m', 3, 2, true, false, false}, {'r'}},
         "1000|0000|0000"},
        {"a move with the button let go draws nothing",
         "0000|0000|0000",
         {{'p', 0, 0}, {'m', 2, 2, false, false}, {'r'}},
         "1000|0000|0000"},
        {"press outside the pattern is ignored",
         "0000|0000|0000",
         {{'p', 5, 0}, {'m', 1, 1}, {'r'}},
         "0000|0000|0000"},
        {"rectangle: the pointer is clamped into the pattern",
         "0000|0000|0000",
         {{'b', kRect}, {'p', 1, 1}, {'m', 9, -4, true, false, false}, {'r'}},
         "0111|0111|0000"},
        {"rectangle with the right button clears under it",
         "1111|1111|1111",
         {{'b', kRect}, {'p', 2, 2, false, true}, {'m', 1, 1, false, true}, {'r'}},
         "1111|1001|1001"},
        {"shift by one dot right moves the last column to the first",
         "0001|0010|1000",
         {{'b', kShift}, {'p', 0, 0}, {'m', 1, 0}, {'r'}},
         "1000|0001|0100"},
        {"shift wraps both ways past the edges",
         "1000|0000|0000",
         {{'b', kShift}, {'p', 1, 1}, {'m', -1, -1, true, false, false}, {'r'}},
         "0000|0010|0000"},
        {"keys: space presses the pen, arrows drag, space lets go",
         "0000|0000|0000",
         {{'k', kKeyRight},
          {'k', kKeyDraw},
          {'k', kKeyRight},
          {'k', kKeyDown},
          {'k', kKeyDraw},
          {'k', kKeyDown}},
         "0110|0010|0000"},
        {"keys: delete erases a rectangle",
         "1111|1111|1111",
         {{'b', kRect}, {'k', kKeyErase}, {'k', kKeyRight}, {'k', kKeyDown}, {'k', kKeyErase}},
         "0011|0011|1111"},
        {"keys: escape drops a rectangle in progress",
         "0000|0000|0000",
         {{'b', kRect}, {'k', kKeyDraw}, {'k', kKeyDown}, {'k', kKeyRight}, {'k', kKeyEscape}},
         "0000|0000|0000"},
        {"the cursor stops at the edges",
         "0000|0000|0000",
         {{'k', static_cast<int>(PatternKey::Left)},
          {'k', static_cast<int>(PatternKey::Up)},
          {'k', kKeyDraw},
          {'k', kKeyDraw}},
         "1000|0000|0000"},
    };
    // Each case runs in a fresh editor and is traced by name. Any failure shows which script
    // broke.
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(c.name);
        cuiCEdit e = run(c, screen, ovl.texts);
        // The key script moves the cursor right to (1,0) and presses the pen, which sets that dot.
        // It then drags to (2,0) and (2,1), lets go, and moves down to (2,2) without drawing.
        EXPECT_EQ(e.digits(), dots(c.shownAfter));
        // No case leaves a drag open. Even the Escape case has dropped its rectangle.
        EXPECT_FALSE(e.dragging());
        // Add is the mode shown once nothing is being dragged; drags show Erase or Replace only
        // while under way.
        EXPECT_EQ(e.combine(), PatternCombine::Add);
    }
}

// While a drag is under way the window shows what it would do; the release
// makes it the pattern.
TEST_F(CharacterEditor, DragsShowTheirOverlayUntilReleased) {
    // The pattern starts full so that erasing shows up as zeros.
    cuiCEdit e(kSmall, dots("1111|1111|1111"));
    e.button(kRect, screen, ovl.texts);
    // A right-button press starts an erasing rectangle. The move's arguments are x, y, onDot,
    // left, right.
    e.press(0, 0, false, true);
    e.move(1, 0, true, false, true);
    EXPECT_EQ(e.combine(), PatternCombine::Erase);
    EXPECT_EQ(e.digits(), dots("0011|1111|1111"));
    // Shrinking the rectangle back to (0,0) gives back the dot at (1,0). The overlay is recomputed
    // from the stored pattern, not from the last view.
    e.move(0, 0, true, false, true);
    EXPECT_EQ(e.digits(), dots("0111|1111|1111")) << "a smaller rectangle gives the dots back";
    e.release(false, false);
    // accept() returns the pattern as digits, in the same row form as digits().
    EXPECT_EQ(e.accept(), dots("0111|1111|1111"));

    // A left drag of one row down in shift mode rotates the rows. The last row, 1111, comes to the
    // top, and 0111 moves to row 1.
    e.button(kShift, screen, ovl.texts);
    e.press(0, 0, true, false);
    e.move(0, 1, true, true, false);
    EXPECT_EQ(e.combine(), PatternCombine::Replace);
    EXPECT_EQ(e.digits(), dots("1111|0111|1111"));
    EXPECT_EQ(e.accept(), dots("1111|0111|1111")) << "OK keeps a drag still under way";
}

// The first answer is Cancel, so the clear must leave every dot and return false after exactly one
// question.
TEST_F(CharacterEditor, ClearAsksFirst) {
    cuiCEdit e(kSmall, dots("1010|0101|1111"));
    screen.answer(MsgAnswer::Cancel);
    EXPECT_FALSE(e.button(cuiCEdit::kImageClear, screen, ovl.texts));
    EXPECT_EQ(e.digits(), dots("1010|0101|1111"));
    ASSERT_EQ(screen.boxes.size(), 1u);
    EXPECT_EQ(screen.boxes[0].caption, "QX");
    EXPECT_EQ(screen.boxes[0].text, "Clear it all?\nSure?");
    EXPECT_EQ(screen.boxes[0].icon, MsgIcon::Warning);
    EXPECT_EQ(screen.boxes[0].buttons, MsgButtons::OkCancel);

    screen.answer(MsgAnswer::Ok);
    EXPECT_TRUE(e.button(cuiCEdit::kImageClear, screen, ovl.texts));
    EXPECT_EQ(e.digits(), dots("0000|0000|0000"));
    // An unknown image returns false and asks nothing, so the box count stays at two.
    EXPECT_FALSE(e.button(99, screen, ovl.texts)) << "other images do nothing";
    EXPECT_EQ(screen.boxes.size(), 2u);
}

// One case for each combination of the two flags. For every row, column 0 must be hidden exactly
// on the listed rows, and the last column must be hidden on every row.
TEST(CharacterPatternSize, BySetAndFontBit) {
    struct Case {
        bool mobile, fontBit;
        int width, height;
        std::vector<int> hiddenRows;  // besides the last column
    };
    const Case cases[] = {
        {false, false, 7, 32, {}},
        {false, true, 7, 19, {0, 18}},
        {true, false, 6, 17, {0, 1, 14, 15, 16}},
        {true, true, 6, 8, {0}},
    };
    // The trace names the case by its two flags as 0/1 digits.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mobile) + std::to_string(c.fontBit));
        const CharacterPatternSize s = characterPatternSize(c.mobile, c.fontBit);
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.height, c.height);
        for (int y = 0; y < s.height; ++y) {
            const bool rowHidden =
                std::find(c.hiddenRows.begin(), c.hiddenRows.end(), y) != c.hiddenRows.end();
            EXPECT_EQ(s.hidden(0, y), rowHidden) << "row " << y;
            EXPECT_TRUE(s.hidden(s.width - 1, y));
        }
    }
    // Both 75 and 100 give 14 dots, while 150 gives 21.
    EXPECT_EQ(patternPixelSize(100), 14);
    EXPECT_EQ(patternPixelSize(75), 14);
    EXPECT_EQ(patternPixelSize(150), 21);
}

// The arguments are dot size 14 and a 7 x 19 pattern. Dots repeat every 15 pixels from an origin
// of 2, so dot (1,2) starts at 2 + 15 = 17 and 2 + 30 = 32. The frame is 7 * 15 + 3 = 108 pixels
// wide.
TEST(PatternGeometry, DotsGapsAndFrame) {
    const PatternGeometry g{14, 7, 19};
    EXPECT_EQ(g.dot(0, 0), (PixelRect{2, 2, 14, 14}));
    EXPECT_EQ(g.dot(1, 2), (PixelRect{17, 32, 14, 14}));
    EXPECT_EQ(g.frame(), (PixelRect{0, 0, 7 * 15 + 3, 19 * 15 + 3}));
    struct Case {
        int px, py, x, y;
        bool onDot;
    };
    // Hit rounds down. (16,5) falls in the one-pixel gap between dot 0 (2..15) and dot 1, and
    // (-40,5) gives floor(-42 / 15) = -3. (200,5) gives 198 / 15 = 13, which lies outside the 7
    // columns.
    const Case cases[] = {
        {2, 2, 0, 0, true},  {15, 15, 0, 0, true},  {16, 5, 0, 0, false},  // the gap
        {17, 5, 1, 0, true}, {0, 0, -1, -1, false}, {-40, 5, -3, 0, false}, {200, 5, 13, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.px) + "," + std::to_string(c.py));
        const PatternGeometry::Hit h = g.hit(c.px, c.py);
        EXPECT_EQ(h.x, c.x);
        EXPECT_EQ(h.y, c.y);
        EXPECT_EQ(h.onDot, c.onDot);
    }
    // The preview uses 4 pixels a dot: 7 * 4 = 28 and 19 * 4 = 76. It is centred in the 60 x 100
    // area at (60 - 28) / 2 = 16 and (100 - 76) / 2 = 12.
    EXPECT_EQ(previewPattern({0, 0, 60, 100}, 7, 19), (PixelRect{16, 12, 28, 76}));
}

// The pattern cell on a factory image: it tells what it holds, Enter opens
// the editor with the stored dots, and the digits handed back are stored one
// row a byte, leftmost dot first, without touching the bits beside them.
using PatternCell = test::HandlerTest;

// Setting the font bit on this model gives the 7 x 19 pattern, so the cell shows 19 rows as two
// hex digits each.
TEST_F(PatternCell, OpensWithTheStoredDotsAndStoresWhatComesBack) {
    useKind(ModelKind::Lmr);
    image.SetByte(place::kFontByte, image.GetByte(place::kFontByte) | place::kNFontBit);
    const CellRef cell = CellRef::temporary(cell::CT_CEdit, item::CL_CEdit, 3);
    handler.query(cell, answer);
    EXPECT_EQ(answer.text, std::string(38, '0')) << "19 rows in hexadecimal";

    std::string digits(133, '0');
    // Dots 0 and 6 of row 0 are the leftmost and seventh bits of the byte, 0x80 | 0x02 = 0x82. Dot
    // 3 of row 18 is 0x10, which the next query shows as "82 ... 10".
    digits[0] = digits[6] = digits[7 * 18 + 3] = '1';
    const cmcEeprom before = image;
    EXPECT_TRUE(handBackPattern(handler, 3, digits));
    handler.query(cell, answer);
    EXPECT_EQ(answer.text, "82" + std::string(34, '0') + "10");

    // Only the three rows' bytes of record 3 changed.
    int changed = 0;
    // Compares every byte of the image with the copy taken before the hand-back.
    for (int a = 0; a < image.size(); ++a)
        changed += image.GetByte(a) != before.GetByte(a);
    EXPECT_EQ(changed, 2) << "rows 0 and 18";

    app.calls.clear();
    // Enter opens the editor with the record number, the pattern size and the 133 stored digits;
    // the fake app records each call as a string.
    handler.event(cell, ItemEvent::key(ev::kEnter), answer);
    EXPECT_EQ(app.calls, (std::vector<std::string>{"pattern 3 7x19 " + digits}));
    app.calls.clear();
    handler.query(cell, answer);
    handler.event(cell, ItemEvent::key(ev::kSpace), answer);
    EXPECT_TRUE(app.calls.empty()) << "only Enter opens it, never a query";
    EXPECT_EQ(handler.event(cell, ItemEvent::key('f'), answer), kResultEditor)
        << "a hexadecimal digit starts typing the rows";
    EXPECT_EQ(answer.text, "f");

    // Refused: a digit short, or a stray letter; nothing changes.
    const cmcEeprom stored = image;
    // 132 digits are one too few, and a non-digit is refused as well; the image must be left byte
    // for byte as it was.
    EXPECT_FALSE(handBackPattern(handler, 3, digits.substr(1)));
    EXPECT_FALSE(handBackPattern(handler, 3, "x" + digits.substr(1)));
    EXPECT_TRUE(image.equals(stored));
    // The rows typed as the cell shows them.
    EXPECT_TRUE(handBackPattern(handler, 3, "7C 44 44 7C" + std::string(30, '0')));
    handler.query(cell, answer);
    EXPECT_EQ(answer.text, "7C44447C" + std::string(30, '0'));
    // The picture beside the rows: only the dots the display shows, so the
    // hidden first row and the last column are left out.
    EXPECT_EQ(answer.picture.width, 6);
    EXPECT_EQ(answer.picture.height, 17);
    EXPECT_EQ(answer.picture.dots.substr(0, 18),
              "010001"
              "010001"
              "011111");
}

TEST(PatternBytes, RowsKeepTheBitsBesideThePattern) {
    // A 6-dot row uses bits 7..2 of its byte; bits 1 and 0 and every byte past the eighth must
    // survive a store of dots.
    const CharacterPatternSize mobile = characterPatternSize(true, true);  // 6 x 8
    std::string stored(kPatternBytes, '\0');
    stored[0] = '\x03';  // bits 1 and 0: right of a 6-dot row
    stored[8] = '\x55';  // below the pattern
    std::string digits(48, '0');
    digits[0] = digits[5] = digits[6 * 7 + 2] = '1';
    // Dots 0 and 5 of row 0 set 0x80 and 0x04 and keep the existing 0x03, giving 0x87. Dot 2 of
    // row 7 sets 0x20.
    ASSERT_TRUE(storePatternText(stored, digits, mobile));
    EXPECT_EQ(static_cast<std::uint8_t>(stored[0]), 0x80 | 0x04 | 0x03);
    EXPECT_EQ(static_cast<std::uint8_t>(stored[7]), 0x20);
    EXPECT_EQ(static_cast<std::uint8_t>(stored[8]), 0x55);
    EXPECT_EQ(patternDigits(stored, mobile), digits);
    std::string hex;
    patternHex(hex, stored, mobile);
    EXPECT_EQ(hex, "8700000000000020");
    // Typed rows are whole bytes; the wrong number of either form is refused.
    ASSERT_TRUE(storePatternText(stored, "FF 01 00 00 00 00 00 00", mobile));
    EXPECT_EQ(static_cast<std::uint8_t>(stored[0]), 0xFF);
    EXPECT_EQ(static_cast<std::uint8_t>(stored[1]), 0x01);
    // "FF" is too few bytes and "0101" is neither 48 digits nor 8 bytes. "GG" is not hex, and an
    // empty string is refused too. Every refusal leaves the stored bytes untouched.
    for (const char* bad : {"FF", "0101", "GG00000000000000", ""})
        EXPECT_FALSE(storePatternText(stored, bad, mobile)) << bad;
    EXPECT_EQ(static_cast<std::uint8_t>(stored[0]), 0xFF);
}

}  // namespace
}  // namespace qx
