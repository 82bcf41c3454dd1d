// The main window on the offscreen platform, with the core's scripted screen
// answering every question: no modal loop runs in a test.
#include "ui/MainWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItemIterator>
#include <QUrl>
#include <optional>
#include <set>

#include "app/ArchiveRecords.h"
#include "app/ChannelCsv.h"
#include "app/CloneCommands.h"
#include "app/FileCommands.h"
#include "app/Main.h"
#include "comm/IdentityBlock.h"
#include "common/Paths.h"
#include "formats/CtcssList.h"
#include "image/FileResult.h"
#include "image/MemoryMap.h"
#include "overlay/ItemIds.h"
#include "sheets/HeadlessSheet.h"
#include "support/FakeScreen.h"
#include "ui/EditActions.h"
#include "ui/MenuBuilder.h"
#include "ui/PlanDialogs.h"
#include "ui/PortMenu.h"
#include "ui/QtTimerHost.h"
#include "ui/SheetGridView.h"
#include "ui/SheetPane.h"
#include "ui/SideWindows.h"
#include "ui/WindowFixture.h"

namespace qx::ui {
namespace {

using Window = WindowFixture;

// Each variant gets a fresh fixture. The SCOPED_TRACE names the variant in any failure message.
TEST(MainWindow, BuildsForEveryVariantWithATreeAndASheetOpen) {
    for (ModelKind kind : allModelKinds()) {
        SCOPED_TRACE(kindShortName(kind));
        Window w(kind);
        EXPECT_EQ(w.controller.kind(), kind);
        EXPECT_GT(w.window.tree()->topLevelItemCount(), 0);
        EXPECT_TRUE(w.window.sheetPane()->isOpen()) << "the first sheet opens by itself";
        // The menu bar holds at least five top-level entries.
        EXPECT_GE(w.window.menuBar()->actions().size(), 5);
        // Building the window asks the user nothing: the fake screen recorded no box.
        EXPECT_TRUE(w.screen.boxes.empty());
    }
}

TEST(MainWindow, TypingIntoACellChangesTheImageAndTheCaption) {
    Window w(ModelKind::Lmr);
    ASSERT_TRUE(w.window.selectSheet("GI_Sheet_Common"));
    SheetPane& pane = *w.window.sheetPane();
    EXPECT_EQ(pane.descriptor().key, "GI_Sheet_Common");
    const int row = pane.rowOf("Time-out timer (s)");
    ASSERT_GE(row, 0);
    EXPECT_FALSE(w.window.windowTitle().contains('*'));

    // typeInto returns true when the cell took the text. The cell shows the value with three
    // decimals.
    EXPECT_TRUE(pane.typeInto(1, row, "120"));
    EXPECT_EQ(pane.textAt(1, row), "120.000");
    EXPECT_TRUE(w.controller.doc.isModified());
    // A new image has no file name, so the title reads "Untitled", and the star marks it as
    // modified.
    EXPECT_TRUE(w.window.windowTitle().startsWith("Untitled *"))
        << w.window.windowTitle().toStdString();

    // A text the cell refuses returns false and leaves the shown value as it was.
    EXPECT_FALSE(pane.typeInto(1, row, "soon")) << "a refused text changes nothing";
    EXPECT_EQ(pane.textAt(1, row), "120.000");
}

TEST(MainWindow, ClosingAModifiedImageAsksAndHonoursTheAnswer) {
    Window w(ModelKind::Pmr);
    ASSERT_TRUE(w.window.selectSheet("GI_Sheet_Common"));
    SheetPane& pane = *w.window.sheetPane();
    ASSERT_TRUE(pane.typeInto(1, pane.rowOf("Time-out timer (s)"), "60"));

    // The scripted Cancel answers the next box. sendEvent delivers the close event synchronously,
    // so isAccepted can be read right after it.
    w.screen.answer(MsgAnswer::Cancel);
    QCloseEvent stay;
    QCoreApplication::sendEvent(&w.window, &stay);
    EXPECT_FALSE(stay.isAccepted());
    ASSERT_EQ(w.screen.boxes.size(), 1u);
    // Closing a modified image asks a Yes/No/Cancel question, and Cancel leaves the event ignored
    // and the window open.
    EXPECT_EQ(w.screen.boxes[0].buttons, MsgButtons::YesNoCancel);
    EXPECT_NE(w.screen.boxes[0].text.find("Untitled"), std::string::npos)
        << "a new image is named as the title names it: " << w.screen.boxes[0].text;
    EXPECT_TRUE(w.window.windowTitle().startsWith("Untitled *"));

    // No discards the changes: the close is accepted and the splitter's first size is saved into
    // the settings.
    w.screen.answer(MsgAnswer::No);
    QCloseEvent leave;
    QCoreApplication::sendEvent(&w.window, &leave);
    EXPECT_TRUE(leave.isAccepted());
    EXPECT_EQ(w.settings.splitter, w.window.findChild<QSplitter*>()->sizes().value(0));
}

TEST(MainWindow, EachSheetReopensWhereItsCursorWas) {
    Window w(ModelKind::Lmr);
    ASSERT_TRUE(w.window.selectSheet("GI_Sheet_Common"));
    SheetPane& pane = *w.window.sheetPane();
    const int row = pane.rowOf("Warning beep");
    ASSERT_GT(row, 0);
    SheetGridView::Position at;
    at.cell = {1, row};
    // Only the cell of the position is set; the other fields keep their defaults.
    pane.grid()->setPosition(at);
    ASSERT_TRUE(w.window.selectSheet("GI_Sheet_SetMode"));
    // The other sheet has a cursor of its own, not on this row.
    EXPECT_NE(pane.grid()->position().cell.row, row);
    ASSERT_TRUE(w.window.selectSheet("GI_Sheet_Common"));
    // Back on Common, the cursor is where it was set before the switch.
    EXPECT_EQ(pane.grid()->position().cell, (CellPos{1, row}));
}

TEST(MainWindow, F1OpensTheHelpPageAtTheCellsTopic) {
    Window w(ModelKind::Lmr);
    QUrl opened;
    // The lambda stands in for the browser: it records the URL and reports success, so nothing is
    // started.
    w.window.sideWindows()->openUrl = [&](const QUrl& url) {
        opened = url;
        return true;
    };
    ASSERT_TRUE(w.window.selectSheet("GI_Sheet_Common"));
    SheetPane& pane = *w.window.sheetPane();
    SheetGridView::Position at;
    at.cell = {1, pane.rowOf("Time-out timer (s)")};
    pane.grid()->setPosition(at);
    // The F1 event is sent straight to the grid and handled synchronously, so `opened` can be
    // checked right after.
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(pane.grid(), &f1);
    EXPECT_TRUE(opened.isLocalFile()) << opened.toString().toStdString();
    EXPECT_TRUE(opened.path().endsWith("help/index.html"));
    // helpContext maps the topic id and the item to a context number. The URL fragment is "ctx-"
    // followed by that number, and the page must hold an anchor with that id.
    const int context = w.controller.help.helpContext("GI_AppItem_Topic_ID", "CL_Comm_Tot_Timer");
    ASSERT_GT(context, 0);
    EXPECT_EQ(opened.fragment(), QString("ctx-%1").arg(context));
    QFile page(opened.toLocalFile());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().contains(QString("id=\"ctx-%1\"").arg(context).toUtf8()))
        << "the anchor is on the page";
    EXPECT_TRUE(w.screen.boxes.empty());

