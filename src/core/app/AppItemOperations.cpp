#include "app/AppItemOperations.h"

#include <algorithm>
#include <cctype>

#include "app/CloneCommands.h"
#include "app/FileCommands.h"
#include "app/FileMessages.h"
#include "app/ImageSet.h"
#include "app/ModelController.h"
#include "app/Settings.h"
#include "comm/BusMessages.h"
#include "comm/EvMan.h"
#include "comm/PortName.h"
#include "common/Screen.h"
#include "common/TextCase.h"
#include "formats/TextNumbers.h"
#include "image/Banks.h"
#include "image/Eeprom.h"
#include "items/CloneInfo.h"
#include "overlay/GTex.h"

namespace qx {

AppItemOperations::AppItemOperations(ImageSet& images, ModelController& models, cmcGTex& texts,
                                     cmcScreen& screen, cmcSettings& settings, cmcEvMan* bus)
    : images_(images),
      models_(models),
      texts_(texts),
      screen_(screen),
      settings_(settings),
      bus_(bus) {}

bool AppItemOperations::askUnsavedChanges(bool reopening) {
    if (bus_) bus_->post(busmsg::kFinishEdits);
    if (!images_.isModified()) return true;
    std::string text;
    if (reopening)
        text = texts_.message("GI_Mess_Confirm_WriteAnother");
    else
        textnum::assignFormat(text, texts_.message("GI_Mess_Confirm_WriteFile").c_str(),
                              images_.title().c_str());
    switch (screen_.messageBox(texts_.text("GI_Sys_AppTitle"), text, MsgIcon::Warning,
                               MsgButtons::YesNoCancel)) {
        case MsgAnswer::Yes:
            return (isUntitled() || reopening) ? saveAsChosen() : saveTo(images_.path());
        case MsgAnswer::No:
            return true;
        default:
            return false;
    }
}

bool AppItemOperations::saveTo(const std::string& path) {
    const int code = saveMainImage(path, images_.main(), images_.initial(), models_.kind());
    if (code != 0) {
        showFileResult(screen_, texts_, code);
        return false;
    }
    images_.markSaved(path);
    addRecent(path);
    return true;
}

bool AppItemOperations::saveAsChosen() {
    const std::string path = chooseSavePath ? chooseSavePath() : std::string();
    return !path.empty() && saveTo(path);
}

bool AppItemOperations::openPath(const std::string& path) {
    if (!openImage(path)) return false;
    if (bus_) bus_->post(busmsg::kTreeRebuild);
    return true;
}

bool AppItemOperations::openImage(const std::string& path) {
    if (!askUnsavedChanges(equalsIgnoringCase(path, images_.path()))) return false;
    screen_.setBusy(true);
    const int code = models_.openFile(path);
    if (code == 0) addRecent(path);
    screen_.setBusy(false);
    if (code != 0) showFileResult(screen_, texts_, code);
    return code == 0;
}

const std::string& AppItemOperations::currentPath() const {
    return images_.path();
}

bool AppItemOperations::isUntitled() {
    return images_.untitled();
}

void AppItemOperations::addRecent(const std::string& path) {
    settings_.recent.addToFront(path);
}

std::vector<std::string> AppItemOperations::recentFiles() const {
    std::vector<std::string> paths;
    for (int i = 0; i < settings_.recent.count(); ++i)
        paths.push_back(settings_.recent.path(i));
    return paths;
}

void AppItemOperations::newFile() {
    if (!askUnsavedChanges(false)) return;
    models_.newImage();
}

void AppItemOperations::openFile() {
    if (bus_) bus_->post(busmsg::kFinishEdits);
    const std::string path = chooseOpenPath ? chooseOpenPath() : std::string();
    if (!path.empty()) openPath(path);
}

void AppItemOperations::save() {
    if (isUntitled())
        saveAsChosen();
    else
        saveTo(images_.path());
}

void AppItemOperations::saveAs() {
    saveAsChosen();
}

std::string AppItemOperations::recentFile(int index) {
    return settings_.recent.path(index);
}

void AppItemOperations::openRecentFile(int index) {
    const std::string path = recentFile(index);
    if (!path.empty()) openPath(path);
}

void AppItemOperations::print(bool allSheets) {
    if (printSheets) printSheets(allSheets);
}

void AppItemOperations::exit() {
    if (closeMainWindow) closeMainWindow();
}

int AppItemOperations::fontSizeIndex() {
    return settings_.fontPercent;
}

void AppItemOperations::applyFontSize(int index) {
    settings_.fontPercent = index;
    if (fontSizeChanged) fontSizeChanged(index);
}

bool AppItemOperations::toolBarVisible() {
    return settings_.toolbarVisible;
}

void AppItemOperations::toggleToolBar() {
    settings_.toolbarVisible = !settings_.toolbarVisible;
    if (toolBarChanged) toolBarChanged(settings_.toolbarVisible);
}

int AppItemOperations::port() {
    return settings_.portNumber;
}

void AppItemOperations::selectPort(int number) {
    settings_.portNumber = number;
    settings_.port = portPathForNumber(number);
}

int AppItemOperations::speedHigh() {
    return settings_.highSpeed ? 1 : 0;
}

void AppItemOperations::setSpeedHigh(int flag) {
    settings_.highSpeed = flag != 0;
}

void AppItemOperations::usbPortNotice() {
    if (showUsbNotice) showUsbNotice();
}

void AppItemOperations::cloneRead() {
    if (clone_) clone_->cloneRead([](int) {});
}

void AppItemOperations::cloneWrite() {
    if (clone_) clone_->cloneWrite([](int) {});
}

void AppItemOperations::cloneInformation() {
    if (!clone_) return;
    clone_->cloneInformation([this](int code) {
        if (code == 0 && showCloneInformation) showCloneInformation();
    });
}

std::span<const std::uint8_t> AppItemOperations::identityBlock() {
    if (!clone_) return {};
    return clone_->identityBlock();
}

std::string AppItemOperations::serialNumberText() {
    return cloneInfoSerialText(identityBlock());
}

ModelKind AppItemOperations::modelKind() {
    return models_.kind();
}

void AppItemOperations::changeModel(ModelKind kind, bool ask) {
    models_.changeModel(kind, ask);
}

const cmcEeprom* AppItemOperations::initialImage() {
    return &images_.initial();
}

void AppItemOperations::errorMessage(std::string_view key) {
    screen_.messageBox(texts_.text("GI_Sys_AppTitle"), texts_.message(std::string(key)),
                       MsgIcon::Error, MsgButtons::Ok);
}

void AppItemOperations::about() {
    if (bus_) bus_->send(busmsg::kAboutBox);
}

void AppItemOperations::openSheet(std::string_view name) {
    if (showSheet) showSheet(name);
}

void AppItemOperations::showHelpContents() {
    if (helpContents) helpContents();
}

void AppItemOperations::showItemHelp(int item, int record) {
    if (itemHelp) itemHelp(item, record);
}

void AppItemOperations::copyToClipboard(std::string_view text) {
    if (clipboard) clipboard(text);
}

void AppItemOperations::updateModified() {
    // Compares the images only while the flag is clear; the title follows
    // the flag the first time it is set.
    const bool now = images_.isModified();
    if (now && !titleModified_) images_.setModified();
    titleModified_ = now;
}

void AppItemOperations::runDataCheck() {
    if (dataCheck) dataCheck();
}

void AppItemOperations::openRepeaterGroup(int group) {
    if (group >= 0 && group < kBanks && repeaterWindow) repeaterWindow(group);
}

void AppItemOperations::openCharacterEditor(const CharacterPatternRequest& request) {
    if (characterEditor) characterEditor(request);
}

}  // namespace qx
