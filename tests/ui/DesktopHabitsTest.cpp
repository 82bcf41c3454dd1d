// What a technician expects of a desktop program: dialogs that open where the
// files are, the ports that exist, recent files by name, and a model tree and
// name columns that show what they hold.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMenu>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "ui/Dialogs.h"
#include "ui/PlanDialogs.h"
#include "ui/PortMenu.h"
#include "ui/WindowFixture.h"

namespace qx::ui {
namespace {

using Window = WindowFixture;

// Cancels the next file dialog once it shows, after noting the folder it
// opened in and the file name it offered.
struct FileDialogSeen {
    bool shown = false;
    QString folder;
    QString file;
    // Clears all three fields first, so a dialog that never shows leaves shown false and folder
    // and file empty. The zero-delay timer fires once events are processed, which for a modal
    // dialog happens inside its own loop, while it is the active modal widget.
    void arm() {
        *this = {};
        QTimer::singleShot(0, [this] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            shown = true;
            folder = dialog->directory().absolutePath();
            // With no selected file, value(0) is an empty string and so is the name taken from it.
            file = QFileInfo(dialog->selectedFiles().value(0)).fileName();
            // Rejecting cancels the dialog, so the chooser returns an empty path, as the first
            // check below expects.
            dialog->reject();
        });
    }
};

TEST(DesktopFiles, DialogsOpenWhereTheLastFileWasAndOfferTheImagesName) {
    QTemporaryDir dir;
    Window w(ModelKind::Lmr);
    FileDialogSeen seen;
    seen.arm();
    // Nothing has been saved yet, so the offered name starts with "Untitled".
    EXPECT_EQ(w.window.dialogs()->chooseSavePath(), "");
    ASSERT_TRUE(seen.shown);
    EXPECT_TRUE(seen.file.startsWith("Untitled")) << seen.file.toStdString();

    // Saving to north.dat makes its folder the one both choosers open in next, and its name the
    // one Save As offers.
    ASSERT_TRUE(w.controller.doc.commands().saveTo(dir.filePath("north.dat").toStdString()));
    using Choose = std::string (Dialogs::*)();
    // Pointers to member functions run both choosers through the same checks.
    for (Choose choose : {&Dialogs::chooseSavePath, &Dialogs::chooseOpenPath}) {
        seen.arm();
        (w.window.dialogs()->*choose)();
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(seen.folder, dir.path());
    }
    seen.arm();
    w.window.dialogs()->chooseSavePath();
    EXPECT_EQ(seen.file, "north.dat") << "Save As offers the file's own name";

    // From a bank's sheet the export asks which banks first, then offers
    // the image's name as the plan's, in the same folder.
    ASSERT_TRUE(w.window.selectSheet("GI_Sheet_Mch_Lmr"));
    const QString bankNode = w.window.tree()->currentItem()->text(0);
    // The answer is queued before the export asks its question; "Every bank" lets it go on to the
    // file dialog.
    w.screen.choose("Every bank");
    seen.arm();
    exportChannelPlan(w.window);
    ASSERT_EQ(w.screen.questions.size(), 1u);
    EXPECT_EQ(w.screen.questions[0].buttons,
              (std::vector<std::string>{"This bank", "Every bank", "Cancel"}));
    EXPECT_NE(w.screen.questions[0].text.find(bankNode.toStdString()), std::string::npos)
        << w.screen.questions[0].text;
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.folder, dir.path());
    // The plan's name is the image's name with .csv in place of .dat.
    EXPECT_EQ(seen.file, "north.csv");

    w.screen.choose("Cancel");
    seen.arm();
    exportChannelPlan(w.window);
    // Lets the armed timer run; with no dialog showing, it finds no modal file dialog and shown
    // stays false.
    QApplication::processEvents();
    EXPECT_FALSE(seen.shown) << "a cancelled question asks for no file";
    // The question is still asked once more; only the file dialog is skipped.
    EXPECT_EQ(w.screen.questions.size(), 2u);
}

// One device with a stable by-id path, a maker and a product; one with only its device node.
std::vector<SerialDevice> twoCables() {
    return {{"/dev/ttyUSB0", "/dev/serial/by-id/usb-Cable_Works_Programming_Cable_A1-if00-port0",
             "Cable Works", "Programming Cable"},
            {"/dev/ttyACM0", "", "", ""}};
}

