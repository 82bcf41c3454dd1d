// The parts of the sheet grid over items that answer from a script: the
// cell painter, the command menu, the in-place editor and the re-delivery
// of an event on a timer.
#include <gtest/gtest.h>

// Before any Qt header: the core names a variable as Qt names a macro.
#include "Pixels.h"
#include "core/overlay/OverlayFixture.h"
#include "overlay/ItemIds.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QTest>
#include <functional>
#include <map>
#include <set>

#include "ui/SheetGridView.h"

namespace qx::ui {
namespace {

// A sheet of a fixed heading row and column and four rows of two cells,
// with a command menu; rows may be selected as a range.
std::vector<std::string> partsOverlay() {
    return {
        "#R_Style",
        "(FixedCols=1)(FixedRows=1)(MultiSelect=Cell)",
        "#R_BasicCell",
        "{($Basic)(PopupMenu=GI_PMenu_R)}",
        "#R_Cells",
        "{WH}No.|{WH}Name|{WH}Rx",
        ":(LoopFrom 12)",
        "{WH(%CT_Mch.CL_Mch_No[0])}000|{SWH(%CT_Mch.CL_Mch_Text[0])}0000000000|"
        "{SWHB(%CT_Mch.CL_Mch_FreqR[0])}000.000000",
        ":(LoopTo)",
        "#",
        "#GI_PMenu_R_BasicCell",
        "{($Basic)(%CT_PopupMenu.)}",
        "#GI_PMenu_R_Body",
        "+Copy\t{(%CT_PopupMenu.CL_PMenu_Copy:Ctrl+C)}",
        "+Delete\t{(%CT_PopupMenu.CL_PMenu_Delete:Del)}",
        "+Insert\t{(%CT_PopupMenu.CL_PMenu_Insert:Ins)}",
        "+Help\t{(%CT_PopupMenu.CL_PMenu_Help:F1)}",
        "#",
        "#CellModel_Basic",
        "<-(Color=clWhite)(Font=DEFAULT_CHARSET,,clBlack,-13,,,)",
    };
}

// Every call the sheet makes, and answers set up by the test.
struct PartsScript : SheetItems {
    struct Event {
        int item, record, code, command;
        bool operator==(const Event&) const = default;
    };
    std::vector<Event> events;
    // A menu entry's state; none is all on.
    std::map<int, std::uint8_t> entryState;
    // Records whose text shows grey.
    std::set<int> grey;
    // A key on a name asks to go to the row's frequency and be delivered
    // there again, `chain` more times there; with `editorAtEnd` the last
    // delivery opens the editor on the key.
    int chain = 0;
    bool editorAtEnd = false;
    int delivered = 0;

    void query(const CellRef& cell, ItemAnswer& a, const CellRef* parent) override {
        a.reset();
        if (parent) {
            a.state = entryState[cell.item];
            return;
        }
        a.text = cell.item == item::CL_Mch_Text ? "UNIT" : "1.5";
        if (grey.count(cell.record)) a.color = ItemColor::Grey;
        if (cell.item == item::CL_Mch_FreqR && cell.record == 0) a.marks |= kMarkWarning;
        if (cell.item == item::CL_Mch_FreqR && cell.record == 1) a.marks |= kMarkError;
    }
    int event(const CellRef& cell, const ItemEvent& e, ItemAnswer& a) override {
        a.reset();
        events.push_back({cell.item, cell.record, e.code, e.command});
        if (e.kind == CallKind::Commit) {
            a.verdict = Verdict::Taken;
            return 0;
        }
        if (e.code == ev::kEnter) {
            a.result = kResultEditor;
            a.text = "1.5";
            return 0;
        }
        if (e.code < 'a' || e.code > 'z') return 0;
        if (cell.item == item::CL_Mch_Text) {
            a.jump = true;
            a.jumpCellType = cell.cellType;
            a.jumpItem = item::CL_Mch_FreqR;
            a.jumpRecord = cell.record;
            a.redeliver = e.code;
            delivered = 0;
        } else if (delivered++ < chain) {
            a.redeliver = e.code;
        } else if (editorAtEnd) {
            a.result = kResultEditor;
            a.text = std::string(1, static_cast<char>(e.code));
            a.caretStart = 1;
        }
        return 0;
    }
};

using Event = PartsScript::Event;

class GridParts : public ::testing::Test {
protected:
    GridParts() {
        view.resize(500, 300);
        view.show();
        view.activateWindow();
        view.setFocus();
        QApplication::processEvents();
        events().clear();
    }
    std::vector<Event>& events() { return items.events; }

