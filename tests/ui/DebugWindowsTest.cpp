// The maker's debug windows: offered in maker mode only, the EEPROM view a
// sheet window whose typed bytes are ordinary edits.
#include "ui/DebugWindows.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>

#include "comm/BusMessages.h"
#include "ui/EditActions.h"
#include "ui/WindowFixture.h"

namespace qx::ui {
namespace {

// Searches one level deep only: each top-level menu's own actions, by exact text, returning the
// first match or nullptr; actions in nested submenus are not reached.
QAction* menuAction(MainWindow& window, const QString& text) {
    for (QAction* top : window.menuBar()->actions())
        if (top->menu())
            for (QAction* a : top->menu()->actions())
                if (a->text() == text) return a;
    return nullptr;
}

// Returns the menu bar's own "Debug" entry rather than an item inside it, because the test checks
// whether that whole menu is visible.
QAction* debugMenu(MainWindow& window) {
    for (QAction* top : window.menuBar()->actions())
        if (top->text() == QStringLiteral("Debug")) return top;
    return nullptr;
}

TEST(DebugWindows, TheEepromViewOpensInMakerModeOnlyAndTakesTypedBytesAsEdits) {
    WindowFixture w(ModelKind::Lmr);
    w.window.refreshStates();
    DebugWindows& debug = *w.window.debugWindows();
    QAction* menu = debugMenu(w.window);
    ASSERT_NE(menu, nullptr);
    QAction* eeprom = menuAction(w.window, QStringLiteral("EEPROM..."));
    ASSERT_NE(eeprom, nullptr);

    EXPECT_FALSE(menu->isVisible()) << "outside maker mode";
    // Outside maker mode both ways in are tried, the menu action and the bus message, and after
    // the queue has caught up neither may have opened the view.
    eeprom->trigger();
    w.controller.bus.send(busmsg::kEepromWindow);
    ASSERT_TRUE(caughtUp(w));
    EXPECT_EQ(debug.eepromWindow(), nullptr);

    // Entering maker mode must show the Debug menu once the fixture has caught up, and the same
    // action now opens the view.
    ASSERT_TRUE(w.controller.openMakerMode());
    ASSERT_TRUE(caughtUp(w));
    EXPECT_TRUE(menu->isVisible());
    eeprom->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return debug.eepromWindow() != nullptr; }))
        << "maker mode: the EEPROM view opens";
    QDialog* window = debug.eepromWindow();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle().toStdString(), w.controller.texts.text("GI_Sys_AppTitle"));
    SheetPane* pane = debug.eepromPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->descriptor().key, "GI_Sheet_EeDebugWin");
    // Row 1 of the EEPROM sheet starts at address 0000 in column 0; column 2 is the byte at
    // 0x0001, which reads 21 in the fixture's image, the value the undo below returns to.
    EXPECT_EQ(pane->textAt(0, 1), QStringLiteral("0000"));
    EXPECT_EQ(pane->textAt(2, 1), QStringLiteral("21"));

    // Lower-case hex is taken as a byte: "aa" writes 0xAA and the main title gains '*', while
    // "1AA", three digits, is refused.
    ASSERT_TRUE(pane->typeInto(2, 1, QStringLiteral("aa")));
    EXPECT_EQ(w.controller.doc.image().GetByte(0x0001), 0xAA);
    EXPECT_TRUE(w.window.windowTitle().contains('*')) << w.window.windowTitle().toStdString();
    EXPECT_FALSE(pane->typeInto(2, 1, QStringLiteral("1AA")));
    // Undo restores 0x21, so a typed byte goes through the same history as any other edit.
    w.window.editActions()->undo();
    EXPECT_EQ(w.controller.doc.image().GetByte(0x0001), 0x21);

    // The compare lists the byte changed since the reference was taken.
    w.controller.bus.send(busmsg::kTakeReference);
    ASSERT_TRUE(pane->typeInto(2, 1, QStringLiteral("22")));
    w.controller.bus.send(busmsg::kDebugCompare);
    ASSERT_TRUE(QTest::qWaitFor([&] { return debug.compareWindow() != nullptr; }))
        << "the compare opens";
    EXPECT_EQ(debug.compareWindow()->windowTitle(), QStringLiteral("Debug compare"));
    auto* text = debug.compareWindow()->findChild<QPlainTextEdit*>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->toPlainText(), QStringLiteral("0001 : 21 -> 22\n"));
}

}  // namespace
}  // namespace qx::ui
