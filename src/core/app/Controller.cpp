#include "app/Controller.h"

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/FileCommands.h"
#include "comm/BusMessages.h"
#include "common/AtomicFile.h"
#include "common/Paths.h"
#include "common/Screen.h"
#include "formats/TextNumbers.h"
#include "image/Banks.h"
#include "image/FieldAccess.h"
#include "image/FileResult.h"
#include "image/FixedPlaces.h"
#include "image/MemoryMap.h"

namespace qx {
namespace {

constexpr const char* kOverlayBase = "KT5513B";
constexpr int kBankNameKind = 15;  // the bank records hold the banks' names

std::string fileNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string bankName(cmcEeprom& image, int bank) {
    cmcFieldAccess names(image.bytes());
    names.load(kBankNameKind, bank);
    std::string s = names.text(FieldId::K15_Text);
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

}  // namespace

indMain::indMain(cmcScreen& screenIn, cmcSettings& settingsIn, bool makerMode)
    : screen(screenIn),
      settings(settingsIn),
      images(place::kImageSize),
      models(images, texts, screen),
      clone(texts, screen),
      cloneCommands(images, models, clone, texts, screen),
      parser(texts),
      cache(texts, parser),
      lists(cache),
      sheets(bus),
      ops(images, models, texts, screen, &cloneCommands, &bus),
      handler(images.main(), texts, lists, sheets, ops, &bus),
      editCommands(images.main(), texts, screen, ops, sheets, editClipboard, &bus),
      checker(handler),
      checks(
          texts, parser, checker, [this] { return models.kind(); }, &bus),
      makerMode_(makerMode) {
    texts.setFileSource(dataFilePath(std::string(kOverlayBase) + ".OVL"));
    help.setFileSource(dataFilePath(std::string(kOverlayBase) + "H.OVL"));

    clone.setImageSize(place::kImageSize);
    clone.setPort(settings.port);
    clone.setHighSpeed(settings.highSpeed);
    cloneCommands.dataCheck = &checks;
    cloneCommands.makerMode = makerMode_;
    cloneCommands.askUnsavedChanges = [this] { return ops.askUnsavedChanges(false); };
    cloneCommands.onImageRead = [this] {
        keepReadBackup();
        rebuildTree();
    };

    ops.comPort = settings.portNumber;
    ops.highSpeed = settings.highSpeed ? 1 : 0;
    ops.fontIndex = settings.fontPercent;
    ops.toolBar = settings.toolbarVisible;
    for (int i = settings.recent.count() - 1; i >= 0; --i)
        ops.addRecent(settings.recent.path(i));
    ops.dataCheck = [this] { checks.run(); };
    editCommands.attach(handler);

    models.onModelChanged = [this](int) {
        if (!starting_) rebuildTree();
    };
    images.onLoaded([this] { handler.history().clear(); });
    models.onImageReplaced = [this] {
        if (!starting_) rebuildTree();
    };
    bus.registerListener(&indMain::onBus, this);
}

indMain::~indMain() {
    bus.unregisterListener(&indMain::onBus, this);
    checks.attachTree(nullptr);
}

void indMain::start(const std::string& path) {
    const int kind =
        settings.modelType >= 0 && settings.modelType < kModelKindCount ? settings.modelType : 0;
    // One tree at the end, not one for each step on the way; a file named at
    // start brings its own variant, so the settings' factory data are read
    // only when there is none to open.
    starting_ = true;
    images.markSaved();  // nothing is open yet that the file could replace unsaved
    if (path.empty() || !ops.openImage(path)) {
        models.changeModel(kind, false);
        models.newImage();
    }
    starting_ = false;
    rebuildTree();
}

void indMain::rebuildTree() {
    checks.attachTree(nullptr);
    tree = std::make_unique<ModelTree>(texts, parser, models.kind(), makerMode_,
                                       [this](int b) { return bankName(b); });
    tree->refreshBankIcons(images.main().bytes());
    checks.attachTree(tree.get());  // checks at once
    if (onTreeRebuilt) onTreeRebuilt();
}

std::string indMain::bankName(int bank) {
    return qx::bankName(images.main(), bank);
}

std::string indMain::caption() {
    const std::string name = ops.isUntitled() ? "Untitled" : fileNameOf(ops.currentPath());
    return name + (images.isModified() ? " *" : "") + " - " + texts.text("GI_Sys_AppTitle");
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
    const std::string path = folder + stamp + "_" + kindShortName(models.kind()) + ".dat";
    cmcEeprom copy;
    copy.copyFrom(cloneCommands.receivedImage());
    if (saveCloneFile(path, copy) != kFileOk) return {};
    lastBackup_ = path;
    ops.addRecent(path);
    return path;
}

void indMain::saveSettings() {
    settings.portNumber = ops.comPort;
    settings.highSpeed = ops.highSpeed != 0;
    settings.fontPercent = ops.fontIndex;
    settings.toolbarVisible = ops.toolBar;
    settings.modelType = models.kind();
    settings.recent.clear();
    for (const std::string& p : ops.recentFiles())
        settings.recent.append(p);
}

bool indMain::undo() {
    if (!handler.history().undo()) return false;
    imageRestored();
    return true;
}

bool indMain::redo() {
    if (!handler.history().redo()) return false;
    imageRestored();
    return true;
}

void indMain::imageRestored() {
    images.recomputeModified();
    ops.updateModified();
    // Bank sizes and names may be other ones: the tree is made again, which
    // runs the checks, whose end redraws the bank pictures and the sheets.
    bus.post(busmsg::kTreeRebuild);
}

PasteResult indMain::pasteText(SheetView& view, std::string_view text) {
    const PasteResult r = pasteSheetText(view, handler, text);
    ops.updateModified();
    if (!r.complete())
        screen.messageBox(texts.text("GI_Sys_AppTitle"),
                          "Not every value of the paste was taken:\n" + r.report(),
                          MsgIcon::Warning, MsgButtons::Ok);
    return r;
}

CsvImportResult indMain::importChannelPlan(std::string_view csv, const CsvImportOptions& options) {
    CsvImportResult r;
    {
        const EditHistory::Action action(handler.history());
        r = importChannelCsv(images.main(), images.initial(), models.kind(), CtcssList::load(texts),
                             csv, options);
    }
    ops.updateModified();
    if (r.imported > 0) bus.post(busmsg::kTreeRebuild);
    return r;
}

bool indMain::importChannelPlanFile(const std::string& path, int bank) {
    const std::string title = texts.text("GI_Sys_AppTitle");
    std::string text;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream csv;
    if (in) csv << in.rdbuf();
    if (!in || in.bad()) {
        textnum::assignFormat(text, texts.message("GI_Mess_Plan_ReadError").c_str(),
                              fileNameOf(path).c_str());
        screen.messageBox(title, text, MsgIcon::Error, MsgButtons::Ok);
        return false;
    }
    CsvImportOptions options;
    options.bank = bank;
    const CsvImportResult r = importChannelPlan(csv.str(), options);
    if (!r.ok()) {
        textnum::assignFormat(text, texts.message("GI_Mess_Plan_Failed").c_str(),
                              r.failure.c_str());
        screen.messageBox(title, text, MsgIcon::Error, MsgButtons::Ok);
        return false;
    }
    textnum::assignFormat(text, texts.message("GI_Mess_Plan_Imported").c_str(), r.imported);
    if (!r.refused.empty()) {
        // Every refused row is named, however many: the user fixes them from
        // this list. A long list is cut only where a box could not show it.
        constexpr std::size_t kShown = 40;
        text += "\n\n" + texts.message("GI_Mess_Plan_Refused");
        for (std::size_t i = 0; i < r.refused.size() && i < kShown; ++i)
            text += "\n" + r.refused[i].text();
        if (r.refused.size() > kShown) {
            std::string more;
            textnum::assignFormat(more, texts.message("GI_Mess_Plan_More").c_str(),
                                  int(r.refused.size() - kShown));
            text += "\n" + more;
        }
    }
    screen.messageBox(title, text, r.refused.empty() ? MsgIcon::Information : MsgIcon::Warning,
                      MsgButtons::Ok);
    return r.imported > 0;
}

bool indMain::exportChannelPlanFile(const std::string& path, int bank) {
    const std::string csv =
        exportChannelCsv(images.main(), models.kind(), CtcssList::load(texts), bank);
    const FileWrite written = writeFileAtomically(path, csv);
    if (!written) {
        std::string text;
        textnum::assignFormat(text, texts.message("GI_Mess_Plan_WriteError").c_str(),
                              fileNameOf(path).c_str());
        text += "\n\n" + std::string(std::strerror(written.error));
        screen.messageBox(texts.text("GI_Sys_AppTitle"), text, MsgIcon::Error, MsgButtons::Ok);
        return false;
    }
    return true;
}

void indMain::onBus(void* self, const cmcEvMsg& message) {
    auto* c = static_cast<indMain*>(self);
    if (message.type() == busmsg::kTreeRebuild) {
        c->rebuildTree();
        return;
    }
    if (c->tree && c->tree->handleMessage(message, c->images.main().bytes()) && c->onTreeRebuilt)
        c->onTreeRebuilt();
}

}  // namespace qx