    // No browser takes the page: the user is told where it is.
    w.window.sideWindows()->openUrl = [](const QUrl&) { return false; };
    QCoreApplication::sendEvent(pane.grid(), &f1);
    ASSERT_EQ(w.screen.boxes.size(), 1u);
    EXPECT_NE(w.screen.boxes[0].text.find("browser"), std::string::npos);
    EXPECT_NE(w.screen.boxes[0].text.find(opened.toLocalFile().toStdString()), std::string::npos)
        << w.screen.boxes[0].text;
}

TEST(MainWindow, AChannelTypedIntoTheNewRowGetsARowOfItsOwn) {
    Window w(ModelKind::Lmr);
    ASSERT_TRUE(w.window.selectSheet("GI_Sheet_Mch_Lmr"));
    SheetPane& pane = *w.window.sheetPane();
    const int rx = columnOf(pane, "Rx (MHz)");
    ASSERT_GE(rx, 0);
    const int rows = pane.grid()->layout().rowCount();
    const int newRow = pane.rowOf("New");
    // The "New" row is always the sheet's last row.
    ASSERT_EQ(newRow, rows - 1);
    // Typing a frequency into the New row adds a channel. The sheet is laid out again only later,
    // hence the wait for one more row.
    EXPECT_TRUE(pane.typeInto(rx, newRow, "146.52"));
    // The sheet is laid out again once the input has been carried out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.grid()->layout().rowCount() == rows + 1; }))
        << "the new channel never got a row";
    EXPECT_EQ(pane.textAt(rx, newRow), "146.520000");
    // The typed channel keeps the row, and New moves down by one.
    EXPECT_EQ(pane.rowOf("New"), newRow + 1);
}

// The Edit menu is what the sheet with the focus fills it with: the popup
// section of its current cell, followed as the cursor moves and run by that
// sheet; without a sheet with the focus it holds its placeholder.
TEST(MainWindow, TheEditMenuOffersTheCurrentCellsCommands) {
    // The window must be active and the grid must have focus, because the Edit menu follows the
    // widget with the focus.
    Window w(ModelKind::Lmr, true);
    w.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    ASSERT_TRUE(w.window.selectSheet("GI_Sheet_Mch_Lmr"));
    SheetPane& pane = *w.window.sheetPane();
    const int rx = columnOf(pane, "Rx (MHz)");
    ASSERT_GE(rx, 0);
    const int newRow = pane.rowOf("New");
    // A channel is added first, so that the cursor row is a channel row with record commands.
    ASSERT_TRUE(pane.typeInto(rx, newRow, "146.52"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.rowOf("New") == newRow + 1; }))
        << "the new channel never got a row";
    pane.grid()->setFocus();
    ASSERT_TRUE(pane.grid()->hasFocus());
    w.screen.calls.clear();
    ASSERT_TRUE(pane.grid()->model().select(rx, newRow, false));

