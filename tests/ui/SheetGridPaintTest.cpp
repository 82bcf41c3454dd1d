// What the grid paints: joined cells, rules, the current cell and markers,
// over items that answer from a script.
#include <gtest/gtest.h>

// Before any Qt header: the core names a variable as Qt names a macro.
#include "Pixels.h"
#include "core/overlay/OverlayFixture.h"
#include "overlay/ItemIds.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include "ui/SheetGridView.h"
#include "ui/SheetPrinter.h"

namespace qx::ui {
namespace {

// Answers from the cell's item alone: the text item gets a long string that overflows its cell,
// the frequency item gets "1" plus a marker; `queries` counts every call.
struct PaintScript : SheetItems {
    int queries = 0;
    void query(const CellRef& cell, ItemAnswer& a, const CellRef*) override {
        ++queries;
        a.reset();
        if (cell.item == item::CL_Mch_Text) a.text = "A long text that runs on";
        if (cell.item == item::CL_Mch_FreqR) {
            a.text = "1";
            // Record 0 (row 0) carries the warning marker and any other record carries the error
            // marker, which is what the marker checks look for.
            a.marks |= cell.record == 0 ? kMarkWarning : kMarkError;
        }
    }
    // Events change nothing: the answer is cleared and 0 returned.
    int event(const CellRef&, const ItemEvent&, ItemAnswer& a) override {
        a.reset();
        return 0;
    }
};

// Two rows of three columns: in row 0 the text cell is joined with the next cell, and row 1 has a
// number item beside a cell with no item. The white cell model with black font gives the colours
// the pixel checks depend on.
std::vector<std::string> paintOverlay() {
    return {
        "#P_Style",
        "",
        "#P_BasicCell",
        "{($Basic)}",
        "#P_Cells",
        "{SWH(%CT_Mch.CL_Mch_Text[0])}wide|{+WH}wide|{SWHB(%CT_Mch.CL_Mch_FreqR[0])}00000",
        "{SWH(%CT_Mch.CL_Mch_No[1])}wide|{WH}|{SWHB(%CT_Mch.CL_Mch_FreqR[1])}00000",
        "#",
        "#CellModel_Basic",
        "<-(Color=clWhite)(Font=DEFAULT_CHARSET,,clBlack,-13,,,)",
    };
}

using test::anyPixel;

// Wide thresholds, so anti-aliased text and marker edges still match.
bool dark(QColor c) {
    return c.lightness() < 100;
}
bool red(QColor c) {
    return c.red() > 150 && c.green() < 80 && c.blue() < 80;
}
bool yellow(QColor c) {
    return c.red() > 200 && c.green() > 150 && c.blue() < 80;
}

// The view takes the overlay and items when it is built, so `ovl` and `items` must stay declared
// before `view`. The constructor shows the view and processes events so the layout is settled
// before the first paint.
class GridPaint : public ::testing::Test {
protected:
    GridPaint() {
        view.resize(600, 200);
        view.show();
        QApplication::processEvents();
        paint();
    }
    // Paints through the view's own cell routine straight into `img`, bypassing the widget's paint
    // event; each call paints over the last image.
    void paint() {
        QPainter p(&img);
        view.paintCells(p, img.rect());
    }
    test::MemoryOverlay ovl{paintOverlay()};
    PaintScript items;
    SheetGridView view{"P", ovl.texts, ovl.parser, items};
    QImage img{QSize(600, 200), QImage::Format_RGB32};
};

TEST_F(GridPaint, AJoinedCellShowsItsOriginsTextAcrossBoth) {
    // Moving the current cell to (2, 1) keeps the highlight off the cells being checked, so any
    // dark pixel there can only be text.
    ASSERT_TRUE(view.model().select(2, 1, false));  // plain ink, not the highlight's
    paint();
    // The text runs on into the joined cell; the row below has no join.
    const QRect joined = view.cellRect(1, 0).adjusted(1, 2, -1, -2);
    EXPECT_TRUE(anyPixel(img, joined, dark));
    const QRect plain = view.cellRect(1, 1).adjusted(1, 2, -1, -2);
    EXPECT_FALSE(anyPixel(img, plain, dark));
    // One query for the pair, one per other cell with an item.
    EXPECT_EQ(view.paintedCells(), 5);
}

// Relies on the fixture's first paint, which has (0, 0) current.
TEST_F(GridPaint, RulesMarkersAndTheCurrentCell) {
    const QRect warn = view.cellRect(2, 0);
    const QRect err = view.cellRect(2, 1);
    EXPECT_TRUE(anyPixel(img, warn, yellow));
    EXPECT_FALSE(anyPixel(img, warn, red));
    EXPECT_TRUE(anyPixel(img, err, red));
    // A grey rule along the bottom of a white cell.
    EXPECT_EQ(img.pixelColor(err.center().x(), err.bottom()), QColor(0x80, 0x80, 0x80));
    // The current cell (0, 0) is lit, its neighbour below is not.
    EXPECT_NE(img.pixelColor(view.cellRect(0, 0).topLeft() + QPoint(1, 1)), QColor(Qt::white));
    // Row 1 has the same white cell model, so an unlit cell reads pure white here.
    EXPECT_EQ(img.pixelColor(view.cellRect(0, 1).topLeft() + QPoint(1, 1)), QColor(Qt::white));
}

// Where a cell lies on a page that starts with it: the sum of the sizes before.
QRect pageRect(const SheetLayout& sheet, int col, int row) {
    // Assumes the page begins at column 0 and row 0, as paintBlock below is given. For example,
    // widths 40 and 60 put column 2 at x = 100.
    int x = 0;
    for (int c = 0; c < col; ++c)
        x += sheet.colWidth(c);
    int y = 0;
    for (int r = 0; r < row; ++r)
        y += sheet.rowHeight(r);
    return {x, y, sheet.colWidth(col), sheet.rowHeight(row)};
}

// The printed sheet builds its own layout at 240 dpi with a real text measure, so its rects come
// from that layout, not from any view.
TEST(GridPrint, PaperShowsNoSelectionAndBlackMarkers) {
    test::MemoryOverlay ovl{paintOverlay()};
    PaintScript items;
    SheetOptions options;
    options.printerDpi = 240;
    CellFonts fonts(QApplication::font());
    QtTextMeasure measure(fonts);
    options.measure = &measure;
    PaperSheet sheet{"P", ovl.texts, ovl.parser, items, options};
    const SheetLayout& layout = sheet.layout();
    // The model has (0, 0) current; finding that cell white on paper shows the cursor is left out.
    ASSERT_TRUE(sheet.model().isCurrent(0, 0)) << "a cursor the paper must not show";
    QImage img(QSize(600, 200), QImage::Format_RGB32);
    // Green marks any pixel left unpainted, so the white at (0, 0) shows the cell was painted
    // white.
    img.fill(Qt::green);
    CellPainter cells(fonts);
    {
        QPainter p(&img);
        sheet.paintBlock(p, cells, {0, layout.colCount() - 1}, {0, layout.rowCount() - 1});
    }
    // Same count as on screen.
    EXPECT_EQ(cells.painted(), 5) << "a joined pair once, every other cell";
    const QRect current = pageRect(layout, 0, 0);
    EXPECT_EQ(img.pixelColor(current.topLeft() + QPoint(1, 1)), QColor(Qt::white));
    const QRect err = pageRect(layout, 2, 1);
    EXPECT_TRUE(anyPixel(img, err, dark));
    // The error cell has dark ink and no red, and the warning cell has no yellow: on paper the
    // markers are drawn dark.
    EXPECT_FALSE(anyPixel(img, err, red));
    EXPECT_FALSE(anyPixel(img, pageRect(layout, 2, 0), yellow));
    // The rule that is grey on screen is black on paper.
    EXPECT_EQ(img.pixelColor(err.center().x(), err.bottom()), QColor(Qt::black));
    // The joined text runs on into the cell it continues, on paper as on screen.
    EXPECT_TRUE(anyPixel(img, pageRect(layout, 1, 0).adjusted(1, 2, -1, -2), dark));
}

// The rows of a cell's rect that carry dark ink; empty when none does.
std::pair<int, int> inkRows(const QImage& img, const QRect& r) {
    // Rows are counted from the rect's top, so cells in different places compare directly: ink
    // from r.top() + 3 to r.top() + 12 gives {3, 12}. Both values stay -1 when no pixel is dark.
    int top = -1;
    int bottom = -1;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (dark(img.pixelColor(x, y))) {
                if (top < 0) top = y - r.top();
                bottom = y - r.top();
            }
    return {top, bottom};
}

TEST(GridPaintText, ALineFeedEndingTheTextAddsNoLine) {
    // A member set's text ends with a line feed; it must sit in its cell as
    // the same text without one does, not a line higher.
    struct Ended : SheetItems {
        void query(const CellRef& cell, ItemAnswer& a, const CellRef*) override {
            a.reset();
            // The overlay puts record 0 in column 0 and record 1 in column 1 of the same row, so
            // the two cells differ only by the line feed.
            a.text = cell.record == 0 ? "1_3_____\n" : "1_3_____";
        }
        int event(const CellRef&, const ItemEvent&, ItemAnswer& a) override {
            a.reset();
            return 0;
        }
    } items;
    test::MemoryOverlay ovl{{
        "#E_Style",
        "",
        "#E_BasicCell",
        "{($Basic)}",
        "#E_Cells",
        "{SWH(%CT_Mch.CL_Mch_Scan_Zeph[0])}wide text|{SWH(%CT_Mch.CL_Mch_Scan_Zeph[1])}wide "
        "text|{SWH(%CT_Mch.CL_Mch_Text[0])}x",
        "#",
        "#CellModel_Basic",
        "<-(Color=clWhite)(Font=DEFAULT_CHARSET,,clBlack,-13,,,)",
    }};
    SheetGridView view{"E", ovl.texts, ovl.parser, items};
    view.resize(400, 100);
    view.show();
    QApplication::processEvents();
    // Column 2 is current, away from both compared cells.
    ASSERT_TRUE(view.model().select(2, 0, false));  // both cells in plain ink
    QImage img(QSize(400, 100), QImage::Format_RGB32);
    {
        QPainter p(&img);
        view.paintCells(p, img.rect());
    }
    // Drops the cell's last pixel row, where its rule runs, so only text counts.
    const auto ended = inkRows(img, view.cellRect(0, 0).adjusted(0, 0, 0, -1));
    const auto plain = inkRows(img, view.cellRect(1, 0).adjusted(0, 0, 0, -1));
    // Two empty results would match trivially, so the plain cell must show ink.
    ASSERT_GE(plain.first, 0);
    EXPECT_EQ(ended, plain);
}

TEST(GridPaintText, TheSheetsCaptionLooksTheSameWhileTheWindowWaits) {
    test::MemoryOverlay ovl{{
        "#T_Style",
        "(TitleString=Common settings)",
        "#T_BasicCell",
        "{($Basic)}",
        "#T_Cells",
        "{SWH(%CT_Mch.CL_Mch_Text[0])}wide text",
        "#",
        "#CellModel_Basic",
        "<-(Color=clWindow)(Font=DEFAULT_CHARSET,,clWindowText,-13,,,)",
    }};
    PaintScript items;
    SheetGridView view{"T", ovl.texts, ovl.parser, items};
    view.resize(300, 100);
    view.show();
    QApplication::processEvents();
    // The caption is the title strip at the top, full view width.
    const QRect caption(0, 0, 300, view.layout().titleHeight());
    ASSERT_FALSE(caption.isEmpty());
    const auto paintCaption = [&] {
        QImage img(caption.size(), QImage::Format_RGB32);
        QPainter p(&img);
        view.paintCells(p, caption);
        return img;
    };
    const QImage enabled = paintCaption();
    // A disabled widget paints from Qt's Disabled palette group, so a caption drawn from the
    // palette would change colour here.
    view.setEnabled(false);  // as while a clone runs
    EXPECT_EQ(paintCaption(), enabled);
}

// A fixed heading row and column over 100 looped rows, more than a 200-pixel view can show, so
// rows 1 to 100 scroll under row 0.
std::vector<std::string> longSheet() {
    return {
        "#L_Style",         "(FixedCols=1)(FixedRows=1)",
        "#L_BasicCell",     "{($Basic)}",
        "#L_Cells",         "{WH}No.|{WH}Name",
        ":(LoopFrom 100)",  "{WH(%CT_Mch.CL_Mch_No[0])}000|{SWH(%CT_Mch.CL_Mch_Text[0])}0000000000",
        ":(LoopTo)",        "#",
        "#CellModel_Basic", "<-(Color=clWhite)(Font=DEFAULT_CHARSET,,clBlack,-13,,,)",
    };
}

TEST(GridScroll, TheCursorStaysInViewAndARebuildKeepsThePlace) {
    test::MemoryOverlay ovl{longSheet()};
    PaintScript items;
    SheetGridView view{"L", ovl.texts, ovl.parser, items};
    view.resize(300, 200);
    view.show();
    QApplication::processEvents();
    // Row 0 is fixed, so the first scrolling row shown is 1.
    EXPECT_EQ(view.visibleSpan().top, 1);

    // From (1, 1), each PageDown moves 10 rows: 1 + 3 × 10 = 31.
    for (int i = 0; i < 3; ++i)
        view.apply(view.model().key(SheetKey::PageDown));
    ASSERT_EQ(view.model().current(), (CellPos{1, 31}));
    const CellSpan span = view.visibleSpan();
    EXPECT_LE(span.top, 31);
    EXPECT_GE(span.bottom, 31);
    // The fixed row stays on top of the scrolled ones.
    EXPECT_EQ(view.cellRect(1, 0).top(), 0);
    // Hit-testing must invert cellRect for fixed and scrolled rows alike.
    EXPECT_EQ(view.cellAt(view.cellRect(1, 0).center()), (CellPos{1, 0}));
    EXPECT_EQ(view.cellAt(view.cellRect(1, 31).center()), (CellPos{1, 31}));

    // Puts (1, 60) current with row 55 at the top.
    view.setPosition({{1, 60}, 1, 55});
    EXPECT_EQ(view.position().topRow, 55);
    // A new font scale changes the cell sizes and rebuilds the layout; the current cell and the
    // top row must survive it.
    view.setFontScale(150);
    EXPECT_EQ(view.model().current(), (CellPos{1, 60}));
    EXPECT_EQ(view.position().topRow, 55);

    // Back to the first selectable row: scrolled fully up.
    view.apply(view.model().moveCursor(0, -100));
    EXPECT_EQ(view.model().current(), (CellPos{1, 1}));
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
}

// Records the regions the viewport repaints.
struct PaintSpy : QObject {
    QRegion painted;
    // Returns false so each paint still reaches the viewport; `painted` collects the union of
    // every region painted.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
        return false;
    }
};

// Down moves (1, 1) to (1, 2); a row further down and the fixed column must not be repainted.
TEST(GridScroll, AMoveRepaintsTheOldAndTheNewCellOnly) {
    test::MemoryOverlay ovl{longSheet()};
    PaintScript items;
    SheetGridView view{"L", ovl.texts, ovl.parser, items};
    view.resize(300, 200);
    view.show();
    QApplication::processEvents();
    PaintSpy spy;
    view.viewport()->installEventFilter(&spy);
    QTest::keyClick(&view, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_TRUE(spy.painted.contains(view.cellRect(1, 1).center()));
    EXPECT_TRUE(spy.painted.contains(view.cellRect(1, 2).center()));
    EXPECT_FALSE(spy.painted.contains(view.cellRect(1, 5).center()));
    EXPECT_FALSE(spy.painted.contains(view.cellRect(0, 1).center()));
}

TEST(GridScroll, DraggingBelowTheCellsScrollsAndTheCursorFollows) {
    test::MemoryOverlay ovl{longSheet()};
    PaintScript items;
    SheetGridView view{"L", ovl.texts, ovl.parser, items};
    view.resize(300, 200);
    view.show();
    QApplication::processEvents();
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, view.cellRect(1, 2).center());
    ASSERT_EQ(view.model().current(), (CellPos{1, 2}));
    // A point 20 pixels below the viewport, past every visible row.
    const QPoint below(view.cellRect(1, 2).center().x(), view.viewport()->height() + 20);
    // No button changes, but the left button is held in the buttons mask, so the view sees a drag.
    QMouseEvent move(QEvent::MouseMove, below, view.viewport()->mapToGlobal(below), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &move);
    // Taken before the scroll starts, so a current row past it shows the cursor left the first
    // page.
    const int lastInView = view.visibleSpan().bottom;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return view.verticalScrollBar()->value() > 0 && view.model().current().row > lastInView;
    })) << "held below the cells: the sheet scrolls and the cursor follows";
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, below);
    // Recorded at release; any later change would mean the scroll timer still runs.
    const int scrolled = view.verticalScrollBar()->value();
    // Nothing to wait for but time: two steps of the drag's scrolling pass.
    EXPECT_FALSE(
        QTest::qWaitFor([&] { return view.verticalScrollBar()->value() != scrolled; }, 120))
        << "released: the scrolling stops";
}

}  // namespace
}  // namespace qx::ui
