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
// A program implements only what it shows.

// The dialogs: each waits for the user's answer before anything goes on.
class ShellDialogs {
public:
    virtual ~ShellDialogs() = default;
    // A clone data file to open, or to save the image under; empty when the
    // dialog was cancelled.
    virtual std::string chooseOpenPath() { return {}; }
    virtual std::string chooseSavePath() { return {}; }
    // The port dialog, for a port the numbered entries do not name.
    virtual void choosePort() {}
    virtual void showAbout() {}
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

// One part of the shell as the core reaches it: `shell.frame->treeChanged()`
// goes to the object that shows the part, or, while none does, to the part's
// own defaults.
template <class Part>
class ShellPart {
public:
    Part* operator->() const { return shownBy_ ? shownBy_ : &nothing(); }
    Part& operator*() const { return *operator->(); }
    bool isShownBy(const Part* part) const { return part && shownBy_ == part; }

private:
    friend class Shell;
    static Part& nothing() {
        static Part defaults;
        return defaults;
    }
    Part* shownBy_ = nullptr;
};

// What a desktop shows: the object that shows each part, none where it
// shows nothing.
struct DesktopParts {
    ShellDialogs* dialogs = nullptr;
    ShellWindows* windows = nullptr;
    ShellPrinting* printing = nullptr;
    ShellStatus* status = nullptr;
    ShellClipboard* clipboard = nullptr;
    ShellFrame* frame = nullptr;
};

// The one way from the core to the user. Messages and progress are the
// shell's own; every other part goes to the object the desktop attached
// for it, and without one shows nothing. The desktop program's window
// attaches its parts once it exists.
class Shell : public Screen {
public:
    // Every text of the status line since the start, whether a desktop
    // showed it or not.
    MessageLog messages;

    ShellPart<ShellDialogs> dialogs;
    ShellPart<ShellWindows> windows;
    ShellPart<ShellPrinting> printing;
    ShellPart<ShellClipboard> clipboard;
    ShellPart<ShellFrame> frame;

    // The status line: the text is kept in `messages`, then shown.
    virtual void showStatus(std::string_view text, StatusColours colours = {});
    // A notice is a line of the status line.
    void notice(const std::string& text) override { showStatus(text); }

    // From now on each part is shown by the desktop's object for it; {}
    // takes them all back.
    virtual void attach(const DesktopParts& desktop);

private:
    // Reached through showStatus alone: no text passes the log by.
    ShellPart<ShellStatus> status_;
};

// A shell on a screen alone (printing to a file needs no window): its
// messages and progress go to `screen`.
class ScreenShell final : public Shell {
public:
    explicit ScreenShell(Screen& screen) : screen_(screen) {}
    MsgAnswer messageBox(const std::string& caption, const std::string& text, MsgIcon icon,
                         MsgButtons buttons) override {
        return screen_.messageBox(caption, text, icon, buttons);
    }
    int ask(const std::string& caption, const std::string& text, MsgIcon icon,
            const std::vector<std::string>& buttons, int defaultButton, int escapeButton) override {
        return screen_.ask(caption, text, icon, buttons, defaultButton, escapeButton);
    }
    void notice(const std::string& text) override {
        Shell::notice(text);
        screen_.notice(text);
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
    Screen& screen_;
};

}  // namespace qx
