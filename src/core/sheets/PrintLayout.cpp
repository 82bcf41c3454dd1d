/*
 * Turns a laid-out sheet into printed pages. It reads margin text and converts millimetres and
 * points into printer pixels. It places the page frame and cuts the columns and rows past the
 * fixed ones into blocks that fit the grid area. It also works out a smaller font when a block
 * overflows. printSheetPages drives the whole job through the SheetPrinting callbacks: build lays
 * the sheet out at a font height, stop is asked before each shrink and page, and page draws one
 * block. Blocks are cut only when their page comes, from whatever layout the last build returned.
 */
#include "sheets/PrintLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "formats/TextNumbers.h"
#include "image/Banks.h"
#include "overlay/GTex.h"
#include "sheets/ModelTree.h"

namespace qx {
namespace {

// Rounds toward zero, so a negative value rounds up.
int truncated(double v) {
    return static_cast<int>(std::trunc(v));
}

// Sums the half-open range [from, to), clamped to 0 and to the vector's size.
int sum(const std::vector<int>& sizes, int from, int to) {
    int s = 0;
    for (int i = std::max(0, from); i < to && i < static_cast<int>(sizes.size()); ++i)
        s += sizes[static_cast<std::size_t>(i)];
    return s;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Reads only the leading digits after an optional sign. For example, " 12mm" gives 12, and "abc"
// or "-" give 0.
int wholeNumber(std::string_view s) {
    s = trimmed(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') break;
        v = v * 10 + (c - '0');
    }
    return negative ? -v : v;
}

}  // namespace

// Fields fill in order, and any missing fields stay 0. For example, "10,15" gives {10,15,0,0}.
// Text after the fourth field is ignored.
PrintMargins parseMargins(std::string_view line) {
    int fields[4] = {0, 0, 0, 0};
    for (int& f : fields) {
        const auto comma = line.find(',');
        f = wholeNumber(line.substr(0, comma));
        if (comma == std::string_view::npos) break;
        line.remove_prefix(comma + 1);
    }
    return {fields[0], fields[1], fields[2], fields[3]};
}

// For example, a 10 mm margin at 300 dpi gives 3000 / 25.4 = 118.1, so the inset is 118 pixels.
// Width and height clamp to 0 when the margins overlap.
PixelRect pageRectangle(int width, int height, int dpi, const PrintMargins& m) {
    // Each inset truncated on its own, so equal margins give equal insets.
    const auto inset = [dpi](int mm) { return truncated(mm * dpi / 25.4); };
    const int left = inset(m.left);
    const int top = inset(m.top);
    const int right = width - inset(m.right);
    const int bottom = height - inset(m.bottom);
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

// For example, 10 points at 300 dpi gives 3000 / 72 = 41.67, so 41 pixels.
int pointsToPixels(int points, int dpi) {
    return truncated(points * dpi / 72.0);
}

// The rule unit grows with the font. For example, h = 40 gives a = 5. The top rule then sits at y
// + 45 and is 5 thick, and the bottom rule at bottom − 50. The grid runs from y + 70 to bottom −
// 70, and the maker line starts at bottom − 41.
PageFrame pageFrame(const PixelRect& page, int fontHeight) {
    PageFrame f;
    const int h = std::abs(fontHeight);
    const int a = h / 10 + 1;
    f.fontHeight = h;
    f.gap = a;
    f.titleTop = page.y;
    f.textRight = page.right() - 1;
    f.topRule = {page.x, page.y + h + a, page.width, a};
    f.bottomRule = {page.x, page.bottom() - h - 2 * a, page.width, a};
    f.makerTop = page.bottom() - h - 1;
    const int top = page.y + h + 6 * a;
    const int bottom = page.bottom() - h - 6 * a;
    f.grid = {page.x, top, page.width, std::max(0, bottom - top)};
    return f;
}

namespace {

// The column block starting at `start`: see cutColumns.
PrintSpan columnBlock(const std::vector<int>& widths, int fixed,
                      const std::vector<bool>& breakBefore, int areaWidth, int start) {
    // Width starts as the fixed columns plus the start column, and lastBreak remembers the latest
    // column a block may end before. Reaching a breakable column while already too wide ends the
    // block there. Going over the limit after a recorded break ends it at that break. Without any
    // break the block runs on to the end. For example, with fixed columns of 100, columns of 50
    // each and an area of 180: start gives 150, the next column records a break, 200 overflows,
    // and the block holds one column.
    const int n = static_cast<int>(widths.size());
    const auto may = [&](int c) {
        return c >= static_cast<int>(breakBefore.size()) ||
               breakBefore[static_cast<std::size_t>(c)];
    };
    // start must be below n, since widths[start] is read unchecked.
    int width = sum(widths, 0, fixed) + widths[static_cast<std::size_t>(start)];
    int lastBreak = -1;
    int k = start + 1;
    for (; k < n; ++k) {
        if (may(k)) {
            // Too wide already: end before this column, the last place allowed.
            if (width > areaWidth) {
                lastBreak = k;
                break;
            }
            lastBreak = k;
        }
        width += widths[static_cast<std::size_t>(k)];
        if (width > areaWidth && lastBreak > start) break;
    }
    return {start, (k < n ? lastBreak : n) - 1};
}

// The row block starting at `start`: see cutRows.
PrintSpan rowBlock(const std::vector<int>& heights, int fixed, int areaHeight, int start) {
    // There are no break rules for rows. The start row is always taken even if it alone overflows,
    // and the row that overflows is left out. For example, with fixed rows of 20, an area of 100
    // and rows of 30: 50, then 80, then 110 overflows, so the block holds two rows.
    const int n = static_cast<int>(heights.size());
    int height = sum(heights, 0, fixed) + heights[static_cast<std::size_t>(start)];
    int k = start + 1;
    for (; k < n; ++k) {
        height += heights[static_cast<std::size_t>(k)];
        if (height > areaHeight) break;
    }
    return {start, k - 1};
}

// Snapshots the widths of the current layout; printSheetPages calls it again after each rebuild.
std::vector<int> colWidths(const SheetLayout& sheet) {
    std::vector<int> widths;
    for (int c = 0; c < sheet.colCount(); ++c)
        widths.push_back(sheet.colWidth(c));
    return widths;
}

std::vector<int> rowHeights(const SheetLayout& sheet) {
    std::vector<int> heights;
    for (int r = 0; r < sheet.rowCount(); ++r)
        heights.push_back(sheet.rowHeight(r));
    return heights;
}

}  // namespace

// Each block holds at least one column, so start always advances and the loop ends.
std::vector<PrintSpan> cutColumns(const std::vector<int>& widths, int fixed,
                                  const std::vector<bool>& breakBefore, int areaWidth) {
    std::vector<PrintSpan> blocks;
    for (int start = std::max(0, fixed); start < static_cast<int>(widths.size());
         start = blocks.back().last + 1)
        blocks.push_back(columnBlock(widths, fixed, breakBefore, areaWidth, start));
    return blocks;
}

std::vector<PrintSpan> cutRows(const std::vector<int>& heights, int fixed, int areaHeight) {
    std::vector<PrintSpan> blocks;
    for (int start = std::max(0, fixed); start < static_cast<int>(heights.size());
         start = blocks.back().last + 1)
        blocks.push_back(rowBlock(heights, fixed, areaHeight, start));
    return blocks;
}

// Column 0 always allows a break. Any fixed-row cell carrying kFlagJoin forbids a cut before its
// column.
std::vector<bool> columnBreaks(const SheetLayout& sheet) {
    std::vector<bool> breaks(static_cast<std::size_t>(sheet.colCount()), true);
    for (int c = 1; c < sheet.colCount(); ++c)
        for (int r = 0; r < sheet.fixedRows(); ++r)
            if (sheet.cell(c, r).has(kFlagJoin)) breaks[static_cast<std::size_t>(c)] = false;
    return breaks;
}

// The span is clamped to the sheet. An empty span (last < first) yields the fixed columns alone.
int blockWidth(const SheetLayout& sheet, const PrintSpan& cols) {
    int w = 0;
    for (int c = 0; c < sheet.fixedCols(); ++c)
        w += sheet.colWidth(c);
    for (int c = cols.first; c <= cols.last && c < sheet.colCount(); ++c)
        w += sheet.colWidth(c);
    return w;
}

int blockHeight(const SheetLayout& sheet, const PrintSpan& rows) {
    int h = 0;
    for (int r = 0; r < sheet.fixedRows(); ++r)
        h += sheet.rowHeight(r);
    for (int r = rows.first; r <= rows.last && r < sheet.rowCount(); ++r)
        h += sheet.rowHeight(r);
    return h;
}

std::optional<int> shrunkFontHeight(int fontHeight, int width, int height, int areaWidth,
                                    int areaHeight) {
    if (width <= areaWidth && height <= areaHeight) return std::nullopt;
    const double ratio = std::min(height > 0 ? static_cast<double>(areaHeight) / height : 1.0,
                                  width > 0 ? static_cast<double>(areaWidth) / width : 1.0);
    const int h = std::max(1, truncated(std::abs(fontHeight) * ratio));
    return fontHeight < 0 ? -h : h;
}

std::string printTitle(cmcGTex& texts, const SheetLayout& sheet, std::string_view key,
                       const PrintTitleSource& source) {
    std::string title;
    // A site wins over a bank. The site is shown counted from 1, in a field three wide.
    if (source.site >= 0) {
        textnum::assignFormat(title, "%s (Site:%3d)",
                              texts.text("GI_AppInd_RptSheet_Printer_Head").c_str(),
                              source.site + 1);
    } else if (source.bank >= 0) {
        // Without SmarTrunk the last %s is filled with an empty text. This leaves a trailing
        // space, which the trim at the end removes.
        title = fillFormat("%s %d: %s %s",
                           {texts.text("GI_AppInd_MchSheet_Printer_Head"),
                            std::to_string(bankNumber(source.bank)), source.bankName,
                            source.smarTrunk ? texts.text("GI_AppInd_MchSheet_Printer_SmarTrunk")
                                             : std::string()});
    } else {
        title = sheet.style().title.empty() ? std::string(key) : sheet.style().title;
    }
    return std::string(trimmed(title));
}

bool printsAcross(const SheetLayout& sheet) {
    return blockWidth(sheet, {sheet.fixedCols(), sheet.colCount() - 1}) >
           blockHeight(sheet, {sheet.fixedRows(), sheet.rowCount() - 1});
}

// Each row band is cut once from the layout current at its start. Inside the band, the columns are
// re-cut after every shrink, because build returns a new layout that sheet must then point at. A
// shrunk font height carries over to every later block and never grows back. Stopping returns the
// pages printed so far.
int printSheetPages(SheetPrinting& printing, int fontHeight, const PixelRect& area) {
    const SheetLayout* sheet = &printing.build(fontHeight);
    int pages = 0;
    // Each block is cut where its page needs it, from the sheet as it is laid
    // out by then: after a block shrank the font, the blocks that follow
    // hold what fits at the smaller size.
    for (int row = sheet->fixedRows(); row < sheet->rowCount();) {
        const PrintSpan rb = rowBlock(rowHeights(*sheet), sheet->fixedRows(), area.height, row);
        for (int col = sheet->fixedCols(); col < sheet->colCount();) {
            const auto cut = [&] {
                return columnBlock(colWidths(*sheet), sheet->fixedCols(), columnBreaks(*sheet),
                                   area.width, col);
            };
            PrintSpan cb = cut();
            for (int i = 0; i < kMaxShrinks; ++i) {
                if (printing.stop(*sheet)) return pages;
                const auto h = shrunkFontHeight(fontHeight, blockWidth(*sheet, cb),
                                                blockHeight(*sheet, rb), area.width, area.height);
                if (!h) break;
                fontHeight = *h;
                sheet = &printing.build(fontHeight);
                cb = cut();
            }
            if (printing.stop(*sheet)) return pages;
            printing.page(*sheet, cb, rb);
            ++pages;
            col = cb.last + 1;
        }
        row = rb.last + 1;
    }
    return pages;
}

}  // namespace qx
