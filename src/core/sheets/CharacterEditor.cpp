/*
 * Keeps the character pattern editor's state and input handling apart from its window.
 * PatternGeometry maps dot coordinates to pixels and back. cuiCEdit holds two dot buffers: the
 * committed pattern, and an overlay that the current drag redraws on each move and that is shown
 * through a combine mode. A press folds any earlier overlay into the pattern and sets the anchor;
 * each move rebuilds the overlay; the release folds it in again. Keys drive the same press, move
 * and release path from a cursor, and handBackPattern sends the resulting digits to the item
 * handler.
 */
#include "sheets/CharacterEditor.h"

#include <algorithm>

#include "comm/BusMessages.h"
#include "comm/EvMan.h"
#include "common/HexDigit.h"
#include "common/Screen.h"
#include "formats/TextNumbers.h"
#include "image/Eeprom.h"
#include "image/FixedPlaces.h"
#include "overlay/GTex.h"
#include "sheets/ItemHandler.h"

namespace qx {
namespace {

constexpr const char* kClearQuestion = "GI_AppMess_Confirm_CEdit_Clear";
constexpr const char* kAppTitle = "GI_Sys_AppTitle";
// The smallest dot edge: scale 150 gives 150 * 14 / 100 = 21, while scale 50 gives 7 and is raised
// to 14.
constexpr int kBasePixel = 14;

// Modulo that never goes negative.
int wrap(int v, int n) {
    // C++ keeps the sign of the dividend, so wrap(-1, 7) first gets -1 and then returns 6.
    const int m = v % n;
    return m < 0 ? m + n : m;
}

// Floor division, for points left of or above the first dot.
int floorDiv(int a, int b) {
    // floorDiv(-1, 15) gives -((1 + 14) / 15) = -1 where truncating division gives 0, so a point
    // one pixel left of the first dot falls in column -1.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

}  // namespace

int patternPixelSize(int scalePercent) {
    return std::max(kBasePixel, scalePercent * kBasePixel / 100);
}

PixelRect PatternGeometry::dot(int x, int y) const {
    // Each dot advances by pixel + 1; with pixel 14, dot (1, 0) starts at x = 15 + 2 = 17.
    return {x * (pixel + 1) + 2, y * (pixel + 1) + 2, pixel, pixel};
}

PixelRect PatternGeometry::frame() const {
    // The frame reaches two pixels past the last dot, matching the two-pixel inset before the
    // first.
    const PixelRect last = dot(width - 1, height - 1);
    return {0, 0, last.right() + 2, last.bottom() + 2};
}

PatternGeometry::Hit PatternGeometry::hit(int px, int py) const {
    Hit h;
    // The remainder tests below keep the one-pixel gap off the dot: with pixel 14, px 16 gives
    // column 0 but remainder 14, so onDot is false.
    h.x = floorDiv(px - 2, pixel + 1);
    h.y = floorDiv(py - 2, pixel + 1);
    h.onDot = h.x >= 0 && h.x < width && h.y >= 0 && h.y < height &&
              px - 2 - h.x * (pixel + 1) < pixel && py - 2 - h.y * (pixel + 1) < pixel;
    return h;
}

PixelRect previewPattern(const PixelRect& area, int width, int height) {
    const int w = width * kPreviewDot;
    const int h = height * kPreviewDot;
    // Area width 100 and pattern width 7 give w = 28 and a left offset of (100 - 28) / 2 = 36.
    return {area.x + (area.width - w) / 2, area.y + (area.height - h) / 2, w, h};
}

cuiCEdit::cuiCEdit(const CharacterPatternSize& size, std::string_view digits)
    : size_(size),
      committed_(static_cast<std::size_t>(size.dots()), 0),
      overlay_(static_cast<std::size_t>(size.dots()), 0) {
    // Digits past the dot count are ignored, dots past the string stay clear, and any character
    // other than '1' clears its dot.
    for (std::size_t i = 0; i < committed_.size() && i < digits.size(); ++i)
        committed_[i] = digits[i] == '1';
}

bool cuiCEdit::composed(std::size_t i) const {
    // Add shows the overlay over the pattern, Erase clears the pattern wherever the overlay is
    // set, and Replace shows the overlay alone, which the shift fills completely.
    switch (combine_) {
        case PatternCombine::Add:
            return overlay_[i] || committed_[i];
        case PatternCombine::Erase:
            return committed_[i] && !overlay_[i];
        case PatternCombine::Replace:
            return overlay_[i] != 0;
    }
    return committed_[i] != 0;
}

bool cuiCEdit::shown(int x, int y) const {
    if (x < 0 || y < 0 || x >= size_.width || y >= size_.height) return false;
    return composed(at(x, y));
}

// Folds the overlay in through the current combine mode and empties it; combine_ is left
// unchanged, so callers reset it afterwards.
void cuiCEdit::commit() {
    for (std::size_t i = 0; i < committed_.size(); ++i)
        committed_[i] = composed(i);
    std::fill(overlay_.begin(), overlay_.end(), 0);
}

bool cuiCEdit::button(int imageIndex, Screen& screen, cmcGTex& texts) {
    switch (imageIndex) {
        case kImagePen:
            tool_ = PatternTool::Pen;
            return false;
        case kImageRectangle:
            tool_ = PatternTool::Rectangle;
            return false;
        case kImageShift:
            tool_ = PatternTool::Shift;
            return false;
        case kImageClear:
            // Declining the question leaves both buffers and any drag untouched.
            if (screen.messageBox(texts.text(kAppTitle), texts.message(kClearQuestion),
                                  MsgIcon::Warning, MsgButtons::OkCancel) != MsgAnswer::Ok)
                return false;
            // A drag still under way would bring its overlay back.
            leftDrag_ = rightDrag_ = false;
            keyDrag_ = 0;
            // With the overlay empty, Add shows the pattern as it is.
            combine_ = PatternCombine::Add;
            std::fill(overlay_.begin(), overlay_.end(), 0);
            std::fill(committed_.begin(), committed_.end(), 0);
            return true;
        default:
            return false;
    }
}

void cuiCEdit::press(int x, int y, bool left, bool right) {
    // A press off the pattern starts nothing.
    if (x < 0 || y < 0 || x >= size_.width || y >= size_.height) return;
    if (left) leftDrag_ = true;
    if (right) rightDrag_ = true;
    // An overlay left by an earlier drag is folded in before the new anchor takes effect.
    commit();
    anchorX_ = x;
    anchorY_ = y;
    // The drag flags are passed as held, so this first move keeps them.
    move(x, y, true, leftDrag_, rightDrag_);
}

void cuiCEdit::move(int x, int y, bool onDot, bool leftHeld, bool rightHeld) {
    // A button counts only while it is both dragging and still held; once both drop, the overlay
    // stays as last drawn.
    leftDrag_ = leftDrag_ && leftHeld;
    rightDrag_ = rightDrag_ && rightHeld;
    if (!dragging()) return;
    // Rebuilt from scratch each time, so a rectangle shrinks again when the pointer moves back.
    std::fill(overlay_.begin(), overlay_.end(), 0);
    draw(x, y, onDot);
}

void cuiCEdit::draw(int x, int y, bool onDot) {
    const int w = size_.width;
    const int h = size_.height;
    switch (tool_) {
        case PatternTool::Pen:
            combine_ = PatternCombine::Add;
            // The pen writes straight into the pattern: the left button sets the dot and the right
            // one, with leftDrag_ false, clears it.
            if (onDot && x >= 0 && y >= 0 && x < w && y < h) committed_[at(x, y)] = leftDrag_;
            break;
        case PatternTool::Rectangle: {
            combine_ = leftDrag_ ? PatternCombine::Add : PatternCombine::Erase;
            // Clamping lets a drag past the edge still reach the last row or column; the anchor
            // was bounds-checked in press.
            const int cx = std::clamp(x, 0, w - 1);
            const int cy = std::clamp(y, 0, h - 1);
            for (int yy = std::min(cy, anchorY_); yy <= std::max(cy, anchorY_); ++yy)
                for (int xx = std::min(cx, anchorX_); xx <= std::max(cx, anchorX_); ++xx)
                    overlay_[at(xx, yy)] = 1;
            break;
        }
        case PatternTool::Shift: {
            combine_ = PatternCombine::Replace;
            // Width 7, anchor x 2, pointer x 4: overlay column 4 reads pattern column wrap(4 + 2 -
            // 4, 7) = 2, so the pattern moves two columns right, and columns pushed off one edge
            // come back on the other.
            const int px = wrap(x, w);
            const int py = wrap(y, h);
            for (int yy = 0; yy < h; ++yy)
                for (int xx = 0; xx < w; ++xx)
                    overlay_[at(xx, yy)] =
                        committed_[at(wrap(xx + anchorX_ - px, w), wrap(yy + anchorY_ - py, h))];
            break;
        }
    }
}

void cuiCEdit::release(bool leftHeld, bool rightHeld) {
    leftDrag_ = leftDrag_ && leftHeld;
    rightDrag_ = rightDrag_ && rightHeld;
    // Keeps what the drag showed, then shows the pattern plainly again.
    commit();
    combine_ = PatternCombine::Add;
}

bool cuiCEdit::key(PatternKey key) {
    // Read once, so every arrow step during a key drag holds the same button.
    const bool left = keyDrag_ == 1;
    const bool right = keyDrag_ == 2;
    auto step = [&](int dx, int dy) {
        cursorX_ = std::clamp(cursorX_ + dx, 0, size_.width - 1);
        cursorY_ = std::clamp(cursorY_ + dy, 0, size_.height - 1);
        if (keyDrag_) move(cursorX_, cursorY_, true, left, right);
        return true;
    };
    switch (key) {
        case PatternKey::Left:
            return step(-1, 0);
        case PatternKey::Right:
            return step(1, 0);
        case PatternKey::Up:
            return step(0, -1);
        case PatternKey::Down:
            return step(0, 1);
        case PatternKey::Draw:
        case PatternKey::Erase:
            // A second Draw or Erase ends the drag whichever key started it; release(false, false)
            // drops both flags.
            if (keyDrag_) {
                keyDrag_ = 0;
                release(false, false);
            } else {
                keyDrag_ = key == PatternKey::Draw ? 1 : 2;
                press(cursorX_, cursorY_, keyDrag_ == 1, keyDrag_ == 2);
            }
            return true;
        case PatternKey::Escape:
            // Returning false lets the window cancel.
            if (!keyDrag_) return false;
            // What the rectangle or the shift showed is dropped; dots the
            // pen set are set already.
            keyDrag_ = 0;
            leftDrag_ = rightDrag_ = false;
            std::fill(overlay_.begin(), overlay_.end(), 0);
            combine_ = PatternCombine::Add;
            return true;
    }
    return false;
}

std::string cuiCEdit::digits() const {
    std::string out;
    out.reserve(committed_.size());
    for (std::size_t i = 0; i < committed_.size(); ++i)
        out.push_back(composed(i) ? '1' : '0');
    return out;
}

std::string cuiCEdit::accept() {
    commit();
    combine_ = PatternCombine::Add;
    return digits();
}

bool handBackPattern(ItemHandler& handler, int record, const std::string& digits) {
    ItemAnswer answer;
    handler.event(CellRef::temporary(cell::CT_CEdit, item::CL_CEdit, record),
                  ItemEvent::commit(digits), answer);
    // The kRefreshCell bit in the answer is taken to mean the item stored the pattern.
    const bool stored = (answer.refresh & kRefreshCell) != 0;
    // No grid delivered the commit: the sheets showing patterns are told.
    if (stored && handler.bus()) handler.bus()->send(busmsg::kRedrawItem, item::CL_CEdit);
    return stored;
}

}  // namespace qx