    QMenu* edit = w.window.menus()->editMenu();
    ASSERT_NE(edit, nullptr);
    // Emitting aboutToShow makes the menu refill from the current focus and cell. The lambda then
    // returns the first visible action whose text starts with `caption`, or null.
    const auto entry = [&](const QString& caption) -> QAction* {
        Q_EMIT edit->aboutToShow();
        for (QAction* a : edit->actions())
            if (a->text().startsWith(caption) && a->isVisible()) return a;
        return nullptr;
    };
    QAction* insert = entry(QStringLiteral("Insert"));
    ASSERT_NE(insert, nullptr) << "the record commands of a channel row";
    // The text carries a tab followed by the key's name.
    EXPECT_EQ(insert->text(), "Insert\tIns") << "the key is named";
    int separators = 0;
    for (const QAction* a : edit->actions()) {
        EXPECT_NE(a->text(), "-") << "a separator shows as a line, not as an entry";
        separators += a->isSeparator();
    }
    // At least three separator actions keep the groups apart. A separator must never show as an
    // entry with "-" as its text.
    EXPECT_GE(separators, 3) << "undo, the record commands and help apart";
    ASSERT_TRUE(insert->isEnabled());
    const int rows = pane.grid()->layout().rowCount();
    // Insert puts a blank channel at the cursor row, so the typed channel moves to newRow + 1 once
    // the sheet is laid out again.
    insert->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.grid()->layout().rowCount() == rows + 1; }))
        << "the inserted channel never got a row";
    EXPECT_EQ(pane.textAt(rx, newRow), "") << "a blank channel stands before the one typed";
    EXPECT_EQ(pane.textAt(rx, newRow + 1), "146.520000");

    // Entries are the open sheet's: another sheet offers its own.
    ASSERT_TRUE(w.window.selectSheet("GI_Sheet_Common"));
    // Choosing another sheet keeps the focus in the grid, so the menu now shows Common's entries.
    ASSERT_TRUE(pane.grid()->hasFocus());
    EXPECT_EQ(entry(QStringLiteral("Insert")), nullptr);
    EXPECT_NE(entry(QStringLiteral("Edit...")), nullptr);

    // The focus elsewhere: the sheet's entries go and the placeholder shows.
    w.window.tree()->setFocus();
    EXPECT_EQ(entry(QStringLiteral("Edit...")), nullptr);
    QAction* none = entry(QStringLiteral("No item"));
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->isEnabled());
}

