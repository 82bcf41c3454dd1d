#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "image/Kinds.h"

namespace qx {

class cmcGTex;

// The texts of the clone information window, read from the identity block
// the controller kept from the radio's last identity. Before any identity
// read (an empty block) every cell is empty.
void cloneInfoText(int item, std::span<const std::uint8_t> block, ModelKind modelKind,
                   cmcGTex& texts, std::string& out);

}  // namespace qx
