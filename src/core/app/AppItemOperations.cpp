/*
 * Carries out the menu commands of the application on the shared image set, model controller and
 * settings, with everything the user sees going through the shell. The file commands pass through
 * askUnsavedChanges, which first posts kFinishEdits on the bus and then offers to save a modified
 * image. A successful open or save puts the path at the front of the recent files and remembers
 * its folder. Port, speed, font and toolbar choices are written straight into the settings and
 * then announced on the bus or to the frame. Radio, check, help and Edit menu operations go to the
 * parts given by attach and fall back when a part is absent: nothing done, the model's kind, an
 * empty block, -1 entries or the help contents.
 */
#include "app/AppItemOperations.h"

#include <algorithm>
#include <cctype>

#include "app/CloneCommands.h"
#include "app/EditMenu.h"
#include "app/FileCommands.h"
#include "app/FileMessages.h"
#include "app/ImageSet.h"
#include "app/ModelController.h"
#include "app/Settings.h"
#include "app/Shell.h"
#include "checks/WarningCheckList.h"
#include "comm/BusMessages.h"
#include "comm/EvMan.h"
#include "comm/PortName.h"
#include "common/TextCase.h"
#include "formats/TextNumbers.h"
#include "image/Banks.h"
#include "image/Eeprom.h"
#include "items/CloneInfo.h"
#include "overlay/GTex.h"

namespace qx {

AppItemOperations::AppItemOperations(ImageSet& images, ModelController& models, cmcGTex& texts,
                                     Shell& shell, Settings& settings, cmcEvMan* bus)
    : images_(images),
      models_(models),
      texts_(texts),
      shell_(shell),
      settings_(settings),
      bus_(bus) {}

// Returns true when the caller may go on: nothing was modified, the user answered No, or the save
// succeeded. Cancel, or a failed or cancelled save, gives false.
bool AppItemOperations::askUnsavedChanges(bool reopening) {
    // Posted before the modified flag is read, so an edit still open is counted as a change.
    if (bus_) bus_->post(busmsg::kFinishEdits);
    if (!images_.isModified()) return true;
    std::string text;
    // Reopening the current file gets a message without the file's title; any other case formats
    // the image title into the confirmation text.
    if (reopening)
        text = texts_.message("GI_Mess_Confirm_WriteAnother");
    else
        textnum::assignFormat(text, texts_.message("GI_Mess_Confirm_WriteFile").c_str(),
                              images_.title().c_str());
    switch (shell_.messageBox(texts_.text("GI_Sys_AppTitle"), text, MsgIcon::Warning,
                              MsgButtons::YesNoCancel)) {
        case MsgAnswer::Yes:
            // A reopen never saves over the path it is about to read again: like an untitled
            // image, it asks for a new path.
            return (isUntitled() || reopening) ? saveAsChosen() : saveTo(images_.path());
        case MsgAnswer::No:
            return true;
        // Cancel and any other answer of the box stop the caller.
        default:
            return false;
    }
}

// Only a successful save reaches the recent list, the remembered folder and the status line.
bool AppItemOperations::saveTo(const std::string& path) {
    if (!models_.save(path, Tell::User)) return false;
    addRecent(path);
    settings_.rememberFolderOf(path);
    shell_.showStatus("Saved to " + path);
    return true;
}

// An empty path is a cancelled dialog and gives false without saving.
bool AppItemOperations::saveAsChosen() {
    const std::string path = shell_.dialogs->chooseSavePath();
    return !path.empty() && saveTo(path);
}

// The tree is rebuilt only after an open that succeeded.
bool AppItemOperations::openPath(const std::string& path) {
    if (!openImage(path)) return false;
    if (bus_) bus_->post(busmsg::kTreeRebuild);
    return true;
}

bool AppItemOperations::openImage(const std::string& path) {
    // Opening the file already loaded counts as a reopen, and the path is compared without regard
    // to case, so "C:\A.dat" and "c:\a.dat" are the same file.
    if (!askUnsavedChanges(equalsIgnoringCase(path, images_.path()))) return false;
    shell_.setBusy(true);
    // Tell::Nobody keeps the model controller quiet; the outcome is shown below, once the busy
    // state is cleared.
    const FileOutcome opened = models_.open(path, Tell::Nobody);
    if (opened) {
        addRecent(path);
        settings_.rememberFolderOf(path);
    }
    shell_.setBusy(false);
    // Told once the busy cursor is gone: the box waits for the user.
    showFileOutcome(shell_, texts_, opened);
    return opened.ok();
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

// Copied in the settings' own order, index 0 up to count-1.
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
    // Finishes the edits before the dialog opens; openImage posts the same message again before it
    // asks about unsaved changes.
    if (bus_) bus_->post(busmsg::kFinishEdits);
    const std::string path = shell_.dialogs->chooseOpenPath();
    // An empty path from the dialog means it was cancelled, and nothing is opened.
    if (!path.empty()) openPath(path);
}

// The result of the save is dropped; a failure has already shown its message.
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
    // An index that yields an empty path opens nothing.
    if (!path.empty()) openPath(path);
}