TEST(MainWindow, AChannelPlanComesIntoTheBankInViewAndGoesOutAgain) {
    QTemporaryDir dir;
    Window w(ModelKind::Lmr);
    ASSERT_TRUE(w.window.selectSheet("GI_Sheet_Mch_Lmr"));
    SheetPane& pane = *w.window.sheetPane();
    const int rows = pane.grid()->layout().rowCount();
    QFile plan(dir.filePath("plan.csv"));
    ASSERT_TRUE(plan.open(QIODevice::WriteOnly));
    // A two-channel CSV with CRLF line ends, so the bank should grow by two rows.
    plan.write("Location,Name,Frequency\r\n1,CALL,146.520000\r\n2,WX,162.550000\r\n");
    plan.close();
    // The path is given directly, so no file dialog opens.
    importChannelPlan(w.window, plan.fileName());
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane.grid()->layout().rowCount() == rows + 2; }))
        << "the sheet shows the new channels";
    EXPECT_TRUE(w.window.windowTitle().contains('*'));

    exportChannelPlan(w.window, dir.filePath("out.csv"));
    QFile out(dir.filePath("out.csv"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QByteArray written = out.readAll();
    EXPECT_TRUE(written.contains("162.550000")) << written.toStdString();
    // Only the import shows a box; the export asks nothing.
    EXPECT_EQ(w.screen.boxes.size(), 1U) << "one box tells what came in";
}

// A sheet named at start is the first one laid out, not a sheet opened and
// replaced; a name the tree does not hold falls back to the first sheet.
TEST(MainWindow, TheSheetNamedAtStartIsTheOnlyOneOpened) {
    // The default first sheet is read from a plain window, which is destroyed at the end of its
    // block before the cases run.
    std::string firstKey;
    {
        Window plain(ModelKind::Lmr);
        firstKey = plain.window.sheetPane()->descriptor().key;
    }
    // Guards the first case: naming the channel sheet must differ from the default, or the test
    // would prove nothing.
    ASSERT_NE(firstKey, "GI_Sheet_Mch_Lmr");
    const struct {
        std::string named, shown;
    } cases[] = {{"GI_Sheet_Mch_Lmr", "GI_Sheet_Mch_Lmr"}, {"GI_Sheet_NoSuchSheet", firstKey}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        // The window is built by hand instead of through the fixture, so that setStartSheet can
        // come before refreshTree. TimerHostScope installs the Qt timer host for this iteration.
        QtTimerHost timers;
        TimerHostScope scope{timers};
        test::FakeScreen screen;
        Settings settings;
        indMain controller{screen, settings};
        controller.start(QX_TEST_BIN_DIR "/sample.dat");
        MainWindow window{controller};
        // Exactly one currentItemChanged signal means one sheet was chosen; a default opened and
        // then replaced would count two.
        QSignalSpy opened(window.tree(), &QTreeWidget::currentItemChanged);
        window.setStartSheet(c.named);
        window.refreshTree();
        window.selectSheet(c.named);
        EXPECT_EQ(window.sheetPane()->descriptor().key, c.shown);
        EXPECT_EQ(opened.count(), 1);
    }
}

TEST(MainWindow, TheKeysTheCommandMenuNamesRunItsCommands) {
    Window w(ModelKind::Lmr);
    ASSERT_TRUE(w.controller.doc.commands().openPath(QX_TEST_BIN_DIR "/sample.dat"));
    ASSERT_TRUE(caughtUp(w)) << "the tree of the opened file";
    ASSERT_TRUE(w.window.selectSheet("GI_Sheet_Mch_Lmr"));
    SheetPane& pane = *w.window.sheetPane();
    int rx = -1;
    // The Rx column is found by its header text in row 0; if several match, the last one wins.
    for (int c = 0; c < pane.grid()->layout().colCount(); ++c)
        if (pane.textAt(c, 0) == "Rx (MHz)") rx = c;
    ASSERT_GE(rx, 0);
    const QString first = pane.textAt(rx, 1);
    const QString second = pane.textAt(rx, 2);
    ASSERT_NE(first, second);
    // A channel added or gone lays the sheet out again once the key has been
    // carried out: true once the sheet has `rowsAfter` rows.
    const int rows = pane.grid()->layout().rowCount();
    // Clicks the key, then waits until the sheet has `rowsAfter` rows. It returns false if that
    // count is not reached before qWaitFor's timeout.
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers mods, int rowsAfter) {
        QTest::keyClick(pane.grid(), key, mods);
        return QTest::qWaitFor([&] { return pane.grid()->layout().rowCount() == rowsAfter; });
    };

    ASSERT_TRUE(pane.grid()->model().select(rx, 2, false));
    // Ins on row 2 inserts a blank channel there, and the former row-2 channel moves down to row
    // 3.
    ASSERT_TRUE(press(Qt::Key_Insert, {}, rows + 1)) << "Ins: no row for the new channel";
    EXPECT_EQ(pane.textAt(rx, 2), "") << "Ins: a blank channel";
    EXPECT_EQ(pane.textAt(rx, 3), second);
    // Ctrl+Del removes the blank channel, so the count returns to `rows` and row 2 holds the
    // former value again.
    ASSERT_TRUE(press(Qt::Key_Delete, Qt::ControlModifier, rows)) << "Ctrl+Del: the row stays";
    EXPECT_EQ(pane.textAt(rx, 2), second) << "Ctrl+Del: the blank channel goes";

    ASSERT_TRUE(pane.grid()->model().select(rx, 1, false));
    // Ctrl+Down from row 1 copies its value into row 2 and adds no row, so the wait succeeds on
    // the unchanged count.
    ASSERT_TRUE(press(Qt::Key_Down, Qt::ControlModifier, rows));
    EXPECT_EQ(pane.textAt(rx, 2), first) << "Ctrl+Down carries the value down";
    EXPECT_TRUE(w.screen.boxes.empty());
}

TEST(MainWindow, ShowsAChannelSheetOpenedBeforeTheWindowAppears) {
    // Opening a channel sheet re-marks the tree; the tree view must not be
    // rebuilt under its own signal or while the window is being shown.
    Window w(ModelKind::Lmr);
    // The channel sheet is opened and selected before the window is first shown; caughtUp then
    // waits until the tree has settled.
    ASSERT_TRUE(w.controller.doc.commands().openPath(QX_TEST_BIN_DIR "/sample.dat"));
    ASSERT_TRUE(w.window.selectSheet("GI_Sheet_Mch_Lmr"));
    w.window.show();
    ASSERT_TRUE(caughtUp(w));
    EXPECT_EQ(w.window.sheetPane()->descriptor().key, "GI_Sheet_Mch_Lmr");
    EXPECT_GT(w.window.tree()->topLevelItemCount(), 0);
}

