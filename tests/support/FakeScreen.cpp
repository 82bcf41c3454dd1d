/*
 * Implements FakeScreen: each overridden shell call and each Recorder call appends a name to calls
 * and stores its arguments. Message boxes, questions and file dialogs answer from the screen's
 * scripts and fields. attach always routes the dialogs to the Recorder, and routes every other
 * part to the desktop when one is given, else to the Recorder. The status part comes only from the
 * desktop. showStatus records the text, then passes it on to Shell.
 */
#include "support/FakeScreen.h"

#include "app/EditMenu.h"
#include "items/CharacterPattern.h"

namespace qx::test {

FakeScreen::FakeScreen() {
    // Starts with an empty desktop, so every part but the status is the recorder.
    FakeScreen::attach({});
}

void FakeScreen::attach(const DesktopParts& desktop) {
    // Entries follow the order of DesktopParts; the dialogs part is the recorder whatever the
    // desktop offers.
    Shell::attach({
        &recorder_,
        desktop.windows ? desktop.windows : &recorder_,
        desktop.printing ? desktop.printing : &recorder_,
        desktop.status,
        desktop.clipboard ? desktop.clipboard : &recorder_,
        desktop.frame ? desktop.frame : &recorder_,
    });
}

void FakeScreen::showStatus(std::string_view text, StatusColours colours) {
    status = text;
    statusColours = colours;
    calls.push_back("status " + status);
    // Recorded first, then passed to Shell so any attached status part shows it too.
    Shell::showStatus(text, colours);
}

MsgAnswer FakeScreen::messageBox(const std::string& caption, const std::string& text, MsgIcon icon,
                                 MsgButtons buttons) {
    calls.push_back("box");
    boxes.push_back({caption, text, icon, buttons});
    // Scripted answers are used in order, one per box.
    if (!script.empty()) {
        MsgAnswer a = script.front();
        script.pop_front();
        return a;
    }
    // Unscripted, a yes/no box answers Yes and any other box answers Ok.
    return (buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel) ? MsgAnswer::Yes
                                                                                : MsgAnswer::Ok;
}

int FakeScreen::ask(const std::string& caption, const std::string& text, MsgIcon icon,
                    const std::vector<std::string>& buttons, int defaultButton, int escapeButton) {
    calls.push_back("ask");
    questions.push_back({caption, text, icon, buttons, defaultButton, escapeButton});
    // A scripted name is consumed even when no button matches it: "Later" against buttons {"Save",
    // "Discard"} returns the default and moves the script on.
    if (chosen.empty()) return defaultButton;
    const std::string name = chosen.front();
    chosen.pop_front();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i] == name) return int(i);
    return defaultButton;
}

void FakeScreen::setBusy(bool busy) {
    calls.push_back(busy ? "busy" : "idle");
    // busyDepth counts nesting: busy, busy, idle leaves 1; it is not clamped at zero.
    busyDepth += busy ? 1 : -1;
}

void FakeScreen::setMainEnabled(bool enabled) {
    calls.push_back(enabled ? "main on" : "main off");
    mainEnabled = enabled;
}

void FakeScreen::showProgress(std::int64_t done, std::int64_t total) {
    calls.push_back("progress");
    progressDone = done;
    progressTotal = total;
    progressShown = true;
}

void FakeScreen::endProgress() {
    calls.push_back("progress end");
    progressShown = false;
}

void FakeScreen::showCancellableProgress(const std::string& caption, const std::string& label,
                                         const std::string& button, std::function<void()> cancel) {
    calls.push_back("cancellable progress");
    progressTexts = {caption, label, button};
    // Kept so a test can press the cancel button by calling it.
    cancelButton = std::move(cancel);
    progressShown = true;
}

std::vector<std::string> FakeScreen::callsOf(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& c : calls)
        if (c == prefix || c.rfind(prefix + " ", 0) == 0) found.push_back(c);
    return found;
}

std::string FakeScreen::Recorder::chooseOpenPath() {
    screen.calls.push_back("open dialog");
    // The test's openPath, where empty stands for a cancelled dialog.
    return screen.openPath;
}

std::string FakeScreen::Recorder::chooseSavePath() {
    screen.calls.push_back("save dialog");
    return screen.savePath;
}

void FakeScreen::Recorder::choosePort() {
    screen.calls.push_back("port dialog");
}

void FakeScreen::Recorder::showSheet(std::string_view layoutKey) {
    screen.calls.push_back("sheet " + std::string(layoutKey));
}

void FakeScreen::Recorder::showHelp(int context) {
    screen.calls.push_back("help " + std::to_string(context));
}

void FakeScreen::Recorder::showRepeaterGroup(int group) {
    screen.calls.push_back("repeaters " + std::to_string(group));
}

void FakeScreen::Recorder::showCharacterEditor(const CharacterPatternRequest& request) {
    screen.calls.push_back("pattern " + std::to_string(request.record));
}

void FakeScreen::Recorder::showCloneInformation() {
    screen.calls.push_back("clone information");
}

void FakeScreen::Recorder::showComparison(const std::string& path) {
    screen.calls.push_back("comparison " + path);
}

void FakeScreen::Recorder::showAbout() {
    screen.calls.push_back("about");
}

void FakeScreen::Recorder::sheetClosed(int sheet) {
    screen.calls.push_back("sheet closed " + std::to_string(sheet));
}

void FakeScreen::Recorder::closeMainWindow() {
    screen.calls.push_back("close");
}

bool FakeScreen::Recorder::canPrintSheet() {
    screen.calls.push_back("can print");
    // Printing is never offered, so callers always get false.
    return false;
}

void FakeScreen::Recorder::printSheets(bool allSheets) {
    screen.calls.push_back(allSheets ? "print all" : "print current");
}

void FakeScreen::Recorder::copyToClipboard(std::string_view text) {
    screen.calls.push_back("clipboard " + std::string(text));
}

void FakeScreen::Recorder::showTitle(std::string_view caption) {
    // The title is kept as well as recorded, so a test can read the last one.
    screen.title = caption;
    screen.calls.push_back("title " + screen.title);
}

void FakeScreen::Recorder::treeChanged() {
    screen.calls.push_back("tree");
}

void FakeScreen::Recorder::menuStatesChanged() {
    screen.calls.push_back("menu states");
}

void FakeScreen::Recorder::toolStatesChanged() {
    screen.calls.push_back("tool states");
}

void FakeScreen::Recorder::editMenuChanged(const EditMenu& menu) {
    // The name carries the menu's section, which is empty for a cleared menu.
    screen.calls.push_back("edit menu " + menu.section());
}

void FakeScreen::Recorder::fontSizeChanged(int percent) {
    screen.calls.push_back("font " + std::to_string(percent));
}

void FakeScreen::Recorder::toolBarChanged(bool visible) {
    screen.calls.push_back(visible ? "toolbar on" : "toolbar off");
}

}  // namespace qx::test
