#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "overlay/Cell.h"

namespace qx {

class cmcGTex;

// Reads the overlay's cell strings: rows of cells split at "|", attribute
// groups in braces, display text with escapes and counter insertions. One
// parser serves every layout of a run; it keeps the cell models it has read.
class CellParser {
public:
    // Cell models ("($name)") are line 0 of "CellModel_" + name in `models`,
    // which is the main overlay except where a window serves its own.
    explicit CellParser(cmcGTex& models);
    CellParser(const CellParser&) = delete;
    CellParser& operator=(const CellParser&) = delete;

    // Takes the first cell off `row` into `cell`, inheriting from `basic`, and
    // returns the rest of the row (empty when nothing follows). `counters` may
    // be null where the layout has none; a counter reference is then fatal.
    std::string_view parseNextCell(std::string_view row, Cell& cell, const Cell* basic,
                                   Counters* counters);

    // The first cell of `row` without parsing it; returns the rest.
    static std::string_view splitCell(std::string_view row, std::string_view& cellText);
    // Cells in a row: a trailing "|" adds none, a leading one an empty cell.
    static int countCells(std::string_view row);

    // Flags and groups, as in a brace part or a cell model.
    void applyAttributes(Cell& cell, std::string_view attributes, Counters* counters);
    // Trims, interprets escapes and counter insertions, stores the text.
    static void setDisplayText(Cell& cell, std::string_view text, const Counters* counters);

    cmcGTex& models() { return models_; }

private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };

    void applyGroup(Cell& cell, std::string_view group, Counters* counters);
    void applyItemReference(Cell& cell, std::string_view ref, Counters* counters);
    const std::string& cellModel(std::string_view name);

    cmcGTex& models_;
    std::unordered_map<std::string, std::string, NameHash, std::equal_to<>> modelCache_;
    int modelDepth_ = 0;
    std::string attributes_;  // scratch of parseNextCell, kept to reuse its storage
    std::string display_;
};

}  // namespace qx
