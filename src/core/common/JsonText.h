#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace qx {

// What a string's bytes are, for JSON: UTF-8 text (the program's own words,
// file names) passes through; texts of the image are single bytes of the
// radio's character set, each written as its own code point so that the
// output stays valid UTF-8 whatever the bytes are.
enum class JsonBytes { Utf8, Single };

// Appends `text` as a JSON string, quotes included. Every JSON writer of the
// program escapes through here.
inline void appendJsonString(std::string& out, std::string_view text,
                             JsonBytes bytes = JsonBytes::Utf8) {
    out += '"';
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || (bytes == JsonBytes::Single && c >= 0x7F)) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

}  // namespace qx
