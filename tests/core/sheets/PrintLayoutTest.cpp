/*
 * Tests the arithmetic that turns a sheet into printed pages. Margins in millimetres and font
 * sizes in points are converted to printer pixels. The page frame places the title, two rules, the
 * grid area and the maker line. Non-fixed columns and rows are cut into blocks that fit the grid
 * area beside the fixed ones. printSheetPages puts these together through three SheetPrinting
 * callbacks: build lays the sheet out at a font height, page receives each block, and stop ends
 * the job. When a block is too large it shrinks the font and rebuilds. Print titles are tested
 * last.
 */
#include "sheets/PrintLayout.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "core/overlay/OverlayFixture.h"

namespace qx {
namespace {

// Margins are read as left, top, right and bottom, spaces are allowed and missing fields are 0.
// Pixels are mm * dpi / 25.4, truncated. At 300 dpi, 20 mm is 236.2, so the left edge is 236, and
// 15 mm is 177. At 1200 dpi, 20 mm is 944.9, which becomes 944, not 945.
TEST(PrintLayout, MarginsAreMillimetresAtThePrinterResolution) {
    EXPECT_EQ(parseMargins("20,15,15,15"), (PrintMargins{20, 15, 15, 15}));
    EXPECT_EQ(parseMargins(" 10 , 5,7 ,8 "), (PrintMargins{10, 5, 7, 8}));
    EXPECT_EQ(parseMargins("12"), (PrintMargins{12, 0, 0, 0}));

    struct {
        int width, height, dpi;
        PrintMargins margins;
        PixelRect want;
    } cases[] = {
        // 10 mm at 600 dpi is 236.2 pixels: 236 on every side.
        {4960, 7016, 600, {10, 10, 10, 10}, {236, 236, 4960 - 472, 7016 - 472}},
        // The shipped margins on A4 at 300 and 1200 dpi, and Letter at 600.
        {2480, 3508, 300, {20, 15, 15, 15}, {236, 177, 2480 - 236 - 177, 3508 - 354}},
        {9920, 14032, 1200, {20, 15, 15, 15}, {944, 708, 9920 - 944 - 708, 14032 - 1416}},
        {5100, 6600, 600, {20, 15, 15, 15}, {472, 354, 5100 - 472 - 354, 6600 - 708}},
        {100, 100, 600, {0, 0, 0, 0}, {0, 0, 100, 100}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pageRectangle(c.width, c.height, c.dpi, c.margins), c.want) << c.dpi;
}

// Pixels are points * dpi / 72, truncated: 9 pt at 300 dpi is 37.5, giving 37, and 10 pt at 1200
// dpi is 166.7, giving 166.
TEST(PrintLayout, FontPointsBecomePrinterPixels) {
    struct {
        int points, dpi, want;
    } cases[] = {{9, 600, 75}, {9, 300, 37}, {10, 1200, 166}, {10, 96, 13}};
    for (const auto& c : cases)
        EXPECT_EQ(pointsToPixels(c.points, c.dpi), c.want) << c.points << "pt at " << c.dpi;
}

// The font height is taken as its magnitude: -30 acts as 30. With h = 100 on a page at y = 300,
// the top rule starts at 300 + h + a = 411 and is a = 11 thick. The grid begins 4a below that
// rule, at 466. The bottom rule sits h + 2a = 122 above the page bottom, at 6178, and the grid
// ends 4a above it. The maker line starts at the page bottom minus h minus 1, which is 6199.
TEST(PrintLayout, FrameLeavesTheGridAreaBetweenItsRules) {
    struct {
        PixelRect page;
        int fontHeight;
        int gap;
        PixelRect topRule, bottomRule, grid;
        int makerTop;
    } cases[] = {
        // h = 100: a = 11; rules 11 thick below the title and above the maker.
        {{200, 300, 4000, 6000},
         100,
         11,
         {200, 411, 4000, 11},
         {200, 6178, 4000, 11},
         {200, 466, 4000, 6300 - 166 - 466},
         6199},
        {{0, 0, 1000, 1000},
         9,
         1,
         {0, 10, 1000, 1},
         {0, 989, 1000, 1},
         {0, 15, 1000, 985 - 15},
         990},
        {{0, 0, 1000, 1000},
         -30,
         4,
         {0, 34, 1000, 4},
         {0, 962, 1000, 4},
         {0, 54, 1000, 946 - 54},
         969},
    };
    for (const auto& c : cases) {
        const PageFrame f = pageFrame(c.page, c.fontHeight);
        EXPECT_EQ(f.gap, c.gap) << c.fontHeight;
        EXPECT_EQ(f.titleTop, c.page.y);
        EXPECT_EQ(f.textRight, c.page.right() - 1);
        EXPECT_EQ(f.topRule, c.topRule) << c.fontHeight;
        EXPECT_EQ(f.bottomRule, c.bottomRule) << c.fontHeight;
        EXPECT_EQ(f.grid, c.grid) << c.fontHeight;
        EXPECT_EQ(f.makerTop, c.makerTop) << c.fontHeight;
    }
}

using Spans = std::vector<PrintSpan>;

// Fixed columns are counted on every page, and a block ends when the next column would pass the
// area. In "two blocks", 50 + 100 + 100 = 250 fits in 300, but adding a third 100 gives 350, so
// column 3 starts a new block. Exactly filling the area is allowed. A column wider than the area
// gets a block of its own. A false entry in breaks means that column may not start a block, so the
// cut moves back to the last allowed start. With none inside the block, the block runs on.
TEST(PrintLayout, ColumnBlocksFitTheAreaWithTheFixedColumns) {
    const std::vector<bool> any;  // every column may start a block
    struct {
        const char* what;
        std::vector<int> widths;
        int fixed;
        std::vector<bool> breaks;
        int area;
        Spans want;
    } cases[] = {
        {"all fit", {50, 100, 100, 100}, 1, any, 400, {{1, 3}}},
        {"exactly full", {50, 100, 100, 100}, 1, any, 350, {{1, 3}}},
        {"two blocks", {50, 100, 100, 100}, 1, any, 300, {{1, 2}, {3, 3}}},
        {"one a page", {50, 100, 100, 100}, 1, any, 200, {{1, 1}, {2, 2}, {3, 3}}},
        {"wider than a page", {50, 500, 100}, 1, any, 200, {{1, 1}, {2, 2}}},
        {"no fixed columns", {100, 100, 100}, 0, any, 200, {{0, 1}, {2, 2}}},
        {"only fixed columns", {100}, 1, any, 200, {}},
        // Columns 2 and 3 are joined in the header: never cut between them.
        {"joined header kept whole",
         {50, 100, 100, 100, 100},
         1,
         {true, true, true, false, true},
         300,
         {{1, 1}, {2, 3}, {4, 4}}},
        // Nowhere to cut in time: the block runs on to the next allowed place.
        {"joined wider than a page",
         {50, 100, 100, 100, 100},
         1,
         {true, true, false, false, true},
         200,
         {{1, 3}, {4, 4}}},
        {"joined to the end", {50, 100, 100, 100}, 1, {true, true, false, false}, 200, {{1, 3}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cutColumns(c.widths, c.fixed, c.breaks, c.area), c.want) << c.what;
}

// Rows follow the same rule as columns but have no joins. In "three pages", the 20-high fixed row
// plus two rows of 10 exactly fills 40.
TEST(PrintLayout, RowBlocksFitTheAreaWithTheFixedRows) {
    struct {
        const char* what;
        std::vector<int> heights;
        int fixed;
        int area;
        Spans want;
    } cases[] = {
        {"all fit", {20, 10, 10, 10}, 1, 100, {{1, 3}}},
        {"exactly full", {20, 10, 10, 10}, 1, 50, {{1, 3}}},
        {"three pages", {20, 10, 10, 10, 10, 10}, 1, 40, {{1, 2}, {3, 4}, {5, 5}}},
        {"a row taller than the page", {20, 100, 10}, 1, 40, {{1, 1}, {2, 2}}},
        {"two fixed rows", {10, 10, 10, 10, 10}, 2, 40, {{2, 3}, {4, 4}}},
        {"no rows after the fixed", {10}, 1, 40, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cutRows(c.heights, c.fixed, c.area), c.want) << c.what;
}

// The font scales by the smaller of area/width and area/height and keeps its sign, truncated
// toward zero. 1000 / 1100 turns -100 into -90. For "both", 0.8 and 0.5 give -50. A magnitude
// below 1 becomes 1. A sheet that fits gives no new height.
TEST(PrintLayout, FontShrinksByTheWorseRatio) {
    struct {
        const char* what;
        int font, width, height, areaWidth, areaHeight;
        std::optional<int> want;
    } cases[] = {
        {"fits", -100, 1000, 1000, 1000, 1000, std::nullopt},
        {"10 percent too wide", -100, 1100, 500, 1000, 1000, -90},
        {"10 percent too high", -100, 500, 1100, 1000, 1000, -90},
        {"both, height worse", -100, 1250, 2000, 1000, 1000, -50},
        {"positive heights stay positive", 80, 2000, 100, 1000, 1000, 40},
        {"never below one pixel", -10, 100000, 10, 1000, 1000, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shrunkFontHeight(c.font, c.width, c.height, c.areaWidth, c.areaHeight), c.want)
            << c.what;
}

// A sheet of `cols` x `rows` cells (one fixed column and row) measured in
// fixed-pitch characters, whose sizes follow the font height as a printer
// font's do.
std::vector<std::string> gridLines(int cols, int rows, const std::string& text) {
    // One fixed column and one fixed row at font height -10. The first cell of each row is "No."
    // and the row number, and the other cols - 1 cells hold text.
    std::vector<std::string> l = {"#K_Style", "(FixedCols=1)(FixedRows=1)", "#K_BasicCell",
                                  "{(Font=,,,-10,,,)}", "#K_Cells"};
    for (int r = 0; r < rows; ++r) {
        // Every cell sizes its column and row.
        std::string line = "{WH}No." + std::to_string(r);
        for (int c = 1; c < cols; ++c)
            line += "|{WH}" + text;
        l.push_back(line);
    }
    l.push_back("#");
    return l;
}

// Each build replaces the held layout and counts the build, so a returned reference stays valid
// only until the next build.
struct ScaledSheet : test::MemoryOverlay {
    explicit ScaledSheet(int cols = 4, int rows = 3, const std::string& text = "cell")
        : MemoryOverlay(gridLines(cols, rows, text)) {}
    const SheetLayout& build(int fontHeight, int dpi) {
        SheetOptions options;
        options.printerDpi = dpi;
        options.fontHeight = fontHeight;
        options.measure = &measure;
        ++builds;
        sheet = std::make_unique<SheetLayout>(buildSheet("K", texts, parser, options));
        return *sheet;
    }
    FixedPitchMeasure measure;
    std::unique_ptr<SheetLayout> sheet;
    int builds = 0;
};

struct PageLog {
    std::vector<std::pair<PrintSpan, PrintSpan>> pages;
    std::vector<int> fits;  // per page: the block fitted the area
};

// The page callback records each block's spans and whether the block fits the area. Stopping
// happens on a NoPrint style, or when the optional stop callback returns true. An empty stop never
// stops the job.
SheetPrinting printingInto(ScaledSheet& s, PageLog& log, const PixelRect& area, int dpi,
                           std::function<bool()> stop = {}) {
    SheetPrinting p;
    p.build = [&s, dpi](int h) -> const SheetLayout& { return s.build(h, dpi); };
    p.page = [&log, area](const SheetLayout& sheet, const PrintSpan& cols, const PrintSpan& rows) {
        log.pages.emplace_back(cols, rows);
        log.fits.push_back(blockWidth(sheet, cols) <= area.width &&
                           blockHeight(sheet, rows) <= area.height);
    };
    p.stop = [stop](const SheetLayout& sheet) { return sheet.style().noPrint || (stop && stop()); };
    return p;
}

TEST(PrintLayout, PagesCoverEveryCellOnceAndFitAtEveryResolution) {
    // Page sizes in millimetres: A4, Letter and A5, upright and across.
    struct {
        int widthMm, heightMm;
    } papers[] = {{210, 297}, {216, 279}, {148, 210}, {297, 210}};
    for (int dpi : {150, 300, 600, 1200})
        for (const auto& paper : papers) {
            // Paper sizes are converted like margins, mm * dpi / 25.4 truncated.
            const int w = static_cast<int>(paper.widthMm * dpi / 25.4);
            const int h = static_cast<int>(paper.heightMm * dpi / 25.4);
            const PixelRect page = pageRectangle(w, h, dpi, parseMargins("20,15,15,15"));
            const PageFrame frame = pageFrame(page, pointsToPixels(10, dpi));
            // 12 x 80 cells of 9-point text: more than a page each way on some papers.
            ScaledSheet s(12, 80, "Frequency MHz");
            PageLog log;
            SheetPrinting p = printingInto(s, log, frame.grid, dpi);
            // A negative height is passed, as the tests here use for the sheet's own font, here 9
            // points at the current resolution.
            const int pages = printSheetPages(p, -pointsToPixels(9, dpi), frame.grid);
            EXPECT_GT(pages, 1) << dpi << " dpi, " << paper.widthMm << " mm";
            EXPECT_EQ(pages, static_cast<int>(log.pages.size()));
            std::map<std::pair<int, int>, int> seen;
            for (const auto& [cols, rows] : log.pages)
                for (int c = cols.first; c <= cols.last; ++c)
                    for (int r = rows.first; r <= rows.last; ++r)
                        ++seen[{c, r}];
            // The one fixed column and one fixed row are not counted, so 12 x 80 cells leave 11 x
            // 79.
            EXPECT_EQ(seen.size(), 11u * 79u) << dpi << " dpi";
            for (const auto& [cell, n] : seen)
                EXPECT_EQ(n, 1) << cell.first << "," << cell.second;
            for (int fit : log.fits)
                EXPECT_TRUE(fit) << dpi << " dpi, " << paper.widthMm << " mm";
        }
}

TEST(PrintLayout, ABlockTooLargeShrinksTheFontAndRebuilds) {
    // One column and one row after the fixed ones: a block that cannot be cut.
    ScaledSheet probe(2, 2);
    // Built once at -1000, the probe gives the full size of the single block, which cannot be cut,
    // so the cases below can set the area just under it.
    const SheetLayout& whole = probe.build(-1000, 600);
    const int width = blockWidth(whole, {1, whole.colCount() - 1});
    const int height = blockHeight(whole, {1, whole.rowCount() - 1});
    struct {
        const char* what;
        int areaWidth, areaHeight;
        int wantPages;
        int maxBuilds;
    } cases[] = {
        {"fits: built once", width, height, 1, 1},
        // Too large by 10 percent: rebuilt smaller (the cell insets do not
        // shrink with the font, so it may take all the rebuilds), never cut.
        {"10 percent too wide", width * 10 / 11 + 1, height * 2, 1, 1 + kMaxShrinks},
        {"10 percent too high", width * 2, height * 10 / 11 + 1, 1, 1 + kMaxShrinks},
    };
    for (const auto& c : cases) {
        ScaledSheet s(2, 2);
        PageLog log;
        const PixelRect area{0, 0, c.areaWidth, c.areaHeight};
        SheetPrinting p = printingInto(s, log, area, 600);
        EXPECT_EQ(printSheetPages(p, -1000, area), c.wantPages) << c.what;
        EXPECT_LE(s.builds, c.maxBuilds) << c.what;
        EXPECT_TRUE(log.fits.at(0)) << c.what;
    }
    // The first rebuild is at the font 10 percent smaller.
    ScaledSheet s(2, 2);
    std::vector<int> heights;
    SheetPrinting p;
    p.build = [&](int h) -> const SheetLayout& {
        heights.push_back(h);
        return s.build(h, 600);
    };
    p.page = [](const SheetLayout&, const PrintSpan&, const PrintSpan&) {};
    p.stop = [](const SheetLayout&) { return false; };
    // The area is about 10/11 of the block's width, so the first rebuild uses -1000 times that
    // ratio, truncated toward zero to -909.
    printSheetPages(p, -1000, {0, 0, width * 10 / 11 + 1, height * 2});
    ASSERT_GE(heights.size(), 2u);
    EXPECT_EQ(heights[1], -909);
}

// After the first block shrank the font, the blocks that follow are cut at
// the smaller font: each takes every column that fits its page, not the few
// that fitted at the first font.
TEST(PrintLayout, BlocksAfterAShrinkAreCutAtTheSmallerFont) {
    // A first column wider than the page, then short ones.
    std::vector<std::string> lines = {"#K_Style", "(FixedCols=1)(FixedRows=1)", "#K_BasicCell",
                                      "{(Font=,,,-10,,,)}", "#K_Cells"};
    // Each row holds the fixed "No." cell, one column of 30 characters and 12 columns of "cell",
    // so the columns run 1..13 and the last block must end with next at 14.
    for (int r = 0; r < 3; ++r) {
        std::string line = "{WH}No." + std::to_string(r) + "|{WH}" + std::string(30, 'A');
        for (int c = 0; c < 12; ++c)
            line += "|{WH}cell";
        lines.push_back(line);
    }
    lines.push_back("#");
    test::MemoryOverlay o(lines);
    FixedPitchMeasure measure;
    std::unique_ptr<SheetLayout> sheet;
    int fontHeight = 0;
    SheetPrinting p;
    p.build = [&](int h) -> const SheetLayout& {
        SheetOptions options;
        options.printerDpi = 600;
        // fontHeight keeps the height of the last build, so after printing it shows whether a
        // shrink took place.
        options.fontHeight = fontHeight = h;
        options.measure = &measure;
        sheet = std::make_unique<SheetLayout>(buildSheet("K", o.texts, o.parser, options));
        return *sheet;
    };
    const PixelRect area{0, 0, 1200, 100000};
    struct Page {
        PrintSpan cols;
        bool fits;
        bool full;  // the next column would not have fitted as well
    };
    std::vector<Page> pages;
    p.page = [&](const SheetLayout& laidOut, const PrintSpan& cols, const PrintSpan&) {
        // A block that ends at the last column counts as full. Any other block is full only if
        // adding its next column would pass the area.
        const bool last = cols.last + 1 >= laidOut.colCount();
        pages.push_back({cols, blockWidth(laidOut, cols) <= area.width,
                         last || blockWidth(laidOut, {cols.first, cols.last + 1}) > area.width});
    };
    p.stop = [](const SheetLayout&) { return false; };
    printSheetPages(p, -100, area);
    ASSERT_FALSE(pages.empty());
    EXPECT_GT(fontHeight, -100) << "the wide column shrank the font";
    EXPECT_EQ(pages[0].cols, (PrintSpan{1, 1}));
    int next = 1;
    for (const Page& page : pages) {
        EXPECT_EQ(page.cols.first, next) << "every column once, in order";
        next = page.cols.last + 1;
        EXPECT_TRUE(page.fits) << page.cols.first << "-" << page.cols.last;
        EXPECT_TRUE(page.full) << page.cols.first << "-" << page.cols.last;
    }
    EXPECT_EQ(next, 14);
    // Cut at the first font, the short columns would take four a page.
    EXPECT_GT(pages[1].cols.count(), 4);
}

TEST(PrintLayout, ASheetWiderThanTallPrintsAcross) {
    struct {
        int cols, rows;
        bool across;
    } cases[] = {{12, 3, true}, {3, 40, false}, {2, 6, false}, {3, 3, true}};
    for (const auto& c : cases) {
        ScaledSheet s(c.cols, c.rows);
        EXPECT_EQ(printsAcross(s.build(-50, 600)), c.across) << c.cols << " x " << c.rows;
    }
}

TEST(PrintLayout, ANoPrintSheetOrACancelledJobYieldsNoPage) {
    struct {
        const char* style;
        bool cancelled;
        int want;
    } cases[] = {
        {"(FixedCols=1)(FixedRows=1)", false, 1},
        {"(FixedCols=1)(FixedRows=1)(NoPrint)", false, 0},
        {"(FixedCols=1)(FixedRows=1)", true, 0},
    };
    for (const auto& c : cases) {
        ScaledSheet s;
        // Replaces the style line of the overlay before the first build.
        s.lines[1] = c.style;
        PageLog log;
        const PixelRect area{0, 0, 100000, 100000};
        // A cancelled job and a NoPrint sheet both end through the stop callback, before any page
        // is handed over.
        SheetPrinting p = printingInto(s, log, area, 600, [&] { return c.cancelled; });
        EXPECT_EQ(printSheetPages(p, -50, area), c.want) << c.style;
    }
}

TEST(PrintLayout, JoinedHeaderColumnsAreNeverCutApart) {
    // "{+}" joins the third header cell to the one before it, so column 2 may not start a block.
    // With no fixed columns, columns 0, 1 and 3 may.
    test::MemoryOverlay o({"#K_Style", "(FixedRows=1)", "#K_BasicCell", "{(Font=,,,-10,,,)}",
                           "#K_Cells", "a|b|{+}|c", "1|2|3|4", "#"});
    FixedPitchMeasure measure;
    SheetOptions options;
    options.measure = &measure;
    const SheetLayout sheet = buildSheet("K", o.texts, o.parser, options);
    ASSERT_EQ(sheet.colCount(), 4);
    EXPECT_EQ(columnBreaks(sheet), (std::vector<bool>{true, true, false, true}));
}

// A TitleString style names the sheet, and without one the key is used. A bank source counts banks
// from 0, so 2 prints "Bank 3", and its flag adds the SmarTrunk text from the overlay. A site
// source also counts from 0 and pads the number to three places, so 4 prints "  5" and 127 prints
// "128".
TEST(PrintLayout, PrintTitlesBySheetKind) {
    test::MemoryOverlay o({"#GI_AppInd_MchSheet_Printer_Head", "Bank",
                           "#GI_AppInd_MchSheet_Printer_SmarTrunk", "(SmarTrunk)",
                           "#GI_AppInd_RptSheet_Printer_Head", "Repeaters", "#K_Style",
                           "(TitleString=Common settings)", "#K_BasicCell", "{}", "#K_Cells", "a",
                           "#N_Style", "", "#N_BasicCell", "{}", "#N_Cells", "a", "#"});
    SheetOptions options;
    const SheetLayout titled = buildSheet("K", o.texts, o.parser, options);
    const SheetLayout plain = buildSheet("N", o.texts, o.parser, options);
    struct {
        const SheetLayout& sheet;
        const char* key;
        PrintTitleSource source;
        std::string want;
    } cases[] = {
        {titled, "K", {}, "Common settings"},
        {plain, "N", {}, "N"},
        {plain, "N", {2, "Taxis", false, -1}, "Bank 3: Taxis"},
        {plain, "N", {0, "Site A", true, -1}, "Bank 1: Site A (SmarTrunk)"},
        {plain, "N", {-1, "", false, 4}, "Repeaters (Site:  5)"},
        {plain, "N", {-1, "", false, 127}, "Repeaters (Site:128)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(printTitle(o.texts, c.sheet, c.key, c.source), c.want);
}

}  // namespace
}  // namespace qx