// The sheets a variant's tree opens, the first two banks standing for all.
void collectSheets(const std::vector<ModelTreeNode>& nodes, std::vector<SheetDescriptor>& out,
                   int& banks) {
    // `banks` is shared by reference across the recursion, and each bank sheet met increments it.
    // For example, the third bank sheet sees banks == 2, is left out, and raises it to 3. Sheets
    // that are not banks (bank() < 0) are always kept.
    for (const ModelTreeNode& n : nodes) {
        if (!n.sheet.key.empty() && (n.bank() < 0 || banks++ < 2)) out.push_back(n.sheet);
        collectSheets(n.children, out, banks);
    }
}

TEST(MainWindow, EveryValueOfTheFactoryDataAndTheSampleFitsItsCell) {
    // The sample's channels, planted in every variant's factory data.
    std::string plan;
    {
        Window sample(ModelKind::Lmr);
        ASSERT_TRUE(sample.controller.doc.commands().openPath(QX_TEST_BIN_DIR "/sample.dat"));
        // The sample's channels are exported as CSV text once, then imported into each other
        // variant's factory data.
        plan = exportChannelCsv(sample.controller.doc.image(), ModelKind::Lmr,
                                CtcssList::load(sample.controller.texts));
    }
    // The set holds each cut-off text once, with its variant and sheet.
    std::set<std::string> cutOff;  // where and what, once each
    for (ModelKind kind : allModelKinds()) {
        Window w(kind);
        if (kind == ModelKind::Lmr) {
            ASSERT_TRUE(w.controller.doc.commands().openPath(QX_TEST_BIN_DIR "/sample.dat"));
        } else {
            EXPECT_GT(w.controller.doc.importChannelPlan(plan).imported, 0);
        }
        ASSERT_TRUE(caughtUp(w)) << "the tree of the opened file";
        std::vector<SheetDescriptor> sheets;
        int banks = 0;
        collectSheets(w.controller.tree->roots(), sheets, banks);
        SheetPane& pane = *w.window.sheetPane();
        for (const SheetDescriptor& sheet : sheets) {
            pane.open(sheet);
            SheetGridView& grid = *pane.grid();
            const SheetLayout& layout = grid.layout();
            ItemAnswer answer;
            for (int r = 0; r < layout.rowCount(); ++r) {
                for (int c = 0; c < layout.colCount(); ++c) {
                    const Cell& cell = layout.cell(c, r);
                    // Cells with no item, and cells that continue a join, are skipped. A cell's
                    // room is its own width plus the widths of the join cells to its right.
                    if (cell.item >= kNoItem || cell.has(kFlagJoin)) continue;
                    int room = grid.cellRect(c, r).width();
                    for (int j = c + 1; j < layout.colCount() && layout.cell(j, r).has(kFlagJoin);
                         ++j)
                        room += grid.cellRect(j, r).width();
                    grid.model().query(c, r, answer);
                    const QFontMetrics metrics(grid.cellFont({c, r}));
                    // Each line of the shown text is measured in the cell's own font, with an
                    // allowance of four margins. For example, with a margin of 2 a line fits if
                    // its width plus 8 px is within the room.
                    for (const QString& line : QString::fromStdString(answer.text).split('\n'))
                        if (metrics.horizontalAdvance(line) + 4 * layout.margin() > room)
                            cutOff.insert(std::string(kindShortName(kind)) + " " + sheet.text +
                                          ": " + line.toStdString());
                }
            }
        }
    }
    // PrintToString lists every cut-off text in the failure message.
    EXPECT_TRUE(cutOff.empty()) << ::testing::PrintToString(cutOff);
}

TEST(MainWindow, TreeCaptionsWiderThanThePaneScrollWhole) {
    Window w(ModelKind::LmrLtr);
    w.window.resize(800, 600);
    w.window.show();
    QTreeWidget& tree = *w.window.tree();
    // Waits until the window, once shown, gives the root caption its full width.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rootCaptionShowsWhole(tree); }))
        << "the window shown makes room for the model's name";
    // Narrowed by the user below what the model's name needs.
    auto* splitter = w.window.findChild<QSplitter*>();
    // The tree is narrowed to 150 px, below what the model's name needs, so a horizontal scroll
    // range must appear.
    splitter->setSizes({150, 650});
    EXPECT_TRUE(QTest::qWaitFor([&] { return tree.horizontalScrollBar()->maximum() > 0; }))
        << "the caption scrolls";
    ASSERT_LT(tree.width(), 260) << "the pane keeps the width given";
    QTreeWidgetItem* root = tree.topLevelItem(0);
    ASSERT_TRUE(root);
    const QRect shown = tree.visualItemRect(root);
    const int textWidth = tree.fontMetrics().horizontalAdvance(root->text(0));
    // The item's rect covers the whole text plus the icon: the caption scrolls instead of being
    // cut short.
    EXPECT_GE(shown.width(), textWidth + tree.iconSize().width()) << root->text(0).toStdString();
}

