#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "overlay/Cell.h"
#include "overlay/LayoutEnv.h"

namespace qx {

class cmcGTex;
class CellParser;

// Which sheet class builds the layout; it decides which directives count.
enum class SheetKind {
    Plain,         // other descriptors and the bit-field popup
    Settings,      // "[St_Common]": also the model-variant directives
    Channel,       // "[St_ChBank]": gives "LoopFrom" without a number its count
    RepeaterSite,  // rest beginning with "R": also "Only_Print"
};

enum class MultiSelect { None, Cell, Line };

// Line 0 of K + "_Style".
struct SheetStyle {
    std::string title;  // empty: no title bar
    Color titleColor = clGrayText;
    std::optional<Font> titleFont;  // none: the basic cell's font
    int fixedCols = 0;              // as written; the layout limits them
    int fixedRows = 0;
    bool noPrint = false;
    int printFontRatio = 100;  // percent
    MultiSelect multiSelect = MultiSelect::None;
};

SheetStyle parseSheetStyle(std::string_view line);

struct SheetOptions {
    SheetKind kind = SheetKind::Plain;
    // Model variant and image bits for the directives; none counts as a
    // hand-held conventional set with a blank image.
    const LayoutConditions* conditions = nullptr;
    // Sizes W and H cells; none measures with FixedPitchMeasure.
    TextMeasure* measure = nullptr;
    // Which cells show user-typed texts of a fixed length; none: no cell.
    const CellTexts* cellTexts = nullptr;
    // Screen font: a fixed height chosen in the view settings, else a scale.
    std::optional<int> fontHeight;
    int fontScalePercent = 100;
    // Printing: the printer's vertical resolution (dots per inch); 0 on screen.
    int printerDpi = 0;
    // What a "LoopFrom" without a number repeats; none ignores such a line.
    std::optional<int> openLoopCount;
    // A channel sheet shows one bank: its channel cells count their records
    // from the bank's first channel, not from 0.
    int channelRecordBase = 0;
    // A repeater site sheet shows one repeater group, counted from its first.
    int repeaterRecordBase = 0;
    // The bank (channel sheet) or repeater group (site sheet) whose records
    // the sheet shows, for its cells to name when they are asked; -1 for a
    // sheet of no bank.
    int bank = -1;
    // The repeater site sheet's "Only_Print" condition.
    bool printCondition = false;
};

// One grid row: the line of K + "_Cells" it comes from and whether rows added
// there may be selected in multi-select mode.
struct SheetRow {
    int line = 0;
    bool select = true;
};

// A built sheet: the cell records of the grid and the sizes of its rows and
// columns, ready for the grid view to paint or the printer to print.
class SheetLayout {
public:
    const SheetStyle& style() const { return style_; }
    SheetKind kind() const { return kind_; }
    // The bank or repeater group the sheet was built for; -1 for none.
    int bank() const { return bank_; }
    // Limited to the column (row) count minus 1.
    int fixedCols() const;
    int fixedRows() const;
    int margin() const { return margin_; }            // unit of text insets; the print scale
    int titleHeight() const { return titleHeight_; }  // 0 without a title

    // The grid's colour and font; every cell inherits from it.
    const Cell& basicCell() const { return *basic_; }

    int colCount() const { return colCount_; }
    int rowCount() const { return static_cast<int>(rows_.size()); }
    // Outside the grid: fatal "Illegal Cell selection".
    const Cell& cell(int col, int row) const;
    Cell& cell(int col, int row);
    int colWidth(int col) const;
    int rowHeight(int row) const;
    const SheetRow& row(int r) const;
    // The row may join a range: the sheet has a multi-select mode and the row
    // was added while selection was on.
    bool mayJoinRange(int row) const;

    // The first cell the cursor may stop on, rows top to bottom and each row
    // left to right, with this item and index: where a sheet opened for an item
    // starts. False when there is none.
    bool findSelectable(int item, int index, int& col, int& row) const;

    const Counters& counters() const { return counters_; }

private:
    friend SheetLayout buildSheet(std::string_view, cmcGTex&, CellParser&, const SheetOptions&);
    void checkCell(int col, int row) const;

    SheetStyle style_;
    SheetKind kind_ = SheetKind::Plain;
    int bank_ = -1;
    int margin_ = 1;
    int titleHeight_ = 0;
    std::unique_ptr<Cell> basic_;  // on the heap: cells point to it across moves
    Counters counters_{};
    int colCount_ = 0;
    std::vector<SheetRow> rows_;
    std::vector<Cell> cells_;  // row by row
    std::vector<int> colWidths_;
    std::vector<int> rowHeights_;
};

// Builds the sheet of layout key `key` from `texts`: style, basic cell, rows
// counted through the directives, cells filled and sized. A cells section
// without a cell or a row is fatal "Illegal Cell assign".
SheetLayout buildSheet(std::string_view key, cmcGTex& texts, CellParser& parser,
                       const SheetOptions& options);

// Fixed-pitch stand-in for real fonts: every byte is half the font's character
// height wide (one more when bold), a line is the character height high.
class FixedPitchMeasure : public TextMeasure {
public:
    Extent lineExtent(const Font& font, std::string_view line) override;
};

}  // namespace qx
