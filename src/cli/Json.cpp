#include "cli/Json.h"

#include "common/JsonText.h"

namespace qx::cli {
namespace {

// Values of the image are single bytes of the radio's character set.
std::string quoted(const std::string& s) {
    std::string out;
    appendJsonString(out, s, JsonBytes::Single);
    return out;
}

}  // namespace

Json Json::array() {
    Json j;
    j.kind_ = kArray;
    return j;
}

Json Json::object() {
    Json j;
    j.kind_ = kObject;
    return j;
}

Json& Json::add(Json value) {
    members_.emplace_back(std::string(), std::move(value));
    return *this;
}

Json& Json::set(const std::string& key, Json value) {
    members_.emplace_back(key, std::move(value));
    return *this;
}

std::string Json::text(int depth) const {
    switch (kind_) {
        case kLiteral:
        case kNumber:
            return text_;
        case kString:
            return quoted(text_);
        case kArray:
        case kObject:
            break;
    }
    const bool object = kind_ == kObject;
    if (members_.empty()) return object ? "{}" : "[]";
    const std::string inner(std::size_t(depth + 1) * 2, ' ');
    std::string out = object ? "{\n" : "[\n";
    for (std::size_t i = 0; i < members_.size(); ++i) {
        out += inner;
        if (object) out += quoted(members_[i].first) + ": ";
        out += members_[i].second.text(depth + 1);
        out += i + 1 < members_.size() ? ",\n" : "\n";
    }
    return out + std::string(std::size_t(depth) * 2, ' ') + (object ? "}" : "]");
}

void printJson(const Json& value) {
    std::printf("%s\n", value.text().c_str());
}

void FieldReport::add(const char* label, const char* key, const std::string& shown, Json value) {
    char head[32];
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
