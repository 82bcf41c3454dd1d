// The bit-field and text entry popups on the offscreen platform, opened from
// their cells over the real item handler, down to the bytes they store.
#include <gtest/gtest.h>

// Before any Qt header: the core names a variable as Qt names a macro.
#include "comm/EvMan.h"
#include "comm/ManualClock.h"
#include "comm/TimerHost.h"
#include "formats/FCacheLists.h"
#include "image/Banks.h"
#include "overlay/ItemIds.h"
#include "overlay/SelList.h"
#include "support/HandlerFixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/Main.h"
#include "support/FakeScreen.h"
#include "ui/MainWindow.h"
#include "ui/PopupEditors.h"
#include "ui/QtTimerHost.h"
#include "ui/SheetGridView.h"
#include "ui/SheetPane.h"
#include "ui/WindowFixture.h"

namespace qx::ui {
namespace {

// The fixed image offset of the opening text cell's bytes; writeOpeningText and openingText both
// walk exactly these 24 bytes.
constexpr int kOpeningText = 0x17FF0;  // 24 bytes

// Builds the sheet and style texts for the in-memory overlay: sheet S has two cells, row 0 the
// opening text and row 1 the scan list of channel 0, and the text entry's pick sheet offers codes
// 65, 66, 37 and 127. The handler's own texts are appended after these.
std::vector<std::string> overlay() {
    std::vector<std::string> l = {
        "#S_Style",
        "",
        "#S_BasicCell",
        "{($Basic)}",
        "#S_Cells",
        "{S_WHB(%CT_Null.CL_KDisp_OpeningText)}WWWWWWWWWWWW",
        "{S_WHB(%CT_Mch.CL_Mch_Scan_Zeph[0])}WWWWWWWWWWW",
        "#",
        "#GI_Sheet_Sel_Text_Style",
        "(NoPrint)",
        "#GI_Sheet_Sel_Text_BasicCell",
        "{($Basic)}",
        "#GI_Sheet_Sel_Text_Cells",
        "{SWH(%Flex0[65])}A|{SWH(%Flex0[66])}B|{SWH(%Flex0[37])}%|{SWH(%Flex0[127])}W",
        "#",
        "#GI_AppInd_Button_OkCancel",
        "OK",
        "Cancel",
        "#",
        "#CellModel_Basic",
        "<-(Color=clWindow)(Font=DEFAULT_CHARSET,,clWindowText,-13,,,)",
    };
    for (std::string& s : test::handlerOverlay())
        l.push_back(std::move(s));
    return l;
}

class PopupEditors : public ::testing::Test {
protected:
    // Slot 0 of bank 0 starts empty, so a frequency is committed there first; the bank is then
    // opened again so its first, count and last are read from the image as it is after that write.
    PopupEditors() {
        // One channel in bank 0, so that its scan-list cell takes input.
        openBank();
        handler.event(CellRef::temporary(cell::CT_Mch, item::CL_Mch_FreqR, 0),
                      ItemEvent::commit("440.000"), answer);
        openBank();
        writeOpeningText("HELLO");
        view.resize(400, 200);
        view.show();
        view.activateWindow();
        view.setFocus();
        QApplication::processEvents();
    }
    // Points the fake sheets at bank 0, taking first and count from the image; an empty bank with
    // first 0 and count 0 would give last -1, which the max clamps to 0.
    void openBank() {
        sheets.bank.number = 0;
        sheets.bank.first = firstSlot(image.bytes(), 0);
        sheets.bank.count = bankCount(image.bytes(), 0);
        sheets.bank.last = std::max(sheets.bank.first + sheets.bank.count - 1, 0);
    }
    // Writes text into the 24 opening text bytes, padding with spaces; characters past the 24th
    // are dropped, so "HELLO" becomes five letters and nineteen spaces.
    void writeOpeningText(const std::string& text) {
        for (int i = 0; i < 24; ++i)
            image.SetByte(kOpeningText + i, i < static_cast<int>(text.size())
                                                ? static_cast<std::uint8_t>(text[i])
                                                : ' ');
    }
    // Reads the 24 stored bytes back as they are, padding included, so comparisons must spell out
    // the trailing spaces.
    std::string openingText() {
        std::string s;
        for (int i = 0; i < 24; ++i)
            s += static_cast<char>(image.GetByte(kOpeningText + i));
        return s;
    }
    // The text the sheet model reports for a cell, which is what the grid paints.
    std::string shown(int col, int row) {
        ItemAnswer a;
        view.model().query(col, row, a);
        return a.text;
    }
    // Enter on a row's cell: the popup it opens.
    template <class Window>
    Window* open(int row) {
        // The popup opens from the selected cell, so column 0 of the row is selected before Enter;
        // events are processed so the popup is created and shown before it is looked for. A null
        // result means no popup or one of another kind, and callers assert on it.
        view.model().select(0, row, false);
        QTest::keyClick(&view, Qt::Key_Return);
        QApplication::processEvents();
        auto* w = dynamic_cast<Window*>(view.popupEditor());
        if (w) {
            EXPECT_TRUE(w->isVisible());
        }
        return w;
    }
    // Scans every column and row of a popup's grid for the first cell with this item and index,
    // selects it and sends the key there. The ASSERT and FAIL only end this helper, so callers
    // keep running after a failure.
    void pick(SheetGridView& grid, int item, int index, Qt::Key key) {
        for (int c = 0; c < grid.model().colCount(); ++c)
            for (int r = 0; r < grid.model().rowCount(); ++r)
                if (grid.model().cell(c, r).item == item &&
                    grid.model().cell(c, r).index == index) {
                    ASSERT_TRUE(grid.model().select(c, r, false));
                    QTest::keyClick(&grid, key);
                    return;
                }
        FAIL() << "no cell " << index;
    }

