#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "items/CharacterPattern.h"
#include "sheets/SheetView.h"

namespace qx {

class cmcEeprom;
class cmcGTex;
class Screen;
class ItemHandler;

// Edge of one enlarged dot at the view's font scale.
int patternPixelSize(int scalePercent);

// Where the enlarged dots are: dot (x, y) is an s x s square with one pixel
// between neighbours, two pixels in from the frame.
struct PatternGeometry {
    int pixel = 14;
    int width = 7;
    int height = 32;

    PixelRect dot(int x, int y) const;
    // The frame around all dots, from (0, 0).
    PixelRect frame() const;
    // The dot column and row a point lies in, counted past the edges
    // (negative to the left and above); `onDot` when it is inside a dot of
    // the pattern rather than in a gap or outside.
    struct Hit {
        int x = 0;
        int y = 0;
        bool onDot = false;
    };
    Hit hit(int px, int py) const;
};

// The preview at true size: 4 x 4 pixels a dot, centred in the area, framed
// two pixels outside.
inline constexpr int kPreviewDot = 4;
PixelRect previewPattern(const PixelRect& area, int width, int height);

enum class PatternTool : std::uint8_t { Pen = 0, Rectangle = 1, Shift = 2 };
enum class PatternCombine : std::uint8_t { Add = 0, Erase = 1, Replace = 2 };

// Keys of the drawing area.
enum class PatternKey : std::uint8_t { Left, Right, Up, Down, Draw, Erase, Escape };

// The character pattern editor without its window: the pattern, the tool and
// what the mouse or the keyboard does to them. The window paints shown()
// and forwards its input here.
class cuiCEdit {
public:
    static constexpr int kImagePen = 10;
    static constexpr int kImageRectangle = 11;
    static constexpr int kImageShift = 12;
    static constexpr int kImageClear = 0;

    cuiCEdit(const CharacterPatternSize& size, std::string_view digits);

    const CharacterPatternSize& size() const { return size_; }
    int width() const { return size_.width; }
    int height() const { return size_.height; }
    bool shown(int x, int y) const;
    bool hidden(int x, int y) const { return size_.hidden(x, y); }
    PatternTool tool() const { return tool_; }
    PatternCombine combine() const { return combine_; }
    bool dragging() const { return leftDrag_ || rightDrag_; }

    // A toolbar button, told by its image; the clear button asks first.
    // True when the pattern changed.
    bool button(int imageIndex, Screen& screen, cmcGTex& texts);

    // Mouse, in dots (PatternGeometry::hit): a press on a dot starts a drag
    // of that button, a move draws with the buttons still held, the release
    // keeps what was drawn.
    void press(int x, int y, bool left, bool right);
    void move(int x, int y, bool onDot, bool leftHeld, bool rightHeld);
    void release(bool leftHeld, bool rightHeld);

    // Keyboard: the arrows move a cursor dot; Draw (space) and Erase
    // (delete) press the left or right button there and a second press
    // releases it, so that the arrows drag as the mouse does. Escape drops a
    // drag in progress; false when there was none (the window cancels then).
    bool key(PatternKey key);
    int cursorX() const { return cursorX_; }
    int cursorY() const { return cursorY_; }

    // What OK hands back: the shown pattern, one digit a dot.
    std::string digits() const;
    // OK: the shown pattern becomes the pattern, handed back as digits.
    std::string accept();

private:
    std::size_t at(int x, int y) const { return static_cast<std::size_t>(x + y * size_.width); }
    bool composed(std::size_t i) const;
    void commit();
    void draw(int x, int y, bool onDot);

    CharacterPatternSize size_;
    std::vector<std::uint8_t> committed_;
    std::vector<std::uint8_t> overlay_;
    PatternTool tool_ = PatternTool::Pen;
    PatternCombine combine_ = PatternCombine::Add;
    bool leftDrag_ = false;
    bool rightDrag_ = false;
    int anchorX_ = 0;
    int anchorY_ = 0;
    int cursorX_ = 0;
    int cursorY_ = 0;
    int keyDrag_ = 0;  // 0 none, 1 left (Draw), 2 right (Erase)
};

// Hands the edited pattern back to its cell, as the item stores a commit,
// and has the pattern cells redrawn; false when the item refused it.
bool handBackPattern(ItemHandler& handler, int record, const std::string& digits);

}  // namespace qx
