/*
 * Runs File > Import and Export channel plan against the document, with the bank taken from the
 * sheet pane: the open sheet's bank, or -1 when no sheet is open. Import reloads the pane and
 * refreshes the window's states only when the document reports that the file was taken in. Export
 * suggests a file named after the document's title and reports the written path on the status
 * line.
 */
#include "ui/PlanDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QTreeWidget>

#include "app/Main.h"
#include "ui/MainWindow.h"
#include "ui/QtText.h"
#include "ui/SheetPane.h"

namespace qx::ui {
namespace {

QString planFilter() {
    return MainWindow::tr("Channel plans (*.csv);;All files (*)");
}

}  // namespace

void importChannelPlan(MainWindow& main, const QString& chosen) {
    indMain& app = main.app();
    SheetPane& pane = *main.sheetPane();
    // A path passed in skips the dialog. The dialog starts in the settings' current directory. An
    // empty result, as from Cancel, ends the import with nothing changed.
    const QString path = !chosen.isEmpty() ? chosen
                                           : QFileDialog::getOpenFileName(
                                                 &main, MainWindow::tr("Import channel plan"),
                                                 qs(app.settings.currentDirectory), planFilter());
    if (path.isEmpty()) return;
    const int bank = pane.isOpen() ? pane.bank() : -1;
    if (app.doc.importChannelPlanFile(path.toStdString(), {.bank = bank})) {
        pane.reload();
        main.refreshStates();
    }
}

void exportChannelPlan(MainWindow& main, const QString& chosen) {
    indMain& app = main.app();
    SheetPane& pane = *main.sheetPane();
    int bank = pane.isOpen() ? pane.bank() : -1;
    QString path = chosen;
    if (path.isEmpty()) {
        const QTreeWidgetItem* node = main.tree()->currentItem();
        // Only when a path must be asked for is the document consulted, with the tree's current
        // node text, for the banks to export. kNoExport stops the export before any file dialog
        // opens. A given path keeps the pane's bank as it is.
        bank = app.doc.planExportBanks(bank, node ? node->text(0).toStdString() : std::string());
        if (bank == Document::kNoExport) return;
        QFileDialog dialog(&main, MainWindow::tr("Export channel plan"),
                           qs(app.settings.currentDirectory), planFilter());
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("csv"));
        // Named after the image, as Save As names it.
        dialog.selectFile(QFileInfo(qs(app.doc.title())).completeBaseName() + ".csv");
        // A cancelled dialog, or one with no file selected, leaves without writing anything.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
        path = dialog.selectedFiles().front();
    }
    if (app.doc.exportChannelPlanFile(path.toStdString(), bank))
        app.shell.showStatus(MainWindow::tr("Channel plan written to %1").arg(path).toStdString());
}

}  // namespace qx::ui
