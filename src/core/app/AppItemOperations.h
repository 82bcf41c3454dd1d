#pragma once

#include <string>
#include <vector>

#include "items/AppOperations.h"
#include "sheets/CharacterEditor.h"

namespace qx {

class CloneCommands;
class EditMenu;
class ImageSet;
class Settings;
class ModelController;
class cmcEvMan;
class cmcGTex;
class cmcHelpGTex;
class Shell;
class WarningCheckList;

// The application operations that menu items start, on the controller's
// images, model controller and clone commands. Everything that needs no
// window of its own is done here; what the user sees (message boxes, file
// dialogs, printing, help, sheets and the other windows) goes through the
// shell.
//
// The preferences the menus show and change (port, speed, font size, the
// toolbar, the recent files) are the settings' own: read from them and
// written into them, never kept a second time.
class AppItemOperations : public AppOperations {
public:
    AppItemOperations(ImageSet& images, ModelController& models, cmcGTex& texts, Shell& shell,
                      Settings& settings, cmcEvMan* bus = nullptr);

    // What only the desktop program has: the radio commands, the warning
    // check list, the help overlay and the Edit menu. An operation on a
    // part missing does nothing (help shows its contents).
    struct DesktopParts {
        CloneCommands* clone = nullptr;
        WarningCheckList* checks = nullptr;
        cmcHelpGTex* help = nullptr;
        const EditMenu* editMenu = nullptr;
        const bool* makerMode = nullptr;  // open: the debug menu is offered
    };
    void attach(const DesktopParts& parts) { desktop_ = parts; }

    // The recent files, newest first.
    std::vector<std::string> recentFiles() const;
    const std::string& currentPath() const;

    // File commands without their dialogs. Each returns false when it did not
    // happen (cancelled or failed; a failure has shown its message).
    bool askUnsavedChanges(bool reopening);
    bool openPath(const std::string& path);
    // openPath without asking for the tree to be built again: for a caller
    // that builds it itself right after.
    bool openImage(const std::string& path);
    bool saveTo(const std::string& path);
    void addRecent(const std::string& path);
    // A port the port dialog named by its path, announced as a numbered one is.
    void selectPortPath(const std::string& path);

    // AppOperations.
    std::span<const std::uint8_t> identityBlock() override;
    ModelKind radioKind() override;
    void newFile() override;
    void openFile() override;
    void save() override;
    void saveAs() override;
    bool isUntitled() override;
    std::string recentFile(int index) override;
    void openRecentFile(int index) override;
    bool canPrintCurrent() override;
    void print(bool allSheets) override;
    void exit() override;
    int fontSizeIndex() override;
    void applyFontSize(int index) override;
    bool toolBarVisible() override;
    void toggleToolBar() override;
    int port() override;
    // A numbered port of the Port menu: /dev/ttyUSB(n-1).
    void selectPort(int number) override;
    void usbPortNotice() override;
    int speedHigh() override;
    void setSpeedHigh(int flag) override;
    void cloneRead() override;
    void cloneWrite() override;
    void cloneInformation() override;
    ModelKind modelKind() override;
    void changeModel(ModelKind kind, bool ask) override;
    void about() override;
    void openSheet(std::string_view name) override;
    void showHelpContents() override;
    void showItemHelp(const HelpName& help) override;
    void copyToClipboard(std::string_view text) override;
    int editMenuEntries() override;
    void updateModified() override;
    void runDataCheck() override;
    const cmcEeprom* initialImage() override;
    void errorMessage(std::string_view key) override;
    void openRepeaterGroup(int group) override;
    void openCharacterEditor(const CharacterPatternRequest& request) override;
    bool makerMode() override { return desktop_.makerMode && *desktop_.makerMode; }

private:
    bool saveAsChosen();
    void portChanged(bool portChosen);

    ImageSet& images_;
    ModelController& models_;
    cmcGTex& texts_;
    Shell& shell_;
    Settings& settings_;
    DesktopParts desktop_;
    cmcEvMan* bus_;
    bool titleModified_ = false;
};

}  // namespace qx
