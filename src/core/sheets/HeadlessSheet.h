#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "items/ItemEvent.h"
#include "overlay/SheetLayout.h"

namespace qx {

class ItemHandler;
class cmcEeprom;
class CellParser;
class cmcGTex;

// A sheet without a window: the overlay engine builds the grid of cells for a
// sheet key and model variant, and every cell is answered through the item
// handler's query. The command-line tool prints it; the desktop grid paints
// the same answers.
class HeadlessSheet {
public:
    HeadlessSheet(std::string_view key, cmcGTex& texts, CellParser& parser,
                  const SheetOptions& options);

    // The sheet as the open image and model variant lay it out, measured in
    // fixed-pitch characters.
    static HeadlessSheet forVariant(std::string_view key, cmcGTex& texts, CellParser& parser,
                                    ModelKind modelKind, const cmcEeprom& image,
                                    SheetKind kind = SheetKind::Settings);

    const SheetLayout& layout() const { return layout_; }
    int rowCount() const { return layout_.rowCount(); }
    int colCount() const { return layout_.colCount(); }

    // What one cell shows: a cell without an item shows its own text.
    // `answer` is the caller's, reused from cell to cell.
    void query(ItemHandler& handler, int col, int row, ItemAnswer& answer) const;

    // Calls visit(col, row, cell, answer) for every cell, rows top to bottom.
    template <typename Visit>
    void forEachCell(ItemHandler& handler, Visit&& visit) const {
        ItemAnswer answer;
        for (int r = 0; r < rowCount(); ++r)
            for (int c = 0; c < colCount(); ++c) {
                query(handler, c, r, answer);
                visit(c, r, layout_.cell(c, r), answer);
            }
    }

private:
    SheetLayout layout_;
};

// The item of a name, with or without its "CL_" prefix, in any letter case;
// none when no item has it.
std::optional<int> findItemByName(std::string_view name);

// Types `text` into a cell as the in-place editor commits it. The cell's
// verdict decides: taken when the value moved, unchanged when the text means
// the value held (typed any way the cell reads it), refused otherwise, and a
// refused text leaves the image as it was while `reason` tells the true
// reason in the user's words (what is wrong with the text, the form the cell
// takes, or why it takes none now). On the new row of a bank the text adds
// the record only when taken.
struct TypedResult {
    Verdict verdict = Verdict::Refused;
    bool taken = false;               // taken or unchanged
    bool limited = false;             // beyond the cell's bounds: `shown` is what it became
    Refusal refusal = Refusal::None;  // why it was refused
    std::string shown;                // the cell's text afterwards
    std::string reason;               // why it was refused (refusalReason)
    bool changed() const { return verdict == Verdict::Taken; }
};
TypedResult typeIntoCell(ItemHandler& handler, const CellRef& cell, std::string_view text);

}  // namespace qx