TEST(MainWindow, AnotherFontSizeBuildsTheOpenSheetAgainByItsDirectives) {
    // The sheet's directives are asked again when its font changes, long
    // after it was opened.
    for (const char* key : {"GI_Sheet_KDisp", "GI_Sheet_Mch_Lmr"}) {
        SCOPED_TRACE(key);
        Window w(ModelKind::Lmr);
        ASSERT_TRUE(w.window.selectSheet(key));
        SheetPane& pane = *w.window.sheetPane();
        const int rows = pane.grid()->layout().rowCount();
        const int width = pane.grid()->fullSize().width();
        // A scale of 150 must be taken by the grid. The row count stays the same while the full
        // width grows, which shows the sheet was built again from its directives.
        w.controller.doc.commands().applyFontSize(150);
        EXPECT_EQ(pane.grid()->fontScale(), 150);
        EXPECT_EQ(pane.grid()->layout().rowCount(), rows);
        EXPECT_GT(pane.grid()->fullSize().width(), width);
    }
}

// Whether a tree item still points at a node of the core's tree.
bool pointsIntoTree(const QTreeWidgetItem* item, const std::vector<ModelTreeNode>& nodes) {
    // Only addresses are compared: the pointer held under UserRole is matched against every node,
    // depth first, and is never read through.
    const void* held = item->data(0, Qt::UserRole).value<void*>();
    for (const ModelTreeNode& n : nodes)
        if (&n == held || pointsIntoTree(item, n.children)) return true;
    return false;
}

TEST(MainWindow, ANodeChosenBeforeTheTreeViewFollowsTheCoreOpensItsSheet) {
    // Opening a file rebuilds the core's tree once its messages are through;
    // the view's items point at the new nodes a moment later. A node chosen
    // in between opens its sheet once they do, and never reads a node gone.
    Window w(ModelKind::Lmr);
    w.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
    // Finds the item captioned "Common"; if several match, the last one wins.
    QTreeWidgetItem* common = nullptr;
    for (QTreeWidgetItemIterator it(w.window.tree()); *it; ++it)
        if ((*it)->text(0) == "Common") common = *it;
    ASSERT_NE(common, nullptr);
    ASSERT_TRUE(w.controller.doc.commands().openPath(QX_TEST_BIN_DIR "/sample.dat"));
    // Events are processed until the core's tree has been rebuilt and the item no longer points
    // into it, or until 2 s have passed.
    QDeadlineTimer deadline(2000);
    while (pointsIntoTree(common, w.controller.tree->roots()) && !deadline.hasExpired())
        QCoreApplication::processEvents();
    ASSERT_FALSE(pointsIntoTree(common, w.controller.tree->roots()));
    // The item chosen is the outdated one; its sheet must open once the view has caught up.
    w.window.tree()->setCurrentItem(common);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return w.window.sheetPane()->descriptor().key == "GI_Sheet_Common";
    })) << "the node chosen never opened its sheet";
}

TEST(MainWindow, ModelMenuChangesTheVariantAndRebuildsTheTree) {
    Window w(ModelKind::Lmr);
    const int before = w.window.tree()->topLevelItem(0)->childCount();
    // The variant changes at once, while the tree view follows later, hence the wait on the first
    // root's child count.
    w.controller.doc.changeModel(ModelKind::PmrZ, false);
    EXPECT_EQ(w.controller.kind(), ModelKind::PmrZ);
    // The view follows the core's tree once the change is done.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return w.window.tree()->topLevelItem(0)->childCount() != before;
    })) << "another family shows other sheets";
}

