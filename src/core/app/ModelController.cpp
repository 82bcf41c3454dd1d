/*
 * Holds the model variant and moves data between the images. loadInitialFile fills the initial
 * image from the kind's data file. takeFactoryData copies that image into the main one and packs
 * it. open, openMemory and detectVariant put new data into the main image and then follow the
 * variant it holds. The kind starts unset, so the first changeModel always loads. A change of
 * variant or of the image ends with a tree rebuild request on the bus, when there is a bus.
 */
#include "app/ModelController.h"

#include "app/FileCommands.h"
#include "app/FileMessages.h"
#include "comm/BusMessages.h"
#include "comm/EvMan.h"
#include "common/Fatal.h"
#include "common/Paths.h"
#include "common/Screen.h"
#include "image/FileResult.h"
#include "image/MemoryMap.h"
#include "image/Prepare.h"
#include "overlay/GTex.h"

namespace qx {

ModelController::ModelController(ImageSet& images, cmcGTex& texts, Screen& screen, cmcEvMan* bus)
    : images_(images), texts_(texts), screen_(screen), bus_(bus) {}

std::string ModelController::initialFilePath(ModelKind kind) {
    return dataFilePath(texts_.text("GI_App_InitialFile", numberOf(kind)));
}

void ModelController::loadInitialFile(ModelKind kind) {
    const std::string path = initialFilePath(kind);
    FileImage file;
    configureAppFile(file);
    cmcEeprom& initial = images_.initial();
    // The initial image is sized like the main image before the read, so that both share one
    // layout.
    initial.resize(images_.main().size());
    file.attach(initial);
    CloneRangeList ranges = fileRangeList();
    int code = file.read(path, &ranges);
    if (code != kFileOk) {
        showFileProblem(screen_, texts_, {code, path, file.systemError(), file.failedLine()});
        // The message is shown first, then the program ends: no variant can run without its
        // factory data.
        fatal("Cannot open '" + path + "'.");
    }
    expandTemplate(initial);
}

bool ModelController::changeModel(ModelKind kind, bool ask) {
    // An unset kind_ never equals a kind, so the first call always goes on to load.
    if (kind == kind_) return true;
    if (ask &&
        screen_.messageBox(texts_.text("GI_Sys_AppTitle"), texts_.message("GI_AppMess_ChangeModel"),
                           MsgIcon::Warning, MsgButtons::OkCancel) != MsgAnswer::Ok)
        return false;
    kind_ = kind;
    loadInitialFile(kind);
    // When the change is not asked (a variant detected from an image), the main image keeps its
    // data and only the initial image follows the new kind.
    if (ask) takeFactoryData();
    treeRebuild();
    return true;
}

ModelKind ModelController::detectVariant() {
    cmcEeprom& main = images_.main();
    changeModel(detectKind(main), false);
    // Runs after changeModel, so preparing uses the initial image of the variant just detected.
    prepareImage(main, images_.initial(), kind(), PrepareMode::UnpackFirst);
    return kind();
}

FileOutcome ModelController::open(const std::string& path, Tell tell) {
    // The file is read into scratch, so on a failure the main image is left as it was.
    cmcEeprom scratch;
    FileProblem problem{0, path, 0, 0};
    problem.code = openCloneFile(path, scratch, newerDataLockedOut(texts_), nullptr,
                                 &problem.systemError, &problem.line);
    const FileOutcome outcome = fileOutcome(texts_, problem);
    if (!outcome) {
        if (tell == Tell::User) showFileOutcome(screen_, texts_, outcome);
        return outcome;
    }
    images_.main().copyFrom(scratch);
    detectVariant();
    // The path is recorded only after the copy and the variant switch have succeeded.
    images_.markLoaded(path);
    return outcome;
}

ModelKind ModelController::openMemory(const cmcEeprom& memory, const std::string& name) {
    images_.main().copyFrom(memory);
    const ModelKind held = detectVariant();
    images_.markLoadedAs(name);
    return held;
}

FileOutcome ModelController::save(const std::string& path, Tell tell) {
    FileProblem problem{0, path, 0, 0};
    // Saving needs the initial image and the kind as well as the main image.
    problem.code =
        saveMainImage(path, images_.main(), images_.initial(), kind(), &problem.systemError);
    const FileOutcome outcome = fileOutcome(texts_, problem);
    // The image counts as saved only when the write succeeded; a failure leaves its saved state
    // unchanged.
    if (outcome)
        images_.markSaved(path);
    else if (tell == Tell::User)
        showFileOutcome(screen_, texts_, outcome);
    return outcome;
}

void ModelController::newImage() {
    takeFactoryData();
    treeRebuild();
}

void ModelController::takeFactoryData() {
    images_.main().copyFrom(images_.initial());
    // The factory data always fit; an overflow here would be a broken data file.
    packImage(images_.main(), kind(), PackMode::File);
    images_.markLoaded();
}

void ModelController::treeRebuild() {
    // The message carries the current kind's number.
    if (bus_) bus_->send(busmsg::kTreeRebuild, numberOf(kind()));
}

}  // namespace qx
