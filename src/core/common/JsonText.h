#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qx {

// JSON as the program writes and reads it. Objects keep their keys in the
// order they were set, so that the output reads like the text.
using JsonValue = nlohmann::ordered_json;

// What a string's bytes are: UTF-8 text (the program's own words, file
// names), or texts of the image, single bytes of the radio's character set,
// each its own code point so that any bytes make valid UTF-8.
enum class JsonBytes { Utf8, Single };
JsonValue jsonString(std::string_view text, JsonBytes bytes);

enum class JsonLayout {
    Indented,  // a member a line, two blanks a level
    Rows,      // objects on one line; an array of objects one object a line
};
// Ascii writes every character beyond printable ASCII as \u escapes.
enum class JsonChars { Utf8, Ascii };

// Never throws: a string that is not UTF-8 has its stray bytes written as
// U+FFFD instead.
std::string jsonText(const JsonValue& value, JsonLayout layout, JsonChars chars);

// Nothing when the text is not one JSON value.
std::optional<JsonValue> parseJson(std::string_view text);

}  // namespace qx