TEST(MainWindow, ReadsTheVirtualRadioThroughTheCloneCommand) {
    QTemporaryDir data;
    // Points the data directory at a temporary directory for this test; it is unset at the end.
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    Window w(ModelKind::LmrLtr);
    ASSERT_TRUE(w.window.ports()->useVirtualRadio());
    QStringList status;
    for (const QLabel* l : w.window.statusBar()->findChildren<QLabel*>())
        status << l->text();
    // The status bar names the virtual radio's port by the variant's full name.
    EXPECT_TRUE(status.contains("Port: virtual radio (QX-R4410 LMR/LTR hand-held)"))
        << "the variant by the name the user knows: " << status.join('|').toStdString();
    std::optional<int> code;
    // cloneRead takes a callback that receives the result code. The loop runs events until the
    // code arrives or 60 s have passed.
    ASSERT_TRUE(w.controller.cloneCommands.cloneRead([&](int c) { code = c; }));
    QDeadlineTimer deadline(60000);
    while (!code && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    // Code 0 is a completed read, with no box shown.
    ASSERT_EQ(code, std::optional<int>(0)) << "boxes: " << w.screen.boxes.size();
    EXPECT_TRUE(w.screen.boxes.empty());
    EXPECT_EQ(w.controller.kind(), ModelKind::LmrLtr);
    // The read is kept as a backup, so lastBackup is not empty.
    EXPECT_FALSE(w.controller.lastBackup().empty()) << "the read is kept";
    EXPECT_GT(w.window.tree()->topLevelItemCount(), 0);
    qunsetenv("XDG_DATA_HOME");
}

TEST(MainWindow, MakerModeShowsItsPanelOnlyOnceOpened) {
    Window w(ModelKind::Lmr);
    EXPECT_EQ(w.window.makerPanel(), nullptr);
    // The scripted Cancel declines the question, so openMakerMode returns false and no panel is
    // made.
    w.screen.answer(MsgAnswer::Cancel);
    EXPECT_FALSE(w.controller.openMakerMode());
    ASSERT_TRUE(caughtUp(w));
    EXPECT_EQ(w.window.makerPanel(), nullptr) << "declined: no panel";
    // With no Cancel scripted, the second call returns true, and the panel appears after the event
    // loop has run.
    EXPECT_TRUE(w.controller.openMakerMode());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.window.makerPanel() != nullptr; }))
        << "accepted: the panel shows";
    EXPECT_EQ(w.window.makerPanel()->text(), QStringLiteral("MAKER MODE"));
}

TEST(MainWindow, CloneInformationShowsWhatTheRadioSaysOfItself) {
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    Window w(ModelKind::Lmr);
    ASSERT_TRUE(w.window.ports()->useVirtualRadio());
    // cloneInformation runs asynchronously, so the loop waits until its window exists or 30 s have
    // passed.
    w.controller.doc.commands().cloneInformation();
    QDeadlineTimer deadline(30000);
    while (!w.window.sideWindows()->cloneInformationWindow() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    QDialog* window = w.window.sideWindows()->cloneInformationWindow();
    ASSERT_NE(window, nullptr) << "boxes: " << w.screen.boxes.size();
    auto* pane = window->findChild<SheetPane*>();
    ASSERT_NE(pane, nullptr);
    const int row = pane->rowOf(QStringLiteral("Serial number"));
    ASSERT_GE(row, 0);
    // The values are the ones the virtual radio reports for itself.
    EXPECT_EQ(pane->textAt(1, row), QStringLiteral("12340100482"));
    EXPECT_EQ(pane->textAt(1, pane->rowOf(QStringLiteral("Comment 1"))),
              QStringLiteral("VIRTUAL RADIO"));
    auto* note = window->findChild<QLabel*>(QStringLiteral("cloneInformationChanges"));
    ASSERT_NE(note, nullptr);
    // The changes note stays hidden while no read of this radio is kept.
    EXPECT_FALSE(note->isVisibleTo(window)) << "no read of this radio is kept";
    auto* versions = window->findChild<QLabel*>(QStringLiteral("cloneInformationVersions"));
    ASSERT_NE(versions, nullptr);
    // Asked of the archive's thread: the line follows when it answers.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return versions->text() == QStringLiteral("Versions in the archive: 0"); }, 30000))
        << versions->text().toStdString();

    // A read of this radio kept, then one setting changed in the open image.
    const std::string kept = readBackupPath(
        ModelKind::Lmr, serialNumberStored(w.controller.cloneCommands.identityBlock()));
    // A read of this radio is kept under the serial from its identity block, so the next
    // information window has something to compare against.
    ASSERT_EQ(saveCloneFile(kept, w.controller.doc.image()), kFileOk);
    // Two versions of it in the archive, and one of a radio whose serial
    // holds this one's.
    auto archive = openStore(w.controller.archive.location());
    ASSERT_TRUE(archive) << archive.status.message;
    // Two versions carry this serial, and one carries a longer serial that starts with it. Only
    // the two must be counted below.
    for (const char* serial : {"12340100482", "12340100482", "123401004820"}) {
        Version v = versionOfMemory(VersionKind::Read, serial, w.controller.doc.image());
        stampHere(v);
        ASSERT_TRUE(archive.value->record(v));
    }
    // One setting is changed in the open image, so the note should count exactly one difference.
    ASSERT_TRUE(typeIntoCell(w.controller.doc.cells(),
                             CellRef::temporary(kTitleCellType, item::CL_Comm_Tot_Timer, 0), "120")
                    .taken);
    w.controller.doc.commands().cloneInformation();
    // The deadline is reset to 30 s for the second wait, which ends once the note becomes visible.
    deadline.setRemainingTime(30000);
    while (!note->isVisibleTo(window) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    // Told as the write would tell it: against the archive's newest version,
    // the kept read only where no archive answers.
    EXPECT_EQ(note->text().toStdString().rfind("1 setting changes against what was read at ", 0),
              0u)
        << note->text().toStdString();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return versions->text() == QStringLiteral("Versions in the archive: 2"); }, 30000))
        << versions->text().toStdString();
    qunsetenv("XDG_DATA_HOME");
}

