/*
 * Answers the core's requests for dialogs over the Qt main window: open and save pickers filtered
 * by an overlay text, the port picker, and the About box. Each method reaches the application
 * through the main window at call time, so it reads the current settings and texts. The About box
 * also watches keystrokes for the word that turns maker mode on.
 */
#include "ui/Dialogs.h"

#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QStringList>

#include "app/KeyWatcher.h"
#include "app/Main.h"
#include "common/Paths.h"
#include "ui/Icons.h"
#include "ui/MainWindow.h"
#include "ui/PortDialog.h"
#include "ui/PortMenu.h"
#include "ui/QtText.h"

namespace qx::ui {
namespace {

// "Clone data files (*.dat)|*.dat|All files (*.*)|*.*" as Qt writes filters.
QString fileFilter(const std::string& overlay) {
    // The overlay gives pairs of description and pattern, and only the descriptions are kept,
    // since Qt reads the pattern from the parentheses. "A (*.a)|*.a|B (*)|*" splits into four
    // parts and gives "A (*.a);;B (*)". The i + 1 bound drops an odd trailing part.
    const QStringList parts = qs(overlay).split('|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i];
    return filters.join(";;");
}

}  // namespace

Dialogs::Dialogs(MainWindow& main) : QObject(&main), main_(main) {}

std::string Dialogs::chooseOpenPath() {
    indMain& app = main_.app();
    // Index 1 of this overlay text is the filter; index 0, read in chooseSavePath, is the default
    // suffix.
    const std::string filter = app.texts.text("GI_Sys_Dialog_FOpen", 1);
    return QFileDialog::getOpenFileName(&main_, QString(), qs(app.settings.currentDirectory),
                                        fileFilter(filter))
        .toStdString();
}

std::string Dialogs::chooseSavePath() {
    indMain& app = main_.app();
    const std::string filter = app.texts.text("GI_Sys_Dialog_FOpen", 1);
    QFileDialog dialog(&main_, QString(), qs(app.settings.currentDirectory), fileFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(qs(app.texts.text("GI_Sys_Dialog_FOpen", 0)));
    dialog.selectFile(qs(app.doc.title()));
    // A cancelled dialog, or an accepted one with no selected file, yields an empty path, meaning
    // nothing was chosen.
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().front().toStdString()
               : std::string();
}

void Dialogs::choosePort() {
    indMain& app = main_.app();
    PortMenu& ports = *main_.ports();
    // The virtual radio's label names the model the port menu offers now.
    const QString label = tr("Virtual radio — no hardware (%1)").arg(ports.modelName());
    PortDialog dialog(qs(app.settings.port), label, &main_);
    if (dialog.exec() != QDialog::Accepted) return;
    // The virtual radio takes precedence over a path. An accepted dialog with an empty path leaves
    // the port unchanged.
    if (dialog.virtualChosen()) {
        ports.useVirtualRadio();
        return;
    }
    const QString path = dialog.chosenPath();
    if (path.isEmpty()) return;
    ports.usePort(path.toStdString());
}

void Dialogs::showAbout() {
    indMain& app = main_.app();
    QMessageBox box(
        QMessageBox::Information, qs(app.texts.text("GI_App_About_Caption")),
        qs(app.texts.text("GI_Sys_AppTitleRev")) + "\n" + tr("Version %1").arg(programVersion()),
        QMessageBox::Ok, &main_);
    box.setIconPixmap(appIcon().pixmap(64, 64));
    // The maker's word typed while the box is shown opens maker mode.
    struct Watch : QObject {
        KeyWatcher watcher;
        bool heard = false;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::KeyPress) {
                const QString text = static_cast<QKeyEvent*>(e)->text();
                for (QChar c : text)
                    if (c.unicode() < 128 && watcher.typed(static_cast<char>(c.unicode()))) {
                        heard = true;
                        if (auto* w = qobject_cast<QWidget*>(o)) w->window()->close();
                    }
            }
            // Returning false lets every key reach the box as usual.
            return false;
        }
    } watch;
    box.installEventFilter(&watch);
    // The filter is installed on each child as well, since key presses go to the focused child
    // widget, not to the box.
    for (QWidget* child : box.findChildren<QWidget*>())
        child->installEventFilter(&watch);
    box.exec();
    // Maker mode opens only after exec has returned and the box is gone.
    if (watch.heard) app.openMakerMode();
}

}  // namespace qx::ui