bool AppItemOperations::canPrintCurrent() {
    return shell_.printing->canPrintSheet();
}

void AppItemOperations::print(bool allSheets) {
    shell_.printing->printSheets(allSheets);
}

void AppItemOperations::exit() {
    shell_.windows->closeMainWindow();
}

int AppItemOperations::fontSizeIndex() {
    // The index is stored unchanged in fontPercent and read back from there.
    return settings_.fontPercent;
}

void AppItemOperations::applyFontSize(int index) {
    settings_.fontPercent = index;
    shell_.frame->fontSizeChanged(index);
}

bool AppItemOperations::toolBarVisible() {
    return settings_.toolbarVisible;
}

void AppItemOperations::toggleToolBar() {
    settings_.toolbarVisible = !settings_.toolbarVisible;
    shell_.frame->toolBarChanged(settings_.toolbarVisible);
}

int AppItemOperations::port() {
    // A port chosen by its path is none of the numbered ones.
    return settings_.port == portPathForNumber(settings_.portNumber) ? settings_.portNumber : 0;
}

void AppItemOperations::selectPort(int number) {
    settings_.portNumber = number;
    // Number and path are set together, so port() reports this number.
    settings_.port = portPathForNumber(number);
    portChanged(true);
}

void AppItemOperations::selectPortPath(const std::string& path) {
    // portNumber is left as it was; port() notices that the path no longer matches it.
    settings_.port = path;
    portChanged(true);
}

void AppItemOperations::portChanged(bool portChosen) {
    // Whoever talks to the radio takes the port from the settings now; the
    // menus and the toolbar show it.
    if (bus_) bus_->send(busmsg::kPortChanged, portChosen ? 1 : 0);
}

int AppItemOperations::speedHigh() {
    return settings_.highSpeed ? 1 : 0;
}

void AppItemOperations::setSpeedHigh(int flag) {
    // Any nonzero flag means high speed.
    settings_.highSpeed = flag != 0;
    portChanged(false);
}

void AppItemOperations::usbPortNotice() {
    shell_.dialogs->choosePort();
}

void AppItemOperations::cloneRead() {
    // The result code of the read is not looked at here.
    if (desktop_.clone) desktop_.clone->cloneRead([](int) {});
}

void AppItemOperations::cloneWrite() {
    if (desktop_.clone) desktop_.clone->cloneWrite([](int) {});
}

void AppItemOperations::cloneInformation() {
    if (!desktop_.clone) return;
    // The window tells what the radio holds as a write would be told it:
    // the archive is asked first.
    desktop_.clone->cloneInformation([this](int code) {
        // Only code 0 goes on to the archive and the window; any other code shows nothing here.
        if (code == 0)
            desktop_.clone->learnFromArchive([this] { shell_.windows->showCloneInformation(); });
    });
}

std::span<const std::uint8_t> AppItemOperations::identityBlock() {
    if (!desktop_.clone) return {};
    return desktop_.clone->identityBlock();
}

ModelKind AppItemOperations::radioKind() {
    // Without clone commands the radio is taken to be of the loaded model's kind.
    return desktop_.clone ? desktop_.clone->radioKind() : models_.kind();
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
    // The key is looked up as a message and shown in an error box titled with the application
    // title.
    shell_.messageBox(texts_.text("GI_Sys_AppTitle"), texts_.message(std::string(key)),
                      MsgIcon::Error, MsgButtons::Ok);
}

void AppItemOperations::about() {
    if (bus_) bus_->send(busmsg::kAboutBox);
}

void AppItemOperations::openSheet(std::string_view name) {
    shell_.windows->showSheet(name);
}

void AppItemOperations::showHelpContents() {
    shell_.windows->showHelp(0);
}

void AppItemOperations::showItemHelp(const HelpName& help) {
    // No topic found is no reason to show nothing: the contents then.
    shell_.windows->showHelp(desktop_.help ? desktop_.help->helpContext(help.topicKey, help.name)
                                           : 0);
}

void AppItemOperations::copyToClipboard(std::string_view text) {
    shell_.clipboard->copyToClipboard(text);
}

int AppItemOperations::editMenuEntries() {
    // -1 tells that there is no Edit menu.
    return desktop_.editMenu ? desktop_.editMenu->entryCount() : -1;
}

void AppItemOperations::updateModified() {
    // Compares the images only while the flag is clear; the title follows
    // the flag the first time it is set.
    const bool now = images_.isModified();
    // setModified is called only when the flag goes from clear to set: false then true calls it
    // once, true then true does nothing, and true then false only records the change.
    if (now && !titleModified_) images_.setModified();
    titleModified_ = now;
}

void AppItemOperations::runDataCheck() {
    if (desktop_.checks) desktop_.checks->run();
}

void AppItemOperations::openRepeaterGroup(int group) {
    // A group outside 0..kBanks-1 is ignored.
    if (group >= 0 && group < kBanks) shell_.windows->showRepeaterGroup(group);
}

void AppItemOperations::openCharacterEditor(const CharacterPatternRequest& request) {
    shell_.windows->showCharacterEditor(request);
}

}  // namespace qx
