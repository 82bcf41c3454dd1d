#include <cerrno>
#include <climits>
#include <cstdlib>

#include "overlay/GTex.h"

namespace qx {
namespace {

const char* const kContextKey = "GI_AppItem_Context_ID";

// Field 0 and field 1 of a help line; a missing field reads as empty.
struct HelpLine {
    std::string name;
    std::string value;
};

HelpLine helpLine(const std::string& line) {
    std::vector<std::string> fields = splitTabFields(line);
    return {fields[0], fields.size() > 1 ? fields[1] : std::string()};
}

int decimal(const std::string& text) {
    errno = 0;
    long value = std::strtol(text.c_str(), nullptr, 10);
    if (errno == ERANGE || value > INT_MAX || value < INT_MIN) return 0;
    return static_cast<int>(value);
}

}  // namespace

int cmcHelpGTex::helpContext(const std::string& topicKey, const std::string& name) {
    // Asking for help must never end the program, so an entry that runs to the
    // end of the overlay (or a missing key) simply ends the search.
    std::string line;
    std::string topic;
    for (int i = 0; tryText(topicKey, i, line) && line != "#"; ++i) {
        HelpLine h = helpLine(line);
        if (h.name == name) {
            topic = h.value;
            break;
        }
    }
    // No topic is no help, even if some context line has an empty field 0.
    if (topic.empty()) return 0;

    std::string context;
    for (int i = 0; tryText(kContextKey, i, line) && line != "#"; ++i) {
        HelpLine h = helpLine(line);
        if (h.name == topic) context = h.value;
    }
    return decimal(context);
}

}  // namespace qx
