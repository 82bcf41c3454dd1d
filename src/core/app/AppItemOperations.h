#pragma once

#include <functional>
#include <string>
#include <vector>

#include "items/AppOperations.h"
#include "sheets/CharacterEditor.h"

namespace qx {

class CloneCommands;
class ImageSet;
class cmcSettings;
class ModelController;
class cmcEvMan;
class cmcGTex;
class cmcScreen;

// The application operations that menu items start, on the controller's
// images, model controller and clone commands. Everything that needs no
// window of its own is done here; message boxes go through the screen, and
// what needs a real window (file dialogs, printing, help, sheets) is a hook
// the desktop program and the command-line tool fill.
//
// The preferences the menus show and change (port, speed, font size, the
// toolbar, the recent files) are the settings' own: read from them and
// written into them, never kept a second time.
class AppItemOperations : public AppOperations {
public:
    AppItemOperations(ImageSet& images, ModelController& models, cmcGTex& texts, cmcScreen& screen,
                      cmcSettings& settings, cmcEvMan* bus = nullptr);

    // The radio commands; none leaves them without effect.
    void setCloneCommands(CloneCommands* clone) { clone_ = clone; }

    // Windows: empty hooks do nothing (and the file dialogs cancel).
    std::function<std::string()> chooseOpenPath;
    std::function<std::string()> chooseSavePath;
    std::function<bool()> sheetCanPrint;
    std::function<void(bool allSheets)> printSheets;
    std::function<void()> closeMainWindow;
    std::function<void(int index)> fontSizeChanged;
    std::function<void(bool visible)> toolBarChanged;
    std::function<void()> showUsbNotice;
    std::function<void(std::string_view name)> showSheet;
    std::function<void(int item, int record)> itemHelp;
    std::function<void()> helpContents;
    std::function<void(std::string_view text)> clipboard;
    std::function<void()> dataCheck;
    // After a good identity read: the clone information window on the
    // sheet "GI_Sheet_CloneInfo".
    std::function<void()> showCloneInformation;
    std::function<void(int group)> repeaterWindow;
    std::function<void(const CharacterPatternRequest& request)> characterEditor;
    // Whether maker mode is open; none: never.
    std::function<bool()> makerModeOpen;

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

    // AppOperations.
    std::string serialNumberText() override;
    std::span<const std::uint8_t> identityBlock() override;
    void newFile() override;
    void openFile() override;
    void save() override;
    void saveAs() override;
    bool isUntitled() override;
    std::string recentFile(int index) override;
    void openRecentFile(int index) override;
    bool canPrintCurrent() override { return sheetCanPrint && sheetCanPrint(); }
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
    void showItemHelp(int item, int record) override;
    void copyToClipboard(std::string_view text) override;
    void updateModified() override;
    void runDataCheck() override;
    const cmcEeprom* initialImage() override;
    void errorMessage(std::string_view key) override;
    void openRepeaterGroup(int group) override;
    void openCharacterEditor(const CharacterPatternRequest& request) override;
    bool makerMode() override { return makerModeOpen && makerModeOpen(); }

private:
    bool saveAsChosen();

    ImageSet& images_;
    ModelController& models_;
    cmcGTex& texts_;
    cmcScreen& screen_;
    cmcSettings& settings_;
    CloneCommands* clone_ = nullptr;
    cmcEvMan* bus_;
    bool titleModified_ = false;
};

}  // namespace qx
