#include "overlay/SheetLayout.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "common/Fatal.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"
#include "overlay/CellParser.h"
#include "overlay/GTex.h"
#include "overlay/ItemIds.h"
#include "overlay/TextScan.h"

namespace qx {
namespace {

constexpr int kTitleBevel = 2;
// Far above any sheet of the radio (512 channels of a bank, 2560 repeater
// sites), far below what a loop count may ask for: "LoopFrom 2000000000" must
// not take the machine's memory. The cells bound the width along with it.
constexpr std::size_t kMaxSheetRows = 8192;
constexpr std::size_t kMaxSheetCells = 1 << 18;

// Calls f(group) for every "(" ... ")" of a line; no escapes.
template <class F>
void forEachGroup(std::string_view s, F f) {
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '(') {
            i += scan::charWidth(s, i);
            continue;
        }
        std::size_t j = i + 1;
        while (j < s.size() && s[j] != ')')
            j += scan::charWidth(s, j);
        f(s.substr(i + 1, j - i - 1));
        i = j + 1;
    }
}

// A blank image of a hand-held conventional set, for callers without one.
class NoConditions : public LayoutConditions {
public:
    ModelKind modelKind() const override { return ModelKind::Lmr; }
    std::uint8_t imageByte(std::int64_t) const override { return 0; }
};

// What a condition directive tests.
struct ConditionArgs {
    const SheetOptions& options;
    const LayoutConditions& conditions;
    ModelFamily family() const { return familyOf(conditions.modelKind()); }
    bool mobile() const { return isMobile(conditions.modelKind()); }
    bool imageBit(std::int32_t address, std::uint8_t bit) const {
        return conditions.imageByte(address) & bit;
    }
};

// Which sheets a directive counts on; on others it is ignored.
enum class DirectiveScope { AnySheet, SettingsSheet, RepeaterSiteSheet };

// A directive that keeps the lines behind it when met and otherwise skips as
// many as its number says. The first row whose word begins the directive and
// whose scope fits the sheet decides.
struct ConditionDirective {
    std::string_view word;
    DirectiveScope scope;
    bool (*met)(const ConditionArgs&);
};

using A = const ConditionArgs&;
using S = DirectiveScope;
// clang-format off
constexpr ConditionDirective kConditions[] = {
    {"Only_Pmr",     S::SettingsSheet,     [](A a) { return isPmrFamily(a.family()); }},
    {"Only_Lmr",     S::SettingsSheet,     [](A a) { return !isPmrFamily(a.family()); }},
    {"Only_ZEPH",    S::SettingsSheet,     [](A a) { return a.family() == ModelFamily::PmrZ; }},
    {"Only_notZEPH", S::SettingsSheet,     [](A a) { return a.family() != ModelFamily::PmrZ; }},
    {"Only_P25",     S::SettingsSheet,     [](A a) { return a.family() == ModelFamily::LmrP25; }},
    {"Only_Analog",  S::SettingsSheet,     [](A a) { return a.family() != ModelFamily::LmrP25; }},
    {"Only_Ltr",     S::SettingsSheet,     [](A a) { return a.family() == ModelFamily::LmrLtr; }},
    {"Only_SACC",    S::SettingsSheet,     [](A a) { return a.imageBit(place::kSaccByte, place::kSaccBit); }},
    {"Only_Print",   S::RepeaterSiteSheet, [](A a) { return a.options.printCondition; }},
    {"Only_Mob",     S::AnySheet,          [](A a) { return a.mobile(); }},
    {"Only_Handy",   S::AnySheet,          [](A a) { return !a.mobile(); }},
    {"Only_NFont",   S::AnySheet,          [](A a) { return a.imageBit(place::kFontByte, place::kNFontBit); }},
    {"Only_TFont",   S::AnySheet,          [](A a) { return !a.imageBit(place::kFontByte, place::kNFontBit); }},
    {"Never",        S::AnySheet,          [](A) { return false; }},
};
// clang-format on

bool scopeFits(DirectiveScope scope, SheetKind kind) {
    switch (scope) {
        case DirectiveScope::SettingsSheet:
            return kind == SheetKind::Settings;
        case DirectiveScope::RepeaterSiteSheet:
            return kind == SheetKind::RepeaterSite;
        case DirectiveScope::AnySheet:
            break;
    }
    return true;
}

