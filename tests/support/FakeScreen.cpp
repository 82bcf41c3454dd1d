#include "support/FakeScreen.h"

#include "app/EditMenu.h"
#include "items/CharacterPattern.h"

namespace qx::test {

MsgAnswer FakeScreen::messageBox(const std::string& caption, const std::string& text, MsgIcon icon,
                                 MsgButtons buttons) {
    calls.push_back("box");
    boxes.push_back({caption, text, icon, buttons});
    if (!script.empty()) {
        MsgAnswer a = script.front();
        script.pop_front();
        return a;
    }
    return (buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel) ? MsgAnswer::Yes
                                                                                : MsgAnswer::Ok;
}

int FakeScreen::ask(const std::string& caption, const std::string& text, MsgIcon icon,
                    const std::vector<std::string>& buttons, int defaultButton, int escapeButton) {
    calls.push_back("ask");
    questions.push_back({caption, text, icon, buttons, defaultButton, escapeButton});
    if (chosen.empty()) return defaultButton;
    const std::string name = chosen.front();
    chosen.pop_front();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i] == name) return int(i);
    return defaultButton;
}

void FakeScreen::setBusy(bool busy) {
    calls.push_back(busy ? "busy" : "idle");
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
    cancelButton = std::move(cancel);
    progressShown = true;
}

std::vector<std::string> FakeScreen::callsOf(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& c : calls)
        if (c == prefix || c.rfind(prefix + " ", 0) == 0) found.push_back(c);
    return found;
}

std::string FakeScreen::chooseOpenPath() {
    calls.push_back("open dialog");
    return openPath;
}

std::string FakeScreen::chooseSavePath() {
    calls.push_back("save dialog");
    return savePath;
}

void FakeScreen::choosePort() {
    calls.push_back("port dialog");
}

void FakeScreen::showSheet(std::string_view layoutKey) {
    calls.push_back("sheet " + std::string(layoutKey));
    cuiShell::showSheet(layoutKey);
}

void FakeScreen::showHelp(int context) {
    calls.push_back("help " + std::to_string(context));
    cuiShell::showHelp(context);
}

void FakeScreen::showRepeaterGroup(int group) {
    calls.push_back("repeaters " + std::to_string(group));
    cuiShell::showRepeaterGroup(group);
}

void FakeScreen::showCharacterEditor(const CharacterPatternRequest& request) {
    calls.push_back("pattern " + std::to_string(request.record));
    cuiShell::showCharacterEditor(request);
}

void FakeScreen::showCloneInformation() {
    calls.push_back("clone information");
    cuiShell::showCloneInformation();
}

void FakeScreen::showComparison(const std::string& path) {
    calls.push_back("comparison " + path);
    cuiShell::showComparison(path);
}

void FakeScreen::showAbout() {
    calls.push_back("about");
}

void FakeScreen::sheetClosed(int sheet) {
    calls.push_back("sheet closed " + std::to_string(sheet));
    cuiShell::sheetClosed(sheet);
}

void FakeScreen::closeMainWindow() {
    calls.push_back("close");
    cuiShell::closeMainWindow();
}

bool FakeScreen::canPrintSheet() {
    calls.push_back("can print");
    return cuiShell::canPrintSheet();
}

void FakeScreen::printSheets(bool allSheets) {
    calls.push_back(allSheets ? "print all" : "print current");
    cuiShell::printSheets(allSheets);
}

void FakeScreen::showStatus(std::string_view text, StatusColours colours) {
    status = text;
    statusColours = colours;
    calls.push_back("status " + status);
    cuiShell::showStatus(text, colours);
}

void FakeScreen::copyToClipboard(std::string_view text) {
    calls.push_back("clipboard " + std::string(text));
    cuiShell::copyToClipboard(text);
}

void FakeScreen::showTitle(std::string_view caption) {
    title = caption;
    calls.push_back("title " + title);
    cuiShell::showTitle(caption);
}

void FakeScreen::treeChanged() {
    calls.push_back("tree");
    cuiShell::treeChanged();
}

void FakeScreen::menuStatesChanged() {
    calls.push_back("menu states");
    cuiShell::menuStatesChanged();
}

void FakeScreen::toolStatesChanged() {
    calls.push_back("tool states");
    cuiShell::toolStatesChanged();
}

void FakeScreen::editMenuChanged(const EditMenu& menu) {
    calls.push_back("edit menu " + menu.section());
    cuiShell::editMenuChanged(menu);
}

void FakeScreen::fontSizeChanged(int percent) {
    calls.push_back("font " + std::to_string(percent));
    cuiShell::fontSizeChanged(percent);
}

void FakeScreen::toolBarChanged(bool visible) {
    calls.push_back(visible ? "toolbar on" : "toolbar off");
    cuiShell::toolBarChanged(visible);
}

}  // namespace qx::test
