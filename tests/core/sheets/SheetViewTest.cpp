/*
 * Exercises SheetView: cursor moves over sheets with holes, range highlighting by keys and mouse,
 * and the dispatch of keys, commits and clicks to the cell items. It also covers how the view acts
 * on their answers (editor, choice list, jump, redelivery, refresh), which cells a refresh mask
 * picks, bus messages in and out, draw queries, and where a choice window is placed. Small sheets
 * are written as overlay text lines, loaded into a MemoryOverlay and built with buildSheet. Most
 * tests use ScriptItems, which records every event and answers from a per-test script. The last
 * group wires a real ItemHandler over an LMR factory image.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "comm/EvMan.h"
#include "comm/ManualClock.h"
#include "comm/TimerHost.h"
#include "formats/FCacheLists.h"
#include "overlay/ItemIds.h"
#include "overlay/Outline.h"
#include "overlay/SelList.h"
#include "sheets/SheetView.h"
#include "support/HandlerFixture.h"

namespace qx {
namespace {

using Pos = CellPos;

// Items that answer from a script and record every event.
struct ScriptItems : SheetItems {
    // One recorded event: the cell it reached, the event's code and kind, its text, its record
    // range, its choice and the item of its parent cell, or -1 when it has none.
    struct Call {
        int item;
        int record;
        int code;
        CallKind kind;
        std::string input;
        bool range;
        int low;
        int high;
        std::string list;
        int value;
        int parentItem;
    };
    std::vector<Call> calls;
    // An optional script that fills the answer to each event. When it is unset, an event gets the
    // reset answer.
    std::function<void(const CellRef&, ItemAnswer&)> answer;

    // Every cell shows "q" and its record, whatever the item. That is enough for tests that look
    // only at positions.
    void query(const CellRef& cell, ItemAnswer& a, const CellRef*) override {
        a.reset();
        a.text = "q" + std::to_string(cell.record);
    }
    int event(const CellRef& cell, const ItemEvent& e, ItemAnswer& a) override {
        a.reset();
        // The text fields are copied into owned strings, so the record keeps them after the event
        // has gone.
        calls.push_back({cell.item, cell.record, e.code, e.kind, std::string(e.input), e.range,
                         e.rangeLow, e.rangeHigh, std::string(e.choiceList), e.choiceValue,
                         e.parent ? e.parent->item : -1});
        // The result of the event is whatever the script left in the answer.
        if (answer) answer(cell, a);
        return a.result;
    }
};

// Cell models that every sheet built here appends, so that "$Basic" in a sheet's basic cell can
// resolve.
const std::vector<std::string> kModels = {
    "#CellModel_Basic",
    "<-(Color=clWindow)(Font=DEFAULT_CHARSET,,clWindowText,-12,,,)",
};

// A sheet drawn as a picture: 'S' a selectable cell, '.' a label. The cell of
// column c shows item c of `kItems` with the row as its record.
constexpr item::Id kItems[] = {item::CL_Mch_No, item::CL_Mch_Text, item::CL_Mch_FreqR,
                               item::CL_Mch_FreqT, item::CL_Mch_Nar};

// Turns a picture into overlay lines: a style section, a basic cell, then one cells line per
// picture row with '|' between the columns, closed by "#". For example, picture row 1 "S." becomes
// "{S(%CT_Mch.CL_Mch_No[1])}|x".
std::vector<std::string> pictureSheet(const std::string& key, const std::string& style,
                                      const std::vector<std::string>& picture) {
    std::vector<std::string> l = {"#" + key + "_Style", style, "#" + key + "_BasicCell",
                                  "{($Basic)}", "#" + key + "_Cells"};
    for (std::size_t r = 0; r < picture.size(); ++r) {
        std::string line;
        for (std::size_t c = 0; c < picture[r].size(); ++c) {
            // The separator goes before every column but the first.
            if (c) line += '|';
            if (picture[r][c] == 'S') {
                line += "{S(%CT_Mch." + std::string(kItemNames[kItems[c]]) + "[" +
                        std::to_string(r) + "])}";
            } else {
                line += "x";
            }
        }
        l.push_back(line);
    }
    l.push_back("#");
    return l;
}

std::vector<std::string> withModels(std::vector<std::string> l) {
    l.insert(l.end(), kModels.begin(), kModels.end());
    return l;
}

// The members are built in the order they are declared. The overlay must exist before the layout
// is built from it, and the items and layout before the view that refers to both.
struct PictureView {
    PictureView(const std::vector<std::string>& picture, const std::string& style = "")
        : ovl(withModels(pictureSheet("P", style, picture))),
          layout(buildSheet("P", ovl.texts, ovl.parser, {})),
          view(layout, items) {}
    test::MemoryOverlay ovl;
    SheetLayout layout;
    ScriptItems items;
    SheetView view;
};

// Column 2 is selectable only in rows 0 and 3, and row 3 holds only column 2. These holes make the
// searches for the nearest cell choose between candidates.
const std::vector<std::string> kShaped = {
    "SSSS",
    "S..S",
    "SS.S",
    "..S.",
};

// Each case starts a fresh view. For example, from (1,2) Right finds no cell of column 2 in row 2,
// so it takes column 2's only other cell near row 2, at row 3.
TEST(SheetViewMove, HorizontalThenVerticalSearchNearestToTheRememberedPlace) {
    const struct {
        Pos start;
        int dx, dy;
        Pos want;
        int edgeEvent;  // 0: none delivered
    } cases[] = {
        {{0, 0}, 1, 0, {1, 0}, 0},
        {{3, 0}, 1, 0, {3, 0}, 0x2700},  // last column: stays, tells the item
        {{0, 0}, -1, 0, {0, 0}, 0x2500},
        {{0, 1}, 1, 0, {1, 0}, 0},  // rows 0 and 2 equally near: the lower index wins
        {{1, 2}, 1, 0, {2, 3}, 0},  // column 2 has one cell
        {{0, 0}, 0, 1, {0, 1}, 0},
        {{0, 2}, 0, 1, {2, 3}, 0},  // row 3 holds only column 2
        {{3, 3 - 1}, 0, 1, {2, 3}, 0},
        {{2, 3}, 0, -1, {1, 2}, 0},   // columns 1 and 3 equally near: the lower wins
        {{0, 0}, 0, 10, {2, 3}, 0},   // a page stops at the last row
        {{2, 3}, 0, -10, {3, 0}, 0},  // row 1 is nearest column 2 at column 3
        {{0, 0}, 2, 0, {2, 0}, 0},
        {{0, 0}, 1, 1, {1, 0}, 0},  // horizontal first, the vertical part dropped
    };
    for (const auto& c : cases) {
        PictureView p(kShaped);
        ASSERT_TRUE(p.view.select(c.start.col, c.start.row, false));
        DispatchOutcome out;
        // Single horizontal steps go through the Left and Right keys, steps of ten rows through
        // PageUp and PageDown, and everything else through moveCursor.
        if (c.dx != 0 && c.dy == 0 && std::abs(c.dx) == 1)
            out = p.view.key(c.dx < 0 ? SheetKey::Left : SheetKey::Right);
        else if (c.dy == 10 || c.dy == -10)
            out = p.view.key(c.dy < 0 ? SheetKey::PageUp : SheetKey::PageDown);
        else
            out = p.view.moveCursor(c.dx, c.dy);
        EXPECT_EQ(p.view.current(), c.want) << c.start.col << "," << c.start.row;
        // At an edge the cursor stays, and exactly one event of the case's code goes to the item
        // of the start row.
        if (c.edgeEvent) {
            ASSERT_EQ(p.items.calls.size(), 1u);
            EXPECT_EQ(p.items.calls[0].code, c.edgeEvent);
            EXPECT_EQ(p.items.calls[0].record, c.start.row);
        } else {
            EXPECT_TRUE(p.items.calls.empty());
        }
    }
}

// From (2,0), Down reaches row 1, where only column 0 is selectable. The next Down goes back to
// column 2 in row 2, not to column 1, which is nearer to column 0.
TEST(SheetViewMove, TheRememberedColumnSurvivesANarrowRow) {
    PictureView p({"SSS", "S..", ".SS"});
    ASSERT_TRUE(p.view.select(2, 0, false));
    p.view.moveCursor(0, 1);
    EXPECT_EQ(p.view.current(), (Pos{0, 1}));
    p.view.moveCursor(0, 1);
    EXPECT_EQ(p.view.current(), (Pos{2, 2}));
}

// Row 0 and column 0 are labels, so the cursor starts at (1,1). Returning there from below asks
// for a scroll to the top and to the left, and going down from it does not.
TEST(SheetViewMove, TheFirstSelectableCellStartsAndScrollsHome) {
    PictureView p({"...", ".SS", ".SS"});
    EXPECT_EQ(p.view.current(), (Pos{1, 1}));
    EXPECT_EQ(p.view.firstSelectable(), (Pos{1, 1}));
    EXPECT_FALSE(p.view.moveCursor(0, 1).scrollTop);
    const DispatchOutcome back = p.view.moveCursor(0, -1);
    EXPECT_TRUE(back.scrollTop);
    EXPECT_TRUE(back.scrollLeft);

    // A sheet without a selectable cell has no cursor, and a move reports that nothing moved.
    PictureView none({"..", ".."});
    EXPECT_FALSE(none.view.hasCursor());
    EXPECT_FALSE(none.view.moveCursor(1, 0).cursorMoved);
}

// The fourth argument of key is Ctrl. Ctrl+Down, Home and End leave the cursor on (0,0) and send
// no event to any item.
TEST(SheetViewMove, UpAndDownWithCtrlAloneStay) {
    PictureView p(kShaped);
    p.view.key(SheetKey::Down, 0, false, true);
    EXPECT_EQ(p.view.current(), (Pos{0, 0}));
    p.view.key(SheetKey::Home);
    p.view.key(SheetKey::End);
    EXPECT_EQ(p.view.current(), (Pos{0, 0}));
    EXPECT_TRUE(p.items.calls.empty());
}

// Wrapping needs both choice mode and no scroll bars. Right from the last column wraps to the
// first column of the same row, and the ten-row page keys stop at the last row.
TEST(SheetViewMove, OnlyAChoiceWindowWithoutScrollBarsWraps) {
    const struct {
        bool choice;
        bool scrollBars;
        Pos start;
        SheetKey key;
        Pos want;
    } cases[] = {
        {true, false, {0, 2}, SheetKey::Down, {0, 0}},
        {true, false, {0, 0}, SheetKey::Up, {0, 2}},
        {true, false, {1, 1}, SheetKey::Right, {0, 1}},
        {true, false, {0, 2}, SheetKey::PageDown, {0, 2}},  // steps of ten never wrap
        {true, true, {0, 2}, SheetKey::Down, {0, 2}},
        {false, false, {0, 2}, SheetKey::Down, {0, 2}},
    };
    // A fresh one-cell parent and three-row list for each case, so no state carries over between
    // cases.
    for (const auto& c : cases) {
        PictureView parent({"S"});
        PictureView p({"SS", "SS", "SS"});
        if (c.choice) p.view.setChoiceMode(parent.view, {0, 0}, "L");
        p.view.setScrollBars(c.scrollBars);
        ASSERT_TRUE(p.view.select(c.start.col, c.start.row, false));
        p.view.key(c.key);
        EXPECT_EQ(p.view.current(), c.want) << c.choice << c.scrollBars << c.start.row;
    }
}

// Only (1,1) is selectable. A wrapping search in any direction comes round to the start and stops
// there, and neither the list nor its parent hears anything.
TEST(SheetViewMove, AFullCircleStops) {
    PictureView parent({"S"});
    PictureView p({"..", ".S", ".."});
    p.view.setChoiceMode(parent.view, {0, 0}, "L");
    p.view.setScrollBars(false);
    for (SheetKey k : {SheetKey::Down, SheetKey::Up, SheetKey::Left, SheetKey::Right}) {
        p.view.key(k);
        EXPECT_EQ(p.view.current(), (Pos{1, 1}));
    }
    EXPECT_TRUE(p.items.calls.empty());
    EXPECT_TRUE(parent.items.calls.empty());
}

// Rows: a header outside any range, then five channel rows of records 0-4.
std::vector<std::string> rangeSheet(const std::string& style) {
    return withModels({
        "#R_Style",
        style,
        "#R_BasicCell",
        "{($Basic)}",
        "#R_Cells",
        ":(SelectOFF)",
        "x|{S(%CT_Null.CL_Comm_Tot_Timer)}t|x",
        ":(SelectON)",
        ":(LoopFrom 5)",
        "{(%CT_Mch.CL_Mch_No[0])}n|{S(%CT_Mch.CL_Mch_Text[0])}|{S(%CT_Mch.CL_Mch_FreqR[0])}",
        ":(LoopTo)",
        "#",
    });
}

struct RangeView {
    // The default style fixes column 0 and row 0 and makes Shift highlight whole lines.
    explicit RangeView(const std::string& style = "(FixedCols=1)(FixedRows=1)(MultiSelect=Line)")
        : ovl(rangeSheet(style)),
          layout(buildSheet("R", ovl.texts, ovl.parser, {})),
          view(layout, items) {}
    test::MemoryOverlay ovl;
    SheetLayout layout;
    ScriptItems items;
    SheetView view;

    // Lists the in-range cells in row order, top to bottom and left to right in each row.
    std::vector<Pos> marked() const {
        std::vector<Pos> out;
        for (int r = 0; r < view.rowCount(); ++r)
            for (int c = 0; c < view.colCount(); ++c)
                if (view.inRange(c, r)) out.push_back({c, r});
        return out;
    }
};

// Two Shift+Down presses from (1,1) grow the range to rows 1 to 3, which hold records 0 to 2.
TEST(SheetViewRange, ShiftGrowsARangeOfJoinableRows) {
    RangeView v;
    ASSERT_TRUE(v.view.select(1, 1, false));
    v.view.key(SheetKey::Down, 0, true);
    v.view.key(SheetKey::Down, 0, true);
    EXPECT_TRUE(v.view.rangeHighlighted());
    EXPECT_EQ(v.view.anchor(), (Pos{1, 1}));
    EXPECT_EQ(v.marked(), (std::vector<Pos>{{1, 1}, {1, 2}, {1, 3}}));
    // Line mode lights the non-fixed cells of every row in the range.
    EXPECT_TRUE(v.view.onLine(2, 2));
    EXPECT_FALSE(v.view.onLine(0, 2));
    EXPECT_FALSE(v.view.onLine(2, 4));
    EXPECT_TRUE(v.view.highlighted(2, 3));
    EXPECT_EQ(v.view.rangeRecords(), (std::pair<int, int>{0, 2}));

    // The range goes to the item, and an event ends it.
    v.view.character('a');
    ASSERT_EQ(v.items.calls.size(), 1u);
    EXPECT_TRUE(v.items.calls[0].range);
    EXPECT_EQ(v.items.calls[0].low, 0);
    EXPECT_EQ(v.items.calls[0].high, 2);
    EXPECT_FALSE(v.view.rangeHighlighted());
    EXPECT_EQ(v.view.anchor(), (Pos{1, 3}));
}

// From row 2, the second Shift+Up would reach the header, which may not join, so the cursor stops
// on row 1 with the range kept.
TEST(SheetViewRange, TheHeaderRowStaysOutWhileTheRangeGrows) {
    RangeView v;
    ASSERT_TRUE(v.view.select(1, 2, false));
    v.view.key(SheetKey::Up, 0, true);
    v.view.key(SheetKey::Up, 0, true);  // row 0 may not join
    EXPECT_EQ(v.view.current(), (Pos{1, 1}));
    EXPECT_TRUE(v.view.rangeHighlighted());
    v.view.key(SheetKey::Up);  // a plain move drops the range and may go there
    EXPECT_EQ(v.view.current(), (Pos{1, 0}));
    EXPECT_FALSE(v.view.rangeHighlighted());
}

// Without a MultiSelect style, Shift+Down moves the cursor like a plain Down and marks no cells.
TEST(SheetViewRange, WithoutMultiSelectShiftOnlyMoves) {
    RangeView v("(FixedCols=1)(FixedRows=1)");
    ASSERT_TRUE(v.view.select(1, 1, false));
    v.view.key(SheetKey::Down, 0, true);
    EXPECT_EQ(v.view.current(), (Pos{1, 2}));
    EXPECT_FALSE(v.view.rangeHighlighted());
    EXPECT_TRUE(v.marked().empty());
}

// Pressing alone marks nothing, and dragging spans the rectangle from the press to the pointer.
// After release, a drag no longer grows the range or moves the cursor.
TEST(SheetViewRange, DraggingWithTheLeftButtonSpansARectangle) {
    RangeView v("(FixedCols=1)(FixedRows=1)(MultiSelect=Cell)");
    v.view.leftPress({1, 1}, false);
    EXPECT_FALSE(v.view.rangeHighlighted());
    v.view.leftDrag({2, 3});
    EXPECT_EQ(v.marked(), (std::vector<Pos>{{1, 1}, {2, 1}, {1, 2}, {2, 2}, {1, 3}, {2, 3}}));
    EXPECT_FALSE(v.view.onLine(1, 1));  // Cell mode lights no lines
    v.view.leftRelease({2, 3});
    v.view.leftDrag({1, 4});  // the button is up: nothing grows
    EXPECT_EQ(v.view.current(), (Pos{2, 3}));
    EXPECT_TRUE(v.items.calls.empty());
    // A right click inside the range keeps it for the menu; outside it the
    // row clicked becomes current, and the range goes.
    v.view.rightPress({1, 2});
    EXPECT_EQ(v.view.current(), (Pos{2, 3}));
    EXPECT_TRUE(v.view.rangeHighlighted());
    v.view.rightPress({1, 5});
    EXPECT_EQ(v.view.current(), (Pos{1, 5}));
    EXPECT_FALSE(v.view.rangeHighlighted());
    // A click on the fixed number column goes to the nearest selectable cell of that row.
    v.view.rightPress({0, 4});  // the row's number: its nearest cell
    EXPECT_EQ(v.view.current(), (Pos{1, 4}));
}

// The item answers with records 3 and 1, in reverse order, and the view marks records 1 to 3, rows
// 2 to 4. The anchor goes to the end away from the cursor, on row 2. Without multi-select, the
// same answer marks nothing.
TEST(SheetViewRange, TheItemMaySelectRecordsAgain) {
    RangeView v;
    v.items.answer = [](const CellRef&, ItemAnswer& a) {
        a.reselect = true;
        a.reselectLow = 3;
        a.reselectHigh = 1;
    };
    ASSERT_TRUE(v.view.select(1, 2, false));  // record 1
    v.view.character('x');
    EXPECT_TRUE(v.view.rangeHighlighted());
    EXPECT_EQ(v.marked(), (std::vector<Pos>{{1, 2}, {1, 3}, {1, 4}}));
    EXPECT_EQ(v.view.anchor(), (Pos{1, 4}));  // the end away from the cursor
    EXPECT_TRUE(v.view.onLine(2, 3));

    RangeView none("(FixedCols=1)(FixedRows=1)");
    none.items.answer = v.items.answer;
    none.view.character('x');
    EXPECT_FALSE(none.view.rangeHighlighted());
}

// Shift+Down first makes a range over rows 1 and 2, leaving the cursor on (1,2).
TEST(SheetViewDispatch, ResultsJumpsAndCommits) {
    RangeView v;
    ASSERT_TRUE(v.view.select(1, 1, false));
    v.view.key(SheetKey::Down, 0, true);

    // A choice window: the range goes, the view opens the list under the cell.
    v.items.answer = [](const CellRef&, ItemAnswer& a) {
        a.result = kResultWindow;
        a.openList = "GI_Sheet_Sel_X";
        a.refresh = kRefreshRow;
    };
    DispatchOutcome out = v.view.character(ev::kEnter);
    EXPECT_FALSE(v.view.rangeHighlighted());
    ASSERT_TRUE(out.choice);
    EXPECT_EQ(out.choice->list, "GI_Sheet_Sel_X");
    EXPECT_EQ(out.choice->cell, (Pos{1, 2}));
    ASSERT_EQ(out.refresh.size(), 1u);
    EXPECT_EQ(out.refresh[0].mask, kRefreshRow);
    EXPECT_EQ(out.refresh[0].cell.record, 1);

    // The editor opens on the cell, which becomes current.
    v.items.answer = [](const CellRef&, ItemAnswer& a) {
        a.result = kResultEditor;
        a.text = "145.000";
        a.caretStart = 1;
        a.caretLength = 3;
        a.editLimit = 10;
    };
    // dispatch to a cell other than the current one makes that cell current and returns the
    // editor's text, caret and length limit.
    out = v.view.dispatch(2, 4, ev::kEnter);
    ASSERT_TRUE(out.editor);
    EXPECT_EQ(out.editor->cell, (Pos{2, 4}));
    EXPECT_EQ(out.editor->text, "145.000");
    EXPECT_EQ(out.editor->caretStart, 1);
    EXPECT_EQ(out.editor->caretLength, 3);
    EXPECT_EQ(out.editor->limit, 10);
    EXPECT_EQ(v.view.current(), (Pos{2, 4}));

    // Committed text arrives as a commit of code 0.
    v.items.answer = nullptr;
    v.view.commit(2, 4, "146");
    EXPECT_EQ(v.items.calls.back().kind, CallKind::Commit);
    EXPECT_EQ(v.items.calls.back().code, 0);
    EXPECT_EQ(v.items.calls.back().input, "146");

    // A jump moves the cursor to the first matching cell.
    v.items.answer = [](const CellRef&, ItemAnswer& a) {
        a.jump = true;
        a.jumpCellType = cell::CT_Mch;
        a.jumpItem = item::CL_Mch_Text;
        a.jumpRecord = 4;
    };
    out = v.view.key(SheetKey::Function, 5);
    EXPECT_EQ(v.items.calls.back().code, 0x7400);
    EXPECT_EQ(v.view.current(), (Pos{1, 5}));
    EXPECT_TRUE(out.cursorMoved);
}

// The item asks seven times to redeliver 'z'. Each wait is 6 ms shorter than the one before, from
// 30 down to 0, where it stays, and a repaint comes first only while the wait is above 0. That
// makes eight events: 'a' and seven 'z'.
TEST(SheetViewDispatch, RedeliveryWaitsLessEachTimeThenNotAtAll) {
    RangeView v;
    int left = 7;
    v.items.answer = [&](const CellRef&, ItemAnswer& a) {
        if (left-- > 0) a.redeliver = 'z';
    };
    std::vector<int> waits;
    std::vector<bool> repaints;
    DispatchOutcome out = v.view.character('a');
    while (out.redeliver) {
        waits.push_back(out.waitMs);
        repaints.push_back(out.repaintFirst);
        out = v.view.redeliver(out);
    }
    EXPECT_EQ(waits, (std::vector<int>{30, 24, 18, 12, 6, 0, 0}));
    EXPECT_EQ(repaints, (std::vector<bool>{true, true, true, true, true, false, false}));
    ASSERT_EQ(v.items.calls.size(), 8u);
    EXPECT_EQ(v.items.calls[0].code, 'a');
    for (std::size_t i = 1; i < v.items.calls.size(); ++i)
        EXPECT_EQ(v.items.calls[i].code, 'z');
}

// In rangeSheet, text2 is record 2 on row 3, and the timer is the only cell of its type. For
// example, Neighbours picks records 1 to 3, rows 2 to 4; Above picks records up to 2 and the
// header timer. The two plain "x" header cells are never picked, and a title source picks no cell
// by record.
TEST(SheetViewRefresh, MasksSelectCellsAsTheItemsAsk) {
    const CellRef timer = CellRef::temporary(cell::CT_Null, item::CL_Comm_Tot_Timer, 0);
    const CellRef text2 = CellRef::temporary(cell::CT_Mch, item::CL_Mch_Text, 2);
    const CellRef title = CellRef::temporary(kTitleCellType, item::Flex0, 2);
    using V = std::vector<Pos>;
    const struct {
        int mask;
        CellRef event;
        V want;
    } cases[] = {
        {kRefreshCell, text2, V{{1, 3}}},
        {kRefreshCellType, timer, V{{1, 0}}},
        {kRefreshColumn, text2, V{{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}}},
        {kRefreshRow, text2, V{{0, 3}, {1, 3}, {2, 3}}},
        {kRefreshNeighbours, text2,
         V{{0, 2}, {1, 2}, {2, 2}, {0, 3}, {1, 3}, {2, 3}, {0, 4}, {1, 4}, {2, 4}}},
        {kRefreshBelow, text2,
         V{{0, 3}, {1, 3}, {2, 3}, {0, 4}, {1, 4}, {2, 4}, {0, 5}, {1, 5}, {2, 5}}},
        {kRefreshAbove, text2,
         V{{1, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}, {0, 3}, {1, 3}, {2, 3}}},
        {kRefreshRow | kRefreshBelow | kRefreshAbove, title, V{}},  // a title is no record
        {kRefreshAll, title,
         V{{1, 0},
           {0, 1},
           {1, 1},
           {2, 1},
           {0, 2},
           {1, 2},
           {2, 2},
           {0, 3},
           {1, 3},
           {2, 3},
           {0, 4},
           {1, 4},
           {2, 4},
           {0, 5},
           {1, 5},
           {2, 5}}},
    };
    RangeView v;
    // A span over the whole sheet, so only the mask limits what is picked.
    const CellSpan all{0, 0, v.view.colCount() - 1, v.view.rowCount() - 1};
    std::vector<Pos> got;
    for (const auto& c : cases) {
        // Each case's cells are compared in row-major order, the order the view yields them.
        v.view.refreshCells({c.mask, c.event}, all, got);
        EXPECT_EQ(got, c.want) << c.mask;
    }
}

// A label has a cell type and no item. Only a CellType mask or a Column mask from a kNoItem event
// of the same type picks it.
TEST(SheetViewRefresh, LabelsOnlyByCellTypeOrItemAndOnlyVisibleCells) {
    Cell label;
    label.cellType = cell::CT_Mch;
    const CellRef ev = CellRef::temporary(cell::CT_Mch, item::CL_Mch_Text, 0);
    for (int mask : {int(kRefreshCell), int(kRefreshRow), int(kRefreshAll), int(kRefreshBelow),
                     int(kRefreshNeighbours)})
        EXPECT_FALSE(refreshSelects(mask, ev, label)) << mask;
    EXPECT_TRUE(refreshSelects(kRefreshCellType, ev, label));
    EXPECT_TRUE(
        refreshSelects(kRefreshColumn, CellRef::temporary(cell::CT_Mch, kNoItem, 0), label));

    // Scrolled to rows 3-4 and column 2: the fixed row and column stay in view.
    RangeView v;
    std::vector<Pos> got;
    v.view.refreshCells({kRefreshAll, ev}, {2, 3, 2, 4}, got);
    EXPECT_EQ(got, (std::vector<Pos>{{0, 3}, {2, 3}, {0, 4}, {2, 4}}));
}

// The sheet listens on the bus while it is attached. A record message names record 3, which is row
// 4, and a message for the timer item picks (1,0). The at-or-above message from record 4 reaches
// only row 5, the last record.
TEST(SheetViewBus, RedrawMessagesNameCellsAndTheSheetTellsWhatHappened) {
    ManualClock clock;
    TimerHostScope scope(clock);
    cmcEvMan bus;
    struct Heard {
        std::vector<int> types;
        static void listen(void* self, const BusMessage& m) {
            static_cast<Heard*>(self)->types.push_back(m.type());
        }
    } heard;
    bus.registerListener(&Heard::listen, &heard);

    std::vector<Pos> redrawn;
    int finished = 0;
    {
        RangeView v;
        const CellSpan all{0, 0, v.view.colCount() - 1, v.view.rowCount() - 1};
        v.view.attachBus(bus,
                         {[&](const RefreshRequest& r) { v.view.refreshCells(r, all, redrawn); },
                          [&] { ++finished; }});
        const struct {
            int type;
            int first;
            std::vector<Pos> want;
        } cases[] = {
            {busmsg::kRedrawRecord, 3, {{0, 4}, {1, 4}, {2, 4}}},
            {busmsg::kRedrawItem, item::CL_Comm_Tot_Timer, {{1, 0}}},
            {busmsg::kRedrawAtOrAbove, 4, {{0, 5}, {1, 5}, {2, 5}}},
        };
        for (const auto& c : cases) {
            redrawn.clear();
            bus.send(static_cast<std::uint8_t>(c.type), c.first);
            EXPECT_EQ(redrawn, c.want) << c.type;
        }
        // A redraw of everything reaches all 16 picked cells, and a finish-edits message calls the
        // second callback once.
        bus.send(busmsg::kRedrawAll);
        EXPECT_EQ(redrawn.size(), 16u);
        bus.send(busmsg::kFinishEdits);
        EXPECT_EQ(finished, 1);

        heard.types.clear();
        // A move and a keystroke together put two status messages and one menu-state message on
        // the bus.
        v.view.key(SheetKey::Down);
        v.view.character('a');
        EXPECT_EQ(heard.types,
                  (std::vector<int>{busmsg::kStatus, busmsg::kStatus, busmsg::kMenuStates}));
        heard.types.clear();
    }
    // When the view is destroyed, it announces it is closing and stops listening, so the later
    // finish-edits message leaves the count at 1.
    EXPECT_EQ(heard.types, (std::vector<int>{busmsg::kClosing}));
    bus.send(busmsg::kFinishEdits);  // a closed sheet hears nothing more
    EXPECT_EQ(finished, 1);
    bus.unregisterListener(&Heard::listen, &heard);
}

// Each row starts with a {T} marked cell. A marked cell is lit only while the cursor is in its
// row, and the plain "x" cell beside it never is.
TEST(SheetViewDraw, RowMarkedCellsLightWithTheCursorInTheirRow) {
    test::MemoryOverlay ovl(withModels({"#T_Style", "", "#T_BasicCell", "{($Basic)}", "#T_Cells",
                                        "{T}no|{S(%CT_Mch.CL_Mch_Text[0])}|x",
                                        "{T}no|{S(%CT_Mch.CL_Mch_Text[1])}|x", "#"}));
    const SheetLayout layout = buildSheet("T", ovl.texts, ovl.parser, {});
    ScriptItems items;
    SheetView v(layout, items);
    EXPECT_TRUE(v.highlighted(0, 0));
    EXPECT_FALSE(v.highlighted(2, 0));
    EXPECT_FALSE(v.highlighted(0, 1));
    EXPECT_TRUE(v.rowShowsCursor(1));
    v.moveCursor(0, 1);
    EXPECT_FALSE(v.highlighted(0, 0));
    EXPECT_TRUE(v.highlighted(0, 1));
}

// A query tells the item whether its cell is current, and with printing set the current mark gives
// way to the printing mark.
TEST(SheetViewDraw, ItemsLearnWhetherTheCellIsCurrentOrOnPaper) {
    PictureView p({"SS"});
    ItemAnswer a;
    p.view.query(0, 0, a);
    EXPECT_EQ(a.marks, kMarkCurrent);
    p.view.query(1, 0, a);
    EXPECT_EQ(a.marks, 0);
    p.view.setPrinting(true);
    p.view.query(0, 0, a);
    EXPECT_EQ(a.marks, kMarkPrinting);
}

// Each "{+}" joins its cell to the one on its left. Every column reports the start of its join and
// the columns from itself to the join's end: the three-wide join from column 0 gives spans 3, 2
// and 1.
TEST(SheetViewDraw, JoinedCellsDrawFromTheirOrigin) {
    test::MemoryOverlay ovl(withModels(
        {"#J_Style", "", "#J_BasicCell", "{($Basic)}", "#J_Cells", "a|{+}|{+}|b|{+}", "#"}));
    const SheetLayout layout = buildSheet("J", ovl.texts, ovl.parser, {});
    ScriptItems items;
    SheetView v(layout, items);
    const int origins[] = {0, 0, 0, 3, 3};
    const int spans[] = {3, 2, 1, 2, 1};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(v.joinOrigin(c, 0), origins[c]) << c;
        EXPECT_EQ(v.joinSpan(c, 0), spans[c]) << c;
    }
}

// A list sits just under its cell, its left edge on the cell's, and is cut
// to the room beside the cell rather than cover it; a popup editor, which
// cannot scroll, is kept whole.
TEST(ChoiceWindowPlace, UnderTheCellAndInsideTheWorkArea) {
    // A work area of 1000 by 800. For example, the list under the cell at y 300 starts at 320 and
    // is cut to the 480 pixels left, so it scrolls. An editor 700 high at the same cell is moved
    // up to y 100 to stay whole.
    const PixelRect work{0, 0, 1000, 800};
    using R = PixelRect;
    const auto list = PopupFit::Scroll;
    const auto editor = PopupFit::Whole;
    const struct {
        PopupFit fit;
        R cell;
        int w, h;
        R want;
        bool scrollBars;
    } cases[] = {
        {list, {100, 100, 80, 20}, 120, 60, {100, 120, 120, 60}, false},   // its left edge on the
                                                                           // cell's
        {list, {100, 760, 80, 20}, 120, 60, {100, 700, 120, 60}, false},   // above the cell
        {list, {100, 300, 80, 20}, 120, 700, {100, 320, 120, 480}, true},  // cut under the cell
        {list, {100, 600, 80, 20}, 120, 700, {100, 0, 120, 600}, true},    // cut above it
        {list, {950, 100, 40, 20}, 120, 60, {880, 120, 120, 60}, false},   // ends at the right edge
        {list, {10, 10, 40, 20}, 1200, 900, {0, 30, 1000, 770}, true},     // cut both ways
        {editor, {100, 100, 80, 20}, 120, 60, {100, 120, 120, 60}, false},
        {editor, {100, 300, 80, 20}, 120, 700, {100, 100, 120, 700}, false},  // against the bottom
        {editor, {950, 300, 40, 20}, 120, 700, {830, 100, 120, 700}, false},  // beside the cell
        {editor, {10, 10, 40, 20}, 1200, 900, {0, 0, 1000, 800}, true},       // clipped
    };
    // Each case checks both the placed rectangle and whether the window needs scroll bars.
    for (const auto& c : cases) {
        bool scroll = false;
        EXPECT_EQ(placeChoiceWindow(c.cell, c.w, c.h, work, scroll, c.fit), c.want)
            << c.cell.x << "," << c.cell.y;
        EXPECT_EQ(scroll, c.scrollBars) << c.cell.x << "," << c.cell.y;
    }
}

// The choice window of an on/off cell, with the real item handler.
std::vector<std::string> handlerSheets() {
    return withModels({
        "#S_Style",
        "(FixedCols=1)",
        "#S_BasicCell",
        "{($Basic)(PopupMenu=GI_PMenu_Edit)}",
        "#S_Cells",
        "Time-out|{S(%CT_Null.CL_Comm_Tot_Timer)}",
        "Beep|{S(%CT_Null.CL_Comm_Tot_Beep)(PopupMenu=GI_PMenu_Beep)}",
        "#",
        "#GI_Sheet_Sel_Misc_OnOff_Style",
        "",
        "#GI_Sheet_Sel_Misc_OnOff_BasicCell",
        "{($Basic)}",
        "#GI_Sheet_Sel_Misc_OnOff_Cells",
        "{S(%CL_Comm_Tot_Beep[0])}Off",
        "{S(%CL_Comm_Tot_Beep[1])}On",
        "#",
        "#GI_AppInd_TimerOff",
        "Off",
        "#",
        "#GI_PMenu_Edit_BasicCell",
        "{($Basic)(%CT_PopupMenu.)}",
        "#GI_PMenu_Edit_Body",
        "+Edit...\t{(%CT_PopupMenu.CL_PMenu_Edit:Enter)}",
        "#",
    });
}

// The members are built in declaration order: the overlay, the cache and lists over it, then the
// handler over the image and lists, and the view last.
class SheetViewHandler : public ::testing::Test {
protected:
    test::MemoryOverlay ovl{handlerSheets()};
    cmcFCache cache{ovl.texts, ovl.parser};
    FCacheSelectionLists lists{cache};
    test::FakeApp app;
    test::FakeSheets sheets;
    cmcEeprom image = test::factoryImage(ModelKind::Lmr);
    ItemHandler handler{image, ovl.texts, lists, sheets, app};
    HandlerItems items{handler};
    SheetLayout layout = buildSheet("S", ovl.texts, ovl.parser, {});
    SheetView view{layout, items};

    std::string shown(int col, int row) {
        ItemAnswer a;
        view.query(col, row, a);
        return a.text;
    }
};

TEST_F(SheetViewHandler, TypingOpensTheEditorAndTheCommitChangesTheImage) {
    // The timer cell shows this byte, so 45 reads as " 45.000".
    image.SetByte(0x16D18, 45);
    EXPECT_EQ(shown(1, 0), " 45.000");
    // A typed digit opens the editor on the current timer cell. The commit writes the number to
    // the same byte, and the refresh it returns names the timer item.
    const DispatchOutcome typed = view.character('1');
    ASSERT_TRUE(typed.editor);
    EXPECT_EQ(typed.editor->cell, (Pos{1, 0}));
    const DispatchOutcome done = view.commit(1, 0, "12");
    EXPECT_EQ(image.GetByte(0x16D18), 12);
    EXPECT_EQ(shown(1, 0), " 12.000");
    ASSERT_FALSE(done.refresh.empty());
    EXPECT_EQ(done.refresh[0].cell.item, item::CL_Comm_Tot_Timer);
    EXPECT_GE(app.modifiedUpdates, 1);
}

TEST_F(SheetViewHandler, PopupEntriesAskAboutTheCurrentCellAndCommandIt) {
    // The current cell is the timer, whose popup comes from the basic cell.
    ASSERT_EQ(view.popupKey(), "GI_PMenu_Edit");
    const Outline menu = buildOutline(view.popupKey(), ovl.texts, ovl.parser);
    ASSERT_EQ(menu.roots.size(), 1u);
    ItemAnswer a;
    view.queryPopupEntry(menu.roots[0].cell, a);
    EXPECT_EQ(a.text, "Edit...");
    EXPECT_FALSE(a.state & kStateDisabled);
    // The Edit entry gives the same editor outcome that Enter on the current cell would.
    const DispatchOutcome out = view.popupCommand(menu.roots[0].cell.item);
    ASSERT_TRUE(out.editor) << "Edit opens the editor as Enter does";
    EXPECT_EQ(out.editor->cell, (Pos{1, 0}));
}

TEST_F(SheetViewHandler, TheEditMenuFollowsTheCellsPopupWhileTheGridHasTheFocus) {
    ManualClock clock;
    TimerHostScope scope(clock);
    cmcEvMan bus;
    struct Heard {
        std::vector<std::string> said;
        static void listen(void* self, const BusMessage& m) {
            static_cast<Heard*>(self)->said.push_back(std::to_string(m.type()) + " " +
                                                      std::to_string(m.first()) + " " +
                                                      std::string(m.text()));
        }
    } heard;
    bus.registerListener(&Heard::listen, &heard);
    view.attachBus(bus, {});
    const std::string edit = std::to_string(item::CL_Menu_Edit_Top);
    using S = std::vector<std::string>;

    // Moving while the grid lacks focus sends nothing about the Edit menu.
    view.moveCursor(0, 1);  // no focus: the Edit menu is not the grid's
    heard.said.clear();
    // Gaining focus sends two messages: one clearing the Edit menu, one filling it from the
    // current cell's popup. Each later move repeats the pair with the new cell's popup.
    view.setFocused(true);
    EXPECT_EQ(heard.said, (S{"10 " + edit + " ", "11 " + edit + " GI_PMenu_Beep"}));
    heard.said.clear();
    view.moveCursor(0, -1);
    EXPECT_EQ(heard.said, (S{"10 " + edit + " ", "11 " + edit + " GI_PMenu_Edit"}));
    // An Edit menu entry asks which cell it stands for.
    const auto cell = queryCurrentCell(bus, "GI_PMenu_Edit");
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->col, 1);
    EXPECT_EQ(cell->row, 0);
    EXPECT_EQ(cell->cell().item, item::CL_Comm_Tot_Timer);
    EXPECT_EQ(cell->cell().cellType, cell::CT_Null);
    EXPECT_FALSE(queryCurrentCell(bus, "GI_PMenu_Beep"));
    heard.said.clear();
    // Losing focus clears the menu, and the current-cell query then goes unanswered.
    view.setFocused(false);
    EXPECT_EQ(heard.said, (S{"10 " + edit + " ", "9 0 "}));
    EXPECT_FALSE(queryCurrentCell(bus, "GI_PMenu_Edit")) << "the menu left with the focus";
    view.detachBus();
    bus.unregisterListener(&Heard::listen, &heard);
}

TEST_F(SheetViewHandler, TheChoiceWindowPicksForItsParent) {
    // With this byte cleared, the beep cell shows "Off", so placeOnText puts the list cursor on
    // the first entry.
    image.SetByte(0x16CFF, 0x00);
    ASSERT_TRUE(view.select(1, 1, false));
    const DispatchOutcome opened = view.character(ev::kEnter);
    ASSERT_TRUE(opened.choice);
    EXPECT_EQ(opened.choice->list, "GI_Sheet_Sel_Misc_OnOff");

    const SheetLayout listLayout = buildSheet(opened.choice->list, ovl.texts, ovl.parser, {});
    SheetView choice(listLayout, items);
    choice.setChoiceMode(view, opened.choice->cell, opened.choice->list);
    choice.setScrollBars(false);
    // Entries show their choice, and the cursor starts on the current value.
    ItemAnswer a;
    choice.query(0, 1, a);
    EXPECT_EQ(a.text, "On");
    ASSERT_TRUE(choice.placeOnText(shown(1, 1)));
    EXPECT_EQ(choice.current(), (Pos{0, 0}));

    // A plain character in a choice window neither picks nor closes it.
    EXPECT_FALSE(choice.character('x').closeChoice);  // only picking does anything
    choice.key(SheetKey::Down);
    // Enter on "On" closes the list and writes through the parent's item, setting bit 0x10 of the
    // byte. The parent's outcome carries the refresh that results.
    const DispatchOutcome picked = choice.character(ev::kEnter);
    EXPECT_TRUE(picked.closeChoice);
    ASSERT_TRUE(picked.parent);
    EXPECT_FALSE(picked.parent->refresh.empty());
    EXPECT_EQ(shown(1, 1), "On");
    EXPECT_EQ(image.GetByte(0x16CFF) & 0x10, 0x10);
}

TEST_F(SheetViewHandler, AClickInAChoiceWindowPicksTheCellUnderThePointer) {
    const SheetLayout listLayout = buildSheet("GI_Sheet_Sel_Misc_OnOff", ovl.texts, ovl.parser, {});
    SheetView choice(listLayout, items);
    choice.setChoiceMode(view, {1, 1}, "GI_Sheet_Sel_Misc_OnOff");
    // Hovering moves the list cursor, and a press and release on the same cell pick it as Enter
    // would.
    choice.hover({0, 1});
    EXPECT_EQ(choice.current(), (Pos{0, 1}));
    choice.leftPress({0, 1}, false);
    const DispatchOutcome picked = choice.leftRelease({0, 1});
    EXPECT_TRUE(picked.closeChoice);
    EXPECT_EQ(shown(1, 1), "On");
}

}  // namespace
}  // namespace qx