TEST(MainWindow, CtrlZUndoesAnEditAndCtrlYRedoesIt) {
    Window w(ModelKind::Lmr);
    w.window.show();
    w.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    ASSERT_TRUE(w.window.selectSheet("GI_Sheet_Common"));
    SheetPane& pane = *w.window.sheetPane();
    const int row = pane.rowOf("Time-out timer (s)");
    ASSERT_GE(row, 0);
    const QString before = pane.textAt(1, row);
    EXPECT_FALSE(w.window.editActions()->undoAction()->isEnabled());
    ASSERT_TRUE(pane.typeInto(1, row, "120"));
    EXPECT_TRUE(w.window.editActions()->undoAction()->isEnabled());

    QTest::keyClick(pane.grid(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.window.sheetPane()->textAt(1, row), before);
    // Undo brings back the new image's bytes, so the title loses its star.
    EXPECT_FALSE(w.window.windowTitle().contains('*')) << "back at the bytes of the new image";
    EXPECT_FALSE(w.window.editActions()->undoAction()->isEnabled());
    EXPECT_TRUE(w.window.editActions()->redoAction()->isEnabled());

    QTest::keyClick(w.window.sheetPane()->grid(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(w.window.sheetPane()->textAt(1, row), "120.000");
    EXPECT_TRUE(w.window.windowTitle().contains('*'));
}

TEST(MainWindow, CtrlCAndCtrlVCarryCellTextsThroughTheClipboard) {
    Window w(ModelKind::Lmr);
    w.window.show();
    w.window.activateWindow();
    ASSERT_TRUE(w.window.selectSheet("GI_Sheet_Common"));
    SheetPane& pane = *w.window.sheetPane();
    const int row = pane.rowOf("Time-out timer (s)");
    ASSERT_GE(row, 0);
    ASSERT_TRUE(pane.grid()->model().select(1, row, false));
    QTest::keyClick(pane.grid(), Qt::Key_C, Qt::ControlModifier);
    // Ctrl+C puts the current cell's shown text on the clipboard.
    EXPECT_EQ(QApplication::clipboard()->text(), pane.textAt(1, row));

    // The trailing CRLF is dropped on paste, and the cell shows 95 with three decimals.
    QApplication::clipboard()->setText("95\r\n");
    QTest::keyClick(pane.grid(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane.textAt(1, row) == "95.000"; }))
        << pane.textAt(1, row).toStdString();
    EXPECT_TRUE(w.screen.boxes.empty());
}

// A refusal is told in the status line in dark red, and the next key gives
// the line back its own colours.
TEST(MainWindow, ARefusedValueIsToldInTheStatusLineInItsOwnColour) {
    Window w(ModelKind::Lmr, true);
    ASSERT_TRUE(w.window.selectSheet("GI_Sheet_Common"));
    SheetPane& pane = *w.window.sheetPane();
    SheetGridView& grid = *pane.grid();
    const int row = pane.rowOf("Time-out timer (s)");
    ASSERT_GE(row, 0);
    // The position is set with braces: the cell, then two -1 fields.
    grid.setPosition({CellPos{1, row}, -1, -1});
    QLabel* status = nullptr;
    for (QLabel* l : w.window.statusBar()->findChildren<QLabel*>())
        if (!status) status = l;
    ASSERT_NE(status, nullptr);
    // The status bar's own text colour, kept to check it is restored later.
    const QColor plain = w.window.statusBar()->palette().color(QPalette::WindowText);

    // Return opens the editor on the current cell. selectAll makes the typed "soon" replace the
    // old value.
    QTest::keyClick(&grid, Qt::Key_Return);
    ASSERT_TRUE(grid.editorOpen());
    grid.editor()->selectAll();
    QTest::keyClicks(grid.editor(), "soon");
    QTest::keyClick(grid.editor(), Qt::Key_Return);
    EXPECT_TRUE(status->text().contains("it takes seconds")) << status->text().toStdString();
    // A refusal is shown in dark red (0x80, 0, 0), and the fake screen records the notice colours.
    EXPECT_EQ(status->palette().color(QPalette::WindowText), QColor(0x80, 0, 0));
    EXPECT_EQ(w.screen.statusColours, StatusColours::notice());

    // Escape closes the editor. The next key in the grid clears the line and gives it back its
    // plain colour.
    QTest::keyClick(grid.editor(), Qt::Key_Escape);
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_TRUE(status->text().isEmpty());
    EXPECT_EQ(status->palette().color(QPalette::WindowText), plain);
}

}  // namespace
}  // namespace qx::ui
