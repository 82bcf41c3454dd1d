// The sheet grid on the offscreen platform, over the real item handler.
#include <gtest/gtest.h>

// Before any Qt header: the core names a variable as Qt names a macro.
#include "comm/EvMan.h"
#include "comm/ManualClock.h"
#include "comm/TimerHost.h"
#include "formats/FCacheLists.h"
#include "overlay/SelList.h"
#include "support/HandlerFixture.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include "ui/SheetGridView.h"

namespace qx::ui {
namespace {

// Supplies the overlay texts for sheet "S": one fixed caption column, then a Time-out row and a
// Beep row. The Beep row draws its Off/On entries from the GI_Sheet_Sel_Misc_OnOff list, and the
// popup menu has a single Edit entry. The basic cell model's font height of -13 is what the first
// test reads as a 13-pixel font.
std::vector<std::string> overlay() {
    return {
        "#S_Style",
        "(FixedCols=1)(TitleString=Common)",
        "#S_BasicCell",
        "{($Basic)(PopupMenu=GI_PMenu_Edit)}",
        "#S_Cells",
        "{WH}Time-out|{S_WHB(%CT_Null.CL_Comm_Tot_Timer)}0000.000",
        "{WH}Beep|{S_WHB(%CT_Null.CL_Comm_Tot_Beep)}Off",
        "#",
        "#GI_Sheet_Sel_Misc_OnOff_Style",
        "",
        "#GI_Sheet_Sel_Misc_OnOff_BasicCell",
        "{($Basic)}",
        "#GI_Sheet_Sel_Misc_OnOff_Cells",
        "{SWH(%CL_Comm_Tot_Beep[0])}Off",
        "{SWH(%CL_Comm_Tot_Beep[1])}On",
        "#",
        "#GI_AppInd_TimerOff",
        "Off",
        "#",
        "#GI_PMenu_Edit_BasicCell",
        "{($Basic)(%CT_PopupMenu.)}",
        "#GI_PMenu_Edit_Body",
        "+Edit...\t{(%CT_PopupMenu.CL_PMenu_Edit:Enter)}",
        "#",
        "#CellModel_Basic",
        "<-(Color=clWindow)(Font=DEFAULT_CHARSET,,clWindowText,-13,,,)",
    };
}

// Each test gets a fresh image, item handler and grid, so no value typed in one test can leak into
// another.
class SheetGrid : public ::testing::Test {
protected:
    // The two bytes set here are the starting values the tests check against: 45 is the time-out
    // cell's value, and bit 0x10 of 0x16CFF starts clear for the Beep cell. Showing, activating
    // and focusing the view, then processing events, gives key clicks a laid-out, focused widget
    // to land on.
    SheetGrid() {
        image.SetByte(0x16D18, 45);
        image.SetByte(0x16CFF, 0x00);
        view.resize(400, 200);
        view.show();
        view.activateWindow();
        view.setFocus();
        QApplication::processEvents();
    }

    // Reads a cell's text through the view's own model, so it returns what the grid would show.
    // After a commit of 12, for example, it returns " 12.000".
    std::string shown(int col, int row) {
        ItemAnswer a;
        view.model().query(col, row, a);
        return a.text;
    }

