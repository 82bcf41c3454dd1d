#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/AppItemOperations.h"
#include "app/ChannelCsv.h"
#include "app/CloneCommands.h"
#include "app/CloneMan.h"
#include "app/ImageSet.h"
#include "app/ModelController.h"
#include "app/PrintJob.h"
#include "app/Settings.h"
#include "checks/WarningCheckList.h"
#include "comm/EvMan.h"
#include "formats/FCacheLists.h"
#include "overlay/CellParser.h"
#include "overlay/GTex.h"
#include "overlay/SelList.h"
#include "sheets/EditCommands.h"
#include "sheets/ItemCellChecker.h"
#include "sheets/ItemHandler.h"
#include "sheets/ModelTree.h"
#include "sheets/RecordStore.h"
#include "sheets/SheetClipboard.h"
#include "sheets/SheetContext.h"

namespace qx {

class cmcScreen;

// The application controller: it owns every long-lived object of a running
// program and wires them together, in the order they depend on one another.
// The desktop program adds its windows through the operations' hooks; no
// object here knows a window.
class indMain {
public:
    // Needs a timer host (the bus ticks from the start). The overlay files
    // are read from the data folder.
    indMain(cmcScreen& screen, cmcSettings& settings, bool makerMode = false);
    ~indMain();
    indMain(const indMain&) = delete;
    indMain& operator=(const indMain&) = delete;

    // The model variant of the settings with its factory data as a new,
    // untitled image, and the tree built for it. Given a file, the file is
    // opened in its place (its own variant); the new image only when it
    // cannot be opened, after the message that says why.
    void start(const std::string& path = {});

    // The tree of the current variant and maker mode, checked and marked.
    // Views that mirror it rebuild from it after the callback.
    void rebuildTree();
    std::function<void()> onTreeRebuilt;

    // "name - title", the file's name without its folder ("Untitled" for a
    // new image), with a "*" while the image is modified.
    std::string caption();

    // Settings in, settings out: the operations keep the values the menus
    // show while the program runs.
    void saveSettings();

    int kind() const { return models.kind(); }
    // A bank's name as the channel sheet shows it, trailing blanks dropped.
    std::string bankName(int bank);
    bool makerMode() const { return makerMode_; }
    // Opens maker mode after the caution; false when declined or already open.
    bool openMakerMode();

    // Every read from a radio is also kept, byte for byte as received, in a
    // dated clone data file in the user's data folder, and listed among the
    // recent files. The read never depends on it; the path of the last one
    // kept, empty when it could not be written.
    std::string keepReadBackup();
    const std::string& lastBackup() const { return lastBackup_; }

    // Edit > Undo and Redo: the image as it was before the last action (or
    // after the last one undone); false when there is none. The tree, the
    // check marks and the sheets follow as after a file open, and the
    // modified flag is the bytes' own again.
    bool undo();
    bool redo();
    bool canUndo() { return handler.history().canUndo(); }
    bool canRedo() { return handler.history().canRedo(); }

    // Tab-separated text pasted into a sheet from its current cell, as one
    // action; the refused cells and what did not fit are told in one
    // message box at the end, the good cells stay.
    PasteResult pasteText(SheetView& view, std::string_view text);

    // A channel plan added to the open image as one action.
    CsvImportResult importChannelPlan(std::string_view csv, const CsvImportOptions& options = {});
    // File > Import channel plan: the plan file added into `bank` (-1: the
    // bank each row names), one action; what was added and every refused row
    // are told in one message box. False when nothing was added.
    bool importChannelPlanFile(const std::string& path, int bank);
    // File > Export channel plan: the channels of `bank` (-1: every bank)
    // written to `path`, replacing it only once the whole plan is written.
    // False, with a message, when it could not be written.
    bool exportChannelPlanFile(const std::string& path, int bank);

    cmcScreen& screen;
    cmcSettings& settings;
    // Where windows remembered by an earlier run are looked up; none looks
    // only at those of this run.
    const cmcSettingsStorage* storage = nullptr;
    cmcGTex texts;
    cmcHelpGTex help;
    cmcEvMan bus;
    ImageSet images;
    ModelController models;
    indCloneMan clone;
    CloneCommands cloneCommands;
    cmcCellParser parser;
    cmcFCache cache;
    FCacheSelectionLists lists;
    BusSheetContext sheets;
    AppItemOperations ops;
    ItemHandler handler;
    // The records Copy took, for Paste; kept across files and model changes
    // (Paste looks at their kind).
    RecordStore editClipboard;
    EditCommands editCommands;
    ItemCellChecker checker;
    WarningCheckList checks;
    std::unique_ptr<ModelTree> tree;
    // The running print job; the desktop program supplies the printer.
    PrintJob printJob{screen, texts, &bus};

private:
    static void onBus(void* self, const cmcEvMsg& message);
    // The image changed under every view at once.
    void imageRestored();

    bool makerMode_;
    bool starting_ = false;
    std::string lastBackup_;
};

}  // namespace qx
