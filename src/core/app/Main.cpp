#include "app/Main.h"

#include "app/ImageCompare.h"
#include "comm/BusMessages.h"
#include "common/Paths.h"
#include "common/Screen.h"
#include "image/FixedPlaces.h"

namespace qx {
namespace {

constexpr const char* kOverlayBase = "KT5513B";

}  // namespace

indMain::indMain(Shell& shellIn, Settings& settingsIn, bool makerMode)
    : indMain(nullptr, &shellIn, settingsIn, makerMode) {}

indMain::indMain(Screen& screen, Settings& settingsIn, bool makerMode)
    : indMain(std::make_unique<ScreenShell>(screen), nullptr, settingsIn, makerMode) {}

indMain::indMain(std::unique_ptr<Shell> own, Shell* shellIn, Settings& settingsIn, bool makerMode)
    : ownShell_(std::move(own)),
      shell(shellIn ? *shellIn : *ownShell_),
      settings(settingsIn),
      doc(texts, shell, settings, &bus),
      clone(texts, shell),
      cloneCommands(doc, clone, texts, shell, &bus),
      checks(
          texts, doc.parser(), doc.checker(), [this] { return doc.kind(); }, &bus),
      editMenu(texts, doc.parser(), doc.cells(), shell.frame, bus),
      archive(ArchiveLocation::chosen({}, settings.archiveLocation)),
      makerMode_(makerMode) {
    // This document alone is the one the window names: the others a run
    // makes (kept reads, compared files, fleet templates) stay out of it.
    doc.showTitleOn(&shell.frame);
    texts.setFileSource(dataFilePath(std::string(kOverlayBase) + ".OVL"));
    help.setFileSource(dataFilePath(std::string(kOverlayBase) + "H.OVL"));

    clone.setImageSize(place::kImageSize);
    clone.setPort(settings.port);
    clone.setHighSpeed(settings.highSpeed);
    cloneCommands.dataCheck = &checks;
    cloneCommands.makerMode = makerMode_;
    cloneCommands.files = &doc.commands();
    cloneCommands.keepReads = true;
    cloneCommands.archive = settings.archive ? &archive : nullptr;
    // What the archive did not take at once is said on the status line.
    archive.notice = [this](const std::string& text) { shell.notice(text); };
    // A write tells what it changes in the radio, against what the archive
    // (or a kept read) says it holds.
    cloneCommands.countChanges = [this](const WriteBaseline& from,
                                        std::span<const std::uint8_t> written) {
        return changesAgainst(doc, from, written);
    };
    cloneCommands.showChanges = [this](const WriteBaseline& from) {
        shell.windows->showComparison(baselineFile(from));
    };
    doc.commands().attach({&cloneCommands, &checks, &help, &editMenu, &makerMode_});
    bus.registerListener(&indMain::onBus, this);
}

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
    doc.markSaved({});  // nothing is open yet that the file could replace unsaved
    if (path.empty() || !doc.commands().openImage(path)) {
        doc.newImage(kind);
    }
    starting_ = false;
    doc.takeReference(doc.initialImage());
    rebuildTree();
}

void indMain::rebuildTree() {
    checks.attachTree(nullptr);
    tree = doc.buildTree(makerMode_);
    checks.attachTree(tree.get());  // checks at once
    shell.frame->treeChanged();
}

bool indMain::openMakerMode() {
    if (makerMode_) return false;
    if (shell.messageBox(texts.text("GI_Sys_AppTitle"), texts.message("GI_Mess_Maker_Caution"),
                         MsgIcon::Warning, MsgButtons::OkCancel) != MsgAnswer::Ok)
        return false;
    makerMode_ = true;
    cloneCommands.makerMode = true;
    rebuildTree();
    return true;
}

void indMain::saveSettings() {
    settings.modelType = numberOf(doc.kind());
}

void indMain::portChanged(bool portChosen) {
    // A port chosen outside the settings (the virtual radio) stays until the
    // user chooses one again; a change of speed alone keeps it.
    if (portChosen) clone.setPort(settings.port);
    clone.setHighSpeed(settings.highSpeed);
    // After the input that chose it: the menus and the toolbar show the port.
    bus.post(busmsg::kMenuStates);
    bus.post(busmsg::kToolStates);
}

void indMain::onBus(void* self, const BusMessage& message) {
    auto* c = static_cast<indMain*>(self);
    switch (message.type()) {
        case busmsg::kTreeRebuild:
            if (!c->starting_) c->rebuildTree();
            return;
        case busmsg::kPortChanged:
            return c->portChanged(message.first() != 0);
        case busmsg::kMenuStates:
            return c->shell.frame->menuStatesChanged();
        case busmsg::kToolStates:
            return c->shell.frame->toolStatesChanged();
        case busmsg::kStatus:
            return c->shell.showStatus(message.text(), {message.first(), message.second()});
        case busmsg::kAboutBox:
            return c->shell.dialogs->showAbout();
        case busmsg::kClosing:
            return c->shell.windows->sheetClosed(message.first());
        default:
            break;
    }
    if (message.type() == busmsg::kTakeReference) {
        c->doc.takeReference(c->doc.image());
        c->shell.showStatus(
            "Reference taken: the debug compare compares with the image as it is now");
        return;
    }
    if (c->tree && c->tree->handleMessage(message, c->doc.image().bytes()))
        c->shell.frame->treeChanged();
}

}  // namespace qx
