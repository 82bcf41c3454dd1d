#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "formats/CellContext.h"
#include "image/FieldAccess.h"

namespace qx {

// Fixed-length printable texts, space padded.

// The bytes with every byte outside 32-126 as a space, right-trimmed.
void textShown(std::string& out, std::string_view stored);
// The first n characters of `typed`, space padded; unprintable ones become spaces.
std::string textStored(std::string_view typed, std::size_t n);

// n = bytes.size(); edits the bytes in place.
bool formatText(CellContext& ctx, std::span<std::uint8_t> bytes);
// A text field of n bytes of the record loaded in `fa`.
bool formatText(CellContext& ctx, cmcFieldAccess& fa, FieldId field, std::size_t n);

}  // namespace qx
