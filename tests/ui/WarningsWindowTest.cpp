// View > Warnings and the tooltips of marked cells and nodes: a finding is
// told where the user looks, in the words the command-line check prints.
#include "ui/WarningsWindow.h"

#include <gtest/gtest.h>

#include <QMenuBar>
#include <QTreeWidgetItemIterator>

#include "app/CheckReport.h"
#include "ui/WindowFixture.h"

namespace qx::ui {
namespace {

TEST(Warnings, AFindingIsListedExplainedOnItsCellAndNodeAndLeadsToItsCell) {
    WindowFixture w(ModelKind::PmrZ);
    ASSERT_TRUE(w.window.selectSheet("GI_Sheet_Msk_AdrRange"));
    ASSERT_TRUE(caughtUp(w));
    SheetPane& pane = *w.window.sheetPane();
    const int row = pane.rowOf("Killer address");
    ASSERT_GE(row, 0);
    EXPECT_TRUE(pane.whyMarkedAt(1, row).isEmpty()) << "a clean image explains nothing";
    const QString was = pane.textAt(1, row);
    // The killer address must lie below the group address.
    ASSERT_TRUE(pane.typeInto(1, row, "4000"));

    QAction* entry = w.window.menuBar()->findChild<QAction*>("showWarnings");
    ASSERT_NE(entry, nullptr) << "View > Warnings";
    entry->trigger();
    WarningsWindow* list = w.window.findChild<WarningsWindow*>("warningsWindow");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->list()->topLevelItemCount(), 1);
    const QTreeWidgetItem* line = list->list()->topLevelItem(0);
    EXPECT_EQ(line->text(0), "Error");
    EXPECT_EQ(line->text(1), "Address range");
    EXPECT_EQ(line->text(2), "Killer address");
    EXPECT_TRUE(line->text(3).contains("killer address")) << line->text(3).toStdString();

    // The cell and its node say the same.
    EXPECT_EQ(pane.whyMarkedAt(1, row), line->text(3));
    const std::vector<FindingLine> report = checkReport(w.controller.doc);
    bool nodeTold = false;
    w.controller.tree->forEach([&](const ModelTreeNode& n) {
        if (n.sheet.key == "GI_Sheet_Msk_AdrRange")
            nodeTold =
                QString::fromStdString(whyMarked(report, n)) == "Killer address: " + line->text(3);
    });
    EXPECT_TRUE(nodeTold);

    // From another sheet, a double click goes back to the cell.
    ASSERT_TRUE(w.window.selectSheet("GI_Sheet_Common"));
    ASSERT_TRUE(caughtUp(w));
    Q_EMIT list->list()->itemActivated(list->list()->topLevelItem(0), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return pane.descriptor().key == "GI_Sheet_Msk_AdrRange" &&
               pane.grid()->model().current() == CellPos{1, row};
    })) << pane.descriptor().key;

    // Mended, the window follows the next run of the checks.
    ASSERT_TRUE(pane.typeInto(1, row, was));
    list->refresh();
    EXPECT_EQ(list->list()->topLevelItemCount(), 0);
    EXPECT_TRUE(pane.whyMarkedAt(1, row).isEmpty());
}

}  // namespace
}  // namespace qx::ui
