#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "overlay/Cell.h"

namespace qx {

class cmcGTex;
class CellParser;

// A tree or menu entry. The cell gives the caption (its text), the image (its
// image index), the menu shortcut (its argument, e.g. "Enter") and the item
// that identifies the entry.
struct OutlineNode {
    Cell cell;
    int depth = 0;  // characters before the "+" of its line
    std::vector<OutlineNode> children;
};

// The entries of K + "_Body" under the basic cell of K + "_BasicCell"; the
// basic cell's font and colour are those of the tree view.
struct Outline {
    std::unique_ptr<Cell> basic;  // on the heap: entries point to it across moves
    std::vector<OutlineNode> roots;

    int nodeCount() const;
};

// Trees and menus share the sections and the depth rules: a deeper line opens
// a level under the entry before it, a shallower one ends the level.
Outline buildOutline(std::string_view key, cmcGTex& texts, CellParser& parser);

// Depth of an outline line: the characters before its first "+", or the
// whole line when it has none.
int outlineDepth(std::string_view line);

}  // namespace qx
