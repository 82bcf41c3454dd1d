#pragma once

#include <string>

#include "common/JsonText.h"

namespace qx::cli {

// A JSON value built up by a command and written once: what --json prints.
// Keys keep the order they were set in, so the output reads like the text.
class Json {
public:
    Json() = default;  // null
    Json(const char* text) : Json(std::string(text)) {}
    Json(std::string text);
    Json(long long number) : value_(number) {}
    Json(int number) : Json(static_cast<long long>(number)) {}
    Json(unsigned number) : Json(static_cast<long long>(number)) {}
    Json(bool flag) : value_(flag) {}
    static Json array();
    static Json object();

    // To an array.
    Json& add(Json value);
    // To an object.
    Json& set(const std::string& key, Json value);

    // Indented by two blanks a level; strings with every byte outside
    // printable ASCII as \u00XX, so that the output is always valid UTF-8.
    std::string text(int depth = 0) const;

private:
    JsonValue value_;
};

// The one object of a command's --json on standard output.
void printJson(const Json& value);

// Lines "label   value" as the text output shows them, or with --json one
// object with a key a line, holding the same values.
class FieldReport {
public:
    explicit FieldReport(bool json) : json_(json) {}
    bool json() const { return json_; }
    // A line; `value` is what JSON holds, the shown text when left out.
    void add(const char* label, const char* key, const std::string& shown, Json value);
    void add(const char* label, const char* key, const std::string& shown) {
        add(label, key, shown, Json(shown));
    }
    // Lines of the text output only, and keys of the JSON only, where the two
    // shape the same values differently (a table, a list).
    void addText(const std::string& lines);
    void addJson(const char* key, Json value);
    // Writes the report to standard output.
    void print() const;

private:
    bool json_;
    std::string text_;
    Json object_ = Json::object();
};

}  // namespace qx::cli