// The condition a directive names on a sheet of this kind, with the length of
// its word; none for other directives.
const ConditionDirective* findCondition(std::string_view d, SheetKind kind, std::size_t& len) {
    for (const ConditionDirective& c : kConditions) {
        if (scopeFits(c.scope, kind) && d.starts_with(c.word)) {
            len = c.word.size();
            return &c;
        }
    }
    return nullptr;
}

// The row table as the counting pass builds it.
struct RowCounter {
    const SheetOptions& options;
    const LayoutConditions& conditions;
    std::vector<SheetRow>& rows;
    int skip = 0;
    int loopStart = -1;
    int loopEnd = -1;
    int loopCount = -1;
    int loopBody = 0;
    bool select = true;

    void directive(std::string_view d, int line) {
        auto number = [&](std::size_t from) -> std::optional<int> {
            std::size_t used;
            const int n = scan::decimal(d.substr(from), &used);
            if (used == 0) return std::nullopt;
            return n;
        };
        std::size_t len = 0;
        auto is = [&](std::string_view word) {
            if (!d.starts_with(word)) return false;
            len = word.size();
            return true;
        };
        if (const ConditionDirective* c = findCondition(d, options.kind, len)) {
            // An unmet condition skips as many lines as its number says.
            if (!c->met(ConditionArgs{options, conditions})) skip = number(len).value_or(0);
        } else if (is("LoopFrom")) {
            std::optional<int> n = number(len);
            // A count the caller gives may be 0 (a bank printed without its
            // row for a new channel, when it holds none); a written one
            // repeats its rows at least once.
            const bool open = !n;
            if (!n) n = options.openLoopCount;
            if (!n) return;
            // A new loop forgets any earlier unfinished one.
            loopStart = line;
            loopEnd = -1;
            loopCount = std::max(*n, open ? 0 : 1);
            loopBody = 0;
        } else if (is("LoopTo")) {
            if (loopStart >= 0 && loopEnd < 0) loopEnd = line;
        } else if (is("SelectON")) {
            select = true;
        } else if (is("SelectOFF")) {
            select = false;
        }
    }

    void addRow(int line) {
        if (rows.size() >= kMaxSheetRows) fatal("Illegal Cell assign");
        rows.push_back({line, select});
    }

    void directiveLine(std::string_view rest, int line) {
        forEachGroup(rest, [&](std::string_view d) { directive(d, line); });
        if (loopStart >= 0 && loopEnd >= 0 && loopCount >= 0) {
            for (int rep = 1; rep < loopCount && loopBody > 0; ++rep) {
                for (int j = 1; j <= loopBody; ++j)
                    addRow(loopStart + j);
            }
            // Repeated no time at all: the body read once goes again.
            if (loopCount == 0) rows.resize(rows.size() - static_cast<std::size_t>(loopBody));
            loopStart = loopEnd = loopCount = -1;
            loopBody = 0;
        }
    }

    void rowLine(int line) {
        addRow(line);
        if (loopStart >= 0 && loopEnd < 0) {
            ++loopBody;
        } else {
            loopBody = 0;
        }
    }
};

}  // namespace

TextMeasure::Extent measureText(TextMeasure& measure, const Font& font, std::string_view text) {
    TextMeasure::Extent total;
    while (true) {
        const std::size_t nl = text.find('\n');
        const auto e = measure.lineExtent(font, text.substr(0, nl));
        total.width = std::max(total.width, e.width);
        total.height += e.height;
        if (nl == std::string_view::npos) break;
        text = text.substr(nl + 1);
    }
    return total;
}

TextMeasure::Extent FixedPitchMeasure::lineExtent(const Font& font, std::string_view line) {
    const int h = std::abs(font.height);
    const int w = h / 2 + (font.bold() ? 1 : 0);
    return {static_cast<int>(line.size()) * w, h};
}

