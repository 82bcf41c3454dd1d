#pragma once

#include <optional>
#include <string>

#include "app/FileMessages.h"
#include "app/ImageSet.h"
#include "image/Kinds.h"

namespace qx {

class cmcEvMan;
class cmcGTex;
class Screen;

// Which model variant the program works on, its factory data (the initial
// image) and the switch between variants. Whenever the variant or the image
// changes, the tree is asked on `bus` (if any) to be built again; the windows
// that depend on the variant follow the tree.
class ModelController {
public:
    ModelController(ImageSet& images, cmcGTex& texts, Screen& screen, cmcEvMan* bus = nullptr);

    // Before the first change, the variant a stored number outside 0-9 stands for.
    ModelKind kind() const { return kind_.value_or(ModelKind::Lmr); }
    bool hasKind() const { return kind_.has_value(); }

    // The initial data file of a kind, named by the overlay.
    std::string initialFilePath(ModelKind kind);

    // Reads the initial data file of `kind` into the initial image and expands
    // it. The program cannot run without it: a file that cannot be used shows
    // its message and then ends the program.
    void loadInitialFile(ModelKind kind);

    // Switches to `kind`. Asked: after the user agreed, the main image starts
    // anew from the factory data and counts as saved. Returns false when the
    // user declined.
    bool changeModel(ModelKind kind, bool ask);

    // After File Open or clone read: the main image tells its own variant;
    // the program follows it without asking and prepares the image.
    ModelKind detectVariant();

    // File Open without its questions: the file, with every check, into the
    // main image, whose variant the program then follows. On a failure the
    // main image is as it was, and the outcome's message (the file, the line
    // of a damaged one, the system's reason) is shown when `tell` says so.
    // Every image the programs open from a file comes in here.
    FileOutcome open(const std::string& path, Tell tell);

    // A radio's memory (what a clone data file keeps) becomes the main image
    // as open() makes a file's, from no file: a read, a version from the
    // archive. Named `name` until saved; empty: "Untitled". The variant it
    // holds.
    ModelKind openMemory(const cmcEeprom& memory, const std::string& name = {});

    // File Save: the main image prepared for leaving the program and written
    // to `path`, which it then comes from. A failure (data that do not fit
    // write nothing) is shown as open() shows one when `tell` says so.
    FileOutcome save(const std::string& path, Tell tell);

    // File New: the main image becomes the factory data, packed and saved.
    void newImage();

private:
    void takeFactoryData();
    void treeRebuild();

    ImageSet& images_;
    cmcGTex& texts_;
    Screen& screen_;
    cmcEvMan* bus_;
    std::optional<ModelKind> kind_;  // none until the first change
};

}  // namespace qx
