#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "overlay/Colors.h"
#include "overlay/Font.h"
#include "overlay/NameTable.h"

namespace qx {

// Counters 0-9 of one layout being built ("@ch0" ... "@ch9").
using Counters = std::array<std::int32_t, 10>;

enum LayoutFlag : std::uint8_t {
    kAlignHorzMask = 0x03,  // 0 left, 1 centre, 2 right
    kAlignVertMask = 0x0C,  // 0 top, 1 centre, 2 bottom
    kFlagW = 0x10,          // widen the column to the text
    kFlagH = 0x20,          // heighten the row to the text
    kFlagJoin = 0x40,       // drawn as part of the cell on its left
    kFlagB = 0x80,          // rule along the bottom edge
};

enum OptionFlag : std::uint8_t {
    kFlagS = 0x01,  // the cursor may stop here
    kFlagT = 0x02,  // shows its row's selection highlight
    // bits 2-7: Flag0 to Flag5; Flag6 and Flag7 are bits 0 and 1 of the extra flags
};

enum class Align : std::uint8_t { Near = 0, Centre = 1, Far = 2 };

// One parsed cell of the overlay: a sheet cell, tree node, menu entry, choice
// or the basic cell of a layout. A plain value; the basic cell it inherits
// from is referenced, not owned, and must outlive it.
struct Cell {
    const Cell* basic = nullptr;
    int cellType = kNoCellType;
    int item = kNoItem;
    int index = 0;
    std::string argument;  // after ":" in the item reference; empty when none
    int imageIndex = -1;
    std::uint8_t layoutFlags = 0;  // LayoutFlag
    std::uint8_t optionFlags = 0;  // OptionFlag, Flag0-Flag5
    std::uint8_t extraFlags = 0;   // Flag6, Flag7
    Color color = clWindow;
    std::optional<Font> font;  // none: the basic cell's applies
    std::string popupMenu;     // empty: the basic cell's applies
    std::string text;          // display text; lines split at '\n'

    Align horzAlign() const { return static_cast<Align>(layoutFlags & kAlignHorzMask); }
    Align vertAlign() const { return static_cast<Align>((layoutFlags & kAlignVertMask) >> 2); }
    bool has(LayoutFlag f) const { return layoutFlags & f; }
    bool selectable() const { return optionFlags & kFlagS; }
    bool showsRowHighlight() const { return optionFlags & kFlagT; }

    // Flag0 to Flag7, which only the item handler reads.
    bool flag(int n) const;
    void setFlag(int n, bool on);

    // The context-menu key: the cell's own, else its basic cell's, and so on;
    // empty at the end of the chain.
    const std::string& popupMenuKey() const;
    // The font the cell is drawn in: its own, else along the basic cells;
    // none at the end of the chain.
    const Font* effectiveFont() const;

    // Back to the defaults, then the basic cell's values except its font,
    // popup menu and text.
    void reset(const Cell* basicCell);
};

}  // namespace qx