    // The fields are built top to bottom, and each later one takes references to earlier ones, so
    // their order must stay as it is: clock, then timer scope, overlay, cache, lists, image,
    // handler, items, and finally the view.
    ManualClock clock;
    TimerHostScope scope{clock};
    cmcEvMan bus;
    test::MemoryOverlay ovl{overlay()};
    cmcFCache cache{ovl.texts, ovl.parser};
    FCacheSelectionLists lists{cache};
    test::FakeApp app;
    test::FakeSheets sheets;
    cmcEeprom image = test::factoryImage(ModelKind::Lmr);
    ItemHandler handler{image, ovl.texts, lists, sheets, app};
    HandlerItems items{handler};
    SheetGridView view{"S", ovl.texts, ovl.parser, items};
};

TEST_F(SheetGrid, BuildsTheSheetWithRealFontsAndPaintsItsCells) {
    // With FixedCols=1, column 0 holds the captions, so the first cell that can be current is (1,
    // 0).
    EXPECT_EQ(view.model().current(), (CellPos{1, 0}));
    const QRect timer = view.cellRect(1, 0);
    QFont font = QApplication::font();
    font.setPixelSize(13);
    // Worked example: if "0000.000" measures 56 pixels in the 13-pixel font, the cell is 64 pixels
    // wide.
    EXPECT_EQ(timer.width(), QFontMetrics(font).horizontalAdvance("0000.000") + 8)
        << "the caption in the cell's font, 4 pixels either side";
    EXPECT_GT(timer.top(), 0) << "the title stands above the grid";
    EXPECT_EQ(view.cellAt(timer.center()), (CellPos{1, 0}));
    EXPECT_EQ(view.cellAt(view.cellRect(0, 1).center()), (CellPos{0, 1}));

    QImage img(view.viewport()->size(), QImage::Format_RGB32);
    QPainter p(&img);
    // Paints into an offscreen image so that pixels can be compared. Two columns by two rows gives
    // the four painted cells.
    view.paintCells(p, img.rect());
    EXPECT_EQ(view.paintedCells(), 4);
    // The current cell is lit.
    EXPECT_NE(img.pixelColor(timer.center()), img.pixelColor(view.cellRect(1, 1).center()));
}

TEST_F(SheetGrid, TypingIntoACellChangesTheImage) {
    // A printable key opens the editor with that character already typed. Selecting all makes "12"
    // replace it instead of following it.
    QTest::keyClick(&view, '1');
    ASSERT_TRUE(view.editorOpen());
    view.editor()->selectAll();
    QTest::keyClicks(view.editor(), "12");
    QTest::keyClick(view.editor(), Qt::Key_Return);
    EXPECT_FALSE(view.editorOpen());
    // The commit writes straight into the image byte that the time-out cell is bound to.
    EXPECT_EQ(image.GetByte(0x16D18), 12);
    EXPECT_EQ(shown(1, 0), " 12.000");
}

// A text the cell refuses stays in the editor to be mended, and the user is
// told why at once; a value beyond the bounds is taken as the nearest and
// says so.
TEST_F(SheetGrid, ARefusedTextStaysInTheEditorWithItsReason) {
    QStringList notices;
    // Collects every notice the view sends, so the test can count them as well as read them.
    QObject::connect(&view, &SheetGridView::noticed,
                     [&notices](const QString& n) { notices << n; });
    QTest::keyClick(&view, '1');
    ASSERT_TRUE(view.editorOpen());
    view.editor()->selectAll();
    QTest::keyClicks(view.editor(), "soon");
    QTest::keyClick(view.editor(), Qt::Key_Return);
    // The refused text stays in the open editor, and the byte keeps its starting value of 45.
    EXPECT_TRUE(view.editorOpen());
    EXPECT_EQ(view.editor()->text(), "soon");
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains("it takes seconds from 0.000 to 255.000"))
        << notices[0].toStdString();
    EXPECT_EQ(image.GetByte(0x16D18), 45);