    test::MemoryOverlay ovl{partsOverlay()};
    PartsScript items;
    SheetGridView view{"R", ovl.texts, ovl.parser, items};
};

// The cell painter.

// Lanes over every column and row from (0, 0) on.
void wholeSheet(const SheetLayout& sheet, CellLanes& cols, CellLanes& rows) {
    cols.clear(0);
    for (int c = 0; c < sheet.colCount(); ++c)
        cols.add(c, sheet.colWidth(c));
    rows.clear(0);
    for (int r = 0; r < sheet.rowCount(); ++r)
        rows.add(r, sheet.rowHeight(r));
}

QRect laneRect(const CellLanes& cols, const CellLanes& rows, int col, int row) {
    return QRect(QPoint(cols.edge[col], rows.edge[row]),
                 QPoint(cols.edge[col + 1] - 1, rows.edge[row + 1] - 1));
}

using test::anyPixel;

TEST_F(GridParts, ThePainterLightsTheCurrentCellAndTheRangeAndGreysAnItemsText) {
    // Colours of their own, to tell each apart.
    QPalette pal;
    const QColor highlight(0, 0, 200);
    const QColor inactive(0xE0, 0xE0, 0xE0);
    const QColor greyInk(0, 160, 0);
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    pal.setColor(QPalette::Highlight, highlight);
    pal.setColor(QPalette::HighlightedText, Qt::white);
    pal.setColor(QPalette::Button, inactive);
    pal.setColor(QPalette::Disabled, QPalette::Text, greyInk);
    const auto isGrey = [&](QColor c) { return c.green() > 100 && c.red() < 80 && c.blue() < 80; };
    const auto isBlack = [](QColor c) { return c.lightness() < 60; };
    const auto isWhite = [](QColor c) { return c == QColor(Qt::white); };

    SheetView& sheet = view.model();
    items.grey = {3, 4};  // rows 4 and 5
    ASSERT_TRUE(sheet.select(1, 2, false));
    ASSERT_TRUE(sheet.select(1, 4, true));  // Shift: rows 2 to 4 in range
    ASSERT_EQ(sheet.current(), (CellPos{1, 4}));
    CellLanes cols;
    CellLanes rows;
    wholeSheet(sheet.layout(), cols, rows);
    CellPainter painter(view.fonts());
    const auto paint = [&](const CellSurface& surface) {
        QImage img(cols.edge.back(), rows.edge.back(), QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        painter.paint(p, sheet, surface, cols, rows, img.rect(), false);
        return img;
    };
    const auto background = [&](const QImage& img, int col, int row) {
        return img.pixelColor(laneRect(cols, rows, col, row).topLeft() + QPoint(1, 1));
    };

    CellSurface active;
    active.palette = &pal;
    active.active = true;
    QImage img = paint(active);
    for (int row : {2, 3, 4})
        EXPECT_EQ(background(img, 1, row), highlight) << "row " << row << " in range";
    EXPECT_EQ(background(img, 1, 1), QColor(Qt::white)) << "out of the range";
    EXPECT_EQ(background(img, 1, 5), QColor(Qt::white));
    // Grey text shows grey unless lit: then it is the highlight's.
    EXPECT_TRUE(anyPixel(img, laneRect(cols, rows, 1, 1), isBlack));
    EXPECT_FALSE(anyPixel(img, laneRect(cols, rows, 1, 1), isGrey));
    EXPECT_TRUE(anyPixel(img, laneRect(cols, rows, 1, 5), isGrey));
    EXPECT_FALSE(anyPixel(img, laneRect(cols, rows, 1, 5), isBlack));
    EXPECT_FALSE(anyPixel(img, laneRect(cols, rows, 1, 4), isGrey));
    // Markers: a warning and an error, each in its own colour.
    const auto yellow = [](QColor c) { return c.red() > 200 && c.green() > 150 && c.blue() < 80; };
    const auto red = [](QColor c) { return c.red() > 150 && c.green() < 80 && c.blue() < 80; };
    EXPECT_TRUE(anyPixel(img, laneRect(cols, rows, 2, 1), yellow));
    EXPECT_TRUE(anyPixel(img, laneRect(cols, rows, 2, 2), red));

    // Without the focus the lit cells are grey, and grey text on them turns
    // to the window's colour so as not to vanish.
    CellSurface inactiveSurface = active;
    inactiveSurface.active = false;
    img = paint(inactiveSurface);
    EXPECT_EQ(background(img, 1, 4), inactive);
    EXPECT_FALSE(anyPixel(img, laneRect(cols, rows, 1, 4), isGrey));
    EXPECT_TRUE(anyPixel(img, laneRect(cols, rows, 1, 4).adjusted(2, 2, -2, -2), isWhite));

    // Under the editor the current cell is not lit; its grey text shows.
    CellSurface editing = active;
    editing.editing = {1, 4};
    img = paint(editing);
    EXPECT_EQ(background(img, 1, 4), QColor(Qt::white));
    EXPECT_TRUE(anyPixel(img, laneRect(cols, rows, 1, 4), isGrey));
    EXPECT_EQ(painter.painted(), 3 * 3 * 13);
}

// The command menu.

TEST_F(GridParts, TheCommandMenuShowsEachEntryAsItsItemAnswersAndRunsOnlyWhatItOffers) {
    items.entryState[item::CL_PMenu_Insert] = kStateDisabled;
    items.entryState[item::CL_PMenu_Help] = kStateHidden;
    items.entryState[item::CL_PMenu_Copy] = kStateChecked;
    view.showPopupMenu(view.viewport()->mapToGlobal(QPoint(10, 10)));
    QMenu* menu = view.popupMenu();
    ASSERT_TRUE(menu);
    const QList<QAction*> entries = menu->actions();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0]->text(), "Copy\tCtrl+C");
    EXPECT_TRUE(entries[0]->isChecked());
    EXPECT_TRUE(entries[1]->isEnabled());
    EXPECT_FALSE(entries[2]->isEnabled());
    EXPECT_FALSE(entries[3]->isVisible());
    menu->close();

