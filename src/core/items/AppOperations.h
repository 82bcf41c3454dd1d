#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "image/Kinds.h"
#include "items/ItemHelp.h"

namespace qx {

class cmcEeprom;
struct CharacterPatternRequest;

// The application's operations and settings that items start and show. The
// application layer implements them; the item handler knows only this, so
// sheets never reach into the application. Every operation may open windows:
// the handler calls them only for events, never for a query.
class AppOperations {
public:
    virtual ~AppOperations() = default;

    // File menu.
    virtual void newFile() = 0;
    virtual void openFile() = 0;
    virtual void save() = 0;  // under the current name
    virtual void saveAs() = 0;
    virtual bool isUntitled() = 0;
    // Empty when the entry is unused.
    virtual std::string recentFile(int index) = 0;
    virtual void openRecentFile(int index) = 0;
    virtual bool canPrintCurrent() = 0;
    virtual void print(bool allSheets) = 0;
    virtual void exit() = 0;

    // View and port settings.
    virtual int fontSizeIndex() = 0;
    virtual void applyFontSize(int index) = 0;
    virtual bool toolBarVisible() = 0;
    virtual void toggleToolBar() = 0;
    virtual int port() = 0;
    // Selecting a port or its speed is announced to whoever talks to the radio.
    virtual void selectPort(int port) = 0;
    virtual void usbPortNotice() = 0;
    virtual int speedHigh() = 0;
    virtual void setSpeedHigh(int flag) = 0;

    // Clone and model.
    virtual void cloneRead() = 0;
    virtual void cloneWrite() = 0;
    virtual void cloneInformation() = 0;
    virtual ModelKind modelKind() = 0;
    virtual void changeModel(ModelKind kind, bool ask) = 0;

    // Windows.
    virtual void about() = 0;
    virtual void openSheet(std::string_view name) = 0;
    // The help file's contents.
    virtual void showHelpContents() = 0;
    // The help topic that `help` names; the application finds its context
    // number in the help overlay.
    virtual void showItemHelp(const HelpName& help) = 0;
    virtual void copyToClipboard(std::string_view text) = 0;
    // Model code, second value and identity bytes of the last identity read
    // (comm/IdentityBlock.h); empty before one.
    virtual std::span<const std::uint8_t> identityBlock() { return {}; }
    // The variant of the radio last identified, as the clone information
    // names it.
    virtual ModelKind radioKind() { return modelKind(); }
    // Entries of the main window's Edit menu; -1 when there is no such menu.
    // A query of the Edit menu fills an empty one with its placeholder.
    virtual int editMenuEntries() { return -1; }
    // Whether the maker-detail switch enables the battery-threshold cells.
    virtual bool makerDetail() { return false; }
    // Whether maker mode is open: the debug menu is offered only then.
    virtual bool makerMode() { return false; }

    // The factory data of the current model, which blank records come from;
    // null when there is none (blank records are then cleared).
    virtual const cmcEeprom* initialImage() { return nullptr; }
    // The repeater set window of one repeater group.
    virtual void openRepeaterGroup(int group) { (void)group; }
    // The character pattern editor on the pattern of a cell; its OK hands
    // the pattern back to the cell.
    virtual void openCharacterEditor(const CharacterPatternRequest& request) { (void)request; }
    // An error box with the text of `key`, captioned with the application's title.
    virtual void errorMessage(std::string_view key) { (void)key; }

    // After every change: compare the main image with the saved copy and set
    // the modified flag when they differ (a flag already set stays set).
    virtual void updateModified() = 0;
    // The delayed check ran out: run the warning check list.
    virtual void runDataCheck() {}
};

}  // namespace qx
