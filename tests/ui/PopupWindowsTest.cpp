// The character pattern editor and the repeater set window on the offscreen
// platform, opened from the main window as a user opens them, with the core's
// scripted screen answering every question.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "app/Main.h"
#include "image/Banks.h"
#include "image/MemoryMap.h"
#include "sheets/RepeaterSet.h"
#include "support/FakeScreen.h"
#include "support/Run.h"
#include "support/TempDir.h"
#include "ui/CharacterEditorWindow.h"
#include "ui/MainWindow.h"
#include "ui/QtTimerHost.h"
#include "ui/RepeaterSetWindow.h"
#include "ui/SheetGridView.h"
#include "ui/SheetPane.h"
#include "ui/SheetPrinter.h"
#include "ui/WindowFixture.h"

namespace qx::ui {
namespace {

// Gives the tests the main window, its controller and the scripted screen in one object. Each test
// builds its own, so windows and recorded questions from one test never reach the next.
struct PopupWindow : WindowFixture {
    explicit PopupWindow(ModelKind kind) : WindowFixture(kind, true) {}
};

// Closed popups are deleted later. The deferred deletes are sent first, then the other events are
// processed; without this, findChild can still find a window that has already closed.
void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

QPoint centre(const QRect& r) {
    return r.center();
}

TEST(CharacterEditorWindow, OpensOnEnterTakesMouseAndKeysAndStoresOnOk) {
    PopupWindow w(ModelKind::Lmr);
    ASSERT_TRUE(w.window.selectSheet("GI_Sheet_CEdit"));
    SheetGridView* grid = w.window.sheetPane()->grid();
    ASSERT_NE(grid, nullptr);
    // Pattern 2: row 3 of the sheet, its second column.
    ASSERT_TRUE(grid->model().select(1, 3, false));
    // Enter on the selected pattern cell opens the editor as a child of the main window, which is
    // where findChild looks for it below.
    QTest::keyClick(grid, Qt::Key_Return);
    auto* editor = w.window.findChild<CharacterEditorWindow*>();
    ASSERT_NE(editor, nullptr) << "Enter opens the editor";
    EXPECT_EQ(editor->windowModality(), Qt::WindowModal) << "the main window waits";
    // The pattern is 7 dots wide and 32 high. Stored, it reads as 64 hex digits, two for each row
    // of dots.
    EXPECT_EQ(editor->editor().width(), 7);
    EXPECT_EQ(editor->editor().height(), 32);

    // A click on dot (1, 1); then the keyboard: right, space, space on (1, 0).
    QWidget* area = editor->drawingArea();
    // dot(1, 1) gives the dot's rectangle in the drawing area's coordinates. Clicking its centre
    // keeps the click inside the dot whatever size the dots are drawn at.
    const PixelRect d = editor->geometry().dot(1, 1);
    QTest::mouseClick(area, Qt::LeftButton, {}, centre(QRect(d.x, d.y, d.width, d.height)));
    // Keys reach the drawing area only once it holds focus; the test does not rely on the click to
    // give it.
    area->setFocus();
    QTest::keyClick(area, Qt::Key_Right);
    QTest::keyClick(area, Qt::Key_Space);
    QTest::keyClick(area, Qt::Key_Space);
    EXPECT_TRUE(editor->editor().shown(1, 0));
    EXPECT_TRUE(editor->editor().shown(1, 1));
    // Digit 2 takes the toolbar's second button: the rectangle, drawn from
    // the cursor with the keys.
    QTest::keyClick(area, Qt::Key_2);
    EXPECT_EQ(editor->editor().tool(), PatternTool::Rectangle);
    QTest::keyClick(area, Qt::Key_Space);
    QTest::keyClick(area, Qt::Key_Down);
    QTest::keyClick(area, Qt::Key_Down);
    // The second space ends the rectangle two rows below where it began. shown(2, 2) staying off
    // shows it is one dot wide, from (1, 0) to (1, 2).
    QTest::keyClick(area, Qt::Key_Space);
    EXPECT_TRUE(editor->editor().shown(1, 2));
    EXPECT_FALSE(editor->editor().shown(2, 2));
    // Drawing changes only the editor's copy; the sheet cell still reads 64 zeros.
    EXPECT_EQ(w.window.sheetPane()->textAt(1, 3), QString(64, '0')) << "nothing stored yet";

    editor->findChild<QPushButton*>("ok")->click();
    settle();
    EXPECT_EQ(w.window.findChild<CharacterEditorWindow*>(), nullptr);
    // Dots in column 1 of rows 0 to 2 come back as 40 for each of the first three rows, and the
    // other 29 rows stay 00. That gives "404040" followed by 58 zeros.
    EXPECT_EQ(w.window.sheetPane()->textAt(1, 3), "404040" + QString(58, '0'));
    EXPECT_TRUE(w.controller.doc.isModified());

    // Escape closes without storing, the drawing dropped.
    QTest::keyClick(grid, Qt::Key_Return);
    editor = w.window.findChild<CharacterEditorWindow*>();
    ASSERT_NE(editor, nullptr);
    // Opening again loads the stored pattern, so (1, 2) is already on.
    EXPECT_TRUE(editor->editor().shown(1, 2)) << "it opens on the stored pattern";
    area = editor->drawingArea();
    // A right click on (1, 1) clears that dot, leaving an unsaved change for Escape to drop.
    QTest::mouseClick(area, Qt::RightButton, {}, centre(QRect(d.x, d.y, d.width, d.height)));
    EXPECT_FALSE(editor->editor().shown(1, 1));
    QTest::keyClick(area, Qt::Key_Escape);
    settle();
    EXPECT_EQ(w.window.findChild<CharacterEditorWindow*>(), nullptr);
    EXPECT_EQ(w.window.sheetPane()->textAt(1, 3), "404040" + QString(58, '0'));
}

// The sheet the editor was opened from goes (another file handed over, the
// model changed): the editor closes, and nothing is handed back to the
// record that now has the pattern's number.
TEST(CharacterEditorWindow, ClosesWithoutHandingBackWhenItsSheetGoes) {
    PopupWindow w(ModelKind::Lmr);
    ASSERT_TRUE(w.window.selectSheet("GI_Sheet_CEdit"));
    SheetGridView* grid = w.window.sheetPane()->grid();
    ASSERT_TRUE(grid->model().select(1, 3, false));
    QTest::keyClick(grid, Qt::Key_Return);
    auto* editor = w.window.findChild<CharacterEditorWindow*>();
    ASSERT_NE(editor, nullptr);
    const PixelRect d = editor->geometry().dot(1, 1);
    QTest::mouseClick(editor->drawingArea(), Qt::LeftButton, {},
                      centre(QRect(d.x, d.y, d.width, d.height)));
    ASSERT_TRUE(editor->editor().shown(1, 1));

    // Switching the main window to another sheet closes the editor that was opened from the
    // pattern sheet.
    ASSERT_TRUE(w.window.selectSheet("GI_Sheet_Common"));
    settle();
    EXPECT_EQ(w.window.findChild<CharacterEditorWindow*>(), nullptr);
    // The dot drawn at (1, 1) was not handed back. The document stays unmodified, and the pattern
    // still reads all zeros on return.
    EXPECT_FALSE(w.controller.doc.isModified());
    ASSERT_TRUE(w.window.selectSheet("GI_Sheet_CEdit"));
    EXPECT_EQ(w.window.sheetPane()->textAt(1, 3), QString(64, '0'));
}

TEST(RepeaterSetWindow, TakesInputCancelPutsTheGroupBackAndItsPlaceIsKept) {
    PopupWindow w(ModelKind::LmrLtr);
    // A copy of the whole image taken before the group opens, so that Discard can be checked to
    // restore it exactly.
    const cmcEeprom before = w.controller.doc.image();
    w.controller.doc.commands().openRepeaterGroup(3);
    auto* win = w.window.findChild<RepeaterSetWindow*>();
    ASSERT_NE(win, nullptr);
    EXPECT_TRUE(win->isVisible());
    SheetGridView* grid = win->grid();
    // Group 3 shows as site 4, counting from one. With no site name, the title carries only the
    // number.
    EXPECT_TRUE(win->sheetTitle()->text().contains("Site:  4"))
        << win->sheetTitle()->text().toStdString();
    EXPECT_TRUE(win->windowTitle().startsWith("Repeaters - Site: 4"))
        << "a site without a name: " << win->windowTitle().toStdString();

    // The new row's receive frequency takes a typed repeater.
    ASSERT_TRUE(grid->model().select(1, 1, false));
    // Typing a character on a selected cell opens its editor with that character, so 4 and then
    // 51.125 enter 451.125.
    QTest::keyClicks(grid, "4");
    ASSERT_TRUE(grid->editorOpen());
    QTest::keyClicks(grid->editor(), "51.125");
    QTest::keyClick(grid->editor(), Qt::Key_Return);
    const std::uint8_t* image = w.controller.doc.image().bytes();
    // The new repeater is in the image at once, before OK or Cancel is pressed.
    EXPECT_EQ(repeaterGroupCount(image, 3), 1);
    EXPECT_TRUE(win->sheetTitle()->text().contains("Left CH -   19"));

    // Cancel asks; Keep in the question keeps the window and the repeater.
    w.screen.choose("Keep");
    win->findChild<QPushButton*>("cancel")->click();
    settle();
    ASSERT_EQ(w.window.findChild<RepeaterSetWindow*>(), win);
    EXPECT_EQ(repeaterGroupCount(image, 3), 1);
    // The geometry set here is where the reopened window must come back to further down.
    win->setGeometry(60, 50, 700, 420);
    w.screen.choose("Discard");
    // Escape on the grid asks as Cancel does. Discard closes the window and puts the group back,
    // so two questions have been asked and the image equals the copy made before.
    QTest::keyClick(grid, Qt::Key_Escape);
    settle();
    EXPECT_EQ(w.window.findChild<RepeaterSetWindow*>(), nullptr);
    EXPECT_EQ(w.screen.questions.size(), 2u);
    EXPECT_TRUE(w.controller.doc.image().equals(before));

    // Opened again where it was; OK keeps an edit without a question.
    w.controller.doc.commands().openRepeaterGroup(3);
    win = w.window.findChild<RepeaterSetWindow*>();
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->geometry(), QRect(60, 50, 700, 420));
    grid = win->grid();
    ASSERT_TRUE(grid->model().select(1, 1, false));
    QTest::keyClicks(grid, "4");
    QTest::keyClicks(grid->editor(), "62.5");
    QTest::keyClick(grid->editor(), Qt::Key_Return);
    // OK keeps the edit and asks nothing, so the question count stays at two.
    win->findChild<QPushButton*>("ok")->click();
    settle();
    EXPECT_EQ(w.window.findChild<RepeaterSetWindow*>(), nullptr);
    EXPECT_EQ(w.screen.questions.size(), 2u);
    EXPECT_EQ(repeaterGroupCount(w.controller.doc.image().bytes(), 3), 1);
}

// A printed repeater site shows that site's repeaters, as its window does.
TEST(RepeaterSetWindow, APlaceKeptFromABiggerScreenIsPulledIntoSight) {
    PopupWindow w(ModelKind::LmrLtr);
    // A remembered place far outside the offscreen screen, stored under the window's own name
    // before the window opens.
    WindowPosition far;
    far.name = RepeaterSet::kWindowName;
    far.rect = {5000, 4000, 700, 420};
    w.controller.settings.rememberWindow(far);
    w.controller.doc.commands().openRepeaterGroup(0);
    auto* win = w.window.findChild<RepeaterSetWindow*>();
    ASSERT_NE(win, nullptr);
    const QRect work = win->screen()->availableGeometry();
    // The window is moved until it overlaps the screen's available area, while the remembered size
    // is kept.
    EXPECT_TRUE(work.intersects(win->geometry())) << win->x() << "," << win->y();
    EXPECT_EQ(win->size(), QSize(700, 420));
    win->findChild<QPushButton*>("ok")->click();
    settle();
}

TEST(RepeaterSetWindow, APrintedSiteShowsItsRepeaters) {
    PopupWindow w(ModelKind::LmrLtr);
    cmcEeprom& image = w.controller.doc.image();
    for (const char* mhz : {"451.125", "452.250"}) {
        // Each repeater goes in the row just past the group's last one (first plus count), so the
        // second pass lands after the first.
        const int row = firstRepeater(image.bytes(), 6) + repeaterGroupCount(image.bytes(), 6);
        const CellRef cell = CellRef::temporary(cell::CT_Rpt, item::CL_Rpt_FreqR, row, 6);
        ItemAnswer answer;
        // The key event opens the cell's editor as typing does, and the commit hands over the full
        // text to store.
        w.controller.doc.cells().event(cell, ItemEvent::key('4'), answer);
        w.controller.doc.cells().event(cell, ItemEvent::commit(mhz), answer);
    }
    ASSERT_EQ(repeaterGroupCount(image.bytes(), 6), 2);

    test::TempDir dir;
    const std::string pdf = dir.file("site.pdf");
    {
        QPdfWriter writer(QString::fromStdString(pdf));
        writer.setResolution(300);
        SheetPrinter printer(w.controller.doc, writer);
        printer.beginDocument();
        // Group 6 is the site printed; a positive page count shows the sheet printed at all.
        EXPECT_GT(printer.printSheet(parseSheetDescriptor("GI_Sheet_RptSetWin,R 9"), 6), 0);
        printer.endDocument();
    }
    const test::RunResult r =
        test::runProgram("/usr/bin/pdftotext", {"-q", "-enc", "UTF-8", pdf, "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("451.125000"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("452.250000"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace qx::ui
