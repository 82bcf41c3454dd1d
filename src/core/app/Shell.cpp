#include "app/Shell.h"

namespace qx {

std::string cuiShell::chooseOpenPath() {
    return desktop_ ? desktop_->chooseOpenPath() : std::string();
}

std::string cuiShell::chooseSavePath() {
    return desktop_ ? desktop_->chooseSavePath() : std::string();
}

void cuiShell::choosePort() {
    if (desktop_) desktop_->choosePort();
}

void cuiShell::showSheet(std::string_view layoutKey) {
    if (desktop_) desktop_->showSheet(layoutKey);
}

void cuiShell::showHelp(int context) {
    if (desktop_) desktop_->showHelp(context);
}

void cuiShell::showRepeaterGroup(int group) {
    if (desktop_) desktop_->showRepeaterGroup(group);
}

void cuiShell::showCharacterEditor(const CharacterPatternRequest& request) {
    if (desktop_) desktop_->showCharacterEditor(request);
}

void cuiShell::showComparison(const std::string& path) {
    if (desktop_) desktop_->showComparison(path);
}

void cuiShell::showCloneInformation() {
    if (desktop_) desktop_->showCloneInformation();
}

void cuiShell::showAbout() {
    if (desktop_) desktop_->showAbout();
}

void cuiShell::sheetClosed(int sheet) {
    if (desktop_) desktop_->sheetClosed(sheet);
}

void cuiShell::closeMainWindow() {
    if (desktop_) desktop_->closeMainWindow();
}

bool cuiShell::canPrintSheet() {
    return desktop_ && desktop_->canPrintSheet();
}

void cuiShell::printSheets(bool allSheets) {
    if (desktop_) desktop_->printSheets(allSheets);
}

void cuiShell::showStatus(std::string_view text, StatusColours colours) {
    messages.add(text, colours);
    if (desktop_) desktop_->showStatus(text, colours);
}

void cuiShell::copyToClipboard(std::string_view text) {
    if (desktop_) desktop_->copyToClipboard(text);
}

void cuiShell::showTitle(std::string_view caption) {
    if (desktop_) desktop_->showTitle(caption);
}

void cuiShell::treeChanged() {
    if (desktop_) desktop_->treeChanged();
}

void cuiShell::menuStatesChanged() {
    if (desktop_) desktop_->menuStatesChanged();
}

void cuiShell::toolStatesChanged() {
    if (desktop_) desktop_->toolStatesChanged();
}

void cuiShell::editMenuChanged(const EditMenu& menu) {
    if (desktop_) desktop_->editMenuChanged(menu);
}

void cuiShell::fontSizeChanged(int percent) {
    if (desktop_) desktop_->fontSizeChanged(percent);
}

void cuiShell::toolBarChanged(bool visible) {
    if (desktop_) desktop_->toolBarChanged(visible);
}

}  // namespace qx