SheetStyle parseSheetStyle(std::string_view line) {
    SheetStyle style;
    forEachGroup(line, [&](std::string_view g) {
        auto valueOf = [&](std::string_view word) -> std::optional<std::string_view> {
            if (!g.starts_with(word) || g.size() <= word.size() || g[word.size()] != '=')
                return std::nullopt;
            return g.substr(word.size() + 1);
        };
        if (auto v = valueOf("TitleString")) {
            style.title.assign(*v);
        } else if (auto v = valueOf("TitleColor")) {
            if (auto c = colorOfName(*v)) style.titleColor = *c;
        } else if (auto v = valueOf("TitleFont")) {
            style.titleFont = Font{};
            applyFontSpec(*style.titleFont, *v);
        } else if (auto v = valueOf("FixedCols")) {
            style.fixedCols = scan::decimal(*v);
        } else if (auto v = valueOf("FixedRows")) {
            style.fixedRows = scan::decimal(*v);
        } else if (g == "NoPrint") {
            style.noPrint = true;
        } else if (auto v = valueOf("PrintFontRatio")) {
            style.printFontRatio = scan::decimal(*v);
        } else if (auto v = valueOf("MultiSelect")) {
            style.multiSelect = *v == "Cell"   ? MultiSelect::Cell
                                : *v == "Line" ? MultiSelect::Line
                                               : MultiSelect::None;
        }
    });
    return style;
}

int SheetLayout::fixedCols() const {
    return std::max(0, std::min(style_.fixedCols, colCount_ - 1));
}

int SheetLayout::fixedRows() const {
    return std::max(0, std::min(style_.fixedRows, rowCount() - 1));
}

void SheetLayout::checkCell(int col, int row) const {
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount())
        fatal("Illegal Cell selection");
}

const Cell& SheetLayout::cell(int col, int row) const {
    checkCell(col, row);
    return cells_[static_cast<std::size_t>(row) * colCount_ + col];
}

Cell& SheetLayout::cell(int col, int row) {
    checkCell(col, row);
    return cells_[static_cast<std::size_t>(row) * colCount_ + col];
}

int SheetLayout::colWidth(int col) const {
    checkCell(col, 0);
    return colWidths_[col];
}

int SheetLayout::rowHeight(int row) const {
    checkCell(0, row);
    return rowHeights_[row];
}

const SheetRow& SheetLayout::row(int r) const {
    checkCell(0, r);
    return rows_[r];
}

bool SheetLayout::mayJoinRange(int r) const {
    return style_.multiSelect != MultiSelect::None && row(r).select;
}

bool SheetLayout::findSelectable(int item, int index, int& col, int& row) const {
    for (int r = 0; r < rowCount(); ++r) {
        for (int c = 0; c < colCount_; ++c) {
            const Cell& cell = cells_[static_cast<std::size_t>(r) * colCount_ + c];
            if (cell.selectable() && cell.item == item && cell.index == index) {
                col = c;
                row = r;
                return true;
            }
        }
    }
    return false;
}

namespace {

// The width of `n` of the widest printable characters: a text the user types
// may be any of them.
int widestText(TextMeasure& measure, const Font& font, int n) {
    int widest = 0;
    for (char c = 32; c < 127; ++c)
        widest = std::max(widest, measureText(measure, font, std::string_view(&c, 1)).width);
    return n * widest;
}

}  // namespace

