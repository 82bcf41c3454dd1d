#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "overlay/Hash.h"

namespace qx {

class cmcGTex;
class CellParser;

// One choice of a selection list: where it stands in the list's grid, the
// stored value it stands for (the cell's index) and its caption.
struct Choice {
    int row = 0;
    int col = 0;
    int value = 0;
    std::string caption;  // the cell's argument when it has one, else its text
};

// The choices of one item in a list section (L + "_Cells").
struct SelList {
    int rowCount = 0;
    int colCount = 0;
    std::vector<Choice> byValue;     // ascending value, reading order among equals
    std::vector<Choice> byPosition;  // column, then row

    int choiceCount() const { return static_cast<int>(byValue.size()); }
    // The first choice of that value, or null.
    const Choice* find(int value) const;
};

// The selection lists of a run, each built once per list key and item.
class cmcFCache {
public:
    cmcFCache(cmcGTex& texts, CellParser& parser);

    const SelList& list(std::string_view listKey, int item);
    // "error" when no choice has the value.
    const std::string& caption(std::string_view listKey, int item, int value);
    static const std::string& caption(const SelList& list, int value);
    // The value of the next (+1) or previous (-1) choice by position, wrapping
    // around. A value that is no choice steps to the first choice forward and
    // to the last backward; a list without choices keeps the value.
    int step(std::string_view listKey, int item, int value, int direction);

private:
    SelList build(std::string_view listKey, int item);

    cmcGTex& texts_;
    CellParser& parser_;
    cmcHash2<SelList> lists_{kDefaultHashBuckets};
    std::string key_;  // scratch for "%s#%d"
};

}  // namespace qx
