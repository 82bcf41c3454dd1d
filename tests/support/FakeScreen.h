#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/Shell.h"

namespace qx::test {

// The shell that records every call in order and answers message boxes and
// dialogs from a script; with the script empty a box answers its first
// button (Ok or Yes) and a file dialog is cancelled. Never runs a modal
// loop: the dialogs (the About box too) it answers itself whatever desktop
// is attached; every other part the desktop attached shows, unrecorded.
class FakeScreen : public Shell {
public:
    FakeScreen();
    FakeScreen(const FakeScreen&) = delete;
    FakeScreen& operator=(const FakeScreen&) = delete;

    struct Box {
        std::string caption;
        std::string text;
        MsgIcon icon;
        MsgButtons buttons;
    };

    // A question with named buttons.
    struct Question {
        std::string caption;
        std::string text;
        MsgIcon icon;
        std::vector<std::string> buttons;
        int defaultButton;
        int escapeButton;
    };

    MsgAnswer messageBox(const std::string& caption, const std::string& text, MsgIcon icon,
                         MsgButtons buttons) override;
    // Answers the button the script names next; with none scripted, or one
    // the question does not offer, the default button.
    int ask(const std::string& caption, const std::string& text, MsgIcon icon,
            const std::vector<std::string>& buttons, int defaultButton, int escapeButton) override;
    void setBusy(bool busy) override;
    void setMainEnabled(bool enabled) override;
    void showProgress(std::int64_t done, std::int64_t total) override;
    void endProgress() override;
    void showCancellableProgress(const std::string& caption, const std::string& label,
                                 const std::string& button, std::function<void()> cancel) override;

    // The status line: recorded, then the shell's.
    void showStatus(std::string_view text, StatusColours colours = {}) override;
    // The desktop's parts show from now on, but the dialogs stay this
    // screen's; what the desktop shows none of (all, once it has gone) is
    // recorded again.
    void attach(const DesktopParts& desktop) override;

    void answer(MsgAnswer a) { script.push_back(a); }
    void choose(std::string button) { chosen.push_back(std::move(button)); }
    // The calls named `prefix` (exactly, or followed by a blank and more).
    std::vector<std::string> callsOf(const std::string& prefix) const;

    // Every call by name: "box", "ask", "busy", "idle", "main off", "main on",
    // "progress" (each update), "cancellable progress", "progress end";
    // "open dialog", "save dialog", "port dialog"; "sheet KEY", "help N",
    // "repeaters N", "pattern RECORD", "clone information", "comparison PATH", "about",
    // "sheet closed N", "close", "can print", "print current",
    // "print all"; "status TEXT", "clipboard TEXT"; "title CAPTION",
    // "tree", "menu states", "tool states", "edit menu SECTION" (empty when
    // cleared), "font PERCENT", "toolbar on", "toolbar off".
    std::vector<std::string> calls;
    std::vector<Box> boxes;
    std::deque<MsgAnswer> script;
    std::vector<Question> questions;
    std::deque<std::string> chosen;
    int busyDepth = 0;
    bool mainEnabled = true;
    bool progressShown = false;
    // The last progress shown.
    std::int64_t progressDone = 0;
    std::int64_t progressTotal = 0;
    // The cancellable window's texts (caption, label, button) and its button.
    std::vector<std::string> progressTexts;
    std::function<void()> cancelButton;
    // What the file dialogs answer; empty: cancelled.
    std::string openPath;
    std::string savePath;
    // What the window shows last.
    std::string title;
    std::string status;
    StatusColours statusColours;

private:
    // Every part of the shell, recorded.
    struct Recorder final : ShellDialogs, ShellWindows, ShellPrinting, ShellClipboard, ShellFrame {
        explicit Recorder(FakeScreen& to) : screen(to) {}
        std::string chooseOpenPath() override;
        std::string chooseSavePath() override;
        void choosePort() override;
        void showAbout() override;
        void showSheet(std::string_view layoutKey) override;
        void showHelp(int context) override;
        void showRepeaterGroup(int group) override;
        void showCharacterEditor(const CharacterPatternRequest& request) override;
        void showCloneInformation() override;
        void showComparison(const std::string& path) override;
        void sheetClosed(int sheet) override;
        void closeMainWindow() override;
        bool canPrintSheet() override;
        void printSheets(bool allSheets) override;
        void copyToClipboard(std::string_view text) override;
        void showTitle(std::string_view caption) override;
        void treeChanged() override;
        void menuStatesChanged() override;
        void toolStatesChanged() override;
        void editMenuChanged(const EditMenu& menu) override;
        void fontSizeChanged(int percent) override;
        void toolBarChanged(bool visible) override;
        FakeScreen& screen;
    };
    Recorder recorder_{*this};
};

}  // namespace qx::test
