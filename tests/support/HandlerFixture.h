/*
 * Builds a gtest fixture that runs an ItemHandler on a model kind's factory image, with a fake
 * application and a fake sheet context standing in for the rest of the program. FakeApp answers
 * each query from a public field a test sets beforehand, and turns each requested operation into a
 * short string appended to calls, or into a counter, so a test checks what the handler asked for
 * by reading that log. HandlerTest builds its members in declaration order, so the image, overlay
 * texts, lists, sheets and app all exist before the handler is made from them. Its ask and send
 * hand a temporary cell to the handler and return the one shared answer.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/formats/FakeLists.h"
#include "core/overlay/OverlayFixture.h"
#include "image/Eeprom.h"
#include "items/AppOperations.h"
#include "sheets/CharacterEditor.h"
#include "sheets/ItemHandler.h"
#include "support/Images.h"

namespace qx::test {

// The application as the item handler sees it: settings to read and a log
// of the operations it was asked for.
struct FakeApp : AppOperations {
    // Each operation adds one entry in call order, e.g. selectPort(2) then save() give {"port 2",
    // "save"}.
    std::vector<std::string> calls;
    // Three empty names, so recentFile(0) to recentFile(2) answer "" until a test fills them.
    std::vector<std::string> recent = {"", "", ""};
    ModelKind kind = ModelKind::Lmr;
    int portNumber = 1;
    int speed = 0;
    int fontIndex = 1;
    bool toolBar = true;
    bool untitled = false;
    bool printable = true;
    // These are counted rather than logged, so they never appear in calls.
    int modifiedUpdates = 0;
    int dataChecks = 0;
    int editEntries = -1;

    void log(std::string s) { calls.push_back(std::move(s)); }
    void newFile() override { log("new"); }
    void openFile() override { log("open"); }
    void save() override { log("save"); }
    void saveAs() override { log("save as"); }
    bool isUntitled() override { return untitled; }
    std::string recentFile(int i) override {
        // Any index outside the list, negative included, answers "" rather than reading out of
        // range.
        return i >= 0 && i < static_cast<int>(recent.size()) ? recent[static_cast<size_t>(i)] : "";
    }
    void openRecentFile(int i) override { log("recent " + std::to_string(i)); }
    bool canPrintCurrent() override { return printable; }
    void print(bool all) override { log(all ? "print all" : "print current"); }
    void exit() override { log("exit"); }
    int fontSizeIndex() override { return fontIndex; }
    void applyFontSize(int i) override { log("font " + std::to_string(i)); }
    bool toolBarVisible() override { return toolBar; }
    void toggleToolBar() override { log("toolbar"); }
    int port() override { return portNumber; }
    void selectPort(int p) override { log("port " + std::to_string(p)); }
    void usbPortNotice() override { log("usb notice"); }
    int speedHigh() override { return speed; }
    void setSpeedHigh(int f) override { log("speed " + std::to_string(f)); }
    void cloneRead() override { log("clone read"); }
    void cloneWrite() override { log("clone write"); }
    void cloneInformation() override { log("clone info"); }
    ModelKind modelKind() override { return kind; }
    void changeModel(ModelKind k, bool ask) override {
        // For example, a kind whose numberOf is 3, asked with ask true, logs "model 3 ask", and
        // with ask false just "model 3".
        log("model " + std::to_string(numberOf(k)) + (ask ? " ask" : ""));
    }
    void about() override { log("about"); }
    void openSheet(std::string_view name) override { log("sheet " + std::string(name)); }
    void showHelpContents() override { log("help contents"); }
    void showItemHelp(const HelpName& help) override {
        log("help " + std::string(help.topicKey) + " " + help.name);
    }
    void copyToClipboard(std::string_view text) override { log("clip " + std::string(text)); }
    void updateModified() override { ++modifiedUpdates; }
    void runDataCheck() override { ++dataChecks; }
    int editMenuEntries() override { return editEntries; }
    void errorMessage(std::string_view key) override { log("error " + std::string(key)); }
    const cmcEeprom* initialImage() override { return initial; }
    void openRepeaterGroup(int group) override { log("repeaters " + std::to_string(group)); }
    void openCharacterEditor(const CharacterPatternRequest& r) override {
        // A request for record 4 of size 8 by 16 with digits "12" logs "pattern 4 8x16 12".
        log("pattern " + std::to_string(r.record) + " " + std::to_string(r.size.width) + "x" +
            std::to_string(r.size.height) + " " + r.digits);
    }
    // This stays null unless a test points it at an image, and initialImage returns it as is.
    const cmcEeprom* initial = nullptr;
};

// The open sheet's bank, as a test sets it.
struct FakeSheets : SheetContext {
    RecordRange bank;
    RecordRange group;
    RecordRange currentBank() override { return bank; }
    RecordRange currentGroup() override { return group; }
};

inline std::vector<std::string> handlerOverlay() {
    return {
        "#GI_AppInd_TimerOff", "Off", "#", "#GI_AppUnitIdMax", "9999999", "#", "#GI_AppItem_Ctcss",
        "67.0,71.9,74.4",      "#"};
}

// A handler on a factory image of a model kind, with the lists a test adds.
class HandlerTest : public ::testing::Test {
protected:
    // Keeps the kind the app reports and the image in step, so a test calls it before asking the
    // handler anything.
    void useKind(ModelKind kind) {
        app.kind = kind;
        image = factoryImage(kind);
    }

    // Every call writes into the same answer member, so a reference kept from an earlier call
    // shows the result of the latest one.
    const ItemAnswer& ask(int cellType, int item, int record = 0) {
        handler.query(CellRef::temporary(cellType, item, record), answer);
        return answer;
    }
    const ItemAnswer& send(int cellType, int item, int record, const ItemEvent& e) {
        handler.event(CellRef::temporary(cellType, item, record), e, answer);
        return answer;
    }

    FakeApp app;
    FakeSheets sheets;
    FakeLists lists;
    MemoryOverlay ovl{handlerOverlay()};
    cmcEeprom image = factoryImage(ModelKind::Lmr);
    // This must stay declared after every member it is built from, since members are constructed
    // in declaration order.
    ItemHandler handler{image, ovl.texts, lists, sheets, app};
    ItemAnswer answer;
};

}  // namespace qx::test
