#pragma once

#include "image/Eeprom.h"
#include "overlay/LayoutEnv.h"

namespace qx {

// Directive conditions read from a model kind and a memory image, as the
// application controller holds them. Both must outlive the sheet build.
class ImageConditions : public LayoutConditions {
public:
    ImageConditions(ModelKind kind, const cmcEeprom& image) : kind_(kind), image_(image) {}
    ModelKind modelKind() const override { return kind_; }
    std::uint8_t imageByte(std::int64_t address) const override { return image_.GetByte(address); }

private:
    ModelKind kind_;
    const cmcEeprom& image_;
};

}  // namespace qx
