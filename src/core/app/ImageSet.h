#pragma once

#include <functional>

#include "image/Eeprom.h"

namespace qx {

// The controller's images and the modified state derived from them.
class ImageSet {
public:
    explicit ImageSet(std::int32_t size);

    cmcEeprom& main() { return main_; }
    cmcEeprom& initial() { return initial_; }
    const cmcEeprom& saved() const { return saved_; }

    // Once the main image was seen to differ from the saved copy the flag
    // stays set until markSaved(), even if the bytes are edited back.
    bool isModified();
    void setModified();
    void markSaved();
    // Another image took the place of the main image (new, opened, read from
    // a radio): saved as it is, and nothing done to the one before applies.
    void markLoaded();
    void onLoaded(std::function<void()> f) { loaded_ = std::move(f); }
    // The flag from the bytes alone: after an undo or redo the image may be
    // back at what was saved.
    void recomputeModified();

    // Called whenever the flag may have changed, so the window title follows.
    void onTitleChange(std::function<void()> f) { titleChanged_ = std::move(f); }

private:
    void titleChanged() {
        if (titleChanged_) titleChanged_();
    }

    cmcEeprom main_;
    cmcEeprom initial_;
    cmcEeprom saved_;
    bool modified_ = false;
    std::function<void()> titleChanged_;
    std::function<void()> loaded_;
};

}  // namespace qx