SheetLayout buildSheet(std::string_view key, cmcGTex& texts, CellParser& parser,
                       const SheetOptions& options) {
    static NoConditions noConditions;
    static FixedPitchMeasure fixedPitch;
    const LayoutConditions& conditions = options.conditions ? *options.conditions : noConditions;
    TextMeasure& measure = options.measure ? *options.measure : fixedPitch;
    const std::string k(key);

    SheetLayout sheet;
    sheet.kind_ = options.kind;
    sheet.bank_ = options.bank;
    sheet.style_ = parseSheetStyle(texts.text(k + "_Style", 0));
    const bool printing = options.printerDpi > 0;
    sheet.margin_ = printing ? std::max(1, options.printerDpi / 120) : 1;

    // The basic cell carries the view's font size, and the print ratio on paper.
    std::string basicText = texts.text(k + "_BasicCell", 0);
    char suffix[48];
    if (options.fontHeight) {
        std::snprintf(suffix, sizeof suffix, "{(Font=,,,%d,,,)}", *options.fontHeight);
    } else {
        std::snprintf(suffix, sizeof suffix, "{(Font=,,,%%%d,,,)}", options.fontScalePercent);
    }
    basicText += suffix;
    if (printing && sheet.style_.printFontRatio != 100) {
        std::snprintf(suffix, sizeof suffix, "{(Font=,,,%%%d,,,)}", sheet.style_.printFontRatio);
        basicText += suffix;
    }
    sheet.basic_ = std::make_unique<Cell>();
    parser.parseNextCell(basicText, *sheet.basic_, nullptr, &sheet.counters_);
    const Cell* basic = sheet.basic_.get();

    if (!sheet.style_.title.empty()) {
        const Font* f = sheet.style_.titleFont ? &*sheet.style_.titleFont : basic->effectiveFont();
        const Font font = f ? *f : Font{};
        sheet.titleHeight_ =
            measureText(measure, font, sheet.style_.title).height + kTitleBevel + 8;
    }

    // Counting: the row table, with directives applied. The lines are kept for
    // filling so that the section is read once.
    const std::string cellsKey = k + "_Cells";
    std::vector<std::string> lines;
    RowCounter counter{options, conditions, sheet.rows_};
    for (int n = 0;; ++n) {
        lines.push_back(texts.text(cellsKey, n));
        const std::string& line = lines.back();
        if (!line.empty() && line[0] == '#') break;
        if (counter.skip > 0) {
            --counter.skip;
            continue;
        }
        if (!line.empty() && line[0] == ':') {
            counter.directiveLine(std::string_view(line).substr(1), n);
            continue;
        }
        sheet.colCount_ = std::max(sheet.colCount_, CellParser::countCells(line));
        counter.rowLine(n);
    }
    if (sheet.colCount_ == 0 || sheet.rows_.empty() ||
        sheet.rows_.size() * static_cast<std::size_t>(sheet.colCount_) > kMaxSheetCells)
        fatal("Illegal Cell assign");

    // Filling: a row that repeats the line of the row above is a one-line loop
    // and copies that row instead of parsing it again.
    const int rowCount = sheet.rowCount();
    const int cols = sheet.colCount_;
    const int defaultSize = sheet.margin_;
    Cell blank;
    blank.basic = basic;
    sheet.cells_.assign(static_cast<std::size_t>(rowCount) * cols, blank);
    sheet.colWidths_.assign(cols, defaultSize);
    sheet.rowHeights_.assign(rowCount, defaultSize);
    const Font defaultFont;
    for (int r = 0; r < rowCount; ++r) {
        Cell* cells = &sheet.cells_[static_cast<std::size_t>(r) * cols];
        const int line = sheet.rows_[r].line;
        if (r > 0 && line == sheet.rows_[r - 1].line) {
            const Cell* above = cells - cols;
            for (int c = 0; c < cols; ++c) {
                cells[c] = above[c];
                ++cells[c].index;
            }
            sheet.rowHeights_[r] = sheet.rowHeights_[r - 1];
            continue;
        }
        // A loop repeats the lines after its start, directive and skipped lines
        // among them, whose cells the column count never saw: what lies
        // beyond the grid is dropped.
        std::string_view rest = lines[line];
        for (int c = 0; !rest.empty() && c < cols; ++c) {
            Cell& cell = cells[c];
            rest = parser.parseNextCell(rest, cell, basic, &sheet.counters_);
            if (!(cell.layoutFlags & (kFlagW | kFlagH))) continue;
            const Font* font = cell.effectiveFont();
            const auto e = measureText(measure, font ? *font : defaultFont, cell.text);
            if (cell.has(kFlagW))
                sheet.colWidths_[c] = std::max(sheet.colWidths_[c], e.width + 8 * sheet.margin_);
            const int typed = options.cellTexts ? options.cellTexts->textLength(cell.item) : 0;
            if (cell.has(kFlagW) && typed > 0)
                sheet.colWidths_[c] = std::max(
                    sheet.colWidths_[c],
                    widestText(measure, font ? *font : defaultFont, typed) + 8 * sheet.margin_);
            if (cell.has(kFlagH))
                sheet.rowHeights_[r] = std::max(sheet.rowHeights_[r], e.height + 2 * sheet.margin_);
        }
    }
    if (options.channelRecordBase != 0) {
        for (Cell& cell : sheet.cells_)
            if (cell.cellType == cell::CT_Mch || cell.cellType == cell::CT_Mch_Check)
                cell.index += options.channelRecordBase;
    }
    if (options.repeaterRecordBase != 0) {
        for (Cell& cell : sheet.cells_)
            if (cell.cellType == cell::CT_Rpt) cell.index += options.repeaterRecordBase;
    }
    return sheet;
}

}  // namespace qx
