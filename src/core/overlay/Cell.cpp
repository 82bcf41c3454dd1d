/*
 * Reads and writes a cell's eight item flags, and finds its popup menu and font along its chain of
 * basic cells, where a cell's own value wins over those further down.
 */
#include "overlay/Cell.h"

namespace qx {

bool Cell::flag(int n) const {
    if (n < 0 || n > 7) return false;
    // Flag0-Flag5 are option bits 2-7 (4 << n) and Flag6-Flag7 are extra bits 0-1. Flag3, for
    // example, is 0x20 of optionFlags. A number outside 0-7 reads false and sets nothing.
    return n < 6 ? optionFlags & (4 << n) : extraFlags & (1 << (n - 6));
}

void Cell::setFlag(int n, bool on) {
    if (n < 0 || n > 7) return;
    std::uint8_t& bits = n < 6 ? optionFlags : extraFlags;
    const auto mask = static_cast<std::uint8_t>(n < 6 ? 4 << n : 1 << (n - 6));
    bits = static_cast<std::uint8_t>(on ? bits | mask : bits & ~mask);
}

const std::string& Cell::popupMenuKey() const {
    for (const Cell* c = this; c; c = c->basic) {
        if (!c->popupMenu.empty()) return c->popupMenu;
    }
    static const std::string none;
    return none;
}

const Font* Cell::effectiveFont() const {
    for (const Cell* c = this; c; c = c->basic) {
        if (c->font) return &*c->font;
    }
    return nullptr;
}

// Font, popup menu and text are cleared, not copied, so popupMenuKey and effectiveFont reach the
// basic cell's values through `basic`.
void Cell::reset(const Cell* basicCell) {
    font.reset();
    popupMenu.clear();
    text.clear();
    basic = basicCell;
    if (basicCell) {
        cellType = basicCell->cellType;
        item = basicCell->item;
        index = basicCell->index;
        argument = basicCell->argument;
        imageIndex = basicCell->imageIndex;
        layoutFlags = basicCell->layoutFlags;
        optionFlags = basicCell->optionFlags;
        extraFlags = basicCell->extraFlags;
        color = basicCell->color;
    } else {
        cellType = kNoCellType;
        item = kNoItem;
        index = 0;
        argument.clear();
        imageIndex = -1;
        layoutFlags = optionFlags = extraFlags = 0;
        color = clWindow;
    }
}

}  // namespace qx