TEST(DesktopPorts, ThePortMenuListsTheDevicesThereAreAndKeepsTheChosenByItsStableName) {
    Window w(ModelKind::Lmr);
    // Replaces the device lister so the menu lists these two devices, not the host's.
    w.window.ports()->serialDevices = twoCables;
    QMenu& menu = *w.window.ports()->menu();
    // The menu is rebuilt on aboutToShow, which the test emits itself since no menu pops up
    // offscreen.
    Q_EMIT menu.aboutToShow();
    QStringList captions;
    for (QAction* a : menu.actions())
        if (!a->isSeparator()) captions << a->text();
    ASSERT_GE(captions.size(), 3);
    // A device with a by-id path is captioned by that path's last component, one without by its
    // node, and "Other port..." follows both.
    EXPECT_EQ(captions.mid(0, 3), (QStringList{"usb-Cable_Works_Programming_Cable_A1-if00-port0",
                                               "/dev/ttyACM0", "Other port..."}));
    EXPECT_FALSE(captions.contains("COM1")) << "no port that may not exist";
    const QList<QAction*> entries = menu.actions();
    EXPECT_TRUE(entries[0]->isChecked()) << "the default port is that cable's socket";
    EXPECT_NE(entries[0]->statusTip().indexOf("Cable Works"), -1);

    entries[1]->trigger();
    EXPECT_EQ(w.settings.port, "/dev/ttyACM0");
    Q_EMIT menu.aboutToShow();
    EXPECT_FALSE(menu.actions()[0]->isChecked());
    EXPECT_TRUE(menu.actions()[1]->isChecked());
    // Choosing the first entry again stores the full by-id path, not the node it points to.
    menu.actions()[0]->trigger();
    EXPECT_EQ(w.settings.port, "/dev/serial/by-id/usb-Cable_Works_Programming_Cable_A1-if00-port0")
        << "kept by the name that survives another socket";
    EXPECT_EQ(w.controller.doc.commands().port(), 0) << "no numbered port is chosen";

    // With no device, a disabled placeholder takes the first place and "Other port..." is still
    // offered.
    w.window.ports()->serialDevices = [] { return std::vector<SerialDevice>{}; };
    Q_EMIT menu.aboutToShow();
    EXPECT_EQ(menu.actions()[0]->text(), "No serial device found");
    EXPECT_FALSE(menu.actions()[0]->isEnabled());
    EXPECT_EQ(menu.actions()[1]->text(), "Other port...");
}

TEST(DesktopFiles, RecentFilesShowTheirNamesAndTellTheirFolders) {
    Window w(ModelKind::Lmr);
    w.settings.recent.addToFront("/srv/radios/county/engine 7.dat");
    // Added last, so it is first in the list and numbered &1.
    w.settings.recent.addToFront("/home/tech/R&D.dat");
    w.window.refreshStates();
    QStringList captions, tips;
    // Recent-file actions are picked out as the visible ones whose status tip ends in ".dat".
    for (QAction* a : w.window.findChildren<QAction*>())
        if (a->isVisible() && a->statusTip().endsWith(".dat")) {
            captions << a->text();
            tips << a->toolTip();
        }
    // An '&' in a file name is doubled in the caption so it shows as a character instead of
    // marking a shortcut; the tooltip keeps the full path unchanged.
    EXPECT_EQ(captions, (QStringList{"&1 R&&D.dat", "&2 engine 7.dat"}));
    EXPECT_EQ(tips, (QStringList{"/home/tech/R&D.dat", "/srv/radios/county/engine 7.dat"}));
}

TEST(DesktopTree, TheRootNamesTheModelInFullAtTheFirstWidth) {
    for (ModelKind kind : allModelKinds()) {
        SCOPED_TRACE(kindShortName(kind));
        Window w(kind, true);
        QTreeWidget& tree = *w.window.tree();
        ASSERT_TRUE(tree.topLevelItem(0));
        // Polled, because the tree's width may settle only after events run.
        EXPECT_TRUE(QTest::qWaitFor([&] { return rootCaptionShowsWhole(tree); }))
            << tree.topLevelItem(0)->text(0).toStdString();
        EXPECT_LE(tree.width(), w.window.width() / 2) << "the sheet keeps most of the window";
    }
}

// A channel's name may be twelve of the widest characters the sheet's font
// has; the Name column holds them on screen and on paper alike.
TEST(DesktopSheets, TheNameColumnHoldsTwelveOfTheWidestCharacters) {
    Window w(ModelKind::Lmr);
    ASSERT_TRUE(w.window.selectSheet("GI_Sheet_Mch_Lmr"));
    SheetPane& pane = *w.window.sheetPane();
    SheetGridView& grid = *pane.grid();
    // The Name column is found by its header text in row 0.
    int name = -1;
    for (int c = 0; c < grid.layout().colCount() && name < 0; ++c)
        if (pane.textAt(c, 0).trimmed() == "Name") name = c;
    ASSERT_GE(name, 0);
    const QFontMetrics metrics(grid.cellFont({name, 1}));
    // Twelve of each candidate character plus four margins must fit: with a 2 px margin and a 10
    // px 'W', the cell needs 120 + 8 = 128 px.
    for (QChar widest : {QChar('W'), QChar('M'), QChar('@'), QChar('%')})
        EXPECT_GE(grid.cellRect(name, 1).width(),
                  metrics.horizontalAdvance(QString(12, widest)) + 4 * grid.layout().margin())
            << QString(widest).toStdString();
}

}  // namespace
}  // namespace qx::ui
