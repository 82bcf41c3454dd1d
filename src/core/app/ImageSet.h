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
};

}  // namespace qx