    const CellPos at = view.model().current();
    const int record = view.layout().cell(at.col, at.row).index;
    struct {
        const char* what;
        std::function<bool()> run;
        bool ran;
        std::vector<Event> want;
    } cases[] = {
        {"by its item",
         [&] { return view.runCommand(item::CL_PMenu_Delete); },
         true,
         {{item::CL_Mch_Text, record, 0, item::CL_PMenu_Delete}}},
        {"greyed out", [&] { return view.runCommand(item::CL_PMenu_Insert); }, false, {}},
        {"not on the menu", [&] { return view.runCommand(item::CL_PMenu_Paste); }, false, {}},
        {"by its key",
         [&] {
             QTest::keyClick(&view, Qt::Key_Delete);
             return true;
         },
         true,
         {{item::CL_Mch_Text, record, 0, item::CL_PMenu_Delete}}},
        {"a greyed-out entry's key does nothing",
         [&] {
             QTest::keyClick(&view, Qt::Key_Insert);
             return false;
         },
         false,
         {}},
    };
    for (const auto& c : cases) {
        events().clear();
        EXPECT_EQ(c.run(), c.ran) << c.what;
        EXPECT_EQ(events(), c.want) << c.what;
    }

    // The same entries go into the main window's Edit menu.
    QMenu edit;
    edit.addAction("Undo");
    const QList<QAction*> added = view.addEditEntries(edit);
    ASSERT_EQ(added.size(), 4);
    EXPECT_EQ(edit.actions().size(), 5);
    events().clear();
    added[1]->trigger();
    EXPECT_EQ(events(),
              (std::vector<Event>{{item::CL_Mch_Text, record, 0, item::CL_PMenu_Delete}}));
}

// The in-place editor.

TEST_F(GridParts, PageDownInTheEditorCommitsAndPagesTheGrid) {
    QTest::keyClick(&view, Qt::Key_Return);
    ASSERT_TRUE(view.editorOpen());
    const CellPos opened = view.model().current();
    view.editor()->setText("2.5");
    events().clear();
    QTest::keyClick(view.editor(), Qt::Key_PageDown);
    EXPECT_FALSE(view.editorOpen());
    ASSERT_FALSE(events().empty());
    EXPECT_EQ(events()[0].record, view.layout().cell(opened.col, opened.row).index)
        << "committed to the cell it was opened on";
    EXPECT_EQ(view.model().current(), (CellPos{opened.col, opened.row + 10}));
}

// Re-delivery.

TEST_F(GridParts, ARedeliveryRepaintsThenWaitsOnATimer) {
    struct PaintSpy : QObject {
        QRegion painted;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
            return false;
        }
    } spy;
    view.viewport()->installEventFilter(&spy);
    QTest::keyClick(&view, 'x');
    // The key went to the name; the frequency is current and shown so at
    // once, and takes the key again only once the wait is over.
    EXPECT_EQ(events(), (std::vector<Event>{{item::CL_Mch_Text, 0, 'x', 0}}));
    EXPECT_EQ(view.model().current(), (CellPos{2, 1}));
    EXPECT_TRUE(view.redeliveryPending());
    EXPECT_TRUE(spy.painted.contains(view.cellRect(2, 1).center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.redeliveryPending(); }, 1000));
    EXPECT_EQ(events(), (std::vector<Event>{{item::CL_Mch_Text, 0, 'x', 0},
                                            {item::CL_Mch_FreqR, 0, 'x', 0}}));
}

