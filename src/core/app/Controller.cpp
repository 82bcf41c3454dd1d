/*
 * Wires the application's long-lived objects together and keeps one tree of the image in step with
 * them. The constructor points the texts and help at their overlay files, gives the clone manager
 * the settings' port and speed, and sets callbacks so that a radio read, a model change or a
 * replaced image rebuilds the tree. start opens a file or makes a new image while starting_ holds
 * those rebuilds back, then builds the tree once. The bus listener registered here handles
 * tree-rebuild and take-reference messages and passes every other message to the tree.
 */
#include "app/Controller.h"

#include <ctime>
#include <filesystem>

#include "app/FileCommands.h"
#include "comm/BusMessages.h"
#include "common/Paths.h"
#include "common/Screen.h"
#include "image/FileResult.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"

namespace qx {
namespace {

// Both overlay file names grow from this base: the texts add ".OVL", the help "H.OVL".
constexpr const char* kOverlayBase = "KT5513B";

}  // namespace

indMain::indMain(cmcScreen& screenIn, cmcSettings& settingsIn, bool makerMode)
    : screen(screenIn),
      settings(settingsIn),
      doc(texts, screen, settings, &bus),
      clone(texts, screen),
      cloneCommands(doc.images, doc.models, clone, texts, screen),
      checks(
          texts, doc.parser, doc.checker, [this] { return doc.kind(); }, &bus),
      makerMode_(makerMode) {
    texts.setFileSource(dataFilePath(std::string(kOverlayBase) + ".OVL"));
    help.setFileSource(dataFilePath(std::string(kOverlayBase) + "H.OVL"));

    clone.setImageSize(place::kImageSize);
    clone.setPort(settings.port);
    clone.setHighSpeed(settings.highSpeed);
    cloneCommands.dataCheck = &checks;
    cloneCommands.makerMode = makerMode_;
    cloneCommands.askUnsavedChanges = [this] { return doc.ops.askUnsavedChanges(false); };
    // The received bytes are kept as a backup first, then the tree is made for the image just
    // read.
    cloneCommands.onImageRead = [this] {
        keepReadBackup();
        rebuildTree();
    };

    doc.ops.setCloneCommands(&cloneCommands);
    doc.ops.dataCheck = [this] { checks.run(); };
    doc.ops.makerModeOpen = [this] { return makerMode_; };

    // Both hooks do nothing while start runs, so only the tree built at the end of start is made.
    doc.models.onModelChanged = [this](ModelKind) {
        if (!starting_) rebuildTree();
    };
    doc.models.onImageReplaced = [this] {
        if (!starting_) rebuildTree();
    };
    bus.registerListener(&indMain::onBus, this);
}

// The listener is removed so the bus keeps no pointer to this object, and the checks let go of the
// tree before it is destroyed.
indMain::~indMain() {
    bus.unregisterListener(&indMain::onBus, this);
    checks.attachTree(nullptr);
}

void indMain::start(const std::string& path) {
    const ModelKind kind = modelKindFromNumber(settings.modelType);
    // One tree at the end, not one for each step on the way; a file named at
    // start brings its own variant, so the settings' factory data are read
    // only when there is none to open.
    starting_ = true;
    doc.images.markSaved({});  // nothing is open yet that the file could replace unsaved
    if (path.empty() || !doc.ops.openImage(path)) {
        doc.models.changeModel(kind, false);
        doc.models.newImage();
    }
    starting_ = false;
    // The image that start ended with becomes the reference copy.
    doc.images.takeReference(doc.images.initial());
    rebuildTree();
}

void indMain::rebuildTree() {
    // The checks are detached before the old tree is replaced, so they never hold a destroyed
    // tree.
    checks.attachTree(nullptr);
    tree = doc.buildTree(makerMode_);
    checks.attachTree(tree.get());  // checks at once
    if (onTreeRebuilt) onTreeRebuilt();
}

bool indMain::openMakerMode() {
    if (makerMode_) return false;
    if (screen.messageBox(texts.text("GI_Sys_AppTitle"), texts.message("GI_Mess_Maker_Caution"),
                          MsgIcon::Warning, MsgButtons::OkCancel) != MsgAnswer::Ok)
        return false;
    makerMode_ = true;
    cloneCommands.makerMode = true;
    rebuildTree();
    return true;
}

// The file is named by the local time stamp, an underscore and the kind's short name, with ".dat".
// A folder that cannot be made is ignored here and shows up as a failed save, which leaves
// lastBackup_ empty and returns an empty path.
std::string indMain::keepReadBackup() {
    lastBackup_.clear();
    const std::string folder = userDataFolder() + "reads/";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H%M%S", &local);
    const std::string path = folder + stamp + "_" + kindShortName(doc.kind()) + ".dat";
    // The copy holds the bytes as received, not the document's image.
    cmcEeprom copy;
    copy.copyFrom(cloneCommands.receivedImage());
    if (saveCloneFile(path, copy) != kFileOk) return {};
    lastBackup_ = path;
    doc.ops.addRecent(path);
    return path;
}

void indMain::saveSettings() {
    // Only the model kind goes back into the settings.
    settings.modelType = numberOf(doc.kind());
}

// Called by the bus with the indMain that registered itself. Any message other than these two goes
// to the tree with the current bytes, and onTreeRebuilt runs only when the tree reports that it
// handled the message.
void indMain::onBus(void* self, const cmcEvMsg& message) {
    auto* c = static_cast<indMain*>(self);
    if (message.type() == busmsg::kTreeRebuild) {
        c->rebuildTree();
        return;
    }
    if (message.type() == busmsg::kTakeReference) {
        c->doc.images.takeReference(c->doc.image());
        return;
    }
    if (c->tree && c->tree->handleMessage(message, c->doc.image().bytes()) && c->onTreeRebuilt)
        c->onTreeRebuilt();
}

}  // namespace qx
