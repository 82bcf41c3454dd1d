/*
 * Opens the windows beside the main window and keeps at most one of each kind it tracks. Each
 * tracked window sits in a QPointer field, so a second request finds the open one, refreshes it
 * and raises it; once a window is deleted the pointer reads null and the next request builds a new
 * one. Findings picked in the warnings or comparison window go through goToFinding to the tree
 * mirror, which opens the sheet and moves to the cell. Archive lookups run asynchronously, and
 * their ArchiveCall handles are held in fields of this object. Help reaches the browser only
 * through the replaceable openUrl member.
 */
#include "ui/SideWindows.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

#include "app/ArchiveVersions.h"
#include "app/CheckReport.h"
#include "app/FileMessages.h"
#include "app/ImageCompare.h"
#include "app/Main.h"
#include "common/Paths.h"
#include "ui/ArchiveWindow.h"
#include "ui/BenchWindow.h"
#include "ui/CharacterEditorWindow.h"
#include "ui/CompareWindow.h"
#include "ui/Dialogs.h"
#include "ui/FleetWindow.h"
#include "ui/MainWindow.h"
#include "ui/MessagesWindow.h"
#include "ui/PortMenu.h"
#include "ui/PrintDialogs.h"
#include "ui/QtText.h"
#include "ui/RepeaterSetWindow.h"
#include "ui/SheetGridView.h"
#include "ui/SheetPane.h"
#include "ui/TreeMirror.h"
#include "ui/WarningsWindow.h"