TEST_F(GridParts, InputDuringARedeliveryWaitRunsTheRestFirstAndIsNotLost) {
    items.chain = 3;
    QTest::keyClick(&view, 'x');
    ASSERT_TRUE(view.redeliveryPending());
    QTest::keyClick(&view, 'y');
    EXPECT_FALSE(view.redeliveryPending());
    const std::vector<Event> want = {
        {item::CL_Mch_Text, 0, 'x', 0},  {item::CL_Mch_FreqR, 0, 'x', 0},
        {item::CL_Mch_FreqR, 0, 'x', 0}, {item::CL_Mch_FreqR, 0, 'x', 0},
        {item::CL_Mch_FreqR, 0, 'x', 0}, {item::CL_Mch_FreqR, 0, 'y', 0},
    };
    EXPECT_EQ(events(), want);

    // A click meanwhile also waits for the deliveries, then goes its way.
    items.chain = 0;
    ASSERT_TRUE(view.model().select(1, 3, false));
    events().clear();
    QTest::keyClick(&view, 'z');
    ASSERT_TRUE(view.redeliveryPending());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.cellRect(1, 5).center());
    EXPECT_EQ(events(), (std::vector<Event>{{item::CL_Mch_Text, 2, 'z', 0},
                                            {item::CL_Mch_FreqR, 2, 'z', 0}}));
    EXPECT_EQ(view.model().current(), (CellPos{1, 5}));
}

TEST_F(GridParts, KeysTypedWhileARedeliveryWaitsGoIntoTheEditorItOpens) {
    // As a digit typed on a blank channel's name goes to its frequency and
    // opens the editor there: what is typed next follows the digit.
    items.editorAtEnd = true;
    QTest::keyClick(&view, 'x');
    ASSERT_TRUE(view.redeliveryPending());
    QTest::keyClick(&view, 'y');
    ASSERT_TRUE(view.editorOpen());
    QTest::keyClick(view.editor(), 'w');
    EXPECT_EQ(view.editor()->text(), "xyw");
}

}  // namespace
}  // namespace qx::ui
