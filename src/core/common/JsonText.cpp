/*
 * Makes JsonValue strings from text and renders or parses JSON. The indented layout dumps with
 * two-space indentation. The compact layout puts everything on one line except arrays made only of
 * objects, which get one object per line. JsonChars::Ascii escapes non-ASCII characters, and
 * invalid UTF-8 is replaced rather than thrown on.
 */
#include "common/JsonText.h"

#include <algorithm>

#include "common/Utf8.h"

namespace qx {
namespace {

std::string scalarText(const JsonValue& value, JsonChars chars) {
    return value.dump(-1, ' ', chars == JsonChars::Ascii, JsonValue::error_handler_t::replace);
}

void appendRows(std::string& out, const JsonValue& value, JsonChars chars) {
    if (value.is_object()) {
        out += '{';
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (it != value.begin()) out += ", ";
            // The key goes through a JsonValue so it is quoted and escaped like any string.
            out += scalarText(JsonValue(it.key()), chars) + ": ";
            appendRows(out, it.value(), chars);
        }
        out += '}';
    } else if (value.is_array()) {
        // [{"a":1},{"b":2}] prints each object on its own line indented by two spaces, while [1,2]
        // prints as [1, 2] and an empty array as [].
        const bool rows =
            !value.empty() &&
            std::all_of(value.begin(), value.end(), [](const auto& m) { return m.is_object(); });
        out += rows ? "[\n" : "[";
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (it != value.begin()) out += rows ? ",\n" : ", ";
            if (rows) out += "  ";
            appendRows(out, *it, chars);
        }
        out += rows ? "\n]" : "]";
    } else {
        out += scalarText(value, chars);
    }
}

}  // namespace

JsonValue jsonString(std::string_view text, JsonBytes bytes) {
    // Utf8 takes the text as it is; otherwise the bytes go through bytesAsCodePoints first.
    return bytes == JsonBytes::Utf8 ? JsonValue(std::string(text))
                                    : JsonValue(bytesAsCodePoints(text));
}

std::string jsonText(const JsonValue& value, JsonLayout layout, JsonChars chars) {
    if (layout == JsonLayout::Indented)
        return value.dump(2, ' ', chars == JsonChars::Ascii, JsonValue::error_handler_t::replace);
    std::string out;
    appendRows(out, value, chars);
    return out;
}

std::optional<JsonValue> parseJson(std::string_view text) {
    // With no callback and exceptions off, bad input yields a discarded value, which is turned
    // into nullopt.
    JsonValue value = JsonValue::parse(text, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

}  // namespace qx
