#pragma once

#include <string>

#include "app/ImageOrigin.h"
#include "image/Eeprom.h"

namespace qx {

class EditHistory;
class ShellFrame;
template <class Part>
class ShellPart;
class cmcGTex;

// The controller's images and the modified state derived from them.
class ImageSet {
public:
    // Whenever the name or the modified flag may have changed, `frame` (if
    // any) is shown the caption, which ends in the application's title from
    // `texts` (if any).
    explicit ImageSet(std::int32_t size, const ShellPart<ShellFrame>* frame = nullptr,
                      cmcGTex* texts = nullptr);

    // The window that names this image in its title; none for an image
    // loaded beside the one being edited (a kept read, a compared file, a
    // fleet template), whose loading and saving the user never sees there.
    void showOn(const ShellPart<ShellFrame>* frame) { frame_ = frame; }

    cmcEeprom& main() { return main_; }
    cmcEeprom& initial() { return initial_; }
    const cmcEeprom& saved() const { return saved_; }
    // What the maker's debug compare compares the main image with: a copy of
    // the factory data from the start of the run, or of the main image as it
    // was when the maker took it again.
    const cmcEeprom& reference() const { return reference_; }
    void takeReference(const cmcEeprom& image) { reference_.copyFrom(image); }

    // Once the main image was seen to differ from the saved copy the flag
    // stays set until markSaved(), even if the bytes are edited back.
    bool isModified();
    void setModified();
    // The main image was written to `path`, which it now comes from.
    void markSaved(const std::string& path);
    // Another image took the place of the main image: saved as it is, and
    // nothing done to the one before applies (its edit history ends). It
    // comes from `path`, or, new or read from a radio, from no file at all:
    // Save then asks for a name and never writes over the file of the image
    // before.
    void markLoaded(const std::string& path = {});
    // As markLoaded() without a file, named `name` until it is saved: an
    // image taken from the archive says which radio and version it is.
    void markLoadedAs(const std::string& name);
    // Whose programming the main image is, where known; a new image or
    // another file loaded has none until it is told.
    const ImageOrigin& origin() const { return origin_; }
    void setOrigin(ImageOrigin origin) { origin_ = std::move(origin); }
    // The file the main image came from; empty while it is untitled.
    const std::string& path() const { return path_; }
    bool untitled() const { return path_.empty(); }
    // How the image is named to the user: its file's name, else its name
    // while untitled, else "Untitled".
    std::string title() const;
    // "name - title" for the window: the title above with a "*" while the
    // image is modified.
    std::string caption();
    // The flag from the bytes alone: after an undo or redo the image may be
    // back at what was saved.
    void recomputeModified();

    // The steps of the user's actions on the main image.
    void setHistory(EditHistory* history) { history_ = history; }

private:
    void titleChanged();

    cmcEeprom main_;
    cmcEeprom initial_;
    cmcEeprom saved_;
    cmcEeprom reference_;
    bool modified_ = false;
    std::string path_;
    std::string untitledName_;
    ImageOrigin origin_;
    const ShellPart<ShellFrame>* frame_;
    cmcGTex* texts_;
    EditHistory* history_ = nullptr;
};

}  // namespace qx
