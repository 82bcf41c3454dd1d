#pragma once

#include <string>
#include <string_view>

#include "app/MessageLog.h"
#include "common/Screen.h"

namespace qx {

struct CharacterPatternRequest;
class EditMenu;

// The parts of the user interface beyond messages and progress, each small
// and each with a default that shows nothing and, where it asks, declines.
// A program overrides only what it shows.

// File and port dialogs.
class ShellDialogs {
public:
    virtual ~ShellDialogs() = default;
    // A clone data file to open, or to save the image under; empty when the
    // dialog was cancelled.
    virtual std::string chooseOpenPath() { return {}; }
    virtual std::string chooseSavePath() { return {}; }
    // The port dialog, for a port the numbered entries do not name.
    virtual void choosePort() {}
};

// Windows beside the main one, and the main one's end.
class ShellWindows {
public:
    virtual ~ShellWindows() = default;
    // The sheet of a tree node, by its layout key.
    virtual void showSheet(std::string_view /*layoutKey*/) {}
    // The help pages at topic `context`; 0 shows their contents.
    virtual void showHelp(int /*context*/) {}
    virtual void showRepeaterGroup(int /*group*/) {}
    // The character pattern editor; its OK hands the pattern back to the cell.
    virtual void showCharacterEditor(const CharacterPatternRequest& /*request*/) {}
    // What the radio said of itself in its last identity.
    virtual void showCloneInformation() {}
    // The image being edited compared with the clone data file at `path`,
    // setting by setting, in a window of its own.
    virtual void showComparison(const std::string& /*path*/) {}
    virtual void showAbout() {}
    // The sheet window numbered `sheet` went: what was opened from it goes too.
    virtual void sheetClosed(int /*sheet*/) {}
    virtual void closeMainWindow() {}
};

// Printing of the sheets.
class ShellPrinting {
public:
    virtual ~ShellPrinting() = default;
    // Whether a sheet is in view that can be printed.
    virtual bool canPrintSheet() { return false; }
    // The printer dialog, then the sheet in view or every sheet.
    virtual void printSheets(bool /*allSheets*/) {}
};

// The status line.
class ShellStatus {
public:
    virtual ~ShellStatus() = default;
    virtual void showStatus(std::string_view /*text*/, StatusColours /*colours*/ = {}) {}
};

// The system clipboard.
class ShellClipboard {
public:
    virtual ~ShellClipboard() = default;
    virtual void copyToClipboard(std::string_view /*text*/) {}
};

// The main window following the image, the model tree and the settings.
class ShellFrame {
public:
    virtual ~ShellFrame() = default;
    // "name - title" of the image, whenever its name or modified flag changes.
    virtual void showTitle(std::string_view /*caption*/) {}
    // The controller's model tree was built again, or its captions and marks
    // changed: the tree view follows.
    virtual void treeChanged() {}
    // The items' states may have changed: menus, then the toolbar, ask again.
    virtual void menuStatesChanged() {}
    virtual void toolStatesChanged() {}
    // The Edit menu holds other entries, or none.
    virtual void editMenuChanged(const EditMenu& /*menu*/) {}
    virtual void fontSizeChanged(int /*percent*/) {}
    virtual void toolBarChanged(bool /*visible*/) {}
};

// Every part but the messages: what a desktop shows.
class cuiDesktop : public ShellDialogs,
                   public ShellWindows,
                   public ShellPrinting,
                   public ShellStatus,
                   public ShellClipboard,
                   public ShellFrame {};

// The one way from the core to the user. Messages and progress are the
// shell's own; everything else goes to the desktop attached to it, and
// without one shows nothing. The desktop program's window attaches itself
// once it exists; a recording shell for tests overrides every part.
class cuiShell : public cmcScreen, public cuiDesktop {
public:
    // Every text of the status line since the start, whether a desktop
    // showed it or not.
    MessageLog messages;

    void setDesktop(cuiDesktop* desktop) { desktop_ = desktop; }
    cuiDesktop* desktop() const { return desktop_; }

    std::string chooseOpenPath() override;
    std::string chooseSavePath() override;
    void choosePort() override;
    void showSheet(std::string_view layoutKey) override;
    void showHelp(int context) override;
    void showRepeaterGroup(int group) override;
    void showCharacterEditor(const CharacterPatternRequest& request) override;
    void showCloneInformation() override;
    void showComparison(const std::string& path) override;
    void showAbout() override;
    void sheetClosed(int sheet) override;
    void closeMainWindow() override;
    bool canPrintSheet() override;
    void printSheets(bool allSheets) override;
    void showStatus(std::string_view text, StatusColours colours = {}) override;
    void copyToClipboard(std::string_view text) override;
    void showTitle(std::string_view caption) override;
    void treeChanged() override;
    void menuStatesChanged() override;
    void toolStatesChanged() override;
    void editMenuChanged(const EditMenu& menu) override;
    void fontSizeChanged(int percent) override;
    void toolBarChanged(bool visible) override;

private:
    cuiDesktop* desktop_ = nullptr;
};

// A shell on a screen alone (printing to a file needs no window): its
// messages and progress go to `screen`.
class ScreenShell final : public cuiShell {
public:
    explicit ScreenShell(cmcScreen& screen) : screen_(screen) {}
    MsgAnswer messageBox(const std::string& caption, const std::string& text, MsgIcon icon,
                         MsgButtons buttons) override {
        return screen_.messageBox(caption, text, icon, buttons);
    }
    int ask(const std::string& caption, const std::string& text, MsgIcon icon,
            const std::vector<std::string>& buttons, int defaultButton, int escapeButton) override {
        return screen_.ask(caption, text, icon, buttons, defaultButton, escapeButton);
    }
    void setBusy(bool busy) override { screen_.setBusy(busy); }
    void setMainEnabled(bool enabled) override { screen_.setMainEnabled(enabled); }
    void showProgress(std::int64_t done, std::int64_t total) override {
        screen_.showProgress(done, total);
    }
    void endProgress() override { screen_.endProgress(); }
    void showCancellableProgress(const std::string& caption, const std::string& label,
                                 const std::string& button, std::function<void()> cancel) override {
        screen_.showCancellableProgress(caption, label, button, std::move(cancel));
    }

private:
    cmcScreen& screen_;
};

}  // namespace qx
