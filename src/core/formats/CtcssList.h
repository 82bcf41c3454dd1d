#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qx {

class cmcGTex;

// The CTCSS tone texts of the overlay, by tone number. Read once: matching
// typed text must not go back to the text table per keystroke.
class CtcssList {
public:
    static constexpr const char* kKey = "GI_AppItem_Ctcss";

    CtcssList() = default;
    explicit CtcssList(std::vector<std::string> tones);

    // The texts of kKey up to the first one beginning with "#", each split at
    // ","; a missing key is fatal.
    static CtcssList load(cmcGTex& texts);

    const std::vector<std::string>& tones() const { return tones_; }

    // Tone number of a typed text: the tone texts that begin with it (both
    // trimmed, case ignored) are candidates; one candidate, or several for a
    // text of two or more characters, gives the first. -1 otherwise.
    int match(std::string_view typed) const;

private:
    std::vector<std::string> tones_;  // trimmed, upper-cased
};

}  // namespace qx
