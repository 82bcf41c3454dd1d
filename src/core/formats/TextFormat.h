#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "formats/CellContext.h"
#include "image/FieldAccess.h"

namespace qx {

// Fixed-length printable texts, space padded.

// Which characters a text field keeps. Names and messages the radio shows
// may hold any of its display characters (codes 32-255), picked in the text
// entry popup; a printable-only field (the clone comments) keeps 32-126 and
// is edited in place.
enum class TextCharset : unsigned char { Display, Printable };

// The text entry popup's edit line: printable codes as themselves, "%" as
// "%%", other display codes as "%" and two upper-case hexadecimal digits;
// the first code below 32 ends the text.
std::string textEditForm(std::string_view codes);
// Back to display codes (at most 255): "%%" and "%XX" undone, every other
// character its own code; a "%" that starts neither stays a "%".
std::string textFromEditForm(std::string_view edit);

// The bytes with every byte outside 32-126 as a space, right-trimmed.
void textShown(std::string& out, std::string_view stored);
// The first n characters of `typed`, space padded; unprintable ones become spaces.
std::string textStored(std::string_view typed, std::size_t n);

// n = bytes.size(); edits the bytes in place. Enter on a Display text opens
// the text entry popup, whose result is stored code by code.
bool formatText(CellContext& ctx, std::span<std::uint8_t> bytes,
                TextCharset charset = TextCharset::Display);
// A text field of n bytes of the record loaded in `fa`.
bool formatText(CellContext& ctx, FieldAccess& fa, FieldId field, std::size_t n,
                TextCharset charset = TextCharset::Display);

}  // namespace qx