namespace qx::ui {

// WA_DeleteOnClose deletes the dialog when it closes, so a QPointer to it reads null afterwards.
// The zero margins let the one child widget fill the dialog edge to edge.
QDialog* plainWindow(QWidget* owner, const QString& caption) {
    auto* window = new QDialog(owner);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(caption);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    return window;
}

// show() alone can leave a window that is already open behind others, so it is also raised and
// activated to take the keyboard.
void bringUp(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}

// Parented to the main window, so this object is destroyed with it; openUrl starts as
// QDesktopServices::openUrl and can be reassigned.
SideWindows::SideWindows(MainWindow& main)
    : QObject(&main), openUrl(&QDesktopServices::openUrl), main_(main) {}

void SideWindows::showSheet(std::string_view layoutKey) {
    main_.selectSheet(layoutKey);
}

void SideWindows::closeMainWindow() {
    main_.close();
}

// findChild searches the main window's children, and a hidden set window does not count here, so a
// new window is built beside it.
void SideWindows::showRepeaterGroup(int group) {
    // One group at a time: two windows would both claim to be the current group.
    if (auto* open = main_.findChild<RepeaterSetWindow*>(); open && open->isVisible())
        return open->activateWindow();
    auto* w = new RepeaterSetWindow(main_.app(), group, &main_);
    connect(w, &RepeaterSetWindow::edited, this, [this] {
        main_.sheetPane()->refresh();
        main_.refreshStates();
    });
    w->show();
}

// patternSheet_ stays 0 unless the grid has a valid current cell; in that case the editor is
// placed under that cell. For example, a cell at viewport (40,20) of size 60x18 becomes a
// rectangle of the same size at that point's global position.
void SideWindows::showCharacterEditor(const CharacterPatternRequest& request) {
    // One pattern at a time: a second Enter finds the open editor.
    if (patternEditor_ && patternEditor_->isVisible()) return patternEditor_->activateWindow();
    indMain& app = main_.app();
    auto* w = new CharacterEditorWindow(app.doc, request, app.settings.fontPercent, &main_);
    // The pattern cells redraw from the bus; the menus follow the change.
    connect(w, &CharacterEditorWindow::stored, this, [this] { main_.refreshStates(); });
    patternSheet_ = 0;
    if (SheetGridView* grid = main_.sheetPane()->grid(); grid && grid->model().current().valid()) {
        patternSheet_ = grid->model().id();
        const CellPos at = grid->model().current();
        const QRect cell = grid->cellRect(at.col, at.row);
        w->placeUnder(QRect(grid->viewport()->mapToGlobal(cell.topLeft()), cell.size()));
    }
    patternEditor_ = w;
    w->show();
}

// reject() closes the editor without handing its pattern back.
void SideWindows::sheetClosed(int sheet) {
    // A pattern handed back to a sheet that is gone would land in whatever
    // record has its number in the image now.
    if (patternEditor_ && sheet == patternSheet_) {
        patternSheet_ = 0;
        patternEditor_->reject();
    }
}

// The goTo connection is made only when the window is built, so asking again does not add
// duplicate connections.
WarningsWindow* SideWindows::showWarnings() {
    if (!warnings_) {
        warnings_ = new WarningsWindow(main_.app().doc, &main_);
        connect(warnings_, &WarningsWindow::goTo, this, &SideWindows::goToFinding);
    } else {
        warnings_->refresh();
    }
    bringUp(warnings_);
    return warnings_;
}

MessagesWindow* SideWindows::showMessages() {
    if (!messages_) messages_ = new MessagesWindow(main_.app().shell.messages, &main_);
    bringUp(messages_);
    return messages_;
}

// The path is taken by value so the chooser's answer can replace it. An empty choice or a file
// that cannot be opened returns nullptr before any window is made.
CompareWindow* SideWindows::compareWith(std::string path) {
    if (path.empty()) path = main_.dialogs()->chooseOpenPath();
    if (path.empty()) return nullptr;
    Document& doc = main_.app().doc;
    std::unique_ptr<Document> other = doc.openBeside(path);
    if (!other) return nullptr;
    showComparison(new CompareWindow(doc, std::move(other), fileNameOf(path), &main_));
    // Only windows opened here get this goTo connection; comparisons of archived versions do not.
    // For an Added difference, col and row are -1, and goToCell then opens the sheet without
    // moving the cursor.
    connect(compare_, &CompareWindow::goTo, this, [this](const SettingDifference& d) {
        FindingLine line;
        line.sheet = d.sheet;
        // A record only the other image holds has no cell here: its sheet.
        const bool here = d.kind != SettingDifference::Kind::Added;
        line.col = here ? d.col : -1;
        line.row = here ? d.row : -1;
        goToFinding(line);
    });
    return compare_;
}

// The previous comparison is closed first. Because of WA_DeleteOnClose it is then deleted, so at
// most one comparison window is tracked.
CompareWindow* SideWindows::showComparison(CompareWindow* window) {
    if (compare_) compare_->close();
    compare_ = window;
    compare_->setAttribute(Qt::WA_DeleteOnClose);
    connect(compare_, &CompareWindow::print, this,
            [this](const ComparisonReport& report) { main_.printing()->printReport(report); });
    bringUp(compare_);
    return compare_;
}

// The shared_ptrs let both callbacks and bothCame see the same two results, whichever answer
// arrives first.
void SideWindows::compareVersions(const std::string& radio, int first, int second) {
    indMain& app = main_.app();
    // Both versions are asked at once; the window opens when both came.
    auto older = std::make_shared<VersionBeside>();
    auto newer = std::make_shared<VersionBeside>();
    // Each result counts as arrived once it has a document or a reason. For example, if older
    // comes with a document and newer has not come, newer's doc is null and its reason empty, so
    // the function returns. When newer later comes without a document, its reason is shown. If
    // older fails, only older's reason is shown.
    const auto bothCame = [this, older, newer] {
        if (!older->doc && older->why.empty()) return;
        if (!newer->doc && newer->why.empty()) return;
        indMain& app = main_.app();
        if (!older->doc || !newer->doc) {
            app.shell.messageBox(app.texts.text("GI_Sys_AppTitle"),
                                 "The versions could not be taken from the archive.\n" +
                                     (older->doc ? newer->why : older->why),
                                 MsgIcon::Error, MsgButtons::Ok);
            return;
        }
        showComparison(new CompareWindow(std::move(older->doc), older->name, std::move(newer->doc),
                                         newer->name, &main_));
    };
    // A later comparison assigns new calls over both entries in compareCalls_.
    compareCalls_[0] = archivedVersionBeside(app.doc, app.archive, radio, first,
                                             [older, bothCame](VersionBeside got) {
                                                 *older = std::move(got);
                                                 bothCame();
                                             });
    compareCalls_[1] = archivedVersionBeside(app.doc, app.archive, radio, second,
                                             [newer, bothCame](VersionBeside got) {
                                                 *newer = std::move(got);
                                                 bothCame();
                                             });
}

ArchiveWindow* SideWindows::showArchive() {
    if (!archive_) {
        archive_ = new ArchiveWindow(main_.app(), &main_);
        archive_->setAttribute(Qt::WA_DeleteOnClose);
        // Version pairs picked in the archive window go straight to compareVersions.
        connect(archive_, &ArchiveWindow::compare, this,
                [this](const std::string& radio, int first, int second) {
                    compareVersions(radio, first, second);
                });
    } else {
        archive_->refresh();
    }
    bringUp(archive_);
    return archive_;
}

BenchWindow* SideWindows::showBench() {
    if (!bench_) {
        bench_ = new BenchWindow(main_.app(), &main_);
        bench_->setAttribute(Qt::WA_DeleteOnClose);
    } else {
        bench_->refreshJobs();
    }
    bringUp(bench_);
    return bench_;
}

FleetWindow* SideWindows::showFleetWrite() {
    if (!fleet_) {
        fleet_ = new FleetWindow(main_.app().doc, &main_);
        fleet_->archive = &main_.app().archive;
        fleet_->setAttribute(Qt::WA_DeleteOnClose);
        // The serial devices are copied from the port menu only when the window is built; later
        // requests run recheck() instead.
        fleet_->serialDevices = main_.ports()->serialDevices;
        fleet_->refreshPorts();
    } else {
        // The open image may have changed since.
        fleet_->recheck();
    }
    bringUp(fleet_);
    return fleet_;
}

void SideWindows::goToFinding(const FindingLine& line) {
    main_.treeMirror()->goToCell(line.sheet, line.col, line.row, true);
}

// Hidden windows are skipped here. showWarnings refreshes the warnings window when it is shown
// again.
void SideWindows::followChecks() {
    if (warnings_ && warnings_->isVisible()) warnings_->refresh();
    if (compare_ && compare_->isVisible()) compare_->refresh();
}

// Only windows that are running are asked to close. If the fleet window refuses, false is returned
// and the bench window is never asked.
bool SideWindows::stopFleetWrite() {
    if (fleet_ && fleet_->running() && !fleet_->close()) return false;
    return !(bench_ && bench_->running() && !bench_->close());
}

void SideWindows::showHelp(int context) {
    indMain& app = main_.app();
    const QString page = qs(dataFilePath("help/index.html"));
    const auto tell = [&app](const QString& text) {
        app.shell.messageBox(app.texts.text("GI_Sys_AppTitle"), text.toStdString(),
                             MsgIcon::Information, MsgButtons::Ok);
    };
    if (!QFileInfo::exists(page)) {
        tell(tr("The help pages are not installed: %1 is missing.").arg(page));
        return;
    }
    QUrl url = QUrl::fromLocalFile(page);
    // For example, context 12 gives the fragment "ctx-12" on the local file URL. A context of 0 or
    // below opens the page at its top.
    if (context > 0) url.setFragment(QString("ctx-%1").arg(context));
    // F1 that does nothing at all leaves the user wondering: the page is
    // named, to be opened by hand.
    if (!openUrl(url))
        tell(tr("No web browser was found to show the help.\nThe help page is %1")
                 .arg(QDir::toNativeSeparators(page)));
}

void SideWindows::showCloneInformation() {
    indMain& app = main_.app();
    // One window: a second identity read refreshes the one already open.
    if (!cloneInfo_) {
        QDialog* window = plainWindow(&main_, qs(app.texts.text("GI_Sys_AppTitle")));
        auto* pane = new SheetPane(app.doc, window);
        pane->setObjectName(QStringLiteral("cloneInformation"));
        window->layout()->addWidget(pane);
        pane->open(parseSheetDescriptor("GI_Sheet_CloneInfo"));
        window->resize(720, 280);
        cloneInfo_ = window;
    } else if (auto* pane = cloneInfo_->findChild<SheetPane*>()) {
        pane->refresh();
    }
    // What writing the open image would change in this radio, told as the
    // write's confirmation tells it.
    auto* note = cloneInfo_->findChild<QLabel*>(QStringLiteral("cloneInformationChanges"));
    if (!note) {
        note = new QLabel(cloneInfo_);
        note->setObjectName(QStringLiteral("cloneInformationChanges"));
        note->setWordWrap(true);
        note->setContentsMargins(8, 4, 8, 8);
        cloneInfo_->layout()->addWidget(note);
    }
    const CloneCommands::RadioChanges& held = app.cloneCommands.radioChanges();
    // The note is hidden when changes is negative. A non-empty fallback reason is put in front,
    // followed by ": ".
    note->setVisible(held.changes >= 0);
    note->setText(qs((held.fallbackWhy.empty() ? std::string() : held.fallbackWhy + ": ") +
                     changesAgainstText(held.changes, held.against)));
    auto* versions = cloneInfo_->findChild<QLabel*>(QStringLiteral("cloneInformationVersions"));
    if (!versions) {
        versions = new QLabel(cloneInfo_);
        versions->setObjectName(QStringLiteral("cloneInformationVersions"));
        versions->setWordWrap(true);
        versions->setContentsMargins(8, 0, 8, 8);
        cloneInfo_->layout()->addWidget(versions);
    }
    versions->setText(tr("Versions in the archive: asking..."));
    // The label is held through a QPointer because the window may be closed, and the label
    // deleted, before the archive answers. Each call assigns a new handle to versionsCall_.
    versionsCall_ = archivedVersionCount(app.archive, app.cloneCommands.radioSerial(),
                                         [versions = QPointer<QLabel>(versions)](Archived<int> n) {
                                             if (versions)
                                                 versions->setText(qs(archivedVersionsLine(n)));
                                         });
    bringUp(cloneInfo_);
}

}  // namespace qx::ui
