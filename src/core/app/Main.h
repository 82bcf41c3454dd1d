#pragma once

#include <memory>
#include <string>

#include "app/CloneCommands.h"
#include "app/CloneMan.h"
#include "app/Document.h"
#include "app/EditMenu.h"
#include "app/PrintJob.h"
#include "app/Settings.h"
#include "app/Shell.h"
#include "archive/Recorder.h"
#include "checks/WarningCheckList.h"
#include "comm/EvMan.h"
#include "overlay/GTex.h"
#include "sheets/ModelTree.h"

namespace qx {

// The desktop program's controller: the overlay texts and the notification
// bus of the run, the document they serve, and what only a running desktop
// program has: the radio commands, the model tree with its check marks, the
// Edit menu, the print job and the settings kept between runs. It hears the
// bus on behalf of the main window and shows what it hears through the
// shell; no object here knows a window.
class indMain {
private:
    std::unique_ptr<Shell> ownShell_;  // before `shell`, which may be it

public:
    // Needs a timer host (the bus ticks from the start). The overlay files
    // are read from the data folder.
    indMain(Shell& shell, Settings& settings, bool makerMode = false);
    // Without a desktop (printing to a file): messages go to `screen`.
    indMain(Screen& screen, Settings& settings, bool makerMode = false);
    ~indMain();
    indMain(const indMain&) = delete;
    indMain& operator=(const indMain&) = delete;

    // The model variant of the settings with its factory data as a new,
    // untitled image, and the tree built for it. Given a file, the file is
    // opened in its place (its own variant); the new image only when it
    // cannot be opened, after the message that says why.
    void start(const std::string& path = {});

    // The tree of the current variant and maker mode, checked and marked;
    // the shell's tree view follows.
    void rebuildTree();

    // What the settings keep of the run besides the preferences the menus
    // change in them directly.
    void saveSettings();

    ModelKind kind() const { return doc.kind(); }
    bool makerMode() const { return makerMode_; }
    // Opens maker mode after the caution; false when declined or already open.
    bool openMakerMode();

    // Every read from a radio is kept (CloneCommands::keepReads); the path
    // of the last one kept, empty when it could not be written.
    const std::string& lastBackup() const { return cloneCommands.lastBackup(); }

    Shell& shell;
    Settings& settings;
    // Where windows remembered by an earlier run are looked up; none looks
    // only at those of this run.
    const SettingsStorage* storage = nullptr;
    cmcGTex texts;
    cmcHelpGTex help;
    cmcEvMan bus;
    Document doc;
    indCloneMan clone;
    CloneCommands cloneCommands;
    WarningCheckList checks;
    EditMenu editMenu;
    std::unique_ptr<ModelTree> tree;
    // The archive the settings (or the environment) name, opened at first
    // use; the radio commands record into it while the settings say so.
    Recorder archive;
    // The running print job; the desktop program supplies the printer.
    PrintJob printJob{shell, texts, &bus};

private:
    indMain(std::unique_ptr<Shell> own, Shell* shell, Settings& settings, bool makerMode);
    static void onBus(void* self, const BusMessage& message);
    void portChanged(bool portChosen);

    bool makerMode_;
    bool starting_ = false;
};

}  // namespace qx