    view.editor()->selectAll();
    // "999" is out of range, so it is clamped to the upper bound: the byte becomes 255 and a
    // second notice reports the limit.
    QTest::keyClicks(view.editor(), "999");
    QTest::keyClick(view.editor(), Qt::Key_Return);
    EXPECT_FALSE(view.editorOpen());
    EXPECT_EQ(image.GetByte(0x16D18), 255);
    ASSERT_EQ(notices.size(), 2);
    EXPECT_TRUE(notices[1].endsWith("limited to 255.000")) << notices[1].toStdString();
}

TEST_F(SheetGrid, CtrlAInTheEditorSelectsItsText) {
    QTest::keyClick(&view, '1');
    ASSERT_TRUE(view.editorOpen());
    QTest::keyClicks(view.editor(), "23");
    ASSERT_FALSE(view.editor()->hasSelectedText());
    // Ctrl+A must reach the editor as select-all rather than being taken by the grid; "1" plus
    // "23" gives "123".
    QTest::keyClick(view.editor(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(view.editorOpen());
    EXPECT_EQ(view.editor()->selectedText(), "123");
}

TEST_F(SheetGrid, EscapeLeavesTheValue) {
    QTest::keyClick(&view, Qt::Key_Return);
    ASSERT_TRUE(view.editorOpen());
    view.editor()->selectAll();
    QTest::keyClicks(view.editor(), "30");
    // Escape closes the editor without writing anything, so the byte stays at 45.
    QTest::keyClick(view.editor(), Qt::Key_Escape);
    EXPECT_FALSE(view.editorOpen());
    EXPECT_EQ(image.GetByte(0x16D18), 45);
}

TEST_F(SheetGrid, DownInTheEditorCommitsAndMoves) {
    QTest::keyClick(&view, Qt::Key_Return);
    ASSERT_TRUE(view.editorOpen());
    view.editor()->selectAll();
    QTest::keyClicks(view.editor(), "20");
    // Down does two things at once: it commits the value 20 and moves the current cell to the Beep
    // row.
    QTest::keyClick(view.editor(), Qt::Key_Down);
    EXPECT_FALSE(view.editorOpen());
    EXPECT_EQ(image.GetByte(0x16D18), 20);
    EXPECT_EQ(view.model().current(), (CellPos{1, 1}));
}

TEST_F(SheetGrid, LeavingTheEditorCommits) {
    QTest::keyClick(&view, Qt::Key_Return);
    ASSERT_TRUE(view.editorOpen());
    view.editor()->selectAll();
    QTest::keyClicks(view.editor(), "33");
    // Losing focus is enough to commit; no key is needed.
    view.setFocus();  // as a click on the grid takes the focus
    QApplication::processEvents();
    EXPECT_FALSE(view.editorOpen());
    EXPECT_EQ(image.GetByte(0x16D18), 33);
}

TEST_F(SheetGrid, FinishingEditsCommitsTheEditor) {
    // The finish-edits message reaches the view only after it is attached to the bus.
    view.attachBus(bus);
    QTest::keyClick(&view, Qt::Key_Return);
    ASSERT_TRUE(view.editorOpen());
    view.editor()->selectAll();
    QTest::keyClicks(view.editor(), "25");
    bus.send(busmsg::kFinishEdits);
    EXPECT_FALSE(view.editorOpen());
    EXPECT_EQ(image.GetByte(0x16D18), 25);
}

TEST_F(SheetGrid, TheChoiceWindowPicksAValue) {
    QTest::keyClick(&view, Qt::Key_Down);
    ASSERT_EQ(view.model().current(), (CellPos{1, 1}));
    // On a list cell, Return opens the choice window instead of the text editor.
    QTest::keyClick(&view, Qt::Key_Return);
    ChoicePopup* popup = view.choiceWindow();
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->isVisible());
    // Just under the cell, its left edge on the cell's.
    const QRect cell = view.cellRect(1, 1);
    const QPoint below = view.viewport()->mapToGlobal(cell.bottomLeft());
    EXPECT_EQ(popup->geometry().left(), below.x());
    // bottomLeft() is the cell's last pixel row, so "just under" means one pixel lower.
    EXPECT_EQ(popup->geometry().top(), below.y() + 1);
    // The list's entries and no more, in a frame that sets them apart from
    // the cells below.
    ASSERT_GE(popup->frameWidth(), 1);
    // The inner grid is exactly as large as its entries, and the popup adds only its frame on each
    // side.
    EXPECT_EQ(popup->grid().size(), popup->grid().fullSize());
    EXPECT_EQ(popup->width(), popup->grid().fullSize().width() + 2 * popup->frameWidth());
    EXPECT_EQ(popup->height(), popup->grid().fullSize().height() + 2 * popup->frameWidth());
    EXPECT_EQ(popup->grid().model().current(), (CellPos{0, 0})) << "on the current value";

    // The list opens on Off in row 0. Down moves to On, and Return picks it, which sets bit 0x10.
    QTest::keyClick(&popup->grid(), Qt::Key_Down);
    QTest::keyClick(&popup->grid(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(view.choiceWindow() && view.choiceWindow()->isVisible());
    EXPECT_EQ(image.GetByte(0x16CFF) & 0x10, 0x10);
    EXPECT_EQ(shown(1, 1), "On");
}

TEST_F(SheetGrid, TheChoiceWindowWrapsFollowsTheMouseAndAClickPicks) {
    QTest::keyClick(&view, Qt::Key_Down);
    QTest::keyClick(&view, Qt::Key_Return);
    ChoicePopup* popup = view.choiceWindow();
    ASSERT_TRUE(popup);
    SheetGridView& list = popup->grid();
    EXPECT_FALSE(list.model().scrollBars()) << "the whole list fits";
    // From row 0, the first Down goes to row 1, the last entry; the second Down wraps back to row
    // 0.
    QTest::keyClick(&list, Qt::Key_Down);
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.model().current(), (CellPos{0, 0})) << "Down on the last entry wraps";

    const QPoint on = list.cellRect(0, 1).center();
    QMouseEvent move(QEvent::MouseMove, on, list.viewport()->mapToGlobal(on), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // A move with no button pressed is enough to make the hovered entry current; the click that
    // follows picks it.
    QApplication::sendEvent(list.viewport(), &move);
    EXPECT_EQ(list.model().current(), (CellPos{0, 1}));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, on);
    QApplication::processEvents();
    EXPECT_EQ(image.GetByte(0x16CFF) & 0x10, 0x10);
    EXPECT_FALSE(view.choiceWindow() && view.choiceWindow()->isVisible());
}

TEST_F(SheetGrid, ADoubleClickOnTheCurrentCellActsAsEnter) {
    // Double-clicking the cell that is already current opens the editor, just as Return would.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, view.cellRect(1, 0).center());
    EXPECT_TRUE(view.editorOpen());
    QTest::keyClick(view.editor(), Qt::Key_Escape);
    EXPECT_FALSE(view.editorOpen());
}

TEST_F(SheetGrid, EscapeClosesTheChoiceWindowUnpicked) {
    QTest::keyClick(&view, Qt::Key_Down);
    QTest::keyClick(&view, Qt::Key_Return);
    ChoicePopup* popup = view.choiceWindow();
    ASSERT_TRUE(popup);
    // Escape closes the list without picking, so bit 0x10 stays clear even though On was
    // highlighted.
    QTest::keyClick(&popup->grid(), Qt::Key_Down);
    QTest::keyClick(&popup->grid(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(view.choiceWindow() && view.choiceWindow()->isVisible());
    EXPECT_EQ(image.GetByte(0x16CFF) & 0x10, 0);
}

TEST_F(SheetGrid, ARightClickOpensTheCellsMenuWhoseEditOpensTheEditor) {
    // A right click first makes the clicked cell current and then opens the menu named by
    // PopupMenu in the sheet's basic cell.
    QTest::mouseClick(view.viewport(), Qt::RightButton, {}, view.cellRect(1, 1).center());
    EXPECT_EQ(view.model().current(), (CellPos{1, 1}));
    QMenu* menu = view.popupMenu();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 1);
    QAction* edit = menu->actions()[0];
    // The entry's key, Enter, follows its caption after a tab.
    EXPECT_EQ(edit->text(), "Edit...\tEnter");
    EXPECT_TRUE(edit->isEnabled());
    edit->trigger();
    // The beep is a list: Edit opens its choice window.
    ASSERT_TRUE(view.choiceWindow());
    EXPECT_TRUE(view.choiceWindow()->isVisible());
}

TEST_F(SheetGrid, CtrlPlusAndMinusAskForAnotherFontSize) {
    QSignalSpy spy(&view, &SheetGridView::fontSizeStepRequested);
    // Ctrl+Plus and Ctrl+Minus do not resize anything themselves; they only ask, by emitting a
    // step of +1 or -1.
    QTest::keyClick(&view, Qt::Key_Plus, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_Minus, Qt::ControlModifier);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy[0][0].toInt(), 1);
    EXPECT_EQ(spy[1][0].toInt(), -1);

    const int before = view.cellRect(1, 0).height();
    // A 200 percent scale makes the rows taller, and the current cell does not move.
    view.setFontScale(200);
    EXPECT_GT(view.cellRect(1, 0).height(), before);
    EXPECT_EQ(view.model().current(), (CellPos{1, 0}));
}

}  // namespace
}  // namespace qx::ui