    // Members are built in declaration order: the clock scope before anything that starts timers,
    // the overlay before the cache and lists built on its texts, and the image and fakes before
    // the handler, whose items the view reads.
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
    ItemAnswer answer;
    SheetGridView view{"S", ovl.texts, ovl.parser, items};
};

TEST_F(PopupEditors, TheBitFieldPopupTogglesFlagsAndOkStoresThem) {
    // One character per flag, eleven in all, and all clear before anything is picked.
    EXPECT_EQ(shown(0, 1).substr(0, 11), "___________");
    auto* popup = open<BitFieldWindow>(1);
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->popup().columns(), 11);
    // Below the cell, as a choice window goes.
    const QPoint below = view.viewport()->mapToGlobal(view.cellRect(0, 1).bottomLeft());
    // QRect::bottom() is the last pixel row inside the cell, so the popup's top sits one pixel
    // past it.
    EXPECT_EQ(popup->geometry().top(), below.y() + 1);

    // Flags 2 and 11 are toggled only in the popup; the cell keeps its old text until OK applies
    // them, after which positions 2 and 11 are no longer underscores.
    pick(popup->grid(), item::CL_FBits, 2, Qt::Key_Space);
    pick(popup->grid(), item::CL_FBits, 11, Qt::Key_Space);
    EXPECT_EQ(shown(0, 1).substr(0, 11), "___________") << "nothing stored before OK";
    QTest::mouseClick(popup->okButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(view.popupEditor());
    EXPECT_EQ(shown(0, 1).substr(0, 11), "_2________Z");
}

// One click on a flag toggles it; a double click, the older way, toggles it
// once too, and a click on a label changes nothing.
TEST_F(PopupEditors, TheBitFieldPopupTogglesAFlagWithOneClick) {
    auto* popup = open<BitFieldWindow>(1);
    ASSERT_TRUE(popup);
    SheetGridView& grid = popup->grid();
    // Finds the centre of the flag cell with this item and index; on a miss it records a failure
    // and returns a null point, and the test carries on.
    const auto at = [&grid](int item, int index) {
        for (int c = 0; c < grid.model().colCount(); ++c)
            for (int r = 0; r < grid.model().rowCount(); ++r)
                if (grid.model().cell(c, r).item == item && grid.model().cell(c, r).index == index)
                    return grid.cellRect(c, r).center();
        ADD_FAILURE() << "no cell " << index;
        return QPoint();
    };
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at(item::CL_FBits, 3));
    // Flag 3 toggles bit 23 of the popup's value, and the second click on it clears the bit again.
    EXPECT_EQ(popup->popup().value(), 1u << 23);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at(item::CL_FBits, 3));
    EXPECT_EQ(popup->popup().value(), 0u) << "a second click clears it";
    // As the system delivers one: the second press comes as the double click.
    const QPoint five = at(item::CL_FBits, 5);
    // The first press is an ordinary click; the double click event and its release are sent by
    // hand so the second press reaches the grid only as a double click, as the platform delivers
    // it.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, five);
    for (QEvent::Type type : {QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, five, grid.viewport()->mapToGlobal(five), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
        QApplication::sendEvent(grid.viewport(), &e);
    }
    EXPECT_EQ(popup->popup().value(), 1u << 21) << "a double click toggles once";
    // Flag 1 is clicked, then Space toggles it; flag 5 is left set and the value ends as only bit
    // 21.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at(item::CL_FBits, 1));
    QTest::keyClick(&grid, Qt::Key_Space);
    EXPECT_EQ(popup->popup().value(), 1u << 21) << "Space still toggles";
    // Cell (1, 0) holds a label, not a flag, so clicking it leaves the value alone.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.cellRect(1, 0).center());
    EXPECT_EQ(popup->popup().value(), 1u << 21) << "a label is no flag";
    QTest::mouseClick(popup->okButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(shown(0, 1).substr(0, 11), "____5______");
}

TEST_F(PopupEditors, TheBitFieldPopupKeysAndClickingElsewhere) {
    // Each case sets flag 1 and closes the popup one way: Enter and closing the window apply it,
    // while Escape and Cancel leave the cell blank.
    struct Case {
        const char* what;
        std::function<void(BitFieldWindow&)> close;
        std::string stored;
    } cases[] = {
        {"Enter is OK", [](BitFieldWindow& w) { QTest::keyClick(&w.grid(), Qt::Key_Return); },
         "1__________"},
        {"a click elsewhere applies", [](BitFieldWindow& w) { w.close(); }, "1__________"},
        {"Escape drops", [](BitFieldWindow& w) { QTest::keyClick(&w.grid(), Qt::Key_Escape); },
         "___________"},
        {"Cancel drops",
         [](BitFieldWindow& w) { QTest::mouseClick(w.cancelButton(), Qt::LeftButton); },
         "___________"},
    };
    // The same fixture serves all four cases, so each one resets the scan list to no flags at its
    // end.
    for (const Case& c : cases) {
        auto* popup = open<BitFieldWindow>(1);
        ASSERT_TRUE(popup) << c.what;
        pick(popup->grid(), item::CL_FBits, 1, Qt::Key_Space);
        c.close(*popup);
        QApplication::processEvents();
        EXPECT_FALSE(view.popupEditor()) << c.what;
        EXPECT_EQ(shown(0, 1).substr(0, 11), c.stored) << c.what;
        // Back to no lists for the next case.
        handler.event(CellRef::temporary(cell::CT_Mch, item::CL_Mch_Scan_Zeph, 0),
                      ItemEvent::bitFieldResult(0), answer);
    }
}

// Row 0 is the opening text cell, whose popup pairs a line edit with a grid of codes.
TEST_F(PopupEditors, TheTextEntryPopupTakesTypingAndPicksAndStoresCodes) {
    auto* popup = open<TextEntryWindow>(0);
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->edit()->text(), "HELLO");
    EXPECT_EQ(popup->edit()->selectedText(), "HELLO") << "the whole text starts selected";
    // The whole text is selected, so the typed "5" replaces "HELLO" rather than adding to it.
    QTest::keyClicks(popup->edit(), "5");
    EXPECT_EQ(popup->preview()->text(), "5");
    // Picking code 37 inserts "%%" and code 127 inserts "%7F" into the line, while the preview
    // shows the characters themselves, with a box for 127.
    pick(popup->grid(), item::Flex0, 37, Qt::Key_Space);
    pick(popup->grid(), item::Flex0, 127, Qt::Key_Space);
    EXPECT_EQ(popup->edit()->text(), "5%%%7F");
    EXPECT_EQ(popup->preview()->text(), QString::fromUtf8("5%\u25A1"));
    // A typed letter in the sheet goes in and the keyboard returns to the line.
    pick(popup->grid(), item::Flex0, 65, Qt::Key_X);
    EXPECT_EQ(popup->edit()->text(), "5%%%7Fx");
    QTest::keyClick(popup->edit(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(view.popupEditor());
    // The line's codes are stored as single bytes, 0x7F among them, padded with spaces to 24; the
    // cell shows the 0x7F byte as a space.
    EXPECT_EQ(openingText(), "5%\x7Fx" + std::string(20, ' '));
    EXPECT_EQ(shown(0, 0), "5% x");
}

TEST_F(PopupEditors, TheTextEntryPopupEscapeDropsAndClickingElsewhereApplies) {
    auto* popup = open<TextEntryWindow>(0);
    ASSERT_TRUE(popup);
    // Escape drops the typing, so the cell still shows the fixture's "HELLO".
    QTest::keyClicks(popup->edit(), "NO");
    QTest::keyClick(popup->edit(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(view.popupEditor());
    EXPECT_EQ(shown(0, 0), "HELLO");

    popup = open<TextEntryWindow>(0);
    ASSERT_TRUE(popup);
    QTest::keyClicks(popup->edit(), "YES");
    // Closing the window stands in for a click elsewhere, and the typed "YES" replaces the
    // selected text and is stored.
    popup->close();  // as a click elsewhere closes a popup
    QApplication::processEvents();
    EXPECT_EQ(shown(0, 0), "YES");

    // Finishing edits (before a save or a clone write) applies as well.
    view.attachBus(bus);
    popup = open<TextEntryWindow>(0);
    ASSERT_TRUE(popup);
    QTest::keyClicks(popup->edit(), "BUS");
    bus.send(busmsg::kFinishEdits);
    QApplication::processEvents();
    EXPECT_FALSE(view.popupEditor());
    EXPECT_EQ(shown(0, 0), "BUS");

    // A sheet laid out again drops the popup: its cell is gone.
    popup = open<TextEntryWindow>(0);
    ASSERT_TRUE(popup);
    QTest::keyClicks(popup->edit(), "GONE");
    // A new font scale lays the sheet out again; the popup closes without storing "GONE".
    view.setFontScale(120);
    QApplication::processEvents();
    EXPECT_FALSE(view.popupEditor());
    EXPECT_EQ(shown(0, 0), "BUS");
}

// The program's own sheets and character table: a channel name and the
// channel's scan lists of the shipped sample.
TEST(PopupEditorsShipped, AChannelsNameAndScanListsEditThroughTheirPopups) {
    // Real Qt timers drive the main window's work here, and caughtUp waits until the controller
    // and window have finished it.
    QtTimerHost timers;
    TimerHostScope scope{timers};
    test::FakeScreen screen;
    Settings settings;
    settings.modelType = numberOf(ModelKind::Lmr);
    indMain controller{screen, settings};
    controller.start();
    MainWindow window{controller};
    ASSERT_TRUE(controller.doc.commands().openPath(QX_TEST_BIN_DIR "/sample.dat"));
    window.refreshTree();
    ASSERT_TRUE(window.selectSheet("GI_Sheet_Mch_Lmr"));
    window.show();
    ASSERT_TRUE(caughtUp(controller, window));
    SheetPane& pane = *window.sheetPane();
    SheetGridView& grid = *pane.grid();
    int name = -1, lists = -1;
    // Header texts sit in row 0; the columns are found by name, and if a header repeats, the last
    // match wins.
    for (int c = 0; c < grid.layout().colCount(); ++c) {
        if (pane.textAt(c, 0) == "Name") name = c;
        if (pane.textAt(c, 0) == "Scan lists") lists = c;
    }
    ASSERT_GE(name, 0);
    ASSERT_GE(lists, 0);
    // The row is looked up by its first-column text; row 0 holds headers, so a valid channel row
    // is above 0.
    const int row = pane.rowOf("1-  2");
    ASSERT_GT(row, 0);
    ASSERT_EQ(pane.textAt(name, row), "REPEATER 1");

    grid.setFocus();
    ASSERT_TRUE(grid.model().select(name, row, false));
    QTest::keyClick(&grid, Qt::Key_Return);
    auto* text = dynamic_cast<TextEntryWindow*>(grid.popupEditor());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->edit()->text(), "REPEATER 1");
    // The pick grid covers codes 32 to 127, sixteen to a row, so its cells multiply to 96.
    EXPECT_EQ(text->grid().model().colCount() * text->grid().model().rowCount(), 96)
        << "codes 32 to 127, sixteen a row";
    // End moves the cursor past the selected text, so "+" is appended instead of replacing the
    // name.
    QTest::keyClick(text->edit(), Qt::Key_End);
    QTest::keyClicks(text->edit(), "+");
    QTest::keyClick(text->edit(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(pane.textAt(name, row), "REPEATER 1+");
    EXPECT_TRUE(controller.doc.isModified());

    ASSERT_TRUE(grid.model().select(lists, row, false));
    QTest::keyClick(&grid, Qt::Key_Return);
    auto* bits = dynamic_cast<BitFieldWindow*>(grid.popupEditor());
    ASSERT_TRUE(bits);
    EXPECT_EQ(bits->popup().columns(), 11);
    ASSERT_TRUE(bits->grid().model().select(5, 3, false));  // the flag of list 3
    QTest::keyClick(&bits->grid(), Qt::Key_Space);
    QTest::keyClick(&bits->grid(), Qt::Key_Return);
    QApplication::processEvents();
    // The scan-list cell has one character per list; list 3 now shows its number in the third
    // position.
    EXPECT_EQ(pane.textAt(lists, row).left(11), "__3________");
}

}  // namespace
}  // namespace qx::ui
