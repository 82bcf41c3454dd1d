#pragma once

#include <string>

#include "app/FileCommands.h"
#include "image/Eeprom.h"
#include "image/Kinds.h"

// Variant numbers as some tests still write them, each converted explicitly
// where it meets a function that takes the variant itself. Nothing new should
// use these: name the ModelKind.
namespace qx {

inline const char* kindShortName(int variantNumber) {
    return kindShortName(modelKindFromNumber(variantNumber));
}

inline int saveMainImage(const std::string& path, cmcEeprom& main, const cmcEeprom& initial,
                         int variantNumber, int* systemError = nullptr) {
    return saveMainImage(path, main, initial, modelKindFromNumber(variantNumber), systemError);
}

namespace test {

cmcEeprom factoryImage(ModelKind kind);
inline cmcEeprom factoryImage(int variantNumber) {
    return factoryImage(modelKindFromNumber(variantNumber));
}

// The model kind a fake reports; it also takes a variant number.
struct FakeModelKind {
    ModelKind kind = ModelKind::Lmr;
    FakeModelKind& operator=(ModelKind k) {
        kind = k;
        return *this;
    }
    FakeModelKind& operator=(int variantNumber) {
        kind = modelKindFromNumber(variantNumber);
        return *this;
    }
    operator ModelKind() const { return kind; }
};

}  // namespace test
}  // namespace qx
