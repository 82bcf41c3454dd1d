#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <string>

#include "app/Shell.h"
#include "archive/Recorder.h"

namespace qx {
struct FindingLine;
}  // namespace qx

namespace qx::ui {

class ArchiveWindow;
class BenchWindow;
class CharacterEditorWindow;
class CompareWindow;
class FleetWindow;
class MainWindow;
class MessagesWindow;
class WarningsWindow;

// The windows beside the main one, each shown once and raised when asked for
// again: the repeater set, the character pattern editor, the clone
// information, the warnings, the messages, the comparison, the fleet
// write and the bench; and the help pages in the user's browser.
class SideWindows final : public QObject, public ShellWindows {
    Q_OBJECT
public:
    explicit SideWindows(MainWindow& main);

    void showSheet(std::string_view layoutKey) override;
    // The help pages in the user's browser, at a topic's anchor (0: the
    // contents); the address is kept for tests. Without a browser to take
    // it, a message says where the page is.
    void showHelp(int context) override;
    void showRepeaterGroup(int group) override;
    void showCharacterEditor(const CharacterPatternRequest& request) override;
    // The clone information window: what the radio said of itself in its
    // last identity, in a sheet of its own beside the main window.
    void showCloneInformation() override;
    void showComparison(const std::string& path) override { compareWith(path); }
    void sheetClosed(int sheet) override;
    void closeMainWindow() override;

    // How an address reaches the browser; tests keep it to themselves.
    std::function<bool(const QUrl&)> openUrl;

    QDialog* cloneInformationWindow() const { return cloneInfo_; }
    // View > Warnings: the checks' findings in a window of their own, which
    // follows every new run while it is open.
    WarningsWindow* showWarnings();
    // View > Messages: every text of the status line since the start.
    MessagesWindow* showMessages();
    // Opens the sheet a finding is on and puts the cursor on its cell.
    void goToFinding(const FindingLine& line);
    // File > Compare with...: the image at `path` (asked for when empty)
    // compared with the one being edited, in a window of its own; none when
    // the file was not chosen or could not be opened (its message told).
    CompareWindow* compareWith(std::string path = {});
    // Clone > Fleet write...: the open image or a file written into many
    // radios at once, in a window of its own; the one already open is raised.
    FleetWindow* showFleetWrite();
    // Clone > Bench mode...: radios written one after another as they are
    // plugged in, in a window of its own; the one already open is raised.
    BenchWindow* showBench();
    // Clone > Radio archive...: the radios and versions the archive keeps;
    // the one already open is asked again and raised.
    ArchiveWindow* showArchive();
    // Two versions of a radio kept in the archive, compared in the
    // comparison window once the archive has handed out both; when either
    // cannot be taken, a box says why.
    void compareVersions(const std::string& radio, int first, int second);

    // The open windows that show the checks' findings follow a new run.
    void followChecks();
    // Radios half written when the program ends would be lost: the fleet
    // and bench windows stop them first. False when one would not stop.
    bool stopFleetWrite();

private:
    // The comparison window, the one before closed.
    CompareWindow* showComparison(CompareWindow* window);

    MainWindow& main_;
    QPointer<QDialog> cloneInfo_;
    QPointer<CharacterEditorWindow> patternEditor_;
    QPointer<WarningsWindow> warnings_;
    QPointer<CompareWindow> compare_;
    QPointer<FleetWindow> fleet_;
    QPointer<ArchiveWindow> archive_;
    QPointer<BenchWindow> bench_;
    QPointer<MessagesWindow> messages_;
    int patternSheet_ = 0;  // the sheet the pattern editor was opened from
    // The archive's answers under way for the windows made here.
    ArchiveCall compareCalls_[2];
    ArchiveCall versionsCall_;
};

// A window of its own over `owner`, gone once closed, its one column
// filling it edge to edge.
QDialog* plainWindow(QWidget* owner, const QString& caption);
// Shown, raised above the others and given the keyboard.
void bringUp(QWidget* window);

}  // namespace qx::ui
