// File > Compare with...: another image's differences listed by sheet, row
// and column, sorted and filtered, each leading to its cell.
#include "ui/CompareWindow.h"

#include <gtest/gtest.h>

#include <QMenuBar>

#include "app/FileCommands.h"
#include "support/TempDir.h"
#include "ui/SideWindows.h"
#include "ui/WindowFixture.h"

namespace qx::ui {
namespace {

int shownLines(QTreeWidget* list) {
    int n = 0;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        n += list->topLevelItem(i)->isHidden() ? 0 : 1;
    return n;
}

TEST(CompareWindow, ListsTheOtherImagesSettingsFiltersThemAndLeadsToTheCell) {
    WindowFixture w(ModelKind::Lmr);
    Document& doc = w.controller.doc;
    ASSERT_TRUE(w.window.selectSheet("GI_Sheet_Common"));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return w.window.sheetPane() && w.window.sheetPane()->descriptor().key == "GI_Sheet_Common";
    }));
    SheetPane& pane = *w.window.sheetPane();
    const int row = pane.rowOf("Time-out timer (s)");
    ASSERT_GE(row, 0);
    const QString was = pane.textAt(1, row);
    // The other image: this one with another time-out timer.
    ASSERT_TRUE(pane.typeInto(1, row, "120"));
    test::TempDir dir;
    const std::string other = dir.file("other.dat");
    cmcEeprom copy;
    copy.copyFrom(doc.image());
    ASSERT_EQ(saveMainImage(other, copy, doc.initialImage(), doc.kind()), 0);
    ASSERT_TRUE(pane.typeInto(1, row, was));

    ASSERT_NE(w.window.menuBar()->findChild<QAction*>("compareWith"), nullptr)
        << "File > Compare with...";
    CompareWindow* window = w.window.sideWindows()->compareWith(other);
    ASSERT_NE(window, nullptr);
    QTreeWidget* list = window->list();
    ASSERT_EQ(list->topLevelItemCount(), 1) << window->summary()->text().toStdString();
    const QTreeWidgetItem* line = list->topLevelItem(0);
    EXPECT_EQ(line->text(0), "Common");
    EXPECT_EQ(line->text(1), "Time-out timer (s)");
    EXPECT_EQ(line->text(3), was);
    EXPECT_EQ(line->text(4), "120.000");
    EXPECT_TRUE(list->isSortingEnabled());

    window->filter()->setText("nothing like it");
    EXPECT_EQ(shownLines(list), 0);
    window->filter()->setText("time-out");
    EXPECT_EQ(shownLines(list), 1);

    // From another sheet, a double click goes back to the cell.
    ASSERT_TRUE(w.window.selectSheet("GI_Sheet_Mch_Lmr"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.descriptor().key == "GI_Sheet_Mch_Lmr"; }));
    Q_EMIT list->itemActivated(list->topLevelItem(0), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return pane.descriptor().key == "GI_Sheet_Common" &&
               pane.grid()->model().current() == CellPos{1, row};
    })) << pane.descriptor().key;

    // Typed here too, the difference is gone from the list.
    ASSERT_TRUE(pane.typeInto(1, row, "120"));
    window->refresh();
    EXPECT_EQ(list->topLevelItemCount(), 0);

    // A file that cannot be opened opens no window and says why.
    EXPECT_EQ(w.window.sideWindows()->compareWith(dir.file("missing.dat")), nullptr);
    EXPECT_FALSE(w.screen.boxes.empty());
}

}  // namespace
}  // namespace qx::ui
