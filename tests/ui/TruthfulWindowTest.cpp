// The main window shows what is true: its title names the open image whatever
// is read beside it, a right click acts on the row under the pointer, the
// status line's refusal goes once a value is taken and every message can be
// read again, and a choice list opens under its cell.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

#include "app/CloneCommands.h"
#include "app/FileCommands.h"
#include "app/ImageCompare.h"
#include "support/TempDir.h"
#include "ui/CellPopups.h"
#include "ui/CompareWindow.h"
#include "ui/FleetWindow.h"
#include "ui/MessagesWindow.h"
#include "ui/SideWindows.h"
#include "ui/WindowFixture.h"

namespace qx::ui {
namespace {

using Window = WindowFixture;

std::string sample() {
    return std::string(QX_TEST_BIN_DIR) + "/sample.dat";
}

QString title(const Window& w) {
    return w.window.windowTitle();
}

// The title and its modified mark stay the open image's while a kept read,
// a compared file or a fleet template is read beside it.
TEST(WindowTitle, NamesTheOpenImageWhateverIsReadBesideIt) {
    test::TempDir dir;
    Window w(ModelKind::Lmr, true);
    ASSERT_TRUE(w.controller.doc.commands().saveTo(dir.file("county.dat")));
    // A read kept of a radio and a file to compare with: the image as saved.
    cmcEeprom copy = w.controller.doc.image();
    ASSERT_EQ(saveCloneFile(dir.file("kept-read.dat"), copy), 0);
    ASSERT_EQ(saveCloneFile(dir.file("other.dat"), copy), 0);
    ASSERT_TRUE(w.window.selectSheet("GI_Sheet_Common"));
    SheetPane& pane = *w.window.sheetPane();
    ASSERT_TRUE(pane.typeInto(1, pane.rowOf("Time-out timer (s)"), "120"));
    const QString before = title(w);
    ASSERT_TRUE(before.startsWith("county.dat *")) << before.toStdString();

    struct {
        const char* what;
        std::function<void()> run;
    } steps[] = {
        {"the write confirmation's Show changes",
         [&] {
             w.controller.cloneCommands.showChanges(
                 {{}, "the read kept", "kept-read.dat", dir.file("kept-read.dat")});
         }},
        {"Compare with",
         [&] { ASSERT_TRUE(w.window.sideWindows()->compareWith(dir.file("other.dat"))); }},
        {"the clone information's comparison",
         [&] { EXPECT_EQ(settingsChangedFrom(dir.file("kept-read.dat"), w.controller.doc), 1); }},
        {"a fleet's template taken from the open image",
         [&] {
             test::writeFile(dir.file("fleet.csv"), "serial,mch_text@0\n*,UNIT {n}\n");
             FleetWindow* fleet = w.window.sideWindows()->showFleetWrite();
             ASSERT_TRUE(fleet);
             fleet->useOpenImage();
             ASSERT_TRUE(fleet->loadTable(QString::fromStdString(dir.file("fleet.csv"))));
             fleet->close();
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.run();
        QApplication::processEvents();
        EXPECT_EQ(title(w), before);
        EXPECT_EQ(w.controller.doc.caption(), before.toStdString());
        EXPECT_TRUE(w.controller.doc.isModified());
        EXPECT_EQ(w.controller.doc.path(), dir.file("county.dat"));
    }
}

// The entry of the cell's popup menu named `text` (its key after a tab).
QAction* menuEntry(SheetGridView& grid, const QString& text) {
    QMenu* menu = grid.popupMenu();
    if (!menu) return nullptr;
    for (QAction* a : menu->actions())
        if (a->text().section('\t', 0, 0) == text) return a;
    return nullptr;
}

void rightClick(SheetGridView& grid, int col, int row) {
    QTest::mouseClick(grid.viewport(), Qt::RightButton, {}, grid.cellRect(col, row).center());
}

// As in a spreadsheet: the popup menu acts on the row clicked, which becomes
// the current one first, unless the click is inside the highlighted rows.
TEST(RightClick, ThePopupMenuActsOnTheRowUnderThePointer) {
    Window w(ModelKind::Lmr, true);
    ASSERT_TRUE(w.controller.doc.commands().openPath(sample()));
    w.window.refreshTree();
    ASSERT_TRUE(w.window.selectSheet("GI_Sheet_Mch_Lmr"));
    SheetPane& pane = *w.window.sheetPane();
    SheetGridView& grid = *pane.grid();
    int name = -1;
    for (int c = 0; c < grid.layout().colCount() && name < 0; ++c)
        if (pane.textAt(c, 0).trimmed() == "Name") name = c;
    ASSERT_GE(name, 0);
    ASSERT_EQ(pane.textAt(name, 1).trimmed(), "DISPATCH");
    ASSERT_EQ(pane.textAt(name, 3).trimmed(), "TALKAROUND");

    // Row 1 copied and highlighted.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.cellRect(name, 1).center());
    rightClick(grid, name, 1);
    QAction* copy = menuEntry(grid, "Copy");
    ASSERT_TRUE(copy);
    copy->trigger();
    grid.popupMenu()->close();
    QTest::keyClick(&grid, Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_TRUE(grid.model().rangeHighlighted());

    // Inside the highlighted rows the menu keeps them.
    rightClick(grid, name, 2);
    EXPECT_TRUE(grid.model().rangeHighlighted());
    EXPECT_EQ(grid.model().current().row, 2);
    grid.popupMenu()->close();

    // Outside them, the menu is about the row clicked.
    rightClick(grid, name, 3);
    EXPECT_EQ(grid.model().current(), (CellPos{name, 3}));
    EXPECT_FALSE(grid.model().rangeHighlighted());
    QAction* paste = menuEntry(grid, "Paste");
    ASSERT_TRUE(paste);
    paste->trigger();
    grid.popupMenu()->close();
    QApplication::processEvents();
    EXPECT_EQ(pane.textAt(name, 3).trimmed(), "DISPATCH") << "pasted on the row clicked";
    EXPECT_EQ(pane.textAt(name, 1).trimmed(), "DISPATCH");
    EXPECT_EQ(pane.textAt(name, 2).trimmed(), "REPEATER 1") << "the highlighted rows keep theirs";
    for (const auto& box : w.screen.boxes)
        EXPECT_EQ(box.text.find("1-  1"), std::string::npos)
            << "nothing asked of row 1: " << box.text;
}

QLabel* statusLabel(MainWindow& window) {
    const auto labels = window.statusBar()->findChildren<QLabel*>();
    return labels.isEmpty() ? nullptr : labels.front();
}

// A refusal in dark red stays until a value is taken or a command runs, and
// View > Messages reads it back after it has left the line.
TEST(StatusLine, ARefusalGoesOnceAValueIsTakenAndStaysInTheMessages) {
    Window w(ModelKind::Lmr, true);
    ASSERT_TRUE(w.window.selectSheet("GI_Sheet_Common"));
    SheetPane& pane = *w.window.sheetPane();
    SheetGridView& grid = *pane.grid();
    const int row = pane.rowOf("Time-out timer (s)");
    ASSERT_GE(row, 0);
    QLabel* status = statusLabel(w.window);
    ASSERT_TRUE(status);
    const QColor plain = w.window.statusBar()->palette().color(QPalette::WindowText);
    const auto type = [&](const char* text) {
        grid.setPosition({CellPos{1, row}, -1, -1});
        QTest::keyClick(&grid, Qt::Key_Return);
        EXPECT_TRUE(grid.editorOpen());
        grid.editor()->selectAll();
        QTest::keyClicks(grid.editor(), text);
        QTest::keyClick(grid.editor(), Qt::Key_Return);
    };

    type("soon");
    const QString refusal = status->text();
    EXPECT_TRUE(refusal.contains("it takes seconds")) << refusal.toStdString();
    EXPECT_EQ(status->palette().color(QPalette::WindowText), QColor(0x80, 0, 0));
    grid.editor()->selectAll();
    QTest::keyClicks(grid.editor(), "60");
    QTest::keyClick(grid.editor(), Qt::Key_Return);
    EXPECT_FALSE(grid.editorOpen());
    EXPECT_TRUE(status->text().isEmpty())
        << "the refusal no longer stands: " << status->text().toStdString();
    EXPECT_EQ(status->palette().color(QPalette::WindowText), plain);

    // A command clears it too.
    type("soon");
    ASSERT_EQ(status->text(), refusal);
    QTest::keyClick(grid.editor(), Qt::Key_Escape);
    QAction* toolbar = nullptr;
    for (QAction* a : w.window.findChildren<QAction*>())
        if (a->text() == "Toolbar") toolbar = a;
    ASSERT_TRUE(toolbar);
    toolbar->trigger();
    EXPECT_TRUE(status->text().isEmpty()) << status->text().toStdString();
    toolbar->trigger();

    MessagesWindow* messages = w.window.sideWindows()->showMessages();
    ASSERT_TRUE(messages);
    QTreeWidget& list = *messages->list();
    ASSERT_GE(list.topLevelItemCount(), 2);
    EXPECT_EQ(list.topLevelItem(0)->text(1), refusal);
    EXPECT_EQ(list.topLevelItem(0)->foreground(1).color(), QColor(0x80, 0, 0));
    // It follows what the line says while it is open.
    const int before = list.topLevelItemCount();
    w.controller.shell.showStatus("Port: /dev/ttyUSB0");
    EXPECT_EQ(list.topLevelItemCount(), before + 1);
    EXPECT_EQ(list.topLevelItem(before)->text(1), "Port: /dev/ttyUSB0");
    messages->close();
}

// The Scan mode list (512 codes) opens under its cell, its left edge on the
// cell's, and says what its numbers are.
TEST(ChoiceList, OpensUnderItsCellAndSaysWhatItsNumbersAre) {
    Window w(ModelKind::Lmr, true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
    ASSERT_TRUE(w.window.selectSheet("GI_Sheet_ScanList"));
    SheetPane& pane = *w.window.sheetPane();
    SheetGridView& grid = *pane.grid();
    const int col = columnOf(pane, "Scan mode");
    ASSERT_GE(col, 0);
    const int row = 1;
    grid.setPosition({CellPos{col, row}, -1, -1});
    grid.ensureVisible({col, row}, false, false);
    QTest::keyClick(&grid, Qt::Key_Return);
    ChoicePopup* popup = grid.choiceWindow();
    ASSERT_TRUE(popup);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    const QRect cell = grid.cellRect(col, row);
    const QPoint under = grid.viewport()->mapToGlobal(cell.bottomLeft() + QPoint(0, 1));
    const QRect work = grid.screen()->availableGeometry();
    // Its left edge on the cell's, unless that puts its end beyond the screen.
    if (under.x() + popup->width() <= work.right() + 1)
        EXPECT_EQ(popup->x(), under.x()) << "its left edge on the cell's";
    else
        EXPECT_EQ(popup->geometry().right(), work.right());
    EXPECT_EQ(popup->y(), under.y()) << "just under the cell";
    EXPECT_LE(popup->geometry().bottom(), work.bottom());
    EXPECT_LT(popup->width(), work.width() / 2) << "a list of numbers, not the screen's width";
    EXPECT_NE(popup->grid().layout().style().title.find("code 000-511"), std::string::npos)
        << "a title says what the numbers are: " << popup->grid().layout().style().title;
    // Cut to the room under the cell, it scrolls down alone.
    EXPECT_EQ(popup->grid().horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    popup->close();
}

}  // namespace
}  // namespace qx::ui
