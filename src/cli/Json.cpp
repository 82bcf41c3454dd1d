/*
 * Wraps a JsonValue so that commands can build their --json output. FieldReport keeps each
 * reported value twice, as an aligned text line and as a key of one JSON object. print writes only
 * one of the two, chosen by the flag given at construction.
 */
#include "cli/Json.h"

#include <algorithm>
#include <cstdio>

#include "common/Utf8.h"

namespace qx::cli {

// Every string a command puts out may hold texts of the image, which are
// single bytes of the radio's character set.
Json::Json(std::string text) : value_(jsonString(text, JsonBytes::Single)) {}

Json Json::array() {
    Json j;
    j.value_ = JsonValue::array();
    return j;
}

Json Json::object() {
    Json j;
    j.value_ = JsonValue::object();
    return j;
}

Json& Json::add(Json value) {
    value_.push_back(std::move(value.value_));
    return *this;
}

Json& Json::set(const std::string& key, Json value) {
    value_[bytesAsCodePoints(key)] = std::move(value.value_);
    return *this;
}

std::string Json::text(int depth) const {
    std::string out = jsonText(value_, JsonLayout::Indented, JsonChars::Ascii);
    // Nested where the caller's text is indented already.
    const std::string indent(std::size_t(std::max(depth, 0)) * 2, ' ');
    // Each newline gets depth*2 blanks inserted after it, so depth 1 shifts every line but the
    // first by two; the first line is placed by the caller, and a negative depth counts as 0.
    for (auto at = out.find('\n'); !indent.empty() && at != std::string::npos;
         at = out.find('\n', at + 1))
        out.insert(at + 1, indent);
    return out;
}

void printJson(const Json& value) {
    std::printf("%s\n", value.text().c_str());
}

void FieldReport::add(const char* label, const char* key, const std::string& shown, Json value) {
    char head[32];
    // Pads the label with blanks to 18 columns so the values line up; a label of 32 or more
    // characters is cut to 31 by snprintf.
    std::snprintf(head, sizeof head, "%-18s", label);
    text_ += head + shown + "\n";
    object_.set(key, std::move(value));
}

void FieldReport::addText(const std::string& lines) {
    text_ += lines;
}

void FieldReport::addJson(const char* key, Json value) {
    object_.set(key, std::move(value));
}

void FieldReport::print() const {
    if (json_)
        printJson(object_);
    else
        std::fputs(text_.c_str(), stdout);
}

}  // namespace qx::cli
